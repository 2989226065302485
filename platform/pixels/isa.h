// The instruction sets the fast kernels are written for. kernels() picks, once per format,
// the best set the processor runs; tests and benchmarks take each set here directly, to hold
// it against the scalar one and to time it.
#pragma once

#include "pixels/kernels.h"

#include <cstddef>
#include <cstdint>

namespace px {

enum class Isa : uint8_t { Scalar, Sse2, Avx2 };

const char* name_of(Isa isa);

// Whether this processor, and the operating system on it, runs code for isa.
bool cpu_supports(Isa isa);

// The set for format f made of isa's kernels, with the scalar ones wherever isa has none of
// its own. Only for an isa that cpu_supports().
KernelSet kernels_for(Isa isa, Format f);

// Fills and copies that write more bytes than this use streaming stores (see
// detail::streaming). The default is a quarter of the last-level cache; tests lower it to
// reach the streaming loops on small canvases. Zero restores the default.
void set_streaming_threshold(size_t bytes);
size_t streaming_threshold();

// One write cut into several kernel calls (a copy split around a clip list or around what a
// pending fill left real) chooses its stores by its whole size: while a WholeWrite lives,
// every call counts as writing at least `bytes`. Scopes nest; the inner one is restored.
class WholeWrite {
public:
    explicit WholeWrite(size_t bytes);
    ~WholeWrite();
    WholeWrite(const WholeWrite&) = delete;
    WholeWrite& operator=(const WholeWrite&) = delete;

private:
    size_t m_outer;
};

}
