// Every input of fuzz/corpus/recorder/ recorded and replayed (see replay.h).
#if __has_include(<fuzzer/FuzzedDataProvider.h>)

#define LLVMFuzzerTestOneInput replay_recorder_one_input
#include "../../fuzz/recorder_fuzz.cpp"
#undef LLVMFuzzerTestOneInput

#include "fuzz/replay.h"

namespace {
const bool s_registered = fuzz_replay::register_target("recorder", replay_recorder_one_input);
}

#endif
