// Every input of fuzz/corpus/settings/ through the settings target's checks (see replay.h).
#define LLVMFuzzerTestOneInput replay_settings_one_input
#include "../../fuzz/settings_fuzz.cpp"
#undef LLVMFuzzerTestOneInput

#include "fuzz/replay.h"

namespace {
const bool s_registered = fuzz_replay::register_target("settings", replay_settings_one_input);
}
