// Blits and single pixels between DCs of every pixel format, through origins and clip lists.
#include "gdi32/gdi_internal.h"
#include "gdi32/gdi_test_util.h"

#include "pixels/kernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iomanip>
#include <tuple>

namespace {

// Colours every format holds exactly, the 8-bit default palette included.
constexpr COLORREF saturated[] = { RGB(0, 0, 0),     RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(0, 0, 255),
                                   RGB(255, 255, 0), RGB(0, 255, 255), RGB(255, 0, 255), RGB(255, 255, 255) };

// The parameter is a source and destination pair. Combine yields every ordered pair, a format
// copied onto itself included.
class BitBltFormats : public testing::TestWithParam<std::tuple<px::Format, px::Format>> {
protected:
    test::CleanPlatform platform;
};

TEST_P(BitBltFormats, SrcCopyKeepsEveryColour)
{
    auto [from, to] = GetParam();
    test::MemoryDc src(from, 4, 2);
    // Larger than the 4x2 source, so a blit to (1, 1) leaves a border that must stay black.
    test::MemoryDc dst(to, 6, 4);
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(SetPixel(src.dc, i % 4, i / 4, saturated[i]), saturated[i]) << i;
    dst.fill(RGB(0, 0, 0), 6, 4);

    // Source pixel i lands one right and one down: i = 5 sits at (1, 1) and must turn up at (2,
    // 2).
    ASSERT_TRUE(BitBlt(dst.dc, 1, 1, 4, 2, src.dc, 0, 0, SRCCOPY));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(GetPixel(dst.dc, 1 + i % 4, 1 + i / 4), saturated[i]) << i;
    // The source changes after the first blit, and the second copies one pixel into the far corner
    // of the 6x4 target, so its last column and row are reached too.
    SetPixel(src.dc, 0, 0, RGB(255, 255, 255));
    ASSERT_TRUE(BitBlt(dst.dc, 5, 3, 1, 1, src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(dst.dc, 5, 3), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(0, 0, 0)); // outside the blit
}

INSTANTIATE_TEST_SUITE_P(Pairs, BitBltFormats,
                         testing::Combine(testing::ValuesIn(test::all_formats), testing::ValuesIn(test::all_formats)),
                         [](const auto& row) {
                             return std::string(test::format_name(std::get<0>(row.param))) + "_to_"
                                 + test::format_name(std::get<1>(row.param));
                         });

struct PixelCase {
    px::Format format;
    COLORREF asked;
    COLORREF kept;  // what SetPixel answers and GetPixel reads back
    uint32_t raw;   // the bits in memory
};

void PrintTo(const PixelCase& c, std::ostream* out)
{
    *out << test::format_name(c.format) << ", COLORREF 0x" << std::hex << std::setw(8) << std::setfill('0') << c.asked;
}

// A COLORREF keeps red in its low byte, while the palette functions take 0xRRGGBB, so the channels
// are swapped around before the search.
uint32_t default_index_of(COLORREF c)
{
    return uint32_t(px::nearest_index(px::default_palette(), GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c)));
}

// The way back from 0xRRGGBB. The shifted values need no masking, since the RGB macro cuts each
// one to a byte.
COLORREF default_color(uint32_t index)
{
    uint32_t rgb = px::default_palette().colors[index];
    return RGB(rgb >> 16, rgb >> 8, rgb);
}

class PixelRoundTrip : public testing::TestWithParam<PixelCase> {
protected:
    test::CleanPlatform platform;
};

TEST_P(PixelRoundTrip, SetPixelAnswersWhatGetPixelReads)
{
    const PixelCase& c = GetParam();
    test::MemoryDc dc(c.format, 3, 2);
    EXPECT_EQ(SetPixel(dc.dc, 1, 1, c.asked), c.kept);
    EXPECT_EQ(GetPixel(dc.dc, 1, 1), c.kept);
    // A second view of the DC's own memory, which reads the stored bits without going through
    // GetPixel. Its pitch must equal the DIB's padded row length, or row 1 would be read from the
    // wrong offset.
    px::Canvas view { static_cast<uint8_t*>(dc.bits), px::aligned_pitch(3, c.format), 3, 2, c.format, nullptr };
    EXPECT_EQ(px::read_pixel(view, 1, 1), c.raw);

    // One pixel past each edge: right, top, left and bottom. COLORREF(-1) and CLR_INVALID are the
    // same value, 0xFFFFFFFF.
    EXPECT_EQ(SetPixel(dc.dc, 3, 0, c.asked), COLORREF(-1));
    EXPECT_EQ(SetPixel(dc.dc, 0, -1, c.asked), COLORREF(-1));
    EXPECT_EQ(GetPixel(dc.dc, -1, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc.dc, 0, 2), CLR_INVALID);
}

// No channel of this colour survives a cut to 5 bits unchanged, so rounding shows in the narrow
// formats.
const COLORREF odd = RGB(0x12, 0x34, 0x56);

// In 5-6-5, 0x12, 0x34 and 0x56 lose their low bits to become 2, 13 and 10. Reading back repeats
// the top bits below: 10 gives 10 << 3 | 10 >> 2 = 0x52, and 31 gives 255. In 5-5-5 green is 6 and
// reads 0x31. PALETTEINDEX(3) names its entry directly, with no colour search. Formats recur, so
// the row index keeps test names unique.
INSTANTIATE_TEST_SUITE_P(Formats, PixelRoundTrip, testing::Values(
    PixelCase { px::Format::Xrgb8888, odd, odd, 0x123456 },
    PixelCase { px::Format::Rgb888, odd, odd, 0x123456 },
    PixelCase { px::Format::Rgb565, odd, RGB(0x10, 0x34, 0x52), 2 << 11 | 13 << 5 | 10 },
    PixelCase { px::Format::Rgb555, odd, RGB(0x10, 0x31, 0x52), 2 << 10 | 6 << 5 | 10 },
    PixelCase { px::Format::Rgb565, RGB(255, 255, 255), RGB(255, 255, 255), 0xFFFF },
    PixelCase { px::Format::Rgb555, RGB(255, 255, 255), RGB(255, 255, 255), 0x7FFF },
    PixelCase { px::Format::Index8, odd, default_color(default_index_of(odd)), default_index_of(odd) },
    PixelCase { px::Format::Index8, RGB(255, 255, 255), RGB(255, 255, 255), default_index_of(RGB(255, 255, 255)) },
    PixelCase { px::Format::Index8, PALETTEINDEX(3), default_color(3), 3 }),
    [](const auto& row) { return std::string(test::format_name(row.param.format)) + "_" + std::to_string(row.index); });

class Blits : public testing::Test {
protected:
    test::CleanPlatform platform;
};

TEST_F(Blits, CanvasDcsDrawThroughOriginAndClipOnly)
{
    constexpr int size = 8;
    std::vector<uint8_t> memory(size * size * 4, 0);
    px::Canvas canvas { memory.data(), size * 4, size, size, px::Format::Xrgb8888, nullptr };
    // These rectangles are in canvas coordinates, not those of the DC, and exclude their right and
    // bottom edges: the first shows columns 3 to 5 of rows 2 to 4.
    const RECT visible[] = { { 3, 2, 6, 5 }, { 0, 7, 2, 8 } };
    HDC dc = gdi::create_canvas_dc(&canvas, { 2, 1 }, { visible[0], visible[1] }, gdi::CanvasOwner::Display);
    test::MemoryDc src(px::Format::Rgb565, size, size);
    src.fill(RGB(255, 0, 0), size, size);

    EXPECT_EQ(SetPixel(dc, 0, 0, RGB(0, 0, 255)), COLORREF(-1)); // canvas (2,1): clipped away
    EXPECT_EQ(SetPixel(dc, 1, 1, RGB(0, 0, 255)), RGB(0, 0, 255));
    // Origin (2, 1) takes DC pixel (1, 1) to canvas (3, 2), the first visible corner. Raw pixels
    // are 0xRRGGBB, so blue is 0x0000FF here.
    EXPECT_EQ(px::read_pixel(canvas, 3, 2), 0x0000FFu);
    // Starting at (-2, -1) cancels the origin, so the blit spans the whole canvas and only the
    // clip list limits it. It also replaces the blue pixel set above.
    ASSERT_TRUE(BitBlt(dc, -2, -1, size, size, src.dc, 0, 0, SRCCOPY));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            bool inside = false;
            for (const RECT& r : visible)
                inside = inside || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
            EXPECT_EQ(px::read_pixel(canvas, x, y), inside ? 0xFF0000u : 0u) << x << "," << y;
        }

    // Moving the DC keeps its state and draws where it now points.
    std::vector<uint8_t> other(size * size * 4, 0);
    px::Canvas moved { other.data(), size * 4, size, size, px::Format::Xrgb8888, nullptr };
    SetBkColor(dc, RGB(1, 2, 3));
    // An empty list means no clipping. With the old origin, (7, 7) would have fallen at (9, 8),
    // off the canvas, so the next draw succeeds only if both origin and clip were replaced.
    gdi::retarget_canvas_dc(dc, &moved, { 0, 0 }, {});
    EXPECT_EQ(GetBkColor(dc), RGB(1, 2, 3));
    EXPECT_EQ(SetPixel(dc, 7, 7, RGB(0, 255, 0)), RGB(0, 255, 0));
    EXPECT_EQ(px::read_pixel(moved, 7, 7), 0x00FF00u);
    gdi::delete_canvas_dc(dc);
}

TEST_F(Blits, AnEmptyClipListOfEmptyRectanglesHidesEverything)
{
    std::vector<uint8_t> memory(4 * 4 * 4, 0);
    px::Canvas canvas { memory.data(), 16, 4, 4, px::Format::Xrgb8888, nullptr };
    // The list holds one empty rectangle, which is not the same as an empty list: that would leave
    // the whole canvas open to drawing. The white fill makes any leak show as a non-zero pixel.
    HDC dc = gdi::create_canvas_dc(&canvas, { 0, 0 }, { RECT { 0, 0, 0, 0 } }, gdi::CanvasOwner::Display);
    RECT all { 0, 0, 4, 4 };
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(px::read_pixel(canvas, 1, 1), 0u);
    EXPECT_EQ(GetPixel(dc, 1, 1), CLR_INVALID);
    gdi::delete_canvas_dc(dc);
}

TEST_F(Blits, NegativeExtentsCoverTheOtherSide)
{
    test::MemoryDc src(px::Format::Xrgb8888, 4, 1);
    test::MemoryDc dst(px::Format::Xrgb8888, 4, 1);
    for (int x = 0; x < 4; ++x)
        SetPixel(src.dc, x, 0, saturated[x + 1]);
    dst.fill(RGB(0, 0, 0), 4, 1);
    // A negative extent runs back from the start point: columns 2 and 3 of the target and 0 and 1
    // of the source, both in row 0. As both sides run the same way, the order is kept and nothing
    // is mirrored.
    ASSERT_TRUE(BitBlt(dst.dc, 4, 1, -2, -1, src.dc, 2, 1, SRCCOPY));
    const COLORREF expected[] = { RGB(0, 0, 0), RGB(0, 0, 0), saturated[1], saturated[2] };
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(GetPixel(dst.dc, x, 0), expected[x]) << x;
}

TEST_F(Blits, StretchBltScalesByNearestPixel)
{
    test::MemoryDc src(px::Format::Index8, 2, 2);
    test::MemoryDc dst(px::Format::Rgb565, 5, 4);
    for (int i = 0; i < 4; ++i)
        SetPixel(src.dc, i % 2, i / 2, saturated[i + 1]);
    dst.fill(RGB(0, 0, 0), 5, 4);
    // Doubles the source while converting from palette indices to 5-6-5. The target starts at
    // column 1, so column 0 shows whether the stretch spills.
    ASSERT_TRUE(StretchBlt(dst.dc, 1, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(GetPixel(dst.dc, 1 + x, y), saturated[1 + (y / 2) * 2 + x / 2]) << x << "," << y;
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(0, 0, 0));

    SetLastError(0);
    // Only the destination width is negative, so the two sides run in opposite directions.
    EXPECT_FALSE(StretchBlt(dst.dc, 4, 0, -4, 4, src.dc, 0, 0, 2, 2, SRCCOPY)); // mirroring
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

struct RopCase {
    const char* name;
    DWORD rop;
    COLORREF expected;
};

void PrintTo(const RopCase& c, std::ostream* out) { *out << c.name; }

// Mixed bit patterns make the operations tell apart. For SRCINVERT the red, green and blue results
// are 0x0F ^ 0x55 = 0x5A, 0xF0 ^ 0x55 = 0xA5 and 0x33 ^ 0xFF = 0xCC.
constexpr COLORREF rop_dst = RGB(0x0F, 0xF0, 0x33), rop_src = RGB(0x55, 0x55, 0xFF), rop_brush = RGB(0x80, 0x00, 0x01);

class RasterOperation : public testing::TestWithParam<RopCase> {
protected:
    test::CleanPlatform platform;
};

TEST_P(RasterOperation, CombinesBitsOfDestinationSourceAndBrush)
{
    const RopCase& c = GetParam();
    // Source and target differ in format, but both keep 8 bits per channel, so the expected values
    // are exact with no rounding.
    test::MemoryDc src(px::Format::Rgb888, 2, 2);
    test::MemoryDc dst(px::Format::Xrgb8888, 2, 2);
    src.fill(rop_src, 2, 2);
    dst.fill(rop_dst, 2, 2);
    HBRUSH brush = CreateSolidBrush(rop_brush);
    HGDIOBJ previous = SelectObject(dst.dc, brush);
    // Covers only the left column, so the right one must still hold the destination colour.
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 1, 2, src.dc, 0, 0, c.rop));
    EXPECT_EQ(GetPixel(dst.dc, 0, 1), c.expected);
    EXPECT_EQ(GetPixel(dst.dc, 1, 1), rop_dst);
    // The brush has to leave the DC before it is deleted.
    SelectObject(dst.dc, previous);
    DeleteObject(brush);
}

// The inverted rows are masked because a COLORREF read back has a zero top byte, which ~ would
// set: ~rop_src becomes RGB(0xAA, 0xAA, 0x00).
INSTANTIATE_TEST_SUITE_P(Rops, RasterOperation, testing::Values(
    RopCase { "SRCCOPY", SRCCOPY, rop_src },
    RopCase { "SRCINVERT", SRCINVERT, rop_dst ^ rop_src },
    RopCase { "SRCAND", SRCAND, rop_dst & rop_src },
    RopCase { "SRCPAINT", SRCPAINT, rop_dst | rop_src },
    RopCase { "NOTSRCCOPY", NOTSRCCOPY, ~rop_src & 0xFFFFFF },
    RopCase { "DSTINVERT", DSTINVERT, ~rop_dst & 0xFFFFFF },
    RopCase { "PATCOPY", PATCOPY, rop_brush },
    RopCase { "PATINVERT", PATINVERT, rop_dst ^ rop_brush },
    RopCase { "BLACKNESS", BLACKNESS, RGB(0, 0, 0) },
    RopCase { "WHITENESS", WHITENESS, RGB(255, 255, 255) }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Blits, PatBltRefusesOperationsThatReadASource)
{
    test::MemoryDc dst(px::Format::Rgb565, 2, 2);
    SetLastError(0);
    // PatBlt has no source DC to read, so SRCCOPY must fail, while WHITENESS needs neither source
    // nor brush.
    EXPECT_FALSE(PatBlt(dst.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(PatBlt(dst.dc, 0, 0, 2, 2, WHITENESS));
    EXPECT_EQ(GetPixel(dst.dc, 1, 1), RGB(255, 255, 255));
}

TEST_F(Blits, MonochromeOntoColourTakesTheTextAndBackgroundColours)
{
    HDC mono = CreateCompatibleDC(nullptr);
    // The new DC still holds its 1x1 monochrome bitmap, so a bitmap compatible with it has one bit
    // per pixel.
    HBITMAP bits = CreateCompatibleBitmap(mono, 2, 1);
    HGDIOBJ previous = SelectObject(mono, bits);
    // One bit can answer only black or white, so the near-white and near-black colours asked for
    // come back as the pure ones.
    EXPECT_EQ(SetPixel(mono, 0, 0, RGB(250, 250, 250)), RGB(255, 255, 255));
    EXPECT_EQ(SetPixel(mono, 1, 0, RGB(10, 0, 0)), RGB(0, 0, 0));

    test::MemoryDc dst(px::Format::Xrgb8888, 2, 1);
    // These are set on the destination, whose colours decide the result: white source pixels take
    // its background colour and black ones its text colour.
    SetTextColor(dst.dc, RGB(255, 0, 0));
    SetBkColor(dst.dc, RGB(0, 0, 255));
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 2, 1, mono, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dst.dc, 1, 0), RGB(255, 0, 0));
    SelectObject(mono, previous);
    DeleteObject(bits);
    DeleteDC(mono);
}

TEST_F(Blits, SetDIBitsToDeviceReadsBottomUpRows)
{
    test::MemoryDc dst(px::Format::Rgb565, 2, 2);
    dst.fill(RGB(0, 0, 0), 2, 2);
    test::DibInfo info = test::dib_info(px::Format::Xrgb8888, 2, 2);
    info.header.biHeight = 2; // bottom-up
    // The first two values are the bottom row, so they must appear at y = 1. Two 32-bit pixels
    // fill whole DWORDs, so the rows need no padding.
    const uint32_t rows[] = { 0x0000FF, 0xFFFFFF, /* top: */ 0xFF0000, 0x00FF00 };
    EXPECT_EQ(SetDIBitsToDevice(dst.dc, 0, 0, 2, 2, 0, 0, 0, 2, rows, reinterpret_cast<const BITMAPINFO*>(&info),
                                DIB_RGB_COLORS),
              2);
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dst.dc, 1, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dst.dc, 0, 1), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dst.dc, 1, 1), RGB(255, 255, 255));
}

}
