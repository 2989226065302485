// The scalar conversions between formats, one instance per pair so each inner loop knows
// both formats at compile time.
#include "pixels/blit_common.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <vector>

namespace px {

namespace {

using detail::address;
using detail::inside;
using detail::load;
using detail::store;

using detail::decode;
using detail::encode;
using detail::palette_of;
using detail::same_colors;
using detail::size_of;

// Remembers the nearest palette index of colours already seen, so converting a picture into
// 8 bits searches the palette once per distinct colour rather than once per pixel. The
// answers are exact: a slot holds one colour and is replaced on a collision.
//
// A search is nearest_index's answer (the first entry at the least distance) found among a
// few candidates: the colour cube is cut into 8x8x8 cells, and a cell's candidates, listed on
// its first search, are the entries that can be nearest to some colour in it: those no
// farther from the cell than the least, over all entries, of the farthest an entry is from
// any of its colours. The nearest entry of a colour in the cell, and every entry as near,
// is among them, in the palette's order.
class NearestCache {
public:
    explicit NearestCache(const Palette& palette)
        : m_count(palette.count < 1 ? 1 : (palette.count > 256 ? 256 : palette.count))
    {
        m_keys.fill(0);
        m_cells.fill(s_unlisted);
        for (int i = 0; i < m_count; ++i)
            for (int k = 0; k < 3; ++k)
                m_channels[k][size_t(i)] = channel(palette.colors[i], 16 - 8 * k);
    }

    uint32_t find(uint32_t rgb)
    {
        size_t slot = uint32_t(rgb * 2654435761u) >> (32 - s_bits);
        uint32_t key = rgb | s_filled;
        if (m_keys[slot] != key) {
            m_keys[slot] = key;
            m_indices[slot] = uint8_t(search(rgb));
        }
        return m_indices[slot];
    }

private:
    static int channel(uint32_t c, int shift) { return int(c >> shift & 0xFF); }

    int search(uint32_t rgb)
    {
        const int r = channel(rgb, 16), g = channel(rgb, 8), b = channel(rgb, 0);
        const size_t cell = size_t(r >> s_cell_shift) << 6 | size_t(g >> s_cell_shift) << 3 | size_t(b >> s_cell_shift);
        if (m_cells[cell] == s_unlisted)
            list(cell);
        const uint32_t first = m_cells[cell];
        const uint32_t count = m_candidates[first];
        int best = 0, best_distance = INT32_MAX;
        for (uint32_t i = first + 1; i <= first + count; ++i) {
            const size_t index = m_candidates[i];
            const int dr = m_channels[0][index] - r, dg = m_channels[1][index] - g, db = m_channels[2][index] - b;
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < best_distance) {
                best_distance = distance;
                best = int(index);
            }
        }
        return best;
    }

    // Each entry's squared distance to the nearest and to the farthest colour of the cell,
    // one channel at a time over every entry, in loops the compiler vectorises.
    void list(size_t cell)
    {
        const int size = 1 << s_cell_shift;
        const int lows[3] = { int(cell >> 6 & 7) * size, int(cell >> 3 & 7) * size, int(cell & 7) * size };
        int32_t nearest[256] = {}, farthest[256] = {};
        for (int k = 0; k < 3; ++k) {
            const int32_t low = lows[k], high = lows[k] + size - 1;
            const int32_t* v = m_channels[k].data();
            for (int i = 0; i < m_count; ++i) {
                int32_t below = low - v[i], above = v[i] - high;
                int32_t near = below > 0 ? below : (above > 0 ? above : 0);
                int32_t far = v[i] - low > high - v[i] ? v[i] - low : high - v[i];
                nearest[i] += near * near;
                farthest[i] += far * far;
            }
        }
        int32_t farthest_least = farthest[0];
        for (int i = 1; i < m_count; ++i)
            farthest_least = farthest[i] < farthest_least ? farthest[i] : farthest_least;
        m_cells[cell] = uint32_t(m_candidates.size());
        m_candidates.push_back(0);
        for (int i = 0; i < m_count; ++i)
            if (nearest[i] <= farthest_least)
                m_candidates.push_back(uint16_t(i));
        m_candidates[m_cells[cell]] = uint16_t(m_candidates.size() - m_cells[cell] - 1);
    }

    static constexpr int s_bits = 12;
    static constexpr uint32_t s_filled = 0x01000000;
    static constexpr int s_cell_shift = 5;
    static constexpr uint32_t s_unlisted = UINT32_MAX;
    int m_count;
    std::array<std::array<int32_t, 256>, 3> m_channels {}; // red, green, blue of each entry
    std::array<uint32_t, 1 << s_bits> m_keys;
    std::array<uint8_t, 1 << s_bits> m_indices;
    // Where each cell's list starts in m_candidates: its length, then its entries.
    std::array<uint32_t, 512> m_cells;
    std::vector<uint16_t> m_candidates;
};

template <Format S, Format D>
void convert_scalar(const Canvas& dst, int dx, int dy, const Canvas& src, Rect s)
{
    Rect d { dx, dy, dx + s.width(), dy + s.height() };
    assert(inside(dst, d) && inside(src, s) && dst.format == D && src.format == S);
    if (s.empty())
        return;
    if constexpr (S == D) {
        // Equal formats need no conversion, except that 8-bit pixels under different palettes must
        // be remapped to keep their colours.
        if (S != Format::Index8 || same_colors(palette_of(dst), palette_of(src))) {
            scalar_blits(D).copy(dst, dx, dy, src, s);
            return;
        }
    }
    // Writing in place could overwrite source pixels before they are read, so the source is staged
    // and the same conversion runs again from the staged canvas.
    if (detail::may_overlap(dst, d, src, s)) {
        detail::Staged staged(src, s);
        convert_scalar<S, D>(dst, dx, dy, staged.canvas, staged.rect);
        return;
    }
    constexpr int sb = size_of(S), db = size_of(D);
    auto each_pixel = [&](auto&& map) {
        for (int y = 0; y < s.height(); ++y) {
            const uint8_t* from = address(src, s.left, s.top + y);
            uint8_t* to = address(dst, dx, dy + y);
            for (int x = 0; x < s.width(); ++x)
                store<db>(to + ptrdiff_t(x) * db, map(load<sb>(from + ptrdiff_t(x) * sb)));
        }
    };
    if constexpr (S == Format::Index8) {
        // 256 possible sources: map them all once.
        uint32_t table[256];
        detail::index_table(table, D, dst, src);
        each_pixel([&](uint32_t v) { return table[v]; });
    } else if constexpr (D == Format::Index8) {
        // The cache lives for one call, so a palette changed between calls cannot leave stale
        // answers behind.
        NearestCache cache(palette_of(dst));
        each_pixel([&](uint32_t v) { return cache.find(decode<S>(v)); });
    } else {
        each_pixel([](uint32_t v) { return encode<D>(decode<S>(v)); });
    }
}

template <Format D>
ConvertFn converter_into(Format src)
{
    // Turns the run-time source format into a template argument; a value outside the enum yields
    // nullptr.
    switch (src) {
    case Format::Index8: return convert_scalar<Format::Index8, D>;
    case Format::Rgb555: return convert_scalar<Format::Rgb555, D>;
    case Format::Rgb565: return convert_scalar<Format::Rgb565, D>;
    case Format::Rgb888: return convert_scalar<Format::Rgb888, D>;
    case Format::Xrgb8888: return convert_scalar<Format::Xrgb8888, D>;
    }
    return nullptr;
}

}

// Differing counts compare unequal even when the shared entries match. The clamp keeps memcmp
// inside the array: a count of 300 compares 256 entries, a negative one compares none and gives
// true.
bool detail::same_colors(const Palette& a, const Palette& b)
{
    if (&a == &b)
        return true;
    if (a.count != b.count)
        return false;
    int count = a.count < 0 ? 0 : (a.count > 256 ? 256 : a.count);
    return std::memcmp(a.colors, b.colors, size_t(count) * sizeof(uint32_t)) == 0;
}

// Fixes the destination first, then the source; note that the arguments run opposite to
// convert_scalar's <S, D>.
ConvertFn scalar_converter(Format dst, Format src)
{
    switch (dst) {
    case Format::Index8: return converter_into<Format::Index8>(src);
    case Format::Rgb555: return converter_into<Format::Rgb555>(src);
    case Format::Rgb565: return converter_into<Format::Rgb565>(src);
    case Format::Rgb888: return converter_into<Format::Rgb888>(src);
    case Format::Xrgb8888: return converter_into<Format::Xrgb8888>(src);
    }
    return nullptr;
}

}
