// The instruction sets the kernels are built for: the plain scalar kernels, which are the
// oracles, and each of Google Highway's targets compiled into this program. kernels() uses the
// fastest the processor runs, or the one W32_ISA names; tests and benchmarks take each set
// here directly, to hold it against the scalar one and to time it.
#pragma once

#include "pixels/kernels.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace px {

// A Highway target bit (HWY_AVX2, HWY_NEON, ...), or 0 for the scalar kernels.
struct Isa {
    int64_t target = 0;
    bool operator==(const Isa&) const = default;
};

constexpr Isa scalar_isa {};

// Lower case: "scalar", "avx2", "sse4", "ssse3", "emu128", "neon", "sve", "wasm", ...
std::string name_of(Isa isa);

// The sets this processor runs, fastest first; the scalar one is last.
std::vector<Isa> runnable_isas();

// The set for format f made of isa's kernels, with the scalar ones wherever isa has none of
// its own. Only for an isa of runnable_isas().
KernelSet kernels_for(Isa isa, Format f);

// The set kernels() answers with (unless set_scalar_only): the one W32_ISA names, else the
// fastest.
Isa active_isa();
// Makes the set of that name the active one; an empty name means the fastest. A name this
// processor does not run is refused, with the reason and the names it does run in `error`.
bool select_isa(const std::string& name, std::string& error);

// Fills that write more bytes than this, and copies that write more than half of it, use
// streaming stores (see detail::streaming). The default is a quarter of the last-level cache; tests lower it to
// reach the streaming loops on small canvases. Zero restores the default.
void set_streaming_threshold(size_t bytes);
size_t streaming_threshold();

// Fills and copies of at least this many bytes that do not stream take string stores and
// moves: the kernels' own where the processor has fast ones, else, for whole blocks (rows back
// to back), the C library's (see detail::by_library). The default is half of a core's
// second-level cache; tests lower it to reach those paths. Zero restores the default.
void set_library_threshold(size_t bytes);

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
