// DefWindowProcA: what a window does with the messages its procedure leaves to the system.
#include "runtime/rt.h"
#include "user32/input.h"
#include "user32/menu.h"
#include "user32/nonclient.h"
#include "user32/paint.h"
#include "user32/window.h"

#include <algorithm>
#include <cstring>

namespace user32 {

namespace {

// Gives a window its default behaviour: default_window_proc looks the window up by handle, and its
// switch either answers the message on the spot or hands it to a helper. Much of the work travels
// on as further messages: Alt+F4 or a click on the close box becomes WM_SYSCOMMAND, that becomes
// WM_CLOSE, and that destroys the window, so a window procedure can step in at either stage.
// Lasting state, such as the text, the scroll bars and close_pressed, sits in the Window record. A
// sent message may run code that destroys the window, so helpers that still need the record look
// it up again.
bool is_system_color(HBRUSH brush)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(brush);
    // COLOR_INFOBK is 24, so the values 1 to 25 count as colours. A class registered with
    // COLOR_WINDOW + 1 holds 6 and is painted with GetSysColorBrush(5).
    return value >= 1 && value <= COLOR_INFOBK + 1;
}

HWND top_level_handle(HWND hwnd) { return handle_of(top_level_of(find_window(hwnd))); }

LRESULT erase_background(Window& window, HDC dc)
{
    HBRUSH brush = window.window_class ? window.window_class->background : nullptr;
    // Answering 0 tells the sender that the background has not been erased.
    if (!brush || !dc)
        return 0;
    // A class brush may be a system colour index plus one instead of a brush.
    if (is_system_color(brush))
        brush = GetSysColorBrush(static_cast<int>(reinterpret_cast<uintptr_t>(brush)) - 1);
    // A client DC counts from its own corner, so only the size matters: a client from 10,30 to
    // 210,130 fills 0,0 to 200,100.
    RECT area { 0, 0, window.client.right - window.client.left, window.client.bottom - window.client.top };
    FillRect(dc, &area, brush);
    return 1;
}

LRESULT set_cursor(HWND hwnd, WPARAM wparam, LPARAM lparam)
{
    Window* window = find_window(hwnd);
    // The parent is asked first, and a nonzero answer from it ends the matter; this lets a parent
    // choose the cursor over its children.
    if (window->parent && (window->style & WS_CHILD)) {
        if (send_message(window->parent->handle, WM_SETCURSOR, wparam, lparam))
            return TRUE;
        // The parent's procedure may have destroyed this window, so the old pointer cannot be used
        // again.
        if (!(window = find_window(hwnd)))
            return FALSE;
    }
    // Hit codes can be negative: HTERROR is -2 and arrives as 65534 in the low word, so without
    // the signed cast the comparison below would not match.
    short hit = static_cast<short>(LOWORD(lparam));
    UINT mouse = HIWORD(lparam);
    if (hit == HTERROR) {
        if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN)
            MessageBeep(0);
        return FALSE;
    }
    HCURSOR cursor = nullptr;
    if (hit == HTCLIENT && window->window_class)
        cursor = window->window_class->cursor;
    // Outside the client area the cursor is the arrow. Inside it a class without a cursor leaves
    // the current one alone, since such a program sets its own.
    if (hit != HTCLIENT || cursor)
        SetCursor(cursor ? cursor : LoadCursorA(nullptr, IDC_ARROW));
    return TRUE;
}

LRESULT system_command(HWND hwnd, WPARAM wparam, LPARAM lparam)
{
    Window* window = find_window(hwnd);
    // The low four bits of the command are not part of it: SC_MOUSEMENU + HTMENU is 0xF095 and has
    // to match 0xF090.
    switch (wparam & 0xFFF0) {
    case SC_CLOSE:
        if (!(window->window_class && (window->window_class->style & CS_NOCLOSE)))
            send_message(hwnd, WM_CLOSE, 0, 0);
        break;
    case SC_KEYMENU:
        // For SC_KEYMENU lparam is the character typed with Alt, or 0 when the menu key was
        // pressed alone. Without a menu bar only a real character beeps; 0 and the space pass in
        // silence.
        if (has_menu_bar(*window))
            track_bar_by_keyboard(hwnd, static_cast<unsigned char>(lparam));
        else if (lparam && lparam != ' ')
            MessageBeep(0);
        break;
    case SC_MOUSEMENU:
        if (has_menu_bar(*window))
            track_bar_by_mouse(hwnd, POINT { GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam) });
        break;
    case SC_MINIMIZE: show_window(hwnd, SW_MINIMIZE); break;
    case SC_MAXIMIZE: show_window(hwnd, SW_SHOWMAXIMIZED); break;
    case SC_RESTORE: show_window(hwnd, SW_RESTORE); break;
    default: break;
    }
    return 0;
}

LRESULT window_pos_changed(HWND hwnd, const WINDOWPOS* pos)
{
    Window* window = find_window(hwnd);
    if (!pos)
        return 0;
    // WM_MOVE and WM_SIZE come from here, so a procedure that handles WM_WINDOWPOSCHANGED without
    // passing it on gets neither from this code.
    if (!(pos->flags & SWP_NOMOVE))
        send_message(hwnd, WM_MOVE, 0, MAKELPARAM(window->client.left, window->client.top));
    // The handler of WM_MOVE may have destroyed the window, hence the second lookup before its
    // size is read.
    if (!(pos->flags & SWP_NOSIZE) && (window = find_window(hwnd))) {
        WPARAM kind = window->minimized ? SIZE_MINIMIZED : window->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
        int width = window->client.right - window->client.left;
        int height = window->client.bottom - window->client.top;
        send_message(hwnd, WM_SIZE, kind, MAKELPARAM(width, height));
    }
    return 0;
}

LRESULT control_color(UINT message, HDC dc)
{
    bool window_colored = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
    // Edits and list boxes get the window colour, scroll bars their own, and the other controls
    // the 3-D face. The brush belongs to the system, so whoever receives it must not delete it.
    int back = window_colored ? COLOR_WINDOW : message == WM_CTLCOLORSCROLLBAR ? COLOR_SCROLLBAR : COLOR_3DFACE;
    if (dc) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(back));
    }
    return reinterpret_cast<LRESULT>(GetSysColorBrush(back));
}

}

LRESULT default_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    Window* window = find_window(hwnd);
    if (!window)
        return 0;
    switch (message) {
    case WM_NCCREATE: {
        auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        // A name that is an ordinal is a small number in a pointer's place; reading it as a string
        // would fault.
        if (create && create->lpszName && !IS_INTRESOURCE(create->lpszName))
            window->text = create->lpszName;
        for (int bar : { SB_HORZ, SB_VERT })
            window->scroll[bar] = ScrollBar { 0, 100, 0, 0, false };
        // FALSE here would make the creation of the window fail.
        return TRUE;
    }
    case WM_NCCALCSIZE:
        if (!lparam)
            return 0;
        // With wparam set, lparam points to NCCALCSIZE_PARAMS, whose first rectangle goes in as
        // the window's and comes out as the client's. Otherwise it is a single RECT, changed in
        // the same way.
        if (wparam) {
            auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam);
            params->rgrc[0] = default_client_rect(*window, params->rgrc[0]);
        } else {
            auto* rect = reinterpret_cast<RECT*>(lparam);
            *rect = default_client_rect(*window, *rect);
        }
        return 0;
    case WM_NCHITTEST: return default_hit_test(*window, POINT { GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam) });
    case WM_NCPAINT:
        if (is_shown(*window))
            paint_non_client(*window);
        return 0;
    case WM_NCACTIVATE:
        window->caption_active = wparam != 0;
        if (is_shown(*window) && frame_metrics(window->style, window->ex_style).has_caption)
            paint_non_client(*window);
        // TRUE lets the change of activation go ahead.
        return TRUE;
    case WM_PAINT: {
        // Nothing is drawn, but BeginPaint validates the update region; without it WM_PAINT would
        // keep coming back.
        PAINTSTRUCT paint;
        if (BeginPaint(hwnd, &paint))
            EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_ERASEBKGND: return erase_background(*window, reinterpret_cast<HDC>(wparam));
    case WM_SETTEXT:
        window->text = lparam ? reinterpret_cast<const char*>(lparam) : "";
        if (!window->parent)
            retitle_host();
        if (is_shown(*window) && frame_metrics(window->style, window->ex_style).has_caption)
            paint_non_client(*window);
        return TRUE;
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<char*>(lparam);
        if (!buffer || wparam == 0)
            return 0;
        // The buffer size in wparam counts the terminator: "Hello" with a size of 4 copies "Hel"
        // and answers 3. The test for 0 above keeps the subtraction from wrapping round.
        size_t copied = std::min<size_t>(window->text.size(), wparam - 1);
        std::memcpy(buffer, window->text.data(), copied);
        buffer[copied] = '\0';
        return static_cast<LRESULT>(copied);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(window->text.size());
    case WM_CLOSE: destroy_window(hwnd); return 0;
    case WM_SYSCOMMAND: return system_command(hwnd, wparam, lparam);
    case WM_SYSKEYDOWN:
        // Bit 29 of lparam is set while Alt is down, so F4 without Alt does not close the window.
        if ((lparam & (1 << 29)) && wparam == VK_F4)
            send_message(top_level_handle(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSKEYUP:
        // Alt alone or F10, pressed and released with nothing between, opens the menu.
        if ((wparam == VK_MENU || wparam == VK_F10) && take_menu_key(wparam))
            send_message(top_level_handle(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
        return 0;
    case WM_SYSCHAR:
        if ((lparam & (1 << 29)) && wparam != ' ') {
            HWND top = top_level_handle(hwnd);
            Window* t = find_window(top);
            if (t && has_menu_bar(*t))
                send_message(top, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wparam));
            else
                MessageBeep(0);
        }
        return 0;
    case WM_NCLBUTTONDOWN:
        switch (wparam) {
        case HTMENU: send_message(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTMENU, lparam); break;
        // The press is only remembered; the window closes when the button is released over the
        // close box as well, so sliding off it cancels.
        case HTCLOSE: window->close_pressed = true; break;
        case HTVSCROLL:
        case HTHSCROLL: click_scroll_bar(hwnd, static_cast<int>(wparam), POINT { GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam) }); break;
        default: break;
        }
        return 0;
    case WM_NCLBUTTONUP: {
        bool pressed = window->close_pressed;
        // Cleared before the command is sent, because SC_CLOSE may destroy the window and its
        // record.
        window->close_pressed = false;
        if (wparam == HTCLOSE && pressed)
            send_message(hwnd, WM_SYSCOMMAND, SC_CLOSE, lparam);
        return 0;
    }
    case WM_SETCURSOR: return set_cursor(hwnd, wparam, lparam);
    case WM_MOUSEWHEEL:
        if (window->parent && (window->style & WS_CHILD))
            return send_message(window->parent->handle, message, wparam, lparam);
        return 0;
    case WM_MOUSEACTIVATE:
        // A nonzero answer from the parent wins; otherwise the click activates the window and is
        // still delivered.
        if (window->parent && (window->style & WS_CHILD))
            if (LRESULT answer = send_message(window->parent->handle, WM_MOUSEACTIVATE, wparam, lparam))
                return answer;
        return MA_ACTIVATE;
    case WM_ACTIVATE:
        // The high word is nonzero for a minimized window, which does not take the focus.
        if (LOWORD(wparam) != WA_INACTIVE && !HIWORD(wparam))
            set_focus(hwnd);
        return 0;
    case WM_WINDOWPOSCHANGED: return window_pos_changed(hwnd, reinterpret_cast<const WINDOWPOS*>(lparam));
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return control_color(message, reinterpret_cast<HDC>(wparam));
    case WM_CANCELMODE:
        if (focus_state().capture == hwnd)
            release_capture();
        return 0;
    default: return 0;
    }
}

}

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    rt::CallTrace call("DefWindowProcA", hwnd, user32::TracedMessage { message }, rt::Hex { wparam }, user32::TracedLParam { message, lparam });
    return call.result(user32::default_window_proc(hwnd, message, wparam, lparam));
}
