// Bitmaps made by the program: compatible (device-dependent) bitmaps and DIB sections.
//
// Every bitmap is a canvas whose rows run top-down. A DIB section asked for with a positive
// (bottom-up) height is kept top-down too, and GetObjectA reports its biHeight negative so
// that what bmBits points at is described truly. 1- and 4-bit DIB sections are refused:
// the canvases hold at least 8 bits a pixel, and the caller's view of the memory must be the
// layout it asked for.
#include "gdi32/objects.h"

#include "runtime/display.h"

#include <algorithm>
#include <cstring>

namespace gdi {

std::unique_ptr<Bitmap> make_monochrome_bitmap(int width, int height)
{
    auto bitmap = make_bitmap(width, height, px::Format::Index8);
    if (!bitmap)
        return nullptr;
    bitmap->monochrome = true;
    bitmap->palette = {};
    bitmap->palette.colors[1] = 0xFFFFFF;
    bitmap->palette.count = 2;
    bitmap->palette_count = 2;
    return bitmap;
}

}

using namespace gdi;

namespace {

// What a bitmap compatible with the DC is made of: the format of what the DC draws on now.
std::unique_ptr<Bitmap> make_compatible(const Dc& dc, int width, int height)
{
    if (dc.kind == DcKind::Memory && dc.bitmap->monochrome)
        return make_monochrome_bitmap(width, height);
    const px::Canvas* canvas = dc.canvas;
    if (!canvas)
        canvas = &rt::display().gdi_screen();
    auto bitmap = make_bitmap(width, height, canvas->format);
    if (bitmap && canvas->format == px::Format::Index8) {
        bitmap->palette = canvas->palette ? *canvas->palette : px::default_palette();
        bitmap->palette_count = bitmap->palette.count;
    }
    return bitmap;
}

bool format_of_header(const BITMAPINFOHEADER& h, const BITMAPINFO* info, px::Format& format)
{
    if (h.biCompression == BI_RGB) {
        switch (h.biBitCount) {
        case 8: format = px::Format::Index8; return true;
        case 16: format = px::Format::Rgb555; return true;
        case 24: format = px::Format::Rgb888; return true;
        case 32: format = px::Format::Xrgb8888; return true;
        default: return false;
        }
    }
    if (h.biCompression != BI_BITFIELDS)
        return false;
    // The three masks follow a BITMAPINFOHEADER, and sit at the same place inside the
    // larger headers.
    DWORD masks[3];
    std::memcpy(masks, reinterpret_cast<const uint8_t*>(info) + sizeof(BITMAPINFOHEADER), sizeof masks);
    for (px::Format candidate : { px::Format::Rgb565, px::Format::Rgb555, px::Format::Xrgb8888 }) {
        px::Masks m = px::masks_of(candidate);
        if (px::bits_per_pixel(candidate) == h.biBitCount && masks[0] == m.red && masks[1] == m.green
            && masks[2] == m.blue) {
            format = candidate;
            return true;
        }
    }
    return false;
}

}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    rt::CallTrace call("CreateCompatibleBitmap", hdc, width, height);

    Dc* dc = find_dc(hdc);
    if (!dc)
        return call.fail(HBITMAP(nullptr), ERROR_INVALID_HANDLE);
    if (width < 0 || height < 0)
        return call.fail(HBITMAP(nullptr), ERROR_INVALID_PARAMETER);
    if (call.fault_requested())
        return call.fail(HBITMAP(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    // A zero extent makes the documented 1x1 monochrome bitmap, of the caller's own.
    auto bitmap = width == 0 || height == 0 ? make_monochrome_bitmap(1, 1) : make_compatible(*dc, width, height);
    Bitmap* added = bitmap ? add_bitmap(std::move(bitmap)) : nullptr;
    if (!added)
        return call.fail(HBITMAP(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    return call.result(added->handle);
}

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits,
                                HANDLE section, DWORD offset)
{
    rt::CallTrace call("CreateDIBSection", hdc, info, usage, bits, section, offset);

    if (bits)
        *bits = nullptr;
    if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return call.fail(HBITMAP(nullptr), ERROR_INVALID_PARAMETER);
    const BITMAPINFOHEADER& h = info->bmiHeader;
    int64_t height = h.biHeight < 0 ? -int64_t { h.biHeight } : int64_t { h.biHeight };
    px::Format format;
    if (h.biWidth <= 0 || height == 0 || h.biPlanes != 1 || !format_of_header(h, info, format))
        return call.fail(HBITMAP(nullptr), ERROR_INVALID_PARAMETER);
    // Sections of file mappings are not offered.
    if ((usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) || section)
        return call.fail(HBITMAP(nullptr), ERROR_INVALID_PARAMETER);
    Dc* dc = find_dc(hdc);
    if (usage == DIB_PAL_COLORS && !dc)
        return call.fail(HBITMAP(nullptr), ERROR_INVALID_HANDLE);
    if (call.fault_requested() || int64_t { h.biWidth } * height > max_bitmap_pixels)
        return call.fail(HBITMAP(nullptr), ERROR_NOT_ENOUGH_MEMORY);

    auto bitmap = make_bitmap(h.biWidth, int(height), format);
    if (!bitmap)
        return call.fail(HBITMAP(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    bitmap->dib_section = true;
    bitmap->compression = h.biCompression;
    if (format == px::Format::Index8) {
        int count = h.biClrUsed == 0 || h.biClrUsed > 256 ? 256 : int(h.biClrUsed);
        const uint8_t* table = reinterpret_cast<const uint8_t*>(info) + h.biSize;
        // With DIB_PAL_COLORS the table holds indices into the palette of the DC's canvas.
        const px::Palette& dc_palette = dc && dc->canvas && dc->canvas->palette
            ? *dc->canvas->palette : px::default_palette();
        bitmap->palette = {};
        for (int i = 0; i < count; ++i) {
            if (usage == DIB_PAL_COLORS) {
                WORD index;
                std::memcpy(&index, table + 2 * i, 2);
                bitmap->palette.colors[i] = dc_palette.colors[index & 0xFF];
            } else {
                RGBQUAD q;
                std::memcpy(&q, table + 4 * i, 4);
                bitmap->palette.colors[i] = uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
            }
        }
        bitmap->palette.count = count;
        bitmap->palette_count = count;
    }
    Bitmap* added = add_bitmap(std::move(bitmap));
    if (!added)
        return call.fail(HBITMAP(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    if (bits)
        *bits = added->canvas.bits;
    return call.result(added->handle);
}

namespace {

// Get and SetDIBColorTable alike: on the colour table of the DIB section selected into a
// memory DC (only sections of 8 bits or fewer have one), `move(bitmap, i)` for each entry i
// from `start` up to `count` of them that the table holds; the result is how many it moved.
template <class Call, class Move>
UINT on_color_table(Call& call, HDC hdc, UINT start, UINT count, const void* colors, Move move)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return call.fail(0u, ERROR_INVALID_HANDLE);
    Bitmap* bitmap = dc->bitmap;
    if (!colors || !bitmap || !bitmap->dib_section || bitmap->canvas.format != px::Format::Index8)
        return call.result(0u);
    UINT available = static_cast<UINT>(bitmap->palette_count);
    UINT moved = start >= available ? 0 : std::min(count, available - start);
    for (UINT i = 0; i < moved; ++i)
        move(*bitmap, i);
    return call.result(moved);
}

}

UINT WINAPI GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors)
{
    rt::CallTrace call("GetDIBColorTable", hdc, start, count, static_cast<const void*>(colors));

    return on_color_table(call, hdc, start, count, colors, [&](const Bitmap& bitmap, UINT i) {
        uint32_t c = bitmap.palette.colors[start + i];
        colors[i] = RGBQUAD { static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0 };
    });
}

UINT WINAPI SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors)
{
    rt::CallTrace call("SetDIBColorTable", hdc, start, count, static_cast<const void*>(colors));

    return on_color_table(call, hdc, start, count, colors, [&](Bitmap& bitmap, UINT i) {
        bitmap.palette.colors[start + i] = uint32_t { colors[i].rgbRed } << 16 | uint32_t { colors[i].rgbGreen } << 8
            | colors[i].rgbBlue;
    });
}
