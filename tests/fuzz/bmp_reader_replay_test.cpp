// Every input of fuzz/corpus/bmp/ through the bmp_reader target's checks (see replay.h).
#define LLVMFuzzerTestOneInput replay_bmp_reader_one_input
#include "../../fuzz/bmp_reader_fuzz.cpp"
#undef LLVMFuzzerTestOneInput

#include "fuzz/replay.h"

namespace {
const bool s_registered = fuzz_replay::register_target("bmp", replay_bmp_reader_one_input);
}
