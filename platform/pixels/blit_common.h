// Pieces the kernel files share; not for use outside pixels/.
#pragma once

#include "pixels/isa.h"
#include "pixels/kernels.h"

#include <cassert>
#include <cstring>
#include <vector>

namespace px {

// The scalar kernels, for kernels.cpp to build its tables from.
KernelSet scalar_blits(Format f);
ConvertFn scalar_converter(Format dst, Format src);

}

namespace px::detail {

// Canvases need not be aligned to their pixel size (a view may start anywhere), so pixels
// move through memcpy, which compilers turn into plain loads and stores.
template <int Bpp>
inline uint32_t load(const uint8_t* p)
{
    if constexpr (Bpp == 1) {
        return p[0];
    } else if constexpr (Bpp == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    } else if constexpr (Bpp == 3) {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    } else {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
}

template <int Bpp>
inline void store(uint8_t* p, uint32_t v)
{
    if constexpr (Bpp == 1) {
        p[0] = uint8_t(v);
    } else if constexpr (Bpp == 2) {
        uint16_t w = uint16_t(v);
        std::memcpy(p, &w, 2);
    } else if constexpr (Bpp == 3) {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
    } else {
        std::memcpy(p, &v, 4);
    }
}

// The spans of rows s.top to s.bottom cut to columns s.left to s.right, each handed to
// move(to, from, bytes). Everything the loop reads is held in locals: stores through byte
// pointers may alias any memory, so the compiler would otherwise load the tables again after
// every span.
template <int Bpp, class Move>
inline void copy_spans(const Canvas& dst, int dx, int dy, const PackedSpans& spans, Rect s, Move move)
{
    if (s.empty())
        return;
    constexpr ptrdiff_t bpp = Bpp;
    const ptrdiff_t pitch = dst.pitch, shift = ptrdiff_t(dx) - s.left;
    const ptrdiff_t left_edge = s.left, right_edge = s.right;
    uint8_t* const first = dst.bits + ptrdiff_t(dy) * pitch;
    const uint32_t* const rows = spans.rows;
    const OpaqueSpan* const all = spans.spans;
    const size_t* const row_bytes = spans.row_bytes;
    const uint8_t* const bytes = spans.bytes;
    if (s.left == 0 && s.right == spans.width) {
        // Whole rows: no span is cut, and the rows' bytes follow one another.
        const uint8_t* from = bytes + row_bytes[s.top];
        uint8_t* to = first + shift * bpp;
        if (spans.placed && spans.placed_pitch == pitch) {
            const int32_t* const placed = spans.placed;
            const ptrdiff_t top = ptrdiff_t(s.top) * pitch;
            for (uint32_t i = rows[s.top], end = rows[s.bottom]; i != end; ++i) {
                const size_t n = size_t(all[i].length * bpp);
                move(to + (placed[i] - top), from, n);
                from += n;
            }
            return;
        }
        for (int y = s.top; y < s.bottom; ++y, to += pitch) {
            for (const OpaqueSpan *span = all + rows[y], *end = all + rows[y + 1]; span != end; ++span) {
                const size_t n = size_t(span->length * bpp);
                move(to + span->x * bpp, from, n);
                from += n;
            }
        }
        return;
    }
    for (int y = s.top; y < s.bottom; ++y) {
        uint8_t* to = first + ptrdiff_t(y - s.top) * pitch;
        const uint8_t* from = bytes + row_bytes[y];
        for (const OpaqueSpan *span = all + rows[y], *end = all + rows[y + 1]; span != end; ++span) {
            const ptrdiff_t x = span->x, right = x + span->length;
            const uint8_t* pixels = from;
            from += span->length * bpp;
            if (right <= left_edge)
                continue;
            if (x >= right_edge)
                break;
            const ptrdiff_t a = x < left_edge ? left_edge : x, b = right < right_edge ? right : right_edge;
            move(to + (a + shift) * bpp, pixels + (a - x) * bpp, size_t((b - a) * bpp));
        }
    }
}

inline bool inside(const Canvas& c, Rect r)
{
    return c.bits && 0 <= r.left && r.left <= r.right && r.right <= c.width && 0 <= r.top
        && r.top <= r.bottom && r.bottom <= c.height;
}

// A stretch's part lies in its whole destination (an empty part anywhere).
inline bool part_of(Rect part, Rect whole)
{
    return part.empty()
        || (part.left >= whole.left && part.top >= whole.top && part.right <= whole.right
            && part.bottom <= whole.bottom);
}

inline uint8_t* address(const Canvas& c, int x, int y)
{
    return c.row(y) + ptrdiff_t(x) * bytes_per_pixel(c.format);
}

// Whether the bytes r covers in a and those s covers in b may share memory. Whole spans from
// first to last row are compared, so rectangles side by side in one canvas count as
// overlapping; that only costs a staging copy.
inline bool may_overlap(const Canvas& a, Rect r, const Canvas& b, Rect s)
{
    if (r.empty() || s.empty())
        return false;
    auto span = [](const Canvas& c, Rect q, uintptr_t& first, uintptr_t& last) {
        uintptr_t top = reinterpret_cast<uintptr_t>(address(c, q.left, q.top));
        uintptr_t bottom = reinterpret_cast<uintptr_t>(address(c, q.left, q.bottom - 1));
        first = top < bottom ? top : bottom;
        last = (top < bottom ? bottom : top) + uintptr_t(q.width() * bytes_per_pixel(c.format));
    };
    uintptr_t a_first, a_last, b_first, b_last;
    span(a, r, a_first, a_last);
    span(b, s, b_first, b_last);
    return a_first < b_last && b_first < a_last;
}

// A private copy of a source rectangle, so a kernel that reads and writes the same memory in
// a pattern memmove cannot order still sees the source as it was.
struct Staged {
    std::vector<uint8_t> memory;
    Canvas canvas;
    Rect rect;

    Staged(const Canvas& src, Rect s)
    {
        canvas = src;
        canvas.width = s.width();
        canvas.height = s.height();
        canvas.pitch = aligned_pitch(canvas.width, src.format);
        memory.resize(size_t(canvas.pitch) * size_t(canvas.height));
        canvas.bits = memory.data();
        size_t row_bytes = size_t(s.width()) * size_t(bytes_per_pixel(src.format));
        for (int y = 0; y < canvas.height; ++y)
            std::memcpy(canvas.row(y), address(src, s.left, s.top + y), row_bytes);
        rect = canvas.bounds();
    }
};

constexpr int size_of(Format f)
{
    return f == Format::Index8 ? 1 : f == Format::Rgb888 ? 3 : f == Format::Xrgb8888 ? 4 : 2;
}

// Raw pixel to 0x00RRGGBB, by the same widening as to_colorref.
template <Format F>
inline uint32_t decode(uint32_t raw)
{
    if constexpr (F == Format::Rgb555) {
        uint32_t r = raw >> 10 & 0x1F, g = raw >> 5 & 0x1F, b = raw & 0x1F;
        return (r << 3 | r >> 2) << 16 | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2);
    } else if constexpr (F == Format::Rgb565) {
        uint32_t r = raw >> 11 & 0x1F, g = raw >> 5 & 0x3F, b = raw & 0x1F;
        return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
    } else {
        static_assert(F == Format::Rgb888 || F == Format::Xrgb8888);
        return raw & 0xFFFFFF;
    }
}

// 0x00RRGGBB to a raw pixel, by the same truncation as from_colorref.
template <Format F>
inline uint32_t encode(uint32_t rgb)
{
    if constexpr (F == Format::Rgb555) {
        return (rgb >> 9 & 0x7C00) | (rgb >> 6 & 0x03E0) | (rgb >> 3 & 0x001F);
    } else if constexpr (F == Format::Rgb565) {
        return (rgb >> 8 & 0xF800) | (rgb >> 5 & 0x07E0) | (rgb >> 3 & 0x001F);
    } else {
        static_assert(F == Format::Rgb888 || F == Format::Xrgb8888);
        return rgb & 0xFFFFFF;
    }
}

inline const Palette& palette_of(const Canvas& c)
{
    return c.palette ? *c.palette : default_palette();
}

bool same_colors(const Palette& a, const Palette& b);

// The raw value of every destination format for each of the 256 indices of an 8-bit source.
inline void index_table(uint32_t (&table)[256], Format dst, const Canvas& dst_canvas,
                        const Canvas& src)
{
    for (uint32_t i = 0; i < 256; ++i)
        table[i] = from_colorref(dst, &palette_of(dst_canvas),
                                 to_colorref(Format::Index8, &palette_of(src), i));
}

// Whether a call that writes this many bytes should write past the caches. Below the
// threshold the caches hold the working set, and cached stores win by far, since the next
// kernel usually reads what this one wrote; above it every line is evicted before it is used
// again, and streaming stores save reading each line before writing it. A copy (`reads`)
// brings as many bytes through the caches as it writes, so it streams from half the size.
bool streaming(size_t bytes_written, bool reads = false);

// Whether a fill or copy of this many bytes that does not stream is past what a core's own
// caches hold, where string stores and moves beat vector steps: on x86 processors with fast
// strings the kernels' own, elsewhere a whole block's by the C library's memset or memcpy,
// which pick per processor how to move it.
bool by_library(size_t bytes);

inline uint8_t* align_up(uint8_t* p, size_t alignment)
{
    uintptr_t a = (reinterpret_cast<uintptr_t>(p) + alignment - 1) & ~uintptr_t(alignment - 1);
    return reinterpret_cast<uint8_t*>(a);
}

inline uint8_t* align_down(uint8_t* p, size_t alignment)
{
    return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(alignment - 1));
}

// Rows of one rectangle that lie back to back in memory can be treated as one long row.
inline bool contiguous(const Canvas& c, Rect r)
{
    return c.pitch == ptrdiff_t(r.width()) * bytes_per_pixel(c.format);
}

// The positions floor(i * source / destination) for i = start, start + 1, ..., stepped in
// exact integer arithmetic rather than divided for each one.
class Stepper {
public:
    Stepper(int source, int destination, int start = 0)
        : m_whole(source / destination), m_part(source % destination), m_divisor(destination),
          m_quotient(int(int64_t(start) * source / destination)),
          m_remainder(int(int64_t(start) * source % destination))
    {
    }

    int next()
    {
        int position = m_quotient;
        m_quotient += m_whole;
        m_remainder += m_part;
        if (m_remainder >= m_divisor) {
            m_remainder -= m_divisor;
            ++m_quotient;
        }
        return position;
    }

private:
    int m_whole, m_part, m_divisor;
    int m_quotient, m_remainder;
};

// The stretch of the fast sets, after the rule in kernels.h. Equal sizes go to the set's own
// copy and keyed copy, overlapping ones to the scalar stretch. The sample positions of up
// to 1024 columns at a time are kept on the stack as byte offsets, so nothing is allocated;
// a destination row whose source row is the last one's again is a copy of that row, unless
// a key keeps some of what was there. Rows::opaque and Rows::keyed are the instruction
// set's inner loops over one row.
template <int Bpp, typename Rows>
void stretch_fast(const Canvas& dst, Rect d, Rect part, const Canvas& src, Rect s, const uint32_t* key,
                  CopyFn copy, CopyKeyedFn copy_keyed)
{
    assert(inside(dst, part) && part_of(part, d) && inside(src, s) && dst.format == src.format);
    assert(bytes_per_pixel(dst.format) == Bpp);
    if (part.empty() || s.empty())
        return;
    // Where part starts in d, in columns and rows.
    int px0 = part.left - d.left, py0 = part.top - d.top;
    if (d.width() == s.width() && d.height() == s.height()) {
        Rect from { s.left + px0, s.top + py0, s.left + px0 + part.width(), s.top + py0 + part.height() };
        if (key)
            copy_keyed(dst, part.left, part.top, src, from, *key);
        else
            copy(dst, part.left, part.top, src, from);
        return;
    }
    if (may_overlap(dst, part, src, s)) {
        scalar_blits(dst.format).stretch_part(dst, d, part, src, s, key);
        return;
    }
    uint32_t mask = color_mask(src.format);
    uint32_t masked_key = key ? *key & mask : 0;
    constexpr int chunk = 1024;
    int32_t offsets[chunk];
    Stepper columns(s.width(), d.width(), px0);
    for (int x0 = 0; x0 < part.width(); x0 += chunk) {
        int n = part.width() - x0 < chunk ? part.width() - x0 : chunk;
        for (int i = 0; i < n; ++i)
            offsets[i] = (s.left + columns.next()) * Bpp;
        Stepper rows(s.height(), d.height(), py0);
        int previous = -1;
        for (int y = 0; y < part.height(); ++y) {
            int sy = s.top + rows.next();
            uint8_t* to = address(dst, part.left + x0, part.top + y);
            if (key)
                Rows::template keyed<Bpp>(to, src.row(sy), offsets, n, mask, masked_key);
            else if (sy == previous)
                std::memcpy(to, address(dst, part.left + x0, part.top + y - 1), size_t(n) * Bpp);
            else if (d.width() == s.width())
                std::memcpy(to, address(src, s.left + px0 + x0, sy), size_t(n) * Bpp);
            else
                Rows::template opaque<Bpp>(to, src.row(sy), offsets, n);
            previous = sy;
        }
    }
}

}

namespace px {

// The Highway targets compiled in that this processor runs, fastest first (none in a build
// without Highway), and their upper-case names.
std::vector<Isa> simd_isas();
const char* simd_name(int64_t target);
// A target's kernels, written over a set that already holds the scalar ones; entries the
// target has no version of stay scalar. Only for a target of simd_isas().
void add_simd_kernels(Isa isa, KernelSet& set, Format f);

}
