// Run-length keyed copies: whole opaque spans moved as blocks, clipped and stretched exactly
// as the per-pixel kernels do it.
#include "pixels/keyed_runs.h"

#include "pixels/kernels.h"

#include <cassert>
#include <cstring>

namespace px {

namespace {

// Records where each row of a colour-keyed canvas holds pixels other than the key, then draws by
// walking those records. build runs scan_row over each row, pairs the edges it reports into spans
// and notes in m_rows where a row's spans begin; copy and stretch_part find them again through
// row_begin and row_end, so both need a build first. The spans hold positions and no pixels, so
// the source passed for drawing must still have the contents that were scanned.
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

// Edges come in pairs: the first column of a span and the column just past it. key must have no
// bits outside mask, or no pixel could equal it. With k for a key pixel and o for another, the row
// k o o k o gives 1, 3, 4, 5.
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
    // A span that reaches the right border meets no key pixel to end it, so the width completes
    // the pair.
    if (opaque)
        edges.push_back(uint16_t(width));
}

template <size_t N>
void move(uint8_t* to, const uint8_t* from)
{
    uint8_t bytes[N];
    std::memcpy(bytes, from, N);
    std::memcpy(to, bytes, N);
}

// Most spans of a sprite are short: they move as two overlapping blocks of the largest size
// that fits instead of through a call, which would cost more than the bytes.
inline void copy_span(uint8_t* to, const uint8_t* from, size_t n)
{
    if (n >= 256) {
        std::memcpy(to, from, n);
    } else if (n >= 32) {
        size_t done = 0;
        // Stops with 1 to 32 bytes left for the last block, which is set back from the end. For n
        // = 70 the blocks start at 0, 32 and 38; bytes written twice get the same values.
        for (; done + 32 < n; done += 32)
            move<32>(to + done, from + done);
        move<32>(to + n - 32, from + n - 32);
    } else if (n >= 16) {
        move<16>(to, from);
        move<16>(to + n - 16, from + n - 16);
    } else if (n >= 8) {
        move<8>(to, from);
        move<8>(to + n - 8, from + n - 8);
    } else if (n >= 4) {
        move<4>(to, from);
        move<4>(to + n - 4, from + n - 4);
    } else if (n >= 2) {
        move<2>(to, from);
        move<2>(to + n - 2, from + n - 2);
    } else if (n == 1) {
        *to = *from;
    }
}

// Floor of a * b / c for a, b, c >= 0, c > 0, in 64 bits.
int64_t scaled(int64_t a, int64_t b, int64_t c) { return a * b / c; }
// Ceiling of the same.
int64_t scaled_up(int64_t a, int64_t b, int64_t c) { return (a * b + c - 1) / c; }

}

void KeyedRuns::build(const Canvas& src, uint32_t key)
{
    // Edges are stored in 16 bits, and the width itself can be one of them.
    assert(src.width <= 0xFFFF);
    m_format = src.format;
    uint32_t mask = color_mask(src.format);
    m_key = key & mask;
    // One entry more than there are rows: row y's spans lie between entries y and y + 1, and equal
    // entries mean a row without any.
    m_rows.assign(size_t(src.height) + 1, 0);
    m_spans.clear();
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
        for (size_t i = 0; i + 1 < edges.size(); i += 2)
            m_spans.push_back({ edges[i], uint16_t(edges[i + 1] - edges[i]) });
        m_rows[size_t(y) + 1] = uint32_t(m_spans.size());
    }
    m_valid = true;
}

bool KeyedRuns::usable(Format format, uint32_t key) const
{
    // The key is masked as in build, so keys that differ only in bits outside the colour count as
    // the same.
    return m_valid && m_format == format && m_key == (key & color_mask(format));
}

void KeyedRuns::copy(const Canvas& dst, int dx, int dy, const Canvas& src, Rect s) const
{
    assert(m_valid && src.format == m_format && dst.format == m_format && dst.bits != src.bits);
    assert(s.left >= 0 && s.top >= 0 && s.right <= src.width && s.bottom <= src.height);
    assert(s.empty() || (dx >= 0 && dy >= 0 && dx + s.width() <= dst.width && dy + s.height() <= dst.height));
    if (s.empty())
        return;
    const int bpp = bytes_per_pixel(m_format);
    for (int y = s.top; y < s.bottom; ++y) {
        const uint8_t* from = src.row(y);
        // Shifted so that a source column indexes the destination row directly: with s.left = 10
        // and dx = 3, column 12 lands at 5.
        uint8_t* to = dst.row(dy + y - s.top) + ptrdiff_t(dx - s.left) * bpp;
        for (const Span *span = row_begin(y), *end = row_end(y); span != end; ++span) {
            int left = span->x, right = span->x + span->length;
            if (right <= s.left)
                continue;
            // Spans are stored left to right, so nothing later in the row can reach into s.
            if (left >= s.right)
                break;
            left = left < s.left ? s.left : left;
            right = right > s.right ? s.right : right;
            copy_span(to + ptrdiff_t(left) * bpp, from + ptrdiff_t(left) * bpp, size_t(right - left) * size_t(bpp));
        }
    }
}

void KeyedRuns::stretch_part(const Canvas& dst, Rect d, Rect part, const Canvas& src, Rect s) const
{
    assert(m_valid && src.format == m_format && dst.format == m_format && dst.bits != src.bits);
    assert(part.left >= d.left && part.top >= d.top && part.right <= d.right && part.bottom <= d.bottom);
    assert(part.left >= 0 && part.top >= 0 && part.right <= dst.width && part.bottom <= dst.height);
    if (part.empty() || s.empty())
        return;
    const int bpp = bytes_per_pixel(m_format);
    const int64_t dw = d.width(), dh = d.height(), sw = s.width(), sh = s.height();
    for (int y = part.top; y < part.bottom; ++y) {
        // Measured from d and not from part, so drawing d in several parts picks the same source
        // pixels as drawing it whole.
        int sy = int(s.top + scaled(y - d.top, sh, dh));
        const uint8_t* from = src.row(sy);
        uint8_t* to = dst.row(y);
        for (const Span *span = row_begin(sy), *end = row_end(sy); span != end; ++span) {
            int64_t a = span->x, b = span->x + span->length;
            if (b <= s.left)
                continue;
            if (a >= s.right)
                break;
            a = a < s.left ? s.left : a;
            b = b > s.right ? s.right : b;
            // The destination columns whose source column falls in [a, b).
            int64_t left = d.left + scaled_up(a - s.left, dw, sw);
            // Rounding up finds the first column at which the rounded-down source column reaches
            // the bound. With sw = 3 and dw = 8 the source columns run 0 0 0 1 1 1 2 2, and the
            // span [1, 2) gives [3, 6). When shrinking, both ends can meet and the span draws
            // nothing.
            int64_t right = d.left + scaled_up(b - s.left, dw, sw);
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
