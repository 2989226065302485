// The scalar conversions between formats, one instance per pair so each inner loop knows
// both formats at compile time.
#include "pixels/blit_common.h"

#include <array>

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
class NearestCache {
public:
    // Zero marks an empty slot, since a stored key carries the s_filled bit. m_indices can stay
    // uninitialised because find reads a slot's index only once its key matches.
    explicit NearestCache(const Palette& palette) : m_palette(palette) { m_keys.fill(0); }

    uint32_t find(uint32_t rgb)
    {
        // The product wraps at 32 bits and its top 12 bits pick one of 4096 slots: rgb 1 gives
        // 0x9E3779B1, so slot 0x9E3.
        size_t slot = uint32_t(rgb * 2654435761u) >> (32 - s_bits);
        // Without the extra bit, black (0) would match an empty slot and return an index that was
        // never written.
        uint32_t key = rgb | s_filled;
        if (m_keys[slot] != key) {
            m_keys[slot] = key;
            m_indices[slot] = uint8_t(nearest_index(m_palette, rgb));
        }
        return m_indices[slot];
    }

private:
    static constexpr int s_bits = 12;
    static constexpr uint32_t s_filled = 0x01000000;
    // Held by reference, so the palette must outlive the cache.
    const Palette& m_palette;
    std::array<uint32_t, 1 << s_bits> m_keys;
    std::array<uint8_t, 1 << s_bits> m_indices;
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
