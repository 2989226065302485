// The "Static" class: text (left, centred, right, wrapped or not) and plain rectangles.
#include "user32/controls.h"

#include "runtime/rt.h"

namespace user32 {

namespace {

// Only the font is kept here; text, style and enabled state are asked of the window at each paint.
struct StaticState {
    HFONT font = nullptr;
};

// The low five bits hold one type number, not separate flags, so they are compared as a whole.
constexpr DWORD k_type_mask = 0x1F;
constexpr DWORD k_gray_rect = 5, k_white_rect = 6, k_black_frame = 7, k_gray_frame = 8, k_white_frame = 9;
constexpr DWORD k_notify = 0x0100; // SS_NOTIFY

void paint(HWND hwnd, const StaticState& state)
{
    PAINTSTRUCT ps {};
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) {
        EndPaint(hwnd, &ps);
        return;
    }
    RECT rect {};
    GetClientRect(hwnd, &rect);
    const DWORD style = window_style(hwnd);
    const DWORD type = style & k_type_mask;
    // The rectangle and frame types use system colours and draw no text; they do not ask
    // control_colors for a brush.
    switch (type) {
    case SS_BLACKRECT: fill_rect(dc, rect, COLOR_WINDOWFRAME); break;
    case k_gray_rect: fill_rect(dc, rect, COLOR_3DSHADOW); break;
    case k_white_rect: fill_rect(dc, rect, COLOR_3DHILIGHT); break;
    case k_black_frame: FrameRect(dc, &rect, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
    case k_gray_frame: FrameRect(dc, &rect, GetSysColorBrush(COLOR_3DSHADOW)); break;
    case k_white_frame: FrameRect(dc, &rect, GetSysColorBrush(COLOR_3DHILIGHT)); break;
    case SS_ICON: break;
    default: {
        HBRUSH background = control_colors(hwnd, dc, WM_CTLCOLORSTATIC);
        if (type != SS_SIMPLE)
            FillRect(dc, &rect, background);
        UINT format = DT_EXPANDTABS;
        switch (type) {
        case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
        case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
        // Assigns instead of adding, which drops DT_EXPANDTABS: simple text stays on one line with
        // its tabs unexpanded.
        case SS_SIMPLE: format = DT_LEFT | DT_SINGLELINE; break;
        // Without DT_WORDBREAK long lines are not wrapped; only line breaks in the text start a
        // new line.
        case SS_LEFTNOWORDWRAP: format |= DT_LEFT; break;
        default: format |= DT_LEFT | DT_WORDBREAK; break;
        }
        // Otherwise DrawTextA takes "&" as a mnemonic mark, so "R&D" would show as RD with the D
        // underlined.
        if (style & SS_NOPREFIX)
            format |= DT_NOPREFIX;
        // Lives until the end of this block, so it is destroyed before EndPaint gives up the dc.
        FontSelection selection(dc, state.font);
        const std::string text = window_text(hwnd);
        if (IsWindowEnabled(hwnd)) {
            SetBkMode(dc, TRANSPARENT);
            DrawTextA(dc, text.c_str(), -1, &rect, format);
        } else {
            draw_embossed_text(dc, text.c_str(), rect, format);
        }
        break;
    }
    }
    EndPaint(hwnd, &ps);
}

}

LRESULT CALLBACK static_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    StaticState* state = control_state<StaticState>(hwnd, message, lparam);
    // From here on every case may rely on state being non-null.
    if (!state)
        return DefWindowProcA(hwnd, message, wparam, lparam);

    switch (message) {
    case WM_PAINT: {
        // Painting from a copy keeps one font throughout, even if a message handled meanwhile
        // changes the state.
        StaticState copy = *state;
        paint(hwnd, copy);
        return 0;
    }
    case WM_ERASEBKGND:
        // Nonzero reports the background as already erased, so the default erase does not run
        // ahead of paint(). This is also why the invalidations below pass FALSE for erasing.
        return 1;
    case WM_SETFONT:
        state->font = reinterpret_cast<HFONT>(wparam);
        // lparam is the sender's redraw flag; with zero the new font shows at the next paint.
        if (lparam)
            InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state->font);
    case WM_SETTEXT: {
        // The default procedure stores the text, which paint() later reads back from the window,
        // so it runs before the repaint is requested.
        LRESULT result = DefWindowProcA(hwnd, message, wparam, lparam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return result;
    }
    case WM_ENABLE:
        // Enabled and disabled text are drawn differently, so the change needs a repaint.
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_NCHITTEST:
        // Clicks go through text to the window beneath, unless the program asks to hear of them.
        if (!(window_style(hwnd) & k_notify))
            return HTTRANSPARENT;
        return DefWindowProcA(hwnd, message, wparam, lparam);
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

}
