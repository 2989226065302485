// The scene: where the logo and the orbiter are drawn on each frame, how they are keyed, and
// that the angle moves only on rendered frames.
#include "program_fixture.h"

namespace program_test {
namespace {

// Starts each test with a window and a device but no bitmaps and no sprites. A test writes the
// bitmaps it wants before its first DrawScene, since that is when the sprites load.
class Scene : public ProgramTest {
protected:
    // A fatal failure in here, even inside start_windowed, makes googletest skip the test body.
    void SetUp() override
    {
        ProgramTest::SetUp();
        start_windowed();
    }
    // Both bitmaps, small enough that no position below is clipped.
    void write_bitmaps(bool logo = true, bool orbiter = true)
    {
        if (logo)
            write_file("dx.bmp", bmp24(20, 20, test_pixel));
        if (orbiter)
            write_file("tarnovel.bmp", bmp24(20, 20, test_pixel));
    }
    // The top-left corners of this frame's blits, in drawing order.
    std::vector<POINT> corners(const TraceMark& mark)
    {
        std::vector<POINT> out;
        for (const Blit& blit : blits_since(mark))
            out.push_back({ blit.dest.left, blit.dest.top });
        return out;
    }
};

// One position on the circle: the angle the frame is drawn with and the orbiter's expected
// top-left corner.
struct OrbitCase {
    const char* name;
    int angle; // drawn on this frame
    POINT orbiter;
};

// googletest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const OrbitCase& c, std::ostream* out) { *out << c.name; }

class SceneOrbit : public Scene, public testing::WithParamInterface<OrbitCase> {};

TEST_P(SceneOrbit, PlacesTheOrbiterByTheTruncatedCircle)
{
    const OrbitCase& c = GetParam();
    write_bitmaps();
    CreateScene();
    DrawScene(); // the first draw loads both sprites
    // DrawScene steps the angle before it draws, so this sets the step before: 90 starts from 89,
    // and 0 starts from 359 to go through the wrap.
    g_nAngle = (c.angle + 359) % 360;

    TraceMark mark;
    DrawScene();
    std::vector<POINT> drawn = corners(mark);
    ASSERT_EQ(drawn.size(), 2u);
    // On the 800x600 screen the logo sits at 400 - 130 and 300 - 145, whatever the angle.
    EXPECT_EQ(drawn[0].x, 270);
    EXPECT_EQ(drawn[0].y, 155);
    EXPECT_EQ(drawn[1].x, c.orbiter.x);
    EXPECT_EQ(drawn[1].y, c.orbiter.y);
    EXPECT_EQ(g_nAngle, c.angle);
}

// The circle has radius 200 around (313, 265), and the sum is truncated, not the offset. Don't
// recompute rows with exact degrees: at 359 that gives 265 - 3.49, truncated to 261, where the
// program gives 260.
INSTANTIATE_TEST_SUITE_P(Angles, SceneOrbit, testing::Values(
    OrbitCase { "first_frame", 1, { 512, 268 } },
    OrbitCase { "quarter", 90, { 313, 464 } },
    OrbitCase { "half", 180, { 113, 265 } },
    OrbitCase { "three_quarters", 270, { 312, 65 } },
    OrbitCase { "last_step", 359, { 512, 260 } },
    OrbitCase { "back_to_zero", 0, { 513, 265 } }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Scene, CreatesTwoSpritesWithoutReadingAFile)
{
    TraceMark mark;
    CreateScene();
    EXPECT_EQ(mark.count("LoadImageA"), 0);
    ASSERT_NE(g_pLogo, nullptr);
    ASSERT_NE(g_pOrbiter, nullptr);
    EXPECT_STREQ(g_pLogo->m_szFileName, "dx.bmp");
    EXPECT_EQ(g_pLogo->m_crColorKey, 0x00FFFFFFu);
    EXPECT_STREQ(g_pOrbiter->m_szFileName, "tarnovel.bmp");
    EXPECT_EQ(g_pOrbiter->m_crColorKey, 0u);
    // Still empty because the size comes from the bitmap, which has not been read.
    EXPECT_EQ(g_pLogo->m_rcSource, (RECT { 0, 0, 0, 0 }));
    ASSERT_EQ(g_DDHolder.m_Holders.GetCount(), 2);
    EXPECT_EQ(g_DDHolder.m_Holders.GetAt(0), g_pLogo);
    EXPECT_EQ(g_DDHolder.m_Holders.GetAt(1), g_pOrbiter);
}

TEST_F(Scene, LogoIsKeyedAndTheOrbiterIsOpaque)
{
    write_bitmaps();
    CreateScene();
    DrawScene();
    TraceMark mark;
    DrawScene();
    std::vector<Blit> blits = blits_since(mark);
    ASSERT_EQ(blits.size(), 2u);
    EXPECT_EQ(blits[0].source, traced(g_pLogo->m_Tiles.GetAt(0)->m_pSurface));
    // The two sprites' flags differ only in bit 0x8000, which marks the keyed draw.
    EXPECT_EQ(blits[0].flags, "0x1008000");
    EXPECT_EQ(blits[0].src, (RECT { 0, 0, 20, 20 }));
    EXPECT_EQ(blits[1].source, traced(g_pOrbiter->m_Tiles.GetAt(0)->m_pSurface));
    EXPECT_EQ(blits[1].flags, "0x1000000");
    // The orbiter's black key is set on its surface all the same.
    DDCOLORKEY key { 1, 1 };
    // The key starts at 1, so a 0 here must have been written by the call.
    EXPECT_EQ(g_pOrbiter->m_Tiles.GetAt(0)->m_pSurface->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, 0u);
}

TEST_F(Scene, FollowsTheRightAndBottomOfTheScreenRectangle)
{
    write_bitmaps();
    CreateScene();
    DrawScene();
    // Left and top are set to 100 to show that they play no part: the centre is 1001 / 2 = 500,
    // not half the width of 901.
    g_DDHolder.SetScreenRect(100, 100, 1001, 701);
    g_nAngle = 89;
    TraceMark mark;
    DrawScene();
    std::vector<POINT> drawn = corners(mark);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].x, 500 - 130) << "1001 halves to 500";
    EXPECT_EQ(drawn[0].y, 350 - 145);
    EXPECT_EQ(drawn[1].x, 500 - 87);
    EXPECT_EQ(drawn[1].y, 350 - 35 + 199) << "200 sin(90 steps) truncates to 199";
}

TEST_F(Scene, MissingBitmapDrawsOnlyTheOther)
{
    write_bitmaps(false, true);
    CreateScene();
    DrawScene();
    TraceMark mark;
    DrawScene();
    std::vector<Blit> blits = blits_since(mark);
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].flags, "0x1000000");
    // Only the logo is asked for again; the orbiter loaded on the first draw. The failed load does
    // not hold back the angle, which reaches 2 after two draws.
    EXPECT_EQ(mark.count("LoadImageA"), 1) << "the logo is tried again";
    EXPECT_EQ(g_nAngle, 2);
}

TEST_F(Scene, AngleMovesOnlyOnRenderedFrames)
{
    write_bitmaps();
    CreateScene();
    // Waiting messages would use up turns of the loop below, and three turns would then give fewer
    // than three frames.
    drain_queue();
    MSG msg {};
    g_bActive = TRUE;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(RunLoopOnce(&msg));
    EXPECT_EQ(g_nAngle, 3);
    // WA_ACTIVE with a nonzero high word means minimized, so the flag drops and the 50 turns below
    // draw nothing.
    WndProc(g_hWnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), 0);
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(RunLoopOnce(&msg));
    EXPECT_EQ(g_nAngle, 3) << "minimized";
    g_nAngle = 359;
    g_bActive = TRUE;
    ASSERT_TRUE(RunLoopOnce(&msg));
    EXPECT_EQ(g_nAngle, 0);
}

TEST_F(Scene, DeleteSceneDeletesBothSpritesAndTheirTiles)
{
    write_bitmaps();
    CreateScene();
    DrawScene();
    TraceMark mark;
    DeleteScene();
    EXPECT_EQ(g_pLogo, nullptr);
    EXPECT_EQ(g_pOrbiter, nullptr);
    EXPECT_EQ(g_DDHolder.m_Holders.GetCount(), 0);
    // One surface for each 20x20 bitmap. Calling traced() on a surface after the mark would add a
    // Release and break this count.
    EXPECT_EQ(mark.count("IDirectDrawSurface::Release"), 2);
    DeleteScene(); // a second call finds nothing
}

}
}
