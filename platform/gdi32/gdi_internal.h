// What gdi32 offers the other modules of the platform: DCs that draw on a canvas someone else
// owns. USER makes window DCs on the screen with it, DirectDraw makes surface DCs.
#pragma once

#include "pixels/canvas.h"

#include <windows.h>

#include <vector>

namespace gdi {

// Whose canvas a canvas DC draws on. The display is a palette device in its 8-bit modes, where
// colours follow the logical palette selected into the DC; a DirectDraw surface's DC matches
// every colour against the surface's own palette entries.
enum class CanvasOwner { Display, Surface };

// A DC that draws on `canvas` (not owned, must outlive the DC or be retargeted). `origin`: the
// canvas position of logical (0,0). `clip`: visible rectangles in canvas coordinates; empty = whole canvas.
// The rectangles should not overlap (an inverting operation would undo itself where they do);
// a list of nothing but empty rectangles clips everything away. Every drawing call of GDI
// works on such a DC, and DeleteDC refuses it: only delete_canvas_dc ends it. Returns NULL
// when no handle can be had.
HDC create_canvas_dc(const px::Canvas* canvas, POINT origin, const std::vector<RECT>& clip, CanvasOwner owner);
// Points an existing canvas DC elsewhere, keeping its selected objects and colours; does
// nothing for any other handle.
void retarget_canvas_dc(HDC dc, const px::Canvas* canvas, POINT origin, const std::vector<RECT>& clip);
// False when dc is not a live canvas DC.
bool delete_canvas_dc(HDC dc);
// Fills `rect` (logical coordinates) with a checker of single pixels: `even` where x + y is
// even counted from the DC's origin, `odd` between them, as the classic scroll bar track is
// drawn. Nothing for a handle that is not a DC.
void fill_checker(HDC dc, const RECT& rect, COLORREF even, COLORREF odd);
// The canvas a DC draws on: the given one for canvas DCs, the selected bitmap's for memory
// DCs; null for anything else.
const px::Canvas* canvas_of_dc(HDC dc);

}
