// Any bytes given to the BMP reader must come back as a picture or an error: never a crash,
// an access outside the buffer, or a hang. A decoded picture must also keep the promises
// of bmp_reader.h, so a silent wrong answer is caught too.
//
// Build and run by hand (one command, then the run):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Iplatform
//       fuzz/bmp_reader_fuzz.cpp platform/gdi32/bmp_reader.cpp -o build/bmp_reader_fuzz
//   build/bmp_reader_fuzz -max_total_time=30 fuzz/corpus/bmp
// The seeds in fuzz/corpus/bmp are the files the reader's tests build, written by
//   SKELVANE_BMP_CORPUS=fuzz/corpus/bmp build/test_gdi32 --gtest_filter='Files/*'
#include "gdi32/bmp_reader.h"

#include <cstdint>
#include <cstdlib>

namespace {

// A few bytes of RLE may describe a picture of up to max_bmp_pixels, and zeroing that much
// memory per input would slow the fuzzer a hundredfold. Sizes between this cap and the
// bound add no new paths (the unit tests take the bound itself), so such inputs are skipped.
constexpr int64_t fuzz_pixel_cap = int64_t { 1 } << 22;

int64_t claimed_pixels(const uint8_t* data, size_t size)
{
    auto read16 = [&](size_t at) { return int64_t { data[at] } | int64_t { data[at + 1] } << 8; };
    auto read32 = [&](size_t at) { return static_cast<int32_t>(read16(at) | read16(at + 2) << 16); };
    if (size < 26)
        return 0;
    if (read32(14) == 12)
        return read16(18) * read16(20);
    return std::llabs(int64_t { read32(18) }) * std::llabs(int64_t { read32(22) });
}

bool keeps_promises(const gdi::DecodedBitmap& bitmap)
{
    if (bitmap.width <= 0 || bitmap.height <= 0 || bitmap.pitch % 4 != 0)
        return false;
    if (int64_t { bitmap.width } * bitmap.height > gdi::max_bmp_pixels)
        return false;
    if (bitmap.pixels.size() != static_cast<size_t>(bitmap.pitch) * bitmap.height)
        return false;
    if (bitmap.format != px::Format::Index8)
        return bitmap.palette_count == 0;
    if (bitmap.palette_count < 1 || bitmap.palette_count > 256)
        return false;
    // Indices past the colour table were turned into 0; row padding is 0 as well.
    for (uint8_t index : bitmap.pixels)
        if (index >= bitmap.palette_count)
            return false;
    return true;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int64_t pixels = claimed_pixels(data, size);
    if (pixels > fuzz_pixel_cap && pixels <= gdi::max_bmp_pixels)
        return 0;

    gdi::DecodedBitmap bitmap;
    gdi::BmpError error = gdi::decode_bmp(data, size, bitmap);
    if (error == gdi::BmpError::None && !keeps_promises(bitmap))
        std::abort();
    if (error != gdi::BmpError::None && (!bitmap.pixels.empty() || bitmap.width != 0))
        std::abort();
    return 0;
}
