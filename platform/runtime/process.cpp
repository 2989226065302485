// The process around WinMain: start, timeout, the report at exit, abrupt ends; the last
// error and the reset hooks of the modules.
#include "runtime/rt.h"
#include "runtime/shared.h"

#include "w32/host.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace rt {

namespace {

// Allocated once and never freed: the report at exit runs after static destructors.
struct Process {
    DWORD last_error = 0;
    const char* modal_wait = nullptr;
    std::vector<std::function<void()>> reset_hooks;
    bool started = false;
};

Process& process()
{
    static Process* s_process = new Process();
    return *s_process;
}

void at_exit()
{
    if (!process().started)
        return;
    host::current().shut_down();
    int leaks = report_leaks();
    close_trace_file();
    std::fflush(stderr);
    if (settings().strict && (leaks > 0 || strict_violations() > 0))
        _exit(3);
}

// Registered before any static object of the program is constructed, so that it runs after
// all of them are destroyed: the program's static destructors may still release objects.
__attribute__((constructor(101))) void register_exit_report() { std::atexit(at_exit); }

void on_timeout(int)
{
    static const char message[] = "w32: the run did not end within W32_TIMEOUT; stopping it\n";
    ssize_t ignored = write(2, message, sizeof message - 1);
    (void)ignored;
    _exit(124);
}

}

const std::string& executable_path()
{
    static const std::string s_path = [] {
        char path[4096];
        ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
        if (length > 0)
            return std::string(path, static_cast<size_t>(length));
        // Without /proc (the browser), the name the process was started by.
        return std::string(program_invocation_name && *program_invocation_name ? program_invocation_name : "program");
    }();
    return s_path;
}

std::string executable_name()
{
    const std::string& path = executable_path();
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void set_last_error(DWORD error) { process().last_error = error; }
DWORD last_error() { return process().last_error; }

void add_reset_hook(std::function<void()> hook) { process().reset_hooks.push_back(std::move(hook)); }

void run_reset_hooks()
{
    // A hook may register another while the hooks run, which would move the vector.
    auto& hooks = process().reset_hooks;
    for (size_t i = 0; i < hooks.size(); ++i) {
        auto hook = hooks[i];
        hook();
    }
}

void start_process()
{
    process().started = true;
    const Settings& cfg = settings();
    for (const FaultSpec& fault : cfg.faults)
        add_fault(fault);
    set_trace_filter(cfg.trace_filter);
    if (!cfg.trace.empty()) {
        if (!open_trace_file(cfg.trace))
            abort_run(2, "w32: W32_TRACE: cannot write '" + cfg.trace + "': " + std::strerror(errno));
    }
    std::string echo = "# w32 host=" + cfg.host + " display=" + std::to_string(cfg.display.width) + "x"
        + std::to_string(cfg.display.height) + "x" + std::to_string(cfg.display.bits)
        + " script=" + (cfg.script.empty() ? "-" : cfg.script) + " faults=";
    for (size_t i = 0; i < cfg.faults.size(); ++i) {
        if (i)
            echo += ',';
        echo += cfg.faults[i].name;
        if (cfg.faults[i].occurrence)
            echo += "#" + std::to_string(cfg.faults[i].occurrence);
    }
    if (cfg.faults.empty())
        echo += '-';
    echo += " timeout=" + std::to_string(cfg.timeout_seconds) + " strict=" + (cfg.strict ? "1" : "0");
    for (size_t i = 0; i < cfg.trace_filter.size(); ++i)
        echo += (i ? "," : " filter=") + cfg.trace_filter[i];
    trace_note(echo);
    if (cfg.timeout_seconds > 0) {
        std::signal(SIGALRM, on_timeout);
        alarm(static_cast<unsigned>(cfg.timeout_seconds));
    }
}

void abort_run(int exit_code, const std::string& message)
{
    if (!message.empty())
        std::fprintf(stderr, "%s\n", message.c_str());
    flush_trace_file();
    std::fflush(stderr);
    _exit(exit_code);
}

ModalWait::ModalWait(const char* what) : m_saved(process().modal_wait) { process().modal_wait = what; }
ModalWait::~ModalWait() { process().modal_wait = m_saved; }
const char* modal_wait() { return process().modal_wait; }

}
