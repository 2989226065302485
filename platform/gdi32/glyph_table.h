// The glyph table, written by skelvane-glyphs from what FreeType renders: faces in a range of
// sizes, both weight classes, and the font files they were rendered from.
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

// A font file as it was when the table was rendered: the table stands for what FreeType
// would render only while the file is the same.
struct SourceFile {
    const char* path; // "" when there was no font
    int64_t size;
    int64_t modified_ns; // since the epoch
};

extern const SourceFile regular_file, bold_file;
extern const TableFace faces[];
extern const int face_count;
extern const TableGlyph glyphs[];
extern const uint8_t bits[];

}
