// DefWindowProcA: closing, Alt+F4, hit-testing by geometry, erasing with the class brush,
// the colours of controls.
#include "user32/nonclient.h"
#include "user32_fixture.h"

using namespace user32test;
using testing::ElementsAre;

namespace {

// Checks the default window procedure in two ways. Some tests act on a window by message, key or
// click and then read the recorded messages to follow what came of it; others call DefWindowProcA
// directly and look at its answer, the device context or the stored text. Input has to be pumped
// before the records are read, and the records are cleared between steps where only the newest
// messages matter.
class DefWindow : public User32Test {};

TEST_F(DefWindow, CloseDestroysTheWindow)
{
    HWND hwnd = shown_window();
    EXPECT_EQ(SendMessageA(hwnd, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(hwnd));
    // The messages in braces are left out of the list, so what remains is the closing sequence
    // itself in its order.
    EXPECT_THAT(names(hwnd, { WM_NCHITTEST, WM_SETCURSOR, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_NCACTIVATE,
                              WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS }),
                ElementsAre("WM_CLOSE", "WM_DESTROY", "WM_NCDESTROY"));
}

TEST_F(DefWindow, AltF4ClosesThroughTheSystemCommand)
{
    HWND hwnd = shown_window();
    alt_key(VK_F4);
    pump();
    EXPECT_FALSE(IsWindow(hwnd));
    // The key becomes WM_SYSCOMMAND with SC_CLOSE, which in turn sends WM_CLOSE, and that destroys
    // the window. The records can still be looked up by its handle afterwards.
    std::vector<Record> command = of(WM_SYSCOMMAND, hwnd);
    ASSERT_EQ(command.size(), 1u);
    EXPECT_EQ(command[0].wparam, static_cast<WPARAM>(SC_CLOSE));
    EXPECT_EQ(of(WM_CLOSE, hwnd).size(), 1u);
}

TEST_F(DefWindow, F4WithoutAltAndCloseRefusedByTheProgramKeepTheWindow)
{
    HWND hwnd = shown_window();
    key(VK_F4);
    pump();
    EXPECT_TRUE(IsWindow(hwnd));
    // Claiming WM_CLOSE keeps it from the default procedure, which would destroy the window. The
    // single WM_CLOSE counted below also shows that F4 without Alt sent none.
    handler() = [](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
        result = 0;
        return message == WM_CLOSE;
    };
    alt_key(VK_F4);
    pump();
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(of(WM_CLOSE, hwnd).size(), 1u);
}

struct HitCase {
    const char* name;
    DWORD style;
    bool menu;
    POINT at; // in window coordinates
    LRESULT expected;
};

void PrintTo(const HitCase& c, std::ostream* out) { *out << c.name; }

class HitTest : public User32Test, public testing::WithParamInterface<HitCase> {};

TEST_P(HitTest, AnswersFromTheGeometry)
{
    const HitCase& c = GetParam();
    HMENU menu = c.menu ? LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(102)) : nullptr;
    HWND hwnd = create(c.style | WS_VISIBLE, 100, 100, 200, 150, nullptr, menu);
    // WM_NCHITTEST takes screen coordinates, so the window's origin of 100, 100 is added: { 50, 10
    // } becomes 150, 110.
    LPARAM at = MAKELPARAM(100 + c.at.x, 100 + c.at.y);
    EXPECT_EQ(DefWindowProcA(hwnd, WM_NCHITTEST, 0, at), c.expected);
}

constexpr DWORD k_dialog = WS_POPUP | WS_CAPTION | WS_SYSMENU;

// The window is 200 by 150, so { 198, 148 } is in its lower right corner and { 250, 10 } outside
// it. The same left edge answers HTBORDER on a dialog frame, which cannot be sized, and HTLEFT on
// a sizing frame.
INSTANTIATE_TEST_SUITE_P(Cases, HitTest, testing::Values(
    HitCase { "client", k_dialog, false, { 100, 100 }, HTCLIENT },
    HitCase { "caption", k_dialog, false, { 50, 10 }, HTCAPTION },
    HitCase { "close_button", k_dialog, false, { 190, 10 }, HTCLOSE },
    HitCase { "dialog_frame", k_dialog, false, { 1, 100 }, HTBORDER },
    HitCase { "menu_bar", k_dialog, true, { 50, 30 }, HTMENU },
    HitCase { "below_the_menu", k_dialog, true, { 50, 45 }, HTCLIENT },
    HitCase { "outside", k_dialog, false, { 250, 10 }, HTNOWHERE },
    HitCase { "thick_left", WS_OVERLAPPEDWINDOW, false, { 1, 80 }, HTLEFT },
    HitCase { "thick_corner", WS_OVERLAPPEDWINDOW, false, { 198, 148 }, HTBOTTOMRIGHT },
    HitCase { "vertical_scroll_bar", WS_POPUP | WS_VSCROLL, false, { 190, 75 }, HTVSCROLL },
    HitCase { "bare_popup_is_all_client", WS_POPUP, false, { 0, 0 }, HTCLIENT }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(DefWindow, EraseFillsWithTheClassBrushOrSystemColour)
{
    struct Case {
        // Either a real brush handle or a system colour number plus one, the two forms a window
        // class accepts for its background. The added one keeps colour 0 apart from having no
        // brush.
        HBRUSH brush;
        COLORREF expected;
    };
    const Case cases[] = {
        { static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), RGB(255, 255, 255) },
        { reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), GetSysColor(COLOR_BTNFACE) },
        { reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1), GetSysColor(COLOR_HIGHLIGHT) },
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each brush needs a class of its own, as a name that is still registered cannot be
        // registered again.
        std::string name = "Brush" + std::to_string(n++);
        WNDCLASSEXA wc {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = recorder_proc;
        wc.hbrBackground = c.brush;
        wc.lpszClassName = name.c_str();
        ASSERT_NE(RegisterClassExA(&wc), 0);
        HWND hwnd = CreateWindowExA(0, name.c_str(), "", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, nullptr, nullptr,
                                    nullptr, nullptr);
        // Forces the painting now, so that the pixel is read after the erase. The point 30, 30
        // lies inside the window, which covers 10 to 60 both ways.
        UpdateWindow(hwnd);
        EXPECT_EQ(pixel(30, 30), c.expected) << name;
        DestroyWindow(hwnd);
    }
}

TEST_F(DefWindow, ControlColoursComeFromTheSystemColours)
{
    HWND hwnd = create(WS_POPUP, 0, 0, 10, 10);
    HDC dc = GetDC(hwnd);
    // The answer is the brush for the background, and the colours for the text are set in the
    // device context on the way, so both are checked.
    EXPECT_EQ(DefWindowProcA(hwnd, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), 0),
              reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW)));
    EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(DefWindowProcA(hwnd, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), 0),
              reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE)));
    EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_WINDOWTEXT));
    ReleaseDC(hwnd, dc);
}

TEST_F(DefWindow, ClicksOnAScrollBarScroll)
{
    // Placed at 0, 0 without a frame, so screen and window coordinates agree and x = 90 falls on
    // the bar at the right edge.
    HWND hwnd = create(WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, 0, 100, 200);
    user32::set_scroll_bar(hwnd, SB_VERT, user32::ScrollBar { 0, 99, 10, 0, false }, true);
    struct Case {
        int y;
        WORD code;
    };
    // Arrows of 16 pixels at both ends, the thumb at the top of the track between.
    const Case cases[] = { { 5, SB_LINEUP }, { 195, SB_LINEDOWN }, { 150, SB_PAGEDOWN } };
    for (const Case& c : cases) {
        records().clear();
        click(90, c.y);
        pump();
        std::vector<Record> scrolls = of(WM_VSCROLL, hwnd);
        // One click gives two messages: the scroll action and then SB_ENDSCROLL. The count is
        // asserted first because both records are read by index.
        ASSERT_EQ(scrolls.size(), 2u) << c.y;
        EXPECT_EQ(LOWORD(scrolls[0].wparam), c.code) << c.y;
        EXPECT_EQ(LOWORD(scrolls[1].wparam), SB_ENDSCROLL);
    }
    // With position 90, the last one for a range of 0 to 99 and a page of 10, the thumb sits at
    // the bottom, so y = 30 is now on the track above it.
    user32::set_scroll_bar(hwnd, SB_VERT, user32::ScrollBar { 0, 99, 10, 90, false }, true);
    records().clear();
    click(90, 30);
    pump();
    EXPECT_EQ(LOWORD(of(WM_VSCROLL, hwnd).at(0).wparam), SB_PAGEUP);
}

TEST_F(DefWindow, TextMessagesKeepTheWindowText)
{
    HWND hwnd = create(WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, 0, "");
    EXPECT_EQ(DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Veldu Upplausn")), TRUE);
    EXPECT_EQ(DefWindowProcA(hwnd, WM_GETTEXTLENGTH, 0, 0), 14);
    char text[6];
    // The size given includes the terminator, so 6 bytes hold "Veldu" and the answer is 5. A size
    // of 0 leaves no room even for the terminator and answers 0.
    EXPECT_EQ(DefWindowProcA(hwnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text)), 5);
    EXPECT_STREQ(text, "Veldu");
    EXPECT_EQ(DefWindowProcA(hwnd, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(text)), 0);
}

}
