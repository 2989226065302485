// Logical palettes: made, read, selected and realized into the 8-bit display's palette.
#include "gdi_test_util.h"

#include "runtime/display.h"

namespace {

rt::MachineConfig desktop(int bits)
{
    rt::MachineConfig config = rt::default_machine();
    config.desktop = { 640, 480, bits, 60 };
    return config;
}

// Lays out the same header as LOGPALETTE, whose own array is declared with one entry, and adds
// room for four, so its address can be cast and passed to CreatePalette. Count must not exceed
// four.
struct LogPalette {
    WORD version = 0x300;
    WORD count = 0;
    PALETTEENTRY entries[4];
};

HPALETTE warm_palette()
{
    LogPalette lp;
    lp.count = 4;
    // Red and green vary with the index, so each entry is recognisable: entry 3 is red 203, green
    // 30, blue 7.
    for (int i = 0; i < 4; ++i)
        lp.entries[i] = { BYTE(200 + i), BYTE(10 * i), 7, 0 };
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
}

class GdiPalettes : public testing::Test {
protected:
    // Googletest builds a new fixture for each test, so both tests start from a fresh 8-bit
    // desktop.
    test::CleanPlatform m_clean { desktop(8) };
};

TEST_F(GdiPalettes, AreObjectsThatKeepTheirColours)
{
    HPALETTE palette = warm_palette();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(GetObjectType(palette), static_cast<DWORD>(OBJ_PAL));
    WORD count = 0;
    EXPECT_EQ(GetObjectA(palette, sizeof count, &count), int(sizeof count));
    EXPECT_EQ(count, 4);
    PALETTEENTRY e[4] {};
    // A null buffer asks for the number of entries instead of copying.
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 4u);
    // Nine entries are asked for from index 2, but only 2 and 3 exist, so two are copied and e[0]
    // is entry 2, with red 200 + 2.
    EXPECT_EQ(GetPaletteEntries(palette, 2, 9, e), 2u);
    EXPECT_EQ(e[0].peRed, 202);
    const PALETTEENTRY blue { 0, 0, 255, 0 };
    EXPECT_EQ(SetPaletteEntries(palette, 3, 1, &blue), 1u);
    EXPECT_EQ(GetPaletteEntries(palette, 3, 1, e), 1u);
    EXPECT_EQ(e[0].peBlue, 255);
    EXPECT_EQ(GetPaletteEntries(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 0, 0, nullptr), 20u);
    EXPECT_TRUE(DeleteObject(palette));

    LogPalette bad;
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
    const uint32_t static_black = rt::display().palette().colors[0];
    EXPECT_EQ(RealizePalette(screen), 4u);
    // The logical entries land from slot 10 on, after the low static colours. Entry 0 is (200, 0,
    // 7), which packs as 0xC80007.
    EXPECT_EQ(rt::display().palette().colors[10], 0xC80007u);
    EXPECT_EQ(rt::display().palette().colors[13], uint32_t { 203 } << 16 | 30 << 8 | 7);
    EXPECT_EQ(rt::display().palette().colors[0], static_black) << "the static colours stay";
    EXPECT_FALSE(DeleteObject(palette)) << "a selected palette is not deleted";
    // Selecting the previous palette hands back the replaced one, and only then does DeleteObject
    // accept it.
    EXPECT_EQ(SelectPalette(screen, previous, FALSE), palette);
    EXPECT_TRUE(DeleteObject(palette));
    ReleaseDC(nullptr, screen);

    // A memory DC has no system palette to realize into.
    HDC memory = CreateCompatibleDC(nullptr);
    palette = warm_palette();
    SelectPalette(memory, palette, FALSE);
    EXPECT_EQ(RealizePalette(memory), 0u);
    DeleteDC(memory);
    DeleteObject(palette);
}

TEST(GdiPalettesInTrueColour, RealizeNothing)
{
    test::CleanPlatform clean(desktop(32));
    HPALETTE palette = warm_palette();
    HDC screen = GetDC(nullptr);
    SelectPalette(screen, palette, FALSE);
    EXPECT_EQ(RealizePalette(screen), 0u);
    // Puts the stock palette back so that the test's own is no longer selected when it is deleted.
    SelectPalette(screen, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    ReleaseDC(nullptr, screen);
    DeleteObject(palette);
}

}
