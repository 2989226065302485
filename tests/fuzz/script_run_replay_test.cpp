// Every input of fuzz/corpus/script_run/ run as a script against the program built beside
// the tests (see replay.h).
#if __has_include(<fuzzer/FuzzedDataProvider.h>)

#define LLVMFuzzerTestOneInput replay_script_run_one_input
#include "../../fuzz/script_run_fuzz.cpp"
#undef LLVMFuzzerTestOneInput

#include "fuzz/replay.h"

namespace {
const bool s_registered = fuzz_replay::register_target("script_run", replay_script_run_one_input);
}

#endif
