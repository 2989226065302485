// Which bitmap files the BMP targets skip. A few bytes of RLE may describe a picture of up to
// gdi::max_bmp_pixels, and zeroing that much memory per input would slow the fuzzer a
// hundredfold. Sizes between this cap and the bound add no new paths (the unit tests take the
// bound itself), so such inputs are skipped.
#pragma once

#include "gdi32/bmp_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace fuzz {

constexpr int64_t bmp_pixel_cap = int64_t { 1 } << 22;

inline bool bmp_too_large_to_fuzz(const uint8_t* data, size_t size)
{
    auto read16 = [&](size_t at) { return int64_t { data[at] } | int64_t { data[at + 1] } << 8; };
    auto read32 = [&](size_t at) { return static_cast<int32_t>(read16(at) | read16(at + 2) << 16); };
    if (size < 26)
        return false;
    int64_t pixels = read32(14) == 12 ? read16(18) * read16(20)
                                      : std::llabs(int64_t { read32(18) }) * std::llabs(int64_t { read32(22) });
    return pixels > bmp_pixel_cap && pixels <= gdi::max_bmp_pixels;
}

}
