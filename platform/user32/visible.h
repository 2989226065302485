// What of a window shows on the screen. Window DCs are clipped to it, and DirectDraw's
// clipper limits blits onto the primary surface with it.
#pragma once

#include <windows.h>

#include <vector>

namespace user32 {

// What is visible of the window on the screen, in screen coordinates: its client area (or
// whole window) minus the parts covered by windows above it; empty when hidden or minimised.
std::vector<RECT> visible_rects(HWND hwnd, bool client_only);
// The same into `rects`, reusing its storage: the form for paths that run every frame.
void visible_rects(HWND hwnd, bool client_only, std::vector<RECT>& rects);

}
