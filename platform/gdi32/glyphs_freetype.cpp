// FreeType's glyphs, from DejaVu Sans where it is installed and otherwise the sans font
// fontconfig names (sans_font says why in that order), rendered one bit per pixel with
// hinting, so system text is crisp and the same on every run. The glyph table is rendered
// from here when the native build is built.
#include "gdi32/glyph_source.h"

#include "runtime/rt.h"
#include "runtime/shared_library.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace gdi {

namespace {

// FreeType opens on the first face the glyph table lacks, fontconfig only when DejaVu Sans
// is not there: a program that draws the table's sizes alone never loads either.
struct FreeTypeCalls {
    decltype(&::FT_Init_FreeType) FT_Init_FreeType;
    decltype(&::FT_New_Face) FT_New_Face;
    decltype(&::FT_Done_Face) FT_Done_Face;
    decltype(&::FT_Select_Charmap) FT_Select_Charmap;
    decltype(&::FT_Set_Pixel_Sizes) FT_Set_Pixel_Sizes;
    decltype(&::FT_Get_Sfnt_Table) FT_Get_Sfnt_Table;
    decltype(&::FT_Get_Char_Index) FT_Get_Char_Index;
    decltype(&::FT_Load_Glyph) FT_Load_Glyph;
    decltype(&::FT_Render_Glyph) FT_Render_Glyph;
};

struct FontconfigCalls {
    decltype(&::FcInit) FcInit;
    decltype(&::FcFini) FcFini;
    decltype(&::FcPatternCreate) FcPatternCreate;
    decltype(&::FcPatternDestroy) FcPatternDestroy;
    decltype(&::FcPatternAddString) FcPatternAddString;
    decltype(&::FcPatternAddInteger) FcPatternAddInteger;
    decltype(&::FcPatternAddBool) FcPatternAddBool;
    decltype(&::FcPatternGetString) FcPatternGetString;
    decltype(&::FcPatternGetInteger) FcPatternGetInteger;
    decltype(&::FcConfigSubstitute) FcConfigSubstitute;
    decltype(&::FcDefaultSubstitute) FcDefaultSubstitute;
    decltype(&::FcFontMatch) FcFontMatch;
};

// Without the library text keeps its cells and has no glyphs, as without a font; said once.
void tell_unloaded(const std::string& error)
{
    std::fprintf(stderr, "w32: text is drawn without glyphs: %s\n", error.c_str());
}

const FreeTypeCalls* freetype()
{
    static const FreeTypeCalls* s_calls = []() -> const FreeTypeCalls* {
        static FreeTypeCalls calls {};
        std::string error;
        void* lib = rt::open_shared_library(W32_FREETYPE_SONAME, error);
        bool found = rt::resolve(lib, "FT_Init_FreeType", calls.FT_Init_FreeType, error)
            && rt::resolve(lib, "FT_New_Face", calls.FT_New_Face, error)
            && rt::resolve(lib, "FT_Done_Face", calls.FT_Done_Face, error)
            && rt::resolve(lib, "FT_Select_Charmap", calls.FT_Select_Charmap, error)
            && rt::resolve(lib, "FT_Set_Pixel_Sizes", calls.FT_Set_Pixel_Sizes, error)
            && rt::resolve(lib, "FT_Get_Sfnt_Table", calls.FT_Get_Sfnt_Table, error)
            && rt::resolve(lib, "FT_Get_Char_Index", calls.FT_Get_Char_Index, error)
            && rt::resolve(lib, "FT_Load_Glyph", calls.FT_Load_Glyph, error)
            && rt::resolve(lib, "FT_Render_Glyph", calls.FT_Render_Glyph, error);
        if (!found) {
            tell_unloaded(error);
            return nullptr;
        }
        return &calls;
    }();
    return s_calls;
}

const FontconfigCalls* fontconfig()
{
    static const FontconfigCalls* s_calls = []() -> const FontconfigCalls* {
        static FontconfigCalls calls {};
        std::string error;
        void* lib = rt::open_shared_library(W32_FONTCONFIG_SONAME, error);
        bool found = rt::resolve(lib, "FcInit", calls.FcInit, error)
            && rt::resolve(lib, "FcFini", calls.FcFini, error)
            && rt::resolve(lib, "FcPatternCreate", calls.FcPatternCreate, error)
            && rt::resolve(lib, "FcPatternDestroy", calls.FcPatternDestroy, error)
            && rt::resolve(lib, "FcPatternAddString", calls.FcPatternAddString, error)
            && rt::resolve(lib, "FcPatternAddInteger", calls.FcPatternAddInteger, error)
            && rt::resolve(lib, "FcPatternAddBool", calls.FcPatternAddBool, error)
            && rt::resolve(lib, "FcPatternGetString", calls.FcPatternGetString, error)
            && rt::resolve(lib, "FcPatternGetInteger", calls.FcPatternGetInteger, error)
            && rt::resolve(lib, "FcConfigSubstitute", calls.FcConfigSubstitute, error)
            && rt::resolve(lib, "FcDefaultSubstitute", calls.FcDefaultSubstitute, error)
            && rt::resolve(lib, "FcFontMatch", calls.FcFontMatch, error);
        if (!found) {
            std::fprintf(stderr, "w32: no sans font is looked up: %s\n", error.c_str());
            return nullptr;
        }
        return &calls;
    }();
    return s_calls;
}

// Beyond this the glyph bitmaps would cost memory for nothing a dialog ever shows.
constexpr int max_em_pixels = 400;
constexpr const char* fallback_regular = known_regular_font;
constexpr const char* fallback_bold = known_bold_font;

// The vertical design metrics that decide the cell, in font units.
struct DesignMetrics {
    int64_t units_per_em;
    int64_t ascent;
    int64_t descent;
    int64_t line_gap; // what the font adds between lines beyond its cell
};

// Proportions for the face that has no font, so its cell still looks like a text cell.
constexpr DesignMetrics nominal_design { 1000, 900, 250, 0 };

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
        if (!freetype() || freetype()->FT_Init_FreeType(&lib) != 0)
            return FT_Library(nullptr);
        return lib;
    }();
    return s_library;
}

DesignMetrics design_of(FT_Face face)
{
    DesignMetrics d { face->units_per_EM, face->ascender, -face->descender, 0 };
    int64_t hhea_cell = d.ascent + d.descent;
    auto* hhea = static_cast<const TT_HoriHeader*>(freetype()->FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    auto* os2 = static_cast<const TT_OS2*>(freetype()->FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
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

void copy_bitmap(const FT_Bitmap& bitmap, Glyph& g)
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
void embolden(Glyph& g)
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

Glyph render_glyph(FT_Face face, unsigned char c, bool synthetic_bold)
{
    Glyph g;
    FT_UInt index = freetype()->FT_Get_Char_Index(face, rt::cp1252_to_unicode(c));
    // Hinted for one bit per pixel: stems snap to whole pixels, as system text does.
    if (freetype()->FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) != 0)
        return g;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && freetype()->FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
        return g;
    g.advance = int((slot->advance.x + 32) >> 6);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    copy_bitmap(slot->bitmap, g);
    if (synthetic_bold)
        embolden(g);
    return g;
}

FT_Face open_font(const std::string& path, int index)
{
    FT_Library lib = library();
    FT_Face face = nullptr;
    if (!lib || path.empty() || freetype()->FT_New_Face(lib, path.c_str(), index, &face) != 0)
        return nullptr;
    // Only outlines can be sized to what is asked; a bitmap font would be scaled badly.
    if (!FT_IS_SCALABLE(face)) {
        freetype()->FT_Done_Face(face);
        return nullptr;
    }
    freetype()->FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    return face;
}

struct FontFile {
    std::string path;
    int index = 0;
};

FontFile match_sans(const FontconfigCalls& fc, bool bold)
{
    FontFile file;
    FcPattern* pattern = fc.FcPatternCreate();
    if (!pattern)
        return file;
    fc.FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    fc.FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    fc.FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    fc.FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    fc.FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    fc.FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = fc.FcFontMatch(nullptr, pattern, &result);
    if (match) {
        FcChar8* name = nullptr;
        int index = 0;
        if (fc.FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch && name)
            file.path = reinterpret_cast<const char*>(name);
        if (fc.FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
            file.index = index;
        fc.FcPatternDestroy(match);
    }
    fc.FcPatternDestroy(pattern);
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
            freetype()->FT_Done_Face(probe);
            return candidate;
        }
    }
    return {};
}

bool loadable(const FontFile& file)
{
    FT_Face probe = open_font(file.path, file.index);
    if (probe)
        freetype()->FT_Done_Face(probe);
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
        if (const FontconfigCalls* fc = fontconfig(); fc && fc->FcInit()) {
            files = { match_sans(*fc, false), match_sans(*fc, true) };
            fc->FcFini();
        }
        return std::array<FontFile, 2> { usable(files[0], false), usable(files[1], true) };
    }();
    return s_files[bold ? 1 : 0];
}

}

std::string sans_font_file(bool bold)
{
    return sans_font(bold).path;
}

std::unique_ptr<RenderedFace> render_with_freetype(const char* path, int pixel_height, int weight)
{
    bool bold = weight >= 600;
    FontFile file = path ? FontFile { path, 0 } : sans_font(bold);
    FT_Face face = open_font(file.path, file.index);

    DesignMetrics design = face ? design_of(face) : nominal_design;
    int64_t cell_units = design.ascent + design.descent;
    int64_t em;
    if (pixel_height > 0)
        em = scale(pixel_height, design.units_per_em, cell_units);
    else
        em = -int64_t(pixel_height);
    em = std::clamp<int64_t>(em, 1, max_em_pixels);

    auto out = std::make_unique<RenderedFace>();
    FontMetrics& m = out->metrics;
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

    if (face && freetype()->FT_Set_Pixel_Sizes(face, 0, FT_UInt(em)) != 0) {
        freetype()->FT_Done_Face(face);
        face = nullptr;
    }
    if (!face) {
        // Layouts divide by these, so they stay nominal although text has no width.
        m.average_char_width = std::max(1, int(em) / 2);
        m.max_char_width = std::max(1, int(em));
        return out;
    }
    bool designed_bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    auto* os2 = static_cast<const TT_OS2*>(freetype()->FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWeightClass >= 600)
        designed_bold = true;
    for (int c = 0; c < 256; ++c)
        out->glyphs[size_t(c)] = render_glyph(face, static_cast<unsigned char>(c), bold && !designed_bold);
    freetype()->FT_Done_Face(face);
    out->has_font = true;

    int letters_width = 0;
    for (const char* letter = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"; *letter; ++letter)
        letters_width += out->glyphs[static_cast<unsigned char>(*letter)].advance;
    m.average_char_width = (letters_width / 26 + 1) / 2;
    m.max_char_width = 0;
    for (int c = 0x20; c <= 0xFF; ++c)
        m.max_char_width = std::max(m.max_char_width, out->glyphs[size_t(c)].advance);
    return out;
}

}
