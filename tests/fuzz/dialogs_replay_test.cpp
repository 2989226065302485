// Every input of fuzz/corpus/dialogs/ and fuzz/corpus/templates/ made into menus and dialogs
// and used (see replay.h).
#define LLVMFuzzerTestOneInput replay_dialogs_one_input
#include "../../fuzz/dialogs_fuzz.cpp"
#undef LLVMFuzzerTestOneInput

#include "fuzz/replay.h"

namespace {
const bool s_registered = fuzz_replay::register_target("dialogs", replay_dialogs_one_input, nullptr, { "templates" });
}
