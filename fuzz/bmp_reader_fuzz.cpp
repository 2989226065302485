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
#include "bmp_limits.h"
#include "gdi32/bmp_reader.h"

#include <cstdint>
#include <cstdlib>

namespace {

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
    if (fuzz::bmp_too_large_to_fuzz(data, size))
        return 0;

    gdi::DecodedBitmap bitmap;
    gdi::BmpError error = gdi::decode_bmp(data, size, bitmap);
    if (error == gdi::BmpError::None && !keeps_promises(bitmap))
        std::abort();
    if (error != gdi::BmpError::None && (!bitmap.pixels.empty() || bitmap.width != 0))
        std::abort();
    return 0;
}
