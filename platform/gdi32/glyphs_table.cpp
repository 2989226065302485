// The browser build's glyph source: the table skelvane-glyphs rendered natively. A request
// takes the face of its own size and weight class, or the nearest size of the same kind
// (cell or em height) when the table has none.
#include "gdi32/glyph_source.h"
#include "gdi32/glyph_table.h"

#include <algorithm>
#include <cstdlib>

namespace gdi {

std::unique_ptr<RenderedFace> render_face(const char* path, int pixel_height, int weight)
{
    auto out = std::make_unique<RenderedFace>();
    bool bold = weight >= 600;
    const glyph_table::TableFace* best = nullptr;
    for (int i = 0; i < glyph_table::face_count; ++i) {
        const glyph_table::TableFace& face = glyph_table::faces[i];
        if (face.bold != bold || (face.pixel_height < 0) != (pixel_height < 0))
            continue;
        if (!best || std::abs(face.pixel_height - pixel_height) < std::abs(best->pixel_height - pixel_height))
            best = &face;
    }
    // A font file of its own is something the browser does not have.
    if (path || !best) {
        int em = std::max(1, std::abs(pixel_height));
        out->metrics = { std::abs(pixel_height), em, 0, 0, 0, std::max(1, em / 2), em, weight };
        return out;
    }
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
            size_t bit = in.first_bit + i;
            g.bits[i] = (glyph_table::bits[bit / 8] >> (7 - bit % 8)) & 1;
        }
    }
    return out;
}

}
