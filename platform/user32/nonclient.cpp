// The non-client area in the classic look: 3D frames, a flat caption with a close button,
// the menu bar and the standard scroll bars. Its geometry answers WM_NCCALCSIZE and
// WM_NCHITTEST; its drawing answers WM_NCPAINT.
#include "gdi32/gdi_internal.h"
#include "runtime/rt.h"
#include "user32/menu.h"
#include "user32/nonclient.h"
#include "user32/paint.h"

#include <algorithm>

namespace user32 {

namespace {

// Computes, paints and hit-tests the parts of a window outside its client area, and turns clicks
// on scroll bars into messages. frame_metrics turns style bits into border and caption sizes, and
// the client rectangle, painting, hit test and AdjustWindowRectEx all start from it so that they
// agree. The part rectangles are relative to the window's top left corner, while hit tests and
// clicks arrive in screen coordinates and are converted first. Scroll bars are placed from the
// stored client rectangle, so that must be current before they are drawn or hit. thumb_of serves
// both drawing and clicking, which keeps the visible thumb and the clickable one the same.
int width_of(const RECT& r) { return r.right - r.left; }
int height_of(const RECT& r) { return r.bottom - r.top; }

// Right and bottom are excluded, so a point on the line between two adjoining parts belongs to one
// of them.
bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Shifts the client rectangle to window coordinates, the space paint_non_client draws in: a window
// at x 100 with its client at 104 gives 4.
RECT client_in_window(const Window& window)
{
    return offset(window.client, -window.rect.left, -window.rect.top);
}

void fill(HDC dc, const RECT& r, int color)
{
    if (!rect_empty(r))
        FillRect(dc, &r, GetSysColorBrush(color));
}

void fill(HDC dc, int left, int top, int right, int bottom, int color)
{
    RECT r { left, top, right, bottom };
    fill(dc, r, color);
}

// A raised button face: the 3D edge and the face colour inside it.
void draw_button(HDC dc, RECT r)
{
    // BF_ADJUST shrinks r to the area inside the edge, so the fill below does not paint over the
    // edge. r is a copy, and the caller's rectangle stays whole.
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    fill(dc, r, COLOR_3DFACE);
}

struct Thumb {
    int start, length; // along the track, from the track's start; length 0: no thumb
};

// Length is the page's share of the range, and start is the position's share of the room left
// over. For 0 to 99, page 10, position 45 and a track of 200: length 200 * 10 / 100 = 20, span 90,
// start 180 * 45 / 90 = 90. Position 90 gives start 180, so the thumb ends exactly at the track's
// end.
Thumb thumb_of(const ScrollBar& bar, int track)
{
    // Both ends count: 0 to 99 is 100 positions.
    int range = bar.max - bar.min + 1;
    // No thumb when there is nothing to scroll, including a page that covers the whole range.
    if (bar.disabled || range <= 1 || track <= 0 || (bar.page > 0 && bar.page >= range))
        return { 0, 0 };
    // The product is formed in 64 bits because a large page times the track can overflow an int.
    // Without a page size the thumb takes an eighth of the track.
    int length = bar.page > 0 ? static_cast<int>(static_cast<long long>(track) * bar.page / range) : track / 8;
    // At least 8 pixels long, or the whole track if that is shorter; the inner min also keeps the
    // clamp's bounds in order.
    length = std::clamp(length, std::min(8, track), track);
    // The last page starts before max, so span is the number of steps the position can really
    // take. A page of 0 counts as 1, giving max - min.
    int span = range - std::max(bar.page, 1);
    // The stored position may lie outside the range, because set_scroll_bar keeps it as given.
    int pos = std::clamp(bar.pos, bar.min, bar.min + std::max(span, 0));
    int start = span > 0 ? static_cast<int>(static_cast<long long>(track - length) * (pos - bar.min) / span) : 0;
    return { start, length };
}

void draw_scroll_bar(HDC dc, const RECT& r, bool vertical, const ScrollBar& bar)
{
    // Arrow buttons are square until the bar is too short for two, then each takes half: a
    // vertical bar 16 wide and 20 high gets arrows of 10. click_scroll_bar repeats this formula,
    // so change both together.
    int arrow = vertical ? std::min(width_of(r), height_of(r) / 2) : std::min(height_of(r), width_of(r) / 2);
    RECT first = vertical ? RECT { r.left, r.top, r.right, r.top + arrow } : RECT { r.left, r.top, r.left + arrow, r.bottom };
    RECT last = vertical ? RECT { r.left, r.bottom - arrow, r.right, r.bottom } : RECT { r.right - arrow, r.top, r.right, r.bottom };
    int glyph_color = bar.disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT;
    draw_button(dc, first);
    draw_glyph(dc, first, vertical ? Glyph::ArrowUp : Glyph::ArrowLeft, glyph_color);
    draw_button(dc, last);
    draw_glyph(dc, last, vertical ? Glyph::ArrowDown : Glyph::ArrowRight, glyph_color);
    RECT track = vertical ? RECT { r.left, first.bottom, r.right, last.top } : RECT { first.right, r.top, last.left, r.bottom };
    // The classic track: every other pixel of the face in the highlight colour, which reads as
    // a lighter grey than the buttons on it.
    if (!rect_empty(track))
        gdi::fill_checker(dc, track, GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DFACE));
    int length = vertical ? height_of(track) : width_of(track);
    Thumb thumb = thumb_of(bar, length);
    if (thumb.length > 0) {
        RECT t = vertical ? RECT { track.left, track.top + thumb.start, track.right, track.top + thumb.start + thumb.length }
                          : RECT { track.left + thumb.start, track.top, track.left + thumb.start + thumb.length, track.bottom };
        draw_button(dc, t);
    }
}

}

// The frame styles are ranked, and the first match sets the base width: 4 for a sizing frame, 3
// for a dialog frame, 1 for a plain border. The client and static edges add to it, so a sizing
// frame with a client edge is 6.
FrameMetrics frame_metrics(DWORD style, DWORD ex_style)
{
    FrameMetrics m;
    int border = 0;
    if (style & WS_THICKFRAME)
        border = GetSystemMetrics(SM_CXFRAME);
    else if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME))
        border = GetSystemMetrics(SM_CXDLGFRAME);
    else if (style & WS_BORDER)
        border = GetSystemMetrics(SM_CXBORDER);
    if (ex_style & WS_EX_CLIENTEDGE)
        border += GetSystemMetrics(SM_CXEDGE);
    if (ex_style & WS_EX_STATICEDGE)
        border += GetSystemMetrics(SM_CXBORDER);
    m.border_x = m.border_y = border;
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be compared; a simple
    // test would give a caption to any bordered window.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        m.has_caption = true;
        m.caption = GetSystemMetrics((ex_style & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    }
    return m;
}

// For a child window the menu value is its control id, not a menu, so it must not be looked up.
bool has_menu_bar(const Window& window)
{
    return !(window.style & WS_CHILD) && window.menu && find_menu(window.menu);
}

// Works inward from the given rect, which may be a proposed one rather than window.rect. With a
// sizing frame and caption, 0, 0, 300, 200 becomes 4, 23, 296, 196; a vertical scroll bar then
// moves the right side to 280.
RECT default_client_rect(const Window& window, const RECT& rect)
{
    if (window.minimized)
        return { rect.left, rect.top, rect.left, rect.top };
    FrameMetrics m = frame_metrics(window.style, window.ex_style);
    RECT c { rect.left + m.border_x, rect.top + m.border_y + m.caption, rect.right - m.border_x, rect.bottom - m.border_y };
    // The height depends on the width available. menu_bar_rect passes the same width, so the bar
    // is drawn in exactly the space reserved here.
    if (has_menu_bar(window))
        c.top += menu_bar_height(const_cast<Window&>(window), width_of(rect) - 2 * m.border_x);
    // A bar that does not fit takes no space. The menu bar has to come off first, since it reduces
    // the height tested for the horizontal bar.
    if ((window.style & WS_VSCROLL) && width_of(c) >= GetSystemMetrics(SM_CXVSCROLL))
        c.right -= GetSystemMetrics(SM_CXVSCROLL);
    if ((window.style & WS_HSCROLL) && height_of(c) >= GetSystemMetrics(SM_CYHSCROLL))
        c.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    // A window smaller than its frame gets an empty client area rather than an inverted one.
    c.right = std::max(c.right, c.left);
    c.bottom = std::max(c.bottom, c.top);
    return c;
}

RECT caption_rect(const Window& window)
{
    FrameMetrics m = frame_metrics(window.style, window.ex_style);
    if (!m.has_caption)
        return {};
    int width = width_of(window.rect);
    return { m.border_x, m.border_y, width - m.border_x, m.border_y + m.caption };
}

RECT close_button_rect(const Window& window)
{
    if (!(window.style & WS_SYSMENU))
        return {};
    RECT caption = caption_rect(window);
    if (rect_empty(caption))
        return {};
    // In a 19-pixel caption the button is 16 by 14; in a 15-pixel tool window caption the height
    // limits both sides to 12.
    int size = std::min(GetSystemMetrics(SM_CXSIZE) - 2, height_of(caption) - 3);
    int height = std::min(GetSystemMetrics(SM_CYSIZE) - 4, height_of(caption) - 3);
    return { caption.right - 2 - size, caption.top + 2, caption.right - 2, caption.top + 2 + height };
}

RECT menu_bar_rect(const Window& window)
{
    if (!has_menu_bar(window))
        return {};
    FrameMetrics m = frame_metrics(window.style, window.ex_style);
    int width = width_of(window.rect);
    int top = m.border_y + m.caption;
    int height = menu_bar_height(const_cast<Window&>(window), width - 2 * m.border_x);
    return { m.border_x, top, width - m.border_x, top + height };
}

// The bars lie directly outside the client area, to its right and below it. The square where they
// would meet belongs to neither.
RECT scroll_bar_rect(const Window& window, int bar)
{
    RECT c = client_in_window(window);
    if (bar == SB_VERT && (window.style & WS_VSCROLL))
        return { c.right, c.top, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom };
    if (bar == SB_HORZ && (window.style & WS_HSCROLL))
        return { c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL) };
    return {};
}

LRESULT default_hit_test(const Window& window, POINT screen)
{
    RECT wr = window_rect_on_screen(window);
    if (!inside(wr, screen))
        return HTNOWHERE;
    if (window.minimized)
        return HTCAPTION;
    POINT p { screen.x - wr.left, screen.y - wr.top };
    // The close button lies within the caption, so it has to be tested before it; otherwise its
    // clicks would start a move.
    if (inside(client_in_window(window), p))
        return HTCLIENT;
    if (inside(scroll_bar_rect(window, SB_VERT), p))
        return HTVSCROLL;
    if (inside(scroll_bar_rect(window, SB_HORZ), p))
        return HTHSCROLL;
    if (inside(menu_bar_rect(window), p))
        return HTMENU;
    if (inside(close_button_rect(window), p))
        return HTCLOSE;
    if (inside(caption_rect(window), p))
        return HTCAPTION;
    // Only a sizing frame gives resize codes; other frames fall through to HTBORDER.
    if (window.style & WS_THICKFRAME) {
        FrameMetrics m = frame_metrics(window.style, window.ex_style);
        int width = width_of(wr), height = height_of(wr);
        // Corners reach 18 pixels along each side, which makes them easier to hit than the thin
        // border alone. At the left border x 2 is HTTOPLEFT for y 10 but HTLEFT for y 100 in a
        // tall window.
        int corner = GetSystemMetrics(SM_CXSIZE);
        bool left = p.x < m.border_x, right = p.x >= width - m.border_x;
        bool top = p.y < m.border_y, bottom = p.y >= height - m.border_y;
        bool near_left = p.x < corner, near_right = p.x >= width - corner;
        bool near_top = p.y < corner, near_bottom = p.y >= height - corner;
        if ((top && near_left) || (left && near_top))
            return HTTOPLEFT;
        if ((top && near_right) || (right && near_top))
            return HTTOPRIGHT;
        if ((bottom && near_left) || (left && near_bottom))
            return HTBOTTOMLEFT;
        if ((bottom && near_right) || (right && near_bottom))
            return HTBOTTOMRIGHT;
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
        if (top)
            return HTTOP;
        if (bottom)
            return HTBOTTOM;
    }
    // Also reached for the square between two scroll bars, even in a sizing window.
    return HTBORDER;
}

void draw_glyph(HDC dc, const RECT& rect, Glyph glyph, int color)
{
    int cx = (rect.left + rect.right) / 2;
    int cy = (rect.top + rect.bottom) / 2;
    switch (glyph) {
    case Glyph::Close:
        // Two strokes two pixels wide, eight rows high.
        for (int i = 0; i < 7; ++i) {
            // The strokes run towards each other and coincide at i = 3, where both cover cx - 1
            // and cx.
            int y = cy - 4 + i;
            fill(dc, cx - 4 + i, y, cx - 2 + i, y + 1, color);
            fill(dc, cx + 2 - i, y, cx + 4 - i, y + 1, color);
        }
        break;
    // Arrows are four rows or columns whose lengths step through 1, 3, 5 and 7 pixels, so the tip
    // stays centred on an odd width.
    case Glyph::ArrowUp:
        for (int i = 0; i < 4; ++i)
            fill(dc, cx - i, cy - 2 + i, cx + i + 1, cy - 1 + i, color);
        break;
    case Glyph::ArrowDown:
        for (int i = 0; i < 4; ++i)
            fill(dc, cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i, color);
        break;
    case Glyph::ArrowLeft:
        for (int i = 0; i < 4; ++i)
            fill(dc, cx - 2 + i, cy - i, cx - 1 + i, cy + i + 1, color);
        break;
    case Glyph::ArrowRight:
        for (int i = 0; i < 4; ++i)
            fill(dc, cx - 1 + i, cy - 3 + i, cx + i, cy + 4 - i, color);
        break;
    // Seven columns, each three pixels tall, from cx - 3 to cx + 3.
    case Glyph::Check:
        // A tick: a short stroke down to the right, then a long one up.
        for (int i = 0; i < 3; ++i)
            fill(dc, cx - 3 + i, cy - 1 + i, cx - 2 + i, cy + 2 + i, color);
        for (int i = 0; i < 4; ++i)
            fill(dc, cx + i, cy + 1 - i, cx + 1 + i, cy + 4 - i, color);
        break;
    }
}

void paint_non_client(Window& window)
{
    // Kept so the window can be looked up again after the menu bar has been drawn.
    HWND hwnd = window.handle;
    if (window.minimized)
        return;
    HDC dc = window_dc(window, Area::Window, nullptr);
    if (!dc)
        return;
    int width = width_of(window.rect), height = height_of(window.rect);
    RECT r { 0, 0, width, height };
    DWORD style = window.style, ex_style = window.ex_style;
    bool dialog_frame = (style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME);
    if ((style & WS_THICKFRAME) || dialog_frame) {
        int frame = GetSystemMetrics((style & WS_THICKFRAME) ? SM_CXFRAME : SM_CXDLGFRAME);
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        // The raised edge has used two pixels, and each pass adds a one-pixel ring: two for a
        // sizing frame of 4, one for a dialog frame of 3.
        for (int i = 2; i < frame; ++i) {
            FrameRect(dc, &r, GetSysColorBrush((style & WS_THICKFRAME) ? COLOR_ACTIVEBORDER : COLOR_3DFACE));
            InflateRect(&r, -1, -1);
        }
    } else if (style & WS_BORDER) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }

    FrameMetrics m = frame_metrics(style, ex_style);
    if (m.has_caption) {
        RECT caption = caption_rect(window);
        bool active = window.caption_active;
        // The bottom row of the caption is left in the face colour, a line between the title and
        // what lies below.
        RECT bar { caption.left, caption.top, caption.right, caption.bottom - 1 };
        fill(dc, bar, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        fill(dc, caption.left, caption.bottom - 1, caption.right, caption.bottom, COLOR_3DFACE);
        RECT close = close_button_rect(window);
        if (!rect_empty(close)) {
            draw_button(dc, close);
            // CS_NOCLOSE greys the cross but leaves the button in place.
            bool no_close = window.window_class && (window.window_class->style & CS_NOCLOSE);
            draw_glyph(dc, close, Glyph::Close, no_close ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
        }
        if (!window.text.empty()) {
            // The title ends two pixels before the close button, or before the end of the bar when
            // there is none.
            RECT text { bar.left + 2, bar.top, (rect_empty(close) ? bar.right : close.left) - 2, bar.bottom };
            HGDIOBJ old_font = SelectObject(dc, GetStockObject(SYSTEM_FONT));
            SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
            SetBkMode(dc, TRANSPARENT);
            DrawTextA(dc, window.text.c_str(), static_cast<int>(window.text.size()), &text,
                      DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
            SelectObject(dc, old_font);
        }
    }
    if (has_menu_bar(window))
        draw_menu_bar(window, dc);

    // If the handle no longer names a window, the remaining parts are skipped, but the DC is still
    // released below.
    Window* w = find_window(hwnd);
    if (w) {
        RECT vertical = scroll_bar_rect(*w, SB_VERT);
        RECT horizontal = scroll_bar_rect(*w, SB_HORZ);
        if (!rect_empty(vertical))
            draw_scroll_bar(dc, vertical, true, w->scroll[SB_VERT]);
        if (!rect_empty(horizontal))
            draw_scroll_bar(dc, horizontal, false, w->scroll[SB_HORZ]);
        if (!rect_empty(vertical) && !rect_empty(horizontal))
            fill(dc, vertical.left, horizontal.top, vertical.right, horizontal.bottom, COLOR_3DFACE);
        if (ex_style & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)) {
            // The sunken edge surrounds the client area and its scroll bars as one. A missing bar
            // has an empty rectangle at 0, so max leaves that side alone; the inflation then moves
            // out into the border space frame_metrics reserved.
            RECT edge = client_in_window(*w);
            edge.right = std::max(edge.right, vertical.right);
            edge.bottom = std::max(edge.bottom, horizontal.bottom);
            int inset = (ex_style & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : GetSystemMetrics(SM_CXBORDER);
            InflateRect(&edge, inset, inset);
            DrawEdge(dc, &edge, (ex_style & WS_EX_CLIENTEDGE) ? EDGE_SUNKEN : BDR_SUNKENOUTER, BF_RECT);
        }
    }
    release_dc(dc);
}

void click_scroll_bar(HWND hwnd, int hit, POINT screen)
{
    Window* window = find_window(hwnd);
    if (!window)
        return;
    int bar = hit == HTVSCROLL ? SB_VERT : SB_HORZ;
    RECT r = scroll_bar_rect(*window, bar);
    if (rect_empty(r) || window->scroll[bar].disabled)
        return;
    RECT wr = window_rect_on_screen(*window);
    bool vertical = bar == SB_VERT;
    // Distance from the start of the bar, so one set of comparisons serves both directions.
    int along = vertical ? screen.y - wr.top - r.top : screen.x - wr.left - r.left;
    int length = vertical ? height_of(r) : width_of(r);
    int arrow = vertical ? std::min(width_of(r), length / 2) : std::min(height_of(r), length / 2);
    int code;
    if (along < arrow) {
        code = SB_LINEUP;
    } else if (along >= length - arrow) {
        code = SB_LINEDOWN;
    } else {
        // With a 232-pixel bar, 16-pixel arrows and a thumb at 90 to 110, a click at 50 is 34 into
        // the track and pages up; one at 120 is 104 in and lands on the thumb.
        Thumb thumb = thumb_of(window->scroll[bar], length - 2 * arrow);
        int in_track = along - arrow;
        if (thumb.length == 0)
            return;
        if (in_track < thumb.start)
            code = SB_PAGEUP;
        else if (in_track >= thumb.start + thumb.length)
            code = SB_PAGEDOWN;
        else
            return; // dragging the thumb is not offered
    }
    // The SB_LINEUP and SB_PAGEUP codes have the same values as their left and right counterparts,
    // so they serve horizontal bars too.
    UINT message = vertical ? WM_VSCROLL : WM_HSCROLL;
    // Both messages go by handle, and window is not touched again, because the handler may destroy
    // it. The bar itself does not move here; the receiver sets the new position.
    send_message(hwnd, message, MAKEWPARAM(code, 0), 0);
    send_message(hwnd, message, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
}

void set_scroll_bar(HWND hwnd, int bar, const ScrollBar& state, bool redraw)
{
    Window* window = find_window(hwnd);
    // The index is checked before it reaches the scroll array; a bad one is ignored.
    if (!window || (bar != SB_HORZ && bar != SB_VERT))
        return;
    window->scroll[bar] = state;
    if (redraw && is_shown(*window)) {
        // Set before erase_now so that the frame, where the bars live, is marked when the erase
        // runs.
        window->frame_pending = true;
        erase_now(hwnd);
    }
}

ScrollBar get_scroll_bar(HWND hwnd, int bar)
{
    Window* window = find_window(hwnd);
    if (!window || (bar != SB_HORZ && bar != SB_VERT))
        return {};
    return window->scroll[bar];
}

}

using namespace user32;

// Grows a client rectangle by the borders and caption that default_client_rect takes off: 0, 0,
// 300, 200 with a sizing frame and caption becomes -4, -23, 304, 204. Scroll bar styles add
// nothing, so a caller must allow for the bars itself.
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD ex_style)
{
    rt::CallTrace call("AdjustWindowRectEx", static_cast<const void*>(rect), style, menu, ex_style);

    if (!rect)
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    FrameMetrics m = frame_metrics(style, ex_style);
    rect->left -= m.border_x;
    rect->right += m.border_x;
    rect->top -= m.border_y + m.caption;
    rect->bottom += m.border_y;
    // One row of menu bar, whatever the menu: the documented limit of this call.
    if (menu && !(style & WS_CHILD))
        rect->top -= GetSystemMetrics(SM_CYMENU);
    return call.result(TRUE);
}
