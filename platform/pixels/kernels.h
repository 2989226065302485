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
// the lowest index wins a tie (so in the default palette white is 225, the cube's copy, not
// 255), as a search from the start that keeps the first best match gives.
// Only the first pal.count entries take part.
int nearest_index(const Palette& pal, uint32_t rgb);

// The bits of a raw pixel that carry colour, and so the only ones a colour key compares:
// 0xFF, 0x7FFF, 0xFFFF, 0xFFFFFF and 0xFFFFFF for the five formats.
uint32_t color_mask(Format f);

// Kernel rules shared by every function below:
// - Rectangles are already clipped to their canvases (asserted, not clipped again); an empty
//   rectangle does nothing. A copy's destination is (dx, dy) with the source's size.
// - Source and destination have the same format unless the kernel says otherwise.
// - Source and destination may be the same memory and overlap: the result is as if the whole
//   source had been read before anything was written.
// - Raw values and keys are in the canvases' format; bits above the format's size are ignored.

using FillFn = void (*)(const Canvas& dst, Rect r, uint32_t raw);
using CopyFn = void (*)(const Canvas& dst, int dx, int dy, const Canvas& src, Rect s);
using CopyKeyedFn = void (*)(const Canvas& dst, int dx, int dy, const Canvas& src, Rect s,
                             uint32_t key);
using StretchFn = void (*)(const Canvas& dst, Rect d, const Canvas& src, Rect s,
                           const uint32_t* key);
using StretchPartFn = void (*)(const Canvas& dst, Rect d, Rect part, const Canvas& src, Rect s,
                               const uint32_t* key);
using ConvertFn = CopyFn;

// The opaque spans of a colour-keyed canvas, row by row, with their pixels' bytes packed one
// after another, as run-length sprites keep them; KeyedRuns makes them.
struct OpaqueSpan {
    uint16_t x;      // its first pixel
    uint16_t length; // in pixels, at least one
};

struct PackedSpans {
    Format format;
    int width;                // of the canvas they were made of
    const uint32_t* rows;     // height + 1 indexes into spans: where each row's spans start
    const OpaqueSpan* spans;
    const size_t* row_bytes;  // height offsets into bytes: where each row's pixels start
    const uint8_t* bytes;     // every span's pixels, in the canvas's format
    // Where each span's first pixel lies from the canvas's first pixel in a destination of
    // pitch placed_pitch, or null. Whole rows then move as one list of spans, with no step
    // per row and no address arithmetic per span.
    const int32_t* placed = nullptr;
    ptrdiff_t placed_pitch = 0;
};

using CopySpansFn = void (*)(const Canvas& dst, int dx, int dy, const PackedSpans& spans, Rect s);

// The kernels for one destination format. Callers pick a set once per surface or DC pair and
// call through it; the set a reference points to follows set_scalar_only().
struct KernelSet {
    // Sets every pixel of r to raw.
    FillFn fill;
    // Copies s to (dx, dy), every bit of every pixel, the unused ones included.
    CopyFn copy;
    // As copy, but source pixels whose colour bits equal key's are left out.
    CopyKeyedFn copy_keyed;
    // As copy_keyed from the canvas the spans were made of, s being a rectangle of that
    // canvas, but reading only the spans' packed bytes. dst is not that canvas.
    CopySpansFn copy_spans;
    // Nearest-neighbour scaling of s onto d, any nonempty sizes, no mirroring. Destination
    // pixel (x, y) takes source pixel
    //     (s.left + (x - d.left) * s.width() / d.width(),
    //      s.top + (y - d.top) * s.height() / d.height())
    // in exact integer arithmetic, rounding down. With key non-null, source pixels whose
    // colour bits equal *key are left out. Equal sizes give exactly copy or copy_keyed.
    StretchFn stretch;
    // As stretch, but only the pixels of part, which lies inside d and inside dst; d itself
    // may reach past dst. A stretch cut into parts by a clip list so shows in each part
    // exactly what the whole one shows there. stretch is stretch_part with part = d.
    StretchPartFn stretch_part;
    // convert_from[int(src.format)] copies s, of that format, to (dx, dy) of a canvas of this
    // set's format, through colour: each pixel becomes from_colorref(to_colorref(pixel)), so
    // into Index8 it takes the nearest colour of the destination's palette (a null palette
    // being default_palette()). Between equal formats (for Index8, also equal palette
    // colours) it is copy.
    ConvertFn convert_from[5];
};

// The set in use for a format: the fastest this machine runs, or the scalar one.
const KernelSet& kernels(Format f);
// The plain scalar set, the reference every faster kernel is tested against.
const KernelSet& scalar_kernels(Format f);
// Forces kernels() to answer with the scalar sets, to tell a wrong fast path from a wrong
// caller. References handed out earlier follow the switch.
void set_scalar_only(bool on);
bool scalar_only();

// One-off calls through kernels(dst.format), for callers that do not keep a set.
void fill(const Canvas& dst, Rect r, uint32_t raw);
void copy(const Canvas& dst, int dx, int dy, const Canvas& src, Rect s);
void copy_keyed(const Canvas& dst, int dx, int dy, const Canvas& src, Rect s, uint32_t key);
void stretch(const Canvas& dst, Rect d, const Canvas& src, Rect s, const uint32_t* key);
// Any format to any format, as KernelSet::convert_from describes.
void convert(const Canvas& dst, int dx, int dy, const Canvas& src, Rect s);

}
