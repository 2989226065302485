// The application shell: the window procedure's message table, the active flag, the screen
// rectangle kept from WM_SIZE, the loop's rules and WinMain's start-up and shut-down.
#include "program_fixture.h"

#include "resource.h"

#include <algorithm>
#include <set>

namespace program_test {
namespace {

// Every message is sent to WndProc directly; whether it reached DefWindowProcA is read from
// the trace, and for those that did WndProc must answer what DefWindowProcA answered.
struct WndProcCase {
    // Also becomes the end of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // When true, the result field is ignored and the traced answer of DefWindowProcA is used
    // instead.
    bool reaches_default;
    LRESULT result; // when it does not reach DefWindowProcA
    int dialog;     // the dialog resource opened, 0 for none
};

void PrintTo(const WndProcCase& c, std::ostream* out) { *out << c.name; }

class ShellWndProc : public ProgramTest, public testing::WithParamInterface<WndProcCase> {};

// Calls the window procedure directly, so the return value is its own and no message loop stands
// between. The trace then tells which path the message took. No device is started, because
// open_window stops at the window.
TEST_P(ShellWndProc, AnswersAndPassesOnAsTheTableSays)
{
    const WndProcCase& c = GetParam();
    open_window();
    // Start-up messages are handled before the mark, so that their DefWindowProcA calls are not
    // counted as this message's.
    drain_queue();
    // The dialogs would wait for input: failing DialogBoxParamA shows only that it was asked.
    w32test::inject_fault("DialogBoxParamA");

    TraceMark mark;
    LRESULT result = WndProc(g_hWnd, c.message, c.wParam, c.lParam);

    std::vector<Call> defaults = mark.calls("DefWindowProcA");
    if (c.reaches_default) {
        // Exactly one call: a message passed on twice would fail here.
        ASSERT_EQ(defaults.size(), 1u);
        EXPECT_EQ(defaults[0].args[0], traced(g_hWnd));
        // The trace prints the result in decimal, which is why the two are compared as text.
        EXPECT_EQ(defaults[0].result, std::to_string(result));
    } else {
        EXPECT_TRUE(defaults.empty());
        EXPECT_EQ(result, c.result);
    }

    std::vector<Call> dialogs = mark.calls("DialogBoxParamA");
    if (c.dialog) {
        ASSERT_EQ(dialogs.size(), 1u);
        // The arguments are the instance, the template, the owner, the dialog procedure and the
        // start value. A template given by number is traced as that number, so 101 is compared as
        // "101".
        EXPECT_EQ(dialogs[0].args[1], std::to_string(c.dialog));
        EXPECT_EQ(dialogs[0].args[2], traced(g_hWnd)) << "owned by the main window";
        EXPECT_EQ(dialogs[0].args[4], "0");
    } else {
        EXPECT_TRUE(dialogs.empty());
    }
}

// Dialog rows expect 0 although DialogBoxParamA fails, so the answer may not depend on the dialog.
// Commands are known by the low word alone: the id with 1 or 7 in the high word still opens its
// dialog, while the id in the high word with 12345 below it goes to the default. WM_SIZE is the
// one handled message that answers 1.
INSTANTIATE_TEST_SUITE_P(Messages, ShellWndProc, testing::Values(
    WndProcCase { "key_down", WM_KEYDOWN, 'A', 0x001E0001, false, 0, 0 },
    WndProcCase { "escape_down", WM_KEYDOWN, VK_ESCAPE, 0x00010001, false, 0, 0 },
    WndProcCase { "mouse_move", WM_MOUSEMOVE, 0, MAKELPARAM(10, 10), false, 0, 0 },
    WndProcCase { "left_button_down", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10), false, 0, 0 },
    WndProcCase { "right_button_down", WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10), false, 0, 0 },
    WndProcCase { "right_button_up", WM_RBUTTONUP, 0, MAKELPARAM(10, 10), false, 0, 0 },
    WndProcCase { "right_double_click", WM_RBUTTONDBLCLK, MK_RBUTTON, MAKELPARAM(10, 10), false, 0, 0 },
    WndProcCase { "activate", WM_ACTIVATE, WA_ACTIVE, 0, false, 0, 0 },
    WndProcCase { "size", WM_SIZE, SIZE_RESTORED, MAKELPARAM(5, 5), false, 1, 0 },
    WndProcCase { "set_device", WM_COMMAND, ID_SET_DEVICE, 0, false, 0, 101 },
    WndProcCase { "set_device_from_accelerator", WM_COMMAND, MAKEWPARAM(ID_SET_DEVICE, 1), 0, false, 0, 101 },
    WndProcCase { "set_resolution", WM_COMMAND, ID_SET_RESOLUTION, 0, false, 0, 103 },
    WndProcCase { "set_resolution_with_notification", WM_COMMAND, MAKEWPARAM(ID_SET_RESOLUTION, 7), 0, false, 0, 103 },
    WndProcCase { "other_command", WM_COMMAND, 40002, 0, true, 0, 0 },
    WndProcCase { "command_with_a_known_high_word", WM_COMMAND, MAKEWPARAM(12345, ID_SET_DEVICE & 0xFFFF), 0, true, 0, 0 },
    WndProcCase { "move", WM_MOVE, 0, MAKELPARAM(3, 4), true, 0, 0 },
    WndProcCase { "left_button_up", WM_LBUTTONUP, 0, MAKELPARAM(10, 10), true, 0, 0 },
    WndProcCase { "left_double_click", WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10), true, 0, 0 },
    WndProcCase { "key_up", WM_KEYUP, 'A', static_cast<LPARAM>(0xC01E0001u), true, 0, 0 },
    WndProcCase { "character", WM_CHAR, 'a', 0x001E0001, true, 0, 0 },
    WndProcCase { "user_message", WM_USER + 5, 1, 2, true, 0, 0 }),
    [](const auto& row) { return std::string(row.param.name); });

// WM_ACTIVATE: active only when the low word is not WA_INACTIVE and the window is not
// minimized (high word 0). The flag starts opposite to the answer so that a missed write shows.
struct ActivateCase {
    const char* name;
    WORD state;
    // The high word of wParam; any nonzero value counts as minimized, not just 1.
    WORD minimized;
    BOOL active;
};

void PrintTo(const ActivateCase& c, std::ostream* out) { *out << c.name; }

class ShellActivate : public ProgramTest, public testing::WithParamInterface<ActivateCase> {};

TEST_P(ShellActivate, SetsTheFlagFromBothWords)
{
    const ActivateCase& c = GetParam();
    open_window();
    // Works because the expected value is TRUE or FALSE, so the negation is the other one.
    g_bActive = !c.active;
    TraceMark mark;
    EXPECT_EQ(WndProc(g_hWnd, WM_ACTIVATE, MAKEWPARAM(c.state, c.minimized), 0), 0);
    EXPECT_EQ(g_bActive, c.active);
    EXPECT_EQ(mark.count("DefWindowProcA"), 0);
}

// The 0xFFFF row catches a comparison with 1, and state 7 catches a test for the two known active
// states in place of a test against WA_INACTIVE.
INSTANTIATE_TEST_SUITE_P(States, ShellActivate, testing::Values(
    ActivateCase { "active", WA_ACTIVE, 0, TRUE },
    ActivateCase { "click_active", WA_CLICKACTIVE, 0, TRUE },
    ActivateCase { "active_minimized", WA_ACTIVE, 1, FALSE },
    ActivateCase { "click_active_minimized", WA_CLICKACTIVE, 0xFFFF, FALSE },
    ActivateCase { "inactive", WA_INACTIVE, 0, FALSE },
    ActivateCase { "inactive_minimized", WA_INACTIVE, 1, FALSE },
    ActivateCase { "unknown_state", 7, 0, TRUE }),
    [](const auto& row) { return std::string(row.param.name); });

class Shell : public ProgramTest {};

// Both handles are made up. WM_CREATE may only store them, and the empty trace shows that neither
// was passed to a traced call. TearDown checks IsWindow before destroying, so the false window
// does no harm there.
TEST_F(Shell, CreateTakesTheWindowAndTheInstanceOfTheCreateStruct)
{
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x00510000));
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x0700ABCD));
    CREATESTRUCTA create {};
    create.hInstance = instance;
    TraceMark mark;
    EXPECT_EQ(WndProc(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)), 0);
    EXPECT_EQ(g_hWnd, window);
    EXPECT_EQ(g_hInstance, instance);
    EXPECT_TRUE(mark.lines().empty());
}

TEST_F(Shell, WindowIsTheScreenSizedPopupWithTheClassMenu)
{
    TraceMark mark;
    open_window();
    EXPECT_EQ(g_hInstance, m_hInstance) << "from WM_CREATE";

    // Keeps only the calls named in the set, in the order they were made; other traced calls in
    // between do not disturb the comparison. The two GetSystemMetrics calls come right before the
    // window because its width and height are taken from them.
    std::vector<std::string> order;
    const std::set<std::string> startup = { "LoadIconA", "LoadCursorA", "GetStockObject", "RegisterClassExA",
                                            "GetSystemMetrics", "CreateWindowExA" };
    for (const Call& call : mark.calls())
        if (startup.count(call.name))
            order.push_back(call.name);
    EXPECT_EQ(order, (std::vector<std::string> { "LoadIconA", "LoadCursorA", "GetStockObject", "LoadIconA",
                                                 "RegisterClassExA", "GetSystemMetrics", "GetSystemMetrics",
                                                 "CreateWindowExA" }));

    std::vector<Call> icons = mark.calls("LoadIconA");
    ASSERT_EQ(icons.size(), 2u);
    // The trace keeps the quotes around strings, so they are part of the expected text.
    EXPECT_EQ(icons[0].args[1], "\"SkelvaneProc\"");
    EXPECT_EQ(icons[0].result, "NULL") << "the resources hold no icon";

    std::vector<Call> create = mark.calls("CreateWindowExA");
    ASSERT_EQ(create.size(), 1u);
    // The eleventh argument, the instance, is filled in from the call itself. The g_hInstance
    // check above covers it, since WM_CREATE receives the same instance.
    EXPECT_EQ(create[0].args, (std::vector<std::string> { "0x0", "\"SkelvaneProc\"", "\"Skelvane\"", "0x80000000",
                                                         "0", "0", "800", "600", "NULL", "NULL",
                                                         create[0].args[10], "NULL" }));

    WNDCLASSEXA wc {};
    // GetClassInfoExA needs the structure's size set before the call.
    wc.cbSize = sizeof(wc);
    ASSERT_TRUE(GetClassInfoExA(m_hInstance, "SkelvaneProc", &wc));
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(wc.lpfnWndProc, &WndProc);
    EXPECT_EQ(wc.hbrBackground, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // A menu given by number is stored in the pointer itself, so it must be checked as such before
    // it is read as 102 and must not be followed as a string.
    ASSERT_TRUE(IS_INTRESOURCE(wc.lpszMenuName));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wc.lpszMenuName), 102u);
    // CreateWindowExA was given no menu, so this one comes from the class.
    EXPECT_NE(GetMenu(g_hWnd), nullptr);

    RECT rc {};
    GetWindowRect(g_hWnd, &rc);
    EXPECT_EQ(rc, (RECT { 0, 0, 800, 600 }));
}

// MoveWindow changes the size and so sends WM_SIZE. The rectangle stored is in screen coordinates:
// left 10 plus width 300 gives 310, top 20 plus height 200 gives 220.
TEST_F(Shell, SizeStoresTheWindowRectangleNotTheClientSize)
{
    open_window();
    ASSERT_TRUE(MoveWindow(g_hWnd, 10, 20, 300, 200, TRUE));
    EXPECT_EQ(g_DDHolder.m_rcScreen, (RECT { 10, 20, 310, 220 }));

    // A wrong rectangle is planted first, so the check below passes only if WM_SIZE writes it
    // again. The 640x480 in lParam must leave no trace in the result.
    g_DDHolder.m_rcScreen = RECT { 1, 2, 3, 4 };
    EXPECT_EQ(WndProc(g_hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480)), 1);
    EXPECT_EQ(g_DDHolder.m_rcScreen, (RECT { 10, 20, 310, 220 }));
}

TEST_F(Shell, DestroyDeletesTheSpritesReleasesTheDeviceAndQuitsWithZero)
{
    start_windowed();
    // No bitmaps are needed: the sprites join the holder's list when they are created, not when
    // they load.
    CreateScene();
    ASSERT_EQ(g_DDHolder.m_Holders.GetCount(), 2);
    // Must come before the mark. traced() itself makes a Release call on this object, and the
    // search below would find that one; after DestroyWindow the pointer is null as well.
    std::string dd = traced(g_DDHolder.m_pDD);

    TraceMark mark;
    DestroyWindow(g_hWnd);
    EXPECT_EQ(g_pLogo, nullptr);
    EXPECT_EQ(g_pOrbiter, nullptr);
    EXPECT_EQ(g_DDHolder.m_Holders.GetCount(), 0);
    EXPECT_EQ(g_DDHolder.m_pDD, nullptr);
    EXPECT_EQ(g_DDHolder.m_pPrimary, nullptr);

    // The device is released before the quit message is posted.
    std::vector<std::string> lines = mark.lines();
    // Matches only the start of the line, the call and the object's name, so the result printed
    // after it doesn't matter.
    auto released = std::find_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.rfind("IDirectDraw2::Release(" + dd, 0) == 0; });
    auto quit = std::find_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.rfind("PostQuitMessage(0)", 0) == 0; });
    // Both must be found first, because the end iterator would make the order check below
    // meaningless.
    ASSERT_NE(released, lines.end());
    ASSERT_NE(quit, lines.end());
    EXPECT_LT(released, quit);

    MSG msg {};
    // RunLoopOnce returns false when it takes WM_QUIT and leaves that message in msg. The limit
    // keeps a lost quit message from hanging the test.
    int turns = 0;
    while (RunLoopOnce(&msg) && ++turns < 1000) {
    }
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 0u);
}

// The loop: frames only when the queue is empty and the window active.
class ShellLoop : public ProgramTest {
protected:
    // The scene has sprites but no bitmap files, so a frame tries to load them and blits neither.
    // Draining the queue means that the first turn in a test finds it empty and is free to draw.
    void SetUp() override
    {
        ProgramTest::SetUp();
        start_windowed();
        CreateScene();
        drain_queue();
    }
};

TEST_F(ShellLoop, RendersNothingWhileInactiveAndOneFrameATurnWhenActive)
{
    // Inactive from here on, so all 200 turns must pass without a clear, a draw or a present.
    WndProc(g_hWnd, WM_ACTIVATE, WA_INACTIVE, 0);
    TraceMark idle;
    MSG msg {};
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(RunLoopOnce(&msg));
    EXPECT_TRUE(blits_since(idle).empty());
    EXPECT_EQ(idle.count("IDirectDrawSurface::Flip"), 0);
    // The bitmaps are missing, so any draw would have tried to load them and left a LoadImageA
    // line.
    EXPECT_EQ(idle.count("LoadImageA"), 0) << "the scene did not draw";
    EXPECT_EQ(g_nAngle, 0);

    WndProc(g_hWnd, WM_ACTIVATE, WA_ACTIVE, 0);
    TraceMark frame;
    ASSERT_TRUE(RunLoopOnce(&msg));
    EXPECT_EQ(g_nAngle, 1);
    std::vector<Blit> blits = blits_since(frame);
    // With no sprites to blit, the clear and the present are what remain, and only the first and
    // the last blit are looked at. In windowed presentation the frame is shown by a blit to the
    // primary surface, not by a flip.
    ASSERT_GE(blits.size(), 2u);
    // Cleared first, presented last.
    EXPECT_EQ(blits.front().target, traced(g_DDHolder.m_pBackBuffer));
    EXPECT_EQ(blits.front().flags, "0x1000400");
    EXPECT_EQ(blits.back().target, traced(g_DDHolder.m_pPrimary));
    EXPECT_EQ(blits.back().source, traced(g_DDHolder.m_pBackBuffer));
}

TEST_F(ShellLoop, EveryWaitingMessageGoesBeforeTheNextFrame)
{
    // The window is active, so only the waiting messages hold the frame back.
    g_bActive = TRUE;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(PostMessageA(g_hWnd, WM_USER + 1, i, 0));
    TraceMark mark;
    MSG msg {};
    // Each turn takes one message, and each WM_USER + 1 ends in DefWindowProcA, hence five calls
    // after five turns.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(RunLoopOnce(&msg));
    EXPECT_TRUE(blits_since(mark).empty());
    EXPECT_EQ(mark.count("DefWindowProcA"), 5);

    // The sixth turn finds the queue empty and draws. The mark is the same one, which works
    // because it had no blits until now.
    ASSERT_TRUE(RunLoopOnce(&msg));
    EXPECT_FALSE(blits_since(mark).empty());
}

TEST_F(ShellLoop, WaitingQuitEndsTheLoopBeforeAnyFrame)
{
    // Set so that a loop that looked at the queue too late would draw a frame and be caught.
    g_bActive = TRUE;
    PostQuitMessage(42);
    TraceMark mark;
    EXPECT_EQ(RunMessageLoop(), 42);
    EXPECT_TRUE(blits_since(mark).empty());
    EXPECT_EQ(g_nAngle, 0);
}

// WinMain as the start-up code calls it.
class ShellWinMain : public ProgramTest {
protected:
    int run_winmain()
    {
        // WinMain takes a pointer to writable characters, so a string literal cannot be passed
        // directly.
        static char s_command_line[] = "";
        return WinMain(m_hInstance, nullptr, s_command_line, SW_SHOWDEFAULT);
    }
};

// The quit message is posted before WinMain starts, yet start-up runs to its end, because the
// queue is not read until the loop. Quitting this way destroys nothing: the window, the device and
// both sprites are still there for TearDown to remove.
TEST_F(ShellWinMain, QuitAlreadyWaitingEndsWithItsCodeBeforeAnyFrame)
{
    PostQuitMessage(7);
    TraceMark mark;
    EXPECT_EQ(run_winmain(), 7);
    EXPECT_NE(g_hWnd, nullptr);
    EXPECT_NE(g_DDHolder.m_pBackBuffer, nullptr) << "the device was started";
    EXPECT_EQ(g_DDHolder.m_Holders.GetCount(), 2) << "the scene was created";
    EXPECT_TRUE(blits_since(mark).empty());
}

TEST_F(ShellWinMain, StartsInOrderRendersAndEndsWithZeroOnClose)
{
    write_file("dx.bmp", bmp24(20, 20, test_pixel));
    write_file("tarnovel.bmp", bmp24(20, 20, test_pixel));
    // Install the script before WinMain is called, since WinMain does not return until the loop
    // has ended.
    use_script("frames 3\nclose");
    TraceMark mark;
    EXPECT_EQ(run_winmain(), 0);

    std::vector<std::string> order;
    const std::set<std::string> startup = { "RegisterClassExA", "CreateWindowExA", "ShowWindow", "UpdateWindow",
                                            "DirectDrawCreate", "IDirectDraw2::SetCooperativeLevel",
                                            "PostQuitMessage" };
    // The cooperative level is added to the name to tell the two calls apart: 0x15 has to come
    // before 0x8.
    for (const Call& call : mark.calls())
        if (startup.count(call.name))
            order.push_back(call.name + (call.name == "IDirectDraw2::SetCooperativeLevel" ? " " + call.args[2] : ""));
    EXPECT_EQ(order, (std::vector<std::string> { "RegisterClassExA", "CreateWindowExA", "ShowWindow",
                                                 "UpdateWindow", "DirectDrawCreate",
                                                 "IDirectDraw2::SetCooperativeLevel 0x15",
                                                 "IDirectDraw2::SetCooperativeLevel 0x8", "PostQuitMessage" }));
    std::vector<Call> show = mark.calls("ShowWindow");
    ASSERT_EQ(show.size(), 1u);
    // SW_SHOWDEFAULT, which run_winmain passes, is 10.
    EXPECT_EQ(show[0].args[1], "10") << "the show command passed to WinMain";
    EXPECT_EQ(mark.calls("DirectDrawCreate")[0].args[0], "NULL");
    // A lower bound, because a sprite whose load fails tries again on the next frame.
    EXPECT_GE(mark.count("LoadImageA"), 2) << "both sprites were drawn";
    // Unlike the early quit above, closing the window goes through WM_DESTROY, so the device and
    // sprites are gone when WinMain returns.
    EXPECT_EQ(g_DDHolder.m_pDD, nullptr);
    EXPECT_EQ(g_DDHolder.m_Holders.GetCount(), 0);
}

// The fixture opens no window here, so the injected fault hits WinMain's own call. WinMain must
// then return 1 without showing a window, starting the device or looking at the queue.
TEST_F(ShellWinMain, EndsAtOnceWithOneWithoutAWindow)
{
    w32test::inject_fault("CreateWindowExA");
    TraceMark mark;
    EXPECT_EQ(run_winmain(), 1);
    EXPECT_EQ(g_hWnd, nullptr);
    EXPECT_EQ(mark.count("ShowWindow"), 0);
    EXPECT_EQ(mark.count("DirectDrawCreate"), 0);
    EXPECT_EQ(mark.count("PeekMessageA"), 0);
}

struct StartFailureCase {
    const char* name;
    // The name of the call made to fail, as the trace spells it.
    const char* fault;
    // How many times the user is told; 0 where start-up fails without a message.
    int message_boxes;
};

void PrintTo(const StartFailureCase& c, std::ostream* out) { *out << c.name; }

class ShellStartFailure : public ShellWinMain, public testing::WithParamInterface<StartFailureCase> {};

// A failed device start does not end the program. The loop must keep running with no device, and
// closing the window must still give exit code 0.
TEST_P(ShellStartFailure, KeepsTheWindowAndRunsUntilClosed)
{
    const StartFailureCase& c = GetParam();
    w32test::inject_fault(c.fault);
    // A message box would wait for an answer. A failing one returns at once and still appears in
    // the trace, so it can be counted.
    w32test::inject_fault("MessageBoxA");
    use_script("wait 100\nclose");
    TraceMark mark;
    EXPECT_EQ(run_winmain(), 0);
    EXPECT_EQ(mark.count("MessageBoxA"), c.message_boxes);
    // More than one look at the queue shows that the loop went on turning after the failure.
    EXPECT_GT(mark.count("PeekMessageA"), 1);
    EXPECT_EQ(mark.count("IDirectDrawSurface::Flip"), 0);
    // Holds whether DirectDraw was never created or was created and then released.
    EXPECT_EQ(g_DDHolder.m_pDD, nullptr);
}

// One fault for each step of the start: creating DirectDraw, setting the level, making the
// surfaces. Only the last of them shows a message box.
INSTANTIATE_TEST_SUITE_P(Faults, ShellStartFailure, testing::Values(
    StartFailureCase { "no_directdraw", "DirectDrawCreate", 0 },
    StartFailureCase { "level_refused", "IDirectDraw2::SetCooperativeLevel", 0 },
    StartFailureCase { "no_primary", "IDirectDraw2::CreateSurface", 1 }),
    [](const auto& row) { return std::string(row.param.name); });

}
}
