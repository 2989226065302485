// Painting: update regions and BeginPaint, window DCs placed at the client or window origin
// and clipped to what is visible, repainting of what a window uncovers, the desktop.
#include "user32/visible.h"
#include "user32_fixture.h"

using namespace user32test;
using testing::ElementsAre;

namespace {

class Painting : public User32Test {
public:
    void fill(HDC dc, int left, int top, int right, int bottom, COLORREF color)
    {
        RECT r { left, top, right, bottom };
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
};

TEST_F(Painting, BeginPaintReportsAndValidatesTheUpdateRegion)
{
    HWND hwnd = shown_window();
    RECT part { 10, 10, 30, 20 };
    InvalidateRect(hwnd, &part, TRUE);
    RECT update;
    EXPECT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
    EXPECT_TRUE(EqualRect(&update, &part));
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(EqualRect(&paint.rcPaint, &part));
    EXPECT_FALSE(paint.fErase); // DefWindowProcA erased it
    EndPaint(hwnd, &paint);
    EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
    EXPECT_THAT(names(hwnd), ElementsAre("WM_ERASEBKGND"));

    handler() = [](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
        result = 0;
        return message == WM_ERASEBKGND;
    };
    InvalidateRect(hwnd, nullptr, TRUE);
    BeginPaint(hwnd, &paint);
    EXPECT_TRUE(paint.fErase); // left to the window
    EndPaint(hwnd, &paint);
    EXPECT_EQ(BeginPaint(hwnd, nullptr), nullptr);
}

TEST_F(Painting, DCsStartAtTheClientOrWindowOriginAndStayInsideWhatShows)
{
    HWND hwnd = shown_window(100, 100, 200, 150);
    POINT client {};
    ClientToScreen(hwnd, &client);
    HDC dc = GetDC(hwnd);
    fill(dc, 0, 0, 1, 1, RGB(255, 0, 0));
    fill(dc, -50, -50, -1, -1, RGB(0, 255, 0)); // outside the client area
    ReleaseDC(hwnd, dc);
    EXPECT_EQ(pixel(client.x, client.y), RGB(255, 0, 0));
    EXPECT_NE(pixel(client.x - 2, client.y - 2), RGB(0, 255, 0));

    HDC window = GetWindowDC(hwnd);
    fill(window, 0, 0, 1, 1, RGB(0, 0, 255));
    ReleaseDC(hwnd, window);
    EXPECT_EQ(pixel(100, 100), RGB(0, 0, 255));

    // A window above takes its part away from the DC of the one below.
    HWND above = create(WS_POPUP | WS_VISIBLE, client.x, client.y, 20, 20);
    UpdateWindow(above);
    dc = GetDC(hwnd);
    fill(dc, 0, 0, 40, 40, RGB(255, 0, 0));
    ReleaseDC(hwnd, dc);
    EXPECT_EQ(pixel(client.x + 5, client.y + 5), RGB(255, 255, 255));
    EXPECT_EQ(pixel(client.x + 30, client.y + 30), RGB(255, 0, 0));
    EXPECT_EQ(ReleaseDC(hwnd, dc), 0); // already released
}

TEST_F(Painting, WindowDcsFailAsDocumented)
{
    HWND gone = create(WS_POPUP, 0, 0, 10, 10);
    DestroyWindow(gone);
    struct Getter {
        const char* name;
        decltype(&GetDC) get;
    };
    for (const Getter& g : { Getter { "GetDC", GetDC }, Getter { "GetWindowDC", GetWindowDC } }) {
        SetLastError(0);
        EXPECT_EQ(g.get(gone), nullptr) << g.name;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE)) << g.name;
        w32test::inject_fault(g.name, 1);
        EXPECT_EQ(g.get(nullptr), nullptr) << g.name;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY)) << g.name;
        HDC screen = g.get(nullptr); // no window: the screen
        EXPECT_NE(screen, nullptr) << g.name;
        EXPECT_EQ(ReleaseDC(nullptr, screen), 1) << g.name;
    }
}

TEST_F(Painting, AParentClipsItsChildrenOnlyWithClipChildren)
{
    for (DWORD clip : { DWORD(0), DWORD(WS_CLIPCHILDREN) }) {
        HWND parent = create(WS_POPUP | WS_VISIBLE | clip, 0, 0, 100, 100);
        HWND child = create(WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, parent);
        UpdateWindow(parent);
        UpdateWindow(child);
        EXPECT_EQ(user32::visible_rects(parent, true).size(), clip ? 4u : 1u);
        InvalidateRect(parent, nullptr, TRUE);
        // Without WS_CLIPCHILDREN the parent paints over its children, so they are painted again after it.
        EXPECT_EQ(GetUpdateRect(child, nullptr, FALSE), clip ? FALSE : TRUE);
        DestroyWindow(parent);
    }
}

TEST_F(Painting, HidingAWindowRepaintsWhatWasBelowIt)
{
    HWND below = shown_window(0, 0, 300, 300);
    HWND above = create(WS_POPUP | WS_VISIBLE, 50, 50, 100, 100);
    UpdateWindow(above);
    pump();
    records().clear();
    ShowWindow(above, SW_HIDE);
    pump();
    EXPECT_EQ(of(WM_PAINT, below).size(), 1u);
    EXPECT_EQ(pixel(100, 100), RGB(255, 255, 255));
}

TEST_F(Painting, TheDesktopShowsItsColourWhereNoWindowIs)
{
    HWND hwnd = create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    UpdateWindow(hwnd);
    pump();
    EXPECT_EQ(pixel(400, 300), GetSysColor(COLOR_BACKGROUND));
    EXPECT_EQ(pixel(50, 50), RGB(255, 255, 255));
    MoveWindow(hwnd, 300, 200, 200, 200, TRUE);
    pump();
    EXPECT_EQ(pixel(50, 50), GetSysColor(COLOR_BACKGROUND));
    EXPECT_EQ(pixel(400, 300), RGB(255, 255, 255));
}


// RedrawWindow takes its rectangle for validating as for invalidating, and refuses a region
// handle, which this platform never gives out, without touching the update region.
TEST_F(Painting, RedrawWindowValidatesItsRectangleAndRefusesARegion)
{
    HWND hwnd = shown_window();
    UpdateWindow(hwnd);
    RECT part { 10, 10, 60, 40 };
    ASSERT_TRUE(RedrawWindow(hwnd, &part, nullptr, RDW_INVALIDATE));
    RECT top_band { 0, 0, 300, 20 };
    ASSERT_TRUE(RedrawWindow(hwnd, &top_band, nullptr, RDW_VALIDATE));
    const RECT left { 10, 20, 60, 40 };
    RECT update;
    ASSERT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
    EXPECT_TRUE(EqualRect(&update, &left));

    SetLastError(0);
    HRGN region = reinterpret_cast<HRGN>(static_cast<uintptr_t>(0x1234));
    EXPECT_FALSE(RedrawWindow(hwnd, nullptr, region, RDW_INVALIDATE | RDW_ERASE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    ASSERT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
    EXPECT_TRUE(EqualRect(&update, &left));

    ASSERT_TRUE(RedrawWindow(hwnd, nullptr, nullptr, RDW_VALIDATE));
    EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
}


// The track between a scroll bar's arrows is the classic checker: every pixel's four
// neighbours have the other of the highlight and face colours, counted from the window's
// own corner wherever the window is.
TEST_F(Painting, TheScrollBarTrackIsACheckerOfHighlightAndFace)
{
    for (int left : { 100, 101 }) {
        HWND hwnd = create(WS_POPUP | WS_VISIBLE | WS_VSCROLL, left, 100, 200, 200);
        UpdateWindow(hwnd);
        pump();
        RECT window {}, client {};
        GetWindowRect(hwnd, &window);
        GetClientRect(hwnd, &client);
        const int x = window.left + client.right + GetSystemMetrics(SM_CXVSCROLL) / 2;
        // Near the lower arrow: the thumb of a bar at its first position is at the top.
        const int y = window.bottom - GetSystemMetrics(SM_CYVSCROLL) - 20;
        const COLORREF highlight = GetSysColor(COLOR_3DHILIGHT), face = GetSysColor(COLOR_3DFACE);
        const bool even = ((x - window.left + y - window.top) & 1) == 0;
        EXPECT_EQ(pixel(x, y), even ? highlight : face) << left;
        for (POINT next : { POINT { x + 1, y }, POINT { x - 1, y }, POINT { x, y + 1 }, POINT { x, y - 1 } })
            EXPECT_EQ(pixel(next.x, next.y), even ? face : highlight) << left;
        DestroyWindow(hwnd);
    }
}

}
