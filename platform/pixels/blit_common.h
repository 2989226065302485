// Pieces the kernel files share; not for use outside pixels/.
#pragma once

#include "pixels/kernels.h"

#include <cassert>
#include <cstring>
#include <vector>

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

inline bool inside(const Canvas& c, Rect r)
{
    return c.bits && 0 <= r.left && r.left <= r.right && r.right <= c.width && 0 <= r.top
        && r.top <= r.bottom && r.bottom <= c.height;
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

}

namespace px {

// The scalar kernels, for kernels.cpp to build its tables from.
KernelSet scalar_blits(Format f);
ConvertFn scalar_converter(Format dst, Format src);

}
