// LoadImageA and LoadBitmapA for bitmap files and bitmap resources. They are USER calls,
// but what they make is a GDI bitmap.
//
// IMAGE_BITMAP with LR_LOADFROMFILE reads the file with read_bmp_file; without it the name
// is a BITMAP resource of the program's module, by id or by name. LR_CREATEDIBSECTION
// gives a DIB section in the file's own format, 1- and 4-bit files widened to 8 bits with
// their colour table (so GetObjectA reports 8 bits a pixel, matching bmWidthBytes and the
// memory at bmBits); without it the bitmap is device-dependent, converted to the format of
// the display. A nonzero cx or cy scales that side to it (nearest neighbour). The system's
// own bitmaps (a null instance, OBM_*) are not offered. Icons and cursors are not loaded
// here. LR_MONOCHROME, LR_SHARED, LR_DEFAULTSIZE, LR_LOADTRANSPARENT, LR_LOADMAP3DCOLORS and
// LR_VGACOLOR are accepted and change nothing.
#include "gdi32/bmp_reader.h"
#include "gdi32/objects.h"

#include "pixels/kernels.h"
#include "runtime/display.h"
#include "runtime/rt.h"
#include "user32/window.h"
#include "w32/resources.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <set>
#include <string>

using namespace gdi;

namespace {

std::unique_ptr<Bitmap> bitmap_of(DecodedBitmap& decoded)
{
    auto bitmap = std::unique_ptr<Bitmap>(new (std::nothrow) Bitmap());
    if (!bitmap)
        return nullptr;
    bitmap->memory = std::move(decoded.pixels);
    bitmap->compression = decoded.format == px::Format::Rgb565 ? BI_BITFIELDS : BI_RGB;
    bool indexed = decoded.format == px::Format::Index8;
    if (indexed) {
        bitmap->palette = decoded.palette;
        bitmap->palette.count = std::max(decoded.palette_count, 1);
        bitmap->palette_count = decoded.palette_count;
    }
    bitmap->canvas = { bitmap->memory.data(), decoded.pitch, decoded.width, decoded.height, decoded.format,
                       indexed ? &bitmap->palette : nullptr };
    return bitmap;
}

// The same picture in another size (same format) or another format (same size), or null
// when there is no memory for it.
std::unique_ptr<Bitmap> remade(const Bitmap& from, int width, int height, px::Format format, const px::Palette* palette)
{
    auto bitmap = make_bitmap(width, height, format);
    if (!bitmap)
        return nullptr;
    bitmap->compression = format == px::Format::Rgb565 ? BI_BITFIELDS : BI_RGB;
    if (format == px::Format::Index8) {
        bitmap->palette = *palette;
        bitmap->palette_count = palette->count;
    }
    if (width == from.canvas.width && height == from.canvas.height)
        px::convert(bitmap->canvas, 0, 0, from.canvas, from.canvas.bounds());
    else
        px::stretch(bitmap->canvas, bitmap->canvas.bounds(), from.canvas, from.canvas.bounds(), nullptr);
    return bitmap;
}

// A program that finds none of its bitmaps draws nothing and says nothing, which looks like a
// broken platform; so a file that cannot be opened is named once on standard error, with the
// folder a relative name was looked up in.
void tell_unopened(const char* name, BmpError error)
{
    const char* why = error == BmpError::NotFound ? "not found"
        : error == BmpError::AccessDenied         ? "cannot be read"
        : error == BmpError::NotAFile             ? "is not a file"
                                                  : nullptr;
    if (!why)
        return;
    static std::set<std::string>* s_told = new std::set<std::string>(); // outlives static destructors
    std::string shown = rt::cp1252_to_utf8(name, std::strlen(name));
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    if (!s_told->insert(shown).second)
        return;
    std::string where;
    if (name[0] != '/') {
        char folder[4096];
        where = std::string(" in ") + (getcwd(folder, sizeof folder) ? folder : "the current folder");
    }
    std::fprintf(stderr, "w32: LoadImageA: %s: %s%s\n", shown.c_str(), why, where.c_str());
}

}

namespace {

// The bitmap LoadImageA hands out for a decoded picture: resized, and kept in its own format
// as a DIB section or made device-dependent in the display's.
template <class Call>
HANDLE bitmap_handle(Call& call, DecodedBitmap& decoded, int cx, int cy, UINT flags)
{
    std::unique_ptr<Bitmap> bitmap = bitmap_of(decoded);
    if (!bitmap)
        return call.fail(HANDLE(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    int width = cx ? cx : bitmap->canvas.width;
    int height = cy ? cy : bitmap->canvas.height;
    if (width != bitmap->canvas.width || height != bitmap->canvas.height)
        bitmap = remade(*bitmap, width, height, bitmap->canvas.format, &bitmap->palette);
    if (bitmap && (flags & LR_CREATEDIBSECTION)) {
        bitmap->dib_section = true;
    } else if (bitmap) {
        const px::Canvas& screen = rt::display().gdi_screen();
        bitmap = remade(*bitmap, width, height, screen.format,
                        screen.palette ? screen.palette : &px::default_palette());
    }
    Bitmap* added = bitmap ? add_bitmap(std::move(bitmap)) : nullptr;
    if (!added)
        return call.fail(HANDLE(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    return call.result(static_cast<HANDLE>(added->handle));
}

// A BITMAP resource of the program's module, decoded; the error LoadImageA reports if not.
DWORD decode_resource(HINSTANCE instance, LPCSTR name, DecodedBitmap& decoded)
{
    w32::ResourceKey key;
    if (!instance || instance != user32::program_instance() || !w32::resource_key(name, key))
        return ERROR_RESOURCE_NAME_NOT_FOUND;
    const w32::ResourceEntry* entry = w32::find_resource(w32::k_resource_type_bitmap, key, 0);
    if (!entry)
        return ERROR_RESOURCE_NAME_NOT_FOUND;
    BmpError error;
    try {
        error = decode_packed_dib(entry->data, entry->size, decoded);
    } catch (const std::bad_alloc&) {
        error = BmpError::TooLarge;
    }
    return error == BmpError::None ? 0 : win32_error(error);
}

}

HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags)
{
    rt::CallTrace call("LoadImageA", instance, rt::ResourceName { name }, type, cx, cy, flags);

    if (call.fault_requested())
        return call.fail(HANDLE(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    if (!name || type > IMAGE_CURSOR || cx < 0 || cy < 0)
        return call.fail(HANDLE(nullptr), ERROR_INVALID_PARAMETER);
    if (type != IMAGE_BITMAP)
        return call.fail(HANDLE(nullptr), (flags & LR_LOADFROMFILE) ? DWORD(ERROR_INVALID_PARAMETER)
                                                                    : DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
    // An ordinal names a resource, never a file.
    if ((flags & LR_LOADFROMFILE) && IS_INTRESOURCE(name))
        return call.fail(HANDLE(nullptr), ERROR_INVALID_PARAMETER);
    if (int64_t { cx } * std::max(cy, 1) > max_bitmap_pixels || int64_t { cy } * std::max(cx, 1) > max_bitmap_pixels)
        return call.fail(HANDLE(nullptr), ERROR_NOT_ENOUGH_MEMORY);

    DecodedBitmap decoded;
    if (!(flags & LR_LOADFROMFILE)) {
        if (DWORD error = decode_resource(instance, name, decoded))
            return call.fail(HANDLE(nullptr), error);
        return bitmap_handle(call, decoded, cx, cy, flags);
    }
    BmpError error;
    try {
        error = read_bmp_file(name, decoded);
    } catch (const std::bad_alloc&) {
        error = BmpError::TooLarge;
    }
    if (error != BmpError::None) {
        tell_unopened(name, error);
        return call.fail(HANDLE(nullptr), DWORD(win32_error(error)));
    }
    return bitmap_handle(call, decoded, cx, cy, flags);
}

// A device-dependent bitmap from the program's resources, as LoadImageA makes it.
HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name)
{
    rt::CallTrace call("LoadBitmapA", instance, rt::ResourceName { name });

    if (call.fault_requested())
        return call.fail(HBITMAP(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    DecodedBitmap decoded;
    if (DWORD error = decode_resource(instance, name, decoded))
        return call.fail(HBITMAP(nullptr), error);
    return static_cast<HBITMAP>(bitmap_handle(call, decoded, 0, 0, 0));
}
