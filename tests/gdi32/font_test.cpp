/*
 * Checks the text path from code page bytes to pixels: the 1252 conversions, the face lookup with
 * its metrics and widths, and drawing into plain memory canvases. Most drawing and measuring tests
 * take a face from find_face and hand it to text_width, metrics or draw_text, then hold the
 * results against each other. Canvases start filled with a known raw value and are counted pixel
 * by pixel afterwards, which is how ink outside the clip is caught. One test compares render_face
 * with render_with_freetype glyph by glyph, and the last one loads paths without a usable font and
 * expects metrics but no ink.
 */
#include "gdi32/font.h"
#include "gdi32/glyph_source.h"

#include "pixels/kernels.h"
#include "runtime/rt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A canvas of its own memory, filled with one raw value so every touched pixel shows.
struct TestCanvas {
    // canvas.bits points into this vector, so the vector must keep its size after construction,
    // and a copied TestCanvas would still draw into the memory of the first.
    std::vector<uint8_t> memory;
    px::Canvas canvas;

    TestCanvas(int width, int height, px::Format format, uint32_t fill)
    {
        canvas.width = width;
        canvas.height = height;
        canvas.format = format;
        canvas.pitch = px::aligned_pitch(width, format);
        // The fill below writes pixels only, so bytes between the end of a row and the pitch stay
        // zero and two canvases can be compared as whole memories.
        memory.assign(size_t(canvas.pitch) * size_t(height), 0);
        canvas.bits = memory.data();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                px::write_pixel(canvas, x, y, fill);
    }

    // The area is half open: { 0, y, 200, y + 1 } is one row. It is not cut to the canvas here, so
    // callers pass areas that lie on it.
    int count(uint32_t raw, const px::Rect& area) const
    {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                n += px::read_pixel(canvas, x, y) == raw;
        return n;
    }
};

// The blank after \xED ends the hex escape. The text has a byte above 0x7F, two blanks and letters
// with descenders, and is 23 bytes long without its terminator.
const char glugga[] = "!CreateSurface \xED Glugga";
constexpr int glugga_length = int(sizeof(glugga) - 1);

TEST(Cp1252, MapsTheDocumentedTable)
{
    // The byte is unsigned so that 0xED prints and compares as 237 and not as a negative number.
    struct Row { unsigned char byte; char32_t unicode; const char* utf8; };
    const Row rows[] = {
        { 'A', U'A', "A" },
        { 0xED, 0x00ED, "\xC3\xAD" },          // í
        { 0x80, 0x20AC, "\xE2\x82\xAC" },      // euro sign
        { 0x9F, 0x0178, "\xC5\xB8" },          // Y with diaeresis
        { 0x92, 0x2019, "\xE2\x80\x99" },      // right single quotation mark
        { 0x81, 0x0081, "\xC2\x81" },          // unassigned: itself
        { 0xA0, 0x00A0, "\xC2\xA0" },
        { 0xFF, 0x00FF, "\xC3\xBF" },
    };
    // Each row is tried in both directions and as UTF-8: 0x80 becomes 0x20AC, 0x20AC becomes 128
    // again, and the one byte turns into three.
    for (const Row& row : rows) {
        EXPECT_EQ(rt::cp1252_to_unicode(row.byte), row.unicode) << int(row.byte);
        EXPECT_EQ(rt::cp1252_from_unicode(row.unicode), int(row.byte)) << int(row.byte);
        char byte = char(row.byte);
        EXPECT_EQ(rt::cp1252_to_utf8(&byte, 1), row.utf8) << int(row.byte);
    }
    EXPECT_EQ(rt::cp1252_to_utf8(glugga, glugga_length), "!CreateSurface \xC3\xAD Glugga");
    // A null text gives an empty string even with a length of 5, so the pointer has to be looked
    // at before the length.
    EXPECT_EQ(rt::cp1252_to_utf8(nullptr, 5), "");
    EXPECT_EQ(rt::cp1252_from_unicode(0x0100), -1); // A with macron: not in the code page
    // This is the neighbour of the euro sign at 0x20AC, so a match by range would show. The answer
    // -1 lies outside 0 to 255 and cannot be taken for a byte.
    EXPECT_EQ(rt::cp1252_from_unicode(0x20AD), -1);
}

TEST(Font, AnyNameGetsTheSameCachedFace)
{
    // Faces are compared by address: the same height and weight must give the very same object,
    // whatever name is asked for.
    const gdi::Face* a = gdi::find_face("MS Sans Serif", 13, 400);
    EXPECT_EQ(gdi::find_face("System", 13, 400), a);
    // Weight 0 leads to the face of weight 400, and a null name is accepted like any other.
    EXPECT_EQ(gdi::find_face(nullptr, 13, 0), a);
    EXPECT_NE(gdi::find_face("MS Sans Serif", 13, 700), a);
    EXPECT_NE(gdi::find_face("MS Sans Serif", 16, 400), a);
}

TEST(Font, MetricsAreThoseOfAnEightPointSystemFont)
{
    gdi::FontMetrics m = gdi::metrics(*gdi::find_face("MS Sans Serif", 13, 400));
    EXPECT_EQ(m.height, 13);
    EXPECT_EQ(m.ascent + m.descent, m.height);
    EXPECT_GE(m.ascent, 9);
    EXPECT_GE(m.descent, 2);
    EXPECT_GE(m.internal_leading, 0);
    EXPECT_LT(m.internal_leading, 5);
    EXPECT_GE(m.external_leading, 0);
    EXPECT_GE(m.average_char_width, 5);
    EXPECT_LE(m.average_char_width, 8);
    EXPECT_GE(m.max_char_width, m.average_char_width);
    EXPECT_EQ(m.weight, 400);

    // The rounding dialog units are built on.
    const gdi::Face& face = *gdi::find_face("MS Sans Serif", 13, 400);
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // 52 letters divided by 26 is twice the average, and adding 1 before halving rounds a half up:
    // a total of 338 gives 13, then 14 / 2 = 7, where plain division by 52 would give 6.
    EXPECT_EQ(m.average_char_width, (gdi::text_width(face, letters, 52) / 26 + 1) / 2);

    // An em height asked for (negative, as in LOGFONT) gives a cell a little taller.
    gdi::FontMetrics em = gdi::metrics(*gdi::find_face("MS Sans Serif", -11, 400));
    // The em height is the cell without its internal leading, so with cells of 12 to 14 the
    // leading is 1 to 3.
    EXPECT_EQ(em.height - em.internal_leading, 11);
    EXPECT_GE(em.height, 12);
    EXPECT_LE(em.height, 14);
}

TEST(Font, WidthGrowsWithTheTextAndBoldIsWider)
{
    const gdi::Face& face = *gdi::find_face("MS Sans Serif", 13, 400);
    EXPECT_EQ(gdi::text_width(face, glugga, 0), 0);
    EXPECT_EQ(gdi::text_width(face, nullptr, 4), 0);
    int previous = 0;
    // Measures every prefix, so a single character without an advance fails at its own position.
    // After the loop previous holds the regular width of the whole text, which the bold one has to
    // exceed.
    for (int n = 1; n <= glugga_length; ++n) {
        int width = gdi::text_width(face, glugga, n);
        EXPECT_GT(width, previous) << n; // every character here, the blanks too, advances
        previous = width;
    }
    const gdi::Face& bold = *gdi::find_face("MS Sans Serif", 13, 700);
    EXPECT_GT(gdi::text_width(bold, glugga, glugga_length), previous);
    EXPECT_EQ(gdi::metrics(bold).weight, 700);
}

struct DrawCase {
    const char* name;
    px::Format format;
};

// googletest finds this by argument lookup when it prints a parameter; without it a failure would
// show the bytes of the struct.
void PrintTo(const DrawCase& c, std::ostream* out) { *out << c.name; }

class FontDraw : public testing::TestWithParam<DrawCase> {};

TEST_P(FontDraw, SetsPixelsOnlyInsideTheClipAndTheSameEveryTime)
{
    const px::Format format = GetParam().format;
    const gdi::Face& face = *gdi::find_face("MS Sans Serif", 13, 400);
    // A COLORREF keeps red in its low byte, so this is a light grey and the ink a dark red; both
    // are turned into raw values of the format, as the canvas stores them.
    const uint32_t background = px::from_colorref(format, nullptr, 0x00C0C0C0);
    const uint32_t ink = px::from_colorref(format, nullptr, 0x00000080);
    // If both colours fell on one raw value, the counts below would mean nothing, so the test
    // stops here.
    ASSERT_NE(background, ink);

    // The clip cuts through the text on every side: the first letters, the descender of
    // the g and the end of the line fall outside it.
    const px::Rect clip { 12, 3, 100, 12 };
    TestCanvas first(160, 20, format, background);
    TestCanvas second(160, 20, format, background);
    gdi::draw_text(first.canvas, clip, 4, 1, face, glugga, glugga_length, ink);
    gdi::draw_text(second.canvas, clip, 4, 1, face, glugga, glugga_length, ink);

    EXPECT_EQ(first.memory, second.memory);
    int inside = first.count(ink, clip);
    int everywhere = first.count(ink, first.canvas.bounds());
    // Without a lower bound, a draw_text that wrote nothing would pass every other check on this
    // canvas.
    EXPECT_GT(inside, 40);
    EXPECT_EQ(everywhere, inside);
    // Ink and background together must make up all 3200 pixels, so a blended edge pixel would be
    // missing from the sum.
    EXPECT_EQ(first.count(background, first.canvas.bounds()) + inside, 160 * 20)
        << "only the ink colour is written";

    // Unclipped, the same call draws more: the clip really cut something away.
    TestCanvas whole(160, 20, format, background);
    gdi::draw_text(whole.canvas, whole.canvas.bounds(), 4, 1, face, glugga, glugga_length, ink);
    EXPECT_GT(whole.count(ink, whole.canvas.bounds()), inside);
}

INSTANTIATE_TEST_SUITE_P(Formats, FontDraw, testing::Values(
    DrawCase { "index8", px::Format::Index8 },
    DrawCase { "rgb565", px::Format::Rgb565 },
    DrawCase { "rgb888", px::Format::Rgb888 },
    DrawCase { "xrgb8888", px::Format::Xrgb8888 }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Font, TextSitsInItsCellBelowTheTop)
{
    const gdi::Face& face = *gdi::find_face("MS Sans Serif", 13, 400);
    gdi::FontMetrics m = gdi::metrics(face);
    TestCanvas canvas(200, 40, px::Format::Xrgb8888, 0x00FFFFFF);
    gdi::draw_text(canvas.canvas, canvas.canvas.bounds(), 10, 10, face, glugga, glugga_length, 0);

    // Both start at values that fail the checks below if no row has ink. bottom is exclusive: last
    // ink on row 21 gives 22.
    int top = 40, bottom = 0;
    for (int y = 0; y < 40; ++y)
        if (canvas.count(0, { 0, y, 200, y + 1 }) > 0) {
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
        }
    EXPECT_GE(top, 10);
    EXPECT_LE(bottom, 10 + m.height);
    EXPECT_GT(bottom, 10 + m.ascent) << "the descender of g reaches below the baseline";
    EXPECT_EQ(canvas.count(0, { 0, 0, 10, 40 }), 0) << "nothing left of the start";
}

TEST(Font, EmptyClipsAndFarOriginsDrawNothing)
{
    const gdi::Face& face = *gdi::find_face("MS Sans Serif", 13, 400);
    struct Row { px::Rect clip; int x, y; };
    // The far origins still fit an int, whose limit is 2147483647, but leave little room for
    // careless sums with widths and clip edges.
    const Row rows[] = {
        { { 0, 0, 0, 0 }, 0, 0 },                        // empty clip
        { { 50, 5, 10, 20 }, 0, 0 },                     // inverted clip
        { { -100, -100, -1, -1 }, 0, 0 },                // clip wholly off the canvas
        { { 0, 0, 1000000, 1000000 }, -2000000000, 0 },  // pen far to the left
        { { 0, 0, 1000000, 1000000 }, 2000000000, 2000000000 },
        { { 0, 0, 1000000, 1000000 }, 0, -2000000000 },
    };
    for (const Row& row : rows) {
        TestCanvas canvas(32, 16, px::Format::Xrgb8888, 0x00FFFFFF);
        gdi::draw_text(canvas.canvas, row.clip, row.x, row.y, face, glugga, glugga_length, 0);
        EXPECT_EQ(canvas.count(0, canvas.canvas.bounds()), 0)
            << row.clip.left << "," << row.clip.top << " at " << row.x << "," << row.y;
    }
}

// A different glyph ends only this helper, at the first mismatch; the caller goes on with its next
// height and weight.
void expect_same_face(const gdi::RenderedFace& got, const gdi::RenderedFace& want)
{
    const gdi::FontMetrics& a = got.metrics;
    const gdi::FontMetrics& b = want.metrics;
    EXPECT_EQ(std::tie(a.height, a.ascent, a.descent, a.internal_leading, a.external_leading, a.average_char_width,
                       a.max_char_width, a.weight),
              std::tie(b.height, b.ascent, b.descent, b.internal_leading, b.external_leading, b.average_char_width,
                       b.max_char_width, b.weight));
    EXPECT_EQ(got.has_font, want.has_font);
    for (size_t c = 0; c < got.glyphs.size(); ++c) {
        const gdi::Glyph& g = got.glyphs[c];
        const gdi::Glyph& w = want.glyphs[c];
        ASSERT_EQ(std::tie(g.advance, g.left, g.top, g.width, g.rows, g.bits),
                  std::tie(w.advance, w.left, w.top, w.width, w.rows, w.bits))
            << "glyph " << c;
    }
}

// The native build draws the faces its glyph table holds without starting FreeType and every
// other face with it; either way a face is what FreeType renders, glyph for glyph: every size
// of the table, cell and em heights, both weight classes and the weight where bold begins,
// and sizes beyond the table's ends on both sides.
TEST(GlyphSource, GivesWhatFreeTypeRendersInAndBeyondTheTable)
{
    // 5 and 33 lie just outside the sizes 6 to 32, 1 and 60 far outside. With the loop this makes
    // 62 heights, and with four weights 248 pairs of faces.
    std::vector<int> heights { 1, 5, 33, 60, -1, -5, -33, -60 };
    for (int size = 6; size <= 32; ++size) {
        heights.push_back(size);
        heights.push_back(-size);
    }
    for (int height : heights)
        for (int weight : { 400, 599, 600, 700 }) {
            SCOPED_TRACE(std::to_string(height) + " px, weight " + std::to_string(weight));
            auto got = gdi::render_face(nullptr, height, weight);
            auto want = gdi::render_with_freetype(nullptr, height, weight);
            // Both results are dereferenced next, so an empty one has to stop the test.
            ASSERT_TRUE(got && want);
            expect_same_face(*got, *want);
        }
}

TEST(Font, WithoutAFontTextIsNothingButTheCellRemains)
{
    // Starts like a TrueType file and then stops.
    const std::string garbage_path = testing::TempDir() + "font_test_not_a_font.ttf";
    const char garbage[] = "\0\1\0\0\0\x0A\0\x80 truncated";
    FILE* file = std::fopen(garbage_path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // The size comes from the array because the bytes begin with a zero, where strlen would stop
    // at once.
    std::fwrite(garbage, 1, sizeof(garbage), file);
    std::fclose(file);

    for (const char* path : { "/nonexistent/font.ttf", garbage_path.c_str(), "" }) {
        const gdi::Face* face = gdi::find_face_in_file(path, 13, 400);
        ASSERT_NE(face, nullptr) << path;
        gdi::FontMetrics m = gdi::metrics(*face);
        EXPECT_EQ(m.height, 13) << path;
        // The average width stays positive although text_width is 0 for the same face, so layout
        // figures built on the metrics do not collapse to nothing.
        EXPECT_GT(m.average_char_width, 0) << path;
        EXPECT_EQ(gdi::text_width(*face, glugga, glugga_length), 0) << path;
        TestCanvas canvas(64, 16, px::Format::Xrgb8888, 0x00FFFFFF);
        gdi::draw_text(canvas.canvas, canvas.canvas.bounds(), 0, 0, *face, glugga, glugga_length, 0);
        EXPECT_EQ(canvas.count(0x00FFFFFF, canvas.canvas.bounds()), 64 * 16) << path;
    }
    EXPECT_NE(gdi::find_face_in_file(nullptr, 13, 400), nullptr);
    std::remove(garbage_path.c_str());
}

}
