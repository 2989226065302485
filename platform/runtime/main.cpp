// The start-up code of a Windows program: read the platform's settings, bring up the host,
// and call WinMain with the instance, an empty command line and SW_SHOWDEFAULT. Its result
// is the exit code.
#include "runtime/display.h"
#include "runtime/rt.h"
#include "w32/host.h"

#include <windows.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

HINSTANCE const s_instance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x00400000));

// Said once when the run is headless only because no window could be opened: otherwise a
// person sees nothing at all until the timeout ends the run with 124.
void tell_headless(const std::string& why)
{
    const rt::Settings& settings = rt::settings();
    std::string how_long = settings.timeout_seconds > 0
        ? "for up to " + std::to_string(settings.timeout_seconds) + " s (W32_TIMEOUT)"
        : "with no time limit (W32_TIMEOUT=0)";
    char folder[4096];
    std::string where = getcwd(folder, sizeof folder) ? folder : ".";
    std::string pictures = settings.script.empty()
        ? "nothing is shown and no picture is kept (a W32_SCRIPT line 'shot FILE' keeps one)"
        : "the script's 'shot' pictures go to " + where;
    std::fprintf(stderr, "w32: no display is reachable (%s): running headless %s; %s\n", why.c_str(),
                 how_long.c_str(), pictures.c_str());
}

bool start_host()
{
    const rt::Settings& settings = rt::settings();
    std::string error;
    if (settings.host == "web") {
        auto page = host::make_web(error);
        if (page) {
            rt::use_virtual_clock(false);
            host::install(std::move(page));
            return true;
        }
        std::fprintf(stderr, "w32: the web host could not start (%s); running headless\n", error.c_str());
    }
    if (settings.host == "sdl") {
        auto window = host::make_sdl(error);
        if (window) {
            rt::use_virtual_clock(false);
            host::install(std::move(window));
            return true;
        }
        rt::fall_back_to_headless();
        tell_headless(error);
    } else if (!settings.host_given) {
        tell_headless("DISPLAY and WAYLAND_DISPLAY are unset");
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
    if (const char* faults = std::getenv("W32_FAULTS"); faults && std::string(faults) == "help") {
        std::puts("Calls that W32_FAULTS can make fail (Name, or Name#N for the Nth call only):");
        for (std::string_view name : rt::calls_that_can_fail())
            std::printf("  %.*s\n", static_cast<int>(name.size()), name.data());
        return 0;
    }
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
    // exit rather than return: in the browser main's stack has been suspended and resumed
    // by then, and only exit still hands the code to the page.
    std::exit(WinMain(s_instance, nullptr, s_command_line, SW_SHOWDEFAULT));
}
