// The calls a frame makes (IsLost, clearing, keyed and plain blits, Flip) allocate nothing
// once their surfaces exist. Counted through the program-wide operator new of this test.
#include "dd_helpers.h"

#include <cstdlib>
#include <new>

// AddressSanitizer brings its own operator new, whose other forms would meet this delete.
#if defined(__SANITIZE_ADDRESS__)
#define COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COUNTS_ALLOCATIONS 0
#endif
#endif
#ifndef COUNTS_ALLOCATIONS
#define COUNTS_ALLOCATIONS 1
#endif

namespace {
long s_allocations = 0;
}

#if COUNTS_ALLOCATIONS
void* operator new(size_t size)
{
    ++s_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#endif

namespace {

using ddtest::Platform;

class FramePath : public Platform {};

TEST_F(FramePath, AFullScreenFrameAllocatesNothing)
{
    if (!COUNTS_ALLOCATIONS)
        GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
    HWND hwnd = create_window(0, 0, 800, 600);
    IDirectDraw2* dd = create_dd();
    ASSERT_EQ(dd->SetCooperativeLevel(hwnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
    IDirectDrawSurface* front = create_surface(dd, ddtest::primary_desc(1));
    IDirectDrawSurface* back = nullptr;
    DDSCAPS caps { DDSCAPS_BACKBUFFER };
    ASSERT_EQ(front->GetAttachedSurface(&caps, &back), DD_OK);
    IDirectDrawSurface* tile = create_surface(dd, ddtest::offscreen_desc(64, 64));
    DDCOLORKEY key { 0xFFFF, 0xFFFF };
    ASSERT_EQ(tile->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);

    RECT screen { 0, 0, 640, 480 };
    RECT dest { 100, 100, 164, 164 };
    RECT stretched { 200, 100, 296, 196 };
    RECT source { 0, 0, 64, 64 };
    DDBLTFX fx = ddtest::fill_fx(0);
    auto frame = [&] {
        EXPECT_EQ(tile->IsLost(), DD_OK);
        EXPECT_EQ(back->Blt(&screen, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
        EXPECT_EQ(back->Blt(&dest, tile, &source, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);
        EXPECT_EQ(back->Blt(&stretched, tile, &source, DDBLT_WAIT, nullptr), DD_OK);
        EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    };
    // First use of each call name and of the clip scratch, and by each buffer of the chain of
    // the lists that describe what it holds.
    frame();
    frame();
    long before = s_allocations;
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_EQ(s_allocations, before);
}

}
