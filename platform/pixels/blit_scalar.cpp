// The scalar fill, copy, keyed copy and stretch. They are the reference for every faster
// version, so each is written to be plainly right first; fill and copy still move whole rows
// with memset and memcpy, which is as fast as scalar code gets.
#include "pixels/blit_common.h"

#include <algorithm>

namespace px {

namespace {

using detail::address;
using detail::inside;
using detail::part_of;
using detail::load;
using detail::store;

template <int Bpp>
void fill_scalar(const Canvas& dst, Rect r, uint32_t raw)
{
    assert(inside(dst, r) && bytes_per_pixel(dst.format) == Bpp);
    if (r.empty())
        return;
    size_t row_bytes = size_t(r.width()) * Bpp;
    // Black and white, the usual clears, have every byte alike in every depth.
    constexpr uint32_t ones = Bpp == 1 ? 0x01 : Bpp == 2 ? 0x0101 : Bpp == 3 ? 0x010101 : 0x01010101;
    if ((raw & ones * 0xFF) == (raw & 0xFF) * ones) {
        for (int y = r.top; y < r.bottom; ++y)
            std::memset(address(dst, r.left, y), int(raw & 0xFF), row_bytes);
    } else {
        // The first row is written pixel by pixel (a loop the compiler vectorises), the
        // others are copies of it.
        uint8_t* first = address(dst, r.left, r.top);
        for (int x = 0; x < r.width(); ++x)
            store<Bpp>(first + ptrdiff_t(x) * Bpp, raw);
        for (int y = r.top + 1; y < r.bottom; ++y)
            std::memcpy(address(dst, r.left, y), first, row_bytes);
    }
}

void copy_scalar(const Canvas& dst, int dx, int dy, const Canvas& src, Rect s)
{
    Rect d { dx, dy, dx + s.width(), dy + s.height() };
    assert(inside(dst, d) && inside(src, s) && dst.format == src.format);
    if (s.empty())
        return;
    if (detail::may_overlap(dst, d, src, s) && dst.pitch != src.pitch) {
        detail::Staged staged(src, s);
        copy_scalar(dst, dx, dy, staged.canvas, staged.rect);
        return;
    }
    // With one pitch, walking rows away from the direction of the move and moving each row
    // with memmove reads every source row before it is overwritten, as memmove does bytes.
    size_t row_bytes = size_t(s.width()) * size_t(bytes_per_pixel(src.format));
    bool bottom_up = address(dst, dx, dy) > address(src, s.left, s.top);
    for (int i = 0; i < s.height(); ++i) {
        int y = bottom_up ? s.height() - 1 - i : i;
        std::memmove(address(dst, dx, dy + y), address(src, s.left, s.top + y), row_bytes);
    }
}

template <int Bpp>
void copy_keyed_scalar(const Canvas& dst, int dx, int dy, const Canvas& src, Rect s,
                       uint32_t key)
{
    Rect d { dx, dy, dx + s.width(), dy + s.height() };
    assert(inside(dst, d) && inside(src, s) && dst.format == src.format);
    assert(bytes_per_pixel(dst.format) == Bpp);
    if (s.empty())
        return;
    if (detail::may_overlap(dst, d, src, s)) {
        detail::Staged staged(src, s);
        copy_keyed_scalar<Bpp>(dst, dx, dy, staged.canvas, staged.rect, key);
        return;
    }
    uint32_t mask = color_mask(src.format);
    key &= mask;
    for (int y = 0; y < s.height(); ++y) {
        const uint8_t* from = address(src, s.left, s.top + y);
        uint8_t* to = address(dst, dx, dy + y);
        for (int x = 0; x < s.width(); ++x) {
            uint32_t v = load<Bpp>(from + ptrdiff_t(x) * Bpp);
            if ((v & mask) != key)
                store<Bpp>(to + ptrdiff_t(x) * Bpp, v);
        }
    }
}

// The source column or row for `count` destination ones from `first` on, by the rule in
// kernels.h.
std::vector<int> sample_positions(int from, int source_size, int destination_size, int first, int count)
{
    std::vector<int> positions(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        positions[size_t(i)] = from + int(int64_t(first + i) * source_size / destination_size);
    return positions;
}

template <int Bpp>
void stretch_part_scalar(const Canvas& dst, Rect d, Rect part, const Canvas& src, Rect s, const uint32_t* key)
{
    assert(inside(dst, part) && part_of(part, d) && inside(src, s) && dst.format == src.format);
    assert(bytes_per_pixel(dst.format) == Bpp);
    if (part.empty() || s.empty())
        return;
    if (detail::may_overlap(dst, part, src, s)) {
        detail::Staged staged(src, s);
        stretch_part_scalar<Bpp>(dst, d, part, staged.canvas, staged.rect, key);
        return;
    }
    std::vector<int> columns = sample_positions(s.left, s.width(), d.width(), part.left - d.left, part.width());
    std::vector<int> rows = sample_positions(s.top, s.height(), d.height(), part.top - d.top, part.height());
    uint32_t mask = color_mask(src.format);
    uint32_t masked_key = key ? *key & mask : 0;
    for (int y = 0; y < part.height(); ++y) {
        const uint8_t* from = src.row(rows[size_t(y)]);
        uint8_t* to = address(dst, part.left, part.top + y);
        for (int x = 0; x < part.width(); ++x) {
            uint32_t v = load<Bpp>(from + ptrdiff_t(columns[size_t(x)]) * Bpp);
            if (!key || (v & mask) != masked_key)
                store<Bpp>(to + ptrdiff_t(x) * Bpp, v);
        }
    }
}

template <int Bpp>
void stretch_scalar(const Canvas& dst, Rect d, const Canvas& src, Rect s, const uint32_t* key)
{
    stretch_part_scalar<Bpp>(dst, d, d, src, s, key);
}

template <int Bpp>
void copy_spans_scalar(const Canvas& dst, int dx, int dy, const PackedSpans& spans, Rect s)
{
    assert(dst.format == spans.format && (s.empty() || inside(dst, { dx, dy, dx + s.width(), dy + s.height() })));
    assert(bytes_per_pixel(dst.format) == Bpp);
    detail::copy_spans<Bpp>(dst, dx, dy, spans, s, [](uint8_t* to, const uint8_t* from, size_t n) { std::memcpy(to, from, n); });
}

template <int Bpp>
KernelSet blits_of_size()
{
    KernelSet set {};
    set.fill = fill_scalar<Bpp>;
    set.copy = copy_scalar;
    set.copy_keyed = copy_keyed_scalar<Bpp>;
    set.copy_spans = copy_spans_scalar<Bpp>;
    set.stretch = stretch_scalar<Bpp>;
    set.stretch_part = stretch_part_scalar<Bpp>;
    return set;
}

}

uint32_t color_mask(Format f)
{
    switch (f) {
    case Format::Index8: return 0xFF;
    case Format::Rgb555: return 0x7FFF;
    case Format::Rgb565: return 0xFFFF;
    case Format::Rgb888: return 0xFFFFFF;
    case Format::Xrgb8888: return 0xFFFFFF;
    }
    return 0xFFFFFFFF;
}

KernelSet scalar_blits(Format f)
{
    switch (bytes_per_pixel(f)) {
    case 1: return blits_of_size<1>();
    case 2: return blits_of_size<2>();
    case 3: return blits_of_size<3>();
    default: return blits_of_size<4>();
    }
}

}
