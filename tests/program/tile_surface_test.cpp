// Tile surfaces and colour matching: the raw value of a colour in each surface format, the
// pixel put back, and the order of the GDI and DirectDraw calls that make a keyed tile.
#include "program_fixture.h"

#include <cstring>

namespace program_test {
namespace {

// The tests cover two steps of making a tile. ColorMatch() turns a COLORREF into the raw value of
// a surface's format by writing the first pixel, reading it through Lock and restoring it;
// CreateTileSurface() fills a new surface from a bitmap and uses that value as its colour key. The
// helpers reach pixels either raw or through GDI, so one path can check the other. Surfaces come
// from g_DDHolder's device, so the machine has to be configured and the window started first. A
// surface has to give back its DC before it is locked, an order the traced calls confirm.
rt::MachineConfig machine_with_desktop(int bits, bool rgb555)
{
    rt::MachineConfig config = rt::default_machine();
    config.desktop = { 800, 600, bits, 60, rgb555 };
    return config;
}

// Raw pixels of the first row, through Lock, so the test does not lean on GDI for them.
uint32_t read_raw(LPDIRECTDRAWSURFACE surface, int x, int bytes)
{
    DDSURFACEDESC desc {};
    desc.dwSize = sizeof(desc);
    if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
        return 0xDEADBEEF;
    // Starts at 0 because a pixel of fewer than four bytes fills just the low ones: 0xF800 in 16
    // bits reads as 0x0000F800.
    uint32_t value = 0;
    std::memcpy(&value, static_cast<uint8_t*>(desc.lpSurface) + x * bytes, bytes);
    surface->Unlock(nullptr);
    return value;
}

void fill_first_row(LPDIRECTDRAWSURFACE surface, uint8_t byte, int pixels, int bytes)
{
    DDSURFACEDESC desc {};
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    std::memset(desc.lpSurface, byte, static_cast<size_t>(pixels * bytes));
    surface->Unlock(nullptr);
}

void write_raw(LPDIRECTDRAWSURFACE surface, int x, int bytes, uint32_t value)
{
    DDSURFACEDESC desc {};
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    std::memcpy(static_cast<uint8_t*>(desc.lpSurface) + x * bytes, &value, bytes);
    surface->Unlock(nullptr);
}

COLORREF gdi_pixel(LPDIRECTDRAWSURFACE surface, int x)
{
    HDC dc = nullptr;
    if (surface->GetDC(&dc) != DD_OK)
        return CLR_INVALID;
    COLORREF colour = GetPixel(dc, x, 0);
    surface->ReleaseDC(dc);
    return colour;
}

LPDIRECTDRAWSURFACE offscreen(int width, int height)
{
    DDSURFACEDESC desc {};
    desc.dwSize = sizeof(desc);
    // No pixel format is given, so the surface takes that of the desktop, which is how the depth
    // of a MatchCase reaches it. The caller owns the surface and has to release it.
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    LPDIRECTDRAWSURFACE surface = nullptr;
    EXPECT_EQ(g_DDHolder.GetDirectDraw()->CreateSurface(&desc, &surface, nullptr), DD_OK);
    return surface;
}

std::vector<std::string> names(const TraceMark& mark)
{
    std::vector<std::string> out;
    for (const Call& call : mark.calls())
        out.push_back(call.name);
    return out;
}

// The expected value is wider than a DWORD, so -1 cannot be taken for the raw value 0xFFFFFFFF.
struct MatchCase {
    const char* name;
    int bits;
    bool rgb555;
    COLORREF colour;
    int64_t expected; // -1: whatever index the palette gives, checked by reading it back
};

void PrintTo(const MatchCase& c, std::ostream* out) { *out << c.name; }

class ColorMatchFormats : public ProgramTest, public testing::WithParamInterface<MatchCase> {
protected:
    rt::MachineConfig machine_config() override { return machine_with_desktop(GetParam().bits, GetParam().rgb555); }
};

TEST_P(ColorMatchFormats, GivesTheRawValueAndPutsThePixelBack)
{
    const MatchCase& c = GetParam();
    const int bytes = c.bits / 8;
    start_windowed();
    LPDIRECTDRAWSURFACE surface = offscreen(8, 4);
    ASSERT_NE(surface, nullptr);
    // The bytes after the first pixel are set, so the mask has something to clear.
    fill_first_row(surface, 0xA5, 8, bytes);
    const uint32_t before_raw = read_raw(surface, 0, bytes);
    const COLORREF before = gdi_pixel(surface, 0);

    CDDSurfaceHolder matcher(&g_DDHolder);
    DWORD value = matcher.ColorMatch(surface, c.colour);

    if (c.expected >= 0) {
        EXPECT_EQ(value, static_cast<DWORD>(c.expected)) << std::hex << value;
    }
    // Shifting a 32-bit value by 32 is undefined, so that depth is left out. At 16 bits the next
    // pixel's 0xA5A5 would show up in the upper half if it were not masked off.
    if (c.bits < 32) {
        EXPECT_EQ(value >> c.bits, 0u) << "only the pixel's own bits";
    }
    // Stored raw, the value reads back through GDI as the colour.
    write_raw(surface, 1, bytes, value);
    EXPECT_EQ(gdi_pixel(surface, 1), c.colour);

    EXPECT_EQ(gdi_pixel(surface, 0), before);
    // GDI keeps only the bits that hold colour: the top byte of a 32-bit pixel and the top
    // bit of a 5-5-5 one come back as 0.
    const uint32_t colour_bits = c.bits == 32 ? 0x00FFFFFFu : c.rgb555 ? 0x7FFFu : (1u << c.bits) - 1;
    // A palette can hold the same colour at two indices, so for 8 bits the colour is compared
    // above and the index is not.
    if (c.bits > 8) {
        EXPECT_EQ(read_raw(surface, 0, bytes), before_raw & colour_bits);
    }
    surface->Release();
}

// In 5-6-5 red is 31 << 11 = 0xF800; in 5-5-5 white fills 15 bits, 0x7FFF. A COLORREF has red in
// its low byte and these surfaces have blue there, so RGB(0, 0, 255), which is 0x00FF0000, gives
// 0x000000FF at 24 bits.
INSTANTIATE_TEST_SUITE_P(Formats, ColorMatchFormats, testing::Values(
    MatchCase { "rgb565_white", 16, false, RGB(255, 255, 255), 0xFFFF },
    MatchCase { "rgb565_red", 16, false, RGB(255, 0, 0), 0xF800 },
    MatchCase { "rgb565_black", 16, false, RGB(0, 0, 0), 0 },
    MatchCase { "rgb555_white", 16, true, RGB(255, 255, 255), 0x7FFF },
    MatchCase { "rgb555_blue", 16, true, RGB(0, 0, 255), 0x001F },
    MatchCase { "xrgb32_white", 32, false, RGB(255, 255, 255), 0x00FFFFFF },
    MatchCase { "xrgb32_green", 32, false, RGB(0, 255, 0), 0x0000FF00 },
    MatchCase { "rgb24_white", 24, false, RGB(255, 255, 255), 0x00FFFFFF },
    MatchCase { "rgb24_blue", 24, false, RGB(0, 0, 255), 0x000000FF },
    MatchCase { "palette_white", 8, false, RGB(255, 255, 255), -1 },
    MatchCase { "palette_black", 8, false, RGB(0, 0, 0), -1 }),
    [](const auto& row) { return std::string(row.param.name); });

class ColorMatch : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        start_windowed();
        m_surface = offscreen(4, 4);
        write_raw(m_surface, 0, 4, 0x00123456);
    }
    void TearDown() override
    {
        if (m_surface)
            m_surface->Release();
        ProgramTest::TearDown();
    }
    LPDIRECTDRAWSURFACE m_surface = nullptr;
    // Built with the fixture, before SetUp() has started a device; it is handed just the address
    // of g_DDHolder.
    CDDSurfaceHolder m_matcher { &g_DDHolder };
};

TEST_F(ColorMatch, WritesReadsAndRestoresInThisOrder)
{
    TraceMark mark;
    EXPECT_EQ(m_matcher.ColorMatch(m_surface, RGB(255, 255, 255)), 0x00FFFFFFu);
    // The first DC has to be released before Lock, which fails while a DC is held, so a second one
    // is needed to put the pixel back.
    EXPECT_EQ(names(mark), (std::vector<std::string> { "IDirectDrawSurface::GetDC", "GetPixel", "SetPixel",
                                                       "IDirectDrawSurface::ReleaseDC", "IDirectDrawSurface::Lock",
                                                       "IDirectDrawSurface::Unlock", "IDirectDrawSurface::GetDC",
                                                       "SetPixel", "IDirectDrawSurface::ReleaseDC" }));
    std::vector<Call> lock = mark.calls("IDirectDrawSurface::Lock");
    EXPECT_EQ(lock[0].args[1], "NULL");
    // 0x1 is DDLOCK_WAIT; the NULL rectangle before it locks the whole surface.
    EXPECT_EQ(lock[0].args[3], "0x1");
    std::vector<Call> set = mark.calls("SetPixel");
    EXPECT_EQ(set[1].args[3], mark.calls("GetPixel")[0].result) << "the remembered pixel goes back";
    EXPECT_EQ(read_raw(m_surface, 0, 4), 0x00123456u);
}

TEST_F(ColorMatch, NoColourReadsThePixelAsItIs)
{
    TraceMark mark;
    // With CLR_INVALID nothing is written, so the raw pixel already there is the answer.
    EXPECT_EQ(m_matcher.ColorMatch(m_surface, CLR_INVALID), 0x00123456u);
    EXPECT_EQ(mark.count("IDirectDrawSurface::GetDC"), 0);
    EXPECT_EQ(mark.count("SetPixel"), 0);
}

TEST_F(ColorMatch, FailedGetDcWritesNothingAndPutsNothingBack)
{
    w32test::inject_fault("IDirectDrawSurface::GetDC", 1);
    TraceMark mark;
    // Without a DC no test colour is written and no old pixel is remembered, so there is no second
    // GetDC. The Lock still reads the pixel as it stands.
    EXPECT_EQ(m_matcher.ColorMatch(m_surface, RGB(255, 255, 255)), 0x00123456u);
    EXPECT_EQ(mark.count("IDirectDrawSurface::GetDC"), 1);
    EXPECT_EQ(mark.count("SetPixel"), 0);
}

TEST_F(ColorMatch, FailedLockGivesAllOnesAndStillRestores)
{
    w32test::inject_fault("IDirectDrawSurface::Lock", 1);
    TraceMark mark;
    // 0xFFFFFFFF is the result of the failed read. The test colour is already in the surface by
    // then, so the second GetDC has to follow even though there is nothing to unlock.
    EXPECT_EQ(m_matcher.ColorMatch(m_surface, RGB(255, 255, 255)), 0xFFFFFFFFu);
    EXPECT_EQ(mark.count("IDirectDrawSurface::Unlock"), 0);
    EXPECT_EQ(mark.count("IDirectDrawSurface::GetDC"), 2);
    EXPECT_EQ(read_raw(m_surface, 0, 4), 0x00123456u);
}

// CreateTileSurface on a bitmap selected into a memory DC, as Load does it.
class TileSurface : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        start_windowed();
        write_file("picture.bmp", bmp24(64, 32, test_pixel));
        m_bitmap = static_cast<HBITMAP>(
            LoadImageA(nullptr, "picture.bmp", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION | LR_LOADFROMFILE));
        ASSERT_NE(m_bitmap, nullptr);
        m_dc = CreateCompatibleDC(nullptr);
        SelectObject(m_dc, m_bitmap);
    }
    void TearDown() override
    {
        // The bitmap is still selected into the DC, so the DC has to go first for DeleteObject to
        // work.
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
        ProgramTest::TearDown();
    }
    // The default tile is 20 by 10 pixels, from (10, 5) in the bitmap. The key is set on the
    // sprite because CreateTileSurface() takes it from there; the caller releases the result.
    LPDIRECTDRAWSURFACE make(COLORREF key, RECT tile = { 10, 5, 30, 15 })
    {
        m_sprite.m_crColorKey = key;
        return m_sprite.CreateTileSurface(m_dc, tile);
    }
    HBITMAP m_bitmap = nullptr;
    HDC m_dc = nullptr;
    CDDSurfaceHolder m_sprite { &g_DDHolder };
};

TEST_F(TileSurface, IsMadeRestoredFilledAndKeyedInThisOrder)
{
    TraceMark mark;
    LPDIRECTDRAWSURFACE surface = make(RGB(255, 255, 255));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(names(mark), (std::vector<std::string> {
        "IDirectDraw2::CreateSurface", "IDirectDrawSurface::Restore", "IDirectDrawSurface::GetDC", "BitBlt",
        "IDirectDrawSurface::ReleaseDC", "IDirectDrawSurface::GetDC", "GetPixel", "SetPixel",
        "IDirectDrawSurface::ReleaseDC", "IDirectDrawSurface::Lock", "IDirectDrawSurface::Unlock",
        "IDirectDrawSurface::GetDC", "SetPixel", "IDirectDrawSurface::ReleaseDC", "IDirectDrawSurface::SetColorKey" }));
    std::vector<Call> blit = mark.calls("BitBlt");
    // Argument 0, the tile's own DC, is not known here and is left out. The rest describes a copy
    // of 30 - 10 = 20 by 15 - 5 = 10 pixels to (0, 0), with 0xcc0020 being SRCCOPY.
    EXPECT_EQ(std::vector<std::string>(blit[0].args.begin() + 1, blit[0].args.end()),
              (std::vector<std::string> { "0", "0", "20", "10", traced(m_dc), "10", "5", "0xcc0020" }));
    // 0x8 is DDCKEY_SRCBLT, a key on the source colours of a blit.
    EXPECT_EQ(mark.calls("IDirectDrawSurface::SetColorKey")[0].args[1], "0x8");

    DDSURFACEDESC desc {};
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(surface->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, 20u);
    EXPECT_EQ(desc.dwHeight, 10u);
    DDCOLORKEY key {};
    ASSERT_EQ(surface->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, 0x00FFFFFFu);
    EXPECT_EQ(key.dwColorSpaceHighValue, 0x00FFFFFFu);
    EXPECT_EQ(read_raw(surface, 0, 4) & 0x00FFFFFF, test_pixel(10, 5)) << "the corner pixel is the bitmap's again";
    EXPECT_EQ(read_raw(surface, 3, 4) & 0x00FFFFFF, test_pixel(13, 5));
    surface->Release();
}

TEST_F(TileSurface, BlackIsAKeyLikeAnyOther)
{
    TraceMark mark;
    LPDIRECTDRAWSURFACE surface = make(RGB(0, 0, 0));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(mark.count("IDirectDrawSurface::SetColorKey"), 1);
    // Starts at 1, so that the zeros below must come from GetColorKey().
    DDCOLORKEY key { 1, 1 };
    ASSERT_EQ(surface->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, 0u);
    EXPECT_EQ(key.dwColorSpaceHighValue, 0u);
    surface->Release();
}

TEST_F(TileSurface, NoKeyMeansNoMatchAndNoColourKey)
{
    TraceMark mark;
    LPDIRECTDRAWSURFACE surface = make(CLR_INVALID);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(mark.count("IDirectDrawSurface::Lock"), 0);
    EXPECT_EQ(mark.count("IDirectDrawSurface::SetColorKey"), 0);
    DDCOLORKEY key {};
    EXPECT_NE(surface->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    surface->Release();
}

TEST_F(TileSurface, FailedLockKeysWithAllOnes)
{
    // The first Lock after this is the one in ColorMatch(), and its 0xFFFFFFFF becomes both bounds
    // of the key.
    w32test::inject_fault("IDirectDrawSurface::Lock", 1);
    LPDIRECTDRAWSURFACE surface = make(RGB(255, 255, 255));
    ASSERT_NE(surface, nullptr);
    DDCOLORKEY key {};
    ASSERT_EQ(surface->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, 0xFFFFFFFFu);
    EXPECT_EQ(key.dwColorSpaceHighValue, 0xFFFFFFFFu);
    surface->Release();
}

TEST_F(TileSurface, FailedGetDcStillReleasesKeysAndReturns)
{
    // This hits the GetDC for the copy. BitBlt and ReleaseDC still run, with a null DC, and the
    // later GetDC in ColorMatch() succeeds, so the key is set.
    w32test::inject_fault("IDirectDrawSurface::GetDC", 1);
    TraceMark mark;
    LPDIRECTDRAWSURFACE surface = make(RGB(255, 255, 255));
    ASSERT_NE(surface, nullptr);
    std::vector<Call> blit = mark.calls("BitBlt");
    ASSERT_EQ(blit.size(), 1u);
    EXPECT_EQ(blit[0].args[0], "NULL");
    EXPECT_EQ(mark.calls("IDirectDrawSurface::ReleaseDC")[0].args[1], "NULL");
    EXPECT_EQ(mark.count("IDirectDrawSurface::SetColorKey"), 1);
    surface->Release();
}

TEST_F(TileSurface, NoSurfaceWithoutADeviceOrWhenCreationFails)
{
    w32test::inject_fault("IDirectDraw2::CreateSurface", 1);
    TraceMark failed;
    EXPECT_EQ(make(RGB(255, 255, 255)), nullptr);
    EXPECT_EQ(failed.count("IDirectDraw2::CreateSurface"), 1);
    EXPECT_EQ(failed.count("IDirectDrawSurface::Restore"), 0);

    // The second case: with the device gone, CreateTileSurface() returns before making a traced
    // call.
    g_DDHolder.ReleaseAll();
    TraceMark without;
    EXPECT_EQ(make(RGB(255, 255, 255)), nullptr);
    EXPECT_TRUE(without.lines().empty());
}

TEST_F(TileSurface, OnePixelTileMakesAOnePixelSurface)
{
    // The last pixel of the 64 by 32 bitmap. It is also the pixel ColorMatch() overwrites, so
    // reading it back shows both the offset and the restore.
    LPDIRECTDRAWSURFACE surface = make(RGB(255, 255, 255), RECT { 63, 31, 64, 32 });
    ASSERT_NE(surface, nullptr);
    DDSURFACEDESC desc {};
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(surface->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, 1u);
    EXPECT_EQ(desc.dwHeight, 1u);
    EXPECT_EQ(read_raw(surface, 0, 4) & 0x00FFFFFF, test_pixel(63, 31));
    surface->Release();
}

}
}
