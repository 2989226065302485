/*
 * Checks decode_bmp against small BMP files put together in memory, and read_bmp_file against
 * paths to regular files, folders, a FIFO and a device. A case holds a BmpFile description;
 * build() turns it into bytes, which go to write_seed and then to the decoder. Good cases compare
 * format, size, row layout, pixels and palette with a picture written out by hand. Bad cases start
 * from one valid 2x2 file, damage it in the description, and expect a given error together with an
 * emptied result. The path cases get a temporary folder of their own, made before the test and
 * removed after it.
 */
#include "gdi32/bmp_reader.h"

#include "gdi32/bmp_builder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace {

using gdi::BmpError;
using test::BmpFile;

// Values of the compression field in the BMP info header. The JPEG and PNG ones appear only in
// cases that must be refused as Unsupported.
constexpr uint32_t bi_rle8 = 1, bi_rle4 = 2, bi_bitfields = 3, bi_jpeg = 4, bi_png = 5;

// With SKELVANE_BMP_CORPUS set to a folder, every file these tests build is also written
// there: that is how fuzz/corpus/bmp is made.
void write_seed(const std::string& name, const std::vector<uint8_t>& bytes)
{
    // An ordinary run leaves the variable unset, gets null here and writes nothing. When it is
    // set, the folder must already exist, because ofstream creates the file but not the directory.
    const char* folder = std::getenv("SKELVANE_BMP_CORPUS");
    if (!folder)
        return;
    std::ofstream(std::string(folder) + "/" + name + ".bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A decoded pixel as one number: the index for Index8, the stored value for 16 bits, and
// 0xXXRRGGBB for 24 and 32 bits.
uint32_t pixel_at(const gdi::DecodedBitmap& bitmap, int x, int y)
{
    // Rows are pitch bytes apart, not width pixels apart, since a row may end in padding. Row 0 is
    // the top of the picture whichever way the file stored it.
    const uint8_t* p = bitmap.pixels.data() + y * bitmap.pitch;
    switch (bitmap.format) {
    case px::Format::Index8: return p[x];
    case px::Format::Rgb555:
    case px::Format::Rgb565: return p[2 * x] | p[2 * x + 1] << 8;
    // Bytes lie blue, green, red, so the lowest address lands in the lowest bits: 03 02 01 reads
    // as 0x010203.
    case px::Format::Rgb888: return p[3 * x] | p[3 * x + 1] << 8 | p[3 * x + 2] << 16;
    case px::Format::Xrgb8888:
        // The fourth byte is widened to uint32_t before the shift, because 0x80 << 24 in a plain
        // int would run into the sign bit. Bytes 33 22 11 80 read as 0x80112233.
        return p[4 * x] | p[4 * x + 1] << 8 | p[4 * x + 2] << 16 | uint32_t { p[4 * x + 3] } << 24;
    }
    // Reached only if the format is none of the values listed above.
    return 0;
}

const std::vector<uint32_t> two_colors = { 0x000000, 0xFFFFFF };
// Four different values, none of them zero, so a swapped or zeroed entry shows in the palette
// comparison.
const std::vector<uint32_t> four_colors = { 0x102030, 0xFF0000, 0x00FF00, 0x0000FF };

// One file and the picture it must decode to. Tracing core_1bpp: the stored rows are B0 and then
// 48, and bits are taken from the top, so B0 = 10110000 gives 1 0 1 1 0 for five pixels. The
// height is positive, so that first stored row is the bottom one and stands second in picture.
struct GoodCase {
    const char* name;
    // Fields that a case does not name keep the defaults of BmpFile.
    BmpFile file;
    px::Format format;
    // The decoded size, with height always positive: a file height of -2 marks rows stored top
    // down and is expected here as 2.
    int width, height;
    // Must hold width * height entries, as the test indexes it without a bounds check.
    std::vector<uint32_t> picture; // top row first, as pixel_at reads them
    // Left empty for the 16, 24 and 32 bit cases, which then must report a palette of zero
    // entries.
    std::vector<uint32_t> palette {};
};

// googletest finds PrintTo by argument lookup and uses it to show the parameter, so a failure
// names the case instead of dumping the bytes of the struct.
void PrintTo(const GoodCase& c, std::ostream* out) { *out << c.name; }

class BmpDecode : public testing::TestWithParam<GoodCase> {};

// The size and layout checks are ASSERTs because the loops further down index by them; a wrong
// pixel or colour is only an EXPECT, so one run lists each mismatch.
TEST_P(BmpDecode, GivesTheIntendedPicture)
{
    const GoodCase& c = GetParam();
    std::vector<uint8_t> bytes = c.file.build();
    // Written before decoding, so the seed is there even when the decoder then fails on it.
    write_seed(c.name, bytes);

    gdi::DecodedBitmap bitmap;
    ASSERT_EQ(gdi::decode_bmp(bytes.data(), bytes.size(), bitmap), BmpError::None);
    ASSERT_EQ(bitmap.format, c.format);
    ASSERT_EQ(bitmap.width, c.width);
    ASSERT_EQ(bitmap.height, c.height);
    // This is the depth of the file, not of the decoded pixels: a 1-bit file comes out as Index8,
    // one byte per pixel, and must still report 1.
    EXPECT_EQ(bitmap.file_bits_per_pixel, c.file.bits);
    // Decoded rows are padded to four bytes: five Index8 pixels need a pitch of at least 8.
    EXPECT_EQ(bitmap.pitch % 4, 0);
    // Together with the buffer size checked next, this keeps pixel_at inside the buffer for each x
    // below width and y below height.
    ASSERT_GE(bitmap.pitch, c.width * px::bytes_per_pixel(c.format));
    ASSERT_EQ(bitmap.pixels.size(), static_cast<size_t>(bitmap.pitch * bitmap.height));
    // picture is one flat list, row after row: in a picture five wide, x = 1, y = 1 is entry 1 * 5
    // + 1 = 6.
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            EXPECT_EQ(pixel_at(bitmap, x, y), c.picture[y * c.width + x]) << "at " << x << "," << y;

    // The count is what the table can really use, not simply what the header claims:
    // info_1bpp_colors_used_past_full says 300 colours at one bit per pixel and must come out as
    // 2.
    ASSERT_EQ(bitmap.palette_count, static_cast<int>(c.palette.size()));
    EXPECT_EQ(bitmap.palette.count, bitmap.palette_count);
    for (size_t i = 0; i < c.palette.size(); ++i)
        EXPECT_EQ(bitmap.palette.colors[i], c.palette[i]) << "entry " << i;
}

// Each file is a few pixels whose bytes are spelled out, bottom row first unless the
// height is negative; the picture is what the eye should see, top row first.
INSTANTIATE_TEST_SUITE_P(Files, BmpDecode, testing::Values(
    GoodCase { "core_1bpp",
        { .header_size = 12, .width = 5, .height = 2, .bits = 1, .palette = two_colors,
          .pixels = { 0xB0, 0, 0, 0,     // 1 0 1 1 0, the bottom row
                      0x48, 0, 0, 0 } }, // 0 1 0 0 1
        px::Format::Index8, 5, 2, { 0, 1, 0, 0, 1,
                                    1, 0, 1, 1, 0 }, two_colors },
    GoodCase { "core_24bpp",
        { .header_size = 12, .width = 2, .height = 1, .bits = 24,
          .pixels = { 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0 } },
        px::Format::Rgb888, 2, 1, { 0x030201, 0x060504 } },
    GoodCase { "info_4bpp_top_down_short_palette",
        { .width = 3, .height = -2, .bits = 4, .colors_used = 4, .palette = four_colors,
          .pixels = { 0x12, 0x30, 0, 0,     // 1 2 3, the top row
                      0x30, 0x90, 0, 0 } }, // 3 0 9: 9 is past the table
        px::Format::Index8, 3, 2, { 1, 2, 3,
                                    3, 0, 0 }, four_colors },
    GoodCase { "info_1bpp_colors_used_past_full",
        { .width = 2, .height = 1, .bits = 1, .colors_used = 300, .palette = two_colors,
          .pixels = { 0x40, 0, 0, 0 } },
        px::Format::Index8, 2, 1, { 0, 1 }, two_colors },
    GoodCase { "info_8bpp_gap_and_zero_file_size",
        { .file_size = 0, .width = 3, .height = 2, .bits = 8, .colors_used = 3,
          .palette = { 0x0000FF, 0x00FF00, 0xFF0000 }, .gap = 6,
          .pixels = { 2, 1, 0, 0,
                      0, 1, 2, 0 } },
        px::Format::Index8, 3, 2, { 0, 1, 2,
                                    2, 1, 0 }, { 0x0000FF, 0x00FF00, 0xFF0000 } },
    GoodCase { "info_16bpp_rgb_is_555",
        { .width = 2, .height = 1, .bits = 16, .pixels = { 0x00, 0x7C, 0x1F, 0x00 } },
        px::Format::Rgb555, 2, 1, { 0x7C00, 0x001F } },
    GoodCase { "info_24bpp_top_down",
        { .width = 2, .height = -2, .bits = 24,
          .pixels = { 0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0, 0,
                      0x99, 0x88, 0x77, 0xCC, 0xBB, 0xAA, 0, 0 } },
        px::Format::Rgb888, 2, 2, { 0x112233, 0x445566,
                                    0x778899, 0xAABBCC } },
    GoodCase { "info_24bpp_last_row_unpadded",
        { .width = 1, .height = 2, .bits = 24,
          .pixels = { 0x03, 0x02, 0x01, 0,
                      0x06, 0x05, 0x04 } },
        px::Format::Rgb888, 1, 2, { 0x040506,
                                    0x010203 } },
    GoodCase { "info_32bpp_rgb_keeps_the_fourth_byte",
        { .width = 2, .height = 1, .bits = 32,
          .pixels = { 0x33, 0x22, 0x11, 0x80, 0x66, 0x55, 0x44, 0x00 } },
        px::Format::Xrgb8888, 2, 1, { 0x80112233, 0x00445566 } },
    GoodCase { "info_16bpp_bitfields_565",
        { .width = 2, .height = 1, .bits = 16, .compression = bi_bitfields,
          .masks = { 0xF800, 0x07E0, 0x001F }, .pixels = { 0x00, 0xF8, 0xE0, 0x07 } },
        px::Format::Rgb565, 2, 1, { 0xF800, 0x07E0 } },
    GoodCase { "info_16bpp_bitfields_555",
        { .width = 1, .height = 1, .bits = 16, .compression = bi_bitfields,
          .masks = { 0x7C00, 0x03E0, 0x001F }, .pixels = { 0xE0, 0x03, 0, 0 } },
        px::Format::Rgb555, 1, 1, { 0x03E0 } },
    GoodCase { "info_16bpp_bitfields_444_converted",
        { .width = 2, .height = 1, .bits = 16, .compression = bi_bitfields,
          .masks = { 0x0F00, 0x00F0, 0x000F }, .pixels = { 0x00, 0x0F, 0x87, 0x00 } },
        px::Format::Xrgb8888, 2, 1, { 0xFF0000, 0x008877 } },
    GoodCase { "info_32bpp_bitfields_red_low_converted",
        { .width = 1, .height = 1, .bits = 32, .compression = bi_bitfields,
          .masks = { 0x0000FF, 0x00FF00, 0xFF0000 }, .pixels = { 0x11, 0x22, 0x33, 0xAA } },
        px::Format::Xrgb8888, 1, 1, { 0x112233 } },
    GoodCase { "v2_16bpp_masks_in_header",
        { .header_size = 52, .width = 1, .height = 1, .bits = 16, .compression = bi_bitfields,
          .masks = { 0xF800, 0x07E0, 0x001F }, .pixels = { 0x1F, 0x00, 0, 0 } },
        px::Format::Rgb565, 1, 1, { 0x001F } },
    GoodCase { "v3_32bpp_10_10_10_converted",
        { .header_size = 56, .width = 1, .height = 1, .bits = 32, .compression = bi_bitfields,
          .masks = { 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000 },
          .pixels = { 0x00, 0x00, 0xF8, 0xFF } }, // alpha 3, red 0x3FF, green 0x200, blue 0
        px::Format::Xrgb8888, 1, 1, { 0x00FF8000 } },
    GoodCase { "v4_8bpp",
        { .header_size = 108, .width = 2, .height = 1, .bits = 8, .colors_used = 2,
          .palette = two_colors, .pixels = { 1, 0, 0, 0 } },
        px::Format::Index8, 2, 1, { 1, 0 }, two_colors },
    GoodCase { "v5_32bpp_bitfields_8888_kept",
        { .header_size = 124, .width = 1, .height = -1, .bits = 32, .compression = bi_bitfields,
          .masks = { 0xFF0000, 0x00FF00, 0x0000FF }, .pixels = { 0x33, 0x22, 0x11, 0x7F } },
        px::Format::Xrgb8888, 1, 1, { 0x7F112233 } },
    GoodCase { "rle8_runs_absolute_delta",
        { .width = 4, .height = 3, .bits = 8, .compression = bi_rle8, .colors_used = 4,
          .palette = four_colors,
          .pixels = { 0x03, 0x01,                   // three of 1
                      0x00, 0x00,                   // end of line
                      0x00, 0x03, 2, 3, 1, 0x00,    // absolute 2 3 1, padded to a word
                      0x01, 0x02,                   // one of 2
                      0x00, 0x00,                   // end of line
                      0x00, 0x02, 0x02, 0x00,       // delta: two to the right
                      0x02, 0x03,                   // two of 3
                      0x00, 0x01 } },               // end of bitmap
        px::Format::Index8, 4, 3, { 0, 0, 3, 3,
                                    2, 3, 1, 2,
                                    1, 1, 1, 0 }, four_colors },
    GoodCase { "rle8_delta_up_two_rows",
        { .width = 2, .height = 3, .bits = 8, .compression = bi_rle8, .colors_used = 4,
          .palette = four_colors,
          .pixels = { 0x01, 0x01,                   // one of 1
                      0x00, 0x02, 0x00, 0x02,       // delta: two rows up
                      0x01, 0x02,                   // one of 2
                      0x00, 0x01 } },               // end of bitmap
        px::Format::Index8, 2, 3, { 0, 2,
                                    0, 0,
                                    1, 0 }, four_colors },
    GoodCase { "rle8_missing_end_keeps_what_was_decoded",
        { .width = 3, .height = 2, .bits = 8, .compression = bi_rle8, .colors_used = 4,
          .palette = four_colors,
          .pixels = { 0x02, 0x01,                   // two of 1
                      0x00, 0x00,                   // end of line
                      0x00, 0x03, 0x02 } },         // absolute run of 3, cut after one
        px::Format::Index8, 3, 2, { 0, 0, 0,
                                    1, 1, 0 }, four_colors },
    // Row padding written as pixels, as some encoders do, is dropped.
    GoodCase { "rle8_past_the_right_edge_dropped",
        { .width = 3, .height = 2, .bits = 8, .compression = bi_rle8, .colors_used = 4,
          .palette = four_colors,
          .pixels = { 0x02, 0x01,                   // two of 1
                      0x02, 0x03,                   // two of 3, the second past the edge
                      0x00, 0x00,                   // end of line
                      0x01, 0x02,                   // one of 2
                      0x00, 0x03, 1, 1, 1, 0x00,    // absolute 1 1 1, the third past the edge
                      0x00, 0x02, 0x05, 0x00,       // delta: five to the right, past the edge
                      0x00, 0x00,                   // end of line, ending the top row
                      0x00, 0x01 } },               // end of bitmap
        px::Format::Index8, 3, 2, { 2, 1, 1,
                                    1, 1, 3 }, four_colors },
    GoodCase { "rle4_past_the_right_edge_dropped",
        { .width = 3, .height = 1, .bits = 4, .compression = bi_rle4, .colors_used = 4,
          .palette = four_colors,
          .pixels = { 0x04, 0x12,                   // 1 2 1 2, the last past the edge
                      0x00, 0x01 } },               // end of bitmap
        px::Format::Index8, 3, 1, { 1, 2, 1 }, four_colors },
    GoodCase { "rle4_runs_and_padded_absolute",
        { .width = 5, .height = 2, .bits = 4, .compression = bi_rle4, .colors_used = 4,
          .palette = four_colors,
          .pixels = { 0x05, 0x12,                   // five alternating: 1 2 1 2 1
                      0x00, 0x00,                   // end of line
                      0x00, 0x05, 0x12, 0x30, 0x10, 0x00, // absolute 1 2 3 0 1, padded
                      0x00, 0x01 } },               // end of bitmap
        px::Format::Index8, 5, 2, { 1, 2, 3, 0, 1,
                                    1, 2, 1, 2, 1 }, four_colors }),
    [](const auto& row) { return std::string(row.param.name); });

// One way to break valid_file() and the error it must give. The expected code also fixes which
// check wins when several could fail: pixels_over_the_bound claims 8193 x 8192 pixels with only
// eight bytes of data, and must be TooLarge rather than Truncated.
struct BadCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; what they
    // need must come from constants or from the file they are handed.
    void (*damage)(BmpFile&);
    BmpError expected;
};

void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }

// A valid 2x2 8-bit file for each case to break.
BmpFile valid_file()
{
    // Each 8-bit row is two pixels and two bytes of padding. The last row may lack its padding, so
    // six bytes are the least that decodes, and pixels_one_byte_short supplies five. Naming two
    // colours matters as well: with colors_used at 0, or with a 12-byte header that has no such
    // field, an 8-bit file is taken to have 256 entries, which is how the palette cases get their
    // errors.
    return { .width = 2, .height = 2, .bits = 8, .colors_used = 2, .palette = two_colors,
             .pixels = { 0, 1, 0, 0,
                         1, 0, 0, 0 } };
}

// Turns the valid file into a 16-bit one with colour masks. The size and pixel bytes can stay: two
// 16-bit pixels fill a four-byte row exactly, so the same eight bytes still make two whole rows
// and the masks are what is left to refuse.
void make_16bpp_bitfields(BmpFile& f, std::vector<uint32_t> masks)
{
    // A case that wants another depth must set it after this call, as bitfields_at_24_bits does;
    // set before, it would be overwritten here.
    f.bits = 16;
    f.compression = bi_bitfields;
    f.colors_used = 0;
    // The base file carries a two-colour table, which is dropped along with its count.
    f.palette = {};
    // The list may be empty: masks_missing and v5_masks_zero both pass none, one with the short
    // header and one with a 124-byte header, and both expect BadMasks.
    f.masks = std::move(masks);
}

// Replaces the pixels with an RLE stream. A pair n, v with n above 0 is a run; 0 0 ends the line,
// 0 1 ends the bitmap, 0 2 dx dy moves right and up, and 0 n with n of 3 or more is followed by n
// literal pixels. Rows count from the bottom, so in the two-row file 0 0 0 0 leaves the position
// just above the top row. Ending the bitmap there is accepted, while a run or a third end of line
// is BadRle.
void make_rle(BmpFile& f, uint32_t compression, std::vector<uint8_t> stream)
{
    f.compression = compression;
    // The depth has to agree with the compression, 4 bits for RLE4 and 8 for RLE8, or the header
    // is refused before the stream matters.
    f.bits = compression == bi_rle4 ? 4 : 8;
    f.pixels = std::move(stream);
}

class BmpRefuse : public testing::TestWithParam<BadCase> {};

// Refusing a file takes more than the right error: the caller's bitmap must also come back empty,
// whatever it held before.
TEST_P(BmpRefuse, WithTheExpectedError)
{
    const BadCase& c = GetParam();
    BmpFile file = valid_file();
    // The damage is done to the description, before build(), so the bad value ends up in the bytes
    // that the decoder reads.
    c.damage(file);
    std::vector<uint8_t> bytes = file.build();
    // The prefix keeps refused files apart from the decodable ones in the seed folder.
    write_seed(std::string("bad_") + c.name, bytes);

    gdi::DecodedBitmap bitmap;
    // Stands for an earlier result. A decoder that returned its error without resetting the bitmap
    // would leave the 99 and the 16 bytes in place and fail the two checks at the end.
    bitmap.width = 99;
    bitmap.pixels.assign(16, 0xFF);
    // Not an ASSERT, so the emptied result is still checked when the error is a different one.
    EXPECT_EQ(gdi::decode_bmp(bytes.data(), bytes.size(), bitmap), c.expected);
    EXPECT_EQ(bitmap.width, 0);
    EXPECT_TRUE(bitmap.pixels.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, BmpRefuse, testing::Values(
    BadCase { "empty", [](BmpFile& f) { f.cut_at = 0; }, BmpError::NotBmp },
    BadCase { "not_bm", [](BmpFile& f) { f.signature = "BA"; }, BmpError::NotBmp },
    BadCase { "cut_in_file_header", [](BmpFile& f) { f.cut_at = 10; }, BmpError::Truncated },
    BadCase { "cut_in_info_header", [](BmpFile& f) { f.cut_at = 30; }, BmpError::Truncated },
    BadCase { "header_size_41", [](BmpFile& f) { f.header_size = 41; }, BmpError::BadHeader },
    BadCase { "header_size_64_os2", [](BmpFile& f) { f.header_size = 64; }, BmpError::BadHeader },
    BadCase { "header_size_100", [](BmpFile& f) { f.header_size = 100; }, BmpError::BadHeader },
    BadCase { "header_size_125", [](BmpFile& f) { f.header_size = 125; }, BmpError::BadHeader },
    BadCase { "zero_width", [](BmpFile& f) { f.width = 0; }, BmpError::BadHeader },
    BadCase { "zero_height", [](BmpFile& f) { f.height = 0; }, BmpError::BadHeader },
    BadCase { "core_zero_height", [](BmpFile& f) { f.header_size = 12; f.height = 0; }, BmpError::BadHeader },
    BadCase { "negative_width", [](BmpFile& f) { f.width = -2; }, BmpError::BadHeader },
    BadCase { "int_min_height", [](BmpFile& f) { f.height = INT_MIN; }, BmpError::BadHeader },
    BadCase { "two_planes", [](BmpFile& f) { f.planes = 2; }, BmpError::BadHeader },
    BadCase { "seven_bits", [](BmpFile& f) { f.bits = 7; }, BmpError::BadHeader },
    BadCase { "row_size_over_32_bits", [](BmpFile& f) { f.width = INT_MAX; f.height = 1; f.bits = 32; }, BmpError::TooLarge },
    BadCase { "pixels_over_the_bound", [](BmpFile& f) { f.width = 8193; f.height = -8192; }, BmpError::TooLarge },
    BadCase { "offset_past_end", [](BmpFile& f) { f.pixel_offset = 10000; }, BmpError::Truncated },
    BadCase { "offset_inside_header", [](BmpFile& f) { f.bits = 24; f.palette = {}; f.pixel_offset = 30; }, BmpError::BadHeader },
    BadCase { "palette_past_file", [](BmpFile& f) { f.colors_used = 0; f.pixel_offset = 14 + 40 + 1024; }, BmpError::BadPalette },
    BadCase { "palette_past_offset", [](BmpFile& f) { f.colors_used = 16; }, BmpError::BadPalette },
    BadCase { "core_palette_past_offset", [](BmpFile& f) { f.header_size = 12; }, BmpError::BadPalette },
    BadCase { "jpeg", [](BmpFile& f) { f.compression = bi_jpeg; }, BmpError::Unsupported },
    BadCase { "png", [](BmpFile& f) { f.compression = bi_png; }, BmpError::Unsupported },
    BadCase { "compression_77", [](BmpFile& f) { f.compression = 77; }, BmpError::Unsupported },
    BadCase { "bitfields_at_8_bits", [](BmpFile& f) { f.compression = bi_bitfields; }, BmpError::BadHeader },
    BadCase { "bitfields_at_24_bits", [](BmpFile& f) { make_16bpp_bitfields(f, { 0xFF0000, 0xFF00, 0xFF }); f.bits = 24; }, BmpError::BadHeader },
    BadCase { "rle8_at_4_bits", [](BmpFile& f) { f.compression = bi_rle8; f.bits = 4; }, BmpError::BadHeader },
    BadCase { "rle4_at_8_bits", [](BmpFile& f) { f.compression = bi_rle4; }, BmpError::BadHeader },
    BadCase { "rle_top_down", [](BmpFile& f) { make_rle(f, bi_rle8, { 0, 1 }); f.height = -2; }, BmpError::BadHeader },
    BadCase { "zero_mask", [](BmpFile& f) { make_16bpp_bitfields(f, { 0xF800, 0, 0x1F }); }, BmpError::BadMasks },
    BadCase { "overlapping_masks", [](BmpFile& f) { make_16bpp_bitfields(f, { 0xF800, 0x0FE0, 0x1F }); }, BmpError::BadMasks },
    BadCase { "split_mask", [](BmpFile& f) { make_16bpp_bitfields(f, { 0xF800, 0x0660, 0x1F }); }, BmpError::BadMasks },
    BadCase { "mask_past_16_bits", [](BmpFile& f) { make_16bpp_bitfields(f, { 0x1F0000, 0x7E0, 0x1F }); }, BmpError::BadMasks },
    BadCase { "masks_missing", [](BmpFile& f) { make_16bpp_bitfields(f, {}); }, BmpError::BadMasks },
    BadCase { "v5_masks_zero", [](BmpFile& f) { make_16bpp_bitfields(f, {}); f.header_size = 124; }, BmpError::BadMasks },
    BadCase { "pixels_one_byte_short", [](BmpFile& f) { f.pixels = { 0, 1, 0, 0, 1 }; }, BmpError::Truncated },
    BadCase { "rle_delta_past_top", [](BmpFile& f) { make_rle(f, bi_rle8, { 0, 2, 0, 3 }); }, BmpError::BadRle },
    BadCase { "rle_run_past_top", [](BmpFile& f) { make_rle(f, bi_rle8, { 0, 0, 0, 0, 1, 1 }); }, BmpError::BadRle },
    BadCase { "rle_absolute_past_top", [](BmpFile& f) { make_rle(f, bi_rle8, { 0, 2, 0, 2, 0, 3, 1, 1, 1, 0 }); }, BmpError::BadRle },
    BadCase { "rle_end_of_line_past_top", [](BmpFile& f) { make_rle(f, bi_rle8, { 0, 0, 0, 0, 0, 0 }); }, BmpError::BadRle },
    BadCase { "rle4_run_past_top", [](BmpFile& f) { make_rle(f, bi_rle4, { 0, 0, 0, 0, 1, 0x12 }); }, BmpError::BadRle }),
    [](const auto& row) { return std::string(row.param.name); });

// Tests both sides of the pixel limit with the same few bytes of file, since an RLE picture may
// end without describing its pixels.
TEST(BmpDecodeBound, TakesTheLargestPictureAndNoLarger)
{
    // RLE lets a few bytes describe the largest picture: an end-of-bitmap alone.
    BmpFile file = valid_file();
    // Only the end-of-bitmap code. An uncompressed file of this size would need 64 MiB of pixel
    // data to get past the Truncated check.
    make_rle(file, bi_rle8, { 0, 1 });
    // 8192 * 8192 = 67108864 pixels, which must be exactly max_bmp_pixels and still be accepted.
    file.width = 8192;
    file.height = 8192;
    std::vector<uint8_t> bytes = file.build();
    gdi::DecodedBitmap bitmap;
    ASSERT_EQ(gdi::decode_bmp(bytes.data(), bytes.size(), bitmap), BmpError::None);
    // Widened before multiplying, so a wrong and very large size is compared as it is instead of
    // overflowing int.
    EXPECT_EQ(int64_t { bitmap.width } * bitmap.height, gdi::max_bmp_pixels);

    // One more column adds 8192 pixels, giving 67117056, just over the limit. The rest of the file
    // stays as it was, so the width alone causes the refusal.
    file.width = 8193;
    bytes = file.build();
    EXPECT_EQ(gdi::decode_bmp(bytes.data(), bytes.size(), bitmap), BmpError::TooLarge);
}

// One path and the result of reading it.
struct FileCase {
    const char* name;
    // Called inside the test, once the temporary folder exists, which is why the table holds
    // functions and not finished paths. The two missing cases only compose a path and create
    // nothing.
    std::string (*make)(const std::filesystem::path& folder); // gives the path to read
    BmpError expected;
};

void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

// Gives each case its own folder, so cases may reuse the name a.bmp and run side by side without
// meeting.
class BmpReadFile : public testing::TestWithParam<FileCase> {
protected:
    void SetUp() override
    {
        // mkdtemp needs the six X characters at the very end and overwrites them in place, so name
        // must be a writable string and holds the real path afterwards.
        std::string name = (std::filesystem::temp_directory_path() / "bmp_reader_test.XXXXXX").string();
        // A fatal failure in SetUp makes googletest skip the test body, so no case runs without
        // its folder.
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        // Set only once the folder exists, so TearDown is never given the unfilled template.
        m_folder = name;
    }
    // Runs after a failed assertion too, and takes along whatever the case put in the folder, the
    // FIFO included.
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::filesystem::path m_folder;
};

TEST_P(BmpReadFile, ReadsOnlyRegularBmpFiles)
{
    const FileCase& c = GetParam();
    std::string path = c.make(m_folder);
    gdi::DecodedBitmap bitmap;
    ASSERT_EQ(gdi::read_bmp_file(path.c_str(), bitmap), c.expected);
    // 2 is the width of valid_file(), the one file in this table that decodes.
    EXPECT_EQ(bitmap.width, c.expected == BmpError::None ? 2 : 0);
}

std::string write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // bytes are on file before the path is handed to the reader.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

INSTANTIATE_TEST_SUITE_P(Paths, BmpReadFile, testing::Values(
    FileCase { "bmp_file", [](const std::filesystem::path& d) { return write_file(d / "a.bmp", valid_file().build()); }, BmpError::None },
    FileCase { "empty_file", [](const std::filesystem::path& d) { return write_file(d / "a.bmp", {}); }, BmpError::NotBmp },
    FileCase { "missing", [](const std::filesystem::path& d) { return (d / "missing.bmp").string(); }, BmpError::NotFound },
    FileCase { "missing_folder", [](const std::filesystem::path& d) { return (d / "no" / "a.bmp").string(); }, BmpError::NotFound },
    FileCase { "folder", [](const std::filesystem::path& d) { return d.string(); }, BmpError::NotAFile },
    // Opening a FIFO for reading blocks until a writer comes unless the reader asks not to.
    FileCase { "fifo", [](const std::filesystem::path& d) {
        std::string path = d / "fifo.bmp";
        // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and
        // this lambda has to return a string. Mode 0600 lets the owner open the FIFO, so
        // permissions are not what stops the reader.
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        return path; }, BmpError::NotAFile },
    FileCase { "device", [](const std::filesystem::path&) { return std::string("/dev/null"); }, BmpError::NotAFile }),
    [](const auto& row) { return std::string(row.param.name); });

// BmpReadFile is only the suite name here: a plain TEST does not use the fixture class, so no
// folder is made.
TEST(BmpReadFile, RefusesANullPath)
{
    gdi::DecodedBitmap bitmap;
    EXPECT_EQ(gdi::read_bmp_file(nullptr, bitmap), BmpError::InvalidArgument);
    // 87 is ERROR_INVALID_PARAMETER in Win32.
    EXPECT_EQ(gdi::win32_error(BmpError::InvalidArgument), 87u);
}

}
