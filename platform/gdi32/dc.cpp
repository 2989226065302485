// Device contexts: canvas DCs for USER and DirectDraw, memory DCs, and the state a DC keeps
// (colours, modes, alignment) with the device's capabilities.
#include "gdi32/gdi_internal.h"
#include "gdi32/objects.h"

#include "runtime/display.h"

#include <new>

namespace gdi {

namespace {

// Replaces the whole clip list, converting each RECT to a px::Rect. The old list is gone before
// the first push_back, which can throw bad_alloc and leave a partial list, so callers must catch
// it and either drop the DC or clip everything.
void set_clip(Dc& dc, const std::vector<RECT>& clip)
{
    // Empty rectangles stay in the list: a list of only those must still clip everything.
    dc.clip.clear();
    for (const RECT& r : clip)
        dc.clip.push_back({ r.left, r.top, r.right, r.bottom });
}

// Points the DC at the shared stock objects. Drawing code reads dc.brush->style without a null
// test, so both creation paths run this before add_dc makes the DC reachable through a handle.
void select_defaults(Dc& dc)
{
    dc.brush = &stock_brush(WHITE_BRUSH);
    dc.pen = &stock_pen(BLACK_PEN);
    dc.font = &stock_font(SYSTEM_FONT);
}

}

// The DC keeps the canvas pointer rather than a copy, so the canvas must stay alive until the DC
// is deleted or retargeted. Failure gives null and sets no error code here.
HDC create_canvas_dc(const px::Canvas* canvas, POINT origin, const std::vector<RECT>& clip, CanvasOwner owner)
{
    auto dc = std::unique_ptr<Dc>(new (std::nothrow) Dc());
    if (!dc)
        return nullptr;
    dc->kind = DcKind::Canvas;
    dc->owner = owner;
    dc->canvas = canvas;
    dc->origin = origin;
    try {
        set_clip(*dc, clip);
    } catch (const std::bad_alloc&) {
        // The DC is not registered yet, so the unique_ptr frees it and there is no handle or
        // display count to undo.
        return nullptr;
    }
    select_defaults(*dc);
    // Ownership moves into add_dc, which leaves dc empty; from here on only the returned pointer
    // may be used.
    Dc* added = add_dc(std::move(dc));
    // Counted only once registration succeeded, so each open pairs with the canvas_dc_closed call
    // in delete_canvas_dc.
    if (added)
        rt::display().canvas_dc_opened();
    return added ? added->handle : nullptr;
}

// Swaps canvas, origin and clip under the same handle, while selected objects, colours and modes
// stay as they were. An unknown handle or a memory DC is silently ignored.
void retarget_canvas_dc(HDC hdc, const px::Canvas* canvas, POINT origin, const std::vector<RECT>& clip)
{
    Dc* dc = find_dc(hdc);
    if (!dc || dc->kind != DcKind::Canvas)
        return;
    dc->canvas = canvas;
    dc->origin = origin;
    rt::display().note_foreign_write();
    try {
        set_clip(*dc, clip);
    } catch (const std::bad_alloc&) {
        // Better to draw nowhere than outside what the owner said is visible.
        dc->clip.assign(1, px::Rect { 0, 0, 0, 0 });
    }
}

// Refuses memory DCs, which belong to DeleteDC; a false return leaves the display's count
// untouched.
bool delete_canvas_dc(HDC hdc)
{
    Dc* dc = find_dc(hdc);
    if (!dc || dc->kind != DcKind::Canvas)
        return false;
    remove_dc(dc);
    rt::display().canvas_dc_closed();
    return true;
}

// Null means either an unknown handle or a DC with no canvas. For a new memory DC this is the
// stock bitmap's canvas.
const px::Canvas* canvas_of_dc(HDC hdc)
{
    Dc* dc = find_dc(hdc);
    return dc ? dc->canvas : nullptr;
}

}

using namespace gdi;

// The given DC is only checked for validity and none of its state is copied; a null handle is
// accepted.
HDC WINAPI CreateCompatibleDC(HDC hdc)
{
    rt::CallTrace call("CreateCompatibleDC", hdc);

    if (hdc && !find_dc(hdc))
        return call.fail(HDC(nullptr), ERROR_INVALID_HANDLE);
    if (call.fault_requested())
        return call.fail(HDC(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    auto dc = std::unique_ptr<Dc>(new (std::nothrow) Dc());
    if (!dc)
        return call.fail(HDC(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    dc->kind = DcKind::Memory;
    dc->bitmap = &stock_bitmap();
    // bitmap and canvas must change together: drawing goes through canvas, while the monochrome
    // test in the blits looks at bitmap.
    dc->canvas = &dc->bitmap->canvas;
    select_defaults(*dc);
    Dc* added = add_dc(std::move(dc));
    if (!added)
        return call.fail(HDC(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    return call.result(added->handle);
}

BOOL WINAPI DeleteDC(HDC hdc)
{
    rt::CallTrace call("DeleteDC", hdc);

    Dc* dc = find_dc(hdc);
    // A window's or surface's DC goes back through ReleaseDC, never through DeleteDC.
    if (!dc || dc->kind != DcKind::Memory || call.fault_requested())
        return call.fail(FALSE, ERROR_INVALID_HANDLE);
    remove_dc(dc);
    return call.result(TRUE);
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color)
{
    rt::CallTrace call("SetTextColor", hdc, color);

    Dc* dc = find_dc(hdc);
    if (!dc || call.fault_requested())
        return call.fail(COLORREF(CLR_INVALID), ERROR_INVALID_HANDLE);
    COLORREF previous = dc->text_color;
    // Stored as given and converted to the destination's format only when a blit uses it, so
    // GetTextColor returns the exact value even on a palettised canvas.
    dc->text_color = color;
    return call.result(previous);
}

COLORREF WINAPI GetTextColor(HDC hdc)
{
    rt::CallTrace call("GetTextColor", hdc);

    Dc* dc = find_dc(hdc);
    if (!dc || call.fault_requested())
        return call.fail(COLORREF(CLR_INVALID), ERROR_INVALID_HANDLE);
    return call.result(dc->text_color);
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color)
{
    rt::CallTrace call("SetBkColor", hdc, color);

    Dc* dc = find_dc(hdc);
    if (!dc || call.fault_requested())
        return call.fail(COLORREF(CLR_INVALID), ERROR_INVALID_HANDLE);
    COLORREF previous = dc->bk_color;
    dc->bk_color = color;
    return call.result(previous);
}

COLORREF WINAPI GetBkColor(HDC hdc)
{
    rt::CallTrace call("GetBkColor", hdc);

    Dc* dc = find_dc(hdc);
    if (!dc || call.fault_requested())
        return call.fail(COLORREF(CLR_INVALID), ERROR_INVALID_HANDLE);
    return call.result(dc->bk_color);
}

int WINAPI SetBkMode(HDC hdc, int mode)
{
    rt::CallTrace call("SetBkMode", hdc, mode);

    Dc* dc = find_dc(hdc);
    if (!dc || call.fault_requested())
        return call.fail(0, ERROR_INVALID_HANDLE);
    // Checked after the handle, so a bad handle wins when both are wrong. A refused mode leaves
    // the current one in place.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return call.fail(0, ERROR_INVALID_PARAMETER);
    int previous = dc->bk_mode;
    dc->bk_mode = mode;
    return call.result(previous);
}

int WINAPI GetBkMode(HDC hdc)
{
    rt::CallTrace call("GetBkMode", hdc);

    Dc* dc = find_dc(hdc);
    if (!dc || call.fault_requested())
        return call.fail(0, ERROR_INVALID_HANDLE);
    return call.result(dc->bk_mode);
}

UINT WINAPI SetTextAlign(HDC hdc, UINT align)
{
    rt::CallTrace call("SetTextAlign", hdc, align);

    Dc* dc = find_dc(hdc);
    // Failure is GDI_ERROR rather than 0, because 0 is a valid alignment (TA_LEFT with TA_TOP).
    if (!dc || call.fault_requested())
        return call.fail(UINT(GDI_ERROR), ERROR_INVALID_HANDLE);
    UINT previous = dc->text_align;
    // The flags are stored without validation.
    dc->text_align = align;
    return call.result(previous);
}

int WINAPI GetDeviceCaps(HDC hdc, int index)
{
    rt::CallTrace call("GetDeviceCaps", hdc, index);

    Dc* dc = find_dc(hdc);
    if (!dc || call.fault_requested())
        return call.fail(0, ERROR_INVALID_HANDLE);

    // A memory DC answers for the display it is compatible with; a window's or surface's DC
    // for the memory it draws on.
    const rt::ModeInfo& mode = rt::display().mode();
    int width = mode.width;
    int height = mode.height;
    int bits = mode.bits;
    // A canvas DC whose canvas is null falls back to the display mode's figures.
    if (dc->kind == DcKind::Canvas && dc->canvas) {
        width = dc->canvas->width;
        height = dc->canvas->height;
        bits = px::bits_per_pixel(dc->canvas->format);
    }
    // Follows the chosen depth, not the display's: an 8-bit canvas on a 32-bit display reports 20
    // colours, 256 palette entries and RC_PALETTE, while a 16-bit canvas reports -1, 0 and no
    // RC_PALETTE.
    bool palettised = bits <= 8;
    switch (index) {
    case HORZRES: return call.result(width);
    case VERTRES: return call.result(height);
    case BITSPIXEL: return call.result(bits);
    case PLANES: return call.result(1);
    case NUMCOLORS: return call.result(palettised ? 20 : -1); // the static colours of a palette
    case SIZEPALETTE: return call.result(palettised ? 256 : 0);
    case RASTERCAPS:
        return call.result(int(RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT
                               | (palettised ? RC_PALETTE : 0)));
    case LOGPIXELSX:
    case LOGPIXELSY: return call.result(96);
    // An index not listed here answers 0 as an ordinary result, without an error code.
    default: return call.result(0);
    }
}

BOOL WINAPI GdiFlush(void)
{
    rt::CallTrace call("GdiFlush");

    // Every call draws before it returns, so there is never a batch to flush.
    if (call.fault_requested())
        return call.result(FALSE);
    return call.result(TRUE);
}
