// Every input of fuzz/corpus/ddraw/ through the DirectDraw target's checks (see replay.h).
#if __has_include(<fuzzer/FuzzedDataProvider.h>)

#define LLVMFuzzerTestOneInput replay_ddraw_one_input
#define LLVMFuzzerInitialize replay_ddraw_initialize
#include "../../fuzz/ddraw_fuzz.cpp"
#undef LLVMFuzzerTestOneInput
#undef LLVMFuzzerInitialize

#include "fuzz/replay.h"

namespace {
const bool s_registered = fuzz_replay::register_target("ddraw", replay_ddraw_one_input, replay_ddraw_initialize);
}

#endif
