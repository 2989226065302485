// Windows: the messages of creation, showing and destruction, the class menu in the
// non-client area, the relations between windows, longs and text.
#include "user32/visible.h"
#include "user32_fixture.h"

#include "runtime/rt.h"

#include <filesystem>

using namespace user32test;
using testing::ElementsAre;

namespace {

// Exercises the windowing calls by creating windows, acting on them and comparing what follows
// with literal expectations. Most tests use the fixture's "Recorder" class, whose procedure logs
// every message into one list shared by all windows, so a test clears that list just before the
// step it measures. A test that must look at or answer a message installs a handler, which runs
// after the message is logged. Other tests read state back through handles, rectangles, last-error
// codes or the title the fake host was given. The parameterised suite at the end needs no window,
// since AdjustWindowRectEx works from styles alone.
class Windows : public User32Test {};

TEST_F(Windows, CreationSendsTheDocumentedMessagesInOrder)
{
    // The structure behind lparam is read during WM_CREATE and copied for the checks below. The
    // copy is shallow: lpszName and lpszClass are still pointers when they are compared after
    // creation has returned.
    CREATESTRUCTA seen {};
    handler() = [&](HWND, UINT message, WPARAM, LPARAM lparam, LRESULT&) {
        if (message == WM_CREATE)
            seen = *reinterpret_cast<CREATESTRUCTA*>(lparam);
        // False leaves every message to DefWindowProcA, so watching does not alter the course of
        // creation.
        return false;
    };
    // Only the address matters: it must come back unchanged as lpCreateParams.
    int param = 0;
    HWND hwnd = CreateWindowExA(0, "Recorder", "Skelvane", WS_POPUP, 10, 20, 300, 200, nullptr, nullptr,
                                GetModuleHandleA(nullptr), &param);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_THAT(names(hwnd), ElementsAre("WM_GETMINMAXINFO", "WM_NCCREATE", "WM_NCCALCSIZE", "WM_CREATE",
                                         "WM_SIZE", "WM_MOVE"));
    EXPECT_EQ(seen.lpCreateParams, &param);
    EXPECT_EQ(seen.hInstance, GetModuleHandleA(nullptr));
    EXPECT_EQ(seen.x, 10);
    EXPECT_EQ(seen.y, 20);
    EXPECT_EQ(seen.cx, 300);
    EXPECT_EQ(seen.cy, 200);
    // The style member is signed while WS_POPUP has the top bit set, so both sides are cast to
    // DWORD before comparing.
    EXPECT_EQ(static_cast<DWORD>(seen.style), static_cast<DWORD>(WS_POPUP));
    EXPECT_STREQ(seen.lpszName, "Skelvane");
    EXPECT_STREQ(seen.lpszClass, "Recorder");
    Record size = of(WM_SIZE, hwnd).at(0);
    EXPECT_EQ(size.wparam, static_cast<WPARAM>(SIZE_RESTORED));
    // WM_SIZE carries the client size; it equals the full 300 by 200 here because a plain pop-up
    // has no frame, caption or menu.
    EXPECT_EQ(size.lparam, MAKELPARAM(300, 200));
    EXPECT_FALSE(IsWindowVisible(hwnd));
}

TEST_F(Windows, FirstShowingActivatesPaintsAndRepeatsTheSize)
{
    HWND hwnd = create(WS_OVERLAPPED | WS_CAPTION, 0, 0, 200, 100);
    records().clear();
    // ShowWindow returns whether the window was visible before, not whether the call worked, hence
    // FALSE for a first showing.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWDEFAULT));
    // WM_PAINT is absent from this list: showing paints the frame and erases the background, while
    // the client area waits for UpdateWindow below.
    EXPECT_THAT(names(hwnd), ElementsAre("WM_SHOWWINDOW", "WM_WINDOWPOSCHANGING", "WM_ACTIVATEAPP", "WM_NCACTIVATE",
                                         "WM_ACTIVATE", "WM_SETFOCUS", "WM_NCPAINT", "WM_ERASEBKGND",
                                         "WM_WINDOWPOSCHANGED", "WM_MOVE", "WM_SIZE"));
    EXPECT_EQ(of(WM_ACTIVATE, hwnd).at(0).wparam, static_cast<WPARAM>(WA_ACTIVE));
    EXPECT_EQ(of(WM_SIZE, hwnd).at(0).wparam, static_cast<WPARAM>(SIZE_RESTORED));
    EXPECT_EQ(GetActiveWindow(), hwnd);
    EXPECT_EQ(GetFocus(), hwnd);

    records().clear();
    EXPECT_TRUE(UpdateWindow(hwnd));
    EXPECT_THAT(names(hwnd), ElementsAre("WM_PAINT"));
    records().clear();
    EXPECT_TRUE(ShowWindow(hwnd, SW_SHOW)); // already shown and active: nothing to do
    EXPECT_TRUE(names(hwnd).empty());
}

TEST_F(Windows, FailedCreationMessagesReturnNull)
{
    // One way for the window procedure to refuse creation: the message it answers, the value that
    // means refusal, and every message expected by the time CreateWindowExA gives up.
    struct Case {
        UINT refused;
        LRESULT answer;
        std::vector<std::string> expected;
    };
    // The two messages refuse with different values, FALSE and -1. Refusing WM_NCCREATE skips
    // WM_DESTROY, whereas a window that got as far as WM_CREATE receives both destruction
    // messages.
    const Case cases[] = {
        { WM_NCCREATE, FALSE, { "WM_GETMINMAXINFO", "WM_NCCREATE", "WM_NCDESTROY" } },
        { WM_CREATE, -1, { "WM_GETMINMAXINFO", "WM_NCCREATE", "WM_NCCALCSIZE", "WM_CREATE", "WM_DESTROY", "WM_NCDESTROY" } },
    };
    for (const Case& c : cases) {
        records().clear();
        handler() = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
            // The answer is stored for every message, but recorder_proc uses it only when the
            // handler returns true, so all but the refused message still reach DefWindowProcA.
            result = c.answer;
            return message == c.refused;
        };
        EXPECT_EQ(create(WS_POPUP, 0, 0, 10, 10), nullptr) << message_name(c.refused);
        // Creation returned no handle to filter by, so the names are taken for any window; this
        // works because the list was cleared for this case.
        EXPECT_EQ(names(), c.expected) << message_name(c.refused);
    }
}

TEST_F(Windows, CreationFailsAsDocumented)
{
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    EXPECT_EQ(create(WS_CHILD, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
    // A made-up handle value that belongs to no window, as opposed to the missing parent tried
    // above.
    EXPECT_EQ(create(WS_CHILD, 0, 0, 1, 1, reinterpret_cast<HWND>(0x12345)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));

    w32test::inject_fault("CreateWindowExA", 1);
    EXPECT_EQ(create(WS_POPUP, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_NE(create(WS_POPUP, 0, 0, 1, 1), nullptr); // only the first call fails
}

TEST_F(Windows, DestructionGoesParentFirstThenChildrenAndOwnedWindowsBefore)
{
    HWND parent = shown_window();
    HWND child = create(WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, parent);
    // Without WS_CHILD the parent argument names an owner, so this window is not part of the
    // parent's tree and is destroyed completely before the parent hears WM_DESTROY.
    HWND owned = create(WS_POPUP, 0, 0, 20, 20, parent);
    records().clear();
    ASSERT_TRUE(DestroyWindow(parent));
    std::vector<std::string> order;
    for (const Record& r : records())
        if (r.message == WM_DESTROY || r.message == WM_NCDESTROY)
            order.push_back(std::string(message_name(r.message)) + (r.hwnd == parent ? " parent" : r.hwnd == child ? " child" : " owned"));
    // The child's two messages are nested between the parent's: WM_DESTROY travels down the tree,
    // WM_NCDESTROY comes back up.
    EXPECT_THAT(order, ElementsAre("WM_DESTROY owned", "WM_NCDESTROY owned", "WM_DESTROY parent", "WM_DESTROY child",
                                   "WM_NCDESTROY child", "WM_NCDESTROY parent"));
    // The active window is told it loses activation before it goes.
    Record deactivate = of(WM_ACTIVATE, parent).at(0);
    // The low word holds the activation state; the high word is a separate minimised flag and must
    // be masked off.
    EXPECT_EQ(LOWORD(deactivate.wparam), WA_INACTIVE);
    EXPECT_FALSE(IsWindow(parent) || IsWindow(child) || IsWindow(owned));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_FALSE(DestroyWindow(parent));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Windows, ClassMenuSitsAboveTheClientAreaOfAPopup)
{
    WNDCLASSEXA wc {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = recorder_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    // The menu comes from a resource of the test executable. CreateWindowExA below passes no menu
    // of its own, which is what makes the class menu apply.
    wc.lpszMenuName = MAKEINTRESOURCE(102);
    wc.lpszClassName = "WithMenu";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HWND hwnd = CreateWindowExA(0, "WithMenu", "Skelvane", WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                                GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(hwnd, nullptr);
    HMENU menu = GetMenu(hwnd);
    ASSERT_NE(menu, nullptr);
    char text[32];
    // The returned length leaves out the NUL: "Operations" has 10 characters.
    EXPECT_EQ(GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION), 10);
    EXPECT_STREQ(text, "Operations");
    HMENU popup = GetSubMenu(menu, 0);
    EXPECT_EQ(GetMenuItemCount(popup), 2);
    EXPECT_EQ(GetMenuItemID(popup, 0), 40003u);
    EXPECT_EQ(GetMenuItemID(popup, 1), 40001u);

    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 800);
    // The menu bar is taken out of the window's own 600 pixels: the client area gets shorter and
    // starts lower, while the window rectangle checked below stays full height.
    EXPECT_EQ(client.bottom, 600 - GetSystemMetrics(SM_CYMENU));
    POINT origin {};
    ClientToScreen(hwnd, &origin);
    EXPECT_EQ(origin.y, GetSystemMetrics(SM_CYMENU));
    RECT window;
    GetWindowRect(hwnd, &window);
    EXPECT_EQ(window.bottom, 600);
    // The menu goes with its window.
    DestroyWindow(hwnd);
    // GetMenuItemCount returns -1 on failure, so this shows that the old handle no longer names a
    // menu.
    EXPECT_EQ(GetMenuItemCount(menu), -1);
}

TEST_F(Windows, LongsReadAndWriteTheirFields)
{
    HWND hwnd = create(WS_POPUP, 0, 0, 10, 10);
    // The setter returns the previous value, which is 0 in a new window.
    EXPECT_EQ(SetWindowLongPtrA(hwnd, GWLP_USERDATA, 1234), 0);
    EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_USERDATA), 1234);
    // DWLP_USER lies in the window's extra bytes, which exist because the fixture registers the
    // class with cbWndExtra set to DLGWINDOWEXTRA.
    EXPECT_EQ(SetWindowLongPtrA(hwnd, DWLP_USER, 0x1122334455667788), 0);
    EXPECT_EQ(GetWindowLongPtrA(hwnd, DWLP_USER), 0x1122334455667788);
    // The 32-bit read at the same offset sees the low half of the 64-bit value, as the bytes are
    // stored little-endian.
    EXPECT_EQ(GetWindowLongA(hwnd, DWLP_USER), 0x55667788);
    EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(recorder_proc));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & WS_POPUP, static_cast<DWORD>(WS_POPUP));

    // Zero is also a valid stored value, so the last error is cleared first and then tells failure
    // from success.
    SetLastError(0);
    // An 8-byte read starting 4 bytes before the end would run 4 bytes over; the 4-byte read
    // below, starting 2 before the end, would run 2 over. A partly valid range is refused too.
    EXPECT_EQ(GetWindowLongPtrA(hwnd, DLGWINDOWEXTRA - 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    SetLastError(0);
    EXPECT_EQ(GetWindowLongA(hwnd, DLGWINDOWEXTRA - 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
}

TEST_F(Windows, SubclassingSendsToTheNewProcedure)
{
    HWND hwnd = create(WS_POPUP, 0, 0, 10, 10);
    // These are static because the lambda must capture nothing to convert to a WNDPROC. The count
    // is reset by hand, since a static keeps its value if the test is run again in the same
    // process.
    static WNDPROC s_previous;
    static int s_seen;
    s_seen = 0;
    auto sub = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER)
            ++s_seen;
        // Everything is passed on to the replaced procedure, so recorder_proc still logs WM_USER
        // and the last check finds exactly one record.
        return CallWindowProcA(s_previous, h, m, w, l);
    };
    s_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+sub)));
    EXPECT_EQ(s_previous, recorder_proc);
    records().clear();
    SendMessageA(hwnd, WM_USER, 0, 0);
    EXPECT_EQ(s_seen, 1);
    EXPECT_EQ(of(WM_USER).size(), 1u);
}

TEST_F(Windows, TextGoesThroughTheWindowProcedure)
{
    HWND hwnd = create(WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, 0, "Skelvane");
    // Room for four characters and the NUL, so "Skelvane" is cut to "Skel" and the returned count
    // is 4.
    char text[5];
    EXPECT_EQ(GetWindowTextLengthA(hwnd), 8);
    EXPECT_EQ(GetWindowTextA(hwnd, text, sizeof text), 4);
    EXPECT_STREQ(text, "Skel");
    records().clear();
    EXPECT_TRUE(SetWindowTextA(hwnd, "Ok"));
    EXPECT_THAT(names(hwnd), ElementsAre("WM_SETTEXT"));
    EXPECT_EQ(GetWindowTextA(hwnd, text, sizeof text), 2);
    EXPECT_STREQ(text, "Ok");
}

TEST_F(Windows, RelationsFollowTheTree)
{
    HWND top = shown_window(0, 0, 400, 300);
    // For a child window the menu argument carries the control ID, read back below with
    // GetDlgCtrlID.
    HWND first = create(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top, reinterpret_cast<HMENU>(7));
    HWND second = create(WS_CHILD | WS_VISIBLE, 100, 10, 50, 50, top);
    HWND hidden = create(WS_CHILD, 200, 10, 50, 50, top);
    // The owner given is a child; the checks below expect its top-level window to be recorded
    // instead.
    HWND owned = create(WS_POPUP, 0, 0, 10, 10, first);

    EXPECT_EQ(GetParent(first), top);
    EXPECT_EQ(GetParent(owned), top); // a pop-up's owner is always a top-level window
    EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
    EXPECT_EQ(GetWindow(top, GW_CHILD), first);
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
    EXPECT_EQ(GetWindow(second, GW_HWNDPREV), first);
    EXPECT_EQ(GetDlgCtrlID(first), 7);
    EXPECT_TRUE(IsChild(top, first));
    EXPECT_FALSE(IsChild(top, owned));

    POINT client_origin {};
    ClientToScreen(top, &client_origin);
    // Client point (20, 20) lies inside the first child, which covers 10 to 60 both ways.
    POINT on_first { client_origin.x + 20, client_origin.y + 20 };
    EXPECT_EQ(WindowFromPoint(on_first), first);
    EXPECT_EQ(WindowFromPoint(POINT { client_origin.x + 210, client_origin.y + 20 }), top); // hidden child
    // Unlike WindowFromPoint, this call also finds hidden children. A point over no child yields
    // the parent, and one outside the client area yields null.
    EXPECT_EQ(ChildWindowFromPoint(top, POINT { 210, 20 }), hidden);
    EXPECT_EQ(ChildWindowFromPoint(top, POINT { 5, 5 }), top);
    EXPECT_EQ(ChildWindowFromPoint(top, POINT { -5, 5 }), nullptr);
    // WindowFromPoint passes over disabled windows, so the same point now belongs to the parent.
    EnableWindow(first, FALSE);
    EXPECT_EQ(WindowFromPoint(on_first), top);
    EXPECT_EQ(WindowFromPoint(POINT { 700, 500 }), GetDesktopWindow());

    POINT points[2] = { { 0, 0 }, { 5, 5 } };
    // The result packs the shift applied to each point. The child's origin is at (10, 10) in its
    // parent, so (5, 5) becomes (15, 15).
    EXPECT_EQ(MapWindowPoints(first, top, points, 2), MAKELONG(10, 10));
    EXPECT_EQ(points[1].x, 15);
}

// The host's window is called after the program's main window, in UTF-8, and follows its
// text; an owned window (a dialog) does not take the title, and without a main window the
// executable's name stands.
TEST_F(Windows, TheHostIsTitledAfterTheMainWindow)
{
    const std::string executable = std::filesystem::path(std::filesystem::canonical("/proc/self/exe")).filename();
    // The title holds é as the single code page byte E9; the host must receive it as the two-byte
    // UTF-8 form.
    HWND main = CreateWindowExA(0, "Recorder", "Caf\xE9", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(m_host->title, "Caf\u00e9");
    ShowWindow(main, SW_SHOW);
    SetWindowTextA(main, "Orbit");
    EXPECT_EQ(m_host->title, "Orbit");
    HWND owned = CreateWindowExA(0, "Recorder", "Settings", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, main, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(owned, nullptr);
    SetWindowTextA(owned, "Other settings");
    EXPECT_EQ(m_host->title, "Orbit");
    SetWindowTextA(main, "");
    EXPECT_EQ(m_host->title, executable);
    // The title is set again so that destruction has something to undo; with the empty text still
    // in place, the final check would hold already.
    SetWindowTextA(main, "Orbit");
    DestroyWindow(main);
    EXPECT_EQ(m_host->title, executable);
}

TEST_F(Windows, PointsMoveBetweenClientAndScreenAndBack)
{
    HWND hwnd = shown_window(100, 80, 300, 200);
    RECT window {};
    GetWindowRect(hwnd, &window);
    POINT p { 5, 7 };
    ASSERT_TRUE(ClientToScreen(hwnd, &p));
    EXPECT_GT(p.x, window.left + 5); // the frame lies between window and client origin
    EXPECT_GT(p.y, window.top + 7);
    ASSERT_TRUE(ScreenToClient(hwnd, &p));
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 7);

    HWND gone = create(WS_POPUP, 0, 0, 10, 10);
    DestroyWindow(gone);
    // Both functions have the same signature, so one loop covers a destroyed window and a null
    // point for each.
    for (auto move : { ClientToScreen, ScreenToClient }) {
        SetLastError(0);
        EXPECT_FALSE(move(gone, &p));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
        EXPECT_FALSE(move(hwnd, nullptr));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
    // The failed calls must leave the point as the round trip left it.
    EXPECT_EQ(p.x, 5);
}

TEST_F(Windows, WindowsOnTopHideWhatIsBelowThem)
{
    HWND below = create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND above = create(WS_POPUP | WS_VISIBLE, 50, 0, 100, 50);
    std::vector<RECT> visible = user32::visible_rects(below, true);
    int area = 0;
    // How the visible region is cut into rectangles is left open: only the total is checked, 10000
    // - 2500 = 7500, along with the rule that no piece starts inside the covered corner.
    for (const RECT& r : visible)
        area += (r.right - r.left) * (r.bottom - r.top);
    EXPECT_EQ(area, 100 * 100 - 50 * 50);
    for (const RECT& r : visible)
        EXPECT_FALSE(r.left >= 50 && r.top < 50) << r.left << "," << r.top;
    ShowWindow(above, SW_HIDE);
    EXPECT_EQ(user32::visible_rects(below, true).size(), 1u);
    ShowWindow(below, SW_MINIMIZE);
    EXPECT_TRUE(user32::visible_rects(below, true).empty());
}

// One row of the table below: the styles, whether there is a menu, and the window rectangle
// expected around a 100 by 100 client area.
struct AdjustCase {
    const char* name;
    DWORD style, ex_style;
    BOOL menu;
    RECT expected;
};

// GoogleTest finds this overload by argument type and prints the row's name in place of its raw
// bytes.
void PrintTo(const AdjustCase& c, std::ostream* out) { *out << c.name; }

class AdjustWindowRect : public testing::TestWithParam<AdjustCase> {};

TEST_P(AdjustWindowRect, AddsTheFrameTheStylesMake)
{
    const AdjustCase& c = GetParam();
    // With the client area at the origin, the expected left and top are the frame's thickness,
    // negated.
    RECT r { 0, 0, 100, 100 };
    ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, c.menu, c.ex_style));
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
}

// The parts add up: a caption row has a 3-pixel frame and a 19-pixel title bar, giving a top of
// -22; the thick frame with a menu gives 4 + 19 + 19 = 42. In the last row the border (1) and
// client edge (2) make 3, and the menu flag adds nothing because a child window has no menu bar.
INSTANTIATE_TEST_SUITE_P(Cases, AdjustWindowRect, testing::Values(
    AdjustCase { "popup", WS_POPUP, 0, FALSE, { 0, 0, 100, 100 } },
    AdjustCase { "popup_menu", WS_POPUP, 0, TRUE, { 0, -19, 100, 100 } },
    AdjustCase { "border", WS_POPUP | WS_BORDER, 0, FALSE, { -1, -1, 101, 101 } },
    AdjustCase { "caption", WS_OVERLAPPED | WS_CAPTION, 0, FALSE, { -3, -22, 103, 103 } },
    AdjustCase { "thick_frame", WS_OVERLAPPEDWINDOW, 0, TRUE, { -4, -42, 104, 104 } },
    AdjustCase { "modal_dialog", WS_POPUP | WS_CAPTION, WS_EX_DLGMODALFRAME, FALSE, { -3, -22, 103, 103 } },
    AdjustCase { "client_edge", WS_CHILD | WS_BORDER, WS_EX_CLIENTEDGE, TRUE, { -3, -3, 103, 103 } }),
    [](const auto& row) { return std::string(row.param.name); });

}
