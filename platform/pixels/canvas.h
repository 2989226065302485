// Pixel memory as every part of the platform sees it: DirectDraw surfaces, DIB sections and
// the screen are all canvases, and the kernels take canvases and rectangles and nothing else.
#pragma once

#include <utility>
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

// The smallest rectangle that holds both; an empty one adds nothing.
inline Rect bounding(const Rect& a, const Rect& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    return { a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
             a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom };
}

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

// Pixel memory that reads as zero from the start without being written: large blocks come
// from pages the system zeroes as they are first touched, so memory that nothing draws on
// (most of a back buffer whose clears are kept as promises) costs neither time nor pages.
class ZeroedBytes {
public:
    ZeroedBytes() = default;
    ~ZeroedBytes() { release(); }
    ZeroedBytes(ZeroedBytes&& other) noexcept : m_data(other.m_data), m_size(other.m_size), m_mapped(other.m_mapped)
    {
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_mapped = 0;
    }
    ZeroedBytes& operator=(ZeroedBytes&& other) noexcept;
    ZeroedBytes(const ZeroedBytes&) = delete;
    ZeroedBytes& operator=(const ZeroedBytes&) = delete;

    // Frees what was held, then takes `bytes` of zeroes; false (holding nothing) when the
    // memory is not there.
    bool allocate(size_t bytes);
    void release();
    // Trades every member (a member added here is traded too).
    void swap(ZeroedBytes& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_mapped, other.m_mapped);
    }
    uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_mapped = 0; // the length of its own mapping; 0 when it came from the heap
};

}
