// Drawing a sprite: every tile clamped to the source rectangle, mapped, clipped to the screen
// rectangle and blitted, read back from the Blt lines of the trace.
#include "program_fixture.h"

namespace program_test {
namespace {

// Draws sprites through g_DDHolder.Draw and compares the Blt calls left in the trace with expected
// pairs of rectangles. Blitted holds one such pair, and its operators let gtest compare and print
// whole vectors of them. A test builds a sprite, usually from hand-made tiles, takes a TraceMark,
// draws, and has the calls since that mark turned back into rectangles. The mark must be taken
// after the set-up and before the draw, since it bounds what is read. Vectors are compared element
// by element, so the order of the tiles counts too.
struct Blitted {
    RECT dest, src;
};
bool operator==(const Blitted& a, const Blitted& b) { return a.dest == b.dest && a.src == b.src; }
std::ostream& operator<<(std::ostream& out, const Blitted& b) { return out << b.dest << " <- " << b.src; }

// The tiles and the source are in bitmap coordinates, x and y in screen coordinates, and each
// expected src is relative to its own tile: column 100 of k_wide is column 0 of its second tile.
struct DrawCase {
    const char* name;
    RECT sprite_source;
    std::vector<RECT> tiles;
    int x, y;
    // When left equals right, as in an empty rectangle, the sprite's own source is drawn instead.
    RECT source;
    double scale;
    // An empty vector means no Blt at all, which is not the same as one Blt with an empty
    // rectangle.
    std::vector<Blitted> blits;
};

void PrintTo(const DrawCase& c, std::ostream* out) { *out << c.name; }

const RECT k_logo = { 0, 0, 260, 290 };
const std::vector<RECT> k_logo_tile = { { 0, 0, 260, 290 } };
const RECT k_wide = { 0, 0, 150, 50 };
// The seam at 100 and the narrower second tile make a mix-up of bitmap and tile coordinates show
// in the numbers.
const std::vector<RECT> k_wide_tiles = { { 0, 0, 100, 50 }, { 100, 0, 150, 50 } };

class SpriteDraw : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        start_windowed();
        // The expected clipping in the table is worked out against this rectangle.
        ASSERT_EQ(g_DDHolder.m_rcScreen, (RECT { 0, 0, 800, 600 }));
    }
    // A sprite with tiles made by hand, each with a surface of its size, so any layout can be
    // drawn; its file does not exist and is never needed, as the list is never empty.
    CDDSurfaceHolder* sprite_with_tiles(const RECT& source, const std::vector<RECT>& tiles)
    {
        CDDSurfaceHolder* sprite = g_DDHolder.CreateSurfaceHolder("unused.bmp", source, CLR_INVALID);
        for (const RECT& rc : tiles) {
            DDSURFACEDESC desc {};
            desc.dwSize = sizeof(desc);
            desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
            // The surface is only as large as its tile, so the tile 100 to 150 gets a surface 50
            // wide, addressed from 0.
            desc.dwWidth = rc.right - rc.left;
            desc.dwHeight = rc.bottom - rc.top;
            desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
            LPDIRECTDRAWSURFACE surface = nullptr;
            EXPECT_EQ(g_DDHolder.GetDirectDraw()->CreateSurface(&desc, &surface, nullptr), DD_OK);
            // The reference from CreateSurface goes to the list entry and is not released here.
            sprite->m_Tiles.Append(new CDDSurfaceList(surface, rc));
        }
        return sprite;
    }
    std::vector<Blitted> sprite_blits(const TraceMark& mark)
    {
        std::vector<Blitted> out;
        for (const Blit& blit : blits_since(mark)) {
            // Sprites must land on the back buffer, not directly on the primary.
            EXPECT_EQ(blit.target, traced(g_DDHolder.m_pBackBuffer));
            out.push_back({ blit.dest, blit.src });
        }
        return out;
    }
};

class SpriteDrawTable : public SpriteDraw, public testing::WithParamInterface<DrawCase> {};

TEST_P(SpriteDrawTable, BlitsTheClippedPartOfEveryTile)
{
    const DrawCase& c = GetParam();
    CDDSurfaceHolder* sprite = sprite_with_tiles(c.sprite_source, c.tiles);
    // Passed in place of the const row, so that a change made by Draw to its caller's rectangle
    // would be noticed below.
    RECT caller = c.source;
    TraceMark mark;
    EXPECT_TRUE(g_DDHolder.Draw(sprite, c.x, c.y, caller, c.scale, FALSE));
    EXPECT_EQ(sprite_blits(mark), c.blits);
    EXPECT_EQ(caller, c.source);
    // Clamping must not shrink the stored source, or the next draw would start from the reduced
    // one.
    EXPECT_EQ(sprite->m_rcSource, c.sprite_source);
}

// Clipping on screen is carried back to the source by dividing by the scale and truncating. At x =
// -7 and scale 1.5 the logo spans -7 to 383; the 7 lost columns give 7 / 1.5 = 4.67, so the source
// starts at 4. A rectangle that becomes inverted is dropped (at x = 900, left 900 exceeds right
// 800), while one that is merely empty is still blitted (at x = 800). In the last row 0x7FFFFF00 +
// 260 exceeds the largest int by 5, so the sum needs a wider type.
INSTANTIATE_TEST_SUITE_P(Cases, SpriteDrawTable, testing::Values(
    DrawCase { "inside", k_logo, k_logo_tile, 270, 155, {}, 1.0, { { { 270, 155, 530, 445 }, { 0, 0, 260, 290 } } } },
    DrawCase { "off_left_and_top", k_logo, k_logo_tile, -100, -50, {}, 1.0,
               { { { 0, 0, 160, 240 }, { 100, 50, 260, 290 } } } },
    DrawCase { "off_right_and_bottom", k_logo, k_logo_tile, 700, 500, {}, 1.0,
               { { { 700, 500, 800, 600 }, { 0, 0, 100, 100 } } } },
    DrawCase { "wholly_off_screen", k_logo, k_logo_tile, 900, 155, {}, 1.0, {} },
    DrawCase { "wholly_above", k_logo, k_logo_tile, 100, -400, {}, 1.0, {} },
    DrawCase { "touching_the_right_edge", k_logo, k_logo_tile, 800, 0, {}, 1.0,
               { { { 800, 0, 800, 290 }, { 0, 0, 0, 290 } } } },
    DrawCase { "scale_two_over_two_tiles", k_wide, k_wide_tiles, 500, 10, {}, 2.0,
               { { { 500, 10, 700, 110 }, { 0, 0, 100, 50 } }, { { 700, 10, 800, 110 }, { 0, 0, 50, 50 } } } },
    DrawCase { "scale_two_cut_at_the_right", k_wide, k_wide_tiles, 700, 10, {}, 2.0,
               { { { 700, 10, 800, 110 }, { 0, 0, 50, 50 } } } },
    DrawCase { "source_across_two_tiles", k_wide, k_wide_tiles, 0, 0, { 90, 10, 130, 40 }, 1.0,
               { { { 0, 0, 10, 30 }, { 90, 10, 100, 40 } }, { { 10, 0, 40, 30 }, { 0, 10, 30, 40 } } } },
    DrawCase { "fractional_scale_cut_at_the_left", k_logo, k_logo_tile, -7, 0, {}, 1.5,
               { { { 0, 0, 383, 435 }, { 4, 0, 260, 290 } } } },
    DrawCase { "source_larger_than_the_bitmap", k_logo, k_logo_tile, 100, 100, { -10, -10, 270, 300 }, 1.0,
               { { { 110, 110, 370, 400 }, { 0, 0, 260, 290 } } } },
    DrawCase { "source_beside_the_bitmap", k_logo, k_logo_tile, 0, 0, { 300, 0, 400, 100 }, 1.0, {} },
    DrawCase { "left_equal_to_right_means_the_sprite_source", k_logo, k_logo_tile, 270, 155, { 5, 0, 5, 100 }, 1.0,
               { { { 270, 155, 530, 445 }, { 0, 0, 260, 290 } } } },
    DrawCase { "top_equal_to_bottom_is_used_as_it_comes", k_logo, k_logo_tile, 270, 155, { 0, 5, 100, 5 }, 1.0,
               { { { 270, 155, 370, 155 }, { 0, 5, 100, 5 } } } },
    DrawCase { "half_scale_truncates_each_tile", k_wide, k_wide_tiles, 0, 0, {}, 0.5,
               { { { 0, 0, 50, 25 }, { 0, 0, 100, 50 } }, { { 50, 0, 75, 25 }, { 0, 0, 50, 50 } } } },
    DrawCase { "far_off_screen_does_not_overflow", k_logo, k_logo_tile, 0x7FFFFF00, -0x7FFFFF00, {}, 1.0, {} }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SpriteDraw, KeyFlagChoosesTheBlitFlags)
{
    CDDSurfaceHolder* sprite = sprite_with_tiles(k_logo, k_logo_tile);
    TraceMark mark;
    g_DDHolder.Draw(sprite, 0, 0, RECT {}, 1.0, TRUE);
    g_DDHolder.Draw(sprite, 0, 0, RECT {}, 1.0, FALSE);
    std::vector<Blit> blits = blits_since(mark);
    ASSERT_EQ(blits.size(), 2u);
    // The two values differ only in 0x8000, so the key argument changes that bit and nothing else.
    EXPECT_EQ(blits[0].flags, "0x1008000");
    EXPECT_EQ(blits[0].source, traced(sprite->m_Tiles.GetAt(0)->m_pSurface));
    EXPECT_EQ(blits[1].flags, "0x1000000");
    std::vector<Call> calls = mark.calls("IDirectDrawSurface::Blt");
    EXPECT_EQ(calls[0].args[5], "NULL") << "no effects record";
}

TEST_F(SpriteDraw, ScaleOfZeroOrBelowDrawsNothing)
{
    CDDSurfaceHolder* sprite = sprite_with_tiles(k_logo, k_logo_tile);
    TraceMark mark;
    // A scale that leaves nothing to draw counts as success, unlike a bitmap that cannot be
    // loaded.
    EXPECT_TRUE(g_DDHolder.Draw(sprite, 0, 0, RECT {}, 0.0, FALSE));
    EXPECT_TRUE(g_DDHolder.Draw(sprite, 0, 0, RECT {}, -1.0, FALSE));
    EXPECT_TRUE(blits_since(mark).empty());
}

TEST_F(SpriteDraw, TileWithoutSurfaceAndHolderWithoutBackBufferAreSkipped)
{
    CDDSurfaceHolder* sprite = sprite_with_tiles(k_wide, k_wide_tiles);
    // Released before the pointer is cleared, because afterwards nothing would refer to the
    // surface.
    sprite->m_Tiles.GetAt(1)->m_pSurface->Release();
    sprite->m_Tiles.GetAt(1)->m_pSurface = nullptr;
    TraceMark one;
    EXPECT_TRUE(g_DDHolder.Draw(sprite, 0, 0, RECT {}, 1.0, FALSE));
    EXPECT_EQ(sprite_blits(one).size(), 1u);

    LPDIRECTDRAWSURFACE back = g_DDHolder.m_pBackBuffer;
    // Only the pointer is hidden; the surface lives on in back and is put back before the last
    // check, so that the holder can still release it.
    g_DDHolder.m_pBackBuffer = nullptr;
    TraceMark none;
    EXPECT_TRUE(g_DDHolder.Draw(sprite, 0, 0, RECT {}, 1.0, FALSE));
    g_DDHolder.m_pBackBuffer = back;
    EXPECT_TRUE(blits_since(none).empty());
}

TEST_F(SpriteDraw, FirstDrawLoadsAndShowsNothingTheNextDrawsTheWholeBitmap)
{
    write_file("logo.bmp", bmp24(260, 290, test_pixel));
    CDDSurfaceHolder* sprite = g_DDHolder.CreateSurfaceHolder("logo.bmp", RECT {}, RGB(255, 255, 255));
    TraceMark first;
    EXPECT_TRUE(g_DDHolder.Draw(sprite, 270, 155, RECT {}, 1.0, TRUE));
    EXPECT_EQ(first.count("LoadImageA"), 1);
    // The sprite was created with an empty rectangle, so the call that loads the bitmap still
    // draws an empty source: one blit of no size at 270, 155.
    EXPECT_EQ(sprite_blits(first), (std::vector<Blitted> { { { 270, 155, 270, 155 }, { 0, 0, 0, 0 } } }));

    TraceMark second;
    EXPECT_TRUE(g_DDHolder.Draw(sprite, 270, 155, RECT {}, 1.0, TRUE));
    // The tiles are kept after the first load, so the file is not read again.
    EXPECT_EQ(second.count("LoadImageA"), 0);
    EXPECT_EQ(sprite_blits(second), (std::vector<Blitted> { { { 270, 155, 530, 445 }, { 0, 0, 260, 290 } } }));
}

TEST_F(SpriteDraw, MissingBitmapIsFalseWithoutABlitOnEveryCall)
{
    CDDSurfaceHolder* sprite = g_DDHolder.CreateSurfaceHolder("absent.bmp", RECT {}, CLR_INVALID);
    TraceMark mark;
    EXPECT_FALSE(g_DDHolder.Draw(sprite, 0, 0, RECT {}, 1.0, FALSE));
    EXPECT_FALSE(g_DDHolder.Draw(sprite, 0, 0, RECT {}, 1.0, FALSE));
    EXPECT_TRUE(blits_since(mark).empty());
    // A failed load is not remembered: both draws try the file again.
    EXPECT_EQ(mark.count("LoadImageA"), 2);
}

TEST_F(SpriteDraw, FailingBlitDoesNotStopTheOtherTiles)
{
    CDDSurfaceHolder* sprite = sprite_with_tiles(k_wide, k_wide_tiles);
    // The 1 picks the first Blt, which is that of the first tile.
    w32test::inject_fault("IDirectDrawSurface::Blt", 1);
    TraceMark mark;
    EXPECT_TRUE(g_DDHolder.Draw(sprite, 0, 0, RECT {}, 1.0, FALSE));
    // The trace lists the failed call as well, so two lines show that the second tile was still
    // tried.
    EXPECT_EQ(sprite_blits(mark).size(), 2u);
}

}
}
