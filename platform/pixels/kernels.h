// Pixel access and the blit kernels that gdi32, ddraw and the hosts share. Every kernel takes
// canvases and rectangles that the caller has already clipped to both canvases; the kernels
// assert that and never clip again.
#pragma once

#include "pixels/canvas.h"

#include <cstdint>

namespace px {

// The raw value of one pixel: the low bits_per_pixel bits hold it, the rest are zero.
// 24-bit pixels read as 0x00RRGGBB from their b, g, r bytes.
uint32_t read_pixel(const Canvas& c, int x, int y);
// Stores the low bits_per_pixel bits of raw; for 16-bit formats that includes the unused
// top bit of 5-5-5, for 32-bit the unused top byte.
void write_pixel(const Canvas& c, int x, int y, uint32_t raw);

// A raw pixel as a COLORREF (0x00BBGGRR). Five- and six-bit channels are widened by
// repeating their top bits, so full intensity stays full (0x1F -> 0xFF) and black stays black.
// For Index8 the palette is looked up; a null palette stands for default_palette().
uint32_t to_colorref(Format f, const Palette* pal, uint32_t raw);
// A COLORREF as the raw pixel nearest to it: channels truncated to the format's bits, or for
// Index8 the nearest palette entry (null palette as above). Unused bits come out zero.
uint32_t from_colorref(Format f, const Palette* pal, uint32_t colorref);

// The palette entry nearest to rgb (0x00RRGGBB) by squared distance over the three channels;
// the lowest index wins a tie, so the static colours win over their copies in the cube.
// Only the first pal.count entries take part.
int nearest_index(const Palette& pal, uint32_t rgb);

}
