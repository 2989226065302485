// Pixel memory as every part of the platform sees it: DirectDraw surfaces, DIB sections and
// the screen are all canvases, and the kernels take canvases and rectangles and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

namespace px {

enum class Format : uint8_t {
    Index8,   // 8 bits, an index into the canvas's palette
    Rgb555,   // 16 bits, x1r5g5b5
    Rgb565,   // 16 bits, r5g6b5
    Rgb888,   // 24 bits, bytes b, g, r
    Xrgb8888, // 32 bits, x8r8g8b8; the top byte is kept by copies but never decides a colour
};

int bits_per_pixel(Format format);
int bytes_per_pixel(Format format);

// Channel masks of a format as DDPIXELFORMAT and BI_BITFIELDS describe them; zero for Index8.
struct Masks {
    uint32_t red, green, blue;
};
Masks masks_of(Format format);

// 256 colours as 0x00RRGGBB; an 8-bit canvas's pixel values index it.
struct Palette {
    uint32_t colors[256];
    int count = 256;
};

// The fixed palette of 8-bit display modes: the twenty static colours at 0..9 and 246..255,
// a 6x6x6 colour cube and a grey ramp between.
const Palette& default_palette();

struct Rect {
    int left, top, right, bottom;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
};

struct Canvas {
    uint8_t* bits = nullptr;
    ptrdiff_t pitch = 0; // bytes from one row to the next; at least 4 and a multiple of 4
    int width = 0;
    int height = 0;
    Format format = Format::Xrgb8888;
    const Palette* palette = nullptr; // for Index8 only

    uint8_t* row(int y) const { return bits + y * pitch; }
    Rect bounds() const { return { 0, 0, width, height }; }
};

// The pitch the platform gives new pixel memory of this width.
ptrdiff_t aligned_pitch(int width, Format format);

}
