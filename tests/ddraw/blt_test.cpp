// Blt and BltFast: rectangles, fills, keyed and stretched copies, clipping to a window.
#include "dd_helpers.h"

#include "w32/host.h"

namespace {

using ddtest::Platform;

// Checks Blt and BltFast by reading destination pixels back after each call: which rectangles are
// accepted, what a fill or a keyed copy writes, how stretching picks source pixels, and how a
// clipper limits the result. Each test starts in SetUp with a new 40x30 destination and a 10x10
// source, and the cooperative level is set before them because surfaces cannot be created without
// it. Tests that need to know where a pixel came from call paint_source first; the rectangle table
// uses one flat colour instead. The last test draws on the primary surface and looks at the screen
// itself.
class Blits : public Platform {
protected:
    void SetUp() override
    {
        Platform::SetUp();
        m_dd = create_dd();
        ASSERT_EQ(m_dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
        m_dst = create_surface(m_dd, ddtest::offscreen_desc(40, 30));
        m_src = create_surface(m_dd, ddtest::offscreen_desc(10, 10));
    }

    // The source: a 10x10 picture whose pixel (x, y) is 0x010000 * x + y, so that every
    // copied pixel tells where it came from.
    void paint_source()
    {
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                // Right and bottom are exclusive, so this is a single pixel: (3, 4) is filled
                // through { 3, 4, 4, 5 } with 0x030004. A failed assertion here leaves only this
                // helper, not the test that called it.
                RECT r { x, y, x + 1, y + 1 };
                ASSERT_EQ(ddtest::fill(m_src, &r, 0x010000u * x + y), DD_OK);
            }
    }

    IDirectDraw2* m_dd = nullptr;
    IDirectDrawSurface* m_dst = nullptr;
    IDirectDrawSurface* m_src = nullptr;
};

// One copy request and its outcome. When has_dest or has_src is false a null pointer is passed,
// meaning the whole surface, and the rectangle beside it is ignored. The result and draws are
// separate because an empty rectangle can succeed and still draw nothing.
struct RectCase {
    const char* name;
    bool has_dest;
    RECT dest;
    bool has_src;
    RECT src;
    HRESULT expected;
    bool draws;
};

// Found by the test framework through the argument's namespace, so a failing case is shown by name
// and not as raw bytes.
void PrintTo(const RectCase& c, std::ostream* out) { *out << c.name; }

class BltRectangles : public Blits, public testing::WithParamInterface<RectCase> {};

TEST_P(BltRectangles, AreCheckedAgainstBothSurfaces)
{
    const RectCase& c = GetParam();
    ASSERT_EQ(ddtest::fill(m_src, nullptr, 0x777777), DD_OK);
    // Copies, because Blt takes pointers to non-const rectangles and the parameter is const.
    RECT dest = c.dest;
    RECT src = c.src;
    EXPECT_EQ(m_dst->Blt(c.has_dest ? &dest : nullptr, m_src, c.has_src ? &src : nullptr, DDBLT_WAIT, nullptr),
              c.expected);
    // Counts the source colour over all 1200 destination pixels, so a stray write anywhere is
    // noticed, also after a refused call.
    uint32_t drawn = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            drawn += ddtest::pixel(m_dst, x, y) == 0x777777u;
    EXPECT_EQ(drawn != 0, c.draws);
}

// The far edges are exclusive: on the 40x30 destination a right edge of 40 is accepted and 45
// refused. Being empty does not excuse a rectangle from the bounds: { 7, 7, 7, 7 } succeeds
// without drawing, while { 270, 155, 270, 155 } is refused. One empty side is enough to draw
// nothing, even when the other rectangle has an area.
INSTANTIATE_TEST_SUITE_P(Cases, BltRectangles, testing::Values(
    RectCase { "whole_onto_whole", false, {}, false, {}, DD_OK, true },
    RectCase { "inside", true, { 5, 5, 15, 15 }, true, { 0, 0, 10, 10 }, DD_OK, true },
    RectCase { "touching_the_far_edges", true, { 30, 20, 40, 30 }, false, {}, DD_OK, true },
    RectCase { "dest_past_the_right", true, { 35, 0, 45, 10 }, false, {}, DDERR_INVALIDRECT, false },
    RectCase { "dest_left_of_zero", true, { -1, 0, 9, 10 }, false, {}, DDERR_INVALIDRECT, false },
    RectCase { "dest_inverted", true, { 10, 10, 5, 20 }, false, {}, DDERR_INVALIDRECT, false },
    RectCase { "src_past_the_bottom", true, { 0, 0, 10, 10 }, true, { 0, 5, 10, 15 }, DDERR_INVALIDRECT, false },
    RectCase { "src_inverted", true, { 0, 0, 10, 10 }, true, { 5, 0, 0, 10 }, DDERR_INVALIDRECT, false },
    RectCase { "empty_dest_outside", true, { 270, 155, 270, 155 }, true, { 0, 0, 0, 0 }, DDERR_INVALIDRECT, false },
    RectCase { "empty_dest_inside", true, { 7, 7, 7, 7 }, true, { 0, 0, 0, 0 }, DD_OK, false },
    RectCase { "zero_width_dest", true, { 7, 0, 7, 10 }, true, { 0, 0, 10, 10 }, DD_OK, false },
    RectCase { "zero_height_src", true, { 0, 0, 10, 10 }, true, { 0, 3, 10, 3 }, DD_OK, false }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Blits, ColourFillWritesTheRawValueIntoTheRectangle)
{
    // Covers columns 10 and 11 and rows 20 to 22. The checks take two opposite corners, then the
    // first pixel past the right edge and the first below the bottom.
    RECT r { 10, 20, 12, 23 };
    ASSERT_EQ(ddtest::fill(m_dst, &r, 0x00ABCDEF), DD_OK);
    EXPECT_EQ(ddtest::pixel(m_dst, 10, 20), 0xABCDEFu);
    EXPECT_EQ(ddtest::pixel(m_dst, 11, 22), 0xABCDEFu);
    EXPECT_EQ(ddtest::pixel(m_dst, 12, 22), 0u);
    EXPECT_EQ(ddtest::pixel(m_dst, 10, 23), 0u);

    // The first call has a record of the wrong size, the second a fill with no record, and the
    // third neither a fill nor a source.
    DDBLTFX fx = ddtest::fill_fx(1);
    fx.dwSize = 100 + 4;
    EXPECT_EQ(m_dst->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDPARAMS);
    EXPECT_EQ(m_dst->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(m_dst->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPARAMS) << "no source";
}

TEST_F(Blits, KeyedCopyLeavesOutTheSourceKey)
{
    paint_source();
    // Four pixels, columns and rows 4 and 5, painted over the picture. White cannot occur
    // elsewhere in it, as its largest value is 0x090009.
    RECT key_pixel { 4, 4, 6, 6 };
    ASSERT_EQ(ddtest::fill(m_src, &key_pixel, 0xFFFFFF), DD_OK);
    ASSERT_EQ(ddtest::fill(m_dst, nullptr, 0x333333), DD_OK);

    // Without a key set, DDBLT_KEYSRC copies everything.
    RECT d { 0, 0, 10, 10 };
    ASSERT_EQ(m_dst->Blt(&d, m_src, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);
    EXPECT_EQ(ddtest::pixel(m_dst, 4, 4), 0xFFFFFFu);

    // Low and high are equal, so the key is one colour and not a range.
    DDCOLORKEY white { 0xFFFFFF, 0xFFFFFF };
    ASSERT_EQ(m_src->SetColorKey(DDCKEY_SRCBLT, &white), DD_OK);
    // An area the first copy did not touch, so a skipped pixel still shows the 0x333333
    // background. Destination (24, 14) is source (4, 4), which is keyed; (23, 14) is source (3,
    // 4), which is copied.
    d = { 20, 10, 30, 20 };
    ASSERT_EQ(m_dst->Blt(&d, m_src, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);
    EXPECT_EQ(ddtest::pixel(m_dst, 24, 14), 0x333333u);
    EXPECT_EQ(ddtest::pixel(m_dst, 23, 14), 0x030004u);
    EXPECT_EQ(ddtest::pixel(m_dst, 29, 19), 0x090009u);

    // The key only counts when asked for.
    ASSERT_EQ(m_dst->Blt(&d, m_src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(ddtest::pixel(m_dst, 24, 14), 0xFFFFFFu);

    // BltFast has a key flag of its own. At offset (30, 0), destination (34, 4) is the keyed
    // source pixel (4, 4).
    EXPECT_EQ(m_dst->BltFast(30, 0, m_src, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(ddtest::pixel(m_dst, 34, 4), 0x333333u);
    EXPECT_EQ(ddtest::pixel(m_dst, 33, 4), 0x030004u);
}

TEST_F(Blits, DifferentSizesStretchNearestNeighbour)
{
    paint_source();
    // At twice the size each source pixel becomes a 2x2 block: destination (2, 3) reads source (2
    // / 2, 3 / 2), which is (1, 1).
    RECT d { 0, 0, 20, 20 };
    RECT s { 0, 0, 10, 10 };
    ASSERT_EQ(m_dst->Blt(&d, m_src, &s, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(ddtest::pixel(m_dst, 0, 0), 0x000000u);
    EXPECT_EQ(ddtest::pixel(m_dst, 1, 1), 0x000000u);
    EXPECT_EQ(ddtest::pixel(m_dst, 2, 3), 0x010001u);
    EXPECT_EQ(ddtest::pixel(m_dst, 19, 19), 0x090009u);

    // Shrinking a part: every other source column and row.
    d = { 30, 0, 35, 5 };
    ASSERT_EQ(m_dst->Blt(&d, m_src, &s, DDBLT_WAIT, nullptr), DD_OK);
    // Offset (1, 2) in the 5x5 rectangle, doubled, is source (2, 4).
    EXPECT_EQ(ddtest::pixel(m_dst, 31, 2), 0x020004u);
}

TEST_F(Blits, BetweenFormatsIsRefused)
{
    DDSURFACEDESC desc = ddtest::offscreen_desc(10, 10);
    // Without this flag the surface would take the display's format and the masks below would be
    // ignored.
    desc.dwFlags |= DDSD_PIXELFORMAT;
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
    desc.ddpfPixelFormat.dwRGBBitCount = 16;
    desc.ddpfPixelFormat.dwRBitMask = 0xF800;
    desc.ddpfPixelFormat.dwGBitMask = 0x07E0;
    desc.ddpfPixelFormat.dwBBitMask = 0x001F;
    IDirectDrawSurface* wide = create_surface(m_dd, desc);
    EXPECT_EQ(m_dst->Blt(nullptr, wide, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPIXELFORMAT);
    // The 10x10 copy fits at (0, 0), so the format is the only ground for refusing it.
    EXPECT_EQ(m_dst->BltFast(0, 0, wide, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDPIXELFORMAT);
    wide->Release();
}

TEST_F(Blits, BltFastStaysInsideAndRefusesAClipper)
{
    paint_source();
    // 30 + 10 and 20 + 10 land exactly on the far edges; one column further right is refused.
    EXPECT_EQ(m_dst->BltFast(30, 20, m_src, nullptr, DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(ddtest::pixel(m_dst, 39, 29), 0x090009u);
    EXPECT_EQ(m_dst->BltFast(31, 20, m_src, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
    // Read as signed this x is -16, read as unsigned it is far past the right edge; it must be
    // refused either way.
    EXPECT_EQ(m_dst->BltFast(0xFFFFFFF0u, 0, m_src, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDRECT);

    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(m_dd->CreateClipper(0, &clipper, nullptr), DD_OK);
    ASSERT_EQ(m_dst->SetClipper(clipper), DD_OK);
    // The clipper has neither a window nor a list yet. BltFast refuses because a clipper is
    // attached at all, Blt because there is nothing to clip against.
    EXPECT_EQ(m_dst->BltFast(0, 0, m_src, nullptr, DDBLTFAST_WAIT), DDERR_BLTFASTCANTCLIP);
    EXPECT_EQ(m_dst->Blt(nullptr, m_src, nullptr, DDBLT_WAIT, nullptr), DDERR_NOCLIPLIST);
    ASSERT_EQ(m_dst->SetClipper(nullptr), DD_OK);
    EXPECT_EQ(m_dst->SetClipper(nullptr), DDERR_NOCLIPPERATTACHED);
    clipper->Release();
}

TEST_F(Blits, AClipListCutsTheDestinationAndStretchesKeepTheirScale)
{
    paint_source();
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(m_dd->CreateClipper(0, &clipper, nullptr), DD_OK);
    // RGNDATA declares its rectangles as a bare byte buffer; this lays one out directly after the
    // header so that the whole can be cast.
    struct {
        RGNDATAHEADER header;
        RECT rects[1];
    } region {};
    region.header.dwSize = sizeof(RGNDATAHEADER);
    region.header.iType = RDH_RECTANGLES;
    region.header.nCount = 1;
    // Keeps columns 10 to 39 and all 30 rows, so only the left ten columns are cut off.
    region.rects[0] = { 10, 0, 40, 30 };
    ASSERT_EQ(clipper->SetClipList(reinterpret_cast<RGNDATA*>(&region), 0), DD_OK);
    ASSERT_EQ(m_dst->SetClipper(clipper), DD_OK);

    // With a clipper the destination may reach past the surface.
    RECT d { 0, 0, 20, 20 };
    ASSERT_EQ(m_dst->Blt(&d, m_src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(ddtest::pixel(m_dst, 9, 0), 0u) << "clipped away";
    // The scale comes from the uncut rectangle: column 10 reads source column 10 / 2. Fitting the
    // source into the visible part would put column 0 here.
    EXPECT_EQ(ddtest::pixel(m_dst, 10, 0), 0x050000u) << "source column 5 at twice the size";
    EXPECT_EQ(ddtest::pixel(m_dst, 19, 19), 0x090009u);
    // The same size as the source, so (39, 29) is offset (4, 4) and reads source (4, 4).
    d = { 35, 25, 45, 35 };
    ASSERT_EQ(m_dst->Blt(&d, m_src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(ddtest::pixel(m_dst, 39, 29), 0x040004u);
    m_dst->SetClipper(nullptr);
    clipper->Release();
}

TEST_F(Blits, OntoTheWindowedPrimaryOnlyTheClientAreaIsDrawnAndAFrameCounts)
{
    HWND hwnd = create_window(100, 50, 200, 100);
    ASSERT_NE(hwnd, nullptr);
    IDirectDrawSurface* primary = create_surface(m_dd, ddtest::primary_desc());
    DDSURFACEDESC desc = ddtest::offscreen_desc(800, 600);
    IDirectDrawSurface* back = create_surface(m_dd, desc);
    // One flat colour, so the pixels checked later do not depend on how the whole surfaces are
    // scaled onto each other.
    ASSERT_EQ(ddtest::fill(back, nullptr, 0x00FF00), DD_OK);

    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(m_dd->CreateClipper(0, &clipper, nullptr), DD_OK);
    ASSERT_EQ(clipper->SetHWnd(0, hwnd), DD_OK);
    ASSERT_EQ(primary->SetClipper(clipper), DD_OK);

    // Taken before the copy, since only the difference counts: one Blt onto the primary is one
    // frame.
    uint64_t frames = host::frames_presented();
    ASSERT_EQ(primary->Blt(nullptr, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(host::frames_presented(), frames + 1);

    // The client area's corner in screen coordinates. The pixels read below are its first and
    // last, the neighbours to the left and right, and the screen's corner, which must stay
    // undrawn.
    POINT origin { 0, 0 };
    ClientToScreen(hwnd, &origin);
    RECT client {};
    GetClientRect(hwnd, &client);
    const px::Canvas& screen = rt::display().gdi_screen();
    EXPECT_EQ(px::read_pixel(screen, origin.x, origin.y), 0x00FF00u);
    EXPECT_EQ(px::read_pixel(screen, origin.x + client.right - 1, origin.y + client.bottom - 1), 0x00FF00u);
    EXPECT_NE(px::read_pixel(screen, origin.x - 1, origin.y), 0x00FF00u);
    EXPECT_NE(px::read_pixel(screen, origin.x + client.right, origin.y), 0x00FF00u);
    EXPECT_NE(px::read_pixel(screen, 0, 0), 0x00FF00u);

    // A window that covers part of it takes that part away.
    HWND cover = create_window(0, 0, origin.x + 10, origin.y + 10);
    ASSERT_EQ(ddtest::fill(back, nullptr, 0x0000FF), DD_OK);
    ASSERT_EQ(primary->Blt(nullptr, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_NE(px::read_pixel(screen, origin.x + 5, origin.y + 5), 0x0000FFu);
    EXPECT_EQ(px::read_pixel(screen, origin.x + 15, origin.y + 5), 0x0000FFu);

    DWORD size = 0;
    // With no buffer the call only reports the bytes needed. A client area missing one corner
    // takes at least two rectangles to describe.
    ASSERT_EQ(clipper->GetClipList(nullptr, nullptr, &size), DD_OK);
    EXPECT_GE(size, sizeof(RGNDATAHEADER) + 2 * sizeof(RECT));
    EXPECT_EQ(clipper->SetClipList(nullptr, 0), DDERR_CLIPPERISUSINGHWND);
    DestroyWindow(cover);
    clipper->Release();
    back->Release();
    primary->Release();
}

}
