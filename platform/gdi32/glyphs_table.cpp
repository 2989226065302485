// Faces from the glyph table skelvane-glyphs rendered with FreeType (glyph_table.h).
#include "gdi32/glyph_source.h"
#include "gdi32/glyph_table.h"

#include <cstdlib>

namespace gdi {

// Picks among faces of the same boldness (a weight of 600 or more is bold) and the same sign of
// height, then unpacks the chosen one into a new RenderedFace. Unless nearest is set, only an
// exact height will do, and null tells the caller to find the face elsewhere.
std::unique_ptr<RenderedFace> face_from_table(int pixel_height, int weight, bool nearest)
{
    bool bold = weight >= 600;
    const glyph_table::TableFace* best = nullptr;
    for (int i = 0; i < glyph_table::face_count; ++i) {
        const glyph_table::TableFace& face = glyph_table::faces[i];
        if (face.bold != bold || (face.pixel_height < 0) != (pixel_height < 0))
            continue;
        // The strict comparison keeps the earlier face on a tie: asked for 14 with 13 and 15 in
        // the table, the one listed first wins.
        if (!best || std::abs(face.pixel_height - pixel_height) < std::abs(best->pixel_height - pixel_height))
            best = &face;
    }
    if (!best || (!nearest && best->pixel_height != pixel_height))
        return nullptr;
    auto out = std::make_unique<RenderedFace>();
    out->metrics = { best->height, best->ascent, best->descent, best->internal_leading, best->external_leading,
                     best->average_char_width, best->max_char_width, weight };
    out->has_font = best->has_font;
    for (size_t c = 0; c < out->glyphs.size(); ++c) {
        const glyph_table::TableGlyph& in = glyph_table::glyphs[best->first_glyph + c];
        Glyph& g = out->glyphs[c];
        g.advance = in.advance;
        g.left = in.left;
        g.top = in.top;
        g.width = in.width;
        g.rows = in.rows;
        g.bits.resize(size_t(in.width) * size_t(in.rows));
        for (size_t i = 0; i < g.bits.size(); ++i) {
            // Pixels are packed without row padding, highest bit first: bit 10 is in byte 1,
            // shifted down by 5.
            size_t bit = in.first_bit + i;
            g.bits[i] = (glyph_table::bits[bit / 8] >> (7 - bit % 8)) & 1;
        }
    }
    return out;
}

}
