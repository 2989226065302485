// Every input of fuzz/corpus/rc/ through the resource compiler target's checks (see
// replay.h), where the test is built with the compiler's headers on its include path.
#if __has_include("rc/rc_compiler.h")

#define LLVMFuzzerTestOneInput replay_rc_one_input
#include "../../fuzz/rc_fuzz.cpp"
#undef LLVMFuzzerTestOneInput

#include "fuzz/replay.h"

namespace {
const bool s_registered = fuzz_replay::register_target("rc", replay_rc_one_input);
}

#endif
