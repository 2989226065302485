// The current host and the frame counter.
#include "w32/host.h"

#include <chrono>
#include <thread>

namespace host {

namespace {

struct HostState {
    std::unique_ptr<Host> host;
    uint64_t frames = 0;
};

HostState& state()
{
    static HostState* s_state = new HostState(); // never destroyed: see runtime/display.h
    return *s_state;
}

}

Host& current()
{
    HostState& s = state();
    // With an empty path make_headless loads no script and so returns a host, which the
    // dereference below relies on.
    if (!s.host) {
        std::string error;
        s.host = make_headless("", error);
    }
    return *s.host;
}

void Host::sleep_until(std::chrono::steady_clock::time_point when) { std::this_thread::sleep_until(when); }

// Destroys the previous host, so references from current() must not outlive this call. After a
// null, current() makes a headless host.
void install(std::unique_ptr<Host> host) { state().host = std::move(host); }

uint64_t frames_presented() { return state().frames; }

void count_frame()
{
    ++state().frames;
    current().frame_presented();
}

}
