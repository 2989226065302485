// Any text given as a W32_SCRIPT must parse into commands or give one error line: never a
// crash, an access outside the text, or a hang.
#include "host/script.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    host::Script script;
    std::string error;
    std::string text(reinterpret_cast<const char*>(data), size);
    bool ok = script.parse(text, "fuzz", error);
    if (ok != error.empty())
        __builtin_trap();
    if (!ok && error.find('\n') != std::string::npos)
        __builtin_trap();
    return 0;
}
