// The non-client area: frame, caption, menu bar and scroll bars, as the styles make them.
#pragma once

#include "user32/window.h"

namespace user32 {

// The widths of the parts of the frame, from the styles alone.
struct FrameMetrics {
    int border_x = 0, border_y = 0; // every frame and edge, on each side
    int caption = 0;                // caption height including its bottom line
    bool has_caption = false;
};
FrameMetrics frame_metrics(DWORD style, DWORD ex_style);
bool has_menu_bar(const Window& window);

// WM_NCCALCSIZE of DefWindowProc: the client rectangle inside `rect` (a window rectangle).
RECT default_client_rect(const Window& window, const RECT& rect);
// WM_NCHITTEST of DefWindowProc, for a point in screen coordinates.
LRESULT default_hit_test(const Window& window, POINT screen);
// WM_NCPAINT of DefWindowProc.
void paint_non_client(Window& window);

// Parts of the non-client area in window coordinates (the window's top-left is 0,0).
RECT caption_rect(const Window& window);
RECT close_button_rect(const Window& window);
RECT menu_bar_rect(const Window& window);
RECT scroll_bar_rect(const Window& window, int bar);

// A click on a scroll bar of DefWindowProc's (HTVSCROLL, HTHSCROLL): WM_VSCROLL/WM_HSCROLL.
void click_scroll_bar(HWND hwnd, int hit, POINT screen);

// For controls with a standard scroll bar (WS_VSCROLL, WS_HSCROLL; a list box): the range,
// page and position it shows. DefWindowProc draws it in WM_NCPAINT and turns clicks on its
// arrows and track into WM_VSCROLL/WM_HSCROLL. `bar` is SB_HORZ or SB_VERT.
void set_scroll_bar(HWND hwnd, int bar, const ScrollBar& state, bool redraw);
ScrollBar get_scroll_bar(HWND hwnd, int bar);

// Small drawings made of filled rectangles (no pens to create or leak).
enum class Glyph { Close, ArrowUp, ArrowDown, ArrowLeft, ArrowRight, Check };
// Draws the glyph centred in `rect` with the system colour `color`.
void draw_glyph(HDC dc, const RECT& rect, Glyph glyph, int color);

}
