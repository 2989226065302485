// Single pixels: reading, writing and turning them into colours and back. Everything else in
// the platform that touches one pixel at a time (SetPixel, GetPixel, fonts, the PNG writer)
// goes through here, and the kernel tests use these as their reference.
#include "pixels/kernels.h"

#include <cassert>
#include <cstring>

namespace px {

namespace {

// Moves one pixel between canvas memory and a raw value, and converts raw values to and from
// colorrefs, which keep red in the low byte where palettes and the direct formats keep blue.
// read_pixel and write_pixel find their bytes through pixel_address, which asserts that the point
// lies on the canvas, since nothing here clips. Raw values mean nothing without their format, and
// for Index8 the palette too, so both conversions take them along.
uint8_t* pixel_address(const Canvas& c, int x, int y)
{
    assert(c.bits && x >= 0 && y >= 0 && x < c.width && y < c.height);
    return c.row(y) + ptrdiff_t(x) * bytes_per_pixel(c.format);
}

// Widens a channel of `bits` bits to eight by repeating its top bits below it.
uint32_t widen(uint32_t value, int bits)
{
    // For 5 bits this is value << 3 | value >> 2, so 0x1F becomes 0xFF and 0x10 becomes 0x84; full
    // intensity stays full. bits must be 4 to 8, or a shift count goes negative.
    return (value << (8 - bits)) | (value >> (2 * bits - 8));
}

uint32_t rgb_to_colorref(uint32_t rgb)
{
    // Swaps red and blue and drops the top byte: 0x123456 becomes 0x563412. Applied twice it gives
    // the colour back.
    return (rgb & 0x0000FF) << 16 | (rgb & 0x00FF00) | (rgb & 0xFF0000) >> 16;
}

const Palette& palette_or_default(const Palette* pal)
{
    return pal ? *pal : default_palette();
}

}

uint32_t read_pixel(const Canvas& c, int x, int y)
{
    const uint8_t* p = pixel_address(c, x, y);
    switch (c.format) {
    case Format::Index8:
        return p[0];
    case Format::Rgb555:
    case Format::Rgb565: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case Format::Rgb888:
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    case Format::Xrgb8888: {
        uint32_t v;
        // Copied whole, so the unused top byte comes along; to_colorref masks it off.
        std::memcpy(&v, p, 4);
        return v;
    }
    }
    return 0;
}

void write_pixel(const Canvas& c, int x, int y, uint32_t raw)
{
    uint8_t* p = pixel_address(c, x, y);
    switch (c.format) {
    case Format::Index8:
        p[0] = uint8_t(raw);
        return;
    case Format::Rgb555:
    case Format::Rgb565: {
        uint16_t v = uint16_t(raw);
        std::memcpy(p, &v, 2);
        return;
    }
    case Format::Rgb888:
        p[0] = uint8_t(raw);
        p[1] = uint8_t(raw >> 8);
        p[2] = uint8_t(raw >> 16);
        return;
    case Format::Xrgb8888:
        std::memcpy(p, &raw, 4);
        return;
    }
}

uint32_t to_colorref(Format f, const Palette* pal, uint32_t raw)
{
    switch (f) {
    case Format::Index8:
        return rgb_to_colorref(palette_or_default(pal).colors[raw & 0xFF]);
    case Format::Rgb555: {
        uint32_t r = widen(raw >> 10 & 0x1F, 5);
        uint32_t g = widen(raw >> 5 & 0x1F, 5);
        uint32_t b = widen(raw & 0x1F, 5);
        return b << 16 | g << 8 | r;
    }
    case Format::Rgb565: {
        uint32_t r = widen(raw >> 11 & 0x1F, 5);
        uint32_t g = widen(raw >> 5 & 0x3F, 6);
        uint32_t b = widen(raw & 0x1F, 5);
        return b << 16 | g << 8 | r;
    }
    case Format::Rgb888:
    case Format::Xrgb8888:
        return rgb_to_colorref(raw & 0xFFFFFF);
    }
    return 0;
}

// Channels are cut to their top bits, not rounded. This undoes widen exactly: 0x10 widens to 0x84,
// and 0x84 >> 3 is 0x10 again.
uint32_t from_colorref(Format f, const Palette* pal, uint32_t colorref)
{
    uint32_t r = colorref & 0xFF;
    uint32_t g = colorref >> 8 & 0xFF;
    uint32_t b = colorref >> 16 & 0xFF;
    switch (f) {
    case Format::Index8:
        return uint32_t(nearest_index(palette_or_default(pal), r << 16 | g << 8 | b));
    case Format::Rgb555:
        return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    case Format::Rgb565:
        return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    case Format::Rgb888:
    case Format::Xrgb8888:
        return r << 16 | g << 8 | b;
    }
    return 0;
}

int nearest_index(const Palette& pal, uint32_t rgb)
{
    int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
    int count = pal.count < 1 ? 1 : (pal.count > 256 ? 256 : pal.count);
    // Every distance, then the smallest, then the first entry at it: loops without an early
    // exit the compiler vectorises, several times quicker than one that stops on a match.
    int32_t distances[256];
    for (int i = 0; i < count; ++i) {
        uint32_t c = pal.colors[i];
        int32_t dr = int32_t(c >> 16 & 0xFF) - r, dg = int32_t(c >> 8 & 0xFF) - g, db = int32_t(c & 0xFF) - b;
        distances[i] = dr * dr + dg * dg + db * db;
    }
    int32_t least = distances[0];
    for (int i = 1; i < count; ++i)
        least = distances[i] < least ? distances[i] : least;
    int best = 0;
    while (distances[best] != least)
        ++best;
    return best;
}

}
