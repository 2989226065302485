// The frame loop allocates nothing once the sprites are loaded: 1,000 turns of the loop,
// each rendering a frame of the real scene (clear, keyed logo, orbiter, windowed present),
// with every throwing operator new counted. The nothrow forms, which the program uses, are
// replaced in alloc_test.cpp and reach these.
#include "program_fixture.h"

#include "w32/host.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

namespace {

std::atomic<bool> s_counting { false };
std::atomic<long> s_allocations { 0 };

void* counted(size_t size)
{
    if (s_counting.load(std::memory_order_relaxed))
        s_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

}

void* operator new(size_t size) { return counted(size); }
void* operator new[](size_t size) { return counted(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace program_test {
namespace {

class FrameLoop : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        for (const char* name : { "dx.bmp", "tarnovel.bmp" })
            std::filesystem::copy_file(std::filesystem::path(SKELVANE_SOURCE_DIR) / "assets" / name, name);
        start_windowed();
        CreateScene();
        drain_queue();
        // As in a run without W32_TRACE: the fixture's trace capture keeps every line.
        w32test::capture_trace(false);
    }
    void TearDown() override
    {
        s_counting = false;
        ProgramTest::TearDown();
    }
};

TEST_F(FrameLoop, AllocatesNothingAfterTheFirstFrame)
{
    g_bActive = TRUE;
    MSG msg {};
    uint64_t first = host::frames_presented();
    // The first frames load the sprites and let every buffer reach its size.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(RunLoopOnce(&msg));
    s_allocations = 0;
    s_counting = true;
    for (int i = 0; i < 1000; ++i)
        if (!RunLoopOnce(&msg))
            break;
    s_counting = false;
    EXPECT_EQ(host::frames_presented() - first, 1003u) << "every turn renders and presents one frame";
    EXPECT_EQ(s_allocations.load(), 0);
}

}
}
