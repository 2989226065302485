// Every input of fuzz/corpus/png/ written as a PNG and read back (see replay.h).
#if __has_include(<fuzzer/FuzzedDataProvider.h>)

#define LLVMFuzzerTestOneInput replay_png_one_input
#include "../../fuzz/png_fuzz.cpp"
#undef LLVMFuzzerTestOneInput

#include "fuzz/replay.h"

namespace {
const bool s_registered = fuzz_replay::register_target("png", replay_png_one_input);
}

#endif
