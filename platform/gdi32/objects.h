// The objects behind GDI handles and the helpers every drawing call of gdi32 shares. Private
// to gdi32; other modules use gdi_internal.h.
#pragma once

#include "gdi32/bmp_reader.h"
#include "gdi32/gdi_internal.h"
#include "gdi32/font.h"
#include "pixels/canvas.h"
#include "runtime/rt.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace gdi {

struct Dc;

struct Bitmap {
    HBITMAP handle = nullptr;
    bool stock = false;
    // A DIB section lets its owner address the pixels (bmBits); a device-dependent bitmap
    // does not.
    bool dib_section = false;
    // A 1-bit device-dependent bitmap, held as Index8 pixels 0 (black) and 1 (white), so
    // that blits onto colour can take the DC's text and background colours for them.
    bool monochrome = false;
    // BI_RGB or BI_BITFIELDS, as GetObjectA reports a DIB section.
    DWORD compression = 0;
    int palette_count = 0;
    px::Palette palette {};
    std::vector<uint8_t> memory;
    px::Canvas canvas;
    Dc* selected_into = nullptr; // a bitmap is in one memory DC at most
};

struct Brush {
    HBRUSH handle = nullptr;
    bool stock = false;
    UINT style = BS_SOLID; // BS_SOLID or BS_NULL
    COLORREF color = 0;
};

struct Pen {
    HPEN handle = nullptr;
    bool stock = false;
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct Font {
    HFONT handle = nullptr;
    bool stock = false;
    LOGFONTA log {};
    const Face* face = nullptr; // found on first use: looking one up reads font files
};

// A logical palette: colours a program asks for, which RealizePalette puts into the 8-bit
// display's palette.
struct LogicalPalette {
    HPALETTE handle = nullptr;
    bool stock = false;
    std::vector<PALETTEENTRY> entries;
};

enum class DcKind { Memory, Canvas };

struct Dc {
    HDC handle = nullptr;
    DcKind kind = DcKind::Memory;
    CanvasOwner owner = CanvasOwner::Display; // canvas DCs only
    const px::Canvas* canvas = nullptr; // for memory DCs, the selected bitmap's
    POINT origin {};                    // canvas position of logical (0, 0)
    std::vector<px::Rect> clip;         // canvas coordinates; empty: the whole canvas
    Bitmap* bitmap = nullptr;           // memory DCs only
    Brush* brush = nullptr;
    Pen* pen = nullptr;
    Font* font = nullptr;
    LogicalPalette* palette = nullptr; // null: the default palette
    COLORREF text_color = RGB(0, 0, 0);
    COLORREF bk_color = RGB(255, 255, 255);
    int bk_mode = OPAQUE;
    UINT text_align = TA_LEFT | TA_TOP;
    POINT position {};
};

// Lookups by handle; null for NULL, stale and foreign handles and handles of other kinds.
Dc* find_dc(const void* handle);
Bitmap* find_bitmap(const void* handle);
Brush* find_brush(const void* handle);
Pen* find_pen(const void* handle);
Font* find_font(const void* handle);
LogicalPalette* find_logical_palette(const void* handle);
LogicalPalette& stock_palette(); // DEFAULT_PALETTE: the twenty static colours
// Adds a palette to the table and the leak report; null when the quota is reached.
LogicalPalette* add_logical_palette(std::unique_ptr<LogicalPalette> palette);

// The permanent objects. GetStockObject hands them out; new DCs start with them selected.
Bitmap& stock_bitmap(); // the 1x1 monochrome bitmap of a new memory DC
Brush& stock_brush(int index); // WHITE_BRUSH .. NULL_BRUSH
Pen& stock_pen(int index);     // WHITE_PEN .. NULL_PEN
Font& stock_font(int index);   // OEM_FIXED_FONT .. DEFAULT_GUI_FONT, not DEFAULT_PALETTE

// Takes ownership, gives the object a handle and a name in the leak report. Null when the
// handle table is full.
Dc* add_dc(std::unique_ptr<Dc> dc);
Bitmap* add_bitmap(std::unique_ptr<Bitmap> bitmap);
Brush* add_brush(std::unique_ptr<Brush> brush);
Pen* add_pen(std::unique_ptr<Pen> pen);
Font* add_font(std::unique_ptr<Font> font);
void remove_dc(Dc* dc);

// Whether any DC has this brush, pen or font selected.
bool selected_anywhere(const void* object);

// The largest bitmap made: as large as the largest file LoadImageA reads.
constexpr int64_t max_bitmap_pixels = max_bmp_pixels;

// New pixel memory of one format, zeroed, or null when it is too large to be had. The
// bitmap's canvas points into its own memory and palette.
std::unique_ptr<Bitmap> make_bitmap(int width, int height, px::Format format);

// A 1-bit device-dependent bitmap (pixels 0 black, 1 white), zeroed, or null.
std::unique_ptr<Bitmap> make_monochrome_bitmap(int width, int height);

const Face& face_of(Font& font);

// ---------------------------------------------------------------------------------------
// Coordinates and clipping.

// Coordinates beyond this are clamped before any arithmetic, so no sum of a coordinate, an
// origin and an extent can overflow.
constexpr int64_t coordinate_limit = int64_t { 1 } << 28;

inline int clamp_coordinate(int64_t v)
{
    return int(std::clamp<int64_t>(v, -coordinate_limit, coordinate_limit));
}

inline px::Rect intersect(const px::Rect& a, const px::Rect& b)
{
    px::Rect r { std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom) };
    if (r.empty())
        return { 0, 0, 0, 0 };
    return r;
}

// A logical rectangle of the DC in canvas coordinates, clamped but not clipped.
inline px::Rect to_canvas(const Dc& dc, int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    return { clamp_coordinate(clamp_coordinate(left) + int64_t { dc.origin.x }),
             clamp_coordinate(clamp_coordinate(top) + int64_t { dc.origin.y }),
             clamp_coordinate(clamp_coordinate(right) + int64_t { dc.origin.x }),
             clamp_coordinate(clamp_coordinate(bottom) + int64_t { dc.origin.y }) };
}

inline px::Rect to_canvas(const Dc& dc, const RECT& r)
{
    return to_canvas(dc, r.left, r.top, r.right, r.bottom);
}

// Calls f(piece) for every nonempty piece of `area` (canvas coordinates) that the DC may
// draw on: inside its canvas and its clip list. Nothing when the DC has no canvas.
template <class F>
void for_each_visible(const Dc& dc, const px::Rect& area, F&& f)
{
    if (!dc.canvas || !dc.canvas->bits)
        return;
    px::Rect bounded = intersect(area, dc.canvas->bounds());
    if (bounded.empty())
        return;
    if (dc.clip.empty()) {
        f(bounded);
        return;
    }
    for (const px::Rect& clip : dc.clip) {
        px::Rect piece = intersect(bounded, clip);
        if (!piece.empty())
            f(piece);
    }
}

bool point_visible(const Dc& dc, int x, int y); // canvas coordinates

// Every drawing call reports what it wrote (canvas coordinates), so that the host learns
// which part of the screen to show again when the DC draws on it.
void wrote(const Dc& dc, const px::Rect& area);

// ---------------------------------------------------------------------------------------
// Colours.

// The raw pixel a COLORREF draws as on the DC's canvas. PALETTEINDEX (0x01 in the top byte)
// names an entry of the DC's logical palette (the default one when none is selected; entry 0
// for an index past its end), PALETTERGB (0x02) the entry nearest to its colour. On a palette
// device (the 8-bit display, or a device-dependent bitmap in an 8-bit mode) an entry draws
// as the system palette entry it was realized into, else as the nearest colour there, and an
// explicit RGB as the nearest of the twenty static colours. On other canvases an entry gives
// its colour and the canvas takes the nearest it has: a DIB section's colour table, or the
// channels of its format. A DirectDraw surface's DC keeps to the surface's own palette:
// PALETTEINDEX is a raw entry of it, and any RGB its nearest entry.
uint32_t raw_color(const Dc& dc, COLORREF color);
// The colour a raw pixel of the canvas shows.
COLORREF color_of_raw(const px::Canvas& canvas, uint32_t raw);
// A system colour, from USER.
COLORREF sys_color(int index);

// Fills every visible piece of a canvas rectangle with a colour.
void fill_area(const Dc& dc, const px::Rect& area, COLORREF color);

}
