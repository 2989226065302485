// Every input of fuzz/corpus/blt/ through the Blt target's checks (see replay.h). The target
// reads its input through LLVM's FuzzedDataProvider, which only clang's headers carry, so the
// rows exist in clang builds (the sanitizer build among them).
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
