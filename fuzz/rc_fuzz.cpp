// Any text given to the resource compiler must compile or give one error: never a crash, an
// access outside the text, or a hang. What it compiles comes in the order of type, name, id
// and language, and must be what the platform reads back: every menu and dialog parses, a
// menu comes back byte for byte when written out again, so the compiler and the readers
// agree on the format, and a bitmap is its file without the file header.
//
// An input is the script, then optionally a NUL byte and the text of a header: the script
// may include that header as "resource.h" or "inc.h" (also from inside the header itself).
#include "rc/rc_compiler.h"
#include "template_writer.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t split = input.find('\0');
    std::string script = input.substr(0, split);
    std::string header = split == std::string::npos ? std::string() : input.substr(split + 1);

    rc::ReadFile read_file = [&](const std::string& path, std::string& contents) {
        if (path == "test.rc")
            contents = script;
        else if (path == "resource.h" || path == "inc.h")
            contents = header;
        else
            return false;
        return true;
    };

    std::vector<rc::Resource> resources;
    rc::Error error;
    if (!rc::compile_rc("test.rc", read_file, resources, error)) {
        if (!resources.empty() || error.message.empty() || error.file.empty())
            __builtin_trap();
        return 0;
    }

    for (size_t i = 0; i < resources.size(); ++i) {
        const rc::Resource& resource = resources[i];
        if (resource.name.empty() == (resource.id == 0))
            __builtin_trap();
        if (i > 0) {
            const rc::Resource& before = resources[i - 1];
            if (std::tie(before.type, before.name, before.id, before.language) >=
                std::tie(resource.type, resource.name, resource.id, resource.language))
                __builtin_trap();
        }
        if (resource.type == 2) {
            // One of the two files, less its file header.
            auto is_tail = [&](const std::string& file) {
                return file.size() >= 14 && resource.data.size() == file.size() - 14 &&
                       std::memcmp(resource.data.data(), file.data() + 14, resource.data.size()) == 0;
            };
            if (resource.data.size() < 12 || !(is_tail(script) || is_tail(header)))
                __builtin_trap();
        } else if (resource.type == 4) {
            std::vector<user32::MenuItemTemplate> menu;
            if (!user32::parse_menu_template(resource.data.data(), resource.data.size(), menu))
                __builtin_trap();
            if (fuzz::write_menu_template(menu) != resource.data)
                __builtin_trap();
        } else if (resource.type == 5) {
            user32::DialogTemplate dialog {};
            if (!user32::parse_dialog_template(resource.data.data(), resource.data.size(), dialog))
                __builtin_trap();
        } else {
            __builtin_trap();
        }
    }
    std::string source = rc::generate_cpp(resources, "test.rc");
    if (source.empty())
        __builtin_trap();
    return 0;
}
