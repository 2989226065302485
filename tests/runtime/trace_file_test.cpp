// The trace file: a buffer of the size the trace needs, and a failed write said once.
#include "runtime/rt.h"
#include "runtime/shared.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Lines noted while the trace is open gather in a buffer, and the size of the file on disk shows
// when they leave it; a missing file gives -1, which keeps it apart from an empty one. A flush
// writes what is still held.
off_t size_of(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

class TraceFile : public testing::Test {
protected:
    void TearDown() override
    {
        rt::close_trace_file();
        fs::remove(path);
    }
    std::string path = (fs::temp_directory_path() / ("skelvane-trace-" + std::to_string(::getpid()) + ".txt")).string();
};

TEST_F(TraceFile, HoldsSixtyFourKibibytesBeforeItWrites)
{
    ASSERT_TRUE(rt::open_trace_file(path));
    const std::string line(99, 'x'); // 100 bytes with its newline
    // 655 lines are 65,500 bytes, 36 short of 65,536. The next line does not fit, so it stays in
    // the buffer until the flush.
    for (int i = 0; i < 655; ++i)
        rt::trace_note(line);
    EXPECT_EQ(size_of(path), 0) << "written before 64 KiB were held";
    rt::trace_note(line); // 65,600 bytes: past the buffer, which goes out whole
    EXPECT_EQ(size_of(path), 65500);
    EXPECT_TRUE(rt::flush_trace_file());
    EXPECT_EQ(size_of(path), 65600);
}

TEST_F(TraceFile, AFileThatCannotBeWrittenIsSaidOnceAndEndsTheTrace)
{
    // /dev/full can be opened but refuses writes, so the failure shows at the flush and not here.
    ASSERT_TRUE(rt::open_trace_file("/dev/full"));
    testing::internal::CaptureStderr();
    rt::trace_note("first");
    EXPECT_FALSE(rt::flush_trace_file());
    rt::trace_note("second");
    EXPECT_FALSE(rt::flush_trace_file());
    rt::close_trace_file();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "w32: W32_TRACE: cannot write '/dev/full': No space left on device\n");
    EXPECT_TRUE(rt::trace_failed());
    EXPECT_FALSE(rt::trace_enabled());
}

}
