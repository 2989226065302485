// Shapes for USER's painting: FillRect with brushes and system colours, frames, 3D edges,
// focus rectangles, rectangles and lines.
#include "gdi32/gdi_test_util.h"

#include <gtest/gtest.h>

namespace {

// Three different bytes, so swapped channels would show. Inverting them gives RGB(0xFE, 0xFD,
// 0xFC), the colour that the focus rectangle test looks for.
constexpr COLORREF paper = RGB(1, 2, 3);

// Each test gets a new 8x8 page filled with paper, so a pixel that is still paper was not painted.
class Shapes : public testing::Test {
protected:
    // Declared before page, so it is built first and outlives the page.
    test::CleanPlatform platform;
    test::MemoryDc page { px::Format::Xrgb8888, 8, 8 };

    Shapes() { page.fill(paper, 8, 8); }

    // One character per pixel of a row: '.' paper, '#' the given colour, '?' anything else.
    std::string row(int y, COLORREF color)
    {
        std::string text;
        for (int x = 0; x < 8; ++x) {
            COLORREF c = GetPixel(page.dc, x, y);
            // Paper is tested first, so row(y, 0) shows dots only where nothing was painted, and
            // black pixels as '#'.
            text += c == paper ? '.' : c == color ? '#' : '?';
        }
        return text;
    }
};

TEST_F(Shapes, FillRectTakesBrushesAndSystemColours)
{
    // Covers x 1 and 2 on row 1 only.
    RECT r { 1, 1, 3, 2 };
    HBRUSH brush = CreateSolidBrush(RGB(200, 100, 50));
    EXPECT_NE(FillRect(page.dc, &r, brush), 0);
    EXPECT_EQ(row(1, RGB(200, 100, 50)), ".##.....");
    EXPECT_EQ(row(2, RGB(200, 100, 50)), "........"); // right and bottom are not filled
    DeleteObject(brush);

    r = { 0, 3, 8, 4 };
    // FillRect also takes a system colour index plus one in place of a brush handle; the one keeps
    // index 0 from looking like a null handle.
    EXPECT_NE(FillRect(page.dc, &r, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)), 0);
    EXPECT_EQ(row(3, GetSysColor(COLOR_BTNFACE)), "########");

    r = { 0, 5, 8, 6 };
    // A null brush still counts as success, but it leaves the row untouched.
    EXPECT_NE(FillRect(page.dc, &r, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 0);
    EXPECT_EQ(row(5, 0), "........");
}

TEST_F(Shapes, FrameRectDrawsOnePixelInside)
{
    // The frame covers x 1 to 4 and y 1 to 3; right and bottom are outside it, as with FillRect.
    RECT r { 1, 1, 5, 4 };
    FrameRect(page.dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const COLORREF white = RGB(255, 255, 255);
    EXPECT_EQ(row(1, white), ".####...");
    EXPECT_EQ(row(2, white), ".#..#...");
    EXPECT_EQ(row(3, white), ".####...");
    EXPECT_EQ(row(4, white), "........");
}

// The dots fall where x + y is even: 0, 2 and 4 on row 0, then x = 5 on row 1 (sum 6) and x = 0 on
// row 2. They invert what is there, so a second call restores the paper.
TEST_F(Shapes, DrawFocusRectTwiceLeavesNothing)
{
    RECT r { 0, 0, 6, 5 };
    EXPECT_TRUE(DrawFocusRect(page.dc, &r));
    EXPECT_EQ(row(0, RGB(0xFE, 0xFD, 0xFC)), "#.#.#...");
    EXPECT_EQ(row(1, RGB(0xFE, 0xFD, 0xFC)), ".....#..");
    EXPECT_EQ(row(2, RGB(0xFE, 0xFD, 0xFC)), "#.......");
    EXPECT_TRUE(DrawFocusRect(page.dc, &r));
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(row(y, 0), "........") << y;
}

struct EdgeCase {
    const char* name;
    UINT edge, flags;
    // System colour of the pixels at (0,0), (5,0), (1,1), (4,1), (1,4), (5,5), (2,2), or -1
    // for paper.
    int corner, top_right, inner_corner, inner_top_right, inner_bottom_left, bottom_right, middle;
    // The rectangle after the call. BF_ADJUST moves in only the sides that were drawn: all four
    // give { 2, 2, 4, 4 }, top and left alone give { 2, 2, 6, 6 }. Without the flag it stays as
    // passed.
    RECT adjusted;
};

void PrintTo(const EdgeCase& c, std::ostream* out) { *out << c.name; }

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second testing::Test
// base beside the one from Shapes.
class Edges : public Shapes, public testing::WithParamInterface<EdgeCase> {};

TEST_P(Edges, PaintTheClassicBorders)
{
    const EdgeCase& c = GetParam();
    RECT r { 0, 0, 6, 6 };
    EXPECT_TRUE(DrawEdge(page.dc, &r, c.edge, c.flags));
    auto expect = [&](int x, int y, int index) {
        // Paper is marked by a negative index because 0 is a valid system colour.
        COLORREF expected = index < 0 ? paper : GetSysColor(index);
        EXPECT_EQ(GetPixel(page.dc, x, y), expected) << "(" << x << "," << y << ")";
    };
    expect(0, 0, c.corner);
    // The top and right sides meet here. In the raised case the right side's dark shadow wins;
    // with no right side, as in etched_top_left, the top colour runs on to this pixel.
    expect(5, 0, c.top_right);
    expect(1, 1, c.inner_corner);
    expect(4, 1, c.inner_top_right);
    expect(1, 4, c.inner_bottom_left);
    expect(5, 5, c.bottom_right);
    expect(2, 2, c.middle);
    // One step outside the 6x6 rectangle, where nothing may be painted.
    expect(6, 6, -1);
    EXPECT_EQ(r.left, c.adjusted.left);
    EXPECT_EQ(r.top, c.adjusted.top);
    EXPECT_EQ(r.right, c.adjusted.right);
    EXPECT_EQ(r.bottom, c.adjusted.bottom);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Edges, testing::Values(
    EdgeCase { "raised", EDGE_RAISED, BF_RECT, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DHIGHLIGHT, COLOR_3DSHADOW,
               COLOR_3DSHADOW, COLOR_3DDKSHADOW, -1, { 0, 0, 6, 6 } },
    EdgeCase { "sunken_adjusted", EDGE_SUNKEN, BF_RECT | BF_ADJUST | BF_MIDDLE, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT,
               COLOR_3DDKSHADOW, COLOR_3DLIGHT, COLOR_3DLIGHT, COLOR_3DHIGHLIGHT, COLOR_3DFACE, { 2, 2, 4, 4 } },
    EdgeCase { "etched_top_left", EDGE_ETCHED, BF_TOPLEFT | BF_ADJUST, COLOR_3DSHADOW, COLOR_3DSHADOW,
               COLOR_3DHIGHLIGHT, COLOR_3DHIGHLIGHT, COLOR_3DHIGHLIGHT, -1, -1, { 2, 2, 6, 6 } },
    EdgeCase { "outer_flat", BDR_RAISEDOUTER, BF_RECT | BF_FLAT, COLOR_3DSHADOW, COLOR_3DSHADOW, -1, -1, -1,
               COLOR_3DSHADOW, -1, { 0, 0, 6, 6 } },
    EdgeCase { "mono_middle", EDGE_RAISED, BF_RECT | BF_MONO | BF_MIDDLE, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME,
               COLOR_WINDOW, COLOR_WINDOW, COLOR_WINDOW, COLOR_WINDOWFRAME, COLOR_WINDOW, { 0, 0, 6, 6 } }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Shapes, RectangleOutlinesWithThePenAndFillsWithTheBrush)
{
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ old_pen = SelectObject(page.dc, pen);
    HGDIOBJ old_brush = SelectObject(page.dc, GetStockObject(BLACK_BRUSH));
    EXPECT_TRUE(Rectangle(page.dc, 1, 1, 5, 5));
    EXPECT_EQ(row(1, RGB(255, 0, 0)), ".####...");
    // The two '?' are the black fill inside the red outline, confirmed by the GetPixel check that
    // follows.
    EXPECT_EQ(row(2, RGB(255, 0, 0)), ".#??#...");
    EXPECT_EQ(GetPixel(page.dc, 2, 2), RGB(0, 0, 0));
    EXPECT_EQ(row(5, RGB(255, 0, 0)), "........");

    SelectObject(page.dc, GetStockObject(NULL_PEN));
    SelectObject(page.dc, GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(Rectangle(page.dc, 5, 5, 8, 8)); // without an outline: one pixel short
    EXPECT_EQ(row(6, RGB(255, 255, 255)), ".....##.");
    EXPECT_EQ(row(7, RGB(255, 255, 255)), "........");
    SelectObject(page.dc, old_pen);
    SelectObject(page.dc, old_brush);
    // The red pen is no longer selected by now; GDI does not delete a pen that is still selected
    // into a DC.
    DeleteObject(pen);
}

TEST_F(Shapes, LineToLeavesOutItsEndPoint)
{
    HGDIOBJ old = SelectObject(page.dc, GetStockObject(WHITE_PEN));
    const COLORREF white = RGB(255, 255, 255);
    POINT previous {};
    MoveToEx(page.dc, 0, 0, nullptr);
    EXPECT_TRUE(LineTo(page.dc, 4, 4));
    EXPECT_TRUE(MoveToEx(page.dc, 6, 1, &previous));
    // The position moves to the end point although that pixel is not painted.
    EXPECT_EQ(previous.x, 4);
    EXPECT_EQ(previous.y, 4);
    EXPECT_TRUE(LineTo(page.dc, 6, 4));
    // This line climbs steeply from (-50000, 3) and is far above the page long before x reaches 0,
    // so it adds no pixel to the rows checked here.
    MoveToEx(page.dc, -50000, 3, nullptr);
    EXPECT_TRUE(LineTo(page.dc, 100000, -200000)); // passes far above: only the visible steps are walked
    EXPECT_EQ(row(0, white), "#.......");
    EXPECT_EQ(row(1, white), ".#....#.");
    EXPECT_EQ(row(3, white), "...#..#.");
    // Both visible lines end on row 4, at x = 4 and x = 6, and neither paints its end point.
    EXPECT_EQ(row(4, white), "........");
    SelectObject(page.dc, old);
}

}
