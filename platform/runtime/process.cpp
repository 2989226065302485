// The process around WinMain: start, timeout, the report at exit, abrupt ends; the last
// error and the reset hooks of the modules.
#include "runtime/rt.h"
#include "runtime/shared.h"

#include "host/replace_file.h"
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

// The first signal that asks the run to end, and whether the pump has yet to hear of it.
volatile sig_atomic_t s_ending_signal = 0;
volatile sig_atomic_t s_close_pending = 0;

// Only what a signal handler may do: write(2), unlink(2), _exit(2).
[[noreturn]] void end_from_signal(int exit_code, const char* message, size_t size)
{
    ssize_t ignored = write(2, message, size);
    (void)ignored;
    flush_trace_file_from_signal();
    host::remove_unfinished_file();
    _exit(exit_code);
}

void on_ending_signal(int signal)
{
    if (s_ending_signal) {
        static const char message[] = "w32: a second signal: stopping at once\n";
        end_from_signal(128 + signal, message, sizeof message - 1);
    }
    s_ending_signal = signal;
    s_close_pending = 1;
}

void at_exit()
{
    if (!process().started)
        return;
    host::current().shut_down();
    int leaks = report_leaks();
    close_trace_file();
    std::fflush(stderr);
    if (s_ending_signal)
        _exit(128 + s_ending_signal);
    if (settings().strict && (leaks > 0 || strict_violations() > 0))
        _exit(3);
    if (trace_failed())
        _exit(2);
}

// Registered before any static object of the program is constructed, so that it runs after
// all of them are destroyed: the program's static destructors may still release objects.
__attribute__((constructor(101))) void register_exit_report() { std::atexit(at_exit); }

void on_timeout(int)
{
    static const char message[] = "w32: the run did not end within W32_TIMEOUT; stopping it\n";
    end_from_signal(124, message, sizeof message - 1);
}

void install_signal_handlers()
{
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : { SIGINT, SIGTERM, SIGHUP })
        sigaction(signal, &action, nullptr);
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
    // At once, so that a trace that cannot be written ends the run before the program starts.
    if (!flush_trace_file())
        abort_run(2, "");
    install_signal_handlers();
    if (cfg.timeout_seconds > 0) {
        struct sigaction action {};
        action.sa_handler = on_timeout;
        sigemptyset(&action.sa_mask);
        sigaction(SIGALRM, &action, nullptr);
        alarm(static_cast<unsigned>(cfg.timeout_seconds));
    }
}

int take_close_request()
{
    if (!s_close_pending)
        return 0;
    s_close_pending = 0;
    return s_ending_signal;
}

bool close_request_waiting() { return s_close_pending != 0; }

void end_for_signal()
{
    if (process().started)
        host::current().shut_down();
    flush_trace_file();
    host::remove_unfinished_file();
    std::fflush(stderr);
    _exit(128 + s_ending_signal);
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
