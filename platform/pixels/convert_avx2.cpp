// AVX2 conversions between the direct-colour formats, eight pixels a step: each step widens
// its pixels to 0x00RRGGBB in 32-bit lanes, re-encodes them and narrows them to the
// destination's size, by the same rules as the scalar decode and encode. Conversions into
// 8 bits search a palette and stay scalar; so do those from 8 bits, a table lookup that a
// gather does more slowly than single loads on some processors with AVX2.
#include "pixels/blit_common.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#define PX_AVX2 __attribute__((target("avx2")))

namespace px {

namespace {

using detail::address;
using detail::inside;
using detail::size_of;

template <Format S>
PX_AVX2 inline __m256i load_pixels(const uint8_t* p)
{
    if constexpr (S == Format::Xrgb8888) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    } else if constexpr (S == Format::Rgb888) {
        // Bytes 0..15 in the low half and 8..23 in the high one: exactly the 24 bytes of the
        // eight pixels are read, the high half's four starting at its byte 4.
        __m256i v = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), 1);
        const __m256i spread = _mm256_setr_epi8(
            0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
            4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
        return _mm256_shuffle_epi8(v, spread);
    } else {
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
}

template <Format D>
PX_AVX2 inline void store_pixels(uint8_t* p, __m256i raw)
{
    if constexpr (D == Format::Xrgb8888) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), raw);
    } else if constexpr (D == Format::Rgb888) {
        const __m256i pack = _mm256_setr_epi8(
            0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
            0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(raw, pack),
                                                     _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(packed, 1));
    } else {
        // Values are below 0x10000, so the saturating pack keeps them whole.
        __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(raw, raw), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(words));
    }
}

// Widens a five- or six-bit channel at the bottom of each lane to eight bits.
template <int Bits>
PX_AVX2 inline __m256i widen(__m256i c)
{
    return _mm256_or_si256(_mm256_slli_epi32(c, 8 - Bits), _mm256_srli_epi32(c, 2 * Bits - 8));
}

template <Format S>
PX_AVX2 inline __m256i decode(__m256i raw)
{
    const __m256i five = _mm256_set1_epi32(0x1F);
    if constexpr (S == Format::Rgb555 || S == Format::Rgb565) {
        constexpr int green_bits = S == Format::Rgb565 ? 6 : 5;
        constexpr int red_shift = S == Format::Rgb565 ? 11 : 10;
        __m256i r = widen<5>(_mm256_and_si256(_mm256_srli_epi32(raw, red_shift), five));
        __m256i g = widen<green_bits>(
            _mm256_and_si256(_mm256_srli_epi32(raw, 5), _mm256_set1_epi32((1 << green_bits) - 1)));
        __m256i b = widen<5>(_mm256_and_si256(raw, five));
        return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(r, 16), _mm256_slli_epi32(g, 8)), b);
    } else {
        return _mm256_and_si256(raw, _mm256_set1_epi32(0xFFFFFF));
    }
}

template <Format D>
PX_AVX2 inline __m256i encode(__m256i rgb)
{
    if constexpr (D == Format::Rgb555) {
        return _mm256_or_si256(
            _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(rgb, 9), _mm256_set1_epi32(0x7C00)),
                            _mm256_and_si256(_mm256_srli_epi32(rgb, 6), _mm256_set1_epi32(0x03E0))),
            _mm256_and_si256(_mm256_srli_epi32(rgb, 3), _mm256_set1_epi32(0x001F)));
    } else if constexpr (D == Format::Rgb565) {
        return _mm256_or_si256(
            _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(rgb, 8), _mm256_set1_epi32(0xF800)),
                            _mm256_and_si256(_mm256_srli_epi32(rgb, 5), _mm256_set1_epi32(0x07E0))),
            _mm256_and_si256(_mm256_srli_epi32(rgb, 3), _mm256_set1_epi32(0x001F)));
    } else {
        return _mm256_and_si256(rgb, _mm256_set1_epi32(0xFFFFFF));
    }
}

template <Format S, Format D>
PX_AVX2 void convert_row(uint8_t* to, const uint8_t* from, int width)
{
    constexpr int sb = size_of(S), db = size_of(D);
    int x = 0;
    for (; x + 8 <= width; x += 8)
        store_pixels<D>(to + ptrdiff_t(x) * db, encode<D>(decode<S>(load_pixels<S>(from + ptrdiff_t(x) * sb))));
    for (; x < width; ++x)
        detail::store<db>(to + ptrdiff_t(x) * db,
                          detail::encode<D>(detail::decode<S>(detail::load<sb>(from + ptrdiff_t(x) * sb))));
}

template <Format S, Format D>
PX_AVX2 void convert_avx2(const Canvas& dst, int dx, int dy, const Canvas& src, Rect s)
{
    Rect d { dx, dy, dx + s.width(), dy + s.height() };
    assert(inside(dst, d) && inside(src, s) && dst.format == D && src.format == S);
    if (s.empty())
        return;
    if (detail::may_overlap(dst, d, src, s)) {
        scalar_converter(D, S)(dst, dx, dy, src, s);
        return;
    }
    uint8_t* to = address(dst, dx, dy);
    const uint8_t* from = address(src, s.left, s.top);
    for (int y = 0; y < s.height(); ++y)
        convert_row<S, D>(to + y * dst.pitch, from + y * src.pitch, s.width());
}

template <Format D>
void add_into(KernelSet& set)
{
    if constexpr (D != Format::Index8) {
        // Between equal formats a conversion is the set's copy.
        set.convert_from[int(D)] = set.copy;
        if constexpr (D != Format::Rgb555)
            set.convert_from[int(Format::Rgb555)] = convert_avx2<Format::Rgb555, D>;
        if constexpr (D != Format::Rgb565)
            set.convert_from[int(Format::Rgb565)] = convert_avx2<Format::Rgb565, D>;
        if constexpr (D != Format::Rgb888)
            set.convert_from[int(Format::Rgb888)] = convert_avx2<Format::Rgb888, D>;
        if constexpr (D != Format::Xrgb8888)
            set.convert_from[int(Format::Xrgb8888)] = convert_avx2<Format::Xrgb8888, D>;
    }
}

}

void add_avx2_converters(KernelSet& set, Format f)
{
    switch (f) {
    case Format::Index8: add_into<Format::Index8>(set); break;
    case Format::Rgb555: add_into<Format::Rgb555>(set); break;
    case Format::Rgb565: add_into<Format::Rgb565>(set); break;
    case Format::Rgb888: add_into<Format::Rgb888>(set); break;
    case Format::Xrgb8888: add_into<Format::Xrgb8888>(set); break;
    }
}

}

#else

namespace px {

void add_avx2_converters(KernelSet&, Format) {}

}

#endif
