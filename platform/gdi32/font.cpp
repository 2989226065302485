// Faces, widths and drawing of text over the glyph source (glyph_source.h).
#include "gdi32/font.h"

#include "gdi32/glyph_source.h"
#include "pixels/kernels.h"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>

namespace gdi {

namespace {

constexpr int default_cell_height = 13;

}

// Owns one rendered face and is handed out by pointer from the cache below, so it can be neither
// copied nor assigned.
class Face {
public:
    explicit Face(std::unique_ptr<RenderedFace> rendered) : m_rendered(std::move(rendered)) {}

    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    const FontMetrics& metrics() const { return m_rendered->metrics; }
    bool has_font() const { return m_rendered->has_font; }
    const Glyph& glyph(unsigned char c) const { return m_rendered->glyphs[c]; }

    int width(const char* text, int length) const
    {
        // A face without a font, null text and a zero or negative length all measure as 0,
        // matching draw_text, which draws nothing for them.
        if (!has_font() || !text || length <= 0)
            return 0;
        // Summed in 64 bits and capped at INT32_MAX, so a very long text cannot wrap to a negative
        // width.
        int64_t total = 0;
        for (int i = 0; i < length; ++i)
            total += glyph(static_cast<unsigned char>(text[i])).advance;
        return int(std::min<int64_t>(total, INT32_MAX));
    }

private:
    std::unique_ptr<RenderedFace> m_rendered;
};

namespace {

// Runs before the cache lookup, so weights 0 and 400 share one entry, as do 1000 and anything
// above it.
int normal_weight(int weight)
{
    return weight <= 0 ? 400 : std::min(weight, 1000);
}

int normal_height(int pixel_height)
{
    return pixel_height == 0 ? default_cell_height : pixel_height;
}

const Face* cached_face(const char* path, int pixel_height, int weight)
{
    using Key = std::tuple<bool, std::string, int, int>;
    // Never freed: callers hold faces for as long as the process runs.
    static auto* s_faces = new std::map<Key, std::unique_ptr<Face>>();
    // The leading bool keeps a null path (the sans font) apart from an empty one (a file request);
    // both store "" as the string and would otherwise share an entry.
    Key key { path != nullptr, path ? path : "", pixel_height, weight };
    auto found = s_faces->find(key);
    if (found != s_faces->end())
        return found->second.get();
    // A face that came back without a font is cached too, so a file missing on the first request
    // is not tried again for that size and weight.
    auto face = std::make_unique<Face>(render_face(path, pixel_height, weight));
    const Face* result = face.get();
    s_faces->emplace(std::move(key), std::move(face));
    return result;
}

}

const Face* find_face(const char*, int pixel_height, int weight)
{
    return cached_face(nullptr, normal_height(pixel_height), normal_weight(weight));
}

const Face* find_face_in_file(const char* path, int pixel_height, int weight)
{
    // Null becomes an empty path here, because passing null on would select the sans font.
    return cached_face(path ? path : "", normal_height(pixel_height), normal_weight(weight));
}

FontMetrics metrics(const Face& face)
{
    return face.metrics();
}

int text_width(const Face& face, const char* cp1252, int length)
{
    return face.width(cp1252, length);
}

px::Rect draw_text(const px::Canvas& canvas, const px::Rect& clip, int x, int y, const Face& face,
                   const char* cp1252, int length, uint32_t ink)
{
    px::Rect written { 0, 0, 0, 0 };
    if (!face.has_font() || !cp1252 || length <= 0 || !canvas.bits)
        return written;
    px::Rect area {
        std::max(clip.left, 0), std::max(clip.top, 0),
        std::min(clip.right, canvas.width), std::min(clip.bottom, canvas.height),
    };
    if (area.empty())
        return written;
    int64_t pen = x;
    int64_t baseline = int64_t(y) + face.metrics().ascent;
    for (int i = 0; i < length; ++i) {
        const Glyph& g = face.glyph(static_cast<unsigned char>(cp1252[i]));
        int64_t left = pen + g.left;
        int64_t top = baseline - g.top;
        // Clips in glyph columns and rows before the loops. With left 7, width 8 and an area from
        // 10 to 12, columns 3 and 4 remain, landing on pixels 10 and 11.
        int64_t col_begin = std::max<int64_t>(0, area.left - left);
        int64_t col_end = std::min<int64_t>(g.width, area.right - left);
        int64_t row_begin = std::max<int64_t>(0, area.top - top);
        int64_t row_end = std::min<int64_t>(g.rows, area.bottom - top);
        if (col_begin < col_end && row_begin < row_end) {
            // Covers the clipped glyph box, including its unset pixels, so the result may be
            // larger than the ink.
            px::Rect box { int(left + col_begin), int(top + row_begin), int(left + col_end), int(top + row_end) };
            written = px::bounding(written, box);
        }
        for (int64_t row = row_begin; row < row_end; ++row) {
            const uint8_t* bits = g.bits.data() + row * g.width;
            for (int64_t col = col_begin; col < col_end; ++col)
                if (bits[col])
                    px::write_pixel(canvas, int(left + col), int(top + row), ink);
        }
        // Advances for clipped glyphs too, so later ones keep their place.
        pen += g.advance;
    }
    return written;
}

}
