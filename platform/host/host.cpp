// The current host and the frame counter.
#include "w32/host.h"

#include <chrono>
#include <thread>

namespace host {

namespace {

struct HostState {
    std::unique_ptr<Host> host;
};

HostState& state()
{
    static HostState* s_state = new HostState(); // never destroyed: see runtime/display.h
    return *s_state;
}

}

Host* detail::the_host = nullptr;

// Without an installed host, a headless one with an empty script path is made; that path skips
// loading, so the result is not null.
Host& detail::first_host()
{
    HostState& s = state();
    if (!s.host) {
        std::string error;
        s.host = make_headless("", error);
    }
    the_host = s.host.get();
    return *s.host;
}

void Host::sleep_until(std::chrono::steady_clock::time_point when) { std::this_thread::sleep_until(when); }

void install(std::unique_ptr<Host> host)
{
    HostState& s = state();
    s.host = std::move(host);
    // Refreshed together with the owner, since the assignment above destroys the previous host.
    detail::the_host = s.host.get();
}

uint64_t detail::frames = 0;


}
