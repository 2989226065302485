// Pixel memory for kernel tests: a canvas with padding after every row and guard bytes before
// the first and after the last, all filled with noise. Two copies of one memory, one written
// by a kernel and one by a per-pixel reference, must then agree byte for byte: any write
// outside the rectangle, into padding or guards, shows as a difference.
#pragma once

#include "pixels/kernels.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace test {

inline const char* name_of(px::Format f)
{
    switch (f) {
    case px::Format::Index8: return "Index8";
    case px::Format::Rgb555: return "Rgb555";
    case px::Format::Rgb565: return "Rgb565";
    case px::Format::Rgb888: return "Rgb888";
    case px::Format::Xrgb8888: return "Xrgb8888";
    }
    return "?";
}

inline const px::Format all_formats[] = {
    px::Format::Index8, px::Format::Rgb555, px::Format::Rgb565,
    px::Format::Rgb888, px::Format::Xrgb8888,
};

class PixelMemory {
public:
    static constexpr size_t guard = 13;

    // Padding of 0..8 extra bytes per row and a start that need not be aligned.
    PixelMemory(px::Format format, int width, int height, std::mt19937& rng,
                const px::Palette* palette = nullptr)
    {
        canvas.format = format;
        canvas.width = width;
        canvas.height = height;
        canvas.palette = palette;
        canvas.pitch = px::aligned_pitch(width, format) + 4 * ptrdiff_t(rng() % 3);
        m_offset = guard + rng() % 4;
        m_bytes.resize(m_offset + size_t(canvas.pitch) * size_t(height) + guard);
        for (uint8_t& b : m_bytes)
            b = uint8_t(rng());
        canvas.bits = m_bytes.data() + m_offset;
    }

    PixelMemory(const PixelMemory& other)
        : canvas(other.canvas), m_bytes(other.m_bytes), m_offset(other.m_offset)
    {
        canvas.bits = m_bytes.data() + m_offset;
    }
    PixelMemory& operator=(const PixelMemory&) = delete;

    // "" when both hold the same bytes, else where the first difference lies.
    std::string diff(const PixelMemory& other) const
    {
        for (size_t i = 0; i < m_bytes.size(); ++i) {
            if (m_bytes[i] == other.m_bytes[i])
                continue;
            char text[128];
            ptrdiff_t at = ptrdiff_t(i) - ptrdiff_t(m_offset);
            if (at < 0 || at >= canvas.pitch * canvas.height)
                std::snprintf(text, sizeof text, "guard byte %td", at);
            else
                std::snprintf(text, sizeof text, "row %td byte %td", at / canvas.pitch,
                              at % canvas.pitch);
            return std::string(text) + ": " + std::to_string(m_bytes[i]) + " vs "
                + std::to_string(other.m_bytes[i]);
        }
        return "";
    }

    px::Canvas canvas;

private:
    std::vector<uint8_t> m_bytes;
    size_t m_offset;
};

inline std::string describe(px::Rect r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ","
        + std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

}
