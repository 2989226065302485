// Test control: configure the emulated machine and bring the platform back to a clean state
// between tests. Only tests use this.
#pragma once

#include "runtime/display.h"
#include "runtime/rt.h"

namespace w32test {

// Destroys every window, GDI object and DirectDraw object, empties the message queue, forgets
// the trace counters and installs a fresh machine. Every module registers its part through
// rt::add_reset_hook.
void reset_platform(const rt::MachineConfig& machine = rt::default_machine());

// Collects the trace lines (as W32_TRACE writes them) in memory until the next reset.
void capture_trace(bool on);
const std::vector<std::string>& trace_lines();
// Lines of the captured trace that start with `prefix` (a call name such as "MessageBoxA(").
std::vector<std::string> trace_lines_starting(const std::string& prefix);

// Inject a fault as W32_FAULTS would, counted from now.
void inject_fault(const std::string& name, int occurrence = 0);

}
