// The browser build's glyph source: the table alone. A request takes the face of its own size
// and weight class, or the nearest size of the same kind (cell or em height) when the table
// has none.
#include "gdi32/glyph_source.h"

#include <algorithm>
#include <cstdlib>

namespace gdi {

std::unique_ptr<RenderedFace> render_face(const char* path, int pixel_height, int weight)
{
    // A font file of its own is something the browser does not have.
    if (!path)
        if (auto face = face_from_table(pixel_height, weight, true))
            return face;
    auto out = std::make_unique<RenderedFace>();
    int em = std::max(1, std::abs(pixel_height));
    out->metrics = { std::abs(pixel_height), em, 0, 0, 0, std::max(1, em / 2), em, weight };
    return out;
}

}
