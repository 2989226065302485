// SSE2 conversions between the direct-colour formats, four pixels a step: each step widens
// its pixels to 0x00RRGGBB in 32-bit lanes, re-encodes them and narrows them to the
// destination's size, by the same rules as the scalar decode and encode. Conversions into
// 8 bits search a palette and stay scalar; so do those from 8 bits, a table lookup that
// SSE2 cannot gather.
#include "pixels/blit_common.h"

#if defined(__x86_64__) || defined(__i386__)

#include <emmintrin.h>

#define PX_SSE2 __attribute__((target("sse2")))

namespace px {

namespace {

using detail::address;
using detail::inside;
using detail::size_of;

template <Format S>
PX_SSE2 inline __m128i load_pixels(const uint8_t* p)
{
    if constexpr (S == Format::Xrgb8888) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    } else if constexpr (S == Format::Rgb888) {
        // Exactly twelve bytes, then each pixel's three moved to the bottom of its lane; the
        // byte above them is left over from the next pixel, and decode clears it.
        uint32_t last;
        std::memcpy(&last, p + 8, 4);
        __m128i v = _mm_or_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                 _mm_slli_si128(_mm_cvtsi32_si128(int(last)), 8));
        __m128i low = _mm_unpacklo_epi32(v, _mm_srli_si128(v, 3));
        __m128i high = _mm_unpacklo_epi32(_mm_srli_si128(v, 6), _mm_srli_si128(v, 9));
        return _mm_unpacklo_epi64(low, high);
    } else {
        return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                  _mm_setzero_si128());
    }
}

template <Format D>
PX_SSE2 inline void store_pixels(uint8_t* p, __m128i raw)
{
    if constexpr (D == Format::Xrgb8888) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), raw);
    } else if constexpr (D == Format::Rgb888) {
        // Pixels 0 and 1 become the six low bytes of the low half, 2 and 3 those of the high
        // half, which then moves down to byte 6.
        __m128i even = _mm_and_si128(raw, _mm_set_epi32(0, -1, 0, -1));
        __m128i pairs = _mm_or_si128(even, _mm_slli_epi64(_mm_srli_epi64(raw, 32), 24));
        __m128i packed = _mm_or_si128(_mm_move_epi64(pairs),
                                      _mm_srli_si128(_mm_unpackhi_epi64(_mm_setzero_si128(), pairs), 2));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), packed);
        uint32_t last = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(packed, 8)));
        std::memcpy(p + 8, &last, 4);
    } else {
        // Values are below 0x10000: sign-extended from 16 bits, the signed pack keeps their
        // bits.
        __m128i words = _mm_srai_epi32(_mm_slli_epi32(raw, 16), 16);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(words, words));
    }
}

// Widens a five- or six-bit channel at the bottom of each lane to eight bits.
template <int Bits>
PX_SSE2 inline __m128i widen(__m128i c)
{
    return _mm_or_si128(_mm_slli_epi32(c, 8 - Bits), _mm_srli_epi32(c, 2 * Bits - 8));
}

template <Format S>
PX_SSE2 inline __m128i decode(__m128i raw)
{
    const __m128i five = _mm_set1_epi32(0x1F);
    if constexpr (S == Format::Rgb555 || S == Format::Rgb565) {
        constexpr int green_bits = S == Format::Rgb565 ? 6 : 5;
        constexpr int red_shift = S == Format::Rgb565 ? 11 : 10;
        __m128i r = widen<5>(_mm_and_si128(_mm_srli_epi32(raw, red_shift), five));
        __m128i g = widen<green_bits>(
            _mm_and_si128(_mm_srli_epi32(raw, 5), _mm_set1_epi32((1 << green_bits) - 1)));
        __m128i b = widen<5>(_mm_and_si128(raw, five));
        return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(r, 16), _mm_slli_epi32(g, 8)), b);
    } else {
        return _mm_and_si128(raw, _mm_set1_epi32(0xFFFFFF));
    }
}

template <Format D>
PX_SSE2 inline __m128i encode(__m128i rgb)
{
    if constexpr (D == Format::Rgb555) {
        return _mm_or_si128(
            _mm_or_si128(_mm_and_si128(_mm_srli_epi32(rgb, 9), _mm_set1_epi32(0x7C00)),
                         _mm_and_si128(_mm_srli_epi32(rgb, 6), _mm_set1_epi32(0x03E0))),
            _mm_and_si128(_mm_srli_epi32(rgb, 3), _mm_set1_epi32(0x001F)));
    } else if constexpr (D == Format::Rgb565) {
        return _mm_or_si128(
            _mm_or_si128(_mm_and_si128(_mm_srli_epi32(rgb, 8), _mm_set1_epi32(0xF800)),
                         _mm_and_si128(_mm_srli_epi32(rgb, 5), _mm_set1_epi32(0x07E0))),
            _mm_and_si128(_mm_srli_epi32(rgb, 3), _mm_set1_epi32(0x001F)));
    } else {
        return _mm_and_si128(rgb, _mm_set1_epi32(0xFFFFFF));
    }
}

template <Format S, Format D>
PX_SSE2 void convert_row(uint8_t* to, const uint8_t* from, int width)
{
    constexpr int sb = size_of(S), db = size_of(D);
    int x = 0;
    for (; x + 4 <= width; x += 4)
        store_pixels<D>(to + ptrdiff_t(x) * db, encode<D>(decode<S>(load_pixels<S>(from + ptrdiff_t(x) * sb))));
    for (; x < width; ++x)
        detail::store<db>(to + ptrdiff_t(x) * db,
                          detail::encode<D>(detail::decode<S>(detail::load<sb>(from + ptrdiff_t(x) * sb))));
}

template <Format S, Format D>
PX_SSE2 void convert_sse2(const Canvas& dst, int dx, int dy, const Canvas& src, Rect s)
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
            set.convert_from[int(Format::Rgb555)] = convert_sse2<Format::Rgb555, D>;
        if constexpr (D != Format::Rgb565)
            set.convert_from[int(Format::Rgb565)] = convert_sse2<Format::Rgb565, D>;
        if constexpr (D != Format::Rgb888)
            set.convert_from[int(Format::Rgb888)] = convert_sse2<Format::Rgb888, D>;
        if constexpr (D != Format::Xrgb8888)
            set.convert_from[int(Format::Xrgb8888)] = convert_sse2<Format::Xrgb8888, D>;
    }
}

}

void add_sse2_converters(KernelSet& set, Format f)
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

void add_sse2_converters(KernelSet&, Format) {}

}

#endif
