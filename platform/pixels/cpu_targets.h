// Which of Google Highway's instruction-set targets this processor and its operating system
// run, asked of the processor (x86: cpuid and the register state the system saves) or of the
// system (Arm Linux: the auxiliary vector). The kernels need only the headers of Highway:
// libhwy, which answers the same question, times its clock when it is loaded, which costs
// every process several milliseconds before its first instruction of its own.
#pragma once

#include <cstdint>

namespace px {

// Highway target bits (HWY_AVX2, HWY_NEON, ...); the target the compiler was told it may use
// everywhere is always among them.
int64_t processor_targets();

// Whether the processor moves memory quickly by strings (x86's enhanced rep movsb): a string
// move writes whole cache lines without reading them first, which vector stores cannot ask for.
bool fast_string_moves();

}
