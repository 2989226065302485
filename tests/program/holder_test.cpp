// The device holder: device creation and its failures, the order of release, windowed and
// full-screen set-up with every failure, clearing, presenting and the helpers of the dialogs.
#include "program_fixture.h"

#include <algorithm>

namespace program_test {
namespace {

// Drives the device holder through creation, set-up, frame steps and release, and checks both its
// fields and the DirectDraw calls in the trace. The usual path is open_window, Initialize for the
// DirectDraw object, then SetupMode for the surfaces; start_windowed gives the tests a holder
// already set up. Two parameter tables inject one failure at a time and state what must remain
// afterwards. Faults are injected before the call they should hit, and a TraceMark separates the
// calls under test from earlier ones. Trace names of objects are collected while the pointers are
// still valid, because release clears or destroys them.
const GUID k_second_device = { 0x5C1E1A2Bu, 0x3D4F, 0x4A6B, { 0x8C, 0x9D, 0x0E, 0x1F, 0x2A, 0x3B, 0x4C, 0x5D } };
GUID g_failing_device = { 0x0BADD00Du, 0x1111, 0x2222, { 1, 2, 3, 4, 5, 6, 7, 8 } };

// Default passes a null GUID to Initialize, Second an existing device, and Failing the extra
// device that machine_config adds.
enum class Device { Default, Second, Failing };

// The two flags mark how far Initialize got: creation comes first, then the second interface, then
// the cooperative level. A later failure therefore leaves more of the holder changed.
struct InitializeCase {
    const char* name;
    Device device;
    const char* fault;
    BOOL result;
    bool got_past_creation; // the window is recorded and the rectangle set
    // Stays false when QueryInterface fails, because the level is set through the second
    // interface.
    bool level_requested;
};

void PrintTo(const InitializeCase& c, std::ostream* out) { *out << c.name; }

class HolderInitialize : public ProgramTest, public testing::WithParamInterface<InitializeCase> {
protected:
    // Copies a working device and changes its identity and its outcome, so that creation is the
    // one thing that fails. It is appended, which leaves the default devices at their indexes.
    rt::MachineConfig machine_config() override
    {
        rt::MachineConfig config = rt::default_machine();
        rt::DeviceInfo failing = config.devices[1];
        failing.guid = g_failing_device;
        failing.description = "Broken Card";
        failing.fails_to_create = true;
        config.devices.push_back(failing);
        return config;
    }
};

TEST_P(HolderInitialize, KeepsOnlyWhatSucceeded)
{
    const InitializeCase& c = GetParam();
    open_window();
    const RECT before = { 1, 2, 3, 4 };
    // A made-up handle that differs from g_hWnd, so that a window left alone can be told from one
    // that was recorded. It is only compared.
    HWND other = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x07001234));
    g_DDHolder.m_rcScreen = before;
    g_DDHolder.m_hWnd = other;
    if (c.fault)
        w32test::inject_fault(c.fault);
    // Initialize gets the address of this local copy. For Default the value is unused, since null
    // is passed instead.
    GUID device = c.device == Device::Second ? k_second_device : g_failing_device;

    TraceMark mark;
    BOOL ok = g_DDHolder.Initialize(c.device == Device::Default ? nullptr : &device, g_hWnd);

    EXPECT_EQ(ok, c.result);
    EXPECT_EQ(g_DDHolder.m_pDD != nullptr, c.result == TRUE);
    EXPECT_EQ(g_DDHolder.GetDirectDraw(), g_DDHolder.m_pDD);
    // The window and the rectangle are stored right after creation, so they change even when a
    // later step fails and m_pDD ends up null.
    EXPECT_EQ(g_DDHolder.GetHWnd(), c.got_past_creation ? g_hWnd : other);
    EXPECT_EQ(g_DDHolder.m_rcScreen, (c.got_past_creation ? RECT { 0, 0, 800, 600 } : before));
    // Surfaces are the business of SetupMode.
    EXPECT_EQ(g_DDHolder.m_pPrimary, nullptr);

    std::vector<Call> levels = mark.calls("IDirectDraw2::SetCooperativeLevel");
    // ASSERT rather than EXPECT, because the next lines index the vector.
    ASSERT_EQ(levels.size(), c.level_requested ? 1u : 0u);
    if (c.level_requested) {
        EXPECT_EQ(levels[0].args[1], traced(g_hWnd));
        EXPECT_EQ(levels[0].args[2], "0x15");
    }
    // The first interface goes whatever QueryInterface answered; the second goes when its
    // level is refused.
    EXPECT_EQ(mark.count("IDirectDraw::Release"), c.got_past_creation ? 1 : 0);
    EXPECT_EQ(mark.count("IDirectDraw2::Release"), c.level_requested && !c.result ? 1 : 0);
    // Initialize fails silently and leaves any message to its caller.
    EXPECT_EQ(mark.count("MessageBoxA"), 0);
}

// Take no_second_interface: creation succeeds, so the window and rectangle are set; QueryInterface
// fails, so no level is requested; the first interface is released once and m_pDD stays null.
INSTANTIATE_TEST_SUITE_P(Paths, HolderInitialize, testing::Values(
    InitializeCase { "default_device", Device::Default, nullptr, TRUE, true, true },
    InitializeCase { "second_device", Device::Second, nullptr, TRUE, true, true },
    InitializeCase { "device_that_cannot_be_created", Device::Failing, nullptr, FALSE, false, false },
    InitializeCase { "create_fails", Device::Default, "DirectDrawCreate", FALSE, false, false },
    InitializeCase { "no_second_interface", Device::Default, "IDirectDraw::QueryInterface", FALSE, true, false },
    InitializeCase { "level_refused", Device::Default, "IDirectDraw2::SetCooperativeLevel", FALSE, true, true }),
    [](const auto& row) { return std::string(row.param.name); });

class Holder : public ProgramTest {};

TEST_F(Holder, InitializePassesTheDeviceGuidOn)
{
    open_window();
    GUID device = k_second_device;
    TraceMark mark;
    ASSERT_TRUE(g_DDHolder.Initialize(&device, g_hWnd));
    std::vector<Call> create = mark.calls("DirectDrawCreate");
    ASSERT_EQ(create.size(), 1u);
    std::string guid;
    // Writes the GUID as the trace does, so that the two can be compared as text.
    rt::format_arg(guid, &k_second_device);
    EXPECT_EQ(create[0].args[0], guid);
    EXPECT_EQ(create[0].args[2], "NULL");
}

TEST_F(Holder, ReleaseAllGoesFromTheSpritesToTheDirectDrawObject)
{
    start_windowed();
    write_file("wide.bmp", bmp24(900, 10, test_pixel));
    CDDSurfaceHolder* sprite = g_DDHolder.CreateSurfaceHolder("wide.bmp", RECT {}, CLR_INVALID);
    // GetTiles loads the bitmap on demand, whereas m_Tiles shows the list as it stands. Two tiles
    // are wanted so that their order of release is covered as well.
    ASSERT_EQ(sprite->GetTiles().GetCount(), 2);
    // Surfaces go before the DirectDraw object that created them, and sprites before the buffers
    // they are drawn to.
    std::vector<std::string> expected = { traced(sprite->m_Tiles.GetAt(0)->m_pSurface),
                                          traced(sprite->m_Tiles.GetAt(1)->m_pSurface),
                                          traced(g_DDHolder.m_pBackBuffer), traced(g_DDHolder.m_pPrimary),
                                          traced(g_DDHolder.m_pDD) };

    TraceMark mark;
    g_DDHolder.ReleaseAll();
    std::vector<std::string> released;
    // Nine is the length of "::Release". Comparing the end of the name picks that method on every
    // interface, and args[0] is the object it was called on.
    for (const Call& call : mark.calls())
        if (call.name.size() > 9 && call.name.compare(call.name.size() - 9, 9, "::Release") == 0)
            released.push_back(call.args[0]);
    // Equality of the whole vectors also rules out a second release of the same object.
    EXPECT_EQ(released, expected);
    EXPECT_EQ(sprite->m_Tiles.GetCount(), 0);
    EXPECT_EQ(g_DDHolder.m_Holders.GetCount(), 1) << "the sprite stays listed";
    // The window and rectangle outlive the device, so a later set-up can go on using them.
    EXPECT_EQ(g_DDHolder.m_hWnd, g_hWnd);
    EXPECT_EQ(g_DDHolder.m_rcScreen, (RECT { 0, 0, 800, 600 }));

    TraceMark again;
    g_DDHolder.ReleaseAll();
    EXPECT_TRUE(again.lines().empty()) << "nothing is left to release";

    // Rebuilt on the new device when next drawn.
    ASSERT_TRUE(g_DDHolder.Initialize(nullptr, g_hWnd));
    // The tiles need a DirectDraw object again, so both set-up calls come before GetTiles.
    ASSERT_TRUE(g_DDHolder.SetupMode(800, 600, 16, FALSE));
    EXPECT_EQ(sprite->GetTiles().GetCount(), 2);
    EXPECT_NE(sprite->m_Tiles.GetAt(0)->m_pSurface, nullptr);
}

TEST_F(Holder, DestructionReleasesTheDeviceButTouchesNoSprite)
{
    open_window();
    write_file("small.bmp", bmp24(8, 8, test_pixel));
    CDDSurfaceHolder* sprite = nullptr;
    std::vector<std::string> expected;
    std::string tile;
    TraceMark mark;
    {
        // A local holder, so that its destructor runs at the closing brace while the trace is
        // still being read.
        CDDirectDrawHolder holder;
        ASSERT_TRUE(holder.Initialize(nullptr, g_hWnd));
        ASSERT_TRUE(holder.SetupMode(800, 600, 16, FALSE));
        sprite = holder.CreateSurfaceHolder("small.bmp", RECT {}, CLR_INVALID);
        ASSERT_EQ(sprite->GetTiles().GetCount(), 1);
        tile = traced(sprite->m_Tiles.GetAt(0)->m_pSurface);
        expected = { traced(holder.m_pBackBuffer), traced(holder.m_pPrimary), traced(holder.m_pDD) };
        // Taken last in the scope, because Initialize itself releases an interface that must not
        // be counted.
        mark = TraceMark();
    }
    std::vector<std::string> released;
    for (const Call& call : mark.calls())
        if (call.name.find("::Release") != std::string::npos)
            released.push_back(call.args[0]);
    // The sprite's tile is absent from the list: the destructor releases the holder's own objects
    // only.
    EXPECT_EQ(released, expected);
    EXPECT_EQ(sprite->m_Tiles.GetCount(), 1) << "the sprite keeps its tiles";

    // The sprite outlived its owner only for this test: it must not look for its list.
    sprite->m_pOwner = nullptr;
    TraceMark tiles;
    // The sprite owns its tiles, so deleting it must release the surface that the holder left
    // alone.
    delete sprite;
    ASSERT_EQ(tiles.count("IDirectDrawSurface::Release"), 1);
    EXPECT_EQ(tiles.calls("IDirectDrawSurface::Release")[0].args[0], tile);
}

TEST_F(Holder, DestructionWithoutADeviceReleasesNothing)
{
    CDDSurfaceHolder* sprite = nullptr;
    TraceMark mark;
    {
        CDDirectDrawHolder holder;
        // The file is never written, and creating the sprite does not look for it.
        sprite = holder.CreateSurfaceHolder("none.bmp", RECT {}, CLR_INVALID);
        mark = TraceMark();
    }
    EXPECT_TRUE(mark.lines().empty());
    // The owner has been destroyed, so the link is cut before the sprite's destructor can follow
    // it.
    sprite->m_pOwner = nullptr;
    delete sprite;
}

// SetupMode: what every failure leaves behind. Message boxes are failed by fault so that
// they answer at once; their lines in the trace still show text, caption, owner and style.
enum class Screen { Untouched, Window, Mode640, Desktop };

// The columns after the fault say what the holder must own once SetupMode has returned. A result
// of TRUE does not promise all the surfaces: full_screen_no_back_buffer succeeds without a back
// buffer.
struct SetupCase {
    const char* name;
    BOOL full_screen;
    const char* fault;
    // Picks the call that fails. In a windowed set-up 1 hits the CreateSurface of the primary and
    // 2 that of the back buffer.
    int occurrence;
    // Runs ReleaseAll after Initialize, which clears the DirectDraw object but keeps the window.
    bool without_directdraw;
    BOOL result;
    const char* message; // as the trace writes it, UTF-8; null for none
    // The first three are about the holder's pointers; clipper is about what the primary has
    // attached.
    bool directdraw, primary, back_buffer, clipper;
    Screen screen;
};

void PrintTo(const SetupCase& c, std::ostream* out) { *out << c.name; }

class HolderSetupMode : public ProgramTest, public testing::WithParamInterface<SetupCase> {};

TEST_P(HolderSetupMode, LeavesWhatTheTableSays)
{
    const SetupCase& c = GetParam();
    open_window();
    // Gives the window a rectangle of its own: 10 + 300 and 20 + 200 make the right and bottom
    // edges 310 and 220 that Screen::Window expects.
    ASSERT_TRUE(MoveWindow(g_hWnd, 10, 20, 300, 200, TRUE));
    ASSERT_TRUE(g_DDHolder.Initialize(nullptr, g_hWnd));
    if (c.without_directdraw)
        g_DDHolder.ReleaseAll();
    // Set after Initialize, which would overwrite it, so that an unchanged rectangle can be
    // recognised.
    g_DDHolder.m_rcScreen = RECT { 1, 2, 3, 4 };
    // Starts from the opposite value, since otherwise a missing store would go unnoticed.
    g_DDHolder.m_bFullScreen = !c.full_screen;
    if (c.fault)
        w32test::inject_fault(c.fault, c.occurrence);
    w32test::inject_fault("MessageBoxA");

    TraceMark mark;
    EXPECT_EQ(g_DDHolder.SetupMode(640, 480, 16, c.full_screen), c.result);

    EXPECT_EQ(g_DDHolder.m_bFullScreen, c.full_screen) << "stored before anything can fail";
    EXPECT_EQ(g_DDHolder.m_pDD != nullptr, c.directdraw);
    EXPECT_EQ(g_DDHolder.m_pPrimary != nullptr, c.primary);
    EXPECT_EQ(g_DDHolder.m_pBackBuffer != nullptr, c.back_buffer);
    EXPECT_EQ(g_DDHolder.m_pClipper, nullptr) << "the primary holds the clipper, the holder does not";
    if (g_DDHolder.m_pPrimary) {
        LPDIRECTDRAWCLIPPER clipper = nullptr;
        // GetClipper adds a reference, which is given back below. Without a clipper it fails and
        // the pointer stays null.
        HRESULT hr = g_DDHolder.m_pPrimary->GetClipper(&clipper);
        EXPECT_EQ(hr == DD_OK, c.clipper);
        if (clipper) {
            HWND bound = nullptr;
            clipper->GetHWnd(&bound);
            // The clipper must follow the program's window, or a windowed present would be clipped
            // to the wrong area.
            EXPECT_EQ(bound, g_hWnd);
            clipper->Release();
        }
    }
    switch (c.screen) {
    case Screen::Untouched: EXPECT_EQ(g_DDHolder.m_rcScreen, (RECT { 1, 2, 3, 4 })); break;
    case Screen::Window: EXPECT_EQ(g_DDHolder.m_rcScreen, (RECT { 10, 20, 310, 220 })); break;
    case Screen::Mode640: EXPECT_EQ(g_DDHolder.m_rcScreen, (RECT { 0, 0, 640, 480 })); break;
    // When the mode is refused the display keeps its 800 by 600, and the rectangle follows the
    // display, not the request.
    case Screen::Desktop: EXPECT_EQ(g_DDHolder.m_rcScreen, (RECT { 0, 0, 800, 600 })); break;
    }

    std::vector<Call> boxes = mark.calls("MessageBoxA");
    if (c.message) {
        ASSERT_EQ(boxes.size(), 1u);
        // Owner, quoted text, quoted caption and style, in the order of the MessageBoxA arguments.
        EXPECT_EQ(boxes[0].args, (std::vector<std::string> { traced(g_hWnd), std::string("\"") + c.message + "\"",
                                                            "\"CDDirectDrawHolderVilla\"", "0x0" }));
    } else {
        EXPECT_TRUE(boxes.empty());
    }
}

// The rows show the order of the steps. A refused level also drops the DirectDraw object, while a
// failed surface keeps it. Windowed, the rectangle is stored after the back buffer and before the
// clipper: it is untouched in windowed_no_back_buffer but set in windowed_no_clipper. Only a
// missing primary brings up a message. Full screen tolerates a refused mode and a missing back
// buffer and still returns TRUE.
INSTANTIATE_TEST_SUITE_P(Failures, HolderSetupMode, testing::Values(
    SetupCase { "windowed", FALSE, nullptr, 0, false, TRUE, nullptr, true, true, true, true, Screen::Window },
    SetupCase { "windowed_without_directdraw", FALSE, nullptr, 0, true, FALSE, nullptr, false, false, false, false, Screen::Untouched },
    SetupCase { "full_screen_without_directdraw", TRUE, nullptr, 0, true, FALSE, nullptr, false, false, false, false, Screen::Untouched },
    SetupCase { "windowed_level_refused", FALSE, "IDirectDraw2::SetCooperativeLevel", 0, false, FALSE, nullptr, false, false, false, false, Screen::Untouched },
    SetupCase { "windowed_no_primary", FALSE, "IDirectDraw2::CreateSurface", 1, false, FALSE, "!CreateSurface \xC3\xAD Glugga", true, false, false, false, Screen::Untouched },
    SetupCase { "windowed_no_back_buffer", FALSE, "IDirectDraw2::CreateSurface", 2, false, FALSE, nullptr, true, true, false, false, Screen::Untouched },
    SetupCase { "windowed_no_clipper", FALSE, "IDirectDraw2::CreateClipper", 0, false, FALSE, nullptr, true, true, true, false, Screen::Window },
    SetupCase { "full_screen", TRUE, nullptr, 0, false, TRUE, nullptr, true, true, true, false, Screen::Mode640 },
    SetupCase { "full_screen_mode_refused", TRUE, "IDirectDraw2::SetDisplayMode", 0, false, TRUE, nullptr, true, true, true, false, Screen::Desktop },
    SetupCase { "full_screen_level_refused", TRUE, "IDirectDraw2::SetCooperativeLevel", 0, false, FALSE, nullptr, false, false, false, false, Screen::Untouched },
    // The exclusive window follows the new mode, and its WM_SIZE stores the window's rectangle.
    SetupCase { "full_screen_no_primary", TRUE, "IDirectDraw2::CreateSurface", 0, false, FALSE, "!CreateSurface", true, false, false, false, Screen::Mode640 },
    SetupCase { "full_screen_no_back_buffer", TRUE, "IDirectDrawSurface::GetAttachedSurface", 0, false, TRUE, nullptr, true, true, false, false, Screen::Mode640 }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Holder, SetupModeAsksForTheDocumentedSurfaces)
{
    open_window();
    ASSERT_TRUE(g_DDHolder.Initialize(nullptr, g_hWnd));
    TraceMark windowed;
    // Size and depth both differ from the 800 by 600 window and the 32-bit display, so a request
    // wrongly honoured in windowed mode would show.
    ASSERT_TRUE(g_DDHolder.SetupMode(1024, 768, 8, FALSE));
    std::vector<Call> levels = windowed.calls("IDirectDraw2::SetCooperativeLevel");
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0].args[2], "0x8");
    EXPECT_EQ(windowed.count("IDirectDraw2::SetDisplayMode"), 0) << "windowed set-up keeps the display mode";
    DDSURFACEDESC desc {};
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(g_DDHolder.m_pBackBuffer->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, 800u);
    EXPECT_EQ(desc.dwHeight, 600u);
    EXPECT_EQ(desc.ddsCaps.dwCaps & DDSCAPS_OFFSCREENPLAIN, static_cast<DWORD>(DDSCAPS_OFFSCREENPLAIN));
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 32u) << "the display's format, not the 8 bits asked for";

    TraceMark full;
    // Called on a holder that is already windowed: the switch replaces the surfaces without a
    // ReleaseAll in between.
    ASSERT_TRUE(g_DDHolder.SetupMode(640, 480, 16, TRUE));
    levels = full.calls("IDirectDraw2::SetCooperativeLevel");
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0].args[2], "0x11");
    std::vector<Call> mode = full.calls("IDirectDraw2::SetDisplayMode");
    ASSERT_EQ(mode.size(), 1u);
    // Skips args[0], the interface, and compares what was passed to it.
    EXPECT_EQ(std::vector<std::string>(mode[0].args.begin() + 1, mode[0].args.end()),
              (std::vector<std::string> { "640", "480", "16", "0", "0x0" }));
    desc = DDSURFACEDESC {};
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(g_DDHolder.m_pBackBuffer->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, 640u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 16u);
    LPDIRECTDRAWCLIPPER clipper = nullptr;
    EXPECT_NE(g_DDHolder.m_pPrimary->GetClipper(&clipper), DD_OK) << "no clipper in full screen";
}

TEST_F(Holder, EachWindowedSetUpLeavesItsClipperToThePrimaryAlone)
{
    open_window();
    ASSERT_TRUE(g_DDHolder.Initialize(nullptr, g_hWnd));
    // Each round gets rid of the primary in another way: round 0 by a second windowed set-up,
    // round 1 by going full screen, round 2 by ReleaseAll.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(g_DDHolder.SetupMode(800, 600, 16, FALSE));
        LPDIRECTDRAWCLIPPER clipper = nullptr;
        // This reference keeps the clipper alive after its primary, so that its count can still be
        // read.
        ASSERT_EQ(g_DDHolder.m_pPrimary->GetClipper(&clipper), DD_OK);
        // Once the primary is gone the reference taken here must be the last one.
        if (round < 2)
            ASSERT_TRUE(g_DDHolder.SetupMode(800, 600, 16, round == 1));
        else
            g_DDHolder.ReleaseAll();
        // Release returns the references left. Anything above 0 would mean that the holder had
        // kept one of its own.
        EXPECT_EQ(clipper->Release(), 0u);
    }
}

TEST_F(Holder, ClearFillsTheScreenRectangleOfTheBackBufferWithZero)
{
    start_windowed();
    // Smaller than the back buffer and away from its corner, so that clearing the whole surface
    // would not pass.
    EXPECT_TRUE(g_DDHolder.SetScreenRect(10, 20, 110, 220));
    EXPECT_EQ(g_DDHolder.m_rcScreen, (RECT { 10, 20, 110, 220 }));
    TraceMark mark;
    EXPECT_EQ(g_DDHolder.ClearBackBuffer(), DD_OK);
    std::vector<Call> blits = mark.calls("IDirectDrawSurface::Blt");
    ASSERT_EQ(blits.size(), 1u);
    ASSERT_EQ(blits[0].args.size(), 6u);
    EXPECT_EQ(blits[0].args[0], traced(g_DDHolder.m_pBackBuffer));
    EXPECT_EQ(blits[0].args[1], "(10,20,110,220)");
    // A fill has no source surface or source rectangle; its colour comes from the effects record,
    // which therefore must not be null.
    EXPECT_EQ(blits[0].args[2], "NULL");
    EXPECT_EQ(blits[0].args[3], "NULL");
    EXPECT_EQ(blits[0].args[4], "0x1000400");
    EXPECT_NE(blits[0].args[5], "NULL");
}

TEST_F(Holder, PresentBlitsWhenWindowedAndFlipsInFullScreen)
{
    start_windowed();
    TraceMark windowed;
    EXPECT_TRUE(g_DDHolder.Present());
    std::vector<Call> blits = windowed.calls("IDirectDrawSurface::Blt");
    ASSERT_EQ(blits.size(), 1u);
    // Null rectangles copy the whole back buffer to the whole primary.
    EXPECT_EQ(blits[0].args, (std::vector<std::string> { traced(g_DDHolder.m_pPrimary), "NULL",
                                                        traced(g_DDHolder.m_pBackBuffer), "NULL", "0x1000000",
                                                        "NULL" }));

    ASSERT_TRUE(g_DDHolder.SetupMode(640, 480, 16, TRUE));
    // Kept to compare after the flip, when the same pointer must still be the back buffer.
    LPDIRECTDRAWSURFACE back = g_DDHolder.m_pBackBuffer;
    TraceMark full;
    EXPECT_TRUE(g_DDHolder.Present());
    std::vector<Call> flips = full.calls("IDirectDrawSurface::Flip");
    ASSERT_EQ(flips.size(), 1u);
    EXPECT_EQ(flips[0].args, (std::vector<std::string> { traced(g_DDHolder.m_pPrimary), "NULL", "0x1" }));
    EXPECT_EQ(g_DDHolder.m_pBackBuffer, back) << "the interfaces keep their roles across a flip";
}

TEST_F(Holder, FrameStepsWithoutTheirSurfacesFailWithoutACall)
{
    open_window();
    ASSERT_TRUE(g_DDHolder.Initialize(nullptr, g_hWnd));
    // Fails the back buffer only, so the holder is left with a primary and nothing to copy from.
    w32test::inject_fault("IDirectDraw2::CreateSurface", 2);
    ASSERT_FALSE(g_DDHolder.SetupMode(800, 600, 16, FALSE));
    // Covers both halves of the test, so the counts at the end also include the full-screen
    // attempt.
    TraceMark mark;
    // A negative HRESULT is a failure, and any such code will do.
    EXPECT_LT(g_DDHolder.ClearBackBuffer(), 0);
    EXPECT_FALSE(g_DDHolder.Present()) << "windowed without a back buffer";

    // A missing primary brings up a message box, which would otherwise wait for an answer.
    w32test::inject_fault("MessageBoxA");
    w32test::inject_fault("IDirectDraw2::CreateSurface");
    ASSERT_FALSE(g_DDHolder.SetupMode(640, 480, 16, TRUE));
    // SetupMode stores the full-screen flag even though it fails, so this Present takes the path
    // that would flip.
    EXPECT_FALSE(g_DDHolder.Present()) << "full screen without a primary";
    EXPECT_EQ(mark.count("IDirectDrawSurface::Blt"), 0);
    EXPECT_EQ(mark.count("IDirectDrawSurface::Flip"), 0);
}

HRESULT CALLBACK count_mode(LPDDSURFACEDESC, LPVOID context)
{
    // The context is the caller's int. Returning DDENUMRET_OK asks for the next mode; any stop
    // here would make the count too small.
    ++*static_cast<int*>(context);
    return DDENUMRET_OK;
}

TEST_F(Holder, FlipToGdiAndEnumModesWithAndWithoutTheDevice)
{
    start_windowed();
    TraceMark with;
    EXPECT_TRUE(g_DDHolder.FlipToGDI());
    EXPECT_EQ(with.count("IDirectDraw2::FlipToGDISurface"), 1);
    int modes = 0;
    EXPECT_EQ(g_DDHolder.EnumModes(count_mode, &modes), DD_OK);
    // The holder was started on the default device, so its mode list gives the expected count.
    EXPECT_EQ(modes, static_cast<int>(rt::default_machine().devices[0].modes.size()));
    std::vector<Call> enums = with.calls("IDirectDraw2::EnumDisplayModes");
    ASSERT_EQ(enums.size(), 1u);
    EXPECT_EQ(enums[0].args[1], "0x0");
    EXPECT_EQ(enums[0].args[2], "NULL");

    g_DDHolder.ReleaseAll();
    TraceMark without;
    // Without a device there is nothing to flip, which counts as success, whereas EnumModes has no
    // modes to report and fails.
    EXPECT_TRUE(g_DDHolder.FlipToGDI());
    modes = 0;
    EXPECT_LT(g_DDHolder.EnumModes(count_mode, &modes), 0);
    // The counter was reset to 0, so this shows that the callback did not run.
    EXPECT_EQ(modes, 0);
    EXPECT_TRUE(without.lines().empty());
}

}
}
