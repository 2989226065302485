// Damaged and hostile bitmap files through LoadImageA, as the program loads its sprites: each
// is refused with the error the reader gives it, or drawn as bmp_reader.h says, and no file
// makes the call allocate more than the reader's bound for it. Uncompressed data is checked
// against the file's size before the pixels are allocated, so a refused or short file costs
// little more than its own bytes; only RLE may claim a large picture in a few bytes, and then
// the pixels are what it costs. Reads past the file's bytes show under the sanitizer build:
// the reader holds a file in a buffer of exactly its size.
//
// The sizes are counted by replacing the global operator new of this test binary; the
// counting is off except inside the measured call.
#include "gdi32/bmp_builder.h"
#include "gdi32/bmp_reader.h"

#include "w32/test.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct AllocationCount {
    bool on = false;
    int64_t live = 0; // may go below zero: blocks made before counting began can be freed
    int64_t peak = 0;
};

AllocationCount s_count;

void* counted_allocation(std::size_t size) noexcept
{
    void* p = std::malloc(size ? size : 1);
    if (p && s_count.on) {
        s_count.live += static_cast<int64_t>(malloc_usable_size(p));
        s_count.peak = std::max(s_count.peak, s_count.live);
    }
    return p;
}

void counted_free(void* p) noexcept
{
    if (p && s_count.on)
        s_count.live -= static_cast<int64_t>(malloc_usable_size(p));
    std::free(p);
}

void* throwing_allocation(std::size_t size)
{
    void* p = counted_allocation(size);
    if (!p)
        throw std::bad_alloc();
    return p;
}

}

void* operator new(std::size_t size) { return throwing_allocation(size); }
void* operator new[](std::size_t size) { return throwing_allocation(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted_allocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted_allocation(size); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_free(p); }

namespace {

using gdi::BmpError;
using test::BmpFile;

constexpr uint32_t bi_rle8 = 1, bi_rle4 = 2, bi_bitfields = 3;
// What the call may need besides the file and the pixels: the bitmap object, its handle.
constexpr int64_t call_slack = 8 * 1024;

// A 2x2 8-bit picture of two colours: red, green on the top row, green, red below.
BmpFile two_by_two()
{
    return BmpFile {
        .width = 2, .height = 2, .bits = 8, .colors_used = 2,
        .palette = { 0xFF0000, 0x00FF00 },
        .pixels = { 1, 0, 0, 0, /* bottom row */ 0, 1, 0, 0 /* top row */ },
    };
}

// An RLE8 picture of w x h pixels over four colours, decoded from stream.
BmpFile rle8(int width, int height, std::vector<uint8_t> stream)
{
    return BmpFile {
        .width = width, .height = height, .bits = 8, .compression = bi_rle8, .colors_used = 4,
        .palette = { 0x000000, 0xFF0000, 0x00FF00, 0x0000FF },
        .pixels = std::move(stream),
    };
}

// A 1x1 32-bit BI_BITFIELDS picture in a V5 header with these masks.
BmpFile bitfields32(std::vector<uint32_t> masks, uint32_t pixel)
{
    return BmpFile {
        .header_size = 124, .width = 1, .height = 1, .bits = 32, .compression = bi_bitfields,
        .masks = std::move(masks),
        .pixels = { uint8_t(pixel), uint8_t(pixel >> 8), uint8_t(pixel >> 16), uint8_t(pixel >> 24) },
    };
}

template <class F>
BmpFile changed(BmpFile file, F change)
{
    change(file);
    return file;
}

// A built file with one DWORD overwritten, for values the builder cannot lay out.
std::vector<uint8_t> patched(std::vector<uint8_t> bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(at + i) = static_cast<uint8_t>(value >> 8 * i);
    return bytes;
}

constexpr COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255), black = RGB(0, 0, 0);

struct Pixel {
    int x, y;
    COLORREF color;
};

// A path in the case's folder: a file of bytes, or something else that is not a BMP file.
using MakePath = std::function<std::string(const std::filesystem::path& folder)>;

struct CatalogueCase {
    const char* name;
    std::optional<std::vector<uint8_t>> file; // written as a.bmp; else `path` makes what is loaded
    MakePath path;
    BmpError error;                 // None: drawn
    int width = 0, height = 0;      // when drawn
    std::vector<Pixel> pixels = {}; // when drawn
    int64_t pixel_bytes = 0;        // what the pixels may cost: 0 for refused files
};

// pixel_bytes: a refused RLE file has had its pixels allocated before the stream leaves them.
void PrintTo(const CatalogueCase& c, std::ostream* out) { *out << c.name; }

CatalogueCase refused(const char* name, std::vector<uint8_t> file, BmpError error, int64_t pixel_bytes = 0)
{
    return { name, std::move(file), {}, error, 0, 0, {}, pixel_bytes };
}

CatalogueCase refused(const char* name, const BmpFile& file, BmpError error, int64_t pixel_bytes = 0)
{
    return refused(name, file.build(), error, pixel_bytes);
}

CatalogueCase refused_path(const char* name, MakePath path, BmpError error)
{
    return { name, std::nullopt, std::move(path), error };
}

CatalogueCase drawn(const char* name, BmpFile file, int width, int height, std::vector<Pixel> pixels,
                    int64_t pixel_bytes = 0)
{
    int64_t bytes = pixel_bytes ? pixel_bytes : int64_t { (width * 4 + 3) & ~3 } * height;
    return { name, file.build(), {}, BmpError::None, width, height, std::move(pixels), bytes };
}

void write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class BadBmpCatalogue : public testing::TestWithParam<CatalogueCase> {
protected:
    std::filesystem::path folder;

    void SetUp() override
    {
        w32test::reset_platform();
        folder = std::filesystem::temp_directory_path()
            / ("skelvane-bmp-catalogue-" + std::to_string(::getpid()) + "-" + GetParam().name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        w32test::reset_platform();
    }
};

TEST_P(BadBmpCatalogue, IsRefusedOrDrawnWithinTheReadersBound)
{
    const CatalogueCase& c = GetParam();
    std::string path;
    int64_t file_bytes = 0;
    if (c.file) {
        file_bytes = static_cast<int64_t>(c.file->size());
        path = (folder / "a.bmp").string();
        write_bytes(path, *c.file);
    } else {
        path = c.path(folder);
    }

    SetLastError(0);
    s_count = { true, 0, 0 };
    HANDLE image = LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION | LR_LOADFROMFILE);
    s_count.on = false;
    DWORD error = GetLastError();
    EXPECT_LE(s_count.peak, file_bytes + c.pixel_bytes + call_slack) << "bytes allocated at the peak";

    if (c.error != BmpError::None) {
        EXPECT_EQ(image, nullptr);
        EXPECT_EQ(error, gdi::win32_error(c.error)) << "expected " << gdi::describe(c.error);
        if (image)
            DeleteObject(image);
        return;
    }
    ASSERT_NE(image, nullptr) << "error " << error;
    BITMAP info {};
    ASSERT_EQ(GetObjectA(image, sizeof(info), &info), int(sizeof(info)));
    EXPECT_EQ(info.bmWidth, c.width);
    EXPECT_EQ(info.bmHeight, c.height);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, image);
    for (const Pixel& p : c.pixels)
        EXPECT_EQ(GetPixel(dc, p.x, p.y), p.color) << "at " << p.x << "," << p.y;
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(image);
}

std::string make_fifo(const std::filesystem::path& folder)
{
    std::string path = (folder / "fifo.bmp").string();
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
}

// A sparse file one byte over the largest the reader reads, starting as a sound file.
std::string make_oversized(const std::filesystem::path& folder)
{
    std::string path = (folder / "big.bmp").string();
    write_bytes(path, two_by_two().build());
    EXPECT_EQ(::truncate(path.c_str(), gdi::max_bmp_file_bytes + 1), 0);
    return path;
}

INSTANTIATE_TEST_SUITE_P(Files, BadBmpCatalogue, testing::Values(
    // Sizes.
    refused("width_int_min", changed(two_by_two(), [](BmpFile& f) { f.width = INT_MIN; }), BmpError::BadHeader),
    refused("rle_height_minus_one", changed(rle8(2, 2, { 0, 1 }), [](BmpFile& f) { f.height = -1; }), BmpError::BadHeader),
    refused("top_down_tall_in_four_bytes",
            changed(two_by_two(), [](BmpFile& f) { f.bits = 24; f.palette = {}; f.width = 1; f.height = -(1 << 26); f.pixels = { 1, 2, 3, 0 }; }),
            BmpError::Truncated),
    refused("row_of_exactly_4_gib", changed(two_by_two(), [](BmpFile& f) { f.bits = 32; f.palette = {}; f.width = 1 << 30; f.height = 1; }),
            BmpError::TooLarge),
    refused("row_just_under_4_gib_too_many_pixels",
            changed(two_by_two(), [](BmpFile& f) { f.bits = 32; f.palette = {}; f.width = (1 << 30) - 1; f.height = 1; }),
            BmpError::TooLarge),
    refused("area_over_32_bits_at_1_bit",
            changed(two_by_two(), [](BmpFile& f) { f.bits = 1; f.width = 65536; f.height = -65536; }), BmpError::TooLarge),
    refused("core_65535_square",
            changed(two_by_two(), [](BmpFile& f) { f.header_size = 12; f.bits = 24; f.palette = {}; f.width = 65535; f.height = 65535; }),
            BmpError::TooLarge),
    refused("rle_one_row_past_the_pixel_bound", rle8(8193, 8192, { 0, 1 }), BmpError::TooLarge),
    drawn("rle_at_the_pixel_bound_in_two_bytes", rle8(8192, 8192, { 0, 1 }), 8192, 8192,
          { { 0, 0, black }, { 8191, 8191, black } }, int64_t { 8192 } * 8192),

    // Offsets.
    refused("offset_far_past_the_end", changed(two_by_two(), [](BmpFile& f) { f.pixel_offset = 0xFFFFFFFF; }), BmpError::Truncated),
    refused("offset_at_the_end", changed(two_by_two(), [](BmpFile& f) { f.pixel_offset = 14 + 40 + 8 + 8; }), BmpError::Truncated),
    refused("offset_inside_the_palette", changed(two_by_two(), [](BmpFile& f) { f.pixel_offset = 14 + 40 + 4; }), BmpError::BadPalette),
    drawn("rle_offset_at_the_last_byte",
          changed(rle8(2, 2, { 0, 1, 0 }), [](BmpFile& f) { f.pixel_offset = 14 + 40 + 16 + 2; }), 2, 2,
          { { 0, 0, black }, { 1, 1, black } }, 4 * 2),

    // Colour tables.
    refused("colors_used_all_ones", changed(two_by_two(), [](BmpFile& f) { f.colors_used = 0xFFFFFFFF; }), BmpError::BadPalette),
    refused("palette_cut_by_the_file_end",
            changed(two_by_two(), [](BmpFile& f) { f.bits = 4; f.colors_used = 16; f.palette = {}; f.pixels = {}; f.pixel_offset = 14 + 40 + 64; }),
            BmpError::BadPalette),
    drawn("index_past_the_palette_is_its_first_colour",
          changed(two_by_two(), [](BmpFile& f) { f.colors_used = 2; f.pixels = { 200, 1, 0, 0, 1, 255, 0, 0 }; }), 2, 2,
          { { 0, 0, green }, { 1, 0, red }, { 0, 1, red }, { 1, 1, green } }, 4 * 2),
    drawn("colors_used_ignored_at_24_bits",
          changed(two_by_two(), [](BmpFile& f) { f.bits = 24; f.palette = {}; f.colors_used = 0xFFFFFFFF; f.width = 1; f.height = 1; f.pixels = { 0xFF, 0, 0, 0 }; }),
          1, 1, { { 0, 0, blue } }),

    // RLE runs.
    drawn("rle_run_past_the_row", rle8(4, 2, { 255, 1, 0, 0, 0, 1 }), 4, 2,
          { { 0, 1, red }, { 3, 1, red }, { 0, 0, black }, { 3, 0, black } }, 4 * 2),
    drawn("rle_absolute_past_the_row", rle8(2, 1, { 0, 5, 2, 3, 1, 1, 1, 0, 0, 1 }), 2, 1,
          { { 0, 0, green }, { 1, 0, blue } }, 4),
    drawn("rle_delta_past_the_right_edge", rle8(2, 2, { 0, 2, 255, 0, 4, 2, 0, 0, 2, 3, 0, 1 }), 2, 2,
          { { 0, 1, black }, { 1, 1, black }, { 0, 0, blue }, { 1, 0, blue } }, 4 * 2),
    drawn("rle4_absolute_cut_inside_its_bytes",
          changed(rle8(4, 1, { 2, 0x12, 0, 8, 0x33 }), [](BmpFile& f) { f.bits = 4; f.compression = bi_rle4; }), 4, 1,
          { { 0, 0, red }, { 1, 0, green }, { 2, 0, black }, { 3, 0, black } }, 4),
    refused("rle_delta_past_the_top", rle8(2, 2, { 0, 2, 0, 255, 1, 1 }), BmpError::BadRle),
    refused("rle_end_of_line_past_the_top_of_a_large_claim", rle8(4096, 4096, std::vector<uint8_t>(2 * 4097, 0)),
            BmpError::BadRle, 4096 * 4096),

    // Bitfields.
    refused("masks_all_zero", bitfields32({ 0, 0, 0 }, 0), BmpError::BadMasks),
    refused("red_mask_all_ones", bitfields32({ 0xFFFFFFFF, 0xFF00, 0xFF }, 0), BmpError::BadMasks),
    refused("green_overlapping_blue", bitfields32({ 0xFF0000, 0x01FF00, 0x0000FF }, 0), BmpError::BadMasks),
    refused("masks_after_the_pixel_offset",
            changed(bitfields32({ 0xFF0000, 0xFF00, 0xFF }, 0), [](BmpFile& f) { f.header_size = 40; f.pixel_offset = 14 + 40 + 4; }),
            BmpError::BadMasks),
    drawn("one_bit_masks_widened", bitfields32({ 4, 2, 1 }, 0x5), 1, 1, { { 0, 0, RGB(255, 0, 255) } }),

    // Compressions.
    refused("alpha_bitfields", changed(bitfields32({ 0xFF0000, 0xFF00, 0xFF }, 0), [](BmpFile& f) { f.compression = 6; }),
            BmpError::Unsupported),
    refused("cmyk", changed(two_by_two(), [](BmpFile& f) { f.compression = 11; }), BmpError::Unsupported),
    refused("compression_all_ones", changed(two_by_two(), [](BmpFile& f) { f.compression = 0xFFFFFFFF; }), BmpError::Unsupported),
    refused("rle8_at_24_bits", changed(rle8(2, 2, { 0, 1 }), [](BmpFile& f) { f.bits = 24; }), BmpError::BadHeader),

    // Header sizes.
    refused("header_size_0", changed(two_by_two(), [](BmpFile& f) { f.header_size = 0; }), BmpError::BadHeader),
    refused("header_size_13", changed(two_by_two(), [](BmpFile& f) { f.header_size = 13; }), BmpError::BadHeader),
    refused("header_size_39", changed(two_by_two(), [](BmpFile& f) { f.header_size = 39; }), BmpError::BadHeader),
    refused("header_size_53", changed(two_by_two(), [](BmpFile& f) { f.header_size = 53; }), BmpError::BadHeader),
    refused("header_size_107", changed(two_by_two(), [](BmpFile& f) { f.header_size = 107; }), BmpError::BadHeader),
    refused("header_size_123", changed(two_by_two(), [](BmpFile& f) { f.header_size = 123; }), BmpError::BadHeader),
    refused("header_size_all_ones", patched(two_by_two().build(), 14, 0xFFFFFFFF), BmpError::BadHeader),
    refused("v5_header_cut", changed(two_by_two(), [](BmpFile& f) { f.header_size = 124; f.cut_at = 14 + 100; }), BmpError::Truncated),

    // Things in place of a file.
    refused_path("directory", [](const std::filesystem::path& d) { return d.string(); }, BmpError::NotAFile),
    refused_path("fifo", make_fifo, BmpError::NotAFile),
    refused_path("character_device", [](const std::filesystem::path&) { return std::string("/dev/zero"); }, BmpError::NotAFile),
    refused_path("link_to_a_directory",
                 [](const std::filesystem::path& d) {
                     std::filesystem::create_directory(d / "sub");
                     std::filesystem::create_directory_symlink(d / "sub", d / "link.bmp");
                     return (d / "link.bmp").string();
                 },
                 BmpError::NotAFile),
    refused_path("sparse_file_over_the_file_bound", make_oversized, BmpError::TooLarge)),
    [](const auto& row) { return std::string(row.param.name); });

}
