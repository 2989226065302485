// The glyph table the browser build draws text from, written by skelvane-glyphs from what
// the native glyph source renders: faces in a range of sizes, both weight classes.
#pragma once

#include <cstdint>

namespace gdi::glyph_table {

struct TableGlyph {
    int16_t advance, left, top, width, rows;
    uint32_t first_bit; // into `bits`, one bit per pixel, rows from the top, no padding
};

struct TableFace {
    int16_t pixel_height; // as asked: a cell height, or an em height when negative
    bool bold;
    bool has_font;
    int16_t height, ascent, descent, internal_leading, external_leading, average_char_width, max_char_width;
    uint32_t first_glyph; // 256 glyphs from here in `glyphs`
};

extern const TableFace faces[];
extern const int face_count;
extern const TableGlyph glyphs[];
extern const uint8_t bits[];

}
