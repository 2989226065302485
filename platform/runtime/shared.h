// What the runtime's own files tell each other; other modules use rt.h.
#pragma once

#include <string>

namespace rt {

// Counts a call the program made and answers whether a fault was asked for this occurrence
// of it (faults.cpp).
bool count_program_call(const char* name);

// The trace file (trace.cpp): opened once at start, flushed before an abrupt end, closed at
// exit. Open answers false when the file cannot be written (errno says why).
bool open_trace_file(const std::string& path);
void flush_trace_file();
void close_trace_file();

}
