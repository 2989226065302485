// Logical palettes: made, read, selected and realized into the 8-bit display's palette.
#include "gdi_test_util.h"

#include "gdi32/gdi_internal.h"
#include "pixels/kernels.h"
#include "runtime/display.h"

namespace {

// Takes the default machine and changes only its desktop: 8 bits give a display that draws through
// a palette, 32 bits one that stores colours directly.
rt::MachineConfig desktop(int bits)
{
    rt::MachineConfig config = rt::default_machine();
    config.desktop = { 640, 480, bits, 60 };
    return config;
}

// Laid out like LOGPALETTE, whose entry array is declared with one element, but with room for
// four. CreatePalette gets only a pointer and trusts the count, so count must not go beyond 4.
struct LogPalette {
    WORD version = 0x300;
    WORD count = 0;
    PALETTEENTRY entries[4];
};

// Entry i is red 200 + i, green 10 * i, blue 7, so each entry can be told from the others: entry 3
// is 203, 30, 7. The caller owns the palette and must take it out of every DC before deleting it.
HPALETTE warm_palette()
{
    LogPalette lp;
    lp.count = 4;
    for (int i = 0; i < 4; ++i)
        lp.entries[i] = { BYTE(200 + i), BYTE(10 * i), 7, 0 };
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
}

class GdiPalettes : public testing::Test {
protected:
    test::CleanPlatform m_clean { desktop(8) };
};

TEST_F(GdiPalettes, AreObjectsThatKeepTheirColours)
{
    HPALETTE palette = warm_palette();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(GetObjectType(palette), static_cast<DWORD>(OBJ_PAL));
    WORD count = 0;
    // For a palette GetObjectA gives the number of entries in a WORD, not the colours; those come
    // from GetPaletteEntries.
    EXPECT_EQ(GetObjectA(palette, sizeof count, &count), int(sizeof count));
    EXPECT_EQ(count, 4);
    PALETTEENTRY e[4] {};
    // Without a buffer the call only tells how many entries there are.
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 4u);
    // Nine entries are asked for from entry 2 on, but only 2 and 3 exist, so two are copied. They
    // go to the start of the buffer, hence the red of 202 in e[0].
    EXPECT_EQ(GetPaletteEntries(palette, 2, 9, e), 2u);
    EXPECT_EQ(e[0].peRed, 202);
    const PALETTEENTRY blue { 0, 0, 255, 0 };
    EXPECT_EQ(SetPaletteEntries(palette, 3, 1, &blue), 1u);
    EXPECT_EQ(GetPaletteEntries(palette, 3, 1, e), 1u);
    EXPECT_EQ(e[0].peBlue, 255);
    EXPECT_EQ(GetPaletteEntries(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 0, 0, nullptr), 20u);
    EXPECT_TRUE(DeleteObject(palette));

    LogPalette bad;
    // Everything but 0x300 as version is expected to be refused here with an invalid parameter,
    // before the entries matter.
    bad.version = 0x200;
    bad.count = 1;
    EXPECT_EQ(CreatePalette(reinterpret_cast<const LOGPALETTE*>(&bad)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(GdiPalettes, RealizedOnTheScreenTheyFillTheFreeEntries)
{
    HPALETTE palette = warm_palette();
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    HPALETTE previous = SelectPalette(screen, palette, FALSE);
    EXPECT_EQ(previous, GetStockObject(DEFAULT_PALETTE));
    // Read before realizing, to compare with the same entry afterwards.
    const uint32_t static_black = rt::display().palette().colors[0];
    EXPECT_EQ(RealizePalette(screen), 4u);
    // The palette goes in behind the first ten static colours, so its entry 0 lands at 10: 200, 0,
    // 7 is 0xC80007, with red in the high byte.
    EXPECT_EQ(rt::display().palette().colors[10], 0xC80007u);
    EXPECT_EQ(rt::display().palette().colors[13], uint32_t { 203 } << 16 | 30 << 8 | 7);
    EXPECT_EQ(rt::display().palette().colors[0], static_black) << "the static colours stay";
    // The refusal leaves the palette selected, as the next line shows by getting it back; only
    // then can it be deleted.
    EXPECT_FALSE(DeleteObject(palette)) << "a selected palette is not deleted";
    EXPECT_EQ(SelectPalette(screen, previous, FALSE), palette);
    EXPECT_TRUE(DeleteObject(palette));
    ReleaseDC(nullptr, screen);

    // A memory DC has no system palette to realize into.
    HDC memory = CreateCompatibleDC(nullptr);
    palette = warm_palette();
    SelectPalette(memory, palette, FALSE);
    EXPECT_EQ(RealizePalette(memory), 0u);
    // The palette is still selected in the memory DC, so the DC has to go first.
    DeleteDC(memory);
    DeleteObject(palette);
}

TEST(GdiPalettesInTrueColour, RealizeNothing)
{
    // Built here and not in the fixture, which sets up an 8-bit desktop.
    test::CleanPlatform clean(desktop(32));
    HPALETTE palette = warm_palette();
    HDC screen = GetDC(nullptr);
    SelectPalette(screen, palette, FALSE);
    EXPECT_EQ(RealizePalette(screen), 0u);
    // Puts the default palette back, because a palette still selected in a DC cannot be deleted.
    SelectPalette(screen, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    ReleaseDC(nullptr, screen);
    DeleteObject(palette);
}

// How a colour draws on a DC with a logical palette. The palette's last two entries are the
// same colour, so a lookup by index shows that the entry itself was taken, not its first match;
// entries 2 and 3 are a colour of the default palette's cube (index 63), entries 0 and 1 are
// not: the nearest there is the cube's 204,0,0 (index 154), and of the static colours red (249).
HPALETTE test_palette(BYTE first_red = 200)
{
    // Only the red of entry 0 can be chosen. Two palettes from here with different first_red agree
    // in entries 1 to 3, which the case of one palette realized over another needs.
    LogPalette lp;
    lp.count = 4;
    lp.entries[0] = { first_red, 0, 7, 0 };
    lp.entries[1] = { 201, 10, 7, 0 };
    lp.entries[2] = lp.entries[3] = { 51, 102, 255, 0 };
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
}

enum class Target { Screen, CompatibleBitmap, DibSection, Surface };
// Each state is a series of steps on the DC. Deselected and Deleted realize the palette first and
// then give the default one back, Deleted also destroys it, and RealizedOver realizes it and then
// lets a second palette be realized on the screen.
enum class State { None, Selected, Realized, Deselected, Deleted, RealizedOver };

struct ColourCase {
    const char* name;
    int bits;
    Target target;
    State state;
    // May be a plain RGB, a PALETTEINDEX or a PALETTERGB; the high byte of the COLORREF tells them
    // apart.
    COLORREF asked;
    // The value as stored in the canvas: a palette index on 8-bit targets, 0xRRGGBB on the 32-bit
    // screen.
    uint32_t raw;
};

class PaletteColours : public testing::TestWithParam<ColourCase> {};

TEST_P(PaletteColours, DrawAsDocumented)
{
    const ColourCase& c = GetParam();
    // Has to come before the first GetDC, since the depth of the desktop differs from case to
    // case.
    test::CleanPlatform clean(desktop(c.bits));
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    // Declared outside the switch because the surface DC draws into this memory through the canvas
    // below until it is deleted at the end.
    std::vector<uint8_t> surface_memory;
    px::Canvas surface;
    switch (c.target) {
    case Target::Screen:
        dc = GetDC(nullptr);
        break;
    case Target::CompatibleBitmap:
    case Target::DibSection: {
        dc = CreateCompatibleDC(nullptr);
        HDC screen = GetDC(nullptr);
        // The compatible bitmap is made from the screen DC and not from the new memory DC, whose
        // first bitmap is monochrome.
        bitmap = c.target == Target::DibSection ? test::create_dib(px::Format::Index8, 4, 4)
                                                 : CreateCompatibleBitmap(screen, 4, 4);
        ReleaseDC(nullptr, screen);
        SelectObject(dc, bitmap);
        break;
    }
    case Target::Surface:
        surface_memory.assign(16, 0);
        // 4 by 4 pixels of one byte at a pitch of 4 fill the 16 bytes. The canvas brings a palette
        // of its own, which is what the surface cases look at.
        surface = { surface_memory.data(), 4, 4, 4, px::Format::Index8, &px::default_palette() };
        dc = gdi::create_canvas_dc(&surface, { 0, 0 }, {}, gdi::CanvasOwner::Surface);
        break;
    }
    ASSERT_NE(dc, nullptr);

    HPALETTE palette = test_palette();
    // Differs from the first palette in entry 0 only, which is 90, 0, 7 instead of 200, 0, 7.
    HPALETTE other = test_palette(90);
    HGDIOBJ stock = GetStockObject(DEFAULT_PALETTE);
    if (c.state != State::None)
        SelectPalette(dc, palette, FALSE);
    if (c.state == State::Realized || c.state == State::Deselected || c.state == State::Deleted
        || c.state == State::RealizedOver)
        RealizePalette(dc);
    if (c.state == State::Deselected || c.state == State::Deleted)
        SelectPalette(dc, static_cast<HPALETTE>(stock), FALSE);
    if (c.state == State::Deleted) {
        // Works only because the step before took the palette out of the DC.
        EXPECT_TRUE(DeleteObject(palette));
    }
    if (c.state == State::RealizedOver) {
        // Another window realizes a palette whose first entry differs; the rest stay.
        HDC screen = GetDC(nullptr);
        SelectPalette(screen, other, FALSE);
        // Display entry 10 now holds the other first colour while 11 to 13 keep theirs. Entry 0 of
        // our palette therefore has to look for its nearest colour again, and entry 1 is still
        // found at 11.
        RealizePalette(screen);
        SelectPalette(screen, static_cast<HPALETTE>(stock), FALSE);
        ReleaseDC(nullptr, screen);
    }

    SetPixel(dc, 1, 2, c.asked);
    // Read straight from the canvas, since GetPixel would give a colour and hide which of two
    // equal entries was taken.
    EXPECT_EQ(px::read_pixel(*gdi::canvas_of_dc(dc), 1, 2), c.raw);
    HBRUSH brush = CreateSolidBrush(c.asked);
    // Covers the pixels 2 and 3 of row 0, away from the single pixel set before; the last one
    // inside is read back.
    RECT rect { 2, 0, 4, 1 };
    FillRect(dc, &rect, brush);
    EXPECT_EQ(px::read_pixel(*gdi::canvas_of_dc(dc), 3, 0), c.raw) << "a brush draws as a pixel does";

    // The palettes can be deleted only when no DC has them selected, so the default comes back
    // first in every state.
    SelectPalette(dc, static_cast<HPALETTE>(stock), FALSE);
    DeleteObject(brush);
    DeleteObject(other);
    if (c.state != State::Deleted)
        DeleteObject(palette);
    // Each DC ends the way it was made. DeleteDC would refuse the surface DC, and the bitmap of a
    // memory DC can be deleted only after the DC that holds it.
    switch (c.target) {
    case Target::Screen: ReleaseDC(nullptr, dc); break;
    case Target::Surface: gdi::delete_canvas_dc(dc); break;
    default:
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
}

// On the realized screen entry n is found at 10 + n. PALETTERGB(198, 2, 9) has squared distances
// of 12 to entry 0 and 77 to entry 1, so it gives 10; PALETTERGB(50, 100, 250) is equally near to
// 2 and 3, and the lower one gives 12. Of the default palette's twenty colours the second ten sit
// at 246 to 255, so PALETTEINDEX(12) is 246 + 2 = 248. In true colour entry 1, 201, 10, 7, is
// 0xC90A07.
INSTANTIATE_TEST_SUITE_P(Cases, PaletteColours, testing::Values(
    // The 8-bit display with the palette realized between the static colours.
    ColourCase { "entry_of_the_realized_palette", 8, Target::Screen, State::Realized, PALETTEINDEX(1), 11 },
    ColourCase { "the_entry_not_its_first_match", 8, Target::Screen, State::Realized, PALETTEINDEX(3), 13 },
    ColourCase { "index_past_the_end_is_entry_0", 8, Target::Screen, State::Realized, PALETTEINDEX(4), 10 },
    ColourCase { "palette_rgb_takes_the_nearest_entry", 8, Target::Screen, State::Realized, PALETTERGB(198, 2, 9), 10 },
    ColourCase { "palette_rgb_tie_takes_the_lowest", 8, Target::Screen, State::Realized, PALETTERGB(50, 100, 250), 12 },
    ColourCase { "explicit_rgb_takes_a_static_colour", 8, Target::Screen, State::Realized, RGB(200, 0, 7), 249 },
    ColourCase { "explicit_white_is_the_static_one", 8, Target::Screen, State::None, RGB(250, 250, 250), 255 },
    ColourCase { "selected_not_realized_takes_the_nearest", 8, Target::Screen, State::Selected, PALETTEINDEX(1), 154 },
    ColourCase { "realized_over_entry_moves_to_the_nearest", 8, Target::Screen, State::RealizedOver, PALETTEINDEX(0), 154 },
    ColourCase { "realized_over_other_entries_stay", 8, Target::Screen, State::RealizedOver, PALETTEINDEX(1), 11 },
    // Without a palette of its own a DC has the default one: the twenty static colours.
    ColourCase { "default_palette_low_entry", 8, Target::Screen, State::None, PALETTEINDEX(1), 1 },
    ColourCase { "default_palette_high_entry", 8, Target::Screen, State::None, PALETTEINDEX(12), 248 },
    ColourCase { "default_palette_past_the_end", 8, Target::Screen, State::None, PALETTEINDEX(20), 0 },
    ColourCase { "default_palette_nearest", 8, Target::Screen, State::None, PALETTERGB(250, 250, 250), 255 },
    ColourCase { "deselected_gives_the_default_back", 8, Target::Screen, State::Deselected, PALETTEINDEX(1), 1 },
    ColourCase { "deleted_gives_the_default_back", 8, Target::Screen, State::Deleted, PALETTEINDEX(3), 3 },
    // A device-dependent bitmap is the display's kind of pixels; a DIB section has a colour
    // table of its own, where every colour takes its nearest.
    ColourCase { "compatible_bitmap_explicit_rgb", 8, Target::CompatibleBitmap, State::Selected, RGB(250, 250, 250), 255 },
    ColourCase { "dib_section_entry_colour", 8, Target::DibSection, State::Selected, PALETTEINDEX(3), 63 },
    ColourCase { "dib_section_palette_rgb", 8, Target::DibSection, State::Selected, PALETTERGB(198, 2, 9), 154 },
    ColourCase { "dib_section_explicit_rgb", 8, Target::DibSection, State::Selected, RGB(200, 0, 7), 154 },
    // A DirectDraw surface keeps to its own palette, whatever logical palette is selected.
    ColourCase { "surface_index_is_its_own_entry", 8, Target::Surface, State::Selected, PALETTEINDEX(3), 3 },
    ColourCase { "surface_rgb_nearest_of_all_entries", 8, Target::Surface, State::Selected, PALETTERGB(200, 0, 7), 154 },
    // In true colour an entry draws as its colour, and PALETTERGB as a plain RGB.
    ColourCase { "true_colour_entry", 32, Target::Screen, State::Selected, PALETTEINDEX(1), 0xC90A07 },
    ColourCase { "true_colour_default_entry", 32, Target::Screen, State::None, PALETTEINDEX(12), 0x808080 },
    ColourCase { "true_colour_palette_rgb", 32, Target::Screen, State::Selected, PALETTERGB(1, 2, 3), 0x010203 }),
    [](const auto& row) { return std::string(row.param.name); });

// Text and lines take the entry as a pixel does, so what a program writes in a palette
// colour matches what it fills with it.
TEST_F(GdiPalettes, TextAndLinesDrawTheEntry)
{
    HPALETTE palette = test_palette();
    HDC screen = GetDC(nullptr);
    HGDIOBJ stock = SelectPalette(screen, palette, FALSE);
    RealizePalette(screen);
    // Entries 2 and 3 have the same colour and are realized at 12 and 13. Only a pixel of 13 shows
    // that the entry itself was used and not a search by colour.
    SetTextColor(screen, PALETTEINDEX(3));
    // Keeps the text from painting its background, so the glyphs alone add to the counts.
    SetBkMode(screen, TRANSPARENT);
    TextOutA(screen, 0, 0, "Wave", 4);
    HPEN pen = CreatePen(PS_SOLID, 1, PALETTEINDEX(3));
    HGDIOBJ old_pen = SelectObject(screen, pen);
    MoveToEx(screen, 0, 40, nullptr);
    LineTo(screen, 30, 45);

    const px::Canvas& canvas = *gdi::canvas_of_dc(screen);
    int ink = 0, first_match = 0;
    // The 60 by 50 pixels take in both the text at the top and the line from row 40 to 45.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x) {
            uint32_t raw = px::read_pixel(canvas, x, y);
            ink += raw == 13;
            first_match += raw == 12;
        }
    // The line is 30 columns long with one pixel in each, so more than 60 can be reached only if
    // the text adds over 30 of its own.
    EXPECT_GT(ink, 60);
    EXPECT_EQ(first_match, 0);
    // LineTo leaves out its end point, so the last pixel is at x = 29. The line has risen 29 * 5 /
    // 30, about 4.8, by then, which rounds to row 45.
    EXPECT_EQ(px::read_pixel(canvas, 30 - 1, 45), 13u) << "the line ends in the entry too";

    // Pen and palette both have to leave the DC before they can be deleted, and the DC is released
    // in between.
    SelectObject(screen, old_pen);
    DeleteObject(pen);
    SelectPalette(screen, static_cast<HPALETTE>(stock), FALSE);
    ReleaseDC(nullptr, screen);
    DeleteObject(palette);
}

}
