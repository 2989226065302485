// Blits and single pixels: BitBlt, StretchBlt, PatBlt, SetDIBitsToDevice, GetPixel, SetPixel.
//
// Raster operations: every ternary ROP is honoured, bit by bit on the raw pixels of the
// destination's format (so on palette indices for 8-bit destinations), with the source first
// converted to that format. SRCCOPY, PATCOPY, BLACKNESS and WHITENESS go straight through the
// kernels. A monochrome bitmap blitted onto colour takes the destination DC's text colour
// for its 0 bits and background colour for its 1 bits; colour onto monochrome takes the
// nearer of black and white. Negative extents cover the rectangle on the other side of the
// given corner, for source and destination alike; StretchBlt refuses to mirror.
// SetDIBitsToDevice takes DIB_RGB_COLORS and the layouts CreateDIBSection takes.
#include "gdi32/objects.h"

#include "pixels/kernels.h"

#include <cstring>
#include <new>

using namespace gdi;

namespace {

constexpr uint8_t rop_srccopy = 0xCC;
constexpr uint8_t rop_patcopy = 0xF0;
constexpr uint8_t rop_blackness = 0x00;
constexpr uint8_t rop_whiteness = 0xFF;

uint8_t rop_index(DWORD rop) { return uint8_t(rop >> 16); }
// Whether the result depends on the source, or on the pattern: the truth table differs
// between the halves where that input is 0 and 1.
bool uses_source(uint8_t index) { return ((index >> 2 ^ index) & 0x33) != 0; }
bool uses_pattern(uint8_t index) { return ((index >> 4 ^ index) & 0x0F) != 0; }

// Bit k of the index is the result for pattern, source and destination bits (k>>2, k>>1, k)&1.
uint32_t apply_rop(uint8_t index, uint32_t p, uint32_t s, uint32_t d)
{
    uint32_t r = 0;
    for (int k = 0; k < 8; ++k)
        if (index >> k & 1)
            r |= (k & 4 ? p : ~p) & (k & 2 ? s : ~s) & (k & 1 ? d : ~d);
    return r;
}

uint32_t rgb_of(COLORREF c)
{
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

bool is_monochrome(const Dc& dc)
{
    return dc.kind == DcKind::Memory && dc.bitmap && dc.bitmap->monochrome;
}

// What to paint one operation with, decided once per call.
struct Operation {
    uint8_t index = rop_srccopy;
    uint32_t pattern = 0;     // the brush as a raw pixel of the destination
    bool null_pattern = false; // a hollow brush: operations that need a pattern draw nothing
    uint32_t value_mask = 0;  // the bits of a destination pixel a ROP may set
};

Operation operation_for(const Dc& dc, uint8_t index)
{
    Operation op;
    op.index = index;
    const px::Canvas& canvas = *dc.canvas;
    if (dc.brush->style == BS_NULL)
        op.null_pattern = true;
    else
        op.pattern = raw_color(dc, dc.brush->color);
    int bits = is_monochrome(dc) ? 1 : px::bits_per_pixel(canvas.format);
    op.value_mask = bits == 32 ? 0xFFFFFFFFu : (uint32_t { 1 } << bits) - 1;
    return op;
}

// The source as the destination should read it: a monochrome bitmap onto colour is seen
// through a palette of the destination DC's text and background colours.
struct SourceView {
    px::Palette mono_palette;
    px::Canvas canvas;

    SourceView(const px::Canvas& source, bool source_monochrome, const Dc& dst) : canvas(source)
    {
        if (!source_monochrome || is_monochrome(dst))
            return;
        mono_palette = {};
        mono_palette.colors[0] = rgb_of(color_of_raw(*dst.canvas, raw_color(dst, dst.text_color)));
        mono_palette.colors[1] = rgb_of(color_of_raw(*dst.canvas, raw_color(dst, dst.bk_color)));
        mono_palette.count = 2;
        canvas.palette = &mono_palette;
    }
};

// Makes `canvas` a cleared picture of its own `memory`; false when the memory cannot be had.
bool make_scratch(px::Canvas& canvas, std::vector<uint8_t>& memory, int width, int height, px::Format format,
                  const px::Palette* palette)
{
    canvas = {};
    canvas.width = width;
    canvas.height = height;
    canvas.format = format;
    canvas.palette = palette;
    canvas.pitch = px::aligned_pitch(width, format);
    try {
        memory.assign(size_t(canvas.pitch) * size_t(height), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    canvas.bits = memory.data();
    return true;
}

// Paints destination piece d (canvas coordinates, visible) from source piece s of the same
// size, or from no source.
void paint_piece(const Dc& dst, const Operation& op, const px::Rect& d, const px::Canvas* src, const px::Rect& s)
{
    const px::Canvas& canvas = *dst.canvas;
    const px::KernelSet& kernels = px::kernels(canvas.format);
    switch (op.index) {
    case rop_srccopy:
        kernels.convert_from[int(src->format)](canvas, d.left, d.top, *src, s);
        return;
    case rop_patcopy:
        if (!op.null_pattern)
            kernels.fill(canvas, d, op.pattern);
        return;
    case rop_blackness:
        kernels.fill(canvas, d, raw_color(dst, RGB(0, 0, 0)));
        return;
    case rop_whiteness:
        kernels.fill(canvas, d, raw_color(dst, RGB(255, 255, 255)) & op.value_mask);
        return;
    default:
        break;
    }
    if (op.null_pattern && uses_pattern(op.index))
        return;

    // Rare operations: the source is first brought into the destination's format.
    std::vector<uint8_t> staged_memory;
    px::Canvas staged {};
    if (src) {
        if (!make_scratch(staged, staged_memory, s.width(), s.height(), canvas.format, canvas.palette))
            return;
        kernels.convert_from[int(src->format)](staged, 0, 0, *src, s);
    }
    for (int y = 0; y < d.height(); ++y) {
        for (int x = 0; x < d.width(); ++x) {
            uint32_t source = src ? px::read_pixel(staged, x, y) : 0;
            uint32_t target = px::read_pixel(canvas, d.left + x, d.top + y);
            uint32_t value = apply_rop(op.index, op.pattern, source, target) & op.value_mask;
            px::write_pixel(canvas, d.left + x, d.top + y, value);
        }
    }
}

// Paints the destination area (canvas coordinates) where it is visible, each point p from
// source point p + (dx, dy) where that lies inside the source canvas; other points are left.
void blit_area(const Dc& dst, const Operation& op, const px::Rect& area, const px::Canvas* src, int64_t dx, int64_t dy)
{
    for_each_visible(dst, area, [&](const px::Rect& piece) {
        if (!src) {
            paint_piece(dst, op, piece, nullptr, {});
            wrote(dst, piece);
            return;
        }
        int64_t left = std::max<int64_t>(piece.left + dx, 0);
        int64_t top = std::max<int64_t>(piece.top + dy, 0);
        int64_t right = std::min<int64_t>(piece.right + dx, src->width);
        int64_t bottom = std::min<int64_t>(piece.bottom + dy, src->height);
        if (left >= right || top >= bottom)
            return;
        px::Rect s { int(left), int(top), int(right), int(bottom) };
        px::Rect d { int(left - dx), int(top - dy), int(right - dx), int(bottom - dy) };
        paint_piece(dst, op, d, src, s);
        wrote(dst, d);
    });
}

// Paints the destination area (canvas coordinates) from the source DC at its own scale:
// logical (x, y) of the destination takes logical (sx, sy) of the source.
void copy_area(const Dc& dst, const Operation& op, const px::Rect& area, const Dc& src, int64_t x, int64_t y,
               int64_t sx, int64_t sy)
{
    SourceView view(*src.canvas, is_monochrome(src), dst);
    int64_t dx = (sx + src.origin.x) - (x + dst.origin.x);
    int64_t dy = (sy + src.origin.y) - (y + dst.origin.y);
    blit_area(dst, op, area, &view.canvas, dx, dy);
}

// Negative extents: the rectangle on the other side of the corner.
void normalise(int64_t& position, int64_t& extent)
{
    if (extent < 0) {
        position += extent;
        extent = -extent;
    }
}

bool drawable(const Dc& dc)
{
    return dc.canvas && dc.canvas->bits;
}

px::Rect canvas_area(const Dc& dc, int64_t x, int64_t y, int64_t width, int64_t height)
{
    return to_canvas(dc, x, y, x + width, y + height);
}

}

BOOL WINAPI BitBlt(HDC hdst, int x, int y, int width, int height, HDC hsrc, int sx, int sy, DWORD rop)
{
    rt::CallTrace call("BitBlt", hdst, x, y, width, height, hsrc, sx, sy, rop);

    Dc* dst = find_dc(hdst);
    uint8_t index = rop_index(rop);
    Dc* src = uses_source(index) ? find_dc(hsrc) : nullptr;
    if (!dst || (uses_source(index) && !src))
        return call.fail(FALSE, ERROR_INVALID_HANDLE);
    if (call.fault_requested())
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    int64_t x0 = x, y0 = y, w = width, h = height, sx0 = sx, sy0 = sy;
    if (w < 0) {
        x0 += w;
        sx0 += w;
        w = -w;
    }
    if (h < 0) {
        y0 += h;
        sy0 += h;
        h = -h;
    }
    if (w == 0 || h == 0 || !drawable(*dst) || (src && !drawable(*src)))
        return call.result(TRUE);

    Operation op = operation_for(*dst, index);
    px::Rect area = canvas_area(*dst, x0, y0, w, h);
    if (!src) {
        blit_area(*dst, op, area, nullptr, 0, 0);
        return call.result(TRUE);
    }
    copy_area(*dst, op, area, *src, x0, y0, sx0, sy0);
    return call.result(TRUE);
}

BOOL WINAPI StretchBlt(HDC hdst, int x, int y, int width, int height, HDC hsrc, int sx, int sy,
                       int swidth, int sheight, DWORD rop)
{
    rt::CallTrace call("StretchBlt", hdst, x, y, width, height, hsrc, sx, sy, swidth, sheight, rop);

    Dc* dst = find_dc(hdst);
    uint8_t index = rop_index(rop);
    Dc* src = uses_source(index) ? find_dc(hsrc) : nullptr;
    if (!dst || (uses_source(index) && !src))
        return call.fail(FALSE, ERROR_INVALID_HANDLE);
    if (call.fault_requested())
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    int64_t x0 = x, y0 = y, w = width, h = height;
    int64_t sx0 = sx, sy0 = sy, sw = swidth, sh = sheight;
    if (src && ((w < 0) != (sw < 0) || (h < 0) != (sh < 0)))
        return call.fail(FALSE, ERROR_INVALID_PARAMETER); // mirroring is not offered
    normalise(x0, w);
    normalise(y0, h);
    normalise(sx0, sw);
    normalise(sy0, sh);
    if (w == 0 || h == 0 || !drawable(*dst) || (src && (sw == 0 || sh == 0 || !drawable(*src))))
        return call.result(TRUE);

    Operation op = operation_for(*dst, index);
    px::Rect area = canvas_area(*dst, x0, y0, w, h);
    if (!src) {
        blit_area(*dst, op, area, nullptr, 0, 0);
        return call.result(TRUE);
    }
    if (w == sw && h == sh) {
        copy_area(*dst, op, area, *src, x0, y0, sx0, sy0);
        return call.result(TRUE);
    }

    // A source rectangle reaching outside its canvas is cut to it, and the destination in
    // proportion, so that the scale stays what was asked.
    const px::Canvas& source = *src->canvas;
    int64_t s_left = sx0 + src->origin.x, s_top = sy0 + src->origin.y;
    int64_t cut_left = std::max<int64_t>(s_left, 0), cut_top = std::max<int64_t>(s_top, 0);
    int64_t cut_right = std::min<int64_t>(s_left + sw, source.width);
    int64_t cut_bottom = std::min<int64_t>(s_top + sh, source.height);
    if (cut_left >= cut_right || cut_top >= cut_bottom)
        return call.result(TRUE);
    int64_t d_left = area.left + (cut_left - s_left) * w / sw;
    int64_t d_top = area.top + (cut_top - s_top) * h / sh;
    int64_t d_right = area.left + (cut_right - s_left) * w / sw;
    int64_t d_bottom = area.top + (cut_bottom - s_top) * h / sh;
    if (d_left >= d_right || d_top >= d_bottom)
        return call.result(TRUE);
    px::Rect d { int(d_left), int(d_top), int(d_right), int(d_bottom) };
    px::Rect s { int(cut_left), int(cut_top), int(cut_right), int(cut_bottom) };

    // The scaled picture is made whole in the source's format and then blitted like any
    // other, so clipping cannot move a sample.
    if (int64_t { d.width() } * d.height() > max_bitmap_pixels)
        return call.fail(FALSE, ERROR_NOT_ENOUGH_MEMORY);
    std::vector<uint8_t> memory;
    px::Canvas scaled {};
    if (!make_scratch(scaled, memory, d.width(), d.height(), source.format, source.palette))
        return call.fail(FALSE, ERROR_NOT_ENOUGH_MEMORY);
    px::kernels(scaled.format).stretch(scaled, scaled.bounds(), source, s, nullptr);
    SourceView view(scaled, is_monochrome(*src), *dst);
    blit_area(*dst, op, d, &view.canvas, -int64_t { d.left }, -int64_t { d.top });
    return call.result(TRUE);
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop)
{
    rt::CallTrace call("PatBlt", hdc, x, y, width, height, rop);

    Dc* dc = find_dc(hdc);
    if (!dc)
        return call.fail(FALSE, ERROR_INVALID_HANDLE);
    uint8_t index = rop_index(rop);
    if (uses_source(index))
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    if (call.fault_requested())
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    int64_t x0 = x, y0 = y, w = width, h = height;
    normalise(x0, w);
    normalise(y0, h);
    if (w == 0 || h == 0 || !drawable(*dc))
        return call.result(TRUE);
    blit_area(*dc, operation_for(*dc, index), canvas_area(*dc, x0, y0, w, h), nullptr, 0, 0);
    return call.result(TRUE);
}

int WINAPI SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int sx, int sy,
                             UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info,
                             UINT usage)
{
    rt::CallTrace call("SetDIBitsToDevice", hdc, x, y, width, height, sx, sy, startScan, lines, bits,
                       info, usage);

    Dc* dc = find_dc(hdc);
    if (!dc)
        return call.fail(0, ERROR_INVALID_HANDLE);
    if (!bits || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS)
        return call.fail(0, ERROR_INVALID_PARAMETER);
    const BITMAPINFOHEADER& h = info->bmiHeader;
    px::Format format;
    switch (h.biCompression == BI_BITFIELDS ? -int(h.biBitCount) : int(h.biBitCount)) {
    case 8: format = px::Format::Index8; break;
    case 16: format = px::Format::Rgb555; break;
    case 24: format = px::Format::Rgb888; break;
    case 32: format = px::Format::Xrgb8888; break;
    case -16:
    case -32: {
        DWORD masks[3];
        std::memcpy(masks, reinterpret_cast<const uint8_t*>(info) + sizeof(BITMAPINFOHEADER), sizeof masks);
        px::Masks m565 = px::masks_of(px::Format::Rgb565), m555 = px::masks_of(px::Format::Rgb555);
        if (h.biBitCount == 16 && masks[0] == m565.red && masks[1] == m565.green && masks[2] == m565.blue)
            format = px::Format::Rgb565;
        else if (h.biBitCount == 16 && masks[0] == m555.red && masks[1] == m555.green && masks[2] == m555.blue)
            format = px::Format::Rgb555;
        else if (h.biBitCount == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF)
            format = px::Format::Xrgb8888;
        else
            return call.fail(0, ERROR_INVALID_PARAMETER);
        break;
    }
    default: return call.fail(0, ERROR_INVALID_PARAMETER);
    }
    if ((h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) || h.biWidth <= 0 || h.biHeight == 0)
        return call.fail(0, ERROR_INVALID_PARAMETER);
    if (call.fault_requested())
        return call.fail(0, ERROR_INVALID_PARAMETER);

    px::Palette palette {};
    if (format == px::Format::Index8) {
        int count = h.biClrUsed == 0 || h.biClrUsed > 256 ? 256 : int(h.biClrUsed);
        const uint8_t* table = reinterpret_cast<const uint8_t*>(info) + h.biSize;
        for (int i = 0; i < count; ++i) {
            RGBQUAD q;
            std::memcpy(&q, table + 4 * i, 4);
            palette.colors[i] = uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
        }
        palette.count = count;
    }

    // One scan line at a time: the band of the caller's memory may run bottom-up, and a
    // canvas runs top-down. Bottom-up, scan 0 and the source y are counted from the bottom.
    bool bottom_up = h.biHeight > 0;
    int64_t dib_height = bottom_up ? int64_t { h.biHeight } : -int64_t { h.biHeight };
    int64_t stride = (int64_t { h.biWidth } * h.biBitCount + 31) / 32 * 4;
    int64_t columns_begin = std::max<int64_t>(sx, 0);
    int64_t columns_end = std::min<int64_t>(int64_t { sx } + width, h.biWidth);
    int64_t first = std::max<int64_t>({ int64_t { sy }, int64_t { startScan }, 0 });
    int64_t last = std::min<int64_t>({ int64_t { sy } + height, int64_t { startScan } + lines, dib_height });
    if (columns_begin >= columns_end || first >= last || !drawable(*dc))
        return call.result(int(lines));
    Operation op = operation_for(*dc, rop_srccopy);
    for (int64_t scan = first; scan < last; ++scan) {
        px::Canvas row {};
        row.bits = const_cast<uint8_t*>(static_cast<const uint8_t*>(bits)) + (scan - startScan) * stride;
        row.pitch = std::max<int64_t>(stride, 4);
        row.width = h.biWidth;
        row.height = 1;
        row.format = format;
        row.palette = &palette;
        int64_t dest_y = bottom_up ? int64_t { y } + (int64_t { height } - 1 - (scan - sy)) : int64_t { y } + (scan - sy);
        int64_t dest_x = int64_t { x } + (columns_begin - sx);
        px::Rect area = to_canvas(*dc, dest_x, dest_y, dest_x + (columns_end - columns_begin), dest_y + 1);
        int64_t dx = columns_begin - (dest_x + dc->origin.x);
        int64_t dy = -(dest_y + dc->origin.y);
        blit_area(*dc, op, area, &row, dx, dy);
    }
    return call.result(int(lines));
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y)
{
    rt::CallTrace call("GetPixel", hdc, x, y);

    Dc* dc = find_dc(hdc);
    if (!dc)
        return call.fail(COLORREF(CLR_INVALID), ERROR_INVALID_HANDLE);
    if (call.fault_requested())
        return call.result(COLORREF(CLR_INVALID));
    int64_t cx = int64_t { x } + dc->origin.x, cy = int64_t { y } + dc->origin.y;
    if (cx < INT32_MIN || cx > INT32_MAX || cy < INT32_MIN || cy > INT32_MAX || !point_visible(*dc, int(cx), int(cy)))
        return call.result(COLORREF(CLR_INVALID));
    return call.result(color_of_raw(*dc->canvas, px::read_pixel(*dc->canvas, int(cx), int(cy))));
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    rt::CallTrace call("SetPixel", hdc, x, y, color);

    // SetPixel's failure is -1, which is also CLR_INVALID.
    Dc* dc = find_dc(hdc);
    if (!dc)
        return call.fail(COLORREF(-1), ERROR_INVALID_HANDLE);
    if (call.fault_requested())
        return call.fail(COLORREF(-1), ERROR_INVALID_PARAMETER);
    int64_t cx = int64_t { x } + dc->origin.x, cy = int64_t { y } + dc->origin.y;
    if (cx < INT32_MIN || cx > INT32_MAX || cy < INT32_MIN || cy > INT32_MAX || !point_visible(*dc, int(cx), int(cy)))
        return call.result(COLORREF(-1));
    uint32_t raw = raw_color(*dc, color);
    px::write_pixel(*dc->canvas, int(cx), int(cy), raw);
    wrote(*dc, { int(cx), int(cy), int(cx) + 1, int(cy) + 1 });
    return call.result(color_of_raw(*dc->canvas, raw));
}
