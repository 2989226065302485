// Creating surfaces, describing them, locking them, their DCs and colour keys.
#include "dd_helpers.h"

namespace {

using ddtest::Platform;

// One row of the CreateSurface table: the request, the conditions it is made under and the result
// it must give. Every size and count is copied into the description even when `flags` leaves out
// its bit, so a row can show that a value without its flag does not count:
// flip_chain_without_count gives one back buffer but no DDSD_BACKBUFFERCOUNT, and expects
// DDERR_INVALIDPARAMS.
struct CreateCase {
    const char* name;
    DWORD flags;
    DWORD caps;
    DWORD width, height;
    DWORD back_buffers;
    DWORD bits; // a requested pixel format (with DDSD_PIXELFORMAT in flags), 0 for none
    DWORD desc_size;
    bool exclusive;
    bool fault;
    HRESULT expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures instead
// of the struct's raw bytes.
void PrintTo(const CreateCase& c, std::ostream* out) { *out << c.name; }

constexpr DWORD kSize = sizeof(DDSURFACEDESC);
constexpr DWORD kPlain = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
// The three belong together: the flip_without_complex row drops DDSCAPS_COMPLEX and must get
// DDERR_INVALIDCAPS.
constexpr DWORD kFlipCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;

// Platform already supplies the fixture, so only the parameter interface is added;
// testing::TestWithParam would bring in a second testing::Test base.
class CreateSurface : public Platform, public testing::WithParamInterface<CreateCase> {};

TEST_P(CreateSurface, ChecksTheRequest)
{
    const CreateCase& c = GetParam();
    HWND hwnd = create_window(0, 0, 800, 600);
    IDirectDraw2* dd = create_dd();
    ASSERT_EQ(dd->SetCooperativeLevel(hwnd, c.exclusive ? DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN : DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    // Taken from the row rather than from sizeof, so that rows can pass a wrong size.
    desc.dwSize = c.desc_size;
    desc.dwFlags = c.flags;
    desc.ddsCaps.dwCaps = c.caps;
    desc.dwWidth = c.width;
    desc.dwHeight = c.height;
    desc.dwBackBufferCount = c.back_buffers;
    if (c.bits) {
        desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        desc.ddpfPixelFormat.dwFlags = c.bits == 8 ? DDPF_RGB | DDPF_PALETTEINDEXED8 : DDPF_RGB;
        // 15 is the table's shorthand for 5-5-5, whose pixels fill 16 bits. The bit count is then
        // the same as for 5-6-5, and only the masks below tell the two apart.
        desc.ddpfPixelFormat.dwRGBBitCount = c.bits == 15 ? 16 : c.bits;
        // Any depth not named here gets the Xrgb8888 masks, so the odd_format row pairs a count of
        // 12 bits with masks meant for 32.
        px::Format format = c.bits == 8 ? px::Format::Index8 : c.bits == 15 ? px::Format::Rgb555
            : c.bits == 16 ? px::Format::Rgb565 : c.bits == 24 ? px::Format::Rgb888 : px::Format::Xrgb8888;
        desc.ddpfPixelFormat.dwRBitMask = px::masks_of(format).red;
        desc.ddpfPixelFormat.dwGBitMask = px::masks_of(format).green;
        desc.ddpfPixelFormat.dwBBitMask = px::masks_of(format).blue;
        if (c.bits == 12)
            desc.ddpfPixelFormat.dwRGBBitCount = 12;
    }
    // Injected after the object and its cooperative level are set up, just before the call it
    // names. The fault row's request is otherwise the same as accepted ones, so its error can only
    // come from here.
    if (c.fault)
        w32test::inject_fault("IDirectDraw2::CreateSurface");
    // Starts as a non-null pointer that is no surface, so the null check on the failure path
    // proves that CreateSurface cleared it. Starting from null, that check would pass even if the
    // call wrote nothing.
    IDirectDrawSurface* surface = reinterpret_cast<IDirectDrawSurface*>(&desc);
    EXPECT_EQ(dd->CreateSurface(&desc, &surface, nullptr), c.expected);
    if (c.expected == DD_OK) {
        ASSERT_NE(surface, nullptr);
        DDSURFACEDESC got = ddtest::sized_desc();
        ASSERT_EQ(surface->GetSurfaceDesc(&got), DD_OK);
        // The primary and flip chain rows ask for no width and hold 0 there, while their surface
        // has a width of its own.
        if (c.flags & DDSD_WIDTH) {
            EXPECT_EQ(got.dwWidth, c.width);
        }
        if (c.bits) {
            EXPECT_EQ(got.ddpfPixelFormat.dwRGBBitCount, c.bits == 15 ? 16u : c.bits);
        }
        // Each line of pixels must start on a DWORD boundary.
        EXPECT_EQ(got.lPitch % 4, 0);
        // Release returns the references left, so 0 shows that creating and describing the surface
        // left no extra one behind.
        EXPECT_EQ(surface->Release(), 0u);
    } else {
        EXPECT_EQ(surface, nullptr);
    }
    dd->Release();
}

// Most refused rows change one thing in a request that is otherwise accepted. 108 is the size of
// DDSURFACEDESC with 32-bit pointers; where that is also this build's size the row passes 0
// instead, so it is wrong in either build. too_much_memory asks for 16384 x 16384 pixels, which at
// 4 bytes each is 1 GiB. The closing lambda makes the row names into test names, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CreateSurface, testing::Values(
    CreateCase { "offscreen", kPlain, DDSCAPS_OFFSCREENPLAIN, 64, 32, 0, 0, kSize, false, false, DD_OK },
    CreateCase { "one_pixel", kPlain, DDSCAPS_OFFSCREENPLAIN, 1, 1, 0, 0, kSize, false, false, DD_OK },
    CreateCase { "system_memory", kPlain, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 8, 8, 0, 0, kSize, false,
                 false, DD_OK },
    CreateCase { "rgb555", kPlain | DDSD_PIXELFORMAT, DDSCAPS_OFFSCREENPLAIN, 8, 8, 0, 15, kSize, false, false, DD_OK },
    CreateCase { "rgb565", kPlain | DDSD_PIXELFORMAT, DDSCAPS_OFFSCREENPLAIN, 8, 8, 0, 16, kSize, false, false, DD_OK },
    CreateCase { "rgb888", kPlain | DDSD_PIXELFORMAT, DDSCAPS_OFFSCREENPLAIN, 8, 8, 0, 24, kSize, false, false, DD_OK },
    CreateCase { "indexed8", kPlain | DDSD_PIXELFORMAT, DDSCAPS_OFFSCREENPLAIN, 8, 8, 0, 8, kSize, false, false, DD_OK },
    CreateCase { "odd_format", kPlain | DDSD_PIXELFORMAT, DDSCAPS_OFFSCREENPLAIN, 8, 8, 0, 12, kSize, false, false,
                 DDERR_INVALIDPIXELFORMAT },
    CreateCase { "size_of_32_bit_record", kPlain, DDSCAPS_OFFSCREENPLAIN, 8, 8, 0, 0, kSize == 108 ? 0 : 108, false,
                 false, DDERR_INVALIDPARAMS },
    CreateCase { "no_size", kPlain, DDSCAPS_OFFSCREENPLAIN, 8, 8, 0, 0, 0, false, false, DDERR_INVALIDPARAMS },
    CreateCase { "no_caps_flag", DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_OFFSCREENPLAIN, 8, 8, 0, 0, kSize, false, false,
                 DDERR_INVALIDPARAMS },
    CreateCase { "no_height", DDSD_CAPS | DDSD_WIDTH, DDSCAPS_OFFSCREENPLAIN, 8, 8, 0, 0, kSize, false, false,
                 DDERR_INVALIDPARAMS },
    CreateCase { "zero_width", kPlain, DDSCAPS_OFFSCREENPLAIN, 0, 8, 0, 0, kSize, false, false, DDERR_INVALIDPARAMS },
    CreateCase { "too_wide", kPlain, DDSCAPS_OFFSCREENPLAIN, 100000, 8, 0, 0, kSize, false, false,
                 DDERR_OUTOFVIDEOMEMORY },
    CreateCase { "too_much_memory", kPlain, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 16384, 16384, 0, 0, kSize,
                 false, false, DDERR_OUTOFMEMORY },
    CreateCase { "both_memories", kPlain, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY, 8, 8,
                 0, 0, kSize, false, false, DDERR_INVALIDCAPS },
    CreateCase { "overlay", kPlain, DDSCAPS_OVERLAY, 8, 8, 0, 0, kSize, false, false, DDERR_INVALIDCAPS },
    CreateCase { "fault", kPlain, DDSCAPS_OFFSCREENPLAIN, 8, 8, 0, 0, kSize, false, true, DDERR_OUTOFVIDEOMEMORY },
    CreateCase { "primary", DDSD_CAPS, DDSCAPS_PRIMARYSURFACE, 0, 0, 0, 0, kSize, false, false, DD_OK },
    CreateCase { "primary_with_size", kPlain, DDSCAPS_PRIMARYSURFACE, 8, 8, 0, 0, kSize, false, false,
                 DDERR_INVALIDPARAMS },
    CreateCase { "flip_chain", DDSD_CAPS | DDSD_BACKBUFFERCOUNT, kFlipCaps, 0, 0, 1, 0, kSize, true, false, DD_OK },
    CreateCase { "flip_chain_not_exclusive", DDSD_CAPS | DDSD_BACKBUFFERCOUNT, kFlipCaps, 0, 0, 1, 0, kSize, false,
                 false, DDERR_NOEXCLUSIVEMODE },
    CreateCase { "flip_chain_no_back_buffer", DDSD_CAPS | DDSD_BACKBUFFERCOUNT, kFlipCaps, 0, 0, 0, 0, kSize, true,
                 false, DDERR_INVALIDPARAMS },
    CreateCase { "flip_chain_without_count", DDSD_CAPS, kFlipCaps, 0, 0, 1, 0, kSize, true, false,
                 DDERR_INVALIDPARAMS },
    CreateCase { "flip_without_complex", DDSD_CAPS | DDSD_BACKBUFFERCOUNT,
                 DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP, 0, 0, 1, 0, kSize, true, false, DDERR_INVALIDCAPS },
    CreateCase { "complex_offscreen", kPlain, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_COMPLEX, 8, 8, 0, 0, kSize, false,
                 false, DDERR_INVALIDCAPS }),
    [](const auto& row) { return std::string(row.param.name); });

// Gives each test a DirectDraw object at the normal cooperative level, which needs no window. A
// failed ASSERT in SetUp keeps the test body from running, so the tests can use m_dd unchecked.
class Surfaces : public Platform {
protected:
    void SetUp() override
    {
        Platform::SetUp();
        m_dd = create_dd();
        ASSERT_EQ(m_dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    }
    IDirectDraw2* m_dd = nullptr;
};

TEST_F(Surfaces, OnePrimaryPerObjectAtATime)
{
    IDirectDrawSurface* primary = create_surface(m_dd, ddtest::primary_desc());
    DDSURFACEDESC desc = ddtest::primary_desc();
    IDirectDrawSurface* second = nullptr;
    EXPECT_EQ(m_dd->CreateSurface(&desc, &second, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
    // The same request that was just refused succeeds once this reference is gone, so it is the
    // living primary that blocks a second one.
    primary->Release();
    EXPECT_EQ(m_dd->CreateSurface(&desc, &second, nullptr), DD_OK);

    // The primary is the screen: its description is the display mode's, as the program's
    // windowed back buffer copies it.
    DDSURFACEDESC got = ddtest::sized_desc();
    ASSERT_EQ(second->GetSurfaceDesc(&got), DD_OK);
    EXPECT_EQ(got.dwWidth, 800u);
    EXPECT_EQ(got.dwHeight, 600u);
    EXPECT_EQ(got.ddpfPixelFormat.dwRGBBitCount, 32u);
    EXPECT_TRUE(got.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE);
    second->Release();
}

TEST_F(Surfaces, LockGivesTheMemoryOfTheRectangle)
{
    IDirectDrawSurface* surface = create_surface(m_dd, ddtest::offscreen_desc(20, 10));
    DDSURFACEDESC whole = ddtest::sized_desc();
    ASSERT_EQ(surface->Lock(nullptr, &whole, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(whole.dwWidth, 20u);
    EXPECT_EQ(whole.ddpfPixelFormat.dwRGBBitCount, 32u);
    // 20 pixels of 4 bytes make 80; the pitch may be larger if lines are padded, so later offsets
    // use lPitch and not the width.
    EXPECT_GE(whole.lPitch, 80);
    ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
    EXPECT_EQ(surface->Unlock(nullptr), DDERR_NOTLOCKED);

    // Right and bottom are exclusive, so this is the 2 x 2 block from (3,2) to (4,3).
    RECT part { 3, 2, 5, 4 };
    // Copying the filled description carries over a valid dwSize, which Lock checks.
    DDSURFACEDESC locked = whole;
    ASSERT_EQ(surface->Lock(&part, &locked, DDLOCK_WAIT, nullptr), DD_OK);
    // The pointer is to the rectangle's first pixel: two lines down and three pixels of 4 bytes
    // in, 172 bytes from the start if the pitch is 80. This also requires the pixels to stay in
    // place between two locks.
    EXPECT_EQ(static_cast<uint8_t*>(locked.lpSurface),
              static_cast<uint8_t*>(whole.lpSurface) + 2 * whole.lPitch + 3 * 4);
    EXPECT_EQ(surface->Unlock(locked.lpSurface), DD_OK);

    // In turn: left of the surface, one pixel past its width of 20, right before left, and empty.
    // A refused Lock holds nothing, so none of these needs an Unlock.
    for (RECT bad : { RECT { -1, 0, 4, 4 }, RECT { 0, 0, 21, 4 }, RECT { 4, 4, 2, 8 }, RECT { 2, 2, 2, 2 } })
        EXPECT_EQ(surface->Lock(&bad, &locked, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
    locked.dwSize = 0;
    EXPECT_EQ(surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
    surface->Release();
}

// One row: what already holds the surface, what is tried meanwhile, and the error that must come
// back.
struct BusyCase {
    const char* name;
    bool hold_lock; // else a DC is held
    enum { Lock, GetDC, Blt, BltOntoOther } action;
    HRESULT expected;
};

void PrintTo(const BusyCase& c, std::ostream* out) { *out << c.name; }

class Busy : public Surfaces, public testing::WithParamInterface<BusyCase> {};

// Takes a lock or a DC, tries a second use, then gives back the first hold and checks that the
// surface can be used again.
TEST_P(Busy, ALockOrADcKeepsTheSurfaceToItself)
{
    const BusyCase& c = GetParam();
    IDirectDrawSurface* surface = create_surface(m_dd, ddtest::offscreen_desc(8, 8));
    IDirectDrawSurface* other = create_surface(m_dd, ddtest::offscreen_desc(8, 8));
    DDSURFACEDESC desc = ddtest::sized_desc();
    HDC dc = nullptr;
    if (c.hold_lock)
        ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    else
        ASSERT_EQ(surface->GetDC(&dc), DD_OK);

    // Kept apart from `dc`, so the second GetDC cannot overwrite the handle that ReleaseDC needs
    // below.
    HDC second = nullptr;
    DDSURFACEDESC again = desc;
    again.dwSize = sizeof again;
    switch (c.action) {
    case BusyCase::Lock: EXPECT_EQ(surface->Lock(nullptr, &again, DDLOCK_WAIT, nullptr), c.expected); break;
    case BusyCase::GetDC: EXPECT_EQ(surface->GetDC(&second), c.expected); break;
    case BusyCase::Blt: EXPECT_EQ(ddtest::fill(surface, nullptr, 0), c.expected); break;
    // Here the held surface is only the source; reading from it is refused just as writing to it
    // is.
    case BusyCase::BltOntoOther:
        EXPECT_EQ(other->Blt(nullptr, surface, nullptr, DDBLT_WAIT, nullptr), c.expected);
        break;
    }

    if (c.hold_lock) {
        EXPECT_EQ(surface->Unlock(nullptr), DD_OK);
    } else {
        EXPECT_EQ(surface->ReleaseDC(dc), DD_OK);
        EXPECT_EQ(surface->ReleaseDC(dc), DDERR_NODC);
    }
    // Also shows that the refused action left no hold of its own, since one would make this fill
    // fail as busy.
    EXPECT_EQ(ddtest::fill(surface, nullptr, 0), DD_OK) << "free again";
    other->Release();
    surface->Release();
}

// The general answer is DDERR_SURFACEBUSY; only GetDC has its own errors, one for a locked surface
// and another for a DC already out.
INSTANTIATE_TEST_SUITE_P(Cases, Busy, testing::Values(
    BusyCase { "lock_then_lock", true, BusyCase::Lock, DDERR_SURFACEBUSY },
    BusyCase { "lock_then_getdc", true, BusyCase::GetDC, DDERR_LOCKEDSURFACES },
    BusyCase { "lock_then_blt", true, BusyCase::Blt, DDERR_SURFACEBUSY },
    BusyCase { "lock_then_blt_from_it", true, BusyCase::BltOntoOther, DDERR_SURFACEBUSY },
    BusyCase { "dc_then_lock", false, BusyCase::Lock, DDERR_SURFACEBUSY },
    BusyCase { "dc_then_getdc", false, BusyCase::GetDC, DDERR_DCALREADYCREATED },
    BusyCase { "dc_then_blt", false, BusyCase::Blt, DDERR_SURFACEBUSY }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Surfaces, ADcDrawsOnTheSurfacesOwnPixels)
{
    IDirectDrawSurface* surface = create_surface(m_dd, ddtest::offscreen_desc(8, 8));
    HDC dc = nullptr;
    ASSERT_EQ(surface->GetDC(&dc), DD_OK);
    EXPECT_EQ(SetPixel(dc, 2, 3, RGB(255, 0, 0)), RGB(255, 0, 0));
    // The DC goes back before the pixels are read, because a surface with a DC out refuses Lock
    // and Blt.
    ASSERT_EQ(surface->ReleaseDC(dc), DD_OK);
    // RGB(255, 0, 0) is 0x0000FF as a COLORREF, with red in the low byte, while the surface keeps
    // red in the high byte of its 24 colour bits. The drawing must convert between them.
    EXPECT_EQ(ddtest::pixel(surface, 2, 3), 0xFF0000u);
    EXPECT_EQ(ddtest::pixel(surface, 0, 0), 0u);
    surface->Release();
}

// The same fixture on an 8-bit desktop, where a pixel read back is a palette index and not a
// colour.
class PalettisedSurfaces : public Surfaces {
protected:
    rt::MachineConfig machine() const override { return ddtest::machine_with_desktop(640, 480, 8); }
};

TEST_F(PalettisedSurfaces, ADcPicksTheNearestColourOfTheDisplayPalette)
{
    IDirectDrawSurface* surface = create_surface(m_dd, ddtest::offscreen_desc(4, 4));
    HDC dc = nullptr;
    ASSERT_EQ(surface->GetDC(&dc), DD_OK);
    SetPixel(dc, 1, 1, RGB(250, 10, 10));
    ASSERT_EQ(surface->ReleaseDC(dc), DD_OK);
    // 0xFA0A0A is RGB(250, 10, 10) written red first. The expected index is looked up in the
    // display's current palette, so the test does not depend on where the nearest red sits.
    EXPECT_EQ(ddtest::pixel(surface, 1, 1), uint32_t(px::nearest_index(rt::display().palette(), 0xFA0A0A)));
    surface->Release();
}

TEST_F(Surfaces, ColourKeysAreOneColourAndCanBeRemoved)
{
    IDirectDrawSurface* surface = create_surface(m_dd, ddtest::offscreen_desc(8, 8));
    DDCOLORKEY key {};
    EXPECT_EQ(surface->GetColorKey(DDCKEY_SRCBLT, &key), DDERR_NOCOLORKEY);
    // Low and high are equal, which makes the key a single colour.
    DDCOLORKEY white { 0xFFFFFF, 0xFFFFFF };
    ASSERT_EQ(surface->SetColorKey(DDCKEY_SRCBLT, &white), DD_OK);
    ASSERT_EQ(surface->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, 0xFFFFFFu);
    EXPECT_EQ(key.dwColorSpaceHighValue, 0xFFFFFFu);
    // Source and destination keys are separate: setting one leaves the other unset.
    EXPECT_EQ(surface->GetColorKey(DDCKEY_DESTBLT, &key), DDERR_NOCOLORKEY);

    // A key from 0x10 to 0x20 spans several colours and is refused, even with DDCKEY_COLORSPACE
    // announcing a range.
    DDCOLORKEY range { 0x10, 0x20 };
    EXPECT_EQ(surface->SetColorKey(DDCKEY_SRCBLT | DDCKEY_COLORSPACE, &range), DDERR_NOCOLORKEYHW);
    EXPECT_EQ(surface->SetColorKey(DDCKEY_SRCOVERLAY, &white), DDERR_NOTAOVERLAYSURFACE);
    EXPECT_EQ(surface->SetColorKey(0, &white), DDERR_INVALIDPARAMS);

    // A null key removes the one set before, and reading it then fails as it did at the start.
    ASSERT_EQ(surface->SetColorKey(DDCKEY_SRCBLT, nullptr), DD_OK);
    EXPECT_EQ(surface->GetColorKey(DDCKEY_SRCBLT, &key), DDERR_NOCOLORKEY);
    surface->Release();
}

TEST_F(Surfaces, ARestoreOfASurfaceThatIsNotLostDoesNothing)
{
    IDirectDrawSurface* surface = create_surface(m_dd, ddtest::offscreen_desc(4, 4));
    // A known colour goes in first, so that a Restore that cleared or replaced the pixels would
    // show.
    ASSERT_EQ(ddtest::fill(surface, nullptr, 0xABCDEF), DD_OK);
    EXPECT_EQ(surface->Restore(), DD_OK);
    EXPECT_EQ(ddtest::pixel(surface, 3, 3), 0xABCDEFu);
    // The count of 1 makes a single IsLost call report the loss; the next one answers DD_OK
    // without a Restore in between.
    w32test::inject_fault("IDirectDrawSurface::IsLost", 1);
    EXPECT_EQ(surface->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(surface->IsLost(), DD_OK);
    surface->Release();
}

}
