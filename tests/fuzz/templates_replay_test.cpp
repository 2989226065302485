// Every input of fuzz/corpus/templates/ through the templates target's checks (see replay.h).
#define LLVMFuzzerTestOneInput replay_templates_one_input
#include "../../fuzz/templates_fuzz.cpp"
#undef LLVMFuzzerTestOneInput

#include "fuzz/replay.h"

namespace {
const bool s_registered = fuzz_replay::register_target("templates", replay_templates_one_input);
}
