// GDI objects: the handle tables, stock objects, brushes, pens and fonts, and the calls that
// work on any object (GetObjectA, GetObjectType, SelectObject, DeleteObject).
#include "gdi32/objects.h"

#include "pixels/kernels.h"
#include "runtime/display.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace gdi {

namespace {

// A process gets this many GDI objects, as Windows' default quota gives it; beyond, creation
// fails as when memory runs out. It also keeps every slot inside what a handle can name.
constexpr int max_live_objects = 10000;

// The tables and stock pointers that the functions below share through state(). The tables hold
// raw pointers: an object added by add_object is freed by drop, and a stock object is never freed.
struct State {
    rt::HandleTable<Dc> dcs { rt::HandleKind::Dc };
    rt::HandleTable<Bitmap> bitmaps { rt::HandleKind::Bitmap };
    rt::HandleTable<Brush> brushes { rt::HandleKind::Brush };
    rt::HandleTable<Pen> pens { rt::HandleKind::Pen };
    rt::HandleTable<Font> fonts { rt::HandleKind::Font };
    rt::HandleTable<LogicalPalette> palettes { rt::HandleKind::Palette };

    // Objects that are not stock, against the quota every handle kind shares.
    int live_objects = 0;

    Bitmap* stock_bitmap = nullptr;
    // The stock arrays are indexed from the first constant of their range, so pens and fonts
    // subtract WHITE_PEN or OEM_FIXED_FONT, while brushes start at zero and need no offset.
    Brush* stock_brushes[NULL_BRUSH + 1] {};
    Pen* stock_pens[NULL_PEN - WHITE_PEN + 1] {};
    // DEFAULT_PALETTE is 15 and falls inside the font range of 10 to 17, so slot 5 here stays
    // null.
    Font* stock_fonts[DEFAULT_GUI_FONT - OEM_FIXED_FONT + 1] {};
    LogicalPalette* stock_palette = nullptr;
};

void free_everything_but_stock();

// Takes the State as an argument because it runs while state() is still initialising its static;
// calling state() from here would re-enter that initialisation. For the same reason it adds to the
// tables directly and not through add_object, which also keeps stock objects out of the quota and
// the leak report.
void make_stock_objects(State& s)
{
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->stock = true;
    bitmap->monochrome = true;
    bitmap->palette.colors[0] = 0x000000;
    bitmap->palette.colors[1] = 0xFFFFFF;
    bitmap->palette.count = 2;
    bitmap->palette_count = 2;
    bitmap->memory.assign(4, 0);
    // One pixel of Index8 in a four-byte row. The monochrome flag makes the records and the leak
    // report give 1 bit a pixel although the memory holds 8.
    bitmap->canvas = { bitmap->memory.data(), 4, 1, 1, px::Format::Index8, &bitmap->palette };
    bitmap->handle = static_cast<HBITMAP>(s.bitmaps.add(bitmap.get()));
    s.stock_bitmap = bitmap.release();

    auto palette = new LogicalPalette { nullptr, true, {} };
    const px::Palette& system = px::default_palette();
    // The twenty static colours, from both ends of the system palette. Their order matters:
    // realized_index maps entries 0 to 9 to themselves and entries 10 to 19 to 246 to 255.
    for (int i : { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255 }) {
        uint32_t c = system.colors[i];
        // The system palette holds 0x00RRGGBB, so red comes from the top of the three bytes.
        palette->entries.push_back({ BYTE(c >> 16), BYTE(c >> 8), BYTE(c), 0 });
    }
    palette->handle = static_cast<HPALETTE>(s.palettes.add(palette));
    s.stock_palette = palette;

    const COLORREF brush_colors[] = { RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                      RGB(64, 64, 64), RGB(0, 0, 0), RGB(0, 0, 0) };
    for (int i = WHITE_BRUSH; i <= NULL_BRUSH; ++i) {
        auto* brush = new Brush { nullptr, true, i == NULL_BRUSH ? UINT(BS_NULL) : UINT(BS_SOLID),
                                  brush_colors[i] };
        brush->handle = static_cast<HBRUSH>(s.brushes.add(brush));
        s.stock_brushes[i] = brush;
    }

    const COLORREF pen_colors[] = { RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 0, 0) };
    for (int i = WHITE_PEN; i <= NULL_PEN; ++i) {
        auto* pen = new Pen { nullptr, true, i == NULL_PEN ? PS_NULL : PS_SOLID, 1, pen_colors[i - WHITE_PEN] };
        pen->handle = static_cast<HPEN>(s.pens.add(pen));
        s.stock_pens[i - WHITE_PEN] = pen;
    }

    // The faces and sizes of the classic stock fonts; every name draws with the one sans
    // face there is, but the LOGFONTs read back as the documented ones.
    struct StockFont {
        int index;
        const char* face;
        int height;
        int weight;
        BYTE pitch;
    };
    const StockFont fonts[] = {
        { OEM_FIXED_FONT, "Terminal", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN },
        { ANSI_FIXED_FONT, "Courier", 13, FW_NORMAL, FIXED_PITCH | FF_MODERN },
        { ANSI_VAR_FONT, "MS Sans Serif", 13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS },
        { SYSTEM_FONT, "System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS },
        { DEVICE_DEFAULT_FONT, "System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS },
        { SYSTEM_FIXED_FONT, "Fixedsys", 15, FW_NORMAL, FIXED_PITCH | FF_MODERN },
        { DEFAULT_GUI_FONT, "MS Shell Dlg", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS },
    };
    for (const StockFont& f : fonts) {
        auto* font = new Font {};
        font->stock = true;
        font->log.lfHeight = f.height;
        font->log.lfWeight = f.weight;
        font->log.lfCharSet = f.index == OEM_FIXED_FONT ? BYTE(255) : BYTE(ANSI_CHARSET);
        font->log.lfPitchAndFamily = f.pitch;
        // The font was zeroed when created, so copying at most LF_FACESIZE - 1 characters leaves
        // the name terminated.
        std::strncpy(font->log.lfFaceName, f.face, LF_FACESIZE - 1);
        font->handle = static_cast<HFONT>(s.fonts.add(font));
        s.stock_fonts[f.index - OEM_FIXED_FONT] = font;
    }
}

// Made on first use and never destroyed, so that DCs and objects a static destructor
// releases after WinMain still find their tables.
State& state()
{
    // The lambda fills the State completely before the pointer is set, so no caller sees a table
    // without its stock objects.
    static State* s_state = [] {
        auto* s = new State();
        make_stock_objects(*s);
        return s;
    }();
    return *s_state;
}

// Registered while the program loads, not on first use: a first use could come from inside
// another module's reset hook, while the hooks are being walked.
const bool s_reset_hook_added = (rt::add_reset_hook(free_everything_but_stock), true);

// The one way a counted object dies. The leak report's description holds a raw pointer to the
// object, so it is unregistered before the delete. Stock objects must not come here: they were
// never counted, and live_objects would fall too low.
template <class T, class H>
void drop(rt::HandleTable<T>& table, T* object, H handle)
{
    rt::unregister_object(object);
    table.remove(handle);
    delete object;
    --state().live_objects;
}

// Collects the objects into a list first, because the caller removes them from the same table and
// must not do so while for_each is walking it.
template <class T>
std::vector<T*> live_non_stock(const rt::HandleTable<T>& table)
{
    std::vector<T*> objects;
    table.for_each([&](T* object) {
        // A type without a stock member has no permanent objects, so each one in its table is
        // returned.
        if constexpr (requires { object->stock; }) {
            if (object->stock)
                return;
        }
        objects.push_back(object);
    });
    return objects;
}

// The reset hook: empties the tables down to the stock objects, whose handles and addresses stay
// as they were. It does not ask whether an object is selected, since the DCs that could hold it
// are gone by then.
void free_everything_but_stock()
{
    State& s = state();
    // DCs go first because they point at the bitmaps, brushes, pens, fonts and palettes freed
    // below.
    for (Dc* dc : live_non_stock(s.dcs))
        drop(s.dcs, dc, dc->handle);
    for (Bitmap* bitmap : live_non_stock(s.bitmaps))
        drop(s.bitmaps, bitmap, bitmap->handle);
    for (Brush* brush : live_non_stock(s.brushes))
        drop(s.brushes, brush, brush->handle);
    for (Pen* pen : live_non_stock(s.pens))
        drop(s.pens, pen, pen->handle);
    for (Font* font : live_non_stock(s.fonts))
        drop(s.fonts, font, font->handle);
    for (LogicalPalette* palette : live_non_stock(s.palettes))
        drop(s.palettes, palette, palette->handle);
}

// Formats a handle with the formatter of rt, for use in the leak report descriptions.
template <class H>
std::string handle_text(H handle)
{
    std::string text;
    rt::format_arg(text, handle);
    return text;
}

std::string color_text(COLORREF color)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%06X", unsigned(color));
    return buffer;
}

// Adds an object to its table and to the leak report; the table's owner is then the table.
template <class T, class H>
T* add_object(rt::HandleTable<T>& table, std::unique_ptr<T> object, H& handle, const char* kind,
              std::function<std::string()> describe)
{
    State& s = state();
    // Failing here or below destroys the object with its unique_ptr, so the caller must not use a
    // raw pointer it kept unless the result is non-null.
    if (s.live_objects >= max_live_objects)
        return nullptr;
    void* value = table.add(object.get());
    if (!value)
        return nullptr;
    ++s.live_objects;
    // The reference is to the object's own handle field, so the object knows its handle before it
    // is registered and its description can print it.
    handle = static_cast<H>(value);
    rt::register_object(object.get(), kind, std::move(describe));
    // Ownership is given up only after the table, the count and the report all know the object;
    // from here on drop frees it.
    return object.release();
}

}

// ---------------------------------------------------------------------------------------

Dc* find_dc(const void* handle) { return state().dcs.find(handle); }
// Each lookup searches the table of one kind only, which is how the calls below tell what a bare
// HGDIOBJ is: they try one kind after another until a lookup gives an object.
Bitmap* find_bitmap(const void* handle) { return state().bitmaps.find(handle); }
Brush* find_brush(const void* handle) { return state().brushes.find(handle); }
Pen* find_pen(const void* handle) { return state().pens.find(handle); }
Font* find_font(const void* handle) { return state().fonts.find(handle); }
LogicalPalette* find_logical_palette(const void* handle) { return state().palettes.find(handle); }
LogicalPalette& stock_palette() { return *state().stock_palette; }

LogicalPalette* add_logical_palette(std::unique_ptr<LogicalPalette> palette)
{
    // The raw pointer is taken before the unique_ptr is moved, since both the handle reference and
    // the description need the object afterwards. The add functions below follow the same pattern.
    LogicalPalette* raw = palette.get();
    return add_object(state().palettes, std::move(palette), raw->handle, "palette", [raw] {
        return handle_text(raw->handle) + " palette of " + std::to_string(raw->entries.size()) + " colours";
    });
}

Bitmap& stock_bitmap() { return *state().stock_bitmap; }
// The index is the Windows constant and is not checked here; GetStockObject tests the range before
// it calls these.
Brush& stock_brush(int index) { return *state().stock_brushes[index]; }
Pen& stock_pen(int index) { return *state().stock_pens[index - WHITE_PEN]; }
Font& stock_font(int index) { return *state().stock_fonts[index - OEM_FIXED_FONT]; }

Dc* add_dc(std::unique_ptr<Dc> dc)
{
    Dc* raw = dc.get();
    // The description runs when the report asks for it, not now, so it names the bitmap the DC
    // holds at that moment.
    return add_object(state().dcs, std::move(dc), raw->handle, "dc", [raw] {
        std::string text = handle_text(raw->handle);
        if (raw->kind == DcKind::Canvas)
            return text + " canvas DC";
        text += " memory DC";
        if (raw->bitmap && !raw->bitmap->stock)
            text += " holding " + handle_text(raw->bitmap->handle);
        return text;
    });
}

Bitmap* add_bitmap(std::unique_ptr<Bitmap> bitmap)
{
    Bitmap* raw = bitmap.get();
    return add_object(state().bitmaps, std::move(bitmap), raw->handle, "bitmap", [raw] {
        return handle_text(raw->handle) + " " + std::to_string(raw->canvas.width) + "x"
            + std::to_string(raw->canvas.height) + " "
            + std::to_string(raw->monochrome ? 1 : px::bits_per_pixel(raw->canvas.format)) + " bits"
            + (raw->dib_section ? " DIB section" : "");
    });
}

Brush* add_brush(std::unique_ptr<Brush> brush)
{
    Brush* raw = brush.get();
    return add_object(state().brushes, std::move(brush), raw->handle, "brush",
                      [raw] { return handle_text(raw->handle) + " " + color_text(raw->color); });
}

Pen* add_pen(std::unique_ptr<Pen> pen)
{
    Pen* raw = pen.get();
    return add_object(state().pens, std::move(pen), raw->handle, "pen",
                      [raw] { return handle_text(raw->handle) + " " + color_text(raw->color); });
}

Font* add_font(std::unique_ptr<Font> font)
{
    Font* raw = font.get();
    return add_object(state().fonts, std::move(font), raw->handle, "font", [raw] {
        return handle_text(raw->handle) + " \"" + raw->log.lfFaceName + "\" "
            + std::to_string(raw->log.lfHeight);
    });
}

// Frees a DC and lets go of its bitmap first. Without that, selected_into would keep pointing at
// the dead DC and SelectObject would refuse the bitmap to every other one.
void remove_dc(Dc* dc)
{
    if (dc->bitmap && dc->bitmap->selected_into == dc)
        dc->bitmap->selected_into = nullptr;
    drop(state().dcs, dc, dc->handle);
}

// Walks all DCs and compares addresses, so the answer comes from the DCs themselves and covers
// brushes, pens, fonts and palettes, which keep no back pointer as bitmaps do.
bool selected_anywhere(const void* object)
{
    bool found = false;
    state().dcs.for_each([&](const Dc* dc) {
        found = found || dc->brush == object || dc->pen == object || dc->font == object
            || dc->bitmap == object || dc->palette == object;
    });
    return found;
}

// Makes a zero-filled bitmap with no handle; add_bitmap gives it one. Null means a side that is
// not positive, too many pixels or no memory, and the caller cannot tell which.
std::unique_ptr<Bitmap> make_bitmap(int width, int height, px::Format format)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    // Multiplied in 64 bits, because two large int sides such as 65536 by 65536 would overflow 32.
    if (int64_t { width } * height > max_bitmap_pixels)
        return nullptr;
    ptrdiff_t pitch = px::aligned_pitch(width, format);
    auto bitmap = std::unique_ptr<Bitmap>(new (std::nothrow) Bitmap());
    if (!bitmap)
        return nullptr;
    try {
        bitmap->memory.assign(size_t(pitch) * size_t(height), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    bitmap->palette = px::default_palette();
    // The canvas points into the Bitmap's own memory and palette. Moving the unique_ptr is fine
    // because the object stays where it is, but copying a Bitmap would leave the copy's canvas
    // pointing at the first one.
    bitmap->canvas = { bitmap->memory.data(), pitch, width, height, format,
                       format == px::Format::Index8 ? &bitmap->palette : nullptr };
    return bitmap;
}

// Looks the face up on first use and keeps it in the font, so creating a font costs no glyph work.
// A later change to font.log would not change the face already found.
const Face& face_of(Font& font)
{
    if (!font.face)
        font.face = find_face(font.log.lfFaceName, font.log.lfHeight, font.log.lfWeight);
    return *font.face;
}

// Tells whether a pixel is on the canvas and inside the clip. The right and bottom edges are
// outside, and an empty clip list means no clipping, not that everything is hidden.
bool point_visible(const Dc& dc, int x, int y)
{
    if (!dc.canvas || !dc.canvas->bits || x < 0 || y < 0 || x >= dc.canvas->width || y >= dc.canvas->height)
        return false;
    if (dc.clip.empty())
        return true;
    for (const px::Rect& r : dc.clip)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

namespace {

// The values PALETTEINDEX and PALETTERGB put there. With the first, the low 16 bits are an entry
// number; with the second, the low 24 are a colour to match against the logical palette.
constexpr uint32_t k_palette_index = 0x01, k_palette_rgb = 0x02; // the top byte of a COLORREF
constexpr int k_static_low = 10, k_static_high = 246; // static colours: 0..9 and 246..255

// Palettes hold 0x00RRGGBB; a COLORREF is 0x00BBGGRR.
uint32_t rgb_of_entry(const PALETTEENTRY& e)
{
    return uint32_t { e.peRed } << 16 | uint32_t { e.peGreen } << 8 | e.peBlue;
}

// Swaps red and blue and drops the top byte: 0x00FF8040 becomes 0x004080FF.
uint32_t rgb_of_colorref(COLORREF c)
{
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

// The sum of the squared channel differences. Its largest value is 3 * 255 * 255 = 195075, so it
// cannot overflow.
uint32_t distance(uint32_t a, uint32_t b)
{
    auto channel = [&](int shift) {
        int d = int(a >> shift & 0xFF) - int(b >> shift & 0xFF);
        return uint32_t(d * d);
    };
    return channel(16) + channel(8) + channel(0);
}

// The entry of a logical palette nearest to a colour; the lowest index wins a tie.
size_t nearest_entry(const LogicalPalette& palette, uint32_t rgb)
{
    // An empty palette also gives 0, so the result alone does not prove that such an entry exists.
    size_t best = 0;
    uint32_t best_distance = UINT32_MAX;
    for (size_t i = 0; i < palette.entries.size(); ++i) {
        uint32_t d = distance(rgb_of_entry(palette.entries[i]), rgb);
        if (d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

// Whether GDI treats the DC's canvas as the display's hardware palette: its pixels are
// system palette indices, not entries of a colour table of its own.
bool palette_device(const Dc& dc)
{
    // The canvas must not be null here; raw_color has already dereferenced it.
    if (dc.canvas->format != px::Format::Index8)
        return false;
    if (dc.kind == DcKind::Canvas)
        return dc.owner == CanvasOwner::Display;
    // A plain 8-bit memory bitmap shares the display's indices. A DIB section has its own colour
    // table, and a monochrome bitmap has just two colours, so neither counts.
    return dc.bitmap && !dc.bitmap->dib_section && !dc.bitmap->monochrome;
}

// The system palette entry a logical palette's entry was realized into: the default palette
// holds the static colours, a program's palette sits in the entries between them.
int realized_index(const LogicalPalette& palette, size_t entry)
{
    // Entry 12 of the stock palette, for example, gives 246 + 12 - 10 = 248.
    if (palette.stock)
        return entry < size_t(k_static_low) ? int(entry) : k_static_high + int(entry) - k_static_low;
    // A program's entries fill the 236 places from 10 to 245: entry 0 gives 10 and entry 235 gives
    // 245. From 236 on there is no place left, and -1 makes raw_color search by colour.
    return entry < size_t(k_static_high - k_static_low) ? k_static_low + int(entry) : -1;
}

// The nearest of the twenty static colours, searched as a palette of its own in their order,
// so the lowest index still wins a tie.
uint32_t nearest_static(const px::Palette& palette, uint32_t rgb)
{
    // A shorter palette has no entries up to 255 to take the upper static colours from, so the
    // whole of it is searched.
    if (palette.count < 256)
        return uint32_t(px::nearest_index(palette, rgb));
    px::Palette statics;
    statics.count = k_static_low + 256 - k_static_high;
    std::copy_n(palette.colors, k_static_low, statics.colors);
    std::copy_n(palette.colors + k_static_high, 256 - k_static_high, statics.colors + k_static_low);
    int i = px::nearest_index(statics, rgb);
    // Turns a position among the twenty back into a system index: 7 stays 7, and 12 becomes 12 -
    // 10 + 246 = 248.
    return uint32_t(i < k_static_low ? i : i - k_static_low + k_static_high);
}

}

// Turns a COLORREF into the value stored in the DC's pixels. A surface canvas resolves an index in
// its own colour table, a palette device goes through the logical palette to a system index, and
// other canvases convert the colour to their format. The DC must have a canvas.
uint32_t raw_color(const Dc& dc, COLORREF color)
{
    const px::Canvas& canvas = *dc.canvas;
    const px::Palette& colours = canvas.palette ? *canvas.palette : px::default_palette();
    const uint32_t kind = color >> 24, plain = color & 0x00FFFFFF;
    if (dc.kind == DcKind::Canvas && dc.owner == CanvasOwner::Surface) {
        if (kind == k_palette_index && canvas.format == px::Format::Index8) {
            // Here the index refers directly to the canvas's colour table, without the logical
            // palette. One beyond the table draws with entry 0.
            uint32_t index = color & 0xFFFF;
            return index < uint32_t(colours.count) ? index : 0;
        }
        return px::from_colorref(canvas.format, canvas.palette, plain);
    }
    const bool device = palette_device(dc);
    // An index always needs the logical palette. A palette-relative RGB needs it only on a palette
    // device; elsewhere the flag is dropped and the plain colour is converted below.
    if (kind == k_palette_index || (kind == k_palette_rgb && device)) {
        const LogicalPalette& logical = dc.palette ? *dc.palette : stock_palette();
        size_t entry = kind == k_palette_index ? size_t(color & 0xFFFF) : nearest_entry(logical, rgb_of_colorref(plain));
        // An entry number past the end falls back to the first entry.
        if (entry >= logical.entries.size())
            entry = 0;
        const PALETTEENTRY& e = logical.entries[entry];
        uint32_t wanted = rgb_of_entry(e);
        if (device) {
            // Where the entry was realized, unless the system palette has changed since.
            int index = realized_index(logical, entry);
            if (index >= 0 && index < colours.count && colours.colors[index] == wanted)
                return uint32_t(index);
            return uint32_t(px::nearest_index(colours, wanted));
        }
        // A canvas that is no palette device gets the entry's colour, since a system index would
        // mean nothing in its pixels.
        return px::from_colorref(canvas.format, canvas.palette, RGB(e.peRed, e.peGreen, e.peBlue));
    }
    // A plain RGB on a palette device matches only the static colours; the entries between them
    // are reached through the two palette forms handled above.
    if (device)
        return nearest_static(colours, rgb_of_colorref(plain));
    return px::from_colorref(canvas.format, canvas.palette, plain);
}

COLORREF color_of_raw(const px::Canvas& canvas, uint32_t raw)
{
    return px::to_colorref(canvas.format, canvas.palette, raw);
}

COLORREF sys_color(int index)
{
    return GetSysColor(index);
}

// Fills the visible parts of an area. The colour is resolved once, before the loop, as it is the
// same for each piece.
void fill_area(const Dc& dc, const px::Rect& area, COLORREF color)
{
    if (!dc.canvas)
        return;
    uint32_t raw = raw_color(dc, color);
    const px::KernelSet& kernels = px::kernels(dc.canvas->format);
    for_each_visible(dc, area, [&](const px::Rect& piece) {
        kernels.fill(*dc.canvas, piece, raw);
        // Each piece is reported after it is filled, so the display hears only of pixels that
        // changed hands, not of the clipped parts.
        wrote(dc, piece);
    });
}

// Tells the display which part of a canvas was drawn on. Code that writes pixels without going
// through fill_area has to make this call itself.
void wrote(const Dc& dc, const px::Rect& area)
{
    if (dc.canvas)
        rt::display().note_write(*dc.canvas, area);
}

}

using namespace gdi;

namespace {

// The GetObjectA convention for records that are read whole: a null buffer asks for the size, a
// short one gets 0 and is left untouched, and a larger one is filled only up to the record's size.
template <class Record>
int copy_record(const Record& record, int size, void* buffer)
{
    if (!buffer)
        return int(sizeof(Record));
    if (size < int(sizeof(Record)))
        return 0;
    std::memcpy(buffer, &record, sizeof(Record));
    return int(sizeof(Record));
}

BITMAP bitmap_record(const Bitmap& bitmap)
{
    // Zeroed first, so bmBits stays null for a device-dependent bitmap and its memory is not
    // exposed.
    BITMAP bm {};
    bm.bmWidth = bitmap.canvas.width;
    bm.bmHeight = bitmap.canvas.height;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = WORD(bitmap.monochrome ? 1 : px::bits_per_pixel(bitmap.canvas.format));
    if (bitmap.dib_section) {
        bm.bmWidthBytes = LONG(bitmap.canvas.pitch);
        bm.bmBits = bitmap.canvas.bits;
    } else {
        // Rows of a device-dependent bitmap are counted in words, whatever memory holds them.
        bm.bmWidthBytes = (bitmap.canvas.width * bm.bmBitsPixel + 15) / 16 * 2;
    }
    return bm;
}

// Extends bitmap_record with the header fields, so both records agree on size and depth.
DIBSECTION dib_record(const Bitmap& bitmap)
{
    DIBSECTION ds {};
    ds.dsBm = bitmap_record(bitmap);
    BITMAPINFOHEADER& h = ds.dsBmih;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = bitmap.canvas.width;
    // The memory is top-down, and the height says so to anyone who reads it through bmBits.
    h.biHeight = -bitmap.canvas.height;
    h.biPlanes = 1;
    h.biBitCount = ds.dsBm.bmBitsPixel;
    h.biCompression = bitmap.compression;
    // Uses the positive height, unlike biHeight, and the real pitch, so padding at the end of the
    // rows is counted.
    h.biSizeImage = DWORD(bitmap.canvas.pitch * bitmap.canvas.height);
    h.biClrUsed = bitmap.canvas.format == px::Format::Index8 ? DWORD(bitmap.palette_count) : 0;
    // Only formats without a colour table have channel masks; for Index8 the three fields stay
    // zero.
    if (bitmap.canvas.format != px::Format::Index8) {
        px::Masks masks = px::masks_of(bitmap.canvas.format);
        ds.dsBitfields[0] = masks.red;
        ds.dsBitfields[1] = masks.green;
        ds.dsBitfields[2] = masks.blue;
    }
    return ds;
}

HFONT create_font(const LOGFONTA& log)
{
    auto font = std::unique_ptr<Font>(new (std::nothrow) Font());
    if (!font)
        return nullptr;
    font->log = log;
    // The caller's LOGFONTA may fill the whole name array without a terminator. Ending it here
    // lets face_of and the leak report read the name as a C string.
    font->log.lfFaceName[LF_FACESIZE - 1] = '\0';
    Font* added = add_font(std::move(font));
    return added ? added->handle : nullptr;
}

}

HGDIOBJ WINAPI GetStockObject(int object)
{
    rt::CallTrace call("GetStockObject", object);

    if (call.fault_requested())
        return call.fail(HGDIOBJ(nullptr), ERROR_INVALID_PARAMETER);
    if (object >= WHITE_BRUSH && object <= NULL_BRUSH)
        return call.result(static_cast<HGDIOBJ>(stock_brush(object).handle));
    if (object >= WHITE_PEN && object <= NULL_PEN)
        return call.result(static_cast<HGDIOBJ>(stock_pen(object).handle));
    // Must come before the font range, which includes this number; the font slot for it is null.
    if (object == DEFAULT_PALETTE)
        return call.result(static_cast<HGDIOBJ>(stock_palette().handle));
    // DC_BRUSH and DC_PEN came after this API level.
    if (object >= OEM_FIXED_FONT && object <= DEFAULT_GUI_FONT)
        return call.result(static_cast<HGDIOBJ>(stock_font(object).handle));
    return call.fail(HGDIOBJ(nullptr), ERROR_INVALID_PARAMETER);
}

int WINAPI GetObjectA(HANDLE object, int size, LPVOID buffer)
{
    rt::CallTrace call("GetObjectA", object, size, buffer);

    if (call.fault_requested())
        return call.fail(0, ERROR_INVALID_HANDLE);
    // A negative size would turn into a huge count in the memcpy for fonts below. With a null
    // buffer the size is ignored, so any value passes.
    if (buffer && size < 0)
        return call.fail(0, ERROR_INVALID_PARAMETER);

    if (Bitmap* bitmap = find_bitmap(object)) {
        // The larger record only for DIB sections, and only when the caller made room for it.
        if (bitmap->dib_section && buffer && size >= int(sizeof(DIBSECTION)))
            return call.result(copy_record(dib_record(*bitmap), size, buffer));
        // Also serves a DIB section when the buffer is null or smaller than a DIBSECTION, so a
        // program that knows only BITMAP gets the size and record it expects.
        return call.result(copy_record(bitmap_record(*bitmap), size, buffer));
    }
    if (Brush* brush = find_brush(object)) {
        LOGBRUSH lb { brush->style, brush->color, 0 };
        return call.result(copy_record(lb, size, buffer));
    }
    if (Pen* pen = find_pen(object)) {
        LOGPEN lp { UINT(pen->style), { pen->width, 0 }, pen->color };
        return call.result(copy_record(lp, size, buffer));
    }
    if (LogicalPalette* palette = find_logical_palette(object)) {
        // A palette's record is just its number of entries, two bytes, not the entries themselves.
        WORD count = static_cast<WORD>(palette->entries.size());
        return call.result(copy_record(count, size, buffer));
    }
    if (Font* font = find_font(object)) {
        // Fonts alone may be read in part: a short buffer gets the start of the LOGFONT.
        if (!buffer)
            return call.result(int(sizeof(LOGFONTA)));
        int count = std::min(size, int(sizeof(LOGFONTA)));
        std::memcpy(buffer, &font->log, size_t(count));
        return call.result(count);
    }
    return call.fail(0, ERROR_INVALID_HANDLE);
}

DWORD WINAPI GetObjectType(HGDIOBJ object)
{
    rt::CallTrace call("GetObjectType", object);

    if (call.fault_requested())
        return call.fail(DWORD(0), ERROR_INVALID_HANDLE);
    // Only here are DCs looked up as objects; GetObjectA and DeleteObject do not search their
    // table and fail on a DC handle as on an invalid one.
    if (Dc* dc = find_dc(object))
        return call.result(DWORD(dc->kind == DcKind::Memory ? OBJ_MEMDC : OBJ_DC));
    if (find_bitmap(object))
        return call.result(DWORD(OBJ_BITMAP));
    if (find_brush(object))
        return call.result(DWORD(OBJ_BRUSH));
    if (find_pen(object))
        return call.result(DWORD(OBJ_PEN));
    if (find_font(object))
        return call.result(DWORD(OBJ_FONT));
    if (find_logical_palette(object))
        return call.result(DWORD(OBJ_PAL));
    return call.fail(DWORD(0), ERROR_INVALID_HANDLE);
}

// Replaces the object of the same kind in the DC and returns the old one's handle, so the caller
// can put it back. Palettes are not accepted here and fail as an invalid handle.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ object)
{
    rt::CallTrace call("SelectObject", hdc, object);

    Dc* dc = find_dc(hdc);
    if (!dc || call.fault_requested())
        return call.fail(HGDIOBJ(nullptr), ERROR_INVALID_HANDLE);

    if (Bitmap* bitmap = find_bitmap(object)) {
        // Only memory DCs draw on bitmaps, and a bitmap on one memory DC at a time.
        if (dc->kind != DcKind::Memory)
            return call.fail(HGDIOBJ(nullptr), ERROR_INVALID_PARAMETER);
        // Selecting a bitmap again into the DC that already holds it is allowed.
        if (bitmap->selected_into && bitmap->selected_into != dc)
            return call.fail(HGDIOBJ(nullptr), ERROR_INVALID_PARAMETER);
        Bitmap* previous = dc->bitmap;
        // The old bitmap is released before the new one is claimed. When both are the same bitmap,
        // the other order would leave it marked as free while still selected.
        if (previous && previous->selected_into == dc)
            previous->selected_into = nullptr;
        dc->bitmap = bitmap;
        // The DC draws through this pointer into the bitmap, so it has to change together with
        // dc->bitmap. It is also why DeleteObject refuses a selected bitmap.
        dc->canvas = &bitmap->canvas;
        // The stock bitmap can sit in many DCs at once, so it never records an owner and the check
        // above never refuses it.
        if (!bitmap->stock)
            bitmap->selected_into = dc;
        return call.result(static_cast<HGDIOBJ>(previous->handle));
    }
    if (Brush* brush = find_brush(object)) {
        Brush* previous = dc->brush;
        dc->brush = brush;
        return call.result(static_cast<HGDIOBJ>(previous->handle));
    }
    if (Pen* pen = find_pen(object)) {
        Pen* previous = dc->pen;
        dc->pen = pen;
        return call.result(static_cast<HGDIOBJ>(previous->handle));
    }
    if (Font* font = find_font(object)) {
        Font* previous = dc->font;
        dc->font = font;
        return call.result(static_cast<HGDIOBJ>(previous->handle));
    }
    return call.fail(HGDIOBJ(nullptr), ERROR_INVALID_HANDLE);
}

BOOL WINAPI DeleteObject(HGDIOBJ object)
{
    rt::CallTrace call("DeleteObject", object);

    if (call.fault_requested())
        return call.fail(FALSE, ERROR_INVALID_HANDLE);

    // Shared by the five kinds. The table is passed along with the object because drop has to
    // remove it from the table it was found in.
    auto finish = [&](auto* found, auto& table, auto handle) {
        // Stock objects are permanent, and deleting one is allowed and does nothing.
        if (found->stock)
            return call.result(TRUE);
        // A DC keeps raw pointers to what is selected, so freeing the object would leave them
        // dangling. The call returns FALSE with no error code, and the object stays valid until it
        // is deselected and deleted again.
        if (selected_anywhere(found))
            return call.result(FALSE);
        drop(table, found, handle);
        return call.result(TRUE);
    };
    State& s = state();
    if (Bitmap* bitmap = find_bitmap(object))
        return finish(bitmap, s.bitmaps, bitmap->handle);
    if (Brush* brush = find_brush(object))
        return finish(brush, s.brushes, brush->handle);
    if (Pen* pen = find_pen(object))
        return finish(pen, s.pens, pen->handle);
    if (Font* font = find_font(object))
        return finish(font, s.fonts, font->handle);
    if (LogicalPalette* palette = find_logical_palette(object))
        return finish(palette, s.palettes, palette->handle);
    return call.fail(FALSE, ERROR_INVALID_HANDLE);
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color)
{
    rt::CallTrace call("CreateSolidBrush", color);

    if (call.fault_requested())
        return call.fail(HBRUSH(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    auto brush = std::unique_ptr<Brush>(new (std::nothrow) Brush());
    if (!brush)
        return call.fail(HBRUSH(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    // The colour is kept as given, palette flags included; raw_color resolves it against the DC
    // when something is drawn.
    brush->color = color;
    Brush* added = add_brush(std::move(brush));
    if (!added)
        return call.fail(HBRUSH(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    return call.result(added->handle);
}

HPEN WINAPI CreatePen(int style, int width, COLORREF color)
{
    rt::CallTrace call("CreatePen", style, width, color);

    if (call.fault_requested())
        return call.fail(HPEN(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    // PS_SOLID .. PS_INSIDEFRAME; every visible style draws solid here.
    if (style < PS_SOLID || style > 6)
        return call.fail(HPEN(nullptr), ERROR_INVALID_PARAMETER);
    auto pen = std::unique_ptr<Pen>(new (std::nothrow) Pen());
    if (!pen)
        return call.fail(HPEN(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    pen->style = style;
    // A negative width is stored as 0, and GetObjectA reports that 0 back.
    pen->width = std::max(width, 0);
    pen->color = color;
    Pen* added = add_pen(std::move(pen));
    if (!added)
        return call.fail(HPEN(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    return call.result(added->handle);
}

HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight,
                         DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                         DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                         DWORD pitchAndFamily, LPCSTR face)
{
    rt::CallTrace call("CreateFontA", height, width, escapement, orientation, weight, italic, underline,
                       strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily,
                       rt::Text { face });

    if (call.fault_requested())
        return call.fail(HFONT(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    LOGFONTA log {};
    log.lfHeight = height;
    log.lfWidth = width;
    log.lfEscapement = escapement;
    log.lfOrientation = orientation;
    log.lfWeight = weight;
    log.lfItalic = BYTE(italic);
    log.lfUnderline = BYTE(underline);
    log.lfStrikeOut = BYTE(strikeOut);
    log.lfCharSet = BYTE(charSet);
    log.lfOutPrecision = BYTE(outPrecision);
    log.lfClipPrecision = BYTE(clipPrecision);
    log.lfQuality = BYTE(quality);
    log.lfPitchAndFamily = BYTE(pitchAndFamily);
    // A null face leaves the name empty. The zeroed record also supplies the terminator when a
    // long name is cut to LF_FACESIZE - 1 characters.
    if (face)
        std::strncpy(log.lfFaceName, face, LF_FACESIZE - 1);
    HFONT font = create_font(log);
    if (!font)
        return call.fail(HFONT(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    return call.result(font);
}

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* font)
{
    rt::CallTrace call("CreateFontIndirectA", font);

    if (!font)
        return call.fail(HFONT(nullptr), ERROR_INVALID_PARAMETER);
    if (call.fault_requested())
        return call.fail(HFONT(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    // create_font copies the record, so the caller may change or free its own afterwards.
    HFONT made = create_font(*font);
    if (!made)
        return call.fail(HFONT(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    return call.result(made);
}
