/*
 * Writes small canvases with host::write_png and checks the resulting files, mostly by reading
 * them back with host::read_png. The tests share a fixture that gives each one an empty folder, so
 * a test can list what the writer left behind as well as look at the picture. One table covers the
 * pixel formats and their conversion to 8-bit RGB, another covers what may already stand at the
 * target path. The remaining tests cover failures: places that can't be written, an empty canvas,
 * and files that are no complete PNG.
 */
#include "host/png_writer.h"

#include "pixels/kernels.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

namespace fs = std::filesystem;

// A folder of its own under the test temp dir, removed afterwards.
class PngFiles : public testing::Test {
protected:
    // Named after the running test, so tests don't share files. A parameterised test's name
    // contains a slash, which makes this a nested path.
    fs::path dir = fs::path(testing::TempDir())
        / ("png_test_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));

    void SetUp() override
    {
        // Clears what an interrupted run may have left, then create_directories makes the parent
        // levels too, which nested names need.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string file(const char* name) const { return (dir / name).string(); }
};

// One pixel value as stored in the canvas, paired with the colour expected after the round trip.
struct Sample {
    uint32_t raw;
    uint32_t rgb; // what the screenshot must show, 0x00RRGGBB
};

struct FormatCase {
    const char* name;
    px::Format format;
    // When false, the canvas gets a null palette; an Index8 row then expects the colours of
    // px::default_palette().
    bool own_palette;
    std::vector<Sample> samples;
};

px::Palette test_palette()
{
    px::Palette palette {};
    for (int i = 0; i < 256; ++i)
        palette.colors[i] = uint32_t(i) * 0x010203u & 0xFFFFFF;
    // These two entries break the regular ramp and have three different channel bytes, so a swap
    // of red and blue would show.
    palette.colors[5] = 0x123456;
    palette.colors[255] = 0xFEDCBA;
    return palette;
}

class PngRoundTrip : public PngFiles, public testing::WithParamInterface<FormatCase> {};

TEST_P(PngRoundTrip, ShowsEveryPixelAsEightBitRgb)
{
    const FormatCase& c = GetParam();
    const px::Palette palette = test_palette();
    // The picture is as wide as the row has samples, so each of the three rows holds every sample
    // once.
    const int width = int(c.samples.size());
    const int height = 3;

    // Rows padded past their pixels, with the samples shifted by one on each row so rows
    // and columns cannot be swapped unnoticed.
    px::Canvas canvas;
    canvas.width = width;
    canvas.height = height;
    canvas.format = c.format;
    // The canvas holds plain pointers to the palette and to the memory below, so both must live
    // until write_png returns.
    canvas.palette = c.own_palette ? &palette : nullptr;
    // Eight bytes more than the aligned pitch, filled with 0xA5 like the rest, so a writer that
    // steps by width instead of pitch would pick up wrong pixels.
    canvas.pitch = px::aligned_pitch(width, c.format) + 8;
    std::vector<uint8_t> memory(size_t(canvas.pitch) * height, 0xA5);
    canvas.bits = memory.data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            px::write_pixel(canvas, x, y, c.samples[size_t((x + y) % width)].raw);

    std::string path = file("shot.png");
    std::string error;
    ASSERT_TRUE(host::write_png(path.c_str(), canvas, &error)) << error;
    EXPECT_FALSE(fs::exists(path + ".tmp"));

    int read_width = 0, read_height = 0;
    std::vector<uint32_t> rgb;
    ASSERT_TRUE(host::read_png(path.c_str(), read_width, read_height, rgb, &error)) << error;
    ASSERT_EQ(read_width, width);
    ASSERT_EQ(read_height, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The same shift as in the writing loop: at x 1, y 2 both use sample 3 modulo the
            // width.
            const Sample& s = c.samples[size_t((x + y) % width)];
            EXPECT_EQ(rgb[size_t(y * width + x)], s.rgb) << std::hex << "raw " << s.raw << " at " << x << "," << y;
        }
}

// Narrow channels are widened so that full stays full: five bits of 31 become 255, and 0x0841,
// with red 1, green 2 and blue 1, becomes 0x080808. The unused top bit of Rgb555 and the top byte
// of Xrgb8888 must not reach the picture, as 0x8000 and 0xAB123456 check.
INSTANTIATE_TEST_SUITE_P(Formats, PngRoundTrip, testing::Values(
    FormatCase { "index8_own_palette", px::Format::Index8, true,
                 { { 5, 0x123456 }, { 255, 0xFEDCBA }, { 1, 0x010203 }, { 0, 0 } } },
    FormatCase { "index8_default_palette", px::Format::Index8, false,
                 { { 0, px::default_palette().colors[0] }, { 255, px::default_palette().colors[255] },
                   { 100, px::default_palette().colors[100] } } },
    FormatCase { "rgb565", px::Format::Rgb565, false,
                 { { 0xF800, 0xFF0000 }, { 0x07E0, 0x00FF00 }, { 0x001F, 0x0000FF },
                   { 0x0841, 0x080808 }, { 0xFFFF, 0xFFFFFF }, { 0, 0 } } },
    FormatCase { "rgb555", px::Format::Rgb555, false,
                 { { 0x7C00, 0xFF0000 }, { 0x03E0, 0x00FF00 }, { 0x001F, 0x0000FF },
                   { 0x0421, 0x080808 }, { 0x8000, 0 }, { 0xFFFF, 0xFFFFFF } } },
    FormatCase { "rgb888", px::Format::Rgb888, false,
                 { { 0x123456, 0x123456 }, { 0xFFFFFF, 0xFFFFFF }, { 0x000001, 0x000001 } } },
    FormatCase { "xrgb8888", px::Format::Xrgb8888, false,
                 { { 0xAB123456, 0x123456 }, { 0xFF000000, 0 }, { 0x00FEFEFE, 0xFEFEFE } } }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(PngFiles, AnUnwritablePlaceFailsWithAReasonAndLeavesNothing)
{
    uint32_t pixel = 0x00FF0000;
    px::Canvas canvas;
    // A single pixel serves as the whole canvas; the format stays at the Canvas default, and four
    // bytes are one full row.
    canvas.bits = reinterpret_cast<uint8_t*>(&pixel);
    canvas.pitch = 4;
    canvas.width = 1;
    canvas.height = 1;

    // Three ways to fail: a parent folder that doesn't exist, a target that is itself a folder,
    // and an empty path.
    for (std::string path : { file("missing/dir/shot.png"), dir.string(), std::string() }) {
        std::string error;
        EXPECT_FALSE(host::write_png(path.c_str(), canvas, &error)) << path;
        EXPECT_NE(error, "") << path;
    }
    // The error pointer is optional, so a null one must not stop a good write.
    EXPECT_TRUE(host::write_png(file("a.png").c_str(), canvas, nullptr));
    // Counting the folder's entries also shows that the failed writes above left no file in it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
        << "only a.png, written without an error string";

    px::Canvas empty = canvas;
    // A canvas without width has no picture to store, so the writer refuses it and creates no
    // file.
    empty.width = 0;
    std::string error;
    EXPECT_FALSE(host::write_png(file("empty.png").c_str(), empty, &error));
    EXPECT_NE(error, "");
    EXPECT_FALSE(fs::exists(file("empty.png")));
}

// What a test plants where the picture goes, and whether the picture may then be written.
struct TargetCase {
    const char* name;
    // Victim is a second file beside the target whose contents must survive; two kinds plant a
    // symbolic link to it, at the target or at the target's name with ".tmp" added.
    enum Plant { Nothing, RegularFile, LinkToVictim, LinkAtOldTemporary, Folder, Pipe, Device } plant;
    bool written;
};

class PngTargets : public PngFiles, public testing::WithParamInterface<TargetCase> {};

TEST_P(PngTargets, ReplaceOnlyAbsentOrRegularFilesAndFollowNoLink)
{
    const TargetCase& c = GetParam();
    const std::string target = file("out.png");
    // The inner block closes the stream, so the text is on disk before the writer runs.
    const std::string victim = file("victim.txt");
    {
        std::ofstream out(victim);
        out << "data";
    }
    switch (c.plant) {
    case TargetCase::Nothing:
        break;
    case TargetCase::RegularFile:
        std::ofstream(target) << "old";
        break;
    case TargetCase::LinkToVictim:
        fs::create_symlink(victim, target);
        break;
    case TargetCase::LinkAtOldTemporary:
        // A writer that opened this fixed name for its temporary would write through the link into
        // the victim.
        fs::create_symlink(victim, target + ".tmp");
        break;
    case TargetCase::Folder:
        fs::create_directory(target);
        break;
    case TargetCase::Pipe:
        // Opening a pipe for writing normally blocks until someone reads it, so the writer has to
        // turn the target down without such an open.
        ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
        break;
    case TargetCase::Device:
        // The null device's numbers; only root may make a device node.
        if (mknod(target.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0)
            GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
        break;
    }
    // Directory order is unspecified, so the names go into sets to be compared.
    std::set<std::string> before;
    for (const auto& entry : fs::directory_iterator(dir))
        before.insert(entry.path().filename().string());

    uint32_t pixel = 0x00FF0000;
    px::Canvas canvas;
    canvas.bits = reinterpret_cast<uint8_t*>(&pixel);
    canvas.pitch = 4;
    canvas.width = 1;
    canvas.height = 1;
    std::string error;
    EXPECT_EQ(host::write_png(target.c_str(), canvas, &error), c.written) << error;
    if (!c.written) {
        // A refusal must name the path it refused.
        EXPECT_NE(error.find(target), std::string::npos) << error;
    }

    std::ifstream in(victim);
    std::string victim_text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(victim_text, "data") << "a link was followed";
    std::set<std::string> after;
    for (const auto& entry : fs::directory_iterator(dir))
        after.insert(entry.path().filename().string());
    // Inserting changes nothing where something was planted at the target; where it was absent,
    // this is the one new name allowed. A link planted at the ".tmp" name is in both lists, so it
    // must still be there.
    before.insert("out.png");
    EXPECT_EQ(after, before) << "only the picture may be added, and no temporary left";
    // symlink_status looks at the link itself; plain status would follow it to the victim and
    // report a regular file.
    fs::file_status status = fs::symlink_status(target);
    if (c.written) {
        EXPECT_TRUE(fs::is_regular_file(status));
        int width = 0, height = 0;
        std::vector<uint32_t> rgb;
        EXPECT_TRUE(host::read_png(target.c_str(), width, height, rgb, &error)) << error;
    } else {
        EXPECT_FALSE(fs::is_regular_file(status)) << "the refused target was left as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, PngTargets, testing::Values(
    TargetCase { "absent", TargetCase::Nothing, true },
    TargetCase { "regular_file", TargetCase::RegularFile, true },
    TargetCase { "link_planted_at_old_temporary_name", TargetCase::LinkAtOldTemporary, true },
    TargetCase { "link", TargetCase::LinkToVictim, false },
    TargetCase { "folder", TargetCase::Folder, false },
    TargetCase { "pipe", TargetCase::Pipe, false },
    TargetCase { "device", TargetCase::Device, false }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(PngFiles, ReadingWhatIsNoPngFailsWithAReason)
{
    uint32_t pixels[4] = { 1, 2, 3, 4 };
    px::Canvas canvas;
    canvas.bits = reinterpret_cast<uint8_t*>(pixels);
    canvas.pitch = 8;
    canvas.width = 2;
    canvas.height = 2;
    std::string good = file("good.png");
    ASSERT_TRUE(host::write_png(good.c_str(), canvas, nullptr));
    std::vector<char> bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    {
        std::ofstream out(file("truncated.png"), std::ios::binary);
        // Half of the bytes keep a valid beginning but lose the end, unlike the text file, which
        // is wrong from its first byte.
        out.write(bytes.data(), std::streamsize(bytes.size() / 2));
        std::ofstream text(file("text.png"));
        text << "not a picture";
    }

    for (const char* name : { "missing.png", "truncated.png", "text.png" }) {
        // The outputs start with values that can't pass for a reset, so the checks below prove
        // that a failed read sets the sizes to zero and empties the pixels.
        int width = -1, height = -1;
        std::vector<uint32_t> rgb { 7 };
        std::string error;
        EXPECT_FALSE(host::read_png(file(name).c_str(), width, height, rgb, &error)) << name;
        EXPECT_NE(error, "") << name;
        EXPECT_EQ(width, 0) << name;
        EXPECT_EQ(height, 0) << name;
        EXPECT_TRUE(rgb.empty()) << name;
    }
}

}
