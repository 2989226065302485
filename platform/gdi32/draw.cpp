// Shapes: FillRect, FrameRect, DrawEdge and DrawFocusRect (USER calls that live here so that
// windows, controls and menus paint through one path), Rectangle, MoveToEx and LineTo.
//
// Pens draw solid whatever their style (PS_NULL draws nothing); lines are one pixel wide,
// and a wide pen makes Rectangle's outline thicker towards the inside. DrawEdge draws the
// classic 3D borders from the system colours; BF_SOFT is accepted and draws as without it.
#include "gdi32/gdi_internal.h"
#include "gdi32/objects.h"

#include "pixels/kernels.h"

using namespace gdi;

namespace {

// A brush handle, or a system colour index plus one as window classes give them.
bool brush_color(HBRUSH brush, COLORREF& color, bool& hollow)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(brush);
    if (value >= 1 && value <= 31) {
        color = sys_color(int(value - 1));
        hollow = false;
        return true;
    }
    Brush* found = find_brush(brush);
    if (!found)
        return false;
    color = found->color;
    hollow = found->style == BS_NULL;
    return true;
}

// Four edges of a canvas rectangle that share no pixel, so that inverting each once
// inverts the frame once.
void frame_edges(const px::Rect& r, int thickness, px::Rect (&edges)[4])
{
    int t = std::max(1, std::min({ thickness, r.width(), r.height() }));
    edges[0] = { r.left, r.top, r.right, r.top + t };
    edges[1] = { r.left, std::max(r.top + t, r.bottom - t), r.right, r.bottom };
    edges[2] = { r.left, r.top + t, r.left + t, std::max(r.top + t, r.bottom - t) };
    edges[3] = { std::max(r.left + t, r.right - t), r.top + t, r.right, std::max(r.top + t, r.bottom - t) };
}

void frame_area(const Dc& dc, const px::Rect& r, int thickness, COLORREF color)
{
    if (r.empty())
        return;
    px::Rect edges[4];
    frame_edges(r, thickness, edges);
    for (const px::Rect& edge : edges)
        fill_area(dc, edge, color);
}

// Inverts the colour bits of every other pixel of the area, by the parity of x + y.
void invert_dotted(const Dc& dc, const px::Rect& area)
{
    const px::Canvas& canvas = *dc.canvas;
    uint32_t mask = dc.kind == DcKind::Memory && dc.bitmap->monochrome ? 1 : px::color_mask(canvas.format);
    for_each_visible(dc, area, [&](const px::Rect& piece) {
        for (int y = piece.top; y < piece.bottom; ++y)
            for (int x = piece.left + ((piece.left + y) & 1); x < piece.right; x += 2)
                px::write_pixel(canvas, x, y, px::read_pixel(canvas, x, y) ^ mask);
        wrote(dc, piece);
    });
}

bool drawable(const Dc& dc)
{
    return dc.canvas && dc.canvas->bits;
}

// Canvas pixels from (x0, y0) towards (x1, y1), the last one left out, as LineTo draws.
void draw_line(const Dc& dc, int64_t x0, int64_t y0, int64_t x1, int64_t y1, COLORREF color)
{
    x0 = clamp_coordinate(x0);
    y0 = clamp_coordinate(y0);
    x1 = clamp_coordinate(x1);
    y1 = clamp_coordinate(y1);
    if (x0 == x1 && y0 == y1)
        return;
    if (y0 == y1) {
        px::Rect r = x1 > x0 ? px::Rect { clamp_coordinate(x0), clamp_coordinate(y0), clamp_coordinate(x1), clamp_coordinate(y0 + 1) }
                             : px::Rect { clamp_coordinate(x1 + 1), clamp_coordinate(y0), clamp_coordinate(x0 + 1), clamp_coordinate(y0 + 1) };
        fill_area(dc, r, color);
        return;
    }
    if (x0 == x1) {
        px::Rect r = y1 > y0 ? px::Rect { clamp_coordinate(x0), clamp_coordinate(y0), clamp_coordinate(x0 + 1), clamp_coordinate(y1) }
                             : px::Rect { clamp_coordinate(x0), clamp_coordinate(y1 + 1), clamp_coordinate(x0 + 1), clamp_coordinate(y0 + 1) };
        fill_area(dc, r, color);
        return;
    }
    // Each step of the longer axis sets one pixel, the other coordinate rounded from the
    // exact line. Only the steps whose long coordinate lies on the canvas are walked, so a
    // line far outside costs nothing.
    const px::Canvas& canvas = *dc.canvas;
    uint32_t raw = raw_color(dc, color);
    int64_t dx = x1 - x0, dy = y1 - y0;
    bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    int64_t major = x_major ? dx : dy, minor = x_major ? dy : dx;
    int64_t start = x_major ? x0 : y0, minor_start = x_major ? y0 : x0;
    int64_t step = major > 0 ? 1 : -1, length = major > 0 ? major : -major;
    int64_t limit = x_major ? canvas.width : canvas.height;
    int64_t first = 0, last = length; // steps [first, last)
    if (step > 0) {
        first = std::max<int64_t>(first, -start);
        last = std::min<int64_t>(last, limit - start);
    } else {
        first = std::max<int64_t>(first, start - (limit - 1));
        last = std::min<int64_t>(last, start + 1);
    }
    px::Rect written { 0, 0, 0, 0 };
    for (int64_t i = first; i < last; ++i) {
        int64_t along = start + i * step;
        int64_t num = 2 * i * minor;
        int64_t across = minor_start + (num >= 0 ? (num + length) / (2 * length) : -((-num + length) / (2 * length)));
        int64_t x = x_major ? along : across, y = x_major ? across : along;
        if (x >= 0 && y >= 0 && x < canvas.width && y < canvas.height && point_visible(dc, int(x), int(y))) {
            px::write_pixel(canvas, int(x), int(y), raw);
            px::Rect dot { int(x), int(y), int(x) + 1, int(y) + 1 };
            written = px::bounding(written, dot);
        }
    }
    wrote(dc, written);
}

enum class BrushPaint { Fill, Frame };

// What FillRect and FrameRect share: their checks, then the brush over the rectangle or
// round its edge, one pixel wide.
int paint_rect(rt::CallTrace& call, HDC hdc, const RECT* rect, HBRUSH brush, BrushPaint paint)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return call.fail(0, ERROR_INVALID_HANDLE);
    if (!rect)
        return call.fail(0, ERROR_INVALID_PARAMETER);
    COLORREF color;
    bool hollow;
    if (!brush_color(brush, color, hollow))
        return call.fail(0, ERROR_INVALID_HANDLE);
    if (call.fault_requested())
        return call.fail(0, ERROR_INVALID_PARAMETER);
    if (!hollow && drawable(*dc)) {
        if (paint == BrushPaint::Fill)
            fill_area(*dc, to_canvas(*dc, *rect), color);
        else
            frame_area(*dc, to_canvas(*dc, *rect), 1, color);
    }
    return call.result(1);
}

}

int WINAPI FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    rt::CallTrace call("FillRect", hdc, rect, brush);
    return paint_rect(call, hdc, rect, brush, BrushPaint::Fill);
}

int WINAPI FrameRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    rt::CallTrace call("FrameRect", hdc, rect, brush);
    return paint_rect(call, hdc, rect, brush, BrushPaint::Frame);
}

namespace gdi {

void fill_checker(HDC hdc, const RECT& rect, COLORREF even, COLORREF odd)
{
    Dc* dc = find_dc(hdc);
    if (!dc || !drawable(*dc))
        return;
    const px::Canvas& canvas = *dc->canvas;
    const uint32_t raw[2] = { raw_color(*dc, even), raw_color(*dc, odd) };
    for_each_visible(*dc, to_canvas(*dc, rect), [&](const px::Rect& piece) {
        for (int y = piece.top; y < piece.bottom; ++y)
            for (int x = piece.left; x < piece.right; ++x)
                px::write_pixel(canvas, x, y, raw[(x - dc->origin.x + y - dc->origin.y) & 1]);
        wrote(*dc, piece);
    });
}

}

BOOL WINAPI DrawFocusRect(HDC hdc, const RECT* rect)
{
    rt::CallTrace call("DrawFocusRect", hdc, rect);

    Dc* dc = find_dc(hdc);
    if (!dc)
        return call.fail(FALSE, ERROR_INVALID_HANDLE);
    if (!rect)
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    if (call.fault_requested())
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    px::Rect r = to_canvas(*dc, *rect);
    // Drawn by inversion, so a second call with the same rectangle takes it away again.
    if (!r.empty() && drawable(*dc)) {
        px::Rect edges[4];
        frame_edges(r, 1, edges);
        for (const px::Rect& edge : edges)
            if (!edge.empty())
                invert_dotted(*dc, edge);
    }
    return call.result(TRUE);
}

BOOL WINAPI DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags)
{
    rt::CallTrace call("DrawEdge", hdc, rect, edge, flags);

    Dc* dc = find_dc(hdc);
    if (!dc)
        return call.fail(FALSE, ERROR_INVALID_HANDLE);
    if (!rect)
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    if (call.fault_requested())
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);

    struct Layer {
        UINT raised, sunken;
        int raised_top_left, raised_bottom_right, sunken_top_left, sunken_bottom_right;
        int flat, mono;
    };
    const Layer layers[] = {
        { BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT,
          COLOR_3DSHADOW, COLOR_WINDOWFRAME },
        { BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_3DHIGHLIGHT, COLOR_3DSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT,
          COLOR_3DFACE, COLOR_WINDOW },
    };
    // Logical coordinates throughout: each layer is one pixel on every side it is drawn on.
    RECT r = *rect;
    bool draw = drawable(*dc);
    for (const Layer& layer : layers) {
        if (!(edge & (layer.raised | layer.sunken)))
            continue;
        int top_left, bottom_right;
        if (flags & BF_MONO) {
            top_left = bottom_right = layer.mono;
        } else if (flags & BF_FLAT) {
            top_left = bottom_right = layer.flat;
        } else if (edge & layer.raised) {
            top_left = layer.raised_top_left;
            bottom_right = layer.raised_bottom_right;
        } else {
            top_left = layer.sunken_top_left;
            bottom_right = layer.sunken_bottom_right;
        }
        if (draw && r.right > r.left && r.bottom > r.top) {
            COLORREF light = sys_color(top_left), dark = sys_color(bottom_right);
            int64_t x0 = r.left, y0 = r.top, x1 = r.right, y1 = r.bottom;
            // The dark sides are drawn last and own the two corners they share with the light ones.
            if (flags & BF_TOP)
                fill_area(*dc, to_canvas(*dc, x0, y0, x1, y0 + 1), light);
            if (flags & BF_LEFT)
                fill_area(*dc, to_canvas(*dc, x0, y0, x0 + 1, y1), light);
            if (flags & BF_BOTTOM)
                fill_area(*dc, to_canvas(*dc, x0, y1 - 1, x1, y1), dark);
            if (flags & BF_RIGHT)
                fill_area(*dc, to_canvas(*dc, x1 - 1, y0, x1, y1), dark);
        }
        if (flags & BF_LEFT)
            ++r.left;
        if (flags & BF_TOP)
            ++r.top;
        if (flags & BF_RIGHT)
            --r.right;
        if (flags & BF_BOTTOM)
            --r.bottom;
    }
    if ((flags & BF_MIDDLE) && draw && r.right > r.left && r.bottom > r.top)
        fill_area(*dc, to_canvas(*dc, r), sys_color((flags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE));
    if (flags & BF_ADJUST)
        *rect = r;
    return call.result(TRUE);
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    rt::CallTrace call("Rectangle", hdc, left, top, right, bottom);

    Dc* dc = find_dc(hdc);
    if (!dc)
        return call.fail(FALSE, ERROR_INVALID_HANDLE);
    if (call.fault_requested())
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    if (!drawable(*dc))
        return call.result(TRUE);
    px::Rect r = to_canvas(*dc, left, top, right, bottom);
    bool outline = dc->pen->style != PS_NULL;
    int thickness = std::max(1, dc->pen->width);
    if (dc->brush->style != BS_NULL) {
        // Without an outline the interior is one pixel short on the right and bottom.
        px::Rect inside = outline ? px::Rect { r.left + thickness, r.top + thickness, r.right - thickness, r.bottom - thickness }
                                  : px::Rect { r.left, r.top, r.right - 1, r.bottom - 1 };
        if (!inside.empty())
            fill_area(*dc, inside, dc->brush->color);
    }
    if (outline)
        frame_area(*dc, r, thickness, dc->pen->color);
    return call.result(TRUE);
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT previous)
{
    rt::CallTrace call("MoveToEx", hdc, x, y, previous);

    Dc* dc = find_dc(hdc);
    if (!dc)
        return call.fail(FALSE, ERROR_INVALID_HANDLE);
    if (call.fault_requested())
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    if (previous)
        *previous = dc->position;
    dc->position = { x, y };
    return call.result(TRUE);
}

BOOL WINAPI LineTo(HDC hdc, int x, int y)
{
    rt::CallTrace call("LineTo", hdc, x, y);

    Dc* dc = find_dc(hdc);
    if (!dc)
        return call.fail(FALSE, ERROR_INVALID_HANDLE);
    if (call.fault_requested())
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    if (dc->pen->style != PS_NULL && drawable(*dc))
        draw_line(*dc, int64_t { dc->position.x } + dc->origin.x, int64_t { dc->position.y } + dc->origin.y,
                  int64_t { x } + dc->origin.x, int64_t { y } + dc->origin.y, dc->pen->color);
    dc->position = { x, y };
    return call.result(TRUE);
}
