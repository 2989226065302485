// The resource compiler: reads a Windows .rc script (with the files it includes) and makes
// the documented binary templates of its menus and dialogs and the packed DIBs of its
// bitmaps, then the C++ source that holds them as the program's resource table
// (w32/resources.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace rc {

struct Resource {
    unsigned short type;     // 2 for a bitmap, 4 for a menu, 5 for a dialog, as RT_BITMAP ...
    unsigned short id;       // 0 when the resource has a name
    std::string name;        // upper case, in code page 1252; empty when it has an id
    unsigned short language; // LANGID; 0 (neutral) when the script never says LANGUAGE
    std::vector<unsigned char> data;
};

struct Error {
    std::string file;
    int line = 0;
    std::string message;

    std::string text() const { return file + ":" + std::to_string(line) + ": " + message; }
};

// Reads a whole file; false when it cannot be opened. Tests hand in files held in memory.
using ReadFile = std::function<bool(const std::string& path, std::string& contents)>;
bool read_file_from_disk(const std::string& path, std::string& contents);

// Compiles the script at path; the files its BITMAP statements name are read through
// read_file too, relative to the folder of the script that names them. On success the
// resources are in out, sorted by type, name, id and language; on failure error says where and why, and out is empty.
bool compile_rc(const std::string& path, const ReadFile& read_file, std::vector<Resource>& out,
                Error& error);

// The C++ source of the resource table for these resources. source_name only goes into the
// comment at the top.
std::string generate_cpp(const std::vector<Resource>& resources, const std::string& source_name);

}
