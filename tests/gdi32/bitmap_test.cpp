// Bitmaps the program makes: DIB sections from headers good and bad, their colour tables,
// and compatible bitmaps in the format of what a DC draws on.
#include "gdi32/gdi_internal.h"
#include "gdi32/gdi_test_util.h"

#include <gtest/gtest.h>

namespace {

// The spoil function edits a header that starts out valid, in place, so each row differs from a
// good request by one defect. Lambdas without captures convert to the plain function pointer held
// here.
struct DibRefusal {
    const char* name;
    void (*spoil)(test::DibInfo& info);
};

// GoogleTest finds this by argument-dependent lookup. Without it a failing row would be printed as
// raw bytes, mostly pointer values.
void PrintTo(const DibRefusal& c, std::ostream* out) { *out << c.name; }

class CreateDIBSectionRefusal : public testing::TestWithParam<DibRefusal> {
protected:
    // As a fixture member this is built before the test body and destroyed after it, so it
    // outlives the DCs and bitmaps the body makes.
    test::CleanPlatform platform;
};

TEST_P(CreateDIBSectionRefusal, ReturnsNullAndNoBits)
{
    test::DibInfo info = test::dib_info(px::Format::Rgb565, 4, 4);
    GetParam().spoil(info);
    // Starts as a non-null address, so the null check at the end proves that the refused call
    // cleared the output.
    void* bits = &info;
    // Clears the thread's error, so a code left by an earlier call cannot satisfy the check below.
    SetLastError(0);
    EXPECT_EQ(CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0),
              nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(bits, nullptr);
}

void set_masks(test::DibInfo& info, DWORD red, DWORD green, DWORD blue)
{
    // For a 16-bit BI_BITFIELDS header the masks take the place of the first three colour table
    // entries, in the order red, green, blue.
    const DWORD masks[3] = { red, green, blue };
    std::memcpy(info.colors, masks, sizeof masks);
}

// The odd_masks row splits 16 bits as 4+8+4 with no gap or overlap, so it is refused only for
// being neither 5-6-5 nor 5-5-5. The four_bits row also sets BI_RGB, which leaves the depth as its
// one defect. Row names become test names, so they hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Headers, CreateDIBSectionRefusal, testing::Values(
    DibRefusal { "short_header", [](test::DibInfo& i) { i.header.biSize = 12; } },
    DibRefusal { "zero_width", [](test::DibInfo& i) { i.header.biWidth = 0; } },
    DibRefusal { "zero_height", [](test::DibInfo& i) { i.header.biHeight = 0; } },
    DibRefusal { "two_planes", [](test::DibInfo& i) { i.header.biPlanes = 2; } },
    DibRefusal { "four_bits", [](test::DibInfo& i) { i.header.biBitCount = 4; i.header.biCompression = BI_RGB; } },
    DibRefusal { "rle8", [](test::DibInfo& i) { i.header.biBitCount = 8; i.header.biCompression = BI_RLE8; } },
    DibRefusal { "odd_masks", [](test::DibInfo& i) { set_masks(i, 0xF000, 0x0FF0, 0x000F); } },
    DibRefusal { "masks_for_24_bits", [](test::DibInfo& i) { i.header.biBitCount = 24; } }),
    [](const auto& row) { return std::string(row.param.name); });

class Bitmaps : public testing::Test {
protected:
    test::CleanPlatform platform;
};

TEST_F(Bitmaps, DibSectionsHonourTheirHeader)
{
    struct Row { const char* name; px::Format format; bool bottom_up; };
    const Row rows[] = {
        { "8 bits", px::Format::Index8, false }, { "5-5-5", px::Format::Rgb555, true },
        { "5-6-5", px::Format::Rgb565, false }, { "24 bits", px::Format::Rgb888, true },
        { "32 bits", px::Format::Xrgb8888, false },
    };
    for (const Row& row : rows) {
        test::DibInfo info = test::dib_info(row.format, 3, 5);
        // A positive height asks for bottom-up rows. The other rows keep the height that dib_info
        // wrote.
        if (row.bottom_up)
            info.header.biHeight = 5;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                                          nullptr, 0);
        ASSERT_NE(bitmap, nullptr) << row.name;
        DIBSECTION ds {};
        // A returned count equal to the whole DIBSECTION shows that the header and mask fields
        // read below were filled in, not just the leading BITMAP.
        ASSERT_EQ(GetObjectA(bitmap, sizeof ds, &ds), int(sizeof ds)) << row.name;
        EXPECT_EQ(ds.dsBm.bmBits, bits) << row.name;
        EXPECT_EQ(ds.dsBm.bmWidth, 3) << row.name;
        EXPECT_EQ(ds.dsBm.bmHeight, 5) << row.name;
        EXPECT_EQ(ds.dsBm.bmBitsPixel, px::bits_per_pixel(row.format)) << row.name;
        // Rows are padded to whole DWORDs. Three pixels of 8 bits are 24 bits, (24 + 31) / 32 * 4
        // = 4 bytes; at 16 bits they take 8 bytes, and at 24 or 32 bits 12.
        EXPECT_EQ(ds.dsBm.bmWidthBytes, (3 * px::bits_per_pixel(row.format) + 31) / 32 * 4) << row.name;
        EXPECT_EQ(ds.dsBmih.biCompression, info.header.biCompression) << row.name;
        EXPECT_EQ(ds.dsBmih.biHeight, -5) << row.name; // kept top-down whatever was asked
        if (row.format == px::Format::Rgb565) {
            EXPECT_EQ(ds.dsBitfields[0], 0xF800u);
            EXPECT_EQ(ds.dsBitfields[1], 0x07E0u);
            EXPECT_EQ(ds.dsBitfields[2], 0x001Fu);
        }
        EXPECT_EQ(static_cast<const uint8_t*>(bits)[0], 0) << row.name; // new memory is zeroed
        // The pixel memory belongs to the section, so this has to come after the last read through
        // bits.
        DeleteObject(bitmap);
    }
}

TEST_F(Bitmaps, EightBitDibsMatchColoursInTheirOwnTable)
{
    test::DibInfo info = test::dib_info(px::Format::Index8, 2, 1);
    // Limits the table to the two entries set below, so 0 and 1 are the only indices a match may
    // give.
    info.header.biClrUsed = 2;
    info.colors[0] = { 0, 0, 0, 0 };
    info.colors[1] = { 0x30, 0x20, 0x10, 0 }; // RGB(0x10, 0x20, 0x30)
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                                      nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    test::MemoryDc src(px::Format::Xrgb8888, 2, 1);
    // Neither source colour is in the table. This one is off entry 1 by 4, 4 and 3 and goes to
    // index 1; the next, (5, 0, 9), lies nearer to black and goes to index 0.
    SetPixel(src.dc, 0, 0, RGB(0x14, 0x1C, 0x33));
    SetPixel(src.dc, 1, 0, RGB(0x05, 0x00, 0x09));
    ASSERT_TRUE(BitBlt(dc, 0, 0, 2, 1, src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(static_cast<const uint8_t*>(bits)[0], 1);
    EXPECT_EQ(static_cast<const uint8_t*>(bits)[1], 0);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0x10, 0x20, 0x30));
    // A bitmap must be out of the DC before DeleteObject can delete it.
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

TEST_F(Bitmaps, CompatibleBitmapsTakeTheFormatTheDcDrawsOn)
{
    // Two rows of 8 bytes, each holding four 16-bit pixels, which is the pitch given to the
    // canvas.
    std::vector<uint8_t> memory(8 * 2, 0);
    px::Canvas canvas { memory.data(), 8, 4, 2, px::Format::Rgb555, nullptr };
    HDC surface = gdi::create_canvas_dc(&canvas, { 0, 0 }, {}, gdi::CanvasOwner::Surface);
    test::MemoryDc memory_dc(px::Format::Rgb888, 1, 1);
    HDC fresh = CreateCompatibleDC(nullptr); // holds the 1x1 monochrome bitmap

    struct Row { const char* name; HDC dc; int width, height; LONG expected_width; WORD bits; };
    // The 5x2 request is larger than the canvas and the 1x1 bitmaps, so the size must come from
    // the arguments and only the format from the DC. A 5-5-5 surface reports 16 bits, its unused
    // bit included.
    const Row rows[] = {
        { "surface", surface, 5, 2, 5, 16 },
        { "memory DC with a DIB", memory_dc.dc, 5, 2, 5, 24 },
        { "fresh memory DC", fresh, 5, 2, 5, 1 },
        { "zero width", surface, 0, 7, 1, 1 }, // the documented 1x1 monochrome bitmap
    };
    for (const Row& row : rows) {
        HBITMAP bitmap = CreateCompatibleBitmap(row.dc, row.width, row.height);
        ASSERT_NE(bitmap, nullptr) << row.name;
        BITMAP bm {};
        GetObjectA(bitmap, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, row.expected_width) << row.name;
        EXPECT_EQ(bm.bmBitsPixel, row.bits) << row.name;
        EXPECT_EQ(bm.bmBits, nullptr) << row.name;
        EXPECT_TRUE(DeleteObject(bitmap)) << row.name;
    }
    DeleteDC(fresh);
    gdi::delete_canvas_dc(surface);
}

TEST_F(Bitmaps, MemoryDcsAnswerForTheDisplay)
{
    rt::MachineConfig machine = rt::default_machine();
    machine.desktop = { 640, 480, 8, 60 };
    test::CleanPlatform eight_bits(machine);
    // The new DC holds only a 1x1 monochrome bitmap, yet the answers below must describe the
    // 640x480 desktop, with 2^8 = 256 palette entries.
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 640);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 480);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 8);
    EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), 256);
    EXPECT_NE(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
    DeleteDC(dc);
}

}
