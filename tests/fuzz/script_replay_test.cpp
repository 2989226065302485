// Every input of fuzz/corpus/script/ through the script target's checks (see replay.h).
#define LLVMFuzzerTestOneInput replay_script_one_input
#include "../../fuzz/script_fuzz.cpp"
#undef LLVMFuzzerTestOneInput

#include "fuzz/replay.h"

namespace {
const bool s_registered = fuzz_replay::register_target("script", replay_script_one_input);
}
