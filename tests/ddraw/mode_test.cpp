// Cooperative levels, display-mode changes, the loss and restoring of surfaces, and the
// desktop mode coming back when the object that changed it goes.
#include "dd_helpers.h"

namespace {

using ddtest::Platform;

// Checks which cooperative levels are accepted, then how display-mode changes act on the screen,
// the window and the surfaces. The parameterised rows cover flags and window handles; the
// DisplayMode fixture supplies a window and an object but leaves the level to each test, because a
// mode can only be set in exclusive mode. Results are read both from the returned codes and from
// rt::display(), the state all DirectDraw objects share. That sharing is why one object's mode
// change loses another's surfaces, and why releasing the object that set the mode restores the
// desktop.
struct LevelCase {
    const char* name;
    DWORD flags;
    enum { Window, NoWindow, StaleWindow } window;
    HRESULT expected;
};

void PrintTo(const LevelCase& c, std::ostream* out) { *out << c.name; }

// Platform already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class CooperativeLevel : public Platform, public testing::WithParamInterface<LevelCase> {};

TEST_P(CooperativeLevel, ChecksFlagsAndWindow)
{
    const LevelCase& c = GetParam();
    HWND hwnd = create_window(0, 0, 800, 600);
    if (c.window == LevelCase::NoWindow)
        hwnd = nullptr;
    // The handle keeps its old value, so it is non-null but no longer names a window.
    if (c.window == LevelCase::StaleWindow)
        DestroyWindow(hwnd);
    IDirectDraw2* dd = create_dd();
    EXPECT_EQ(dd->SetCooperativeLevel(hwnd, c.flags), c.expected);
    dd->Release();
}

// Together the rows state the rule: either DDSCL_NORMAL alone, or exclusive and full-screen as a
// pair. The pair needs a window, the normal level does not, but a handle that is given must be
// live.
INSTANTIATE_TEST_SUITE_P(Cases, CooperativeLevel, testing::Values(
    LevelCase { "normal", DDSCL_NORMAL, LevelCase::Window, DD_OK },
    LevelCase { "normal_without_window", DDSCL_NORMAL, LevelCase::NoWindow, DD_OK },
    LevelCase { "exclusive_full_screen", DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN, LevelCase::Window, DD_OK },
    LevelCase { "as_the_program_starts", DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_NOWINDOWCHANGES,
                LevelCase::Window, DD_OK },
    LevelCase { "exclusive_alone", DDSCL_EXCLUSIVE, LevelCase::Window, DDERR_INVALIDPARAMS },
    LevelCase { "full_screen_alone", DDSCL_FULLSCREEN, LevelCase::Window, DDERR_INVALIDPARAMS },
    LevelCase { "normal_and_exclusive", DDSCL_NORMAL | DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN, LevelCase::Window,
                DDERR_INVALIDPARAMS },
    LevelCase { "no_level", 0, LevelCase::Window, DDERR_INVALIDPARAMS },
    LevelCase { "exclusive_without_window", DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN, LevelCase::NoWindow,
                DDERR_INVALIDPARAMS },
    LevelCase { "destroyed_window", DDSCL_NORMAL, LevelCase::StaleWindow, DDERR_INVALIDPARAMS }),
    [](const auto& row) { return std::string(row.param.name); });

class DisplayMode : public Platform {
protected:
    void SetUp() override
    {
        Platform::SetUp();
        m_window = create_window(0, 0, 800, 600);
        m_dd = create_dd();
    }
    HWND m_window = nullptr;
    IDirectDraw2* m_dd = nullptr;
};

TEST_F(DisplayMode, OnlyOneObjectIsExclusive)
{
    ASSERT_EQ(m_dd->SetCooperativeLevel(m_window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    IDirectDraw2* other = create_dd();
    EXPECT_EQ(other->SetCooperativeLevel(m_window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DDERR_EXCLUSIVEMODEALREADYSET);
    // The normal level stays open to other objects while one is exclusive.
    EXPECT_EQ(other->SetCooperativeLevel(m_window, DDSCL_NORMAL), DD_OK);
    // Releasing the holder gives up exclusive mode, so the same request that failed above now
    // succeeds.
    m_dd->Release();
    EXPECT_EQ(other->SetCooperativeLevel(m_window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    other->Release();
}

TEST_F(DisplayMode, NeedsExclusiveModeAndAListedMode)
{
    ASSERT_EQ(m_dd->SetCooperativeLevel(m_window, DDSCL_NORMAL), DD_OK);
    EXPECT_EQ(m_dd->SetDisplayMode(640, 480, 16, 0, 0), DDERR_NOEXCLUSIVEMODE);
    ASSERT_EQ(m_dd->SetCooperativeLevel(m_window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    // Near misses, each wrong in one value only: width 641, depth 15, then a rate of 75 that the
    // default machine does not list for this mode.
    EXPECT_EQ(m_dd->SetDisplayMode(641, 480, 16, 0, 0), DDERR_INVALIDMODE);
    EXPECT_EQ(m_dd->SetDisplayMode(640, 480, 15, 0, 0), DDERR_INVALIDMODE);
    EXPECT_EQ(m_dd->SetDisplayMode(640, 480, 16, 75, 0), DDERR_INVALIDMODE);
    // The refused calls must leave the desktop mode untouched.
    EXPECT_EQ(rt::display().mode().width, 800);
    EXPECT_EQ(m_dd->SetDisplayMode(640, 480, 16, 60, 0), DD_OK);
    EXPECT_EQ(rt::display().mode().width, 640);
    EXPECT_EQ(rt::display().mode().format(), px::Format::Rgb565);
}

TEST_F(DisplayMode, AFullScreenWindowIsResizedToTheNewScreen)
{
    ASSERT_EQ(m_dd->SetCooperativeLevel(m_window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(m_dd->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
    RECT rect {};
    GetWindowRect(m_window, &rect);
    EXPECT_EQ(rect.right - rect.left, 640);
    EXPECT_EQ(rect.bottom - rect.top, 480);
    // create_window() clears the log, so messages from earlier tests are not counted here.
    EXPECT_GE(ddtest::window_log().size_messages, 1);

    // Without window changes the window stays as it is.
    ASSERT_EQ(m_dd->SetCooperativeLevel(m_window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_NOWINDOWCHANGES), DD_OK);
    ASSERT_EQ(m_dd->SetDisplayMode(320, 240, 32, 0, 0), DD_OK);
    GetWindowRect(m_window, &rect);
    // The screen is now 320 wide while the window keeps the 640 it got from the previous mode
    // change.
    EXPECT_EQ(rect.right - rect.left, 640);
}

TEST_F(DisplayMode, LosesEverySurfaceUntilRestored)
{
    ASSERT_EQ(m_dd->SetCooperativeLevel(m_window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    // A second object at the normal level that never touches the mode, to show that its surfaces
    // are lost as well.
    IDirectDraw2* bystander = create_dd();
    ASSERT_EQ(bystander->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    IDirectDrawSurface* theirs = create_surface(bystander, ddtest::offscreen_desc(8, 8));
    // Made while the screen is 800x600, which decides below when it can be restored.
    IDirectDrawSurface* primary = create_surface(m_dd, ddtest::primary_desc());
    IDirectDrawSurface* tile = create_surface(m_dd, ddtest::offscreen_desc(8, 8));
    ASSERT_EQ(ddtest::fill(tile, nullptr, 0x123456), DD_OK);

    // Only the size changes, the depth stays at 32, so the tile's pixel can later be read back in
    // the same format.
    ASSERT_EQ(m_dd->SetDisplayMode(640, 480, 32, 0, 0), DD_OK);
    for (IDirectDrawSurface* s : { theirs, primary, tile }) {
        EXPECT_EQ(s->IsLost(), DDERR_SURFACELOST);
        EXPECT_EQ(ddtest::fill(s, nullptr, 0), DDERR_SURFACELOST);
        HDC dc = nullptr;
        EXPECT_EQ(s->GetDC(&dc), DDERR_SURFACELOST);
    }
    // The helper returns this marker when Lock fails, and it cannot be mistaken for the 0x123456
    // stored in the tile.
    EXPECT_EQ(ddtest::pixel(tile, 0, 0), 0xDEADBEEF) << "Lock fails on a lost surface";

    // Off-screen memory comes back as it was; the primary only fits a screen of its size.
    EXPECT_EQ(tile->Restore(), DD_OK);
    EXPECT_EQ(tile->IsLost(), DD_OK);
    EXPECT_EQ(ddtest::pixel(tile, 0, 0), 0x123456u);
    EXPECT_EQ(primary->Restore(), DDERR_WRONGMODE);
    EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST);

    ASSERT_EQ(m_dd->RestoreDisplayMode(), DD_OK);
    EXPECT_EQ(rt::display().mode().width, 800);
    EXPECT_EQ(tile->IsLost(), DDERR_SURFACELOST) << "going back is a mode change too";
    // The screen is 800x600x32 again, the mode the primary was made in, so the call refused above
    // now succeeds.
    EXPECT_EQ(primary->Restore(), DD_OK);
    EXPECT_EQ(ddtest::fill(primary, nullptr, 0x00FF00), DD_OK);
    // Shows that the restored primary is tied to the real screen memory and not to a separate
    // copy.
    EXPECT_EQ(px::read_pixel(rt::display().gdi_screen(), 10, 10), 0x00FF00u);

    theirs->Release();
    bystander->Release();
    tile->Release();
    primary->Release();
}

TEST_F(DisplayMode, IsUndoneWhenTheObjectGoes)
{
    ASSERT_EQ(m_dd->SetCooperativeLevel(m_window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    // Differs from the desktop in both size and depth, so the checks after the release see each of
    // them return.
    ASSERT_EQ(m_dd->SetDisplayMode(1024, 768, 8, 0, 0), DD_OK);
    EXPECT_EQ(rt::display().mode().bits, 8);
    // create_dd() keeps only this one interface, so this is the last reference and the object goes
    // here, undoing its mode.
    EXPECT_EQ(m_dd->Release(), 0u);
    EXPECT_EQ(rt::display().mode().width, 800);
    EXPECT_EQ(rt::display().mode().bits, 32);
    RECT rect {};
    GetWindowRect(m_window, &rect);
    EXPECT_EQ(rect.right - rect.left, 800) << "the full-screen window follows the screen back";
    // The log shows the window was told of its new size through WM_SIZE as well as being resized.
    EXPECT_EQ(ddtest::window_log().last_width, 800);
}

TEST_F(DisplayMode, IDirectDrawTakesTheThreeArgumentForm)
{
    IDirectDraw* dd1 = nullptr;
    // Another interface on the same object. Its SetDisplayMode lacks the refresh rate and flags
    // that the IDirectDraw2 form takes.
    ASSERT_EQ(m_dd->QueryInterface(IID_IDirectDraw, reinterpret_cast<void**>(&dd1)), DD_OK);
    ASSERT_EQ(dd1->SetCooperativeLevel(m_window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    EXPECT_EQ(dd1->SetDisplayMode(512, 384, 16), DD_OK);
    EXPECT_EQ(rt::display().mode().width, 512);
    // m_dd still holds the object, so the 512x384 mode stays until the platform is reset.
    dd1->Release();
}

}
