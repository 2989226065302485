// The call trace: which calls are the program's, and the lines they write.
#include "runtime/rt.h"
#include "runtime/shared.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include <fcntl.h>
#include <fnmatch.h>
#include <pthread.h>
#include <unistd.h>

namespace rt {

namespace {

// Allocated once and never freed: calls from the program's static destructors after WinMain
// has returned are still traced.
struct Trace {
    bool to_file = false;
    std::vector<std::string> keep, leave_out;
    std::unordered_map<const char*, bool> passes; // by name literal, as the counters are
    std::vector<std::string>* capture = nullptr;
};

Trace* s_trace = nullptr;

Trace& trace()
{
    if (!s_trace) [[unlikely]]
        s_trace = new Trace();
    return *s_trace;
}

// The trace file is written through a buffer of our own rather than stdio's, so that the
// signal handlers that end a run (W32_TIMEOUT, a second Ctrl+C) can still write out every whole
// line with nothing but write(2). A line is copied in first and counted after, so a handler
// that interrupts the copy writes the lines before it and not half of this one; the buffer is
// emptied only with those signals blocked, so no handler sees it half written out.
constexpr size_t k_buffer_size = size_t(1) << 16;
char* s_buffer = nullptr;
std::atomic<size_t> s_used { 0 };
volatile sig_atomic_t s_fd = -1;
bool s_unbuffered = false; // standard error: each line at once, in order with other messages
bool s_failed = false;
std::string* s_path = nullptr;

static_assert(std::atomic<size_t>::is_always_lock_free, "the signal handlers read the count");

// write(2) of all of it, again after a signal or a short write; false with errno set.
bool write_all(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Said once; the trace stops there, and the run ends non-zero (trace_failed()).
void give_up(int error)
{
    s_failed = true;
    s_fd = -1;
    s_used.store(0);
    std::fprintf(stderr, "w32: W32_TRACE: cannot write '%s': %s\n", s_path ? s_path->c_str() : "",
                 std::strerror(error));
}

class BlockedEndingSignals {
public:
    BlockedEndingSignals()
    {
        sigset_t ending;
        sigemptyset(&ending);
        for (int signal : { SIGALRM, SIGINT, SIGTERM, SIGHUP })
            sigaddset(&ending, signal);
        pthread_sigmask(SIG_BLOCK, &ending, &m_saved);
    }
    ~BlockedEndingSignals() { pthread_sigmask(SIG_SETMASK, &m_saved, nullptr); }
    BlockedEndingSignals(const BlockedEndingSignals&) = delete;
    BlockedEndingSignals& operator=(const BlockedEndingSignals&) = delete;

private:
    sigset_t m_saved;
};

// Writes out the buffer, then `extra` (a line too long for it), if any.
void flush_buffer(const char* extra = nullptr, size_t extra_size = 0)
{
    if (s_fd < 0)
        return;
    BlockedEndingSignals blocked;
    size_t used = s_used.load();
    bool ok = write_all(s_fd, s_buffer, used) && write_all(s_fd, extra, extra_size);
    s_used.store(0);
    if (!ok)
        give_up(errno);
}

void write_line(const std::string& line)
{
    Trace& s = trace();
    if (s.to_file && s_fd >= 0) {
        size_t size = line.size() + 1;
        if (s_unbuffered || size > k_buffer_size) {
            std::string whole = line + '\n';
            flush_buffer(whole.data(), whole.size());
        } else {
            if (size > k_buffer_size - s_used.load(std::memory_order_relaxed))
                flush_buffer();
            if (s_fd >= 0) {
                size_t used = s_used.load(std::memory_order_relaxed);
                std::memcpy(s_buffer + used, line.data(), line.size());
                s_buffer[used + line.size()] = '\n';
                std::atomic_signal_fence(std::memory_order_release);
                s_used.store(used + size);
            }
        }
    }
    if (s.capture)
        s.capture->push_back(line);
}

}

bool open_trace_file(const std::string& path)
{
    Trace& s = trace();
    int fd = 2;
    if (path != "-") {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0)
            return false;
    }
    if (!s_buffer)
        s_buffer = new char[k_buffer_size];
    if (!s_path)
        s_path = new std::string();
    *s_path = path;
    s_unbuffered = fd == 2;
    s_failed = false;
    s_used.store(0);
    s_fd = fd;
    s.to_file = true;
    detail::tracing = true;
    return true;
}

bool flush_trace_file()
{
    flush_buffer();
    return !s_failed;
}

void flush_trace_file_from_signal()
{
    int fd = s_fd;
    if (fd < 0)
        return;
    size_t used = s_used.load();
    std::atomic_signal_fence(std::memory_order_acquire);
    if (write_all(fd, s_buffer, used))
        s_used.store(0);
}

void close_trace_file()
{
    Trace& s = trace();
    if (!s.to_file)
        return;
    flush_buffer();
    int fd = s_fd;
    s_fd = -1;
    if (fd > 2 && ::close(fd) != 0 && !s_failed)
        give_up(errno);
    s.to_file = false;
    detail::tracing = s.capture != nullptr;
}

bool trace_failed() { return s_failed; }

bool trace_enabled()
{
    const Trace& s = trace();
    return (s.to_file && s_fd >= 0) || s.capture;
}

bool program_is_calling() { return detail::call_depth == 0; }

bool parse_trace_filter(const std::string& text, std::vector<std::string>& patterns, std::string& error)
{
    patterns.clear();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = std::min(text.find(',', start), text.size());
        std::string pattern = text.substr(start, end - start);
        if (pattern.empty() || pattern == "!") {
            error = "expected shell patterns on call names, comma-separated, '!pattern' to leave out, got an empty one in '"
                + text.substr(0, 64) + "'";
            return false;
        }
        patterns.push_back(pattern);
        start = end + 1;
    }
    return true;
}

void set_trace_filter(const std::vector<std::string>& patterns)
{
    Trace& s = trace();
    s.keep.clear();
    s.leave_out.clear();
    s.passes.clear();
    for (const std::string& pattern : patterns)
        (pattern[0] == '!' ? s.leave_out : s.keep).push_back(pattern[0] == '!' ? pattern.substr(1) : pattern);
}

bool trace_filter_passes(const char* name)
{
    Trace& s = trace();
    if (s.keep.empty() && s.leave_out.empty())
        return true;
    auto found = s.passes.find(name);
    if (found != s.passes.end())
        return found->second;
    auto matches = [name](const std::string& pattern) { return fnmatch(pattern.c_str(), name, 0) == 0; };
    bool passes = (s.keep.empty() || std::any_of(s.keep.begin(), s.keep.end(), matches))
        && std::none_of(s.leave_out.begin(), s.leave_out.end(), matches);
    s.passes.emplace(name, passes);
    return passes;
}

namespace detail {

int call_depth = 0;
bool tracing = false;

}

bool detail::shows_call(const char* name) { return trace_enabled() && trace_filter_passes(name); }

std::string* CallTrace::new_line()
{
    auto* line = new std::string();
    line->reserve(96);
    return line;
}

void CallTrace::close_line()
{
    if (!m_done)
        emit();
    delete m_line;
    m_line = nullptr;
}

void CallTrace::finish_hresult(HRESULT value)
{
    *m_line += " = ";
    *m_line += format_hresult(value);
    emit();
}

void CallTrace::finish_void()
{
    if (m_line)
        emit();
}

void CallTrace::emit()
{
    if (m_done)
        return;
    m_done = true;
    if (m_fault_taken)
        *m_line += " [fault]";
    write_line(*m_line);
}

ProgramCall::ProgramCall() : m_saved_depth(detail::call_depth) { detail::call_depth = 0; }
ProgramCall::~ProgramCall() { detail::call_depth = m_saved_depth; }

void trace_note(const std::string& line) { write_line(line); }

void set_trace_capture(std::vector<std::string>* lines)
{
    Trace& s = trace();
    s.capture = lines;
    detail::tracing = s.to_file || lines;
}

}
