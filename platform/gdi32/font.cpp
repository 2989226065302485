#include "gdi32/font.h"

#include "pixels/kernels.h"
#include "runtime/rt.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace gdi {

namespace {

constexpr int default_cell_height = 13;
// Beyond this the glyph bitmaps would cost memory for nothing a dialog ever shows.
constexpr int max_em_pixels = 400;
constexpr const char* fallback_regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* fallback_bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The vertical design metrics that decide the cell, in font units.
struct DesignMetrics {
    int64_t units_per_em;
    int64_t ascent;
    int64_t descent;
    int64_t line_gap; // what the font adds between lines beyond its cell
};

// Proportions for the face that has no font, so its cell still looks like a text cell.
constexpr DesignMetrics nominal_design { 1000, 900, 250, 0 };

struct Glyph {
    int advance = 0;
    int left = 0; // from the pen to the first column
    int top = 0;  // from the baseline up to the first row
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> bits; // one byte per pixel, 1 where the glyph is
};

int64_t scale(int64_t units, int64_t em, int64_t units_per_em)
{
    return (units * em + units_per_em / 2) / units_per_em;
}

int clamp_int(int64_t v)
{
    return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

FT_Library library()
{
    // Kept for the life of the process, as the faces made from it are.
    static FT_Library s_library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0)
            return FT_Library(nullptr);
        return lib;
    }();
    return s_library;
}

DesignMetrics design_of(FT_Face face)
{
    DesignMetrics d { face->units_per_EM, face->ascender, -face->descender, 0 };
    int64_t hhea_cell = d.ascent + d.descent;
    auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // Windows sizes the cell by the OS/2 Windows metrics, which are meant to enclose every
    // glyph; the typographic line gap counts only where it exceeds what they already add.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        d.ascent = os2->usWinAscent;
        d.descent = os2->usWinDescent;
    }
    if (hhea) {
        hhea_cell = int64_t(hhea->Ascender) - hhea->Descender;
        d.line_gap = std::max<int64_t>(0, hhea->Line_Gap - ((d.ascent + d.descent) - hhea_cell));
    }
    if (d.units_per_em <= 0 || d.ascent + d.descent <= 0)
        return nominal_design;
    return d;
}

}

class Face {
public:
    Face(FT_Face face, int pixel_height, int weight) : m_face(face)
    {
        DesignMetrics design = m_face ? design_of(m_face) : nominal_design;
        int64_t cell_units = design.ascent + design.descent;
        int64_t em;
        if (pixel_height > 0)
            em = scale(pixel_height, design.units_per_em, cell_units);
        else
            em = -int64_t(pixel_height);
        em = std::clamp<int64_t>(em, 1, max_em_pixels);

        FontMetrics& m = m_metrics;
        m.descent = clamp_int(scale(design.descent, em, design.units_per_em));
        if (pixel_height > 0 && pixel_height <= max_em_pixels * 2) {
            // A cell height asked for is the height given, as Windows matches it.
            m.height = pixel_height;
            m.descent = std::min(m.descent, m.height);
        } else {
            m.height = clamp_int(scale(design.ascent, em, design.units_per_em)) + m.descent;
        }
        m.ascent = m.height - m.descent;
        m.internal_leading = std::max(0, m.height - int(em));
        m.external_leading = clamp_int(scale(design.line_gap, em, design.units_per_em));
        m.weight = weight;

        bool bold = weight >= 600;
        if (m_face) {
            if (FT_Set_Pixel_Sizes(m_face, 0, FT_UInt(em)) != 0) {
                FT_Done_Face(m_face);
                m_face = nullptr;
            }
        }
        if (m_face) {
            bool designed_bold = (m_face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
            auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(m_face, FT_SFNT_OS2));
            if (os2 && os2->version != 0xFFFF && os2->usWeightClass >= 600)
                designed_bold = true;
            m_synthetic_bold = bold && !designed_bold;
        }

        if (!m_face) {
            // Layouts divide by these, so they stay nominal although text has no width.
            m.average_char_width = std::max(1, int(em) / 2);
            m.max_char_width = std::max(1, int(em));
            return;
        }
        static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        int letters_width = width(letters, int(sizeof(letters) - 1));
        m.average_char_width = (letters_width / 26 + 1) / 2;
        m.max_char_width = 0;
        for (int c = 0x20; c <= 0xFF; ++c)
            m.max_char_width = std::max(m.max_char_width, glyph(static_cast<unsigned char>(c)).advance);
    }

    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    const FontMetrics& metrics() const { return m_metrics; }
    bool has_font() const { return m_face != nullptr; }

    int width(const char* text, int length) const
    {
        if (!m_face || !text || length <= 0)
            return 0;
        int64_t total = 0;
        for (int i = 0; i < length; ++i)
            total += glyph(static_cast<unsigned char>(text[i])).advance;
        return clamp_int(total);
    }

    const Glyph& glyph(unsigned char c) const
    {
        std::unique_ptr<Glyph>& slot = m_glyphs[c];
        if (!slot)
            slot = std::make_unique<Glyph>(render(c));
        return *slot;
    }

private:
    Glyph render(unsigned char c) const
    {
        Glyph g;
        FT_UInt index = FT_Get_Char_Index(m_face, rt::cp1252_to_unicode(c));
        // Hinted for one bit per pixel: stems snap to whole pixels, as system text does.
        if (FT_Load_Glyph(m_face, index, FT_LOAD_TARGET_MONO) != 0)
            return g;
        FT_GlyphSlot slot = m_face->glyph;
        if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
            return g;
        g.advance = int((slot->advance.x + 32) >> 6);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        copy_bitmap(slot->bitmap, g);
        if (m_synthetic_bold)
            embolden(g);
        return g;
    }

    static void copy_bitmap(const FT_Bitmap& bitmap, Glyph& g)
    {
        int width = int(bitmap.width);
        int rows = int(bitmap.rows);
        int pitch = bitmap.pitch;
        bool known = bitmap.pixel_mode == FT_PIXEL_MODE_MONO || bitmap.pixel_mode == FT_PIXEL_MODE_GRAY
            || bitmap.pixel_mode == FT_PIXEL_MODE_BGRA;
        if (!known || !bitmap.buffer || width <= 0 || rows <= 0)
            return;
        g.width = width;
        g.rows = rows;
        g.bits.assign(size_t(width) * size_t(rows), 0);
        for (int y = 0; y < rows; ++y) {
            // A negative pitch stores the rows from the bottom up.
            const uint8_t* row = bitmap.buffer + (pitch >= 0 ? y : rows - 1 - y) * ptrdiff_t(std::abs(pitch));
            uint8_t* out = g.bits.data() + size_t(y) * size_t(width);
            for (int x = 0; x < width; ++x) {
                switch (bitmap.pixel_mode) {
                case FT_PIXEL_MODE_MONO:
                    out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
                    break;
                case FT_PIXEL_MODE_GRAY:
                    out[x] = row[x] >= 128;
                    break;
                default: // BGRA: the alpha byte decides
                    out[x] = row[x * 4 + 3] >= 128;
                    break;
                }
            }
        }
    }

    // Bold without a bold font: each row smeared one pixel to the right and the advance one
    // pixel wider, as Windows makes a bold face it does not have.
    static void embolden(Glyph& g)
    {
        ++g.advance;
        if (g.width <= 0)
            return;
        int width = g.width + 1;
        std::vector<uint8_t> bits(size_t(width) * size_t(g.rows), 0);
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x)
                if (g.bits[size_t(y) * g.width + x]) {
                    bits[size_t(y) * width + x] = 1;
                    bits[size_t(y) * width + x + 1] = 1;
                }
        g.width = width;
        g.bits = std::move(bits);
    }

    FT_Face m_face;
    FontMetrics m_metrics {};
    bool m_synthetic_bold = false;
    mutable std::array<std::unique_ptr<Glyph>, 256> m_glyphs;
};

namespace {

int normal_weight(int weight)
{
    return weight <= 0 ? 400 : std::min(weight, 1000);
}

int normal_height(int pixel_height)
{
    return pixel_height == 0 ? default_cell_height : pixel_height;
}

FT_Face open_font(const std::string& path, int index)
{
    FT_Library lib = library();
    FT_Face face = nullptr;
    if (!lib || path.empty() || FT_New_Face(lib, path.c_str(), index, &face) != 0)
        return nullptr;
    // Only outlines can be sized to what is asked; a bitmap font would be scaled badly.
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return nullptr;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    return face;
}

struct FontFile {
    std::string path;
    int index = 0;
};

FontFile match_sans(bool bold)
{
    FontFile file;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return file;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
        FcChar8* name = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch && name)
            file.path = reinterpret_cast<const char*>(name);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
            file.index = index;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

// The file for a weight class, or the known one where fontconfig offers nothing loadable;
// an empty path when there is no font at all.
FontFile usable(FontFile file, bool bold)
{
    const FontFile candidates[] = {
        file,
        { bold ? fallback_bold : fallback_regular, 0 },
        { fallback_regular, 0 },
    };
    for (const FontFile& candidate : candidates) {
        if (FT_Face probe = open_font(candidate.path, candidate.index)) {
            FT_Done_Face(probe);
            return candidate;
        }
    }
    return {};
}

bool loadable(const FontFile& file)
{
    FT_Face probe = open_font(file.path, file.index);
    if (probe)
        FT_Done_Face(probe);
    return probe != nullptr;
}

// Both weight classes are looked up at once, on first use, and the answers hold for the
// whole run. DejaVu Sans comes first where it is installed: every machine then draws the
// same pixels, and fontconfig's start (tens of milliseconds of parsing its configuration)
// is not paid before the first frame. Otherwise fontconfig names the nearest sans font and
// is closed again, since nothing else here needs it and it would keep its configuration
// allocated past exit.
FontFile sans_font(bool bold)
{
    static const std::array<FontFile, 2> s_files = [] {
        std::array<FontFile, 2> known { FontFile { fallback_regular, 0 }, FontFile { fallback_bold, 0 } };
        if (loadable(known[0]))
            return std::array<FontFile, 2> { known[0], loadable(known[1]) ? known[1] : known[0] };
        std::array<FontFile, 2> files;
        if (FcInit()) {
            files = { match_sans(false), match_sans(true) };
            FcFini();
        }
        return std::array<FontFile, 2> { usable(files[0], false), usable(files[1], true) };
    }();
    return s_files[bold ? 1 : 0];
}

const Face* cached_face(const FontFile& file, int pixel_height, int weight)
{
    using Key = std::tuple<std::string, int, int, int>;
    // Never freed: callers hold faces for as long as the process runs.
    static auto* s_faces = new std::map<Key, std::unique_ptr<Face>>();
    Key key { file.path, file.index, pixel_height, weight };
    auto found = s_faces->find(key);
    if (found != s_faces->end())
        return found->second.get();
    auto face = std::make_unique<Face>(open_font(file.path, file.index), pixel_height, weight);
    const Face* result = face.get();
    s_faces->emplace(std::move(key), std::move(face));
    return result;
}

}

const Face* find_face(const char*, int pixel_height, int weight)
{
    weight = normal_weight(weight);
    return cached_face(sans_font(weight >= 600), normal_height(pixel_height), weight);
}

const Face* find_face_in_file(const char* path, int pixel_height, int weight)
{
    return cached_face({ path ? path : "", 0 }, normal_height(pixel_height), normal_weight(weight));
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
                   const char* cp1252, int length, uint32_t colorref)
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
    uint32_t raw = px::from_colorref(canvas.format, canvas.palette, colorref);
    int64_t pen = x;
    int64_t baseline = int64_t(y) + face.metrics().ascent;
    for (int i = 0; i < length; ++i) {
        const Glyph& g = face.glyph(static_cast<unsigned char>(cp1252[i]));
        int64_t left = pen + g.left;
        int64_t top = baseline - g.top;
        int64_t col_begin = std::max<int64_t>(0, area.left - left);
        int64_t col_end = std::min<int64_t>(g.width, area.right - left);
        int64_t row_begin = std::max<int64_t>(0, area.top - top);
        int64_t row_end = std::min<int64_t>(g.rows, area.bottom - top);
        if (col_begin < col_end && row_begin < row_end) {
            px::Rect box { int(left + col_begin), int(top + row_begin), int(left + col_end), int(top + row_end) };
            written = px::bounding(written, box);
        }
        for (int64_t row = row_begin; row < row_end; ++row) {
            const uint8_t* bits = g.bits.data() + row * g.width;
            for (int64_t col = col_begin; col < col_end; ++col)
                if (bits[col])
                    px::write_pixel(canvas, int(left + col), int(top + row), raw);
        }
        pen += g.advance;
    }
    return written;
}

}
