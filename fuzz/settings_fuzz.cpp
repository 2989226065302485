// The W32_DISPLAY and W32_FAULTS parsers take any text: a mode or fault list within the
// documented bounds, or one error line.
#include "runtime/rt.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;

    rt::DisplayMode mode;
    if (rt::parse_display_mode(text, mode, error)) {
        bool bits_ok = mode.bits == 8 || mode.bits == 16 || mode.bits == 24 || mode.bits == 32;
        if (!bits_ok || mode.width < 320 || mode.width > 4096 || mode.height < 200 || mode.height > 4096)
            __builtin_trap();
    } else if (error.empty() || error.find('\n') != std::string::npos) {
        __builtin_trap();
    }

    std::vector<rt::FaultSpec> faults;
    if (rt::parse_faults(text, faults, error)) {
        for (const rt::FaultSpec& fault : faults)
            if (fault.name.empty() || fault.occurrence < 0)
                __builtin_trap();
    } else if (error.empty() || error.find('\n') != std::string::npos) {
        __builtin_trap();
    }
    return 0;
}
