// Run-length keyed copies: whole opaque spans moved as blocks, clipped and stretched exactly
// as the per-pixel kernels do it. The unstretched copy reads the spans' packed bytes, through
// the kernel set's own moves.
#include "pixels/keyed_runs.h"

#include "pixels/kernels.h"

#include <cassert>
#include <cstdint>
#include <cstring>

namespace px {

namespace {

// Puts a pixel together low byte first, so any address will do, aligned or not, and 3-byte pixels
// are read without touching a fourth byte.
template <int Bytes>
uint32_t load(const uint8_t* p)
{
    if constexpr (Bytes == 1)
        return p[0];
    else if constexpr (Bytes == 2)
        return uint32_t(p[0]) | uint32_t(p[1]) << 8;
    else if constexpr (Bytes == 3)
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    else
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Appends the x of each change between key and opaque, so edges alternate start, end. With six
// pixels of which 0, 1 and 4 match the key, it yields 2, 4, 5, 6: spans [2, 4) and [5, 6). The key
// must already be masked, since only the pixel is masked here.
template <int Bytes>
void scan_row(const uint8_t* row, int width, uint32_t key, uint32_t mask, std::vector<uint16_t>& edges)
{
    bool opaque = false;
    for (int x = 0; x < width; ++x) {
        bool here = (load<Bytes>(row + x * Bytes) & mask) != key;
        if (here != opaque) {
            edges.push_back(uint16_t(x));
            opaque = here;
        }
    }
    // A span that runs to the right edge has no change to end it; closing it here keeps the number
    // of edges even, as build's loop in pairs expects.
    if (opaque)
        edges.push_back(uint16_t(width));
}

// Floor of a * b / c for a, b, c >= 0, c > 0, in 64 bits.
int64_t scaled(int64_t a, int64_t b, int64_t c) { return a * b / c; }
// Ceiling of the same.
int64_t scaled_up(int64_t a, int64_t b, int64_t c) { return (a * b + c - 1) / c; }

}

void KeyedRuns::build(const Canvas& src, uint32_t key)
{
    // Edges and spans hold x in 16 bits, and the width itself can be an end edge.
    assert(src.width <= 0xFFFF);
    // The offsets in m_placed belong to the spans about to be replaced; a zero pitch makes
    // packed() withhold them until place runs again.
    m_placed_pitch = 0;
    m_format = src.format;
    m_bits = src.bits;
    m_pitch = src.pitch;
    m_width = src.width;
    m_height = src.height;
    uint32_t mask = color_mask(src.format);
    m_key = key & mask;
    const size_t bpp = size_t(bytes_per_pixel(src.format));
    // Element 0 stays 0 and element y + 1 receives the span count after row y, so row y owns the
    // spans from m_rows[y] up to m_rows[y + 1], and an empty row has two equal indexes.
    m_rows.assign(size_t(src.height) + 1, 0);
    m_row_bytes.assign(size_t(src.height), 0);
    m_spans.clear();
    m_bytes.clear();
    std::vector<uint16_t> edges;
    for (int y = 0; y < src.height; ++y) {
        edges.clear();
        const uint8_t* row = src.row(y);
        switch (bytes_per_pixel(src.format)) {
        case 1: scan_row<1>(row, src.width, m_key, mask, edges); break;
        case 2: scan_row<2>(row, src.width, m_key, mask, edges); break;
        case 3: scan_row<3>(row, src.width, m_key, mask, edges); break;
        default: scan_row<4>(row, src.width, m_key, mask, edges); break;
        }
        // Taken before the row's pixels are appended. Spans of a row are packed without gaps, so
        // the place of a later span is this start plus the bytes of the spans before it.
        m_row_bytes[size_t(y)] = m_bytes.size();
        for (size_t i = 0; i + 1 < edges.size(); i += 2) {
            m_spans.push_back({ edges[i], uint16_t(edges[i + 1] - edges[i]) });
            m_bytes.insert(m_bytes.end(), row + edges[i] * bpp, row + edges[i + 1] * bpp);
        }
        m_rows[size_t(y) + 1] = uint32_t(m_spans.size());
    }
    m_valid = true;
}

// Compares the canvas's description and the masked key, not its pixels: a write into the same
// memory goes unnoticed here, and needs clear or build.
bool KeyedRuns::usable(const Canvas& src, uint32_t key) const
{
    return m_valid && m_format == src.format && m_key == (key & color_mask(src.format)) && m_bits == src.bits
        && m_pitch == src.pitch && m_width == src.width && m_height == src.height;
}

// The pointers lead into this object's vectors, so they hold until the next build or place.
PackedSpans KeyedRuns::packed() const
{
    assert(m_valid);
    return { m_format,        m_width,
             m_rows.data(),   m_spans.data(),
             m_row_bytes.data(), m_bytes.data(),
             m_placed_pitch ? m_placed.data() : nullptr, m_placed_pitch };
}

void KeyedRuns::place(ptrdiff_t pitch) const
{
    // Cleared first, so that the early return below leaves no offsets on offer rather than those
    // of an earlier pitch.
    m_placed_pitch = 0;
    const int64_t bpp = bytes_per_pixel(m_format);
    // Bounds the size of any offset made below, since y stays under the height and x under the
    // width. The pitch counts by its magnitude because it may be negative.
    const int64_t reach = int64_t(m_height) * (pitch < 0 ? -int64_t(pitch) : int64_t(pitch)) + int64_t(m_width) * bpp;
    if (pitch == 0 || reach > INT32_MAX)
        return;
    m_placed.resize(m_spans.size());
    // With a pitch of 100 and 2 bytes per pixel, a span at x = 5 in row 2 gets offset 2 * 100 + 5
    // * 2 = 210.
    for (int y = 0; y < m_height; ++y)
        for (uint32_t i = m_rows[size_t(y)]; i < m_rows[size_t(y) + 1]; ++i)
            m_placed[i] = int32_t(int64_t(y) * pitch + int64_t(m_spans[i].x) * bpp);
    m_placed_pitch = pitch;
}

void KeyedRuns::copy(const Canvas& dst, int dx, int dy, const Canvas& src, Rect s) const
{
    assert(usable(src, m_key) && dst.format == m_format && dst.bits != src.bits);
    assert(s.left >= 0 && s.top >= 0 && s.right <= src.width && s.bottom <= src.height);
    (void)src;
    if (s.empty())
        return;
    // A sprite is mostly drawn whole onto one back buffer: its spans' places there are worked
    // out once, not on every copy.
    if (s.left == 0 && s.right == m_width && m_placed_pitch != dst.pitch)
        place(dst.pitch);
    kernels(m_format).copy_spans(dst, dx, dy, packed(), s);
}

void KeyedRuns::stretch_part(const Canvas& dst, Rect d, Rect part, const Canvas& src, Rect s) const
{
    assert(m_valid && src.format == m_format && dst.format == m_format && dst.bits != src.bits);
    assert(part.left >= d.left && part.top >= d.top && part.right <= d.right && part.bottom <= d.bottom);
    assert(part.left >= 0 && part.top >= 0 && part.right <= dst.width && part.bottom <= dst.height);
    // Since part lies inside d, a non-empty part also means dw and dh are above zero, and a
    // non-empty s does the same for sw: nothing below divides by zero.
    if (part.empty() || s.empty())
        return;
    const int bpp = bytes_per_pixel(m_format);
    const int64_t dw = d.width(), dh = d.height(), sw = s.width(), sh = s.height();
    for (int y = part.top; y < part.bottom; ++y) {
        // Measured from d, not from part, so a stretch drawn in several parts picks the same
        // source rows as one drawn whole.
        int sy = int(s.top + scaled(y - d.top, sh, dh));
        const uint8_t* from = src.row(sy);
        uint8_t* to = dst.row(y);
        for (const OpaqueSpan *span = row_begin(sy), *end = row_end(sy); span != end; ++span) {
            int64_t a = span->x, b = span->x + span->length;
            if (b <= s.left)
                continue;
            // Spans run left to right, so the rest of the row lies outside s too.
            if (a >= s.right)
                break;
            a = a < s.left ? s.left : a;
            b = b > s.right ? s.right : b;
            // The destination columns whose source column falls in [a, b).
            int64_t left = d.left + scaled_up(a - s.left, dw, sw);
            // The ceiling finds the first column whose floored source position reaches the edge.
            // Stretching 4 columns to 10, source span [1, 3) gives ceil(10 / 4) = 3 to ceil(30 /
            // 4) = 8: column 3 reads source 1, column 7 reads 2 and column 8 would read 3. When
            // shrinking, both ends may coincide and the span vanishes.
            int64_t right = d.left + scaled_up(b - s.left, dw, sw);
            // Clipped after the mapping, so the part's edges do not shift which source pixel a
            // column shows.
            left = left < part.left ? part.left : left;
            right = right > part.right ? part.right : right;
            for (int64_t x = left; x < right; ++x) {
                int64_t sx = s.left + scaled(x - d.left, sw, dw);
                std::memcpy(to + x * bpp, from + sx * bpp, size_t(bpp));
            }
        }
    }
}

}
