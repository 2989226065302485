// Flip chains: attachments, flips that trade memory while the interfaces keep their roles,
// pacing to the refresh rate on the virtual clock, and returning the screen to GDI.
#include "dd_helpers.h"

#include "w32/host.h"

namespace {

using ddtest::Platform;

// Drives a primary surface with one back buffer through flips, mode changes and release in
// exclusive 640x480x16. SetUp depends on its order: window, DirectDraw object, exclusive level,
// mode, and only then the surfaces, because a mode change needs exclusive mode and loses surfaces
// that already exist. The tests compare pixels read through the surfaces with what the display
// shows and what the GDI screen holds, so both sides of a flip are seen. Whatever a test does not
// release is left to the platform reset in TearDown.
class FlipChain : public Platform {
protected:
    void SetUp() override
    {
        // Must run first, since it resets the platform that the window and the DirectDraw object
        // then live on.
        Platform::SetUp();
        m_window = create_window(0, 0, 800, 600);
        m_dd = create_dd();
        ASSERT_EQ(m_dd->SetCooperativeLevel(m_window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
        ASSERT_EQ(m_dd->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
        // One back buffer gives a chain of two, so every second flip brings the first arrangement
        // back.
        m_front = create_surface(m_dd, ddtest::primary_desc(1));
        DDSCAPS caps { DDSCAPS_BACKBUFFER };
        ASSERT_EQ(m_front->GetAttachedSurface(&caps, &m_back), DD_OK);
    }

    HWND m_window = nullptr;
    IDirectDraw2* m_dd = nullptr;
    IDirectDrawSurface* m_front = nullptr;
    IDirectDrawSurface* m_back = nullptr;
};

TEST_F(FlipChain, TheBackBufferIsAttachedInTheDisplayFormat)
{
    DDSURFACEDESC desc = ddtest::sized_desc();
    ASSERT_EQ(m_back->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, 640u);
    EXPECT_EQ(desc.dwHeight, 480u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 16u);
    EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_BACKBUFFER);

    DDSCAPS none { DDSCAPS_OVERLAY };
    // Starts at a valid surface so that the null check below proves the failed search cleared it.
    IDirectDrawSurface* found = m_back;
    EXPECT_EQ(m_front->GetAttachedSurface(&none, &found), DDERR_NOTFOUND);
    EXPECT_EQ(found, nullptr);
    // Only the front buffer can start a flip, even though the back buffer belongs to the same
    // chain.
    EXPECT_EQ(m_back->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
}

TEST_F(FlipChain, FlipTradesMemoryAndTheInterfacesKeepTheirRoles)
{
    // Two different fills let the trade be followed: the front reads 0x1111, then 0x2222 after one
    // flip, then 0x1111 again after the second.
    ASSERT_EQ(ddtest::fill(m_front, nullptr, 0x1111), DD_OK);
    ASSERT_EQ(ddtest::fill(m_back, nullptr, 0x2222), DD_OK);
    uint64_t frames = host::frames_presented();
    ASSERT_EQ(m_front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(host::frames_presented(), frames + 1);
    // Read before any Lock: the host sees the fill the back buffer was given.
    EXPECT_EQ(px::read_pixel(rt::display().front(), 0, 0), 0x2222u) << "the host shows the new front buffer";
    EXPECT_EQ(ddtest::pixel(m_front, 0, 0), 0x2222u);
    EXPECT_EQ(ddtest::pixel(m_back, 0, 0), 0x1111u);
    // The GDI screen keeps its memory and its old pixels; after one flip that memory serves as the
    // back buffer.
    EXPECT_EQ(px::read_pixel(rt::display().gdi_screen(), 0, 0), 0x1111u);

    ASSERT_EQ(m_front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(ddtest::pixel(m_front, 0, 0), 0x1111u);
    // Compares addresses, not pixels: the second flip puts the GDI screen's own memory in front
    // again.
    EXPECT_EQ(&rt::display().front(), &rt::display().gdi_screen());
}

TEST_F(FlipChain, FlipsArePacedToTheRefreshRate)
{
    ASSERT_EQ(m_front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    uint64_t first = rt::now_ms();
    // Too soon for the next vertical blank: without waiting the flip is refused, with
    // waiting the virtual clock moves to the blank.
    EXPECT_EQ(m_front->Flip(nullptr, 0), DDERR_WASSTILLDRAWING);
    // A refused flip must not move the clock, or a caller that polls would see time jump.
    EXPECT_EQ(rt::now_ms(), first);
    ASSERT_EQ(m_front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    uint64_t second = rt::now_ms();
    EXPECT_GT(second, first);
    // A frame at 60 Hz lasts about 16.7 ms, so in whole milliseconds the gap is at most 17.
    EXPECT_LE(second - first, 17u);
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(m_front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    // Sixty frames at 60 Hz take 1000 ms. The bounds would catch a frame time rounded on each
    // flip: 60 * 16 gives 960 and 60 * 17 gives 1020.
    EXPECT_GE(rt::now_ms() - second, 990u);
    EXPECT_LE(rt::now_ms() - second, 1001u);

    // Once a frame's time has passed, the flip goes at once.
    rt::wait_until_ms(rt::now_ms() + 50);
    EXPECT_EQ(m_front->Flip(nullptr, 0), DD_OK);
}

TEST_F(FlipChain, FlipToGdiSurfaceShowsTheDisplayMemoryAgain)
{
    ASSERT_EQ(ddtest::fill(m_back, nullptr, 0x2222), DD_OK);
    ASSERT_EQ(m_front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    // Without this the test would prove nothing, since the GDI screen might already be in front.
    ASSERT_NE(&rt::display().front(), &rt::display().gdi_screen());
    ASSERT_EQ(m_dd->FlipToGDISurface(), DD_OK);
    EXPECT_EQ(&rt::display().front(), &rt::display().gdi_screen());
    EXPECT_EQ(ddtest::pixel(m_front, 0, 0), px::read_pixel(rt::display().gdi_screen(), 0, 0));
}

TEST_F(FlipChain, AModeChangeLosesTheChainAndRestoreBringsItBack)
{
    ASSERT_EQ(m_front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    ASSERT_EQ(m_dd->SetDisplayMode(800, 600, 32, 0, 0), DD_OK);
    EXPECT_EQ(m_front->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(m_back->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(m_front->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
    // The chain was made for 640x480x16 and cannot come back while the screen is 800x600x32.
    EXPECT_EQ(m_back->Restore(), DDERR_WRONGMODE);

    ASSERT_EQ(m_dd->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
    EXPECT_EQ(m_back->Restore(), DD_OK) << "restoring any buffer restores the chain";
    EXPECT_EQ(m_front->IsLost(), DD_OK);
    ASSERT_EQ(ddtest::fill(m_front, nullptr, 0x4321), DD_OK);
    // One flip came before the loss, yet after restoring, the front buffer writes to the GDI
    // screen again.
    EXPECT_EQ(px::read_pixel(rt::display().gdi_screen(), 5, 5), 0x4321u);
    EXPECT_EQ(m_front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
}

TEST_F(FlipChain, OnlyAFlipChainFlips)
{
    IDirectDrawSurface* plain = create_surface(m_dd, ddtest::offscreen_desc(8, 8));
    EXPECT_EQ(plain->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
    // The override target must be a member of the chain; the next line names the back buffer and
    // succeeds.
    EXPECT_EQ(m_front->Flip(plain, DDFLIP_WAIT), DDERR_INVALIDPARAMS);
    EXPECT_EQ(m_front->Flip(m_back, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(m_front->Flip(nullptr, DDFLIP_EVEN), DDERR_INVALIDPARAMS);
    DDSURFACEDESC desc = ddtest::sized_desc();
    // While any buffer of the chain is locked its memory cannot be traded, so the flip reports
    // busy until Unlock.
    ASSERT_EQ(m_back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(m_front->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACEBUSY);
    m_back->Unlock(nullptr);
    plain->Release();
}

TEST_F(FlipChain, ReleasingTheFrontReleasesTheChain)
{
    EXPECT_EQ(m_back->Release(), 0u);
    EXPECT_EQ(m_front->Release(), 0u);
    EXPECT_EQ(rt::strict_violations(), 0);
    // Looks for surfaces only, because m_dd is still held and may rightly appear in the report.
    EXPECT_EQ(leak_report().find("surface#"), std::string::npos);
    testing::internal::CaptureStderr();
    // The pointer is stale by now: the call is answered with an error and counted as one
    // violation, with its message kept out of the test output.
    EXPECT_EQ(m_back->IsLost(), DDERR_INVALIDOBJECT);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(rt::strict_violations(), 1);
}

}
