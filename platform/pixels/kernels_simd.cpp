// The fast fill, copy, keyed copy, stretch and conversions, written once over Google
// Highway's vectors and compiled by foreach_target.h for every instruction set Highway offers
// on this architecture (SSSE3 to AVX-512 on x86, NEON and SVE on Arm, SIMD128 on the web);
// kernels.cpp picks one at run time. Rows store on aligned addresses of the destination; a
// fill's or copy's first and last vector of a row are stored unaligned over the edges of
// those, so each row writes its own bytes and nothing else.
//
// Without Highway (a build that has only the scalar kernels) this file adds nothing.
#include "pixels/blit_common.h"
#include "pixels/cpu_targets.h"
#include "pixels/isa.h"

#include <algorithm>
#include <climits>

#if __has_include(<hwy/highway.h>)

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pixels/kernels_simd.cpp"
#include <hwy/foreach_target.h> // includes this file again once per instruction set
#include <hwy/cache_control.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace px {
namespace HWY_NAMESPACE {

// Highway's one-lane target, the fall-back GCC 12 builds in place of its emulated vectors,
// would only be the scalar kernels again: it adds none.
#if HWY_TARGET != HWY_SCALAR
namespace {

namespace hn = hwy::HWY_NAMESPACE;

using detail::address;
using detail::contiguous;
using detail::inside;
using detail::size_of;

using D8 = hn::ScalableTag<uint8_t>;

// Streaming stores write whole lines past the caches; a line that cached stores also write
// takes a trip to memory and back, so a streaming row stores cached only up to the first and
// from the last boundary of this many bytes.
constexpr size_t kLine = HWY_MAX_BYTES > 64 ? HWY_MAX_BYTES : 64;

// A fill value's bytes repeated from the first byte of a pixel on, long enough for a vector
// loaded at any phase within a pixel, and for the bytes of a row too short for a vector step
// or before a streaming row's first line.
struct Pattern {
    alignas(64) uint8_t bytes[HWY_MAX_BYTES + kLine + 8];

    Pattern(uint32_t raw, int bpp)
    {
        for (size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = uint8_t(raw >> (8 * (i % size_t(bpp))));
    }
};

template <bool Stream, class V>
HWY_INLINE void store_aligned(V v, D8 d, uint8_t* p)
{
    if constexpr (Stream)
        hn::Stream(v, d, p);
    else
        hn::Store(v, d, p);
}

template <bool Stream>
HWY_INLINE void end_stream()
{
    if constexpr (Stream)
        hwy::FlushStream();
}

// Fewer bytes than a vector, as overlapping pairs of fixed-size moves: each loads before it
// stores, so it also serves as a copy of a pattern.
HWY_INLINE void move_short(uint8_t* d, const uint8_t* s, size_t n)
{
    if (n >= 16) {
        const hn::Full128<uint8_t> d16;
        for (size_t i = 0; i + 16 < n; i += 16)
            hn::StoreU(hn::LoadU(d16, s + i), d16, d + i);
        hn::StoreU(hn::LoadU(d16, s + n - 16), d16, d + n - 16);
        return;
    }
    auto pair = [&](auto word) {
        decltype(word) first, last;
        std::memcpy(&first, s, sizeof first);
        std::memcpy(&last, s + n - sizeof last, sizeof last);
        std::memcpy(d, &first, sizeof first);
        std::memcpy(d + n - sizeof last, &last, sizeof last);
    };
    if (n >= 8)
        pair(uint64_t());
    else if (n >= 4)
        pair(uint32_t());
    else if (n >= 2)
        pair(uint16_t());
    else if (n)
        d[0] = s[0];
}

// A row of at least one vector stores its first and last vector unaligned, over the edges of
// the aligned steps between them, so no row pays for byte-sized heads and tails (a streaming
// row stores the parts of lines at its ends that way). Pixels of three bytes do not divide a
// vector, so the vectors of a row repeat only every three of them: taken at the phases the
// next three aligned steps start at.
template <int Bpp, bool Stream>
void fill_row(uint8_t* p, size_t n, const Pattern& pattern)
{
    const D8 d;
    const size_t lanes = hn::Lanes(d);
    if (n < lanes) {
        move_short(p, pattern.bytes, n);
        return;
    }
    uint8_t* end = p + n;
    uint8_t* a = detail::align_up(p, Stream ? kLine : lanes);
    uint8_t* stop = Stream ? detail::align_down(end, kLine) : end;
    if (stop <= a) {
        fill_row<Bpp, false>(p, n, pattern);
        return;
    }
    if constexpr (Stream) {
        move_short(p, pattern.bytes, size_t(a - p));
        move_short(stop, pattern.bytes + size_t(stop - p) % Bpp, size_t(end - stop));
    } else {
        hn::StoreU(hn::LoadU(d, pattern.bytes), d, p);
        hn::StoreU(hn::LoadU(d, pattern.bytes + (n - lanes) % Bpp), d, end - lanes);
    }
    size_t head = size_t(a - p);
    auto v0 = hn::LoadU(d, pattern.bytes + head % Bpp);
    auto v1 = hn::LoadU(d, pattern.bytes + (head + lanes) % Bpp);
    auto v2 = hn::LoadU(d, pattern.bytes + (head + 2 * lanes) % Bpp);
    for (; stop - a >= ptrdiff_t(3 * lanes); a += 3 * lanes) {
        store_aligned<Stream>(v0, d, a);
        store_aligned<Stream>(v1, d, a + lanes);
        store_aligned<Stream>(v2, d, a + 2 * lanes);
    }
    for (; stop - a >= ptrdiff_t(lanes); a += lanes) {
        store_aligned<Stream>(v0, d, a);
        auto next = v1;
        v1 = v2;
        v2 = v0;
        v0 = next;
    }
}

// A fill whose pixels are one byte repeated.
bool uniform(uint32_t raw, int bpp)
{
    for (int i = 1; i < bpp; ++i)
        if (uint8_t(raw >> (8 * i)) != uint8_t(raw))
            return false;
    return true;
}

template <int Bpp, bool Stream>
void fill_rows(uint8_t* first, ptrdiff_t pitch, int rows, size_t row_bytes, const Pattern& pattern)
{
    for (int y = 0; y < rows; ++y)
        fill_row<Bpp, Stream>(first + y * pitch, row_bytes, pattern);
    end_stream<Stream>();
}

#if HWY_ARCH_X86_64
// A fill or copy past what the nearer caches hold (see detail::by_library) on a processor
// with fast strings takes our own string stores or moves, rows and all, which save reading
// each destination line before writing it; rows this long amortise the string's start.
constexpr size_t kStringRow = size_t(2) << 10;

bool by_strings(size_t row_bytes, int rows)
{
    return row_bytes >= kStringRow && fast_string_moves() && detail::by_library(row_bytes * size_t(rows));
}

// Pixels of one, two or four bytes repeat within the eight of a string store's step; the
// first and last vector of a row cover the bytes before and after the aligned steps.
template <int Bpp>
void fill_rows_by_strings(uint8_t* first, ptrdiff_t pitch, int rows, size_t row_bytes, const Pattern& pattern)
{
    static_assert(8 % Bpp == 0);
    const D8 d;
    const size_t lanes = hn::Lanes(d);
    for (int y = 0; y < rows; ++y) {
        uint8_t* p = first + y * pitch;
        uint8_t* end = p + row_bytes;
        hn::StoreU(hn::LoadU(d, pattern.bytes), d, p);
        hn::StoreU(hn::LoadU(d, pattern.bytes + (row_bytes - lanes) % Bpp), d, end - lanes);
        uint8_t* a = detail::align_up(p, 8);
        uint64_t step;
        std::memcpy(&step, pattern.bytes + size_t(a - p) % Bpp, 8);
        size_t steps = size_t(detail::align_down(end, 8) - a) / 8;
        asm volatile("rep stosq" : "+D"(a), "+c"(steps) : "a"(step) : "memory");
    }
}

// A string moves forward only, so the copy still runs from the last row to the first, and a
// long row from its last piece to its first, in pieces that the nearest caches still hold
// when the move reads them.
constexpr size_t kStringCopyPiece = size_t(64) << 10;

void copy_rows_by_strings(uint8_t* to, ptrdiff_t to_pitch, const uint8_t* from, ptrdiff_t from_pitch, int rows,
                          size_t row_bytes)
{
    for (int y = rows - 1; y >= 0; --y) {
        uint8_t* d = to + y * to_pitch;
        const uint8_t* s = from + y * from_pitch;
        for (size_t end = row_bytes; end > 0;) {
            size_t start = end > kStringCopyPiece ? end - kStringCopyPiece : 0;
            uint8_t* at = d + start;
            const uint8_t* source = s + start;
            size_t n = end - start;
            asm volatile("rep movsb" : "+D"(at), "+S"(source), "+c"(n) : : "memory");
            end = start;
        }
    }
}
#endif

template <int Bpp>
void fill(const Canvas& dst, Rect r, uint32_t raw)
{
    assert(inside(dst, r) && bytes_per_pixel(dst.format) == Bpp);
    if (r.empty())
        return;
    Pattern pattern(raw, Bpp);
    size_t row_bytes = size_t(r.width()) * Bpp;
    int rows = r.height();
    if (contiguous(dst, r)) {
        row_bytes *= size_t(rows);
        rows = 1;
    }
    uint8_t* first = address(dst, r.left, r.top);
    if (detail::streaming(row_bytes * size_t(rows))) {
        fill_rows<Bpp, true>(first, dst.pitch, rows, row_bytes, pattern);
        return;
    }
#if HWY_ARCH_X86_64
    if constexpr (Bpp != 3) {
        if (by_strings(row_bytes, rows)) {
            fill_rows_by_strings<Bpp>(first, dst.pitch, rows, row_bytes, pattern);
            return;
        }
    }
#endif
    if (rows == 1 && uniform(raw, Bpp) && detail::by_library(row_bytes)) {
        std::memset(first, int(raw & 0xFF), row_bytes);
        return;
    }
    fill_rows<Bpp, false>(first, dst.pitch, rows, row_bytes, pattern);
}

// A copy that streams its stores goes to memory for its source as well, and asks for the
// source a little ahead, past the caches' own guess, with a hint not to keep it there.
template <bool Stream>
HWY_INLINE void prefetch(const uint8_t* s, size_t bytes)
{
    if constexpr (Stream) {
        for (size_t line = 0; line < bytes; line += 64)
            __builtin_prefetch(s - 512 + line, 0, 0);
    }
}

// Copies run from the last byte to the first, against the way fills and copies write: what
// was written last is still in the nearest cache, and is read first, before the copy itself
// pushes it out; a source that ran the other way would lose its oldest lines to the copy's
// own just before they were read.
template <bool Stream>
void copy_row(uint8_t* d, const uint8_t* s, size_t n)
{
    const D8 tag;
    const size_t lanes = hn::Lanes(tag);
    if (n < lanes) {
        move_short(d, s, n);
        return;
    }
    // The aligned steps run down from a to first.
    uint8_t* first = Stream ? detail::align_up(d, kLine) : d;
    uint8_t* a = detail::align_down(d + n, Stream ? kLine : lanes);
    if (Stream && a <= first) {
        copy_row<false>(d, s, n);
        return;
    }
    if constexpr (Stream)
        move_short(a, s + (a - d), size_t(d + n - a));
    else
        hn::StoreU(hn::LoadU(tag, s + n - lanes), tag, d + n - lanes);
    const uint8_t* from = s + (a - d);
    while (a - first >= ptrdiff_t(4 * lanes)) {
        from -= 4 * lanes;
        a -= 4 * lanes;
        prefetch<Stream>(from, 4 * lanes);
        auto v3 = hn::LoadU(tag, from + 3 * lanes), v2 = hn::LoadU(tag, from + 2 * lanes);
        auto v1 = hn::LoadU(tag, from + lanes), v0 = hn::LoadU(tag, from);
        store_aligned<Stream>(v3, tag, a + 3 * lanes);
        store_aligned<Stream>(v2, tag, a + 2 * lanes);
        store_aligned<Stream>(v1, tag, a + lanes);
        store_aligned<Stream>(v0, tag, a);
    }
    while (a - first >= ptrdiff_t(lanes)) {
        from -= lanes;
        a -= lanes;
        store_aligned<Stream>(hn::LoadU(tag, from), tag, a);
    }
    if constexpr (Stream)
        move_short(d, s, size_t(first - d));
    else
        hn::StoreU(hn::LoadU(tag, s), tag, d);
}

template <bool Stream>
void copy_rows(uint8_t* to, ptrdiff_t to_pitch, const uint8_t* from, ptrdiff_t from_pitch, int rows,
               size_t row_bytes)
{
    for (int y = rows - 1; y >= 0; --y)
        copy_row<Stream>(to + y * to_pitch, from + y * from_pitch, row_bytes);
    end_stream<Stream>();
}


void copy(const Canvas& dst, int dx, int dy, const Canvas& src, Rect s)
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
    if (detail::streaming(row_bytes * size_t(rows), true)) {
        copy_rows<true>(to, dst.pitch, from, src.pitch, rows, row_bytes);
        return;
    }
#if HWY_ARCH_X86_64
    if (by_strings(row_bytes, rows)) {
        copy_rows_by_strings(to, dst.pitch, from, src.pitch, rows, row_bytes);
        return;
    }
#endif
    if (rows == 1 && detail::by_library(row_bytes)) {
        std::memcpy(to, from, row_bytes);
        return;
    }
    copy_rows<false>(to, dst.pitch, from, src.pitch, rows, row_bytes);
}

template <int Bpp>
using Lane = std::conditional_t<Bpp == 1, uint8_t, std::conditional_t<Bpp == 2, uint16_t, uint32_t>>;

template <class D>
HWY_INLINE hn::Vec<D> load_bytes(D d, const uint8_t* p)
{
    return hn::BitCast(d, hn::LoadU(hn::Repartition<uint8_t, D>(), p));
}

template <class D>
HWY_INLINE void store_bytes(D, hn::Vec<D> v, uint8_t* p)
{
    const hn::Repartition<uint8_t, D> d8;
    hn::StoreU(hn::BitCast(d8, v), d8, p);
}

// One step of a keyed row: `matches` marks the pixels equal to the key. Steps where no pixel
// or every pixel matches, the usual ones in a sprite, skip the blend.
template <class D, class M>
HWY_INLINE void keyed_step(D d, uint8_t* to, hn::Vec<D> v, M matches)
{
    if (hn::AllFalse(d, matches))
        store_bytes(d, v, to);
    else if (!hn::AllTrue(d, matches))
        store_bytes(d, hn::IfThenElse(matches, load_bytes(d, to), v), to);
}

template <int Bpp, class D>
HWY_INLINE auto key_matches(D d, hn::Vec<D> v, hn::Vec<D> vmask, hn::Vec<D> vkey)
{
    (void)d;
    if constexpr (Bpp == 1)
        return hn::Eq(v, vkey);
    else
        return hn::Eq(hn::And(v, vmask), vkey);
}

template <int Bpp>
HWY_INLINE void keyed_tail(uint8_t* to, const uint8_t* from, int n, uint32_t mask, uint32_t key)
{
    for (int x = 0; x < n; ++x) {
        uint32_t v = detail::load<Bpp>(from + ptrdiff_t(x) * Bpp);
        if ((v & mask) != key)
            detail::store<Bpp>(to + ptrdiff_t(x) * Bpp, v);
    }
}

// Keyed rows of one-, two- and four-byte pixels, four vectors a step: their loads and
// compares overlap before the first store.
template <int Bpp>
int keyed_row_lanes(uint8_t* to, const uint8_t* from, int width, uint32_t mask, uint32_t key)
{
    const hn::ScalableTag<Lane<Bpp>> d;
    const int step = int(hn::Lanes(d));
    const size_t bytes = hn::Lanes(d) * Bpp;
    const auto vkey = hn::Set(d, Lane<Bpp>(key)), vmask = hn::Set(d, Lane<Bpp>(mask));
    int x = 0;
    for (; x + 4 * step <= width; x += 4 * step) {
        const uint8_t* f = from + ptrdiff_t(x) * Bpp;
        uint8_t* t = to + ptrdiff_t(x) * Bpp;
        auto v0 = load_bytes(d, f), v1 = load_bytes(d, f + bytes);
        auto v2 = load_bytes(d, f + 2 * bytes), v3 = load_bytes(d, f + 3 * bytes);
        auto m0 = key_matches<Bpp>(d, v0, vmask, vkey), m1 = key_matches<Bpp>(d, v1, vmask, vkey);
        auto m2 = key_matches<Bpp>(d, v2, vmask, vkey), m3 = key_matches<Bpp>(d, v3, vmask, vkey);
        keyed_step(d, t, v0, m0);
        keyed_step(d, t + bytes, v1, m1);
        keyed_step(d, t + 2 * bytes, v2, m2);
        keyed_step(d, t + 3 * bytes, v3, m3);
    }
    for (; x + step <= width; x += step) {
        auto v = load_bytes(d, from + ptrdiff_t(x) * Bpp);
        keyed_step(d, to + ptrdiff_t(x) * Bpp, v, key_matches<Bpp>(d, v, vmask, vkey));
    }
    return x;
}

// Where a store through a mask is one instruction (AVX-512, SVE), keyed three-byte rows
// take whole-vector steps; elsewhere such a store is a load, a blend and a store, whose load
// would wait for the step before's store that it partly overlaps, so steps of exactly three
// vectors.
#define PX_MASKED_STORES (HWY_TARGET <= HWY_AVX3 || (HWY_TARGET & (HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128)))
#if !PX_MASKED_STORES
// Where a pixel's verdict byte sits in a block of a step's verdict vector: the four vectors
// of 32-bit verdicts of sixteen pixels are joined by blends of alternate 16-bit, then 8-bit
// lanes (verdicts below), so bytes 4j to 4j + 3 of a block hold the verdicts of lane j of
// vectors 0, 2, 1 and 3.
constexpr uint8_t verdict_slot(int pixel)
{
    constexpr uint8_t order[4] = { 0, 2, 1, 3 };
    return uint8_t(4 * (pixel % 4) + order[(pixel % 16) / 4]);
}

// For each byte of a step's 96 (or the first 48): its pixel's verdict's place in the verdict
// vector's block.
struct VerdictGather {
    alignas(32) uint8_t bytes[96];

    constexpr VerdictGather() : bytes()
    {
        for (int i = 0; i < 96; ++i)
            bytes[i] = verdict_slot(i / 3);
    }
};

// One byte a pixel from four vectors of 32-bit verdicts, each of four pixels in a block.
template <class D8, class V32>
HWY_INLINE hn::Vec<D8> verdicts(D8 d8, V32 m0, V32 m1, V32 m2, V32 m3)
{
    const hn::Repartition<uint16_t, D8> d16;
    return hn::OddEven(hn::BitCast(d8, hn::OddEven(hn::BitCast(d16, m3), hn::BitCast(d16, m2))),
                       hn::BitCast(d8, hn::OddEven(hn::BitCast(d16, m1), hn::BitCast(d16, m0))));
}

// Keyed rows of three-byte pixels, sixteen pixels (three 16-byte vectors) a step. The pixels
// are spread to four-byte lanes to meet the key, whose verdicts are blended into one byte a
// pixel and shuffled back to the bytes of each vector. Every step loads and stores exactly
// its own 48 bytes, so no load waits for a store of the step before that it only partly
// overlaps.
template <bool Skip>
int keyed_row_three_blocks(uint8_t* to, const uint8_t* from, int width, uint32_t key)
{
    const hn::Full128<uint8_t> d8;
    const hn::Full128<uint32_t> d32;
    constexpr uint8_t Z = 0x80; // selects a zero byte
    alignas(16) static constexpr uint8_t spread[16] = { 0, 1, 2, Z, 3, 4, 5, Z, 6, 7, 8, Z, 9, 10, 11, Z };
    static constexpr VerdictGather gather;
    const auto vspread = hn::Load(d8, spread);
    const auto g0 = hn::Load(d8, gather.bytes), g1 = hn::Load(d8, gather.bytes + 16),
               g2 = hn::Load(d8, gather.bytes + 32);
    // The spread leaves the fourth byte of each lane zero, as it is in the key.
    const auto vkey = hn::Set(d32, key);
    auto matches = [&](hn::Vec<decltype(d8)> twelve) {
        return hn::VecFromMask(d32, hn::Eq(hn::BitCast(d32, hn::TableLookupBytesOr0(twelve, vspread)), vkey));
    };
    auto blend = [&](uint8_t* p, hn::Vec<decltype(d8)> v, hn::Vec<decltype(d8)> keyed, hn::Vec<decltype(d8)> g) {
        hn::StoreU(hn::IfThenElse(hn::MaskFromVec(hn::TableLookupBytes(keyed, g)), hn::LoadU(d8, p), v), d8, p);
    };
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const uint8_t* s = from + ptrdiff_t(x) * 3;
        uint8_t* d = to + ptrdiff_t(x) * 3;
        auto a = hn::LoadU(d8, s), b = hn::LoadU(d8, s + 16), c = hn::LoadU(d8, s + 32);
        const auto keyed = verdicts(d8, matches(a), matches(hn::CombineShiftRightBytes<12>(d8, b, a)),
                                    matches(hn::CombineShiftRightBytes<8>(d8, c, b)), matches(hn::ShiftRightBytes<4>(d8, c)));
        if (Skip && hn::AllTrue(d8, hn::MaskFromVec(keyed)))
            continue;
        if (Skip && hn::AllFalse(d8, hn::MaskFromVec(keyed))) {
            hn::StoreU(a, d8, d);
            hn::StoreU(b, d8, d + 16);
            hn::StoreU(c, d8, d + 32);
            continue;
        }
        blend(d, a, keyed, g0);
        blend(d + 16, b, keyed, g1);
        blend(d + 32, c, keyed, g2);
    }
    return x;
}

#if HWY_TARGET == HWY_AVX2
// Keyed rows of three-byte pixels, 32 pixels (three 32-byte vectors) a step. Four pixels of a
// 16-byte block are spread to 32-bit lanes to meet the key; the low blocks of the four vectors
// compared hold the step's first sixteen pixels and the high blocks its last sixteen, each
// vector joined from two loads. The verdicts are blended into one byte a pixel, in a vector
// whose halves hold the step's two halves, and shuffled back to the bytes of each vector
// stored, whose blocks draw on one half each. As above, a step loads and stores exactly its
// own 96 bytes.
template <bool Skip>
int keyed_row_three_wide(uint8_t* to, const uint8_t* from, int width, uint32_t key)
{
    const hn::Full256<uint8_t> d8;
    const hn::Full256<uint32_t> d32;
    constexpr uint8_t Z = 0x80; // selects a zero byte
    // Four pixels from a block's first twelve bytes, or from its last twelve.
    alignas(32) static constexpr uint8_t spread_first[32] = {
        0, 1, 2, Z, 3, 4, 5, Z, 6, 7, 8, Z, 9, 10, 11, Z, 0, 1, 2, Z, 3, 4, 5, Z, 6, 7, 8, Z, 9, 10, 11, Z,
    };
    alignas(32) static constexpr uint8_t spread_last[32] = {
        4, 5, 6, Z, 7, 8, 9, Z, 10, 11, 12, Z, 13, 14, 15, Z, 4, 5, 6, Z, 7, 8, 9, Z, 10, 11, 12, Z, 13, 14, 15, Z,
    };
    static constexpr VerdictGather gather;
    const auto first = hn::Load(d8, spread_first), last = hn::Load(d8, spread_last);
    const auto g0 = hn::Load(d8, gather.bytes), g1 = hn::Load(d8, gather.bytes + 32),
               g2 = hn::Load(d8, gather.bytes + 64);
    const auto vkey = hn::Set(d32, key);
    auto matches = [&](hn::Vec<decltype(d8)> pixels, hn::Vec<decltype(d8)> spread) {
        return hn::VecFromMask(d32, hn::Eq(hn::BitCast(d32, hn::TableLookupBytesOr0(pixels, spread)), vkey));
    };
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const uint8_t* s = from + ptrdiff_t(x) * 3;
        uint8_t* t = to + ptrdiff_t(x) * 3;
        const auto a = hn::LoadU(d8, s), b = hn::LoadU(d8, s + 32), c = hn::LoadU(d8, s + 64);
        // Pixels 0-3 | 16-19, 4-7 | 20-23, 8-11 | 24-27 and 12-15 | 28-31.
        const auto m0 = matches(hn::OddEvenBlocks(b, a), first);
        const auto m1 = matches(hn::OddEvenBlocks(hn::LoadU(d8, s + 44), hn::LoadU(d8, s + 12)), first);
        const auto m2 = matches(hn::OddEvenBlocks(hn::LoadU(d8, s + 56), hn::LoadU(d8, s + 24)), first);
        const auto m3 = matches(hn::OddEvenBlocks(c, b), last);
        const auto both = verdicts(d8, m0, m1, m2, m3);
        const auto keyed = hn::MaskFromVec(both);
        if (Skip && hn::AllTrue(d8, keyed))
            continue;
        if (Skip && hn::AllFalse(d8, keyed)) {
            hn::StoreU(a, d8, t);
            hn::StoreU(b, d8, t + 32);
            hn::StoreU(c, d8, t + 64);
            continue;
        }
        auto blend = [&](uint8_t* p, hn::Vec<decltype(d8)> v, hn::Vec<decltype(d8)> halves, hn::Vec<decltype(d8)> g) {
            hn::StoreU(hn::IfThenElse(hn::MaskFromVec(hn::TableLookupBytes(halves, g)), hn::LoadU(d8, p), v), d8, p);
        };
        blend(t, a, hn::ConcatLowerLower(d8, both, both), g0);
        blend(t + 32, b, both, g1);
        blend(t + 64, c, hn::ConcatUpperUpper(d8, both, both), g2);
    }
    return x;
}
#endif

#else
// Keyed rows of three-byte pixels through stores under a mask. Every byte is held against the
// key's byte at its place in a pixel; the verdicts, one bit a byte, are joined into whole
// pixels in 64-bit words, and the opaque pixels' bytes are stored through that mask. A store
// under a mask leaves the keyed pixels alone whether a step has any or not, so no step skips.
class KeyedThree {
public:
    explicit KeyedThree(uint32_t key)
    {
        for (size_t i = 0; i < sizeof m_pattern; ++i)
            m_pattern[i] = uint8_t(key >> (8 * (i % 3)));
    }

    HWY_NOINLINE void row(uint8_t* to, const uint8_t* from, int width) const
    {
        const D d;
        const int lanes = int(hn::Lanes(d)), pixels = lanes / 3;
        const auto k0 = hn::Load(d, m_pattern);
        int x = 0;
        // Vectors of 64 bytes take steps of 64 pixels, three vectors stored on the
        // destination's vector boundaries, so no store writes into two cache lines; the
        // pixels up to the first boundary (3 x 43 = 129: pixel 43 n past one boundary is n
        // bytes past another) take shorter steps.
        const int head = int((uintptr_t(0) - reinterpret_cast<uintptr_t>(to)) * 43 % 64);
        if (lanes == 64 && width - head >= 64) {
            for (; x < head; x += pixels)
                part(d, k0, to + ptrdiff_t(x) * 3, from + ptrdiff_t(x) * 3, std::min(pixels, head - x));
            x = head;
            const auto k1 = hn::LoadU(d, m_pattern + 1), k2 = hn::LoadU(d, m_pattern + 2);
            uint8_t* t = to + ptrdiff_t(x) * 3;
            const uint8_t* s = from + ptrdiff_t(x) * 3;
            for (uint8_t* end = t + ptrdiff_t((width - x) / 64) * 192; t != end; t += 192, s += 192)
                whole(d, k0, k1, k2, t, s);
            x += (width - x) / 64 * 64;
        }
        for (; x < width; x += pixels)
            part(d, k0, to + ptrdiff_t(x) * 3, from + ptrdiff_t(x) * 3, std::min(pixels, width - x));
    }

private:
    using D = hn::CappedTag<uint8_t, 64>;
    using V = hn::Vec<D>;

    // A bit at each pixel's first byte, from the first byte of a vector.
    static constexpr uint64_t s_starts = 0x9249249249249249ull;

    // Mask bits go through a buffer as wide as the widest vector's: with a capped tag, a set
    // whose vectors are longer than the cap may read and write the bits of every lane.
    struct Bits {
        alignas(8) uint8_t bytes[HWY_MAX_BYTES / 8 > 8 ? HWY_MAX_BYTES / 8 : 8];
    };

    static HWY_INLINE uint64_t pair_bits(D d, hn::Mask<D> m)
    {
        Bits bits {};
        hn::StoreMaskBits(d, m, bits.bytes);
        uint64_t word;
        std::memcpy(&word, bits.bytes, sizeof word);
        // Held in a register from here: compilers otherwise move the mask again for each use.
        asm("" : "+r"(word));
        return word;
    }

    // Bits 1 to 64 of high:low, one funnel shift where the processor has it.
    static HWY_INLINE uint64_t shift_in(uint64_t low, uint64_t high)
    {
        return uint64_t((static_cast<unsigned __int128>(high) << 64 | low) >> 1);
    }

    static HWY_INLINE void store_opaque(D d, V v, uint64_t opaque, uint8_t* to)
    {
        Bits bits {};
        std::memcpy(bits.bytes, &opaque, sizeof opaque);
        hn::BlendedStore(v, hn::LoadMaskBits(d, bits.bytes), d, to);
    }

    // The first n pixels, no more than a vector holds whole, read and written under a mask: a
    // step writes only its own pixels, and reads none past the row.
    static HWY_INLINE void part(D d, V key, uint8_t* to, const uint8_t* from, int n)
    {
        const size_t bytes = size_t(3 * n);
        const auto v = hn::MaskedLoad(hn::FirstN(d, bytes), d, from);
        const uint64_t same = pair_bits(d, hn::Eq(v, key));
        const uint64_t keyed = same & (same >> 1) & (same >> 2) & s_starts;
        // Bits at least three apart: times seven sets each one's next two as well.
        store_opaque(d, v, ~(keyed * 7) & ((uint64_t(1) << bytes) - 1), to);
    }

    // 64 pixels in three vectors, which start at bytes 0, 1 and 2 of a pixel. Each is also
    // read from one byte on, so that a byte's verdict and its next one's are joined by a
    // compare each, not by shifts of words; the last such read, one byte past the step,
    // leaves that byte out. A pixel that crosses from one vector to the next takes its last
    // verdict from the next one's first bit.
    static HWY_INLINE void whole(D d, V k0, V k1, V k2, uint8_t* to, const uint8_t* from)
    {
        const auto a = hn::LoadU(d, from), b = hn::LoadU(d, from + 64), c = hn::LoadU(d, from + 128);
        const auto a1 = hn::LoadU(d, from + 1), b1 = hn::LoadU(d, from + 65);
        const auto c1 = hn::MaskedLoad(hn::FirstN(d, 63), d, from + 129);
        // Bit i: bytes i and i + 1 hold the key's.
        const uint64_t p0 = pair_bits(d, hn::And(hn::Eq(a, k0), hn::Eq(a1, k1)));
        const uint64_t p1 = pair_bits(d, hn::And(hn::Eq(b, k1), hn::Eq(b1, k2)));
        const uint64_t p2 = pair_bits(d, hn::And(hn::Eq(c, k2), hn::Eq(c1, k0)));
        // The opaque pixels' first bytes: a pair there or at the next byte fails.
        const uint64_t q0 = s_starts & ~(p0 & shift_in(p0, p1));
        const uint64_t q1 = s_starts >> 1 & ~(p1 & (p1 >> 1));
        const uint64_t q2 = s_starts >> 2 & ~(p2 & (p2 >> 1));
        // Spread to whole pixels, those at bit 63 of the first vector and 62 of the second
        // ending in the next one.
        store_opaque(d, a, q0 * 7, to);
        store_opaque(d, b, q1 * 7 | (uint64_t(int64_t(q0) >> 63) & 3), to + 64);
        store_opaque(d, c, q2 * 7 | q1 >> 62, to + 128);
    }

    alignas(64) uint8_t m_pattern[64 + 2];
};

#endif

template <int Bpp, bool Skip>
void keyed_row(uint8_t* to, const uint8_t* from, int width, uint32_t mask, uint32_t key)
{
    int x;
    if constexpr (Bpp == 3) {
        // Sets with stores under a mask key whole three-byte rows (copy_keyed).
        static_assert(Bpp != 3 || !PX_MASKED_STORES);
        // The key has no bits past the colour's, and neither have the lanes compared with it.
#if HWY_TARGET == HWY_AVX2
        x = keyed_row_three_wide<Skip>(to, from, width, key);
#elif !PX_MASKED_STORES
        x = keyed_row_three_blocks<Skip>(to, from, width, key);
#endif
    }
    else
        x = keyed_row_lanes<Bpp>(to, from, width, mask, key);
    keyed_tail<Bpp>(to + ptrdiff_t(x) * Bpp, from + ptrdiff_t(x) * Bpp, width - x, mask, key);
}

template <int Bpp>
void copy_keyed(const Canvas& dst, int dx, int dy, const Canvas& src, Rect s, uint32_t key)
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
    // Three-byte rows take the longest steps, so a row's end costs them the most: rows back
    // to back in both canvases are keyed as one (of a count the rows' steps cannot overflow).
    int width = s.width(), height = s.height();
    if (Bpp == 3 && contiguous(dst, d) && contiguous(src, s) && height <= INT_MAX / 2 / width) {
        width *= height;
        height = 1;
    }
    if constexpr (Bpp == 3 && PX_MASKED_STORES) {
#if PX_MASKED_STORES
        const KeyedThree keyed(key);
        for (int y = 0; y < height; ++y)
            keyed.row(to + y * dst.pitch, from + y * src.pitch, width);
#endif
    } else {
        auto rows = [&](auto skip) {
            for (int y = 0; y < height; ++y)
                keyed_row<Bpp, skip()>(to + y * dst.pitch, from + y * src.pitch, width, mask, key);
        };
        // Three-byte rows may skip the blend of a step where no pixel or every pixel matches,
        // the usual ones in a sprite. The branch waits for the step's source, though: where
        // that comes from memory, each wrong guess throws away the loads issued past it, so a
        // blit larger than the caches hold blends every step.
        if (Bpp == 3 && detail::streaming(size_t(width) * Bpp * size_t(height), true))
            rows(std::false_type());
        else
            rows(std::true_type());
    }
}

// A span's bytes as vectors of the widest size that fits, the last overlapping the one before
// it, so a span of a sprite, mostly short, costs a few moves and no call.
template <class D>
HWY_INLINE void move_pair(D d, uint8_t* to, const uint8_t* from, size_t n)
{
    const size_t lanes = hn::Lanes(d);
    const auto head = hn::LoadU(d, from), tail = hn::LoadU(d, from + n - lanes);
    hn::StoreU(head, d, to);
    hn::StoreU(tail, d, to + n - lanes);
}

template <class T>
HWY_INLINE void move_scalar_pair(uint8_t* to, const uint8_t* from, size_t n)
{
    T head, tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
}

HWY_INLINE void move_span(uint8_t* to, const uint8_t* from, size_t n)
{
    const hn::CappedTag<uint8_t, 64> d;
    const size_t lanes = hn::Lanes(d);
    // The shortest spans, the most common in a sprite, are told apart first.
    if (n < 16) {
        if (n >= 8)
            move_scalar_pair<uint64_t>(to, from, n);
        else if (n >= 4)
            move_scalar_pair<uint32_t>(to, from, n);
        else if (n >= 2)
            move_scalar_pair<uint16_t>(to, from, n);
        else
            *to = *from;
    } else if (n <= 2 * lanes) {
        if (n >= lanes)
            move_pair(d, to, from, n);
        else if (lanes > 32 && n >= 32)
            move_pair(hn::CappedTag<uint8_t, 32>(), to, from, n);
        else
            move_pair(hn::CappedTag<uint8_t, 16>(), to, from, n);
    } else {
        // Past the first vector the stores start on the destination's vector boundaries, so
        // none of them writes into two cache lines.
        const auto last = hn::LoadU(d, from + n - lanes);
        hn::StoreU(hn::LoadU(d, from), d, to);
        size_t i = lanes - (reinterpret_cast<uintptr_t>(to) & (lanes - 1));
        for (; i + lanes < n; i += lanes)
            hn::StoreU(hn::LoadU(d, from + i), d, to + i);
        hn::StoreU(last, d, to + n - lanes);
    }
}

// Flattened: the loop, shared with the scalar kernel, is not compiled for this instruction set
// on its own and would call the moves instead of holding them.
template <int Bpp>
HWY_FLATTEN void copy_spans(const Canvas& dst, int dx, int dy, const PackedSpans& spans, Rect s)
{
    assert(dst.format == spans.format && (s.empty() || inside(dst, { dx, dy, dx + s.width(), dy + s.height() })));
    assert(bytes_per_pixel(dst.format) == Bpp);
    detail::copy_spans<Bpp>(dst, dx, dy, spans, s, [](uint8_t* to, const uint8_t* from, size_t n) { move_span(to, from, n); });
}

// Stretching reads one source pixel per destination pixel at a position from a table. The
// reads are single loads: a gather is slower than separate loads on many processors. Four-byte
// pixels are keyed a vector at a time.
struct StretchRows {
    template <int Bpp>
    static void opaque(uint8_t* to, const uint8_t* from, const int32_t* offsets, int n)
    {
        for (int x = 0; x < n; ++x)
            detail::store<Bpp>(to + ptrdiff_t(x) * Bpp, detail::load<Bpp>(from + offsets[x]));
    }

    template <int Bpp>
    static void keyed(uint8_t* to, const uint8_t* from, const int32_t* offsets, int n, uint32_t mask,
                      uint32_t key)
    {
        int x = 0;
        if constexpr (Bpp == 4) {
            const hn::ScalableTag<uint32_t> d;
            const int step = int(hn::Lanes(d));
            const auto vmask = hn::Set(d, mask), vkey = hn::Set(d, key);
            alignas(64) uint32_t lanes[HWY_MAX_BYTES / 4];
            for (; x + step <= n; x += step) {
                for (int i = 0; i < step; ++i)
                    lanes[i] = detail::load<4>(from + offsets[x + i]);
                auto v = hn::Load(d, lanes);
                keyed_step(d, to + ptrdiff_t(x) * 4, v, hn::Eq(hn::And(v, vmask), vkey));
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
void stretch_part(const Canvas& dst, Rect d, Rect part, const Canvas& src, Rect s, const uint32_t* key)
{
    detail::stretch_fast<Bpp, StretchRows>(dst, d, part, src, s, key, copy, copy_keyed<Bpp>);
}

template <int Bpp>
void stretch(const Canvas& dst, Rect d, const Canvas& src, Rect s, const uint32_t* key)
{
    stretch_part<Bpp>(dst, d, d, src, s, key);
}

// Conversions between the direct-colour formats, a vector of 32-bit lanes a step: each step
// widens its pixels to 0x00RRGGBB, re-encodes them and narrows them to the destination's
// size, by the same rules as the scalar decode and encode. Conversions into 8 bits search a
// palette and stay scalar; so do those from 8 bits, a table lookup.
using D32 = hn::ScalableTag<uint32_t>;
using V32 = hn::Vec<D32>;

template <Format S>
HWY_INLINE V32 load_pixels(const uint8_t* p)
{
    const D32 d;
    if constexpr (S == Format::Xrgb8888) {
        return load_bytes(d, p);
    } else if constexpr (S == Format::Rgb888) {
        const hn::Rebind<uint8_t, D32> d8;
        hn::Vec<decltype(d8)> b, g, r;
        hn::LoadInterleaved3(d8, p, b, g, r);
        return hn::Or(hn::Or(hn::PromoteTo(d, b), hn::ShiftLeft<8>(hn::PromoteTo(d, g))),
                      hn::ShiftLeft<16>(hn::PromoteTo(d, r)));
    } else {
        return hn::PromoteTo(d, load_bytes(hn::Rebind<uint16_t, D32>(), p));
    }
}

template <Format D>
HWY_INLINE void store_pixels(uint8_t* p, V32 raw)
{
    const D32 d;
    const hn::RebindToSigned<D32> di;
    if constexpr (D == Format::Xrgb8888) {
        store_bytes(d, raw, p);
    } else if constexpr (D == Format::Rgb888) {
        const hn::Rebind<uint8_t, D32> d8;
        const auto byte = hn::Set(d, 0xFF);
        auto b = hn::DemoteTo(d8, hn::BitCast(di, hn::And(raw, byte)));
        auto g = hn::DemoteTo(d8, hn::BitCast(di, hn::And(hn::ShiftRight<8>(raw), byte)));
        auto r = hn::DemoteTo(d8, hn::BitCast(di, hn::And(hn::ShiftRight<16>(raw), byte)));
        hn::StoreInterleaved3(b, g, r, d8, p);
    } else {
        // Values are below 0x10000, so the saturating narrowing keeps them whole.
        const hn::Rebind<uint16_t, D32> d16;
        store_bytes(d16, hn::DemoteTo(d16, hn::BitCast(di, raw)), p);
    }
}

// Widens a five- or six-bit channel at the bottom of each lane to eight bits.
template <int Bits>
HWY_INLINE V32 widen(V32 c)
{
    return hn::Or(hn::ShiftLeft<8 - Bits>(c), hn::ShiftRight<2 * Bits - 8>(c));
}

template <Format S>
HWY_INLINE V32 decode(V32 raw)
{
    const D32 d;
    if constexpr (S == Format::Rgb555 || S == Format::Rgb565) {
        constexpr int green_bits = S == Format::Rgb565 ? 6 : 5;
        constexpr int red_shift = S == Format::Rgb565 ? 11 : 10;
        const auto five = hn::Set(d, 0x1F);
        auto r = widen<5>(hn::And(hn::ShiftRight<red_shift>(raw), five));
        auto g = widen<green_bits>(hn::And(hn::ShiftRight<5>(raw), hn::Set(d, (1u << green_bits) - 1)));
        auto b = widen<5>(hn::And(raw, five));
        return hn::Or(hn::Or(hn::ShiftLeft<16>(r), hn::ShiftLeft<8>(g)), b);
    } else {
        return hn::And(raw, hn::Set(d, 0xFFFFFF));
    }
}

template <Format F>
HWY_INLINE V32 encode(V32 rgb)
{
    const D32 d;
    if constexpr (F == Format::Rgb555) {
        return hn::Or(hn::Or(hn::And(hn::ShiftRight<9>(rgb), hn::Set(d, 0x7C00)),
                             hn::And(hn::ShiftRight<6>(rgb), hn::Set(d, 0x03E0))),
                      hn::And(hn::ShiftRight<3>(rgb), hn::Set(d, 0x001F)));
    } else if constexpr (F == Format::Rgb565) {
        return hn::Or(hn::Or(hn::And(hn::ShiftRight<8>(rgb), hn::Set(d, 0xF800)),
                             hn::And(hn::ShiftRight<5>(rgb), hn::Set(d, 0x07E0))),
                      hn::And(hn::ShiftRight<3>(rgb), hn::Set(d, 0x001F)));
    } else {
        return hn::And(rgb, hn::Set(d, 0xFFFFFF));
    }
}

template <Format S, Format D>
void convert_row(uint8_t* to, const uint8_t* from, int width)
{
    constexpr int sb = size_of(S), db = size_of(D);
    const int step = int(hn::Lanes(D32()));
    int x = 0;
    for (; x + step <= width; x += step)
        store_pixels<D>(to + ptrdiff_t(x) * db, encode<D>(decode<S>(load_pixels<S>(from + ptrdiff_t(x) * sb))));
    for (; x < width; ++x)
        detail::store<db>(to + ptrdiff_t(x) * db,
                          detail::encode<D>(detail::decode<S>(detail::load<sb>(from + ptrdiff_t(x) * sb))));
}

template <Format S, Format D>
void convert(const Canvas& dst, int dx, int dy, const Canvas& src, Rect s)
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

template <int Bpp>
void add_blits(KernelSet& set)
{
    set.fill = fill<Bpp>;
    set.copy = copy;
    set.copy_keyed = copy_keyed<Bpp>;
    set.copy_spans = copy_spans<Bpp>;
    set.stretch = stretch<Bpp>;
    set.stretch_part = stretch_part<Bpp>;
}

template <Format D>
void add_converters(KernelSet& set)
{
    if constexpr (D != Format::Index8) {
        // Between equal formats a conversion is the set's copy.
        set.convert_from[int(D)] = set.copy;
        if constexpr (D != Format::Rgb555)
            set.convert_from[int(Format::Rgb555)] = convert<Format::Rgb555, D>;
        if constexpr (D != Format::Rgb565)
            set.convert_from[int(Format::Rgb565)] = convert<Format::Rgb565, D>;
        if constexpr (D != Format::Rgb888)
            set.convert_from[int(Format::Rgb888)] = convert<Format::Rgb888, D>;
        if constexpr (D != Format::Xrgb8888)
            set.convert_from[int(Format::Xrgb8888)] = convert<Format::Xrgb8888, D>;
    }
}

}

// This instruction set's kernels for format f, written over a set that holds the scalar ones.
void AddKernels(KernelSet& set, Format f)
{
    switch (bytes_per_pixel(f)) {
    case 1: add_blits<1>(set); break;
    case 2: add_blits<2>(set); break;
    case 3: add_blits<3>(set); break;
    default: add_blits<4>(set); break;
    }
    switch (f) {
    case Format::Index8: add_converters<Format::Index8>(set); break;
    case Format::Rgb555: add_converters<Format::Rgb555>(set); break;
    case Format::Rgb565: add_converters<Format::Rgb565>(set); break;
    case Format::Rgb888: add_converters<Format::Rgb888>(set); break;
    case Format::Xrgb8888: add_converters<Format::Xrgb8888>(set); break;
    }
}

#else

void AddKernels(KernelSet&, Format) {}

#endif

}
}
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace px {

namespace {

struct Compiled {
    int64_t target;
    void (*add)(KernelSet&, Format);
};

// Every instruction set this file was compiled for; entries of sets it was not are empty.
constexpr Compiled s_compiled[] = {
    { HWY_AVX3_DL, HWY_CHOOSE_AVX3_DL(AddKernels) },
    { HWY_AVX3, HWY_CHOOSE_AVX3(AddKernels) },
    { HWY_AVX2, HWY_CHOOSE_AVX2(AddKernels) },
    { HWY_SSE4, HWY_CHOOSE_SSE4(AddKernels) },
    { HWY_SSSE3, HWY_CHOOSE_SSSE3(AddKernels) },
    { HWY_SVE2_128, HWY_CHOOSE_SVE2_128(AddKernels) },
    { HWY_SVE_256, HWY_CHOOSE_SVE_256(AddKernels) },
    { HWY_SVE2, HWY_CHOOSE_SVE2(AddKernels) },
    { HWY_SVE, HWY_CHOOSE_SVE(AddKernels) },
    { HWY_NEON, HWY_CHOOSE_NEON(AddKernels) },
    { HWY_WASM_EMU256, HWY_CHOOSE_WASM_EMU256(AddKernels) },
    { HWY_WASM, HWY_CHOOSE_WASM(AddKernels) },
#if HWY_TARGETS & HWY_EMU128
    { HWY_EMU128, &N_EMU128::AddKernels },
#endif
};

}

std::vector<Isa> simd_isas()
{
    const int64_t supported = processor_targets();
    std::vector<Isa> isas;
    for (const Compiled& c : s_compiled)
        if (c.add && (supported & c.target))
            isas.push_back(Isa { c.target });
    // Highway numbers its sets from the best: the lower the bit, the better the set.
    std::sort(isas.begin(), isas.end(), [](Isa a, Isa b) { return a.target < b.target; });
    return isas;
}

const char* simd_name(int64_t target)
{
    return hwy::TargetName(target);
}

void add_simd_kernels(Isa isa, KernelSet& set, Format f)
{
    for (const Compiled& c : s_compiled)
        if (c.add && c.target == isa.target)
            c.add(set, f);
}

}
#endif

#else

namespace px {

std::vector<Isa> simd_isas() { return {}; }
const char* simd_name(int64_t) { return "?"; }
void add_simd_kernels(Isa, KernelSet&, Format) {}

}

#endif
