// Where GDI's glyphs come from. Natively FreeType renders them from the sans font on the
// machine; the browser build reads the same pixels from a table that the native build
// rendered with FreeType when it was built. Everything above this (cells, widths, drawing)
// is one path in font.cpp.
#pragma once

#include "gdi32/font.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace gdi {

struct Glyph {
    int advance = 0;
    int left = 0; // from the pen to the first column
    int top = 0;  // from the baseline up to the first row
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> bits; // one byte per pixel, 1 where the glyph is
};

// A face at one size: its cell and the glyphs of every code-page byte. has_font is false
// when no font could be loaded; the cell is then nominal and every glyph empty.
struct RenderedFace {
    FontMetrics metrics {};
    bool has_font = false;
    std::array<Glyph, 256> glyphs;
};

// The face for a request as find_face describes it (pixel_height already not 0, weight
// from 1 to 1000), from the font file at `path`, or from the sans font when path is null.
std::unique_ptr<RenderedFace> render_face(const char* path, int pixel_height, int weight);

}
