// The call trace: which calls are the program's, and the lines they write.
#include "runtime/rt.h"
#include "runtime/shared.h"

#include <fnmatch.h>

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace rt {

namespace {

// Allocated once and never freed: calls from the program's static destructors after WinMain
// has returned are still traced.
struct Trace {
    int depth = 0;
    std::vector<std::string> keep, leave_out;
    std::unordered_map<const char*, bool> passes; // by name literal, as the counters are
    FILE* file = nullptr;
    std::vector<std::string>* capture = nullptr;
};

Trace& trace()
{
    static Trace* s_trace = new Trace();
    return *s_trace;
}

void write_line(const std::string& line)
{
    Trace& s = trace();
    if (s.file) {
        std::fputs(line.c_str(), s.file);
        std::fputc('\n', s.file);
    }
    if (s.capture)
        s.capture->push_back(line);
}

}

bool open_trace_file(const std::string& path)
{
    Trace& s = trace();
    s.file = path == "-" ? stderr : std::fopen(path.c_str(), "w");
    if (!s.file)
        return false;
    std::setvbuf(s.file, nullptr, _IOFBF, 1 << 16);
    return true;
}

void flush_trace_file()
{
    if (FILE* file = trace().file)
        std::fflush(file);
}

void close_trace_file()
{
    Trace& s = trace();
    if (!s.file)
        return;
    std::fflush(s.file);
    if (s.file != stderr)
        std::fclose(s.file);
    s.file = nullptr;
}

bool trace_enabled()
{
    const Trace& s = trace();
    return s.file || s.capture;
}

bool program_is_calling() { return trace().depth == 0; }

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

void CallTrace::enter()
{
    Trace& s = trace();
    m_traced = s.depth == 0;
    m_shown = m_traced && (s.file || s.capture) && trace_filter_passes(m_name);
    ++s.depth;
    if (m_traced && count_program_call(m_name))
        m_fault = true;
}

CallTrace::~CallTrace()
{
    --trace().depth;
    if (m_shown && !m_done)
        emit();
}

HRESULT CallTrace::hresult(HRESULT value)
{
    if (m_shown) {
        m_line += " = ";
        m_line += format_hresult(value);
        emit();
    }
    return value;
}

void CallTrace::finish_void()
{
    if (m_shown)
        emit();
}

void CallTrace::emit()
{
    if (m_done)
        return;
    m_done = true;
    if (m_fault_taken)
        m_line += " [fault]";
    write_line(m_line);
}

ProgramCall::ProgramCall() : m_saved_depth(trace().depth) { trace().depth = 0; }
ProgramCall::~ProgramCall() { trace().depth = m_saved_depth; }

void trace_note(const std::string& line) { write_line(line); }

void set_trace_capture(std::vector<std::string>* lines) { trace().capture = lines; }

}
