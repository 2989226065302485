// The "Button" class: push buttons (the default one with its black frame), check boxes,
// radio buttons and group boxes, in the Windows 95 look.
#include "user32/controls.h"

#include "runtime/rt.h"

namespace user32 {

namespace {

// What a button remembers between messages. Its type, text and enabled state are not copied here
// but asked of the window each time, so they cannot fall out of step.
struct ButtonState {
    // Only remembered for painting and WM_GETFONT; nothing here deletes it.
    HFONT font = nullptr;
    bool pushed = false;   // drawn pressed
    bool tracking = false; // the mouse went down on it and has the capture
    bool space = false;    // Space is held on it
    bool focused = false;
    // 0, 1 or 2; BM_SETCHECK lets the 2 through for three-state boxes alone.
    UINT check = BST_UNCHECKED;
};

// Looked up by window. A lookup can fail, so code that has sent messages asks again instead of
// keeping an old pointer.
StateTable<ButtonState>& buttons() { return state_table<ButtonState>(); }

constexpr DWORD k_notify = 0x4000; // BS_NOTIFY

// The types are numbers in the low bits and not flags, so the result must be compared with ==, not
// tested bit by bit.
DWORD type_of(DWORD style) { return style & BS_TYPEMASK; }

bool is_push(DWORD type) { return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_USERBUTTON; }
bool is_radio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool is_check(DWORD type)
{
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

// No erase is asked for, as painting covers the background itself.
void redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// Repaints only on a change, so a stream of mouse moves inside a held button costs nothing.
void set_pushed(HWND hwnd, ButtonState& state, bool pushed)
{
    if (state.pushed == pushed)
        return;
    state.pushed = pushed;
    redraw(hwnd);
}

// The other auto radio buttons of the group are cleared when one is chosen.
void clear_group(HWND hwnd)
{
    HWND parent = GetParent(hwnd);
    if (!parent)
        return;
    HWND first = hwnd;
    // Walks back to the window that starts the group, or to the first sibling if none has
    // WS_GROUP. With A (WS_GROUP), B, C and D (WS_GROUP), a click on C starts at A, clears A and
    // B, and stops at D.
    while (!(window_style(first) & WS_GROUP)) {
        HWND previous = GetWindow(first, GW_HWNDPREV);
        if (!previous)
            break;
        first = previous;
    }
    for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT)) {
        // The first window usually has WS_GROUP itself and must not end the loop at once.
        if (h != first && (window_style(h) & WS_GROUP))
            break;
        if (h != hwnd && type_of(window_style(h)) == BS_AUTORADIOBUTTON)
            SendMessageA(h, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// The mark changes before the parent is told, so a parent that asks for it while handling
// BN_CLICKED gets the new one. Types that are not automatic only notify, and the parent sets the
// mark.
void click(HWND hwnd)
{
    const DWORD type = type_of(window_style(hwnd));
    if (ButtonState* state = buttons().find(hwnd)) {
        if (type == BS_AUTOCHECKBOX) {
            SendMessageA(hwnd, BM_SETCHECK, state->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
        } else if (type == BS_AUTO3STATE) {
            // Goes round 0, 1, 2 and back to 0.
            SendMessageA(hwnd, BM_SETCHECK, (state->check + 1) % 3, 0);
        } else if (type == BS_AUTORADIOBUTTON) {
            SendMessageA(hwnd, BM_SETCHECK, BST_CHECKED, 0);
            clear_group(hwnd);
        }
    }
    // The messages sent above can run code that destroys the window.
    if (IsWindow(hwnd))
        notify_parent(hwnd, BN_CLICKED);
}

// `rect` is a copy, so nothing DrawTextA does to it reaches the caller.
void draw_text(HDC dc, HWND hwnd, const std::string& text, RECT rect, UINT format)
{
    if (IsWindowEnabled(hwnd)) {
        SetBkMode(dc, TRANSPARENT);
        DrawTextA(dc, text.c_str(), -1, &rect, format);
    } else {
        draw_embossed_text(dc, text.c_str(), rect, format);
    }
}

void paint_push(HWND hwnd, HDC dc, const ButtonState& state, RECT rect)
{
    // Asked as Windows asks it, though a push button paints all of itself in system colours.
    control_colors(hwnd, dc, WM_CTLCOLORBTN);
    const bool is_default = type_of(window_style(hwnd)) == BS_DEFPUSHBUTTON;
    if (is_default) {
        // The default button's black frame, with the face inside it.
        FrameRect(dc, &rect, GetSysColorBrush(COLOR_WINDOWFRAME));
        // Everything drawn later uses the smaller rectangle: a 75 by 23 button has a face of 73 by
        // 21.
        InflateRect(&rect, -1, -1);
    }
    draw_push_frame(dc, rect, state.pushed);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    RECT text_rect = rect;
    InflateRect(&text_rect, -2, -2);
    // The label moves one pixel right and down with the pressed face.
    if (state.pushed)
        OffsetRect(&text_rect, 1, 1);
    draw_text(dc, hwnd, window_text(hwnd), text_rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (state.focused) {
        RECT focus = rect;
        InflateRect(&focus, -3, -3);
        DrawFocusRect(dc, &focus);
    }
}

void paint_mark(HWND hwnd, HDC dc, const ButtonState& state, RECT rect, DWORD type)
{
    HBRUSH background = control_colors(hwnd, dc, WM_CTLCOLORSTATIC);
    FillRect(dc, &rect, background);
    const int box = 13;
    // Centres the box: in a client area 21 high it starts at row 4 and covers 13 rows.
    const int top = rect.top + (rect.bottom - rect.top - box) / 2;
    const bool left_text = (window_style(hwnd) & BS_LEFTTEXT) != 0;
    // The right edge is filled in on the next line, because it depends on which side the mark is.
    RECT mark { left_text ? rect.right - box : rect.left, top, 0, top + box };
    mark.right = mark.left + box;
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    if (is_radio(type)) {
        // A round mark drawn as a sunken square with a dot is not the real look, but keeps
        // radio buttons recognisable with rectangles alone.
        draw_sunken_edge(dc, mark);
        RECT inside = mark;
        InflateRect(&inside, -2, -2);
        fill_rect(dc, inside, state.pushed || !enabled ? COLOR_3DFACE : COLOR_WINDOW);
        if (state.check == BST_CHECKED) {
            RECT dot = inside;
            InflateRect(&dot, -2, -2);
            fill_rect(dc, dot, enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
        }
    } else {
        draw_sunken_edge(dc, mark);
        RECT inside = mark;
        InflateRect(&inside, -2, -2);
        // The third state looks like a disabled box, with a grey face and a grey tick, even when
        // the button is enabled.
        fill_rect(dc, inside, state.pushed || !enabled || state.check == 2 ? COLOR_3DFACE : COLOR_WINDOW);
        if (state.check != BST_UNCHECKED) {
            // The tick: seven columns of three pixels, down to the third and up again.
            const int color = enabled && state.check == BST_CHECKED ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT;
            for (int i = 0; i < 7; ++i) {
                // The offsets for columns 0 to 6 are 2, 3, 4, 3, 2, 1, 0. The lowest column ends 8
                // rows into the 9-row inside, so the tick stays within the edge.
                const int top = inside.top + 1 + (i <= 2 ? 2 + i : 6 - i);
                fill_rect(dc, { inside.left + 1 + i, top, inside.left + 2 + i, top + 3 }, color);
            }
        }
    }
    RECT text_rect = rect;
    if (left_text)
        text_rect.right = mark.left - 4;
    else
        text_rect.left = mark.right + 4;
    draw_text(dc, hwnd, window_text(hwnd), text_rect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (state.focused) {
        RECT focus = text_rect;
        // DT_CALCRECT draws nothing and shrinks the rectangle to the text, so the focus mark
        // surrounds the words and not the whole control.
        DrawTextA(dc, window_text(hwnd).c_str(), -1, &focus, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_CALCRECT);
        // The measured rectangle starts at the top, so it is centred by hand to match DT_VCENTER.
        // This uses the measured height and must come before `bottom` is replaced.
        focus.top = text_rect.top + (text_rect.bottom - text_rect.top - (focus.bottom - focus.top)) / 2;
        focus.bottom = focus.top + (font_height(state.font) + 1);
        InflateRect(&focus, 1, 0);
        DrawFocusRect(dc, &focus);
    }
}

void paint_group(HWND hwnd, HDC dc, const ButtonState& state, RECT rect)
{
    HBRUSH background = control_colors(hwnd, dc, WM_CTLCOLORSTATIC);
    FillRect(dc, &rect, background);
    const std::string text = window_text(hwnd);
    const int height = font_height(state.font);
    RECT frame = rect;
    // Half a text line down, so the frame's top edge runs behind the middle of the label: 6 pixels
    // for a height of 13.
    frame.top += height / 2;
    // The etched frame: a dark line with a light one inside it.
    RECT outer { frame.left, frame.top, frame.right - 1, frame.bottom - 1 };
    FrameRect(dc, &outer, GetSysColorBrush(COLOR_3DSHADOW));
    RECT inner { frame.left + 1, frame.top + 1, frame.right, frame.bottom };
    FrameRect(dc, &inner, GetSysColorBrush(COLOR_3DHILIGHT));
    if (!text.empty()) {
        RECT label { rect.left + 8, rect.top, rect.right - 8, rect.top + height };
        RECT measured = label;
        DrawTextA(dc, text.c_str(), -1, &measured, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
        // Ends two pixels past the text, but a long label is cut 8 pixels short of the right edge.
        label.right = std::min(label.right, measured.right + 2);
        // Widened only for the fill, which wipes the frame behind the label and leaves a gap on
        // its left too; the text then starts at the old place.
        label.left -= 2;
        FillRect(dc, &label, background);
        label.left += 2;
        draw_text(dc, hwnd, text, label, DT_LEFT | DT_SINGLELINE);
    }
}

void paint(HWND hwnd)
{
    PAINTSTRUCT ps {};
    HDC dc = BeginPaint(hwnd, &ps);
    ButtonState* state = buttons().find(hwnd);
    if (dc && state) {
        // Lives in this block only, so it is gone before EndPaint gives up the device context.
        FontSelection selection(dc, state->font);
        RECT rect {};
        GetClientRect(hwnd, &rect);
        const DWORD type = type_of(window_style(hwnd));
        ButtonState copy = *state; // painting sends messages to the parent
        // An owner-drawn button matches no branch and gets nothing painted here.
        if (is_push(type))
            paint_push(hwnd, dc, copy, rect);
        else if (type == BS_GROUPBOX)
            paint_group(hwnd, dc, copy, rect);
        else if (type != BS_OWNERDRAW)
            paint_mark(hwnd, dc, copy, rect, type);
    }
    // Reached even without state: BeginPaint has to be paired, and it clears the update region
    // that would otherwise keep WM_PAINT coming.
    EndPaint(hwnd, &ps);
}

// Tells the dialog code what kind of button this is. The default type is tested first because
// is_push() accepts it too; a group box answers as a static control.
LRESULT dialog_code(HWND hwnd)
{
    const DWORD type = type_of(window_style(hwnd));
    if (type == BS_DEFPUSHBUTTON)
        return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    if (is_push(type))
        return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    if (is_radio(type))
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
    if (type == BS_GROUPBOX)
        return DLGC_STATIC;
    return DLGC_BUTTON;
}

}

LRESULT CALLBACK button_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    ButtonState* state = control_state<ButtonState>(hwnd, message, lparam);
    if (!state)
        return DefWindowProcA(hwnd, message, wparam, lparam);

    switch (message) {
    case WM_PAINT:
        paint(hwnd);
        return 0;
    case WM_ERASEBKGND:
        // Claims the erase as done, which avoids a flash of background before each repaint.
        return 1;
    case WM_SETFONT:
        state->font = reinterpret_cast<HFONT>(wparam);
        if (lparam)
            redraw(hwnd);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state->font);
    case WM_SETTEXT: {
        // The default procedure handles the new text first, so the repaint shows it.
        LRESULT result = DefWindowProcA(hwnd, message, wparam, lparam);
        redraw(hwnd);
        return result;
    }
    case WM_ENABLE:
        redraw(hwnd);
        return 0;
    case WM_GETDLGCODE:
        return dialog_code(hwnd);
    case WM_SETFOCUS:
        state->focused = true;
        redraw(hwnd);
        dialog_focus_moved(hwnd);
        if (window_style(hwnd) & k_notify)
            notify_parent(hwnd, 6); // BN_SETFOCUS
        return 0;
    case WM_KILLFOCUS:
        state->focused = false;
        // Forgetting Space here means that letting go of the key after the focus has left does not
        // click. A press held by the mouse stays down, since the capture still decides it.
        state->space = false;
        if (!state->tracking)
            set_pushed(hwnd, *state, false);
        redraw(hwnd);
        if (window_style(hwnd) & k_notify)
            notify_parent(hwnd, 7); // BN_KILLFOCUS
        return 0;
    case WM_LBUTTONDOWN:
    // The second press of a fast pair arrives as a double click and must press the button as well.
    case WM_LBUTTONDBLCLK:
        if (type_of(window_style(hwnd)) == BS_GROUPBOX)
            return 0;
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        // SetFocus sends messages whose handlers may destroy the window, so the state is looked up
        // again before use.
        if (!(state = buttons().find(hwnd)))
            return 0;
        // With the capture, moves and the release arrive even when the mouse is outside the
        // button.
        SetCapture(hwnd);
        state->tracking = true;
        set_pushed(hwnd, *state, true);
        return 0;
    case WM_MOUSEMOVE:
        if (state->tracking) {
            RECT client {};
            GetClientRect(hwnd, &client);
            // Captured coordinates can be negative, left of or above the button; these macros keep
            // the sign.
            POINT at { GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam) };
            // Dragging out lifts the button and dragging back in presses it again.
            set_pushed(hwnd, *state, PtInRect(&client, at) != FALSE);
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!state->tracking)
            return 0;
        // Saved before set_pushed() clears it; a release outside the button gives no click.
        const bool inside = state->pushed;
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back to this procedure.
        state->tracking = false;
        set_pushed(hwnd, *state, false);
        ReleaseCapture();
        // Comes last, because the parent's handler may destroy the window and `state` with it.
        if (inside)
            click(hwnd);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Something else took the capture in mid-press: the button comes up without a click.
        if (state->tracking) {
            state->tracking = false;
            set_pushed(hwnd, *state, false);
        }
        return 0;
    case WM_KEYDOWN:
        // Bit 30 of lparam is set when the key was already down, so auto-repeat does not press
        // again.
        if (wparam == VK_SPACE && !(lparam & 0x40000000) && type_of(window_style(hwnd)) != BS_GROUPBOX) {
            state->space = true;
            set_pushed(hwnd, *state, true);
            return 0;
        }
        return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_KEYUP:
        // Clicks only if Space also went down here and the focus has not left since.
        if (wparam == VK_SPACE && state->space) {
            state->space = false;
            set_pushed(hwnd, *state, false);
            click(hwnd);
            return 0;
        }
        return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_CHAR:
        return 0;
    case BM_CLICK:
        click(hwnd);
        return 0;
    case BM_GETCHECK:
        return state->check;
    case BM_SETCHECK: {
        const DWORD type = type_of(window_style(hwnd));
        UINT check = static_cast<UINT>(wparam);
        if (!(is_check(type) || is_radio(type)))
            return 0;
        // 2 is valid for three-state types only; elsewhere it and larger values count as checked,
        // so 2 sent to a plain check box stores 1.
        if (check > 2 || (check == 2 && type != BS_3STATE && type != BS_AUTO3STATE))
            check = BST_CHECKED;
        if (state->check != check) {
            state->check = check;
            redraw(hwnd);
        }
        return 0;
    }
    case BM_GETSTATE:
        // The mark fills the low two bits and the flags lie above: checked with the focus is 1 + 8
        // = 9.
        return state->check | (state->pushed ? BST_PUSHED : 0) | (state->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
        // Changes the look alone: no click and no notification follow.
        set_pushed(hwnd, *state, wparam != 0);
        return 0;
    case BM_SETSTYLE: {
        DWORD style = window_style(hwnd);
        // Replaces the low 16 bits, where the button styles are, and keeps the window styles above
        // them, such as WS_VISIBLE.
        DWORD changed = (style & ~0xFFFFu) | (static_cast<DWORD>(wparam) & 0xFFFFu);
        if (changed != style)
            SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(changed));
        if (lparam)
            redraw(hwnd);
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

}
