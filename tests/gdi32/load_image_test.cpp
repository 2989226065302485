// LoadImageA on bitmap files, and what GetObjectA and GetPixel then say about the bitmap.
#include "gdi32/bmp_builder.h"
#include "gdi32/gdi_test_util.h"

#include "runtime/rt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr UINT load_flags = LR_CREATEDIBSECTION | LR_LOADFROMFILE; // 0x2010, as sprites load

// A COLORREF has red in its low byte, so these constants cannot be exchanged with the 0x00RRGGBB
// values of the palettes below.
constexpr COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255), white = RGB(255, 255, 255),
                   black = RGB(0, 0, 0);

// Every file is 2x2, stored bottom-up: the first row in the file is the picture's lower one.
struct LoadCase {
    const char* name;
    test::BmpFile file;
    // Can differ from the file's own depth: files of 1 and 4 bits are reported as 8.
    WORD bits_per_pixel;   // as GetObjectA reports it
    // A row's bytes rounded up to a multiple of four: two 24-bit pixels take 6 bytes and give 8,
    // two 8-bit ones give 4.
    LONG width_bytes;
    DWORD compression;
    // Zero where there is no colour table. The 1-bit case sets no count for its file and still
    // expects 2, as many as one bit can index.
    DWORD colors_used;
    // The picture's corners as seen on a DC, so the upper two come from the second row in the
    // file.
    COLORREF top_left, top_right, bottom_left, bottom_right;
};

void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }

const std::vector<uint32_t> four_colors = { 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF }; // 0x00RRGGBB

// In bits1 the lower row 0x40 has the bits 0, 1 and is black, white; the upper row 0x80 has 1, 0
// and is white, black. In bits4 each half byte is an index, high half first: 0x23 is blue, white.
// The 16-bit values are little-endian, so 0x00, 0x7C is 0x7C00, red with five bits per channel.
// The 24 and 32-bit pixels store blue first, and each 24-bit row ends in two bytes of padding.
const LoadCase load_cases[] = {
    { "bits1", { .width = 2, .height = 2, .bits = 1, .palette = { 0x000000, 0xFFFFFF },
                 .pixels = { 0x40, 0, 0, 0, /* top: */ 0x80, 0, 0, 0 } },
      8, 4, BI_RGB, 2, white, black, black, white },
    { "bits4", { .width = 2, .height = 2, .bits = 4, .colors_used = 4, .palette = four_colors,
                 .pixels = { 0x23, 0, 0, 0, 0x01, 0, 0, 0 } },
      8, 4, BI_RGB, 4, red, green, blue, white },
    { "bits8", { .width = 2, .height = 2, .bits = 8, .colors_used = 4, .palette = four_colors,
                 .pixels = { 2, 3, 0, 0, 0, 1, 0, 0 } },
      8, 4, BI_RGB, 4, red, green, blue, white },
    { "bits16_555", { .width = 2, .height = 2, .bits = 16,
                      .pixels = { 0x1F, 0x00, 0xFF, 0x7F, 0x00, 0x7C, 0xE0, 0x03 } },
      16, 4, BI_RGB, 0, red, green, blue, white },
    { "bits16_565", { .width = 2, .height = 2, .bits = 16, .compression = BI_BITFIELDS,
                      .masks = { 0xF800, 0x07E0, 0x001F },
                      .pixels = { 0x1F, 0x00, 0xFF, 0xFF, 0x00, 0xF8, 0xE0, 0x07 } },
      16, 4, BI_BITFIELDS, 0, red, green, blue, white },
    { "bits24", { .width = 2, .height = 2, .bits = 24,
                  .pixels = { 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, /* top: */ 0, 0, 0xFF, 0, 0xFF, 0, 0, 0 } },
      24, 8, BI_RGB, 0, red, green, blue, white },
    { "bits32", { .width = 2, .height = 2, .bits = 32,
                  .pixels = { 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0 } },
      32, 8, BI_RGB, 0, red, green, blue, white },
};

class LoadImageFile : public testing::TestWithParam<LoadCase> {
protected:
    test::CleanPlatform platform;
    test::TempDir dir;
};

TEST_P(LoadImageFile, MakesADibSectionOfTheFile)
{
    const LoadCase& c = GetParam();
    std::string path = dir.write("picture.bmp", c.file.build());
    // Zero for both sides keeps the size stored in the file.
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, load_flags));
    ASSERT_NE(bitmap, nullptr) << GetLastError();
    EXPECT_EQ(GetObjectType(bitmap), DWORD(OBJ_BITMAP));

    // Without a buffer the call returns the size of the basic record, even for a DIB section.
    EXPECT_EQ(GetObjectA(bitmap, 0, nullptr), int(sizeof(BITMAP)));
    BITMAP bm {};
    ASSERT_EQ(GetObjectA(bitmap, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmType, 0);
    EXPECT_EQ(bm.bmWidth, 2);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_EQ(bm.bmPlanes, 1);
    EXPECT_EQ(bm.bmBitsPixel, c.bits_per_pixel);
    EXPECT_EQ(bm.bmWidthBytes, c.width_bytes);
    EXPECT_NE(bm.bmBits, nullptr);

    DIBSECTION ds {};
    // The buffer size selects the record: room for a DIBSECTION gets the longer one, whose first
    // part repeats the BITMAP read above.
    ASSERT_EQ(GetObjectA(bitmap, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmBits, bm.bmBits);
    EXPECT_EQ(ds.dsBmih.biSize, sizeof(BITMAPINFOHEADER));
    EXPECT_EQ(ds.dsBmih.biWidth, 2);
    EXPECT_EQ(ds.dsBmih.biHeight, -2); // the memory at bmBits runs top-down
    EXPECT_EQ(ds.dsBmih.biBitCount, c.bits_per_pixel);
    EXPECT_EQ(ds.dsBmih.biCompression, c.compression);
    EXPECT_EQ(ds.dsBmih.biClrUsed, c.colors_used);

    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    EXPECT_EQ(GetPixel(dc, 0, 0), c.top_left);
    EXPECT_EQ(GetPixel(dc, 1, 0), c.top_right);
    EXPECT_EQ(GetPixel(dc, 0, 1), c.bottom_left);
    EXPECT_EQ(GetPixel(dc, 1, 1), c.bottom_right);
    // One past the right edge of a picture two pixels wide.
    EXPECT_EQ(GetPixel(dc, 2, 0), CLR_INVALID);
    // The DC's first bitmap goes back in, because a bitmap selected into a living DC cannot be
    // deleted.
    SelectObject(dc, previous);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(bitmap));
}

INSTANTIATE_TEST_SUITE_P(Formats, LoadImageFile, testing::ValuesIn(load_cases),
                         [](const auto& row) { return std::string(row.param.name); });

class LoadImageRequest : public testing::Test {
protected:
    test::CleanPlatform platform;
    test::TempDir dir;
    // Must stay below dir: members are initialised in declaration order and this one writes into
    // the folder. Index 5 is the bits24 case, so a case inserted before it changes the file used
    // here and in the tests below.
    std::string good = dir.write("good.bmp", load_cases[5].file.build());
};

struct FailureCase {
    const char* name;
    std::vector<uint8_t> bytes; // written to the file; the file is left out when empty
    DWORD error;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class LoadImageFailure : public testing::TestWithParam<FailureCase> {
protected:
    test::CleanPlatform platform;
    test::TempDir dir;
};

TEST_P(LoadImageFailure, ReturnsNullWithTheError)
{
    const FailureCase& c = GetParam();
    // The fixture's folder starts out empty, so a name that was not written there is sure to be
    // missing.
    std::string path = c.bytes.empty() ? (dir.path / "missing.bmp").string() : dir.write("bad.bmp", c.bytes);
    // Cleared first, so the code read afterwards must come from this call.
    SetLastError(0);
    EXPECT_EQ(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, load_flags), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
    // A load that fails half way must not leave a bitmap behind.
    EXPECT_EQ(rt::report_leaks(), 0);
}

std::vector<uint8_t> truncated_24_bit()
{
    test::BmpFile file = load_cases[5].file;
    // The file header takes 14 bytes and the info header 40, which leaves 6 of the 16 pixel bytes:
    // two pixels, without the row's padding or the second row.
    file.cut_at = 60; // the pixels end in the first row
    return file.build();
}

// A wrong signature is ERROR_BAD_FORMAT, while a right one with too little behind it is
// ERROR_INVALID_DATA. The header_only file is 14 bytes long and ends where the info header would
// begin.
INSTANTIATE_TEST_SUITE_P(Files, LoadImageFailure, testing::Values(
    FailureCase { "missing", {}, ERROR_FILE_NOT_FOUND },
    FailureCase { "not_a_bitmap", { 'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, ERROR_BAD_FORMAT },
    FailureCase { "truncated", truncated_24_bit(), ERROR_INVALID_DATA },
    FailureCase { "header_only", { 'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 14, 0, 0, 0 }, ERROR_INVALID_DATA }),
    [](const auto& row) { return std::string(row.param.name); });

// A file that failed to decode is answered from memory while it is the same file: same device
// and inode, size and modification time. The test rewrites a broken file into a good one of
// the same size and puts its time back, which only a reader that remembers still refuses.
struct KnownFailureCase {
    const char* name;
    // SameIdentity alters only the contents. Each of the others also alters one part of the
    // identity: Touched the time, Grown the size, Replaced the inode.
    enum Change { SameIdentity, Touched, Grown, Replaced } change;
    bool loads;
};

// Takes the folder and platform from LoadImageRequest and adds only the parameter interface;
// TestWithParam would bring in a second testing::Test base.
class LoadImageKnownFailure : public LoadImageRequest, public testing::WithParamInterface<KnownFailureCase> {};

TEST_P(LoadImageKnownFailure, IsAnsweredFromMemoryUntilTheFileChanges)
{
    const KnownFailureCase& c = GetParam();
    std::vector<uint8_t> good_bytes = load_cases[5].file.build();
    // A copy with one byte altered, so the good and bad files have the same size.
    std::vector<uint8_t> bad_bytes = good_bytes;
    bad_bytes[0] = 'P'; // no longer "BM"
    // Old enough that its time no longer moves on a rewrite within the clock's granularity.
    const timespec hour_ago { ::time(nullptr) - 3600, 0 };
    auto set_time = [](const std::string& file, timespec when) {
        const timespec times[2] = { when, when };
        // A failed assertion leaves only the lambda; the test itself goes on.
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    };
    std::string path = dir.write("sprite.bmp", bad_bytes);
    set_time(path, hour_ago);
    // The first attempt has to read the file, the second may be answered from memory. Both must
    // report the same error, so the error has to be remembered with the failure.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SetLastError(0);
        EXPECT_EQ(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, load_flags), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_FORMAT));
    }

    timespec when = hour_ago;
    switch (c.change) {
    case KnownFailureCase::SameIdentity:
        // Writing to an existing name truncates the file in place and keeps its inode.
        dir.write("sprite.bmp", good_bytes);
        break;
    case KnownFailureCase::Touched:
        dir.write("sprite.bmp", good_bytes);
        when.tv_sec += 1;
        break;
    case KnownFailureCase::Grown:
        good_bytes.push_back(0); // bytes after the pixels are allowed
        dir.write("sprite.bmp", good_bytes);
        break;
    case KnownFailureCase::Replaced: {
        // Both files exist at once, so they cannot share an inode. Size and time are made equal,
        // which leaves the inode as the only difference after the rename.
        std::string other = dir.write("other.bmp", good_bytes);
        set_time(other, hour_ago);
        ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
        break;
    }
    }
    // The rewrites moved the time to now; this puts it back, or one second later for Touched.
    set_time(path, when);

    SetLastError(0);
    HANDLE loaded = LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, load_flags);
    EXPECT_EQ(loaded != nullptr, c.loads);
    // A successful load leaves the cleared error alone.
    EXPECT_EQ(GetLastError(), c.loads ? DWORD(0) : DWORD(ERROR_BAD_FORMAT));
    if (loaded)
        DeleteObject(loaded);
}

// same_identity still fails although its bytes are good by now, which is the proof that the file
// was not read again.
INSTANTIATE_TEST_SUITE_P(Changes, LoadImageKnownFailure, testing::Values(
    KnownFailureCase { "same_identity", KnownFailureCase::SameIdentity, false },
    KnownFailureCase { "touched", KnownFailureCase::Touched, true },
    KnownFailureCase { "grown", KnownFailureCase::Grown, true },
    KnownFailureCase { "replaced", KnownFailureCase::Replaced, true }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(LoadImageRequest, RefusesWhatIsNotABitmapFile)
{
    struct Row { const char* name; LPCSTR image; UINT type; int cx, cy; UINT flags; DWORD error; };
    // Without LR_LOADFROMFILE the name means a resource, so the lookup fails with a resource error
    // and no file is involved. With it, a small integer made by MAKEINTRESOURCE has to be
    // recognised before it is read as a string pointer. The folder does exist, hence a refusal of
    // access and not a missing file.
    const Row rows[] = {
        { "resource by name", "DX", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION, ERROR_RESOURCE_NAME_NOT_FOUND },
        { "resource by id", MAKEINTRESOURCE(101), IMAGE_BITMAP, 0, 0, 0, ERROR_RESOURCE_NAME_NOT_FOUND },
        { "null name", nullptr, IMAGE_BITMAP, 0, 0, load_flags, ERROR_INVALID_PARAMETER },
        { "ordinal as a file", MAKEINTRESOURCE(7), IMAGE_BITMAP, 0, 0, load_flags, ERROR_INVALID_PARAMETER },
        { "icon file", good.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE, ERROR_INVALID_PARAMETER },
        { "negative size", good.c_str(), IMAGE_BITMAP, -1, 0, load_flags, ERROR_INVALID_PARAMETER },
        { "folder", dir.path.c_str(), IMAGE_BITMAP, 0, 0, load_flags, ERROR_ACCESS_DENIED },
    };
    for (const Row& row : rows) {
        SetLastError(0);
        EXPECT_EQ(LoadImageA(nullptr, row.image, row.type, row.cx, row.cy, row.flags), nullptr) << row.name;
        EXPECT_EQ(GetLastError(), row.error) << row.name;
    }
}

TEST_F(LoadImageRequest, FailsAsOutOfMemoryWhenFaulted)
{
    // Only the next call fails; the second load below shows that the fault is used up and that the
    // file itself was fine.
    w32test::inject_fault("LoadImageA", 1);
    SetLastError(0);
    EXPECT_EQ(LoadImageA(nullptr, good.c_str(), IMAGE_BITMAP, 0, 0, load_flags), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    HANDLE second = LoadImageA(nullptr, good.c_str(), IMAGE_BITMAP, 0, 0, load_flags);
    EXPECT_NE(second, nullptr);
    DeleteObject(second);
}

TEST_F(LoadImageRequest, ScalesToANonzeroSize)
{
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, good.c_str(), IMAGE_BITMAP, 4, 0, load_flags));
    ASSERT_NE(bitmap, nullptr);
    BITMAP bm {};
    GetObjectA(bitmap, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 4);
    EXPECT_EQ(bm.bmHeight, 2); // a zero side keeps the file's size
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    // Each of the two columns in the file is doubled: x = 0 and 1 come from the first, 2 and 3
    // from the second.
    const COLORREF top[] = { red, red, green, green };
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(GetPixel(dc, x, 0), top[x]) << x;
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

TEST_F(LoadImageRequest, WithoutDibSectionMakesABitmapOfTheDisplay)
{
    rt::MachineConfig machine = rt::default_machine();
    machine.desktop = { 640, 480, 16, 60 };
    // Resets again, over the fixture's default platform, so the display is 16 bits deep before the
    // load. The file in dir is unaffected.
    test::CleanPlatform sixteen_bits(machine);
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, good.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(bitmap, nullptr);
    BITMAP bm {};
    // bm is smaller than the size passed, so this relies on the call writing no more than a BITMAP
    // for a bitmap without a section.
    EXPECT_EQ(GetObjectA(bitmap, sizeof(DIBSECTION), &bm), int(sizeof bm)); // no DIBSECTION for it
    EXPECT_EQ(bm.bmBitsPixel, 16);
    EXPECT_EQ(bm.bmWidthBytes, 4);
    EXPECT_EQ(bm.bmBits, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    // White has all bits set in every channel, so it comes back from 16 bits unchanged.
    EXPECT_EQ(GetPixel(dc, 1, 1), white);
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

// The sprite loader's sequence: load, size, memory DC, select, copy out, then free all.
TEST_F(LoadImageRequest, TheSpriteSequenceLeavesNothingBehind)
{
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, good.c_str(), IMAGE_BITMAP, 0, 0, load_flags));
    ASSERT_NE(bitmap, nullptr);
    BITMAP bm {};
    GetObjectA(bitmap, sizeof bm, &bm);
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_NE(SelectObject(dc, bitmap), nullptr);
    {
        // One pixel wider and higher than the sprite, so the copy reaches past the source. The
        // inner scope frees the tile before the leak count.
        test::MemoryDc tile(px::Format::Rgb565, bm.bmWidth + 1, bm.bmHeight + 1);
        tile.fill(black, 3, 3);
        EXPECT_TRUE(BitBlt(tile.dc, 0, 0, bm.bmWidth + 1, bm.bmHeight + 1, dc, 0, 0, SRCCOPY));
        EXPECT_EQ(GetPixel(tile.dc, 0, 0), red);
        EXPECT_EQ(GetPixel(tile.dc, 1, 1), white);
        EXPECT_EQ(GetPixel(tile.dc, 2, 2), black); // beyond the bitmap: left as it was
    }
    // The sprite is still selected here; deleting the DC releases it, and only then can it be
    // deleted.
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(rt::report_leaks(), 0);
}

}
