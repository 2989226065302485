// Where GDI's glyphs come from. FreeType renders them from the sans font on the machine, and
// the native build renders, when it is built, a table of the sizes dialogs use from the same
// FreeType: the browser build draws from that table alone, the native build draws from it
// where it holds the face asked for and its font files are those it was made from, and opens
// FreeType only for the rest. Everything above this (cells, widths, drawing) is one path in
// font.cpp.
#pragma once

#include "gdi32/font.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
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

// Native only: the same from FreeType itself, which the table is rendered with, and the file
// it reads the sans face of a weight class from ("" when there is none).
std::unique_ptr<RenderedFace> render_with_freetype(const char* path, int pixel_height, int weight);
std::string sans_font_file(bool bold);

// The sans font FreeType takes where it is installed, before asking fontconfig.
inline constexpr const char* known_regular_font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* known_bold_font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The table's face for a sans request: of that very size (a cell or an em height, as asked)
// and weight class, or with `nearest` the nearest size of the same kind; null when there is
// none. The weight is only carried into the metrics.
std::unique_ptr<RenderedFace> face_from_table(int pixel_height, int weight, bool nearest);

}
