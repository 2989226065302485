/*
 * Pins the px format, colour, palette and pixel-access functions to literal tables, so a changed
 * result shows up against a fixed number. Nearest-colour search is checked in two stages: small
 * hand-made palettes settle what nearest_index must answer, and nearest_index then serves as the
 * reference for px::convert into 8 bits. A failure in the first stage therefore makes the second
 * hard to interpret. Several expected indexes rest on the layout of the default palette, which has
 * a test of its own. The tests share no mutable state and can run in any order.
 */
#include "pixel_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

namespace {

using px::Format;

// Expected properties of one format. The colour mask is the three channel masks combined, so bit
// 15 of Rgb555 and the top byte of Xrgb8888 stay out of it; Index8 has no channels, and its mask
// covers the whole index.
struct FormatFacts {
    Format format;
    int bits;
    px::Masks masks;
    uint32_t color_mask;
};

TEST(Formats, DescribeTheirPixels)
{
    const FormatFacts facts[] = {
        { Format::Index8, 8, { 0, 0, 0 }, 0xFF },
        { Format::Rgb555, 16, { 0x7C00, 0x03E0, 0x001F }, 0x7FFF },
        { Format::Rgb565, 16, { 0xF800, 0x07E0, 0x001F }, 0xFFFF },
        { Format::Rgb888, 24, { 0xFF0000, 0x00FF00, 0x0000FF }, 0xFFFFFF },
        { Format::Xrgb8888, 32, { 0xFF0000, 0x00FF00, 0x0000FF }, 0xFFFFFF },
    };
    for (const FormatFacts& f : facts) {
        SCOPED_TRACE(test::name_of(f.format));
        EXPECT_EQ(px::bits_per_pixel(f.format), f.bits);
        EXPECT_EQ(px::bytes_per_pixel(f.format), f.bits / 8);
        px::Masks m = px::masks_of(f.format);
        EXPECT_EQ(m.red, f.masks.red);
        EXPECT_EQ(m.green, f.masks.green);
        EXPECT_EQ(m.blue, f.masks.blue);
        EXPECT_EQ(px::color_mask(f.format), f.color_mask);
    }
}

// The pitch is the row's byte count rounded up to a multiple of four: 7 pixels of Rgb888 take 21
// bytes and give 24. Zero and negative widths still give 4, so a pitch is never zero.
TEST(AlignedPitch, IsAMultipleOfFourAndAtLeastFour)
{
    struct Row { int width; Format format; ptrdiff_t pitch; };
    const Row rows[] = {
        { 0, Format::Xrgb8888, 4 }, { 1, Format::Index8, 4 }, { 5, Format::Index8, 8 },
        { 1, Format::Rgb565, 4 },   { 3, Format::Rgb555, 8 }, { 3, Format::Rgb888, 12 },
        { 7, Format::Rgb888, 24 },  { 640, Format::Xrgb8888, 2560 }, { -3, Format::Index8, 4 },
    };
    for (const Row& r : rows)
        EXPECT_EQ(px::aligned_pitch(r.width, r.format), r.pitch)
            << r.width << " " << test::name_of(r.format);
}

// Each row is checked in the directions it names: raw -> COLORREF, COLORREF -> raw, or both.
enum class Way { Both, ToColorref, FromColorref };

// One pair of equal colours. A COLORREF keeps red in its low byte, while the raw 24 and 32 bit
// formats keep blue there, so 0x123456 pairs with raw 0x563412.
struct ColorCase {
    const char* name;
    Format format;
    uint32_t raw;
    uint32_t colorref;
    Way way;
};

class ColorConversion : public testing::TestWithParam<ColorCase> {};

// Both directions pass a null palette, and the Index8 rows then expect the indexes and colours of
// the default palette.
TEST_P(ColorConversion, MatchesTheTable)
{
    const ColorCase& c = GetParam();
    // Some rows hold one way only. Index 255 reads as white, but white converts back to 225;
    // likewise 0x234387 loses its low bits on the way to 0x8204, which widens to 0x214184 instead.
    if (c.way != Way::FromColorref) {
        EXPECT_EQ(px::to_colorref(c.format, nullptr, c.raw), c.colorref);
    }
    if (c.way != Way::ToColorref) {
        EXPECT_EQ(px::from_colorref(c.format, nullptr, c.colorref), c.raw);
    }
}

// The last argument names each case after its row, so names must be unique and use only letters,
// digits and underscores. In truncate_565, green 0x43 shifted right by two gives 16, whereas
// rounding to the nearest level would give 17.
INSTANTIATE_TEST_SUITE_P(Cases, ColorConversion, testing::Values(
    ColorCase { "white_565", Format::Rgb565, 0xFFFF, 0xFFFFFF, Way::Both },
    ColorCase { "white_555", Format::Rgb555, 0x7FFF, 0xFFFFFF, Way::Both },
    ColorCase { "white_888", Format::Rgb888, 0xFFFFFF, 0xFFFFFF, Way::Both },
    ColorCase { "white_8888", Format::Xrgb8888, 0xFFFFFF, 0xFFFFFF, Way::Both },
    ColorCase { "white_8", Format::Index8, 255, 0xFFFFFF, Way::ToColorref },
    // White is also the cube's last entry, and the lower index wins the tie.
    ColorCase { "white_from_8", Format::Index8, 225, 0xFFFFFF, Way::Both },
    ColorCase { "black_565", Format::Rgb565, 0, 0, Way::Both },
    ColorCase { "red_565", Format::Rgb565, 0xF800, 0x0000FF, Way::Both },
    ColorCase { "green_565", Format::Rgb565, 0x07E0, 0x00FF00, Way::Both },
    ColorCase { "blue_555", Format::Rgb555, 0x001F, 0xFF0000, Way::Both },
    ColorCase { "red_8", Format::Index8, 249, 0x0000FF, Way::ToColorref },
    ColorCase { "red_from_8", Format::Index8, 10 + 36 * 5, 0x0000FF, Way::Both },
    ColorCase { "channels_swap_888", Format::Rgb888, 0x563412, 0x123456, Way::Both },
    ColorCase { "channels_swap_8888", Format::Xrgb8888, 0x563412, 0x123456, Way::Both },
    // 0x10 widens to 0x84 in five bits and to 0x41 in six: top bits repeat below.
    ColorCase { "widen_565", Format::Rgb565, 0x8204, 0x214184, Way::Both },
    ColorCase { "widen_555", Format::Rgb555, 0x4204, 0x218484, Way::Both },
    ColorCase { "truncate_565", Format::Rgb565, 0x8204, 0x234387, Way::FromColorref },
    ColorCase { "unused_bit_555", Format::Rgb555, 0xFFFF, 0xFFFFFF, Way::ToColorref },
    ColorCase { "unused_byte_8888", Format::Xrgb8888, 0xAB000080, 0x800000, Way::ToColorref },
    ColorCase { "dark_red_8", Format::Index8, 1, 0x000080, Way::Both },
    ColorCase { "static_grey_8", Format::Index8, 7, 0xC0C0C0, Way::Both },
    ColorCase { "cube_8", Format::Index8, 10 + 36 * 1 + 6 * 2 + 3, 0x996633, Way::Both },
    ColorCase { "ramp_8", Format::Index8, 226, 0x0C0C0C, Way::Both },
    ColorCase { "nearest_8", Format::Index8, 10 + 36 * 5, 0x1010F0, Way::FromColorref }),
    [](const auto& row) { return std::string(row.param.name); });

// Palette entries hold red in the high byte and COLORREFs in the low one, so entry 0x102030 comes
// back as 0x302010. In the other direction the match need not be exact: 0x00F000 lands on pure
// green at index 1.
TEST(ColorConversion, UsesTheCanvasPalette)
{
    px::Palette pal {};
    pal.colors[0] = 0x000000;
    pal.colors[1] = 0x00FF00;
    pal.colors[2] = 0x102030;
    pal.count = 3;
    EXPECT_EQ(px::to_colorref(Format::Index8, &pal, 2), 0x302010u);
    EXPECT_EQ(px::from_colorref(Format::Index8, &pal, 0x00F000), 1u);
}

TEST(NearestIndex, TakesTheLowestIndexOnTiesAndOnlyCountedEntries)
{
    // Grey 0x303030 differs from entries 1 and 2 by 16 in each channel, a squared distance of 768
    // both times, so index 1 wins. Raising count to 4 brings the exact entry into the search and
    // the answer moves to 3.
    px::Palette pal {};
    pal.colors[0] = 0x000000;
    pal.colors[1] = 0x202020;
    pal.colors[2] = 0x404040; // as near to 0x303030 as entry 1
    pal.colors[3] = 0x303030; // exact, but past count
    pal.count = 3;
    EXPECT_EQ(px::nearest_index(pal, 0x303030), 1);
    EXPECT_EQ(px::nearest_index(pal, 0x3F4040), 2);
    pal.count = 4;
    EXPECT_EQ(px::nearest_index(pal, 0x303030), 3);
    // Colours both static and in the cube resolve to whichever comes first.
    EXPECT_EQ(px::nearest_index(px::default_palette(), 0x000000), 0);
    // Pure blue is the cube's entry 15 as well as static entry 252.
    EXPECT_EQ(px::nearest_index(px::default_palette(), 0x0000FF), 10 + 5);
}

// Converting a picture into 8 bits answers, pixel by pixel, what nearest_index does, however
// the search is cut short: colours on both sides of every boundary a search might split the
// colour cube at, into the default palette, a random one, one with equal and equally near
// entries (the lowest index wins) and exact matches past its count, and one of a single entry.
TEST(NearestIndex, IsWhatConvertingIntoEightBitsGives)
{
    // The 23 levels in three channels give 12167 colours, one per pixel of a 529 by 23 picture:
    // red and green choose the column, blue the row.
    const int levels[] = { 0,   1,   15,  16,  30,  31,  32,  33,  63,  64,  95, 96,
                           127, 128, 129, 159, 160, 191, 192, 223, 224, 254, 255 };
    const int n = int(std::size(levels));
    // A fixed seed makes the random palette and the memory noise the same on each run.
    std::mt19937 rng(7);
    std::vector<px::Palette> palettes(4, px::default_palette());
    for (uint32_t& c : palettes[1].colors)
        c = rng() & 0xFFFFFF;
    // Duplicates sit at 0 and 2, and at 1 and 5. Colour (1, 15, 128) is at squared distance 10466
    // from both 0x202020 and 0x404040, so index 0 must win.
    px::Palette& ties = palettes[2];
    const uint32_t tie_colours[] = { 0x202020, 0x404040, 0x202020, 0x000000, 0x606060, 0x404040 };
    std::copy(std::begin(tie_colours), std::end(tie_colours), ties.colors);
    // For example, 0x101010 equals entry 16, yet the answer must be 0: entries 0 and 3 are both
    // 768 away and the lower index wins.
    for (int i = 6; i < 256; ++i)
        ties.colors[i] = uint32_t(i) * 0x010101; // exact matches the search must not count
    ties.count = 6;
    palettes[3].count = 1;

    for (size_t p = 0; p < palettes.size(); ++p) {
        SCOPED_TRACE("palette " + std::to_string(p));
        test::PixelMemory src(Format::Xrgb8888, n * n, n, rng);
        // The canvas keeps a pointer into the vector, so palettes must not be resized while dst is
        // in use.
        test::PixelMemory dst(Format::Index8, n * n, n, rng, &palettes[p]);
        for (int r = 0; r < n; ++r)
            for (int g = 0; g < n; ++g)
                for (int b = 0; b < n; ++b)
                    px::write_pixel(src.canvas, r * n + g, b, uint32_t(levels[r] << 16 | levels[g] << 8 | levels[b]));
        px::convert(dst.canvas, 0, 0, src.canvas, src.canvas.bounds());
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n * n; ++x) {
                uint32_t rgb = px::read_pixel(src.canvas, x, y);
                // ASSERT leaves the test at the first mismatch, which avoids thousands of repeated
                // messages but also skips the remaining palettes.
                ASSERT_EQ(int(px::read_pixel(dst.canvas, x, y)), px::nearest_index(palettes[p], rgb))
                    << std::hex << rgb;
            }
    }
}

// The 256 entries are 10 static colours, the 6 by 6 by 6 cube at 10 to 225, 20 greys at 226 to 245
// and 10 more static colours. Entries are written as 0xRRGGBB, so index 1 is dark red 0x800000.
TEST(DefaultPalette, HoldsStaticColoursCubeAndGreys)
{
    const px::Palette& pal = px::default_palette();
    ASSERT_EQ(pal.count, 256);
    const std::pair<int, uint32_t> statics[] = {
        { 0, 0x000000 }, { 1, 0x800000 }, { 2, 0x008000 }, { 3, 0x808000 }, { 4, 0x000080 },
        { 5, 0x800080 }, { 6, 0x008080 }, { 7, 0xC0C0C0 }, { 8, 0xC0DCC0 }, { 9, 0xA6CAF0 },
        { 246, 0xFFFBF0 }, { 247, 0xA0A0A4 }, { 248, 0x808080 }, { 249, 0xFF0000 },
        { 250, 0x00FF00 }, { 251, 0xFFFF00 }, { 252, 0x0000FF }, { 253, 0xFF00FF },
        { 254, 0x00FFFF }, { 255, 0xFFFFFF },
    };
    for (auto [index, rgb] : statics)
        EXPECT_EQ(pal.colors[index], rgb) << index;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                EXPECT_EQ(pal.colors[10 + 36 * r + 6 * g + b],
                          uint32_t(51 * r) << 16 | uint32_t(51 * g) << 8 | uint32_t(51 * b));
    // Starting from zero makes the first grey brighter than black, and each later one must be
    // brighter than the one before. Cube levels are multiples of 51, so a grey that is not one
    // cannot duplicate a cube entry.
    uint32_t previous = 0;
    for (int i = 226; i < 246; ++i) {
        uint32_t level = pal.colors[i] & 0xFF;
        EXPECT_EQ(pal.colors[i], level * 0x010101u) << i;
        EXPECT_GT(level, previous) << i;
        EXPECT_NE(level % 51, 0u) << i;
        previous = level;
    }
}

// One write and its expected traces. Excess high bits of raw are dropped, but unused bits inside
// the pixel survive: Rgb555 reads back 0xCDEF with bit 15 set, and Xrgb8888 keeps its top byte
// 0xAA.
struct PixelBytes {
    Format format;
    uint32_t raw;
    uint32_t read_back;
    uint8_t bytes[4];
};

// Writes the middle pixel, so a store that is too wide or misplaced would disturb a neighbour on
// either side. For Rgb888 only bytes 3 to 5 may change, lowest byte first.
TEST(PixelAccess, StoresOnlyThePixelsOwnBytesInMemoryOrder)
{
    const PixelBytes rows[] = {
        { Format::Index8, 0x1234, 0x34, { 0x34 } },
        { Format::Rgb555, 0xABCDEF, 0xCDEF, { 0xEF, 0xCD } },
        { Format::Rgb565, 0x1234, 0x1234, { 0x34, 0x12 } },
        { Format::Rgb888, 0xAA112233, 0x112233, { 0x33, 0x22, 0x11 } },
        { Format::Xrgb8888, 0xAA112233, 0xAA112233, { 0x33, 0x22, 0x11, 0xAA } },
    };
    for (const PixelBytes& row : rows) {
        SCOPED_TRACE(test::name_of(row.format));
        uint8_t memory[16];
        // The filler 0x5A occurs in none of the expected bytes, so a byte left unwritten shows as
        // clearly as one written by mistake.
        std::memset(memory, 0x5A, sizeof memory);
        px::Canvas c { memory, 16, 3, 1, row.format, nullptr };
        px::write_pixel(c, 1, 0, row.raw);
        int bpp = px::bytes_per_pixel(row.format);
        for (int i = 0; i < 16; ++i) {
            bool own = i >= bpp && i < 2 * bpp;
            EXPECT_EQ(memory[i], own ? row.bytes[i - bpp] : 0x5A) << "byte " << i;
        }
        EXPECT_EQ(px::read_pixel(c, 1, 0), row.read_back);
    }
}

}
