// Sprites: lazy loading, the cutting into tiles, reloading after release and loss, and how
// a sprite enters and leaves its owner's list.
#include "program_fixture.h"

#include <cstring>
#include <set>

namespace program_test {
namespace {

// Sprites are made through g_DDHolder, and GetTiles() then does the work: it loads the file on
// demand, cuts the source into tiles and makes a surface for each when there is a device. The
// parameterised suite checks the cut; the Sprite tests count traced calls to show when a load
// happens, when it is repeated and what is released. They share the global g_DDHolder, whose
// screen rectangle sets the tile size and whose m_Holders lists the sprites. A mark has to be made
// before the calls it counts, and a fault injected before the load it should hit.
struct TilingCase {
    const char* name;
    int screen_width, screen_height;
    int bitmap_width, bitmap_height;
    RECT source;
    RECT source_after;
    std::vector<RECT> tiles;
};

void PrintTo(const TilingCase& c, std::ostream* out) { *out << c.name; }

class SpriteTiling : public ProgramTest, public testing::WithParamInterface<TilingCase> {};

TEST_P(SpriteTiling, CutsTheSourceIntoScreenSizedTiles)
{
    const TilingCase& c = GetParam();
    start_windowed();
    write_file("picture.bmp", bmp24(c.bitmap_width, c.bitmap_height, test_pixel));
    // Has to come before GetTiles(), because the tile size is taken from the screen rectangle at
    // the moment of the cut.
    g_DDHolder.SetScreenRect(0, 0, c.screen_width, c.screen_height);
    CDDSurfaceHolder* sprite = g_DDHolder.CreateSurfaceHolder("picture.bmp", c.source, CLR_INVALID);
    ASSERT_NE(sprite, nullptr);

    const CDDTileList& tiles = sprite->GetTiles();
    // The source is read after GetTiles() because loading replaces one whose left equals its right
    // by the whole bitmap: { 5, 0, 5, 100 } has become { 0, 0, 100, 80 } by now.
    EXPECT_EQ(sprite->m_rcSource, c.source_after);
    std::vector<RECT> cut;
    for (int i = 0; i < tiles.GetCount(); ++i)
        cut.push_back(tiles.GetAt(i)->m_rcTile);
    EXPECT_EQ(cut, c.tiles);

    for (int i = 0; i < tiles.GetCount(); ++i) {
        const CDDSurfaceList* tile = tiles.GetAt(i);
        ASSERT_NE(tile->m_pSurface, nullptr) << "tile " << i;
        DDSURFACEDESC desc {};
        desc.dwSize = sizeof(desc);
        ASSERT_EQ(tile->m_pSurface->GetSurfaceDesc(&desc), DD_OK);
        EXPECT_EQ(desc.dwWidth, static_cast<DWORD>(tile->m_rcTile.right - tile->m_rcTile.left)) << "tile " << i;
        EXPECT_EQ(desc.dwHeight, static_cast<DWORD>(tile->m_rcTile.bottom - tile->m_rcTile.top)) << "tile " << i;
    }
}

// Tiles of one pixel, row by row. A 2x2 bitmap needs 3x3 of them, since the cut runs one pixel
// past the right and bottom edges.
std::vector<RECT> unit_tiles(int columns, int rows)
{
    std::vector<RECT> tiles;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            tiles.push_back({ x, y, x + 1, y + 1 });
    return tiles;
}

// Tiles start one pixel less than a screen apart, so neighbours share a pixel, and the cut ends
// one pixel past the source. In nine_tiles the lefts are 0, 319 and 638, and the last tile stops
// at 700 + 1. A start equal to the source's right edge still makes a tile, which is why
// one_pixel_short has one from 799 to 800. On a one-pixel screen that step would be 0, so the
// tiles move by 1 instead. Equal top and bottom do not select the whole bitmap, unlike equal left
// and right.
INSTANTIATE_TEST_SUITE_P(Cases, SpriteTiling, testing::Values(
    TilingCase { "small_bitmap", 800, 600, 100, 80, {}, { 0, 0, 100, 80 }, { { 0, 0, 101, 81 } } },
    TilingCase { "nine_tiles", 320, 200, 700, 450, {}, { 0, 0, 700, 450 },
                 { { 0, 0, 320, 200 }, { 319, 0, 639, 200 }, { 638, 0, 701, 200 },
                   { 0, 199, 320, 399 }, { 319, 199, 639, 399 }, { 638, 199, 701, 399 },
                   { 0, 398, 320, 451 }, { 319, 398, 639, 451 }, { 638, 398, 701, 451 } } },
    TilingCase { "screen_sized", 800, 600, 800, 600, {}, { 0, 0, 800, 600 },
                 { { 0, 0, 800, 600 }, { 799, 0, 801, 600 }, { 0, 599, 800, 601 }, { 799, 599, 801, 601 } } },
    TilingCase { "one_pixel_short", 800, 600, 799, 599, {}, { 0, 0, 799, 599 },
                 { { 0, 0, 800, 600 }, { 799, 0, 800, 600 }, { 0, 599, 800, 600 }, { 799, 599, 800, 600 } } },
    TilingCase { "part_of_the_bitmap", 800, 600, 400, 300, { 100, 50, 300, 250 }, { 100, 50, 300, 250 },
                 { { 100, 50, 301, 251 } } },
    TilingCase { "source_past_the_bitmap", 320, 200, 1000, 100, { 500, 0, 900, 100 }, { 500, 0, 900, 100 },
                 { { 500, 0, 820, 101 }, { 819, 0, 901, 101 } } },
    TilingCase { "left_equal_to_right", 800, 600, 100, 80, { 5, 0, 5, 100 }, { 0, 0, 100, 80 },
                 { { 0, 0, 101, 81 } } },
    TilingCase { "top_equal_to_bottom", 800, 600, 100, 80, { 0, 0, 100, 0 }, { 0, 0, 100, 0 },
                 { { 0, 0, 101, 1 } } },
    TilingCase { "one_pixel_screen", 1, 1, 2, 2, {}, { 0, 0, 2, 2 }, unit_tiles(3, 3) },
    TilingCase { "two_pixel_screen", 2, 2, 2, 2, {}, { 0, 0, 2, 2 },
                 { { 0, 0, 2, 2 }, { 1, 0, 3, 2 }, { 2, 0, 3, 2 }, { 0, 1, 2, 3 }, { 1, 1, 3, 3 }, { 2, 1, 3, 3 },
                   { 0, 2, 2, 3 }, { 1, 2, 3, 3 }, { 2, 2, 3, 3 } } },
    TilingCase { "screen_without_size", 0, 0, 10, 10, {}, { 0, 0, 10, 10 }, {} }),
    [](const auto& row) { return std::string(row.param.name); });

class Sprite : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        start_windowed();
    }
    // The raw first pixel of a surface of the 32-bit desktop.
    static uint32_t first_pixel(LPDIRECTDRAWSURFACE surface)
    {
        DDSURFACEDESC desc {};
        desc.dwSize = sizeof(desc);
        // The failure value has a non-zero top byte, which the mask below removes from a real
        // pixel, so a failed Lock cannot pass for a colour.
        if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
            return 0xDEADBEEF;
        uint32_t value;
        std::memcpy(&value, desc.lpSurface, sizeof(value));
        surface->Unlock(nullptr);
        return value & 0x00FFFFFF;
    }
};

TEST_F(Sprite, ReadsNothingUntilItsTilesAreAskedFor)
{
    write_file("picture.bmp", bmp24(400, 300, test_pixel));
    TraceMark mark;
    CDDSurfaceHolder* sprite = g_DDHolder.CreateSurfaceHolder("picture.bmp", RECT {}, CLR_INVALID);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(mark.count("LoadImageA"), 0);
    // An empty source stays empty here, because the bitmap's size is not known before the load.
    EXPECT_EQ(sprite->m_rcSource, (RECT { 0, 0, 0, 0 }));
    EXPECT_EQ(sprite->m_pOwner, &g_DDHolder);
    EXPECT_EQ(sprite->m_crColorKey, CLR_INVALID);
    EXPECT_STREQ(sprite->m_szFileName, "picture.bmp");
    ASSERT_EQ(g_DDHolder.m_Holders.GetCount(), 1);
    EXPECT_EQ(g_DDHolder.m_Holders.GetAt(0), sprite);

    TraceMark load;
    sprite->GetTiles();
    std::vector<std::string> order;
    // Calls outside this set, such as the blit into the tile, are left out of the order. DeleteDC
    // has to come before DeleteObject, because GDI does not delete a bitmap that is still selected
    // into a DC.
    const std::set<std::string> steps = { "LoadImageA", "GetObjectA", "SetRect", "CreateCompatibleDC", "SelectObject",
                                          "IDirectDraw2::CreateSurface", "DeleteDC", "DeleteObject" };
    for (const Call& call : load.calls())
        if (steps.count(call.name))
            order.push_back(call.name);
    EXPECT_EQ(order, (std::vector<std::string> { "LoadImageA", "GetObjectA", "SetRect", "CreateCompatibleDC",
                                                 "SelectObject", "IDirectDraw2::CreateSurface", "DeleteDC",
                                                 "DeleteObject" }));
    // 0x2010 is LR_CREATEDIBSECTION | LR_LOADFROMFILE, and the zero sizes ask for the bitmap's own
    // size.
    std::vector<Call> image = load.calls("LoadImageA");
    EXPECT_EQ(image[0].args, (std::vector<std::string> { "NULL", "\"picture.bmp\"", "0x0", "0", "0", "0x2010" }));
    EXPECT_EQ(load.calls("CreateCompatibleDC")[0].args[0], "NULL");
}

TEST_F(Sprite, TileHoldsTheBitmapFromItsCorner)
{
    write_file("picture.bmp", bmp24(400, 300, test_pixel));
    CDDSurfaceHolder* sprite = g_DDHolder.CreateSurfaceHolder("picture.bmp", RECT { 100, 50, 300, 250 }, CLR_INVALID);
    ASSERT_EQ(sprite->GetTiles().GetCount(), 1);
    // The tile's pixel (0, 0) has to be the bitmap's pixel (100, 50), since the blit starts at the
    // tile's corner in bitmap coordinates.
    EXPECT_EQ(first_pixel(sprite->m_Tiles.GetAt(0)->m_pSurface), test_pixel(100, 50));
}

TEST_F(Sprite, MissingFileLeavesNoTilesAndIsTriedOnEveryCall)
{
    CDDSurfaceHolder* sprite = g_DDHolder.CreateSurfaceHolder("absent.bmp", RECT {}, CLR_INVALID);
    TraceMark mark;
    EXPECT_EQ(sprite->GetTiles().GetCount(), 0);
    EXPECT_FALSE(sprite->Load());
    EXPECT_EQ(sprite->GetTiles().GetCount(), 0);
    // Three attempts: two GetTiles() calls, which load again because the list is still empty, and
    // the direct Load(). They stop at LoadImageA, so no DC is made and the source keeps its zeros.
    EXPECT_EQ(mark.count("LoadImageA"), 3);
    EXPECT_EQ(mark.count("CreateCompatibleDC"), 0);
    EXPECT_EQ(sprite->m_rcSource, (RECT { 0, 0, 0, 0 }));

    // A file that is not a bitmap fails the same way.
    write_file("absent.bmp", { 'n', 'o', 't', ' ', 'a', ' ', 'b', 'm', 'p' });
    EXPECT_EQ(sprite->GetTiles().GetCount(), 0);
}

TEST_F(Sprite, LoadedSpriteCostsOneIsLostOfItsFirstTile)
{
    write_file("wide.bmp", bmp24(900, 10, test_pixel));
    CDDSurfaceHolder* sprite = g_DDHolder.CreateSurfaceHolder("wide.bmp", RECT {}, CLR_INVALID);
    ASSERT_EQ(sprite->GetTiles().GetCount(), 2);
    LPDIRECTDRAWSURFACE first = sprite->m_Tiles.GetAt(0)->m_pSurface;

    TraceMark mark;
    EXPECT_EQ(sprite->GetTiles().GetCount(), 2);
    std::vector<Call> lost = mark.calls("IDirectDrawSurface::IsLost");
    // The 900-pixel bitmap gives two tiles, and the first surface answers for both: one IsLost
    // call decides whether the file is read again.
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].args[0], traced(first));
    EXPECT_EQ(mark.count("LoadImageA"), 0);
}

TEST_F(Sprite, LostSurfacesAreRebuiltFromTheFile)
{
    write_file("wide.bmp", bmp24(900, 10, test_pixel));
    CDDSurfaceHolder* sprite = g_DDHolder.CreateSurfaceHolder("wide.bmp", RECT {}, CLR_INVALID);
    ASSERT_EQ(sprite->GetTiles().GetCount(), 2);
    // A mode change loses every surface.
    ASSERT_TRUE(g_DDHolder.SetupMode(640, 480, 32, TRUE));
    // Confirms that the mode change did lose the surface; otherwise the reload counted below would
    // prove nothing.
    ASSERT_EQ(sprite->m_Tiles.GetAt(0)->m_pSurface->IsLost(), DDERR_SURFACELOST);

    TraceMark mark;
    const CDDTileList& tiles = sprite->GetTiles();
    EXPECT_EQ(mark.count("LoadImageA"), 1);
    EXPECT_EQ(mark.count("IDirectDrawSurface::Restore"), 2) << "one per new tile surface, none for the lost ones";
    ASSERT_EQ(tiles.GetCount(), 2) << "cut for the 640-pixel screen";
    EXPECT_EQ(tiles.GetAt(0)->m_rcTile, (RECT { 0, 0, 640, 11 }));
    EXPECT_EQ(tiles.GetAt(0)->m_pSurface->IsLost(), DD_OK);
}

TEST_F(Sprite, TilesWithoutSurfacesWaitForADevice)
{
    write_file("picture.bmp", bmp24(50, 40, test_pixel));
    CDDSurfaceHolder* sprite = g_DDHolder.CreateSurfaceHolder("picture.bmp", RECT {}, CLR_INVALID);
    g_DDHolder.ReleaseAll();

    TraceMark without;
    ASSERT_EQ(sprite->GetTiles().GetCount(), 1);
    EXPECT_EQ(sprite->m_Tiles.GetAt(0)->m_pSurface, nullptr);
    EXPECT_EQ(without.count("IDirectDraw2::CreateSurface"), 0);
    // The load without a device still cut the source, so the list is not empty. A null surface
    // leads to another load once a device exists, as the last part of this test shows.
    EXPECT_EQ(sprite->GetTiles().GetCount(), 1);
    EXPECT_EQ(without.count("LoadImageA"), 1) << "no reload while there is no device";
    EXPECT_EQ(without.count("IDirectDrawSurface::IsLost"), 0);

    ASSERT_TRUE(g_DDHolder.Initialize(nullptr, g_hWnd));
    ASSERT_TRUE(g_DDHolder.SetupMode(800, 600, 16, FALSE));
    TraceMark with;
    ASSERT_EQ(sprite->GetTiles().GetCount(), 1);
    EXPECT_EQ(with.count("LoadImageA"), 1);
    EXPECT_NE(sprite->m_Tiles.GetAt(0)->m_pSurface, nullptr);
}

TEST_F(Sprite, FailedTileSurfaceStillMakesATile)
{
    write_file("wide.bmp", bmp24(900, 10, test_pixel));
    CDDSurfaceHolder* sprite = g_DDHolder.CreateSurfaceHolder("wide.bmp", RECT {}, CLR_INVALID);
    // The count starts at the injection: the first tile's CreateSurface succeeds and the second's
    // fails.
    w32test::inject_fault("IDirectDraw2::CreateSurface", 2);
    ASSERT_EQ(sprite->GetTiles().GetCount(), 2);
    EXPECT_NE(sprite->m_Tiles.GetAt(0)->m_pSurface, nullptr);
    EXPECT_EQ(sprite->m_Tiles.GetAt(1)->m_pSurface, nullptr);
    TraceMark mark;
    sprite->ReleaseTiles();
    // The null surface is passed over, yet both tiles leave the list.
    EXPECT_EQ(mark.count("IDirectDrawSurface::Release"), 1);
    EXPECT_EQ(sprite->m_Tiles.GetCount(), 0);
}

// The files need not exist, since nothing here asks for tiles. Deleting the middle sprite first
// shows that the gap is closed in order: c moves from index 2 to 1.
TEST_F(Sprite, DeletingRemovesExactlyItsOwnEntry)
{
    CDDSurfaceHolder* a = g_DDHolder.CreateSurfaceHolder("a.bmp", RECT {}, CLR_INVALID);
    CDDSurfaceHolder* b = g_DDHolder.CreateSurfaceHolder("b.bmp", RECT {}, CLR_INVALID);
    CDDSurfaceHolder* c = g_DDHolder.CreateSurfaceHolder("c.bmp", RECT {}, CLR_INVALID);
    ASSERT_EQ(g_DDHolder.m_Holders.GetCount(), 3);
    delete b;
    ASSERT_EQ(g_DDHolder.m_Holders.GetCount(), 2);
    EXPECT_EQ(g_DDHolder.m_Holders.GetAt(0), a);
    EXPECT_EQ(g_DDHolder.m_Holders.GetAt(1), c);
    delete a;
    ASSERT_EQ(g_DDHolder.m_Holders.GetCount(), 1);
    EXPECT_EQ(g_DDHolder.m_Holders.GetAt(0), c);
}

TEST_F(Sprite, DeletedSpritesAreNotReachedByReleaseAll)
{
    write_file("picture.bmp", bmp24(50, 40, test_pixel));
    CDDSurfaceHolder* a = g_DDHolder.CreateSurfaceHolder("picture.bmp", RECT {}, CLR_INVALID);
    CDDSurfaceHolder* b = g_DDHolder.CreateSurfaceHolder("picture.bmp", RECT {}, CLR_INVALID);
    a->GetTiles();
    b->GetTiles();
    TraceMark deleting;
    delete a;
    delete b;
    // The two sprites have a surface each, even with the same file, and deleting them releases
    // both. An entry left in m_Holders would point at freed memory when ReleaseAll() runs.
    EXPECT_EQ(deleting.count("IDirectDrawSurface::Release"), 2);
    TraceMark mark;
    g_DDHolder.ReleaseAll();
    EXPECT_EQ(mark.count("IDirectDrawSurface::Release"), 2) << "the back buffer and the primary only";
}

TEST_F(Sprite, SetupCutsALongNameAndStoresTheRest)
{
    std::string name(300, 'n');
    CDDSurfaceHolder* sprite = g_DDHolder.CreateSurfaceHolder(name.c_str(), RECT { -1, -2, 3, 4 }, 0x00123456);
    ASSERT_NE(sprite, nullptr);
    // MAX_PATH is 260, so 259 characters are kept and the last place holds the terminator.
    EXPECT_EQ(std::strlen(sprite->m_szFileName), static_cast<size_t>(MAX_PATH - 1));
    EXPECT_EQ(std::string(sprite->m_szFileName), name.substr(0, MAX_PATH - 1));
    EXPECT_EQ(sprite->m_rcSource, (RECT { -1, -2, 3, 4 })) << "the field after the name is intact";
    EXPECT_EQ(sprite->m_crColorKey, 0x00123456u);

    // The longest name that fits whole. Setup() can be called again on a live sprite and replaces
    // its name and key.
    std::string exact(MAX_PATH - 1, 'e');
    EXPECT_TRUE(sprite->Setup(exact.c_str(), RECT { 0, 0, 1, 1 }, CLR_INVALID));
    EXPECT_EQ(std::string(sprite->m_szFileName), exact);
    EXPECT_EQ(sprite->m_crColorKey, CLR_INVALID);
}

}
}
