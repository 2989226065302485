// Position, size, z-order and visibility of windows: SetWindowPos and ShowWindow, and the
// coordinate conversions.
#include "runtime/rt.h"
#include "user32/paint.h"
#include "user32/window.h"

#include <algorithm>

namespace user32 {

namespace {

constexpr int k_iconic_position = -32000; // where minimized windows go, off every screen
constexpr int k_iconic_width = 160;
constexpr int k_iconic_height = 24;

int width_of(const RECT& r) { return r.right - r.left; }
int height_of(const RECT& r) { return r.bottom - r.top; }

void place_in_z_order(Window& window, HWND insert_after)
{
    // The special values are tested before find_window because they are not real windows. HWND_TOP
    // is null, so callers that pass a null insert_after and want the order kept must add
    // SWP_NOZORDER.
    if (insert_after == HWND_TOP) {
        raise(window);
    } else if (insert_after == HWND_BOTTOM) {
        lower(window);
    } else if (insert_after == HWND_TOPMOST) {
        // Only a top-level window takes the topmost style; a child is just raised among its
        // siblings. The style is changed before raise so that raise sees the new one.
        if (!window.parent)
            window.ex_style |= WS_EX_TOPMOST;
        raise(window);
    } else if (insert_after == HWND_NOTOPMOST) {
        window.ex_style &= ~WS_EX_TOPMOST;
        raise(window);
    } else if (Window* after = find_window(insert_after); after && after != &window && after->parent == window.parent) {
        std::vector<Window*>& siblings = window.parent ? window.parent->children : top_levels();
        // The position of `after` is searched for once the window is out, since the erase can
        // shift it. Moving the first of three windows behind the third leaves the second, the
        // third and then the first.
        siblings.erase(std::find(siblings.begin(), siblings.end(), &window));
        siblings.insert(std::find(siblings.begin(), siblings.end(), after) + 1, &window);
    }
}

// The active window was minimized: activation moves on if it can, else the window keeps it
// and is told it is minimized now.
void hand_on_activation(HWND hwnd)
{
    Window* window = find_window(hwnd);
    if (!window || focus_state().active != hwnd)
        return;
    // Focus is taken away first. Handlers run during this may destroy the window, hence the lookup
    // that follows.
    set_focus(nullptr);
    if (!(window = find_window(hwnd)))
        return;
    if (Window* next = next_to_activate(*window))
        activate(next, WA_ACTIVE);
    else
        send_message(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), 0);
}

bool minimize(HWND hwnd, int command)
{
    // show_window has already checked the handle, so this first lookup finds a window. After each
    // message below it has to be checked again.
    Window* window = find_window(hwnd);
    bool was_visible = (window->style & WS_VISIBLE) != 0;
    bool activate_it = command == SW_SHOWMINIMIZED;
    if (!was_visible)
        send_message(hwnd, WM_SHOWWINDOW, TRUE, 0);
    if (!(window = find_window(hwnd)))
        return was_visible;
    if (!window->minimized) {
        // A maximized window already has its earlier place in normal_rect; copying the current
        // rect would make a later restore return to the maximized size.
        if (!window->maximized)
            window->normal_rect = window->rect;
        // Set before set_window_pos, which copies the new rect to normal_rect when neither flag is
        // set. In the other order the off-screen position would become the place to restore to.
        window->minimized = true;
        window->maximized = false;
        set_window_pos(hwnd, nullptr, k_iconic_position, k_iconic_position, k_iconic_width, k_iconic_height,
                       SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    } else if (!was_visible) {
        // Already minimized but hidden: the window is shown where it is, with no move and no
        // change of size.
        set_window_pos(hwnd, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    if (!(window = find_window(hwnd)) || window->parent)
        return was_visible;
    if (activate_it) {
        // A window that was active keeps activation and hears WM_ACTIVATE with the high word set
        // to 1, which means minimized. The other minimize commands try to pass activation on
        // through hand_on_activation instead.
        if (focus_state().active == hwnd) {
            set_focus(nullptr);
            send_message(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), 0);
        } else {
            activate(window, WA_ACTIVE);
        }
    } else {
        hand_on_activation(hwnd);
    }
    return was_visible;
}

bool restore(HWND hwnd, bool activate_it, bool maximize)
{
    Window* window = find_window(hwnd);
    bool was_visible = (window->style & WS_VISIBLE) != 0;
    bool was_minimized = window->minimized;
    if (!was_visible)
        send_message(hwnd, WM_SHOWWINDOW, TRUE, 0);
    if (!(window = find_window(hwnd)))
        return was_visible;
    RECT target = window->normal_rect;
    if (maximize) {
        // Saved only from the normal state, since for a minimized or maximized window the current
        // rect is not the place to come back to.
        if (!window->minimized && !window->maximized)
            window->normal_rect = window->rect;
        MINMAXINFO info {};
        RECT screen = screen_rect();
        int frame = GetSystemMetrics(SM_CXFRAME);
        // The default maximized size lets the sizing frame hang over the screen edges. On an
        // 800x600 screen with a frame of 4, the window is 808x608 at (-4,-4), so what lies inside
        // the frame fills the screen.
        info.ptMaxSize = { screen.right + 2 * frame, screen.bottom + 2 * frame };
        info.ptMaxPosition = { -frame, -frame };
        info.ptMinTrackSize = { GetSystemMetrics(SM_CXMIN), GetSystemMetrics(SM_CYMIN) };
        info.ptMaxTrackSize = info.ptMaxSize;
        // The window may rewrite the proposed size and position, and the target is built from what
        // it leaves in `info`.
        send_message(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        if (!(window = find_window(hwnd)))
            return was_visible;
        target = { info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxPosition.x + info.ptMaxSize.x,
                   info.ptMaxPosition.y + info.ptMaxSize.y };
    }
    // The flags come before set_window_pos: with maximized set, normal_rect keeps the old place
    // while the window takes the large one. SWP_FRAMECHANGED has the client area calculated again
    // even if the rect stays the same.
    window->minimized = false;
    window->maximized = maximize;
    UINT flags = SWP_SHOWWINDOW | SWP_NOZORDER | SWP_FRAMECHANGED | (activate_it ? 0 : SWP_NOACTIVATE);
    set_window_pos(hwnd, nullptr, target.left, target.top, width_of(target), height_of(target), flags);
    // A window that kept activation while minimized hears that it is active in earnest again.
    if (was_minimized && activate_it && focus_state().active == hwnd && find_window(hwnd))
        send_message(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
    return was_visible;
}

bool show(HWND hwnd, bool activate_it)
{
    Window* window = find_window(hwnd);
    bool was_visible = (window->style & WS_VISIBLE) != 0;
    if (!was_visible) {
        send_message(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if (!find_window(hwnd))
            return was_visible;
    } else if (!activate_it || focus_state().active == hwnd) {
        return was_visible;
    }
    // Showing without activation also keeps the z-order; otherwise the window goes to the top and
    // set_window_pos activates it if it is top-level.
    UINT flags = SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | (activate_it ? 0 : SWP_NOACTIVATE | SWP_NOZORDER);
    set_window_pos(hwnd, HWND_TOP, 0, 0, 0, 0, flags);
    return was_visible;
}

}

RECT calculate_client(HWND hwnd, const RECT& window_rect)
{
    RECT r = window_rect;
    // With a FALSE wParam the message carries one RECT, which goes in as the window rectangle and
    // comes back as the client rectangle.
    send_message(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
    return r;
}

bool set_window_pos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags)
{
    Window* window = find_window(hwnd);
    if (!window || window->is_desktop)
        return false;
    WINDOWPOS pos { hwnd, insert_after, x, y, cx, cy, flags };
    // Fields the flags tell to ignore are filled with the current values, so the
    // WM_WINDOWPOSCHANGING handler sees the real place and size and the comparisons below find no
    // change.
    if (flags & SWP_NOMOVE) {
        pos.x = window->rect.left;
        pos.y = window->rect.top;
    }
    if (flags & SWP_NOSIZE) {
        pos.cx = width_of(window->rect);
        pos.cy = height_of(window->rect);
    }
    send_message(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    if (!(window = find_window(hwnd)))
        return false;
    // The handler may have edited the structure, so from here on the flags, position and size come
    // from `pos` and not from the parameters.
    flags = pos.flags;
    // Showing a visible window or hiding a hidden one is no transition, so it causes none of the
    // later title, focus or exposure work by itself.
    bool showing = (flags & SWP_SHOWWINDOW) && !(window->style & WS_VISIBLE);
    bool hiding = (flags & SWP_HIDEWINDOW) && (window->style & WS_VISIBLE);
    // The old state is captured before anything changes; the old screen rectangle is needed later
    // to repaint what the window uncovers.
    bool was_shown = is_shown(*window);
    RECT old_screen = window_rect_on_screen(*window);
    RECT old_rect = window->rect;
    RECT old_client = window->client;
    // Negative sizes count as zero, so right and bottom are not placed before left and top.
    RECT new_rect = { pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0) };
    bool moved = new_rect.left != old_rect.left || new_rect.top != old_rect.top;
    bool sized = width_of(new_rect) != width_of(old_rect) || height_of(new_rect) != height_of(old_rect);

    if (moved || sized || (flags & SWP_FRAMECHANGED)) {
        NCCALCSIZE_PARAMS params {};
        // The first rectangle goes in as the new window rectangle and comes back as the new client
        // one; the second and third give the old window and client rectangles. Rect and client are
        // stored together after the message, once the window is known to exist.
        params.rgrc[0] = new_rect;
        params.rgrc[1] = old_rect;
        params.rgrc[2] = window->client;
        params.lppos = &pos;
        send_message(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
        if (!(window = find_window(hwnd)))
            return false;
        window->rect = new_rect;
        window->client = params.rgrc[0];
        if (!window->minimized && !window->maximized)
            window->normal_rect = new_rect;
    }
    bool reordered = false;
    if (!(flags & SWP_NOZORDER)) {
        std::vector<Window*>& siblings = window->parent ? window->parent->children : top_levels();
        // The index before and after decides whether the order really changed. Raising a window
        // that is already first does not cause a repaint on its own.
        auto before = std::find(siblings.begin(), siblings.end(), window) - siblings.begin();
        place_in_z_order(*window, pos.hwndInsertAfter);
        reordered = std::find(siblings.begin(), siblings.end(), window) - siblings.begin() != before;
    }
    if (showing)
        window->style |= WS_VISIBLE;
    if (hiding)
        window->style &= ~WS_VISIBLE;
    if ((showing || hiding) && !window->parent)
        retitle_host();

    // Comes after the style change, so a window being shown now counts as shown. A child is never
    // activated here, and the handlers may destroy the window, hence the lookup below.
    if (!window->parent && !(flags & SWP_NOACTIVATE) && !hiding && is_shown(*window))
        activate(window, WA_ACTIVE);
    if (!(window = find_window(hwnd)))
        return false;
    if (hiding) {
        // Focus leaves the hidden window first, then activation moves on if it was the active one.
        // Each step can run handlers, so the pointer is refreshed in between.
        forget_focus_in(*window);
        if ((window = find_window(hwnd)) && focus_state().active == hwnd)
            activate_other_than(*window);
        if (!(window = find_window(hwnd)))
            return false;
    }

    if (!(flags & SWP_NOREDRAW)) {
        // The old area is exposed to what lies underneath before the window itself is repainted at
        // its new place.
        if (was_shown && (hiding || moved || sized))
            expose_screen_area(old_screen, window);
        if (is_shown(*window) && (showing || moved || sized || reordered || (flags & SWP_FRAMECHANGED))) {
            invalidate(*window, nullptr, true, true);
            // Frame and background are drawn at once, while WM_PAINT waits for the message loop or
            // an UpdateWindow.
            erase_now(hwnd);
        }
    }
    if (!(window = find_window(hwnd)))
        return false;

    // The window hears of a new size or place of its client area too, as when its frame changes.
    moved = moved || window->client.left != old_client.left || window->client.top != old_client.top;
    sized = sized || width_of(window->client) != width_of(old_client) || height_of(window->client) != height_of(old_client);
    WINDOWPOS done = pos;
    done.x = window->rect.left;
    done.y = window->rect.top;
    done.cx = width_of(window->rect);
    done.cy = height_of(window->rect);
    // The two flags are worked out anew from what really happened. If a frame change alone shrinks
    // the client area, `sized` is true and SWP_NOSIZE is left out although the window rectangle is
    // the same.
    done.flags = flags & ~(SWP_NOMOVE | SWP_NOSIZE);
    if (!moved)
        done.flags |= SWP_NOMOVE;
    if (!sized)
        done.flags |= SWP_NOSIZE;
    // The first showing tells the window its size and place again.
    if (showing && window->size_owed) {
        // Cleared before the message goes out, so a nested call from the handler does not report
        // the size a second time.
        window->size_owed = false;
        done.flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
    }
    // The last step: `window` is not touched afterwards, so the handler may destroy it and the
    // result is still true.
    send_message(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
    return true;
}

bool show_window(HWND hwnd, int command)
{
    Window* window = find_window(hwnd);
    if (!window || window->is_desktop)
        return false;
    bool was_visible = (window->style & WS_VISIBLE) != 0;
    // Passed on as `!child`, so the commands that activate a top-level window just show a child.
    bool child = window->parent != nullptr;
    switch (command) {
    case SW_HIDE:
        if (!was_visible)
            return false;
        // The window hears of the hiding while it is still visible. set_window_pos looks the
        // handle up again, so a window destroyed by this message is simply not found.
        send_message(hwnd, WM_SHOWWINDOW, FALSE, 0);
        set_window_pos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return true;
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
    case SW_RESTORE:
        if (window->minimized || window->maximized)
            return restore(hwnd, !child, false);
        return show(hwnd, !child);
    case SW_SHOWNOACTIVATE:
        if (window->minimized || window->maximized)
            return restore(hwnd, false, false);
        return show(hwnd, false);
    case SW_SHOW:
        return show(hwnd, !child);
    case SW_SHOWNA:
        return show(hwnd, false);
    case SW_MINIMIZE:
    // All three share one path; minimize gives activation for SW_SHOWMINIMIZED and tries to hand
    // it on for the other two.
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        return minimize(hwnd, command);
    case SW_SHOWMAXIMIZED:
        return restore(hwnd, !child, true);
    default:
        return was_visible;
    }
}

}

using namespace user32;

BOOL WINAPI ShowWindow(HWND hwnd, int command)
{
    rt::CallTrace call("ShowWindow", hwnd, command);

    Window* window = find_window(hwnd);
    if (!window || window->is_desktop)
        return call.fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    if (command < SW_HIDE || command > SW_SHOWDEFAULT)
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    // The result is whether the window was visible before.
    return call.result(show_window(hwnd, command) ? TRUE : FALSE);
}

BOOL WINAPI SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags)
{
    rt::CallTrace call("SetWindowPos", hwnd, insert_after, x, y, cx, cy, flags);

    Window* window = find_window(hwnd);
    if (!window || window->is_desktop)
        return call.fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    if ((flags & SWP_SHOWWINDOW) && (flags & SWP_HIDEWINDOW))
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    return call.result(set_window_pos(hwnd, insert_after, x, y, cx, cy, flags) ? TRUE : FALSE);
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    rt::CallTrace call("MoveWindow", hwnd, x, y, width, height, repaint);

    Window* window = find_window(hwnd);
    if (!window || window->is_desktop)
        return call.fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    // Without `repaint` nothing is invalidated, neither the window nor the area it uncovers, so
    // the caller has to repaint both.
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW);
    return call.result(set_window_pos(hwnd, nullptr, x, y, width, height, flags) ? TRUE : FALSE);
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect)
{
    rt::CallTrace call("GetWindowRect", hwnd, static_cast<const void*>(rect));

    Window* window = find_window(hwnd);
    if (!window)
        return call.fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    if (!rect)
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    *rect = window_rect_on_screen(*window);
    return call.result(TRUE);
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect)
{
    rt::CallTrace call("GetClientRect", hwnd, static_cast<const void*>(rect));

    Window* window = find_window(hwnd);
    if (!window)
        return call.fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    if (!rect)
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    *rect = { 0, 0, std::max<LONG>(0, width_of(window->client)), std::max<LONG>(0, height_of(window->client)) };
    return call.result(TRUE);
}

namespace {

enum class Toward { Screen, Client };

// What ClientToScreen and ScreenToClient share: the point moves by the window's client
// origin, one way or the other.
BOOL move_point(rt::CallTrace& call, HWND hwnd, LPPOINT point, Toward toward)
{
    Window* window = find_window(hwnd);
    if (!window)
        return call.fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    if (!point)
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    // With the client origin at (100,50), client point (5,5) becomes screen point (105,55), and
    // the other direction takes the same amounts off again.
    POINT origin = client_origin_on_screen(*window);
    if (toward == Toward::Screen) {
        point->x += origin.x;
        point->y += origin.y;
    } else {
        point->x -= origin.x;
        point->y -= origin.y;
    }
    return call.result(TRUE);
}

}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point)
{
    rt::CallTrace call("ClientToScreen", hwnd, static_cast<const void*>(point));
    return move_point(call, hwnd, point, Toward::Screen);
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point)
{
    rt::CallTrace call("ScreenToClient", hwnd, static_cast<const void*>(point));
    return move_point(call, hwnd, point, Toward::Client);
}

int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    rt::CallTrace call("MapWindowPoints", from, to, static_cast<const void*>(points), rt::Dec { count });

    // A null handle stands for the desktop, so points can be mapped to or from screen coordinates.
    Window* source = from ? find_window(from) : &desktop();
    Window* target = to ? find_window(to) : &desktop();
    if (!source || !target)
        return call.fail(0, ERROR_INVALID_WINDOW_HANDLE);
    // A null array is accepted when the count is zero; the call then just reports the shift.
    if (count && !points)
        return call.fail(0, ERROR_INVALID_PARAMETER);
    POINT a = client_origin_on_screen(*source);
    POINT b = client_origin_on_screen(*target);
    // The shift is the source origin minus the target origin: from (100,50) to (30,20) it is
    // (70,30), added to each point.
    int dx = a.x - b.x;
    int dy = a.y - b.y;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // The documented result: the horizontal shift in the low word, the vertical in the high.
    SetLastError(0);
    // Each shift is cut to 16 bits, so -1 is returned as 0xFFFF in its word. Equal origins give 0,
    // the same as a failure, and the cleared last error tells the two apart.
    return call.result(static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy))));
}
