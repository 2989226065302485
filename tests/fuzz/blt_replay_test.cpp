// Every input of fuzz/corpus/blt/ through the Blt target's checks (see replay.h). The target
// reads its input through LLVM's FuzzedDataProvider, which the build finds among clang's
// headers; without clang installed there are no rows.
#if __has_include(<fuzzer/FuzzedDataProvider.h>)

#define LLVMFuzzerTestOneInput replay_blt_one_input
#define LLVMFuzzerInitialize replay_blt_initialize
#include "../../fuzz/blt_fuzz.cpp"
#undef LLVMFuzzerTestOneInput
#undef LLVMFuzzerInitialize

#include "fuzz/replay.h"

namespace {
const bool s_registered = fuzz_replay::register_target("blt", replay_blt_one_input, replay_blt_initialize);
}

#endif
