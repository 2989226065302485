// SSE2 fill, copy, keyed copy and stretch, 16 bytes a step: the set for processors without
// AVX2. Rows store on aligned addresses of the destination; the bytes before the first
// aligned address and after the last whole step take the scalar way, so each row writes its
// own bytes and nothing else.
#include "pixels/blit_common.h"

#if defined(__x86_64__) || defined(__i386__)

#include <emmintrin.h>

#include <array>

#define PX_SSE2 __attribute__((target("sse2")))

namespace px {

namespace {

using detail::address;
using detail::contiguous;
using detail::FillPattern;
using detail::inside;

PX_SSE2 inline __m128i vload(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

PX_SSE2 inline void vstore(uint8_t* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

template <bool Stream>
PX_SSE2 inline void vstore_aligned(uint8_t* p, __m128i v)
{
    if constexpr (Stream)
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
    else
        _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
}

// a ? b : c, bytewise, with a all ones or all zeros in each byte.
PX_SSE2 inline __m128i select(__m128i a, __m128i b, __m128i c)
{
    return _mm_or_si128(_mm_and_si128(a, b), _mm_andnot_si128(a, c));
}

// Pixels of three bytes do not divide 16, so the vectors of a row repeat only every 48
// bytes: three of them, taken at the phases the next three aligned steps start at.
template <int Bpp, bool Stream>
PX_SSE2 void fill_row(uint8_t* p, size_t n, const FillPattern& pattern)
{
    uint8_t* end = p + n;
    uint8_t* a = detail::align_up(p, 16);
    if (end - a < 16) {
        std::memcpy(p, pattern.bytes, n);
        return;
    }
    size_t head = size_t(a - p);
    std::memcpy(p, pattern.bytes, head);
    __m128i v0 = vload(pattern.bytes + head % Bpp);
    __m128i v1 = vload(pattern.bytes + (head + 16) % Bpp);
    __m128i v2 = vload(pattern.bytes + (head + 32) % Bpp);
    for (; end - a >= 96; a += 96) {
        vstore_aligned<Stream>(a, v0);
        vstore_aligned<Stream>(a + 16, v1);
        vstore_aligned<Stream>(a + 32, v2);
        vstore_aligned<Stream>(a + 48, v0);
        vstore_aligned<Stream>(a + 64, v1);
        vstore_aligned<Stream>(a + 80, v2);
    }
    for (; end - a >= 16; a += 16) {
        vstore_aligned<Stream>(a, v0);
        __m128i next = v1;
        v1 = v2;
        v2 = v0;
        v0 = next;
    }
    std::memcpy(a, pattern.bytes + size_t(a - p) % Bpp, size_t(end - a));
}

template <int Bpp>
PX_SSE2 void fill_sse2(const Canvas& dst, Rect r, uint32_t raw)
{
    assert(inside(dst, r) && bytes_per_pixel(dst.format) == Bpp);
    if (r.empty())
        return;
    FillPattern pattern(raw, Bpp);
    size_t row_bytes = size_t(r.width()) * Bpp;
    int rows = r.height();
    if (contiguous(dst, r)) {
        row_bytes *= size_t(rows);
        rows = 1;
    }
    uint8_t* first = address(dst, r.left, r.top);
    if (detail::streaming(row_bytes * size_t(rows))) {
        for (int y = 0; y < rows; ++y)
            fill_row<Bpp, true>(first + y * dst.pitch, row_bytes, pattern);
        _mm_sfence();
    } else {
        for (int y = 0; y < rows; ++y)
            fill_row<Bpp, false>(first + y * dst.pitch, row_bytes, pattern);
    }
}

// A copy that streams its stores goes to memory for its source as well, and asks for the
// source a little ahead, past the caches' own guess, with a hint not to keep it there.
template <bool Stream>
PX_SSE2 inline void prefetch(const uint8_t* s)
{
    if constexpr (Stream) {
        for (int line = 0; line < 64; line += 64)
            _mm_prefetch(reinterpret_cast<const char*>(s + 512 + line), _MM_HINT_NTA);
    }
}

template <bool Stream>
PX_SSE2 void copy_row(uint8_t* d, const uint8_t* s, size_t n)
{
    uint8_t* a = detail::align_up(d, 16);
    if (n < 32) {
        std::memcpy(d, s, n);
        return;
    }
    size_t head = size_t(a - d);
    std::memcpy(d, s, head);
    s += head;
    n -= head;
    for (; n >= 64; n -= 64, s += 64, a += 64) {
        prefetch<Stream>(s);
        __m128i v0 = vload(s), v1 = vload(s + 16), v2 = vload(s + 32), v3 = vload(s + 48);
        vstore_aligned<Stream>(a, v0);
        vstore_aligned<Stream>(a + 16, v1);
        vstore_aligned<Stream>(a + 32, v2);
        vstore_aligned<Stream>(a + 48, v3);
    }
    for (; n >= 16; n -= 16, s += 16, a += 16)
        vstore_aligned<Stream>(a, vload(s));
    std::memcpy(a, s, n);
}

PX_SSE2 void copy_sse2(const Canvas& dst, int dx, int dy, const Canvas& src, Rect s)
{
    Rect d { dx, dy, dx + s.width(), dy + s.height() };
    assert(inside(dst, d) && inside(src, s) && dst.format == src.format);
    if (s.empty())
        return;
    if (detail::may_overlap(dst, d, src, s)) {
        scalar_blits(dst.format).copy(dst, dx, dy, src, s);
        return;
    }
    size_t row_bytes = size_t(s.width()) * size_t(bytes_per_pixel(src.format));
    int rows = s.height();
    if (contiguous(dst, d) && contiguous(src, s)) {
        row_bytes *= size_t(rows);
        rows = 1;
    }
    uint8_t* to = address(dst, dx, dy);
    const uint8_t* from = address(src, s.left, s.top);
    if (detail::streaming(row_bytes * size_t(rows))) {
        for (int y = 0; y < rows; ++y)
            copy_row<true>(to + y * dst.pitch, from + y * src.pitch, row_bytes);
        _mm_sfence();
    } else {
        for (int y = 0; y < rows; ++y)
            copy_row<false>(to + y * dst.pitch, from + y * src.pitch, row_bytes);
    }
}

// One step of a keyed row: `matches` marks the bytes of pixels equal to the key. Steps where
// no pixel or every pixel matches, the usual ones in a sprite, skip the blend.
PX_SSE2 inline void keyed_step(uint8_t* to, __m128i v, __m128i matches)
{
    int keyed = _mm_movemask_epi8(matches);
    if (keyed == 0)
        vstore(to, v);
    else if (keyed != 0xFFFF)
        vstore(to, select(matches, vload(to), v));
}

// For four three-byte pixels in twelve bytes: the bytes to take from the source, by which
// of the pixels do not match the key (bit i for pixel i).
constexpr std::array<std::array<uint8_t, 16>, 16> s_take_three = [] {
    std::array<std::array<uint8_t, 16>, 16> table {};
    for (int bits = 0; bits < 16; ++bits)
        for (int i = 0; i < 4; ++i)
            for (int b = 0; b < 3; ++b)
                table[size_t(bits)][size_t(3 * i + b)] = (bits >> i & 1) ? 0xFF : 0;
    return table;
}();

template <int Bpp>
PX_SSE2 void keyed_row(uint8_t* to, const uint8_t* from, int width, uint32_t mask, uint32_t key)
{
    int x = 0;
    if constexpr (Bpp == 3) {
        // Four pixels a step from sixteen loaded bytes, so two pixels must follow them. The
        // four bytes past the pixels are stored back as they were, and the next step, which
        // starts there, reads them again.
        const __m128i vmask = _mm_set1_epi32(int(mask)), vkey = _mm_set1_epi32(int(key));
        for (; x + 6 <= width; x += 4) {
            const uint8_t* s = from + ptrdiff_t(x) * 3;
            uint8_t* d = to + ptrdiff_t(x) * 3;
            __m128i v = vload(s);
            __m128i low = _mm_unpacklo_epi32(v, _mm_srli_si128(v, 3));
            __m128i high = _mm_unpacklo_epi32(_mm_srli_si128(v, 6), _mm_srli_si128(v, 9));
            __m128i pixels = _mm_unpacklo_epi64(low, high);
            __m128i matches = _mm_cmpeq_epi32(_mm_and_si128(pixels, vmask), vkey);
            int unkeyed = ~_mm_movemask_ps(_mm_castsi128_ps(matches)) & 0xF;
            if (unkeyed == 0)
                continue;
            __m128i take = _mm_loadu_si128(
                reinterpret_cast<const __m128i*>(s_take_three[size_t(unkeyed)].data()));
            vstore(d, select(take, v, vload(d)));
        }
    } else {
        constexpr int step = 16 / Bpp;
        __m128i vkey, vmask;
        if constexpr (Bpp == 1) {
            vkey = _mm_set1_epi8(char(key));
            vmask = _mm_set1_epi8(char(mask));
        } else if constexpr (Bpp == 2) {
            vkey = _mm_set1_epi16(short(key));
            vmask = _mm_set1_epi16(short(mask));
        } else {
            vkey = _mm_set1_epi32(int(key));
            vmask = _mm_set1_epi32(int(mask));
        }
        for (; x + step <= width; x += step) {
            __m128i v = vload(from + ptrdiff_t(x) * Bpp);
            __m128i matches;
            if constexpr (Bpp == 1)
                matches = _mm_cmpeq_epi8(v, vkey);
            else if constexpr (Bpp == 2)
                matches = _mm_cmpeq_epi16(_mm_and_si128(v, vmask), vkey);
            else
                matches = _mm_cmpeq_epi32(_mm_and_si128(v, vmask), vkey);
            keyed_step(to + ptrdiff_t(x) * Bpp, v, matches);
        }
    }
    for (; x < width; ++x) {
        uint32_t v = detail::load<Bpp>(from + ptrdiff_t(x) * Bpp);
        if ((v & mask) != key)
            detail::store<Bpp>(to + ptrdiff_t(x) * Bpp, v);
    }
}

template <int Bpp>
PX_SSE2 void copy_keyed_sse2(const Canvas& dst, int dx, int dy, const Canvas& src, Rect s,
                             uint32_t key)
{
    Rect d { dx, dy, dx + s.width(), dy + s.height() };
    assert(inside(dst, d) && inside(src, s) && dst.format == src.format);
    assert(bytes_per_pixel(dst.format) == Bpp);
    if (s.empty())
        return;
    if (detail::may_overlap(dst, d, src, s)) {
        scalar_blits(dst.format).copy_keyed(dst, dx, dy, src, s, key);
        return;
    }
    uint32_t mask = color_mask(src.format);
    key &= mask;
    uint8_t* to = address(dst, dx, dy);
    const uint8_t* from = address(src, s.left, s.top);
    for (int y = 0; y < s.height(); ++y)
        keyed_row<Bpp>(to + y * dst.pitch, from + y * src.pitch, s.width(), mask, key);
}

// SSE2 has no gather: the sampled source pixels are read one by one and, for four-byte
// pixels, keyed four at a time.
struct StretchRowsSse2 {
    template <int Bpp>
    PX_SSE2 static void opaque(uint8_t* to, const uint8_t* from, const int32_t* offsets, int n)
    {
        for (int x = 0; x < n; ++x)
            detail::store<Bpp>(to + ptrdiff_t(x) * Bpp, detail::load<Bpp>(from + offsets[x]));
    }

    template <int Bpp>
    PX_SSE2 static void keyed(uint8_t* to, const uint8_t* from, const int32_t* offsets, int n,
                              uint32_t mask, uint32_t key)
    {
        int x = 0;
        if constexpr (Bpp == 4) {
            const __m128i vmask = _mm_set1_epi32(int(mask)), vkey = _mm_set1_epi32(int(key));
            for (; x + 4 <= n; x += 4) {
                __m128i v = _mm_setr_epi32(int(detail::load<4>(from + offsets[x])),
                                           int(detail::load<4>(from + offsets[x + 1])),
                                           int(detail::load<4>(from + offsets[x + 2])),
                                           int(detail::load<4>(from + offsets[x + 3])));
                keyed_step(to + ptrdiff_t(x) * 4, v,
                           _mm_cmpeq_epi32(_mm_and_si128(v, vmask), vkey));
            }
        }
        for (; x < n; ++x) {
            uint32_t v = detail::load<Bpp>(from + offsets[x]);
            if ((v & mask) != key)
                detail::store<Bpp>(to + ptrdiff_t(x) * Bpp, v);
        }
    }
};

template <int Bpp>
void stretch_part_sse2(const Canvas& dst, Rect d, Rect part, const Canvas& src, Rect s, const uint32_t* key)
{
    detail::stretch_fast<Bpp, StretchRowsSse2>(dst, d, part, src, s, key, copy_sse2,
                                               copy_keyed_sse2<Bpp>);
}

template <int Bpp>
void stretch_sse2(const Canvas& dst, Rect d, const Canvas& src, Rect s, const uint32_t* key)
{
    stretch_part_sse2<Bpp>(dst, d, d, src, s, key);
}

template <int Bpp>
void add_of_size(KernelSet& set)
{
    set.fill = fill_sse2<Bpp>;
    set.copy = copy_sse2;
    set.copy_keyed = copy_keyed_sse2<Bpp>;
    set.stretch = stretch_sse2<Bpp>;
    set.stretch_part = stretch_part_sse2<Bpp>;
}

}

void add_sse2_blits(KernelSet& set, Format f)
{
    switch (bytes_per_pixel(f)) {
    case 1: add_of_size<1>(set); break;
    case 2: add_of_size<2>(set); break;
    case 3: add_of_size<3>(set); break;
    default: add_of_size<4>(set); break;
    }
}

}

#else

namespace px {

void add_sse2_blits(KernelSet&, Format) {}

}

#endif
