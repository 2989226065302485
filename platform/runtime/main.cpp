// The start-up code of a Windows program: read the platform's settings, bring up the host,
// and call WinMain with the instance, an empty command line and SW_SHOWDEFAULT. Its result
// is the exit code.
#include "runtime/display.h"
#include "runtime/rt.h"
#include "w32/host.h"

#include <windows.h>

#include <cstdio>

namespace {

HINSTANCE const s_instance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x00400000));

bool start_host()
{
    const rt::Settings& settings = rt::settings();
    std::string error;
    if (settings.host == "sdl") {
        auto window = host::make_sdl(error);
        if (window) {
            rt::use_virtual_clock(false);
            host::install(std::move(window));
            return true;
        }
        std::fprintf(stderr, "w32: the window host could not start (%s); running headless\n", error.c_str());
    }
    auto headless = host::make_headless(settings.script, error);
    if (!headless) {
        std::fprintf(stderr, "w32: W32_SCRIPT: %s\n", error.c_str());
        return false;
    }
    rt::use_virtual_clock(true);
    host::install(std::move(headless));
    return true;
}

}

int main()
{
    if (!rt::load_settings_from_environment())
        return 2;
    rt::MachineConfig machine = rt::default_machine();
    const rt::DisplayMode& desktop = rt::settings().display;
    machine.desktop = { desktop.width, desktop.height, desktop.bits, 60 };
    rt::configure_machine(machine);
    if (!start_host())
        return 2;
    rt::start_process();
    static char s_command_line[] = "";
    return WinMain(s_instance, nullptr, s_command_line, SW_SHOWDEFAULT);
}
