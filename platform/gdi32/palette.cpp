// Logical palettes. RealizePalette on a DC of the screen, in an 8-bit mode, puts the
// palette's colours into the display's palette between the twenty static colours (entries
// 10 to 245), as a foreground palette is realized; elsewhere a palette only keeps its
// colours. How PALETTEINDEX and PALETTERGB colours then draw is raw_color's business.
#include "gdi32/objects.h"

#include "runtime/display.h"
#include "runtime/rt.h"

#include <algorithm>
#include <memory>
#include <new>

using namespace gdi;

namespace {

// Keeps palettes as lists of colours that programs create, select into a DC, read and edit by
// handle. Creating, selecting or editing one touches only the object or the DC; colours reach the
// display's palette when RealizePalette copies them there, so it has to run after a selection or
// an edit for the screen's palette to follow. Each call looks its handles up first and fails
// without changing anything when one is unknown.
constexpr WORD k_version = 0x300;
constexpr UINT k_max_entries = 1024;
constexpr int k_first_free = 10, k_free_entries = 236; // between the static colours

}

HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette)
{
    rt::CallTrace call("CreatePalette", static_cast<const void*>(palette));

    if (!palette || palette->palVersion != k_version || palette->palNumEntries == 0
        || palette->palNumEntries > k_max_entries)
        return call.fail(HPALETTE(nullptr), ERROR_INVALID_PARAMETER);
    if (call.fault_requested())
        return call.fail(HPALETTE(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    auto made = std::unique_ptr<LogicalPalette>(new (std::nothrow) LogicalPalette());
    if (!made)
        return call.fail(HPALETTE(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    // The entries are copied, so the caller may free or reuse its LOGPALETTE once this returns.
    // The checks above keep the count between 1 and 1024.
    made->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    LogicalPalette* added = add_logical_palette(std::move(made));
    if (!added)
        return call.fail(HPALETTE(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    return call.result(added->handle);
}

HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE palette, BOOL background)
{
    rt::CallTrace call("SelectPalette", hdc, palette, background);

    Dc* dc = find_dc(hdc);
    LogicalPalette* object = find_logical_palette(palette);
    if (!dc || !object)
        return call.fail(HPALETTE(nullptr), ERROR_INVALID_HANDLE);
    // A null dc->palette stands for the default palette, so the caller still gets a real handle
    // back and can select it again later.
    LogicalPalette* previous = dc->palette ? dc->palette : &stock_palette();
    // Storing null for the stock palette keeps a single form for "default", which RealizePalette
    // tests to leave the display alone.
    dc->palette = object == &stock_palette() ? nullptr : object;
    return call.result(previous->handle);
}

UINT WINAPI RealizePalette(HDC hdc)
{
    rt::CallTrace call("RealizePalette", hdc);

    Dc* dc = find_dc(hdc);
    if (!dc)
        return call.fail(UINT(GDI_ERROR), ERROR_INVALID_HANDLE);
    rt::Display& display = rt::display();
    // Compared by address: a DC on another canvas, even an 8-bit one, does not count as the
    // screen.
    const bool on_screen = dc->kind == DcKind::Canvas && dc->canvas == &display.gdi_screen();
    if (!dc->palette || !on_screen || display.gdi_screen().format != px::Format::Index8)
        return call.result(0u);
    // Entries past the 236th are not copied: a palette of 256 fills display entries 10 to 245 from
    // its first 236.
    UINT count = static_cast<UINT>(std::min<size_t>(dc->palette->entries.size(), k_free_entries));
    px::Palette& colours = display.palette();
    for (UINT i = 0; i < count; ++i) {
        const PALETTEENTRY& e = dc->palette->entries[i];
        // Packed as 0xRRGGBB, the reverse of COLORREF's byte order: red 0x12, green 0x34, blue
        // 0x56 gives 0x123456. peFlags is dropped.
        colours.colors[k_first_free + i] = uint32_t { e.peRed } << 16 | uint32_t { e.peGreen } << 8 | e.peBlue;
    }
    // New palette colours change how pixels already on the screen look though none was rewritten,
    // so the damage is the whole screen.
    display.damage_whole();
    display.note_foreign_write();
    display.note_change();
    return call.result(count);
}

UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries)
{
    rt::CallTrace call("GetPaletteEntries", palette, start, count, static_cast<const void*>(entries));

    LogicalPalette* object = find_logical_palette(palette);
    if (!object)
        return call.fail(0u, ERROR_INVALID_HANDLE);
    UINT size = static_cast<UINT>(object->entries.size());
    if (!entries) // asks how many it holds
        return call.result(size);
    // Testing start first keeps the unsigned size - start from wrapping. With 256 entries, start
    // 250 and count 10, 6 are copied.
    UINT copied = start >= size ? 0 : std::min(count, size - start);
    std::copy_n(object->entries.begin() + start, copied, entries);
    return call.result(copied);
}

UINT WINAPI SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries)
{
    rt::CallTrace call("SetPaletteEntries", palette, start, count, static_cast<const void*>(entries));

    LogicalPalette* object = find_logical_palette(palette);
    if (!object || !entries)
        return call.fail(0u, ERROR_INVALID_PARAMETER);
    if (object->stock) // the default palette is the system's
        return call.result(0u);
    // The palette never grows here: entries that would fall past its end are dropped, and the
    // result tells how many were stored.
    UINT size = static_cast<UINT>(object->entries.size());
    UINT copied = start >= size ? 0 : std::min(count, size - start);
    std::copy_n(entries, copied, object->entries.begin() + start);
    return call.result(copied);
}
