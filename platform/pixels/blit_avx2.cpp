// AVX2 fill, copy, keyed copy and stretch, 32 bytes a step. Rows store on aligned addresses
// of the destination; the bytes before the first aligned address and after the last whole
// step take the scalar way, so each row writes its own bytes and nothing else.
#include "pixels/blit_common.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#define PX_AVX2 __attribute__((target("avx2")))

namespace px {

namespace {

using detail::address;
using detail::contiguous;
using detail::FillPattern;
using detail::inside;

PX_AVX2 inline __m256i vload(const uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

PX_AVX2 inline void vstore(uint8_t* p, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

template <bool Stream>
PX_AVX2 inline void vstore_aligned(uint8_t* p, __m256i v)
{
    if constexpr (Stream)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v);
    else
        _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
}

// Pixels of three bytes do not divide 32, so the vectors of a row repeat only every 96
// bytes: three of them, taken at the phases the next three aligned steps start at.
template <int Bpp, bool Stream>
PX_AVX2 void fill_row(uint8_t* p, size_t n, const FillPattern& pattern)
{
    uint8_t* end = p + n;
    uint8_t* a = detail::align_up(p, 32);
    if (end - a < 32) {
        std::memcpy(p, pattern.bytes, n);
        return;
    }
    size_t head = size_t(a - p);
    std::memcpy(p, pattern.bytes, head);
    __m256i v0 = vload(pattern.bytes + head % Bpp);
    __m256i v1 = vload(pattern.bytes + (head + 32) % Bpp);
    __m256i v2 = vload(pattern.bytes + (head + 64) % Bpp);
    for (; end - a >= 96; a += 96) {
        vstore_aligned<Stream>(a, v0);
        vstore_aligned<Stream>(a + 32, v1);
        vstore_aligned<Stream>(a + 64, v2);
    }
    for (; end - a >= 32; a += 32) {
        vstore_aligned<Stream>(a, v0);
        __m256i next = v1;
        v1 = v2;
        v2 = v0;
        v0 = next;
    }
    std::memcpy(a, pattern.bytes + size_t(a - p) % Bpp, size_t(end - a));
}

template <int Bpp>
PX_AVX2 void fill_avx2(const Canvas& dst, Rect r, uint32_t raw)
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
PX_AVX2 inline void prefetch(const uint8_t* s)
{
    if constexpr (Stream) {
        for (int line = 0; line < 128; line += 64)
            _mm_prefetch(reinterpret_cast<const char*>(s + 512 + line), _MM_HINT_NTA);
    }
}

template <bool Stream>
PX_AVX2 void copy_row(uint8_t* d, const uint8_t* s, size_t n)
{
    uint8_t* a = detail::align_up(d, 32);
    if (n < 64) {
        std::memcpy(d, s, n);
        return;
    }
    size_t head = size_t(a - d);
    std::memcpy(d, s, head);
    s += head;
    n -= head;
    for (; n >= 128; n -= 128, s += 128, a += 128) {
        prefetch<Stream>(s);
        __m256i v0 = vload(s), v1 = vload(s + 32), v2 = vload(s + 64), v3 = vload(s + 96);
        vstore_aligned<Stream>(a, v0);
        vstore_aligned<Stream>(a + 32, v1);
        vstore_aligned<Stream>(a + 64, v2);
        vstore_aligned<Stream>(a + 96, v3);
    }
    for (; n >= 32; n -= 32, s += 32, a += 32)
        vstore_aligned<Stream>(a, vload(s));
    std::memcpy(a, s, n);
}

void copy_avx2(const Canvas& dst, int dx, int dy, const Canvas& src, Rect s)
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

// One step of a keyed row: `take` marks the bytes to take from the source. Steps where no
// pixel or every pixel matches the key, the usual ones in a sprite, skip the blend.
PX_AVX2 inline void keyed_step(uint8_t* to, __m256i v, __m256i matches)
{
    int keyed = _mm256_movemask_epi8(matches);
    if (keyed == 0)
        vstore(to, v);
    else if (keyed != -1)
        vstore(to, _mm256_blendv_epi8(v, vload(to), matches));
}

// The pixels of v whose colour bits equal the key, as all-ones lanes.
template <int Bpp>
PX_AVX2 inline __m256i key_matches(__m256i v, __m256i vmask, __m256i vkey)
{
    if constexpr (Bpp == 1)
        return _mm256_cmpeq_epi8(v, vkey);
    else if constexpr (Bpp == 2)
        return _mm256_cmpeq_epi16(_mm256_and_si256(v, vmask), vkey);
    else
        return _mm256_cmpeq_epi32(_mm256_and_si256(v, vmask), vkey);
}

template <int Bpp>
PX_AVX2 inline void keyed_tail(uint8_t* to, const uint8_t* from, int n, uint32_t mask,
                               uint32_t key)
{
    for (int x = 0; x < n; ++x) {
        uint32_t v = detail::load<Bpp>(from + ptrdiff_t(x) * Bpp);
        if ((v & mask) != key)
            detail::store<Bpp>(to + ptrdiff_t(x) * Bpp, v);
    }
}

template <int Bpp>
PX_AVX2 void keyed_row(uint8_t* to, const uint8_t* from, int width, uint32_t mask, uint32_t key)
{
    int x = 0;
    if constexpr (Bpp == 3) {
        // Eight pixels a step, each half of the vector holding four of them in its low twelve
        // bytes: the low half from the step's start, the high half from twelve bytes on. The
        // four bytes after each half's pixels are taken from the destination, and the halves
        // are stored low first, so the high one leaves the right bytes at 12..15. Both loads
        // and stores reach four bytes past the eight pixels, hence two pixels to spare.
        const __m256i spread = _mm256_setr_epi8(
            0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
            0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
        const __m256i gather = _mm256_setr_epi8(
            0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, -1, -1, -1, -1,
            0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, -1, -1, -1, -1);
        const __m256i vmask = _mm256_set1_epi32(int(mask)), vkey = _mm256_set1_epi32(int(key));
        for (; x + 10 <= width; x += 8) {
            const uint8_t* s = from + ptrdiff_t(x) * 3;
            uint8_t* d = to + ptrdiff_t(x) * 3;
            __m256i v = _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 12)), 1);
            __m256i pixels = _mm256_shuffle_epi8(v, spread);
            __m256i matches = _mm256_cmpeq_epi32(_mm256_and_si256(pixels, vmask), vkey);
            int keyed = _mm256_movemask_epi8(matches);
            if (keyed == -1)
                continue;
            __m256i take = _mm256_shuffle_epi8(_mm256_xor_si256(matches, _mm256_set1_epi32(-1)), gather);
            __m128i* d_low = reinterpret_cast<__m128i*>(d);
            __m128i* d_high = reinterpret_cast<__m128i*>(d + 12);
            __m256i old = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(d_low)),
                                                  _mm_loadu_si128(d_high), 1);
            __m256i out = _mm256_blendv_epi8(old, v, take);
            _mm_storeu_si128(d_low, _mm256_castsi256_si128(out));
            _mm_storeu_si128(d_high, _mm256_extracti128_si256(out, 1));
        }
    } else {
        constexpr int step = 32 / Bpp;
        __m256i vkey, vmask;
        if constexpr (Bpp == 1) {
            vkey = _mm256_set1_epi8(char(key));
            vmask = _mm256_set1_epi8(char(mask));
        } else if constexpr (Bpp == 2) {
            vkey = _mm256_set1_epi16(short(key));
            vmask = _mm256_set1_epi16(short(mask));
        } else {
            vkey = _mm256_set1_epi32(int(key));
            vmask = _mm256_set1_epi32(int(mask));
        }
        // Four vectors a step: their loads and compares overlap before the first store.
        for (; x + 4 * step <= width; x += 4 * step) {
            const uint8_t* f = from + ptrdiff_t(x) * Bpp;
            uint8_t* t = to + ptrdiff_t(x) * Bpp;
            __m256i v0 = vload(f), v1 = vload(f + 32), v2 = vload(f + 64), v3 = vload(f + 96);
            __m256i m0 = key_matches<Bpp>(v0, vmask, vkey), m1 = key_matches<Bpp>(v1, vmask, vkey);
            __m256i m2 = key_matches<Bpp>(v2, vmask, vkey), m3 = key_matches<Bpp>(v3, vmask, vkey);
            keyed_step(t, v0, m0);
            keyed_step(t + 32, v1, m1);
            keyed_step(t + 64, v2, m2);
            keyed_step(t + 96, v3, m3);
        }
        for (; x + step <= width; x += step) {
            __m256i v = vload(from + ptrdiff_t(x) * Bpp);
            keyed_step(to + ptrdiff_t(x) * Bpp, v, key_matches<Bpp>(v, vmask, vkey));
        }
    }
    keyed_tail<Bpp>(to + ptrdiff_t(x) * Bpp, from + ptrdiff_t(x) * Bpp, width - x, mask, key);
}

template <int Bpp>
PX_AVX2 void copy_keyed_avx2(const Canvas& dst, int dx, int dy, const Canvas& src, Rect s,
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

// Stretching reads one source pixel per destination pixel at a position from a table. The
// reads are single loads: a gather is slower than eight of them on some processors with
// AVX2, which is also why the opaque loop is left without the AVX2 target, where the
// compiler would vectorise it into gathers. Four-byte pixels are keyed eight at a time.
struct StretchRowsAvx2 {
    template <int Bpp>
    static void opaque(uint8_t* to, const uint8_t* from, const int32_t* offsets, int n)
    {
        for (int x = 0; x < n; ++x)
            detail::store<Bpp>(to + ptrdiff_t(x) * Bpp, detail::load<Bpp>(from + offsets[x]));
    }

    template <int Bpp>
    PX_AVX2 static void keyed(uint8_t* to, const uint8_t* from, const int32_t* offsets, int n,
                              uint32_t mask, uint32_t key)
    {
        int x = 0;
        if constexpr (Bpp == 4) {
            const __m256i vmask = _mm256_set1_epi32(int(mask)), vkey = _mm256_set1_epi32(int(key));
            for (; x + 8 <= n; x += 8) {
                const int32_t* at = offsets + x;
                __m256i v = _mm256_setr_epi32(
                    int(detail::load<4>(from + at[0])), int(detail::load<4>(from + at[1])),
                    int(detail::load<4>(from + at[2])), int(detail::load<4>(from + at[3])),
                    int(detail::load<4>(from + at[4])), int(detail::load<4>(from + at[5])),
                    int(detail::load<4>(from + at[6])), int(detail::load<4>(from + at[7])));
                keyed_step(to + ptrdiff_t(x) * 4, v,
                           _mm256_cmpeq_epi32(_mm256_and_si256(v, vmask), vkey));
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
void stretch_part_avx2(const Canvas& dst, Rect d, Rect part, const Canvas& src, Rect s, const uint32_t* key)
{
    detail::stretch_fast<Bpp, StretchRowsAvx2>(dst, d, part, src, s, key, copy_avx2,
                                               copy_keyed_avx2<Bpp>);
}

template <int Bpp>
void stretch_avx2(const Canvas& dst, Rect d, const Canvas& src, Rect s, const uint32_t* key)
{
    stretch_part_avx2<Bpp>(dst, d, d, src, s, key);
}

template <int Bpp>
void add_of_size(KernelSet& set)
{
    set.fill = fill_avx2<Bpp>;
    set.copy = copy_avx2;
    set.copy_keyed = copy_keyed_avx2<Bpp>;
    set.stretch = stretch_avx2<Bpp>;
    set.stretch_part = stretch_part_avx2<Bpp>;
}

}

void add_avx2_blits(KernelSet& set, Format f)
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

void add_avx2_blits(KernelSet&, Format) {}

}

#endif
