// What the runtime's own files tell each other; other modules use rt.h.
#pragma once

#include <string>

namespace rt {

// The trace file (trace.cpp): opened once at start, flushed before an abrupt end, closed at
// exit. Open answers false when the file cannot be made (errno says why). The first write that
// fails says so on standard error, once, and ends the trace; flush answers false from then on,
// and so does trace_failed(), for the exit code. The signal handler's flush uses nothing but
// write(2) and writes whole lines only.
bool open_trace_file(const std::string& path);
bool flush_trace_file();
void flush_trace_file_from_signal();
void close_trace_file();
bool trace_failed();

}
