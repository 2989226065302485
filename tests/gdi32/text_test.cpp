// Text through DCs: DrawTextA's layout and alignment, prefixes, tabs and clipping, the
// background modes, and code page 1252 text.
#include "gdi32/gdi_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace {

constexpr COLORREF ink = RGB(255, 255, 255);
constexpr int width = 120, height = 40;

// Where ink fell, as a box; empty when none did.
struct Box {
    // The edges start at opposite extremes, so the first pixel found sets all four through min and
    // max. Right and bottom are exclusive: a single pixel at (3, 4) gives 3, 4, 4, 5, and a box
    // nobody touched has right below left.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    bool empty() const { return right < left; }
};

class DrawTextLayout : public testing::Test {
protected:
    // Members are built in order and destroyed in reverse, so the platform exists before the
    // memory DC and outlives it.
    test::CleanPlatform platform;
    test::MemoryDc page { px::Format::Xrgb8888, width, height };
    int line_height = 0;

    // Gives each test a black page with white, transparent text in the GUI font, and measures the
    // line height the tests compare against. A width of zero for "X" means there is no usable
    // font, and the test is skipped.
    void SetUp() override
    {
        SelectObject(page.dc, GetStockObject(DEFAULT_GUI_FONT));
        SetTextColor(page.dc, ink);
        SetBkMode(page.dc, TRANSPARENT);
        clear();
        SIZE size {};
        GetTextExtentPoint32A(page.dc, "X", 1, &size);
        line_height = size.cy;
        if (size.cx == 0)
            GTEST_SKIP() << "no font to draw with on this machine";
    }

    void clear()
    {
        RECT all { 0, 0, width, height };
        FillRect(page.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }

    // Scans the whole page for pixels of exactly this colour; a blended shade does not count.
    // Passing a background colour finds the filled cell instead of the glyphs.
    Box ink_box(COLORREF color = ink)
    {
        Box box;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (GetPixel(page.dc, x, y) == color) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x + 1);
                    box.bottom = std::max(box.bottom, y + 1);
                }
        return box;
    }

    int text_width(const char* text)
    {
        SIZE size {};
        GetTextExtentPoint32A(page.dc, text, int(std::strlen(text)), &size);
        return size.cx;
    }

    // Measures from a rectangle at (10, 5) with no height, so callers subtract 10 from the right
    // edge to get a width. A rect_width matters when words are to wrap; DT_CALCRECT keeps the page
    // untouched.
    RECT calc(const char* text, UINT format, int rect_width = 0)
    {
        RECT r { 10, 5, 10 + rect_width, 5 };
        DrawTextA(page.dc, text, -1, &r, format | DT_CALCRECT);
        return r;
    }
};

struct AlignCase {
    const char* name;
    UINT format;
    // A share of 0 keeps the text at the left or top, 0.5 centres it and 1 pushes it to the far
    // edge.
    double x_share, y_share; // of the room left beside and below the text
    bool returns_offset;
};

// Googletest finds this overload by argument-dependent lookup and prints the row's name in
// failures instead of its raw bytes.
void PrintTo(const AlignCase& c, std::ostream* out) { *out << c.name; }

class DrawTextAlignment : public DrawTextLayout, public testing::WithParamInterface<AlignCase> {};

TEST_P(DrawTextAlignment, PlacesTheLineInTheRectangle)
{
    const AlignCase& c = GetParam();
    const RECT area { 4, 3, 104, 37 };
    RECT r = area;
    // Drawn at the top left first, as a reference. Comparing ink with ink cancels the gap between
    // a glyph's cell and its first inked pixel, so only the shift caused by the flags remains.
    int answer = DrawTextA(page.dc, "Hi", -1, &r, DT_SINGLELINE | DT_TOP | DT_LEFT);
    EXPECT_EQ(answer, line_height);
    Box reference = ink_box();
    ASSERT_FALSE(reference.empty());
    clear();

    r = area;
    answer = DrawTextA(page.dc, "Hi", -1, &r, DT_SINGLELINE | c.format);
    Box box = ink_box();
    // The area is 100 wide and 34 high; what the text leaves free is the room the shares divide.
    // With a text 12 wide, centring moves the ink by (100 - 12) / 2 = 44.
    int room_x = (area.right - area.left) - text_width("Hi");
    int room_y = (area.bottom - area.top) - line_height;
    int dx = int(room_x * c.x_share), dy = int(room_y * c.y_share);
    EXPECT_EQ(box.left, reference.left + dx);
    EXPECT_EQ(box.top, reference.top + dy);
    // With DT_VCENTER or DT_BOTTOM, DrawText returns the distance from the rectangle's top to the
    // text's bottom, so the vertical shift is part of the answer; otherwise it is the line height
    // alone.
    EXPECT_EQ(answer, c.returns_offset ? dy + line_height : line_height);
}

INSTANTIATE_TEST_SUITE_P(Flags, DrawTextAlignment, testing::Values(
    AlignCase { "center", DT_CENTER, 0.5, 0, false },
    AlignCase { "right", DT_RIGHT, 1, 0, false },
    AlignCase { "vcenter", DT_VCENTER, 0, 0.5, true },
    AlignCase { "bottom_right", DT_BOTTOM | DT_RIGHT, 1, 1, true }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(DrawTextLayout, CalcRectMeasuresWithoutDrawing)
{
    RECT one = calc("Hello", DT_SINGLELINE);
    EXPECT_EQ(one.right - one.left, text_width("Hello"));
    EXPECT_EQ(one.bottom - one.top, line_height);
    EXPECT_TRUE(ink_box().empty());

    // A carriage return with line feed counts as one break, as does a lone line feed, so this
    // makes three lines and the widest one sets the width.
    RECT lines = calc("ab\r\nlonger line\nc", 0);
    EXPECT_EQ(lines.right - lines.left, text_width("longer line"));
    EXPECT_EQ(lines.bottom - lines.top, 3 * line_height);

    // Word breaks at spaces: the rectangle's width stays when the text fills several lines.
    int room = text_width("one two") + 1;
    // The room takes "one two" with a pixel to spare, so "three" moves to a second line.
    RECT wrapped = calc("one two three", DT_WORDBREAK, room);
    EXPECT_EQ(wrapped.right - wrapped.left, room);
    EXPECT_EQ(wrapped.bottom - wrapped.top, 2 * line_height);
    RECT narrow = calc("one two", DT_WORDBREAK, 1); // each word on its own line, however wide
    EXPECT_EQ(narrow.bottom - narrow.top, 2 * line_height);
    // A word wider than the rectangle is not split; the rectangle widens to the widest word
    // instead.
    EXPECT_EQ(narrow.right - narrow.left, text_width("one"));
}

TEST_F(DrawTextLayout, PrefixesAndTabsChangeWhatIsMeasured)
{
    EXPECT_EQ(calc("&File", DT_SINGLELINE).right - 10, text_width("File"));
    EXPECT_EQ(calc("&File", DT_SINGLELINE | DT_NOPREFIX).right - 10, text_width("&File"));
    // A doubled ampersand stands for one literal ampersand, so the measured text is "a&b".
    EXPECT_EQ(calc("a&&b", DT_SINGLELINE).right - 10, text_width("a&b"));
    TEXTMETRICA tm {};
    ASSERT_TRUE(GetTextMetricsA(page.dc, &tm));
    // The tab carries on to the stop at eight average character widths from the line's start, not
    // eight widths past the "a", so the width of "a" does not enter the sum.
    EXPECT_EQ(calc("a\tb", DT_SINGLELINE | DT_EXPANDTABS).right - 10, 8 * tm.tmAveCharWidth + text_width("b"));
}

TEST_F(DrawTextLayout, APrefixUnderlinesItsCharacter)
{
    TEXTMETRICA tm {};
    GetTextMetricsA(page.dc, &tm);
    RECT r { 0, 0, width, height };
    DrawTextA(page.dc, "&H", -1, &r, DT_SINGLELINE);
    // The rectangle starts at row 0, so the baseline is at tmAscent and the underline lies one row
    // below it. Every column of the H must be inked there.
    int underline_row = tm.tmAscent + 1;
    int marked = 0;
    for (int x = 0; x < text_width("H"); ++x)
        marked += GetPixel(page.dc, x, underline_row) == ink;
    EXPECT_EQ(marked, text_width("H"));

    clear();
    DrawTextA(page.dc, "&H", -1, &r, DT_SINGLELINE | DT_NOPREFIX);
    marked = 0;
    for (int x = 0; x < width; ++x)
        marked += GetPixel(page.dc, x, underline_row) == ink;
    // With DT_NOPREFIX the ampersand is drawn as a glyph and no underline is made, so the row
    // can't hold a full H's width of ink.
    EXPECT_LT(marked, text_width("H"));
}

TEST_F(DrawTextLayout, ClipsToTheRectangleUnlessNoClip)
{
    // Six pixels are too narrow for four Ws, so ink past column 5 can come only from drawing that
    // was not clipped.
    RECT r { 0, 0, 6, height };
    DrawTextA(page.dc, "WWWW", -1, &r, DT_SINGLELINE);
    EXPECT_LE(ink_box().right, 6);
    clear();
    DrawTextA(page.dc, "WWWW", -1, &r, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(ink_box().right, 6);
}

TEST_F(DrawTextLayout, OpaqueModeFillsTheCellWithTheBackground)
{
    constexpr COLORREF background = RGB(255, 0, 0);
    SetBkColor(page.dc, background);
    RECT r { 0, 0, width, height };
    DrawTextA(page.dc, "Hi", -1, &r, DT_SINGLELINE);
    EXPECT_TRUE(ink_box(background).empty()); // transparent

    SetBkMode(page.dc, OPAQUE);
    DrawTextA(page.dc, "Hi", -1, &r, DT_SINGLELINE);
    Box cell = ink_box(background);
    // The fill spans the measured extent from the rectangle's corner, even though glyph pixels
    // inside it have the text colour.
    EXPECT_EQ(cell.left, 0);
    EXPECT_EQ(cell.top, 0);
    EXPECT_EQ(cell.right, text_width("Hi"));
    EXPECT_EQ(cell.bottom, line_height);
}

TEST_F(DrawTextLayout, DrawsCodePage1252)
{
    // Byte 0xED is one character in code page 1252. The space after it also ends the hex escape,
    // and sizeof text - 1 leaves out the terminator.
    const char text[] = "!CreateSurface \xED Glugga";
    EXPECT_GT(text_width("\xED"), 0);
    EXPECT_TRUE(TextOutA(page.dc, 0, 0, "\xED", 1));
    EXPECT_FALSE(ink_box().empty());
    SIZE size {};
    EXPECT_TRUE(GetTextExtentPoint32A(page.dc, text, int(sizeof text - 1), &size));
    // The pieces are measured apart and added up, which holds only if the byte counts as a single
    // character with its own width.
    EXPECT_EQ(size.cx, text_width("!CreateSurface ") + text_width("\xED") + text_width(" Glugga"));
}

TEST_F(DrawTextLayout, TextOutAlignsOnTheReferencePoint)
{
    TEXTMETRICA tm {};
    GetTextMetricsA(page.dc, &tm);
    TextOutA(page.dc, 10, 2, "Hi", 2);
    Box reference = ink_box();
    clear();
    SetTextAlign(page.dc, TA_RIGHT | TA_BASELINE);
    // The point is moved right by the text's width and down by the ascent, which undoes the new
    // alignment, so the ink must fall where the default top-left call put it.
    TextOutA(page.dc, 10 + text_width("Hi"), 2 + tm.tmAscent, "Hi", 2);
    Box box = ink_box();
    EXPECT_EQ(box.left, reference.left);
    EXPECT_EQ(box.top, reference.top);
}

TEST_F(DrawTextLayout, ExtTextOutFillsAndClipsToItsRectangle)
{
    constexpr COLORREF background = RGB(0, 0, 255);
    SetBkColor(page.dc, background);
    // Right and bottom are exclusive: the fill covers columns 2 to 7 and rows 2 to 11, which the
    // box reports as 8 and 12.
    RECT r { 2, 2, 8, 12 };
    EXPECT_TRUE(ExtTextOutA(page.dc, 2, 2, ETO_OPAQUE | ETO_CLIPPED, &r, "WWW", 3, nullptr));
    Box filled = ink_box(background);
    EXPECT_EQ(filled.left, 2);
    EXPECT_EQ(filled.top, 2);
    EXPECT_EQ(filled.right, 8);
    EXPECT_EQ(filled.bottom, 12);
    Box written = ink_box();
    EXPECT_FALSE(written.empty());
    EXPECT_LE(written.right, 8);
    EXPECT_LE(written.bottom, 12);
}

TEST_F(DrawTextLayout, FontHeightsAskForTheCellOrTheCharacter)
{
    // A positive height asks for the whole cell, a negative one for the character height, which is
    // the cell less its internal leading.
    for (int height : { 20, -20 }) {
        HFONT font = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma");
        HGDIOBJ previous = SelectObject(page.dc, font);
        TEXTMETRICA tm {};
        ASSERT_TRUE(GetTextMetricsA(page.dc, &tm));
        if (height > 0)
            EXPECT_EQ(tm.tmHeight, 20);
        else
            EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20);
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
        // The font has to leave the DC before it can be deleted.
        SelectObject(page.dc, previous);
        EXPECT_TRUE(DeleteObject(font));
    }
}

TEST_F(DrawTextLayout, LongParagraphsWrapLineByLine)
{
    std::string paragraph;
    for (int i = 0; i < 20000; ++i)
        paragraph += "word ";
    // Ten words a line make 20000 / 10 = 2000 lines; eleven make a little over 1818. The bounds
    // below accept either way of treating the trailing space.
    int word = text_width("word "), room = 10 * word;
    RECT r { 0, 0, room, 0 };
    int answer = DrawTextA(page.dc, paragraph.c_str(), int(paragraph.size()), &r, DT_WORDBREAK | DT_CALCRECT);
    // Ten words a line, or eleven when the last one's space is what would not fit.
    EXPECT_GE(answer, 1818 * line_height);
    EXPECT_LE(answer, 2000 * line_height);
    // The rectangle starts at 0, so its new bottom equals the returned height.
    EXPECT_EQ(r.bottom, answer);
}

}
