// The kernels a frame runs (clear, keyed sprite, opaque sprite, present) must not allocate:
// a frame loop that allocates pays for it on every frame. This binary counts every global
// operator new and, outside sanitizer builds (whose allocator must stay in charge), every
// malloc, calloc and realloc.
#include "pixel_memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Off except around the measured loops, so allocations by the test framework and the setup go
// uncounted. Both atomics are constant-initialized, so an operator new that runs during static
// initialization can already read them.
std::atomic<bool> s_counting { false };
std::atomic<long> s_allocations { 0 };

// Counts calls, not blocks: where malloc is replaced below too, one plain operator new is noted
// twice, here and again in malloc. The tests therefore compare only with zero or with at least
// one. Relaxed order suffices because no other data is published through the counter.
void note_allocation()
{
    if (s_counting.load(std::memory_order_relaxed))
        s_allocations.fetch_add(1, std::memory_order_relaxed);
}

void* allocate(size_t size)
{
    note_allocation();
    // A zero size asks for one byte, since malloc(0) may return null and null has to mean failure
    // here.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* allocate_aligned(size_t size, std::align_val_t alignment)
{
    note_allocation();
    // posix_memalign rejects alignments below the size of a pointer, so with 8-byte pointers a
    // request for 4 is raised to 8.
    size_t a = size_t(alignment) < sizeof(void*) ? sizeof(void*) : size_t(alignment);
    void* p = nullptr;
    if (posix_memalign(&p, a, size ? size : 1) != 0)
        throw std::bad_alloc();
    return p;
}

}

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void* operator new(size_t size, std::align_val_t a) { return allocate_aligned(size, a); }
void* operator new[](size_t size, std::align_val_t a) { return allocate_aligned(size, a); }
// Does not go through allocate(), whose bad_alloc would end the program at this noexcept boundary;
// failure is returned as null.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    note_allocation();
    return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    note_allocation();
    return std::malloc(size ? size : 1);
}
// One free fits every form of delete, because both malloc and posix_memalign return blocks that
// free accepts.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define SKELVANE_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SKELVANE_SANITIZED 1
#endif

#if defined(__GLIBC__) && !defined(SKELVANE_SANITIZED)
extern "C" {
// glibc's own entry points; calling malloc from its replacement would recurse without end.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);

void* malloc(size_t size)
{
    note_allocation();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    note_allocation();
    return __libc_calloc(count, size);
}

void* realloc(void* p, size_t size)
{
    note_allocation();
    return __libc_realloc(p, size);
}
}
#endif

namespace {

using px::Format;
using test::PixelMemory;

class FrameKernels : public testing::TestWithParam<Format> {};

TEST_P(FrameKernels, AllocateNothingAfterTheFirstFrame)
{
    Format f = GetParam();
    std::mt19937 rng(23);
    PixelMemory back(f, 340, 300, rng), primary(f, 340, 300, rng);
    PixelMemory logo(f, 260, 290, rng), orbiter(f, 80, 80, rng);
    for (const px::KernelSet* set : { &px::kernels(f), &px::scalar_kernels(f) }) {
        // The offsets cycle through 40 to 46 and 200 to 204, so the pair repeats every 35 frames.
        auto frame = [&](int i) {
            set->fill(back.canvas, back.canvas.bounds(), 0);
            set->copy_keyed(back.canvas, 40 + i % 7, 5, logo.canvas, logo.canvas.bounds(), 0xFFFFFF);
            set->copy(back.canvas, 250, 200 + i % 5, orbiter.canvas, orbiter.canvas.bounds());
            set->copy(primary.canvas, 0, 0, back.canvas, back.canvas.bounds());
        };
        // Runs uncounted, so one-time setup inside a kernel is allowed.
        frame(0);
        s_allocations = 0;
        s_counting = true;
        for (int i = 1; i <= 1000; ++i)
            frame(i);
        // Counting stops before the check, whose failure message may itself allocate.
        s_counting = false;
        EXPECT_EQ(s_allocations.load(), 0) << (set == &px::kernels(f) ? "active set" : "scalar set");
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, FrameKernels, testing::ValuesIn(test::all_formats),
                         [](const auto& row) { return std::string(test::name_of(row.param)); });

// The counting itself works, or a zero above would prove nothing.
TEST(AllocationCounter, SeesAnAllocation)
{
    s_allocations = 0;
    s_counting = true;
    // The vector object and its buffer are separate allocations, hence at least one.
    auto* p = new std::vector<int>(100);
    s_counting = false;
    delete p;
    EXPECT_GE(s_allocations.load(), 1);
}

}
