// The call trace: which calls are the program's, and the lines they write.
#include "runtime/rt.h"
#include "runtime/shared.h"

#include <cstdio>

namespace rt {

namespace {

// Allocated once and never freed: calls from the program's static destructors after WinMain
// has returned are still traced.
struct Trace {
    int depth = 0;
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

void CallTrace::enter()
{
    Trace& s = trace();
    m_traced = s.depth == 0;
    ++s.depth;
    if (m_traced && count_program_call(m_name))
        m_fault = true;
}

CallTrace::~CallTrace()
{
    --trace().depth;
    if (m_traced && !m_done && trace_enabled())
        emit();
}

HRESULT CallTrace::hresult(HRESULT value)
{
    if (m_traced && trace_enabled()) {
        m_line += " = ";
        m_line += format_hresult(value);
        emit();
    }
    return value;
}

void CallTrace::finish_void()
{
    if (m_traced && trace_enabled())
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
