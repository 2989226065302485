// Every input of fuzz/corpus/load_image/ and fuzz/corpus/bmp/ through the whole way from a
// bitmap file to a surface (see replay.h).
#define LLVMFuzzerTestOneInput replay_load_image_one_input
#include "../../fuzz/load_image_fuzz.cpp"
#undef LLVMFuzzerTestOneInput

#include "fuzz/replay.h"

namespace {
const bool s_registered = fuzz_replay::register_target("load_image", replay_load_image_one_input, nullptr, { "bmp" });
}
