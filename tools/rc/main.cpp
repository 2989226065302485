// skelvane-rc <input.rc> <output.cpp>: compiles a resource script into the C++ source of the
// program's resource table.

#include "rc_compiler.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: skelvane-rc <input.rc> <output.cpp>\n");
        return 1;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];

    std::vector<rc::Resource> resources;
    rc::Error error;
    if (!rc::compile_rc(input, rc::read_file_from_disk, resources, error)) {
        std::fprintf(stderr, "%s\n", error.text().c_str());
        // A table left from an earlier run must not pass for this script's.
        std::remove(output.c_str());
        return 1;
    }

    // Written beside the target and renamed, so the output is never half a file.
    const std::string temporary = output + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << rc::generate_cpp(resources, input);
        out.close();
        if (!out) {
            std::fprintf(stderr, "skelvane-rc: cannot write %s\n", temporary.c_str());
            std::remove(temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::fprintf(stderr, "skelvane-rc: cannot write %s\n", output.c_str());
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
