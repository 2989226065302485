// Test control: a clean platform for every test.
#include "w32/test.h"

#include "w32/host.h"

namespace w32test {

namespace {

// Never freed, because the trace keeps a pointer to it while capture is on.
std::vector<std::string>& captured()
{
    static auto* s_lines = new std::vector<std::string>();
    return *s_lines;
}

}

void reset_platform(const rt::MachineConfig& machine)
{
    // Only a host that uploads damage follows flips; a test that wants it asks again.
    rt::display().follow_flips(false);
    rt::run_reset_hooks();
    rt::clear_faults();
    rt::reset_trace_counters();
    rt::reset_objects();
    rt::set_last_error(0);
    rt::use_virtual_clock(true);
    rt::configure_machine(machine);
    captured().clear();
    std::string error;
    host::install(host::make_headless("", error));
}

// Turning capture off keeps the lines gathered so far for reading.
void capture_trace(bool on) { rt::set_trace_capture(on ? &captured() : nullptr); }

// The live list: it grows with the trace and reset_platform() empties it.
const std::vector<std::string>& trace_lines() { return captured(); }

std::vector<std::string> trace_lines_starting(const std::string& prefix)
{
    std::vector<std::string> lines;
    for (const std::string& line : captured())
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line);
    return lines;
}

void inject_fault(const std::string& name, int occurrence) { rt::add_fault({ name, occurrence }); }

}
