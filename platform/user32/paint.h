// Invalidation and the drawing surfaces of windows (paint.cpp).
#pragma once

#include "user32/window.h"

#include <vector>

namespace user32 {

enum class Area { Client, Window };

// Adds `rect` (client coordinates; null: all of it) to the window's update region. With
// `frame` the non-client area is owed a WM_NCPAINT too. Children are invalidated with their
// parent unless the parent clips them (WS_CLIPCHILDREN), as RedrawWindow documents.
void invalidate(Window& window, const RECT* rect, bool erase, bool frame);
// Everything of every window, and the desktop: after the display mode changed.
void invalidate_everything();
// Invalidates what lies under `screen` of the windows below `above` (null: all of them) and
// of the desktop, after a window moved away from there or went.
void expose_screen_area(const RECT& screen, const Window* above);
void validate(Window& window);
// Takes `rect` (client coordinates; null for all of it) out of the window's update region.
void validate_part(Window& window, const RECT* rect);

// Sends the WM_NCPAINT and WM_ERASEBKGND that are owed now, to the window and (children
// first invalidated with it) its children; WM_PAINT stays for later.
void erase_now(HWND hwnd);
// UpdateWindow: WM_PAINT now, to the window and then its children, if they are invalid.
void update_now(HWND hwnd);

// The first window, in painting order (parents before their children), that is owed
// WM_PAINT and is `filter` or inside it (NULL: any window). Windows owed only a frame get their
// WM_NCPAINT here and are not returned.
HWND next_window_to_paint(HWND filter);
// Paints whatever of the desktop was uncovered.
void paint_desktop_if_needed();

// A DC on the screen (the front buffer the host shows) for the window's client area or its
// whole window, clipped to what of it is visible and, when `limit` is given (screen
// coordinates), to that. Released with release_dc.
HDC window_dc(Window& window, Area area, const RECT* limit);
bool release_dc(HDC dc);
// A DC on the whole screen, for measuring text and for drawing the desktop.
HDC screen_dc();
void release_dcs_of(HWND hwnd);
void release_all_dcs();

// The brushes of GetSysColorBrush are made on first use and go when the last window does:
// nothing of USER draws with them then, and so they never show as leaks at exit.
void release_system_brushes();

// The screen bounds in the current display mode.
RECT screen_rect();

// Rectangles: what of `rects` is left after taking away `hole`.
void subtract_rect(std::vector<RECT>& rects, const RECT& hole);
void intersect_rects(std::vector<RECT>& rects, const RECT& clip);
bool rect_empty(const RECT& r);
RECT rect_intersection(const RECT& a, const RECT& b);
RECT rect_union(const RECT& a, const RECT& b);
RECT offset(RECT r, int dx, int dy);

}
