// Palettes: what the screen shows an 8-bit mode's pixels in, and the colours of an
// off-screen surface's DCs.
#include "dd_helpers.h"

#include "runtime/display.h"

namespace {

using ddtest::Platform;

// Entry i is (i, i + offset, 255 - i), with green wrapping at 256: entry 15 is (15, 15, 240) in
// ramp(0) and (15, 55, 240) in ramp(40). Green alone tells two ramps apart.
std::vector<PALETTEENTRY> ramp(BYTE offset)
{
    std::vector<PALETTEENTRY> entries(256);
    for (int i = 0; i < 256; ++i)
        entries[i] = { static_cast<BYTE>(i), static_cast<BYTE>(i + offset), static_cast<BYTE>(255 - i), 0 };
    return entries;
}

// Packs to 0x00RRGGBB, the order the display's palette is compared in. peFlags is dropped, so
// comparisons through this ignore it.
uint32_t rgb(const PALETTEENTRY& e) { return uint32_t { e.peRed } << 16 | uint32_t { e.peGreen } << 8 | e.peBlue; }

class Palettes : public Platform {
protected:
    void SetUp() override
    {
        Platform::SetUp();
        m_window = create_window(0, 0, 640, 480);
        m_dd = create_dd();
        ASSERT_NE(m_dd, nullptr);
        // Exclusive mode comes first because DirectDraw wants it before a full-screen mode change.
        ASSERT_EQ(m_dd->SetCooperativeLevel(m_window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
        ASSERT_EQ(m_dd->SetDisplayMode(640, 480, 8, 0, 0), DD_OK);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when m_dd may still be null.
        if (m_dd)
            m_dd->Release();
        Platform::TearDown();
    }

    // The caller owns the returned reference. A failed creation is only recorded here, so callers
    // must check for null before using the result.
    IDirectDrawPalette* palette(DWORD flags, const std::vector<PALETTEENTRY>& entries)
    {
        IDirectDrawPalette* p = nullptr;
        EXPECT_EQ(m_dd->CreatePalette(flags, const_cast<PALETTEENTRY*>(entries.data()), &p, nullptr), DD_OK);
        return p;
    }

    HWND m_window = nullptr;
    IDirectDraw2* m_dd = nullptr;
};

TEST_F(Palettes, OnTheScreenTheyAreTheDisplaysColoursAndAnimate)
{
    IDirectDrawSurface* primary = create_surface(m_dd, ddtest::primary_desc(1));
    std::vector<PALETTEENTRY> entries = ramp(0);
    IDirectDrawPalette* p = palette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries);
    ASSERT_TRUE(primary && p);
    ASSERT_EQ(primary->SetPalette(p), DD_OK);
    EXPECT_EQ(rt::display().palette().colors[0], rgb(entries[0]));
    EXPECT_EQ(rt::display().palette().colors[200], rgb(entries[200]));

    // Cycling entries shows at once, with the whole screen damaged.
    rt::display().clear_damage();
    std::vector<PALETTEENTRY> moved = ramp(40);
    // The pointer is to the first entry to write, not to the start of a table, hence &moved[10].
    // Entries 10 to 29 change, which makes 30 the first that must keep its old colour.
    ASSERT_EQ(p->SetEntries(0, 10, 20, &moved[10]), DD_OK);
    EXPECT_EQ(rt::display().palette().colors[15], rgb(moved[15]));
    EXPECT_EQ(rt::display().palette().colors[30], rgb(entries[30]));
    EXPECT_FALSE(rt::display().damage().empty());
    PALETTEENTRY back[3];
    ASSERT_EQ(p->GetEntries(0, 14, 3, back), DD_OK);
    // Reading started at entry 14, so back[1] is entry 15.
    EXPECT_EQ(rgb(back[1]), rgb(moved[15]));
    DWORD caps = 0;
    ASSERT_EQ(p->GetCaps(&caps), DD_OK);
    // The primary-surface flag was not passed at creation; it is expected once the palette is
    // attached to the primary.
    EXPECT_EQ(caps & (DDPCAPS_8BIT | DDPCAPS_PRIMARYSURFACE), static_cast<DWORD>(DDPCAPS_8BIT | DDPCAPS_PRIMARYSURFACE));

    // The surface holds its own reference: the program's last one goes, the palette stays.
    IDirectDrawPalette* got = nullptr;
    ASSERT_EQ(primary->GetPalette(&got), DD_OK);
    EXPECT_EQ(got, p);
    // Three references exist here: p, the surface's and the one GetPalette added. Releasing got
    // leaves two, releasing p leaves the surface's alone.
    EXPECT_EQ(got->Release(), 2u);
    EXPECT_EQ(p->Release(), 1u);
    ASSERT_EQ(primary->GetPalette(&got), DD_OK);
    EXPECT_EQ(got->SetEntries(0, 0, 1, &moved[0]), DD_OK);
    EXPECT_EQ(got->Release(), 1u);
    EXPECT_EQ(primary->Release(), 0u);
    EXPECT_EQ(leak_report().find("palette"), std::string::npos) << "the surface gave its reference back";
}

TEST_F(Palettes, WithoutAllow256TheEndsStayBlackAndWhite)
{
    // With offset 7 the ends would be (0, 7, 255) and (255, 6, 0), so neither could pass for black
    // or white if it were stored as given.
    std::vector<PALETTEENTRY> entries = ramp(7);
    IDirectDrawPalette* p = palette(DDPCAPS_8BIT, entries);
    ASSERT_NE(p, nullptr);
    PALETTEENTRY ends[256];
    ASSERT_EQ(p->SetEntries(0, 0, 256, entries.data()), DD_OK);
    ASSERT_EQ(p->GetEntries(0, 0, 256, ends), DD_OK);
    EXPECT_EQ(rgb(ends[0]), 0x000000u);
    EXPECT_EQ(rgb(ends[255]), 0xFFFFFFu);
    EXPECT_EQ(rgb(ends[1]), rgb(entries[1]));
    EXPECT_EQ(p->Release(), 0u);
}

TEST_F(Palettes, AnOffScreenSurfacesDcDrawsInItsOwnPalette)
{
    IDirectDrawSurface* primary = create_surface(m_dd, ddtest::primary_desc());
    IDirectDrawSurface* sprite = create_surface(m_dd, ddtest::offscreen_desc(8, 8));
    ASSERT_TRUE(primary && sprite);
    std::vector<PALETTEENTRY> entries(256, PALETTEENTRY { 0, 0, 0, 0 });
    entries[5] = { 0x12, 0x34, 0x56, 0 };
    IDirectDrawPalette* p = palette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries);
    ASSERT_EQ(sprite->SetPalette(p), DD_OK);
    ASSERT_EQ(ddtest::fill(sprite, nullptr, 5), DD_OK);
    HDC dc = nullptr;
    ASSERT_EQ(sprite->GetDC(&dc), DD_OK);
    // GetPixel returns a COLORREF, which has red in the low byte, so the expected value is built
    // with RGB() and not with rgb().
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0x12, 0x34, 0x56));
    sprite->ReleaseDC(dc);
    EXPECT_NE(rt::display().palette().colors[5], 0x123456u) << "the screen keeps its own colours";
    // Detaching gives back the surface's reference; without it the next Release would not reach 0.
    ASSERT_EQ(sprite->SetPalette(nullptr), DD_OK);
    EXPECT_EQ(p->Release(), 0u);
    sprite->Release();
    primary->Release();
}

struct PaletteCallCase {
    const char* name;
    DWORD flags;
    bool entries;
    bool outer;
    HRESULT expected;
};

void PrintTo(const PaletteCallCase& c, std::ostream* out) { *out << c.name; }

class PaletteCreate : public Palettes, public testing::WithParamInterface<PaletteCallCase> {};

TEST_P(PaletteCreate, RefusesWhatIsNotAPaletteOfThisDisplay)
{
    const PaletteCallCase& c = GetParam();
    std::vector<PALETTEENTRY> entries = ramp(0);
    int marker = 0;
    // Starts non-null so that the last check proves a refused call clears the output pointer. The
    // same address serves as the outer object, which must be refused without being called, since
    // it is only an int.
    IDirectDrawPalette* p = reinterpret_cast<IDirectDrawPalette*>(&marker);
    HRESULT hr = m_dd->CreatePalette(c.flags, c.entries ? entries.data() : nullptr, &p,
                                     c.outer ? reinterpret_cast<IUnknown*>(&marker) : nullptr);
    EXPECT_EQ(hr, c.expected);
    EXPECT_EQ(p, nullptr);
}

// Each row spoils one argument and keeps the others valid, so the expected code can only come from
// that one.
INSTANTIATE_TEST_SUITE_P(Cases, PaletteCreate, testing::Values(
    PaletteCallCase { "no_entries", DDPCAPS_8BIT, false, false, DDERR_INVALIDPARAMS },
    PaletteCallCase { "four_bits", DDPCAPS_4BIT, true, false, DDERR_UNSUPPORTED },
    PaletteCallCase { "two_sizes", DDPCAPS_8BIT | DDPCAPS_4BIT, true, false, DDERR_INVALIDPARAMS },
    PaletteCallCase { "unknown_flag", DDPCAPS_8BIT | 0x10000, true, false, DDERR_INVALIDPARAMS },
    PaletteCallCase { "aggregated", DDPCAPS_8BIT, true, true, CLASS_E_NOAGGREGATION }));

TEST_F(Palettes, OnlyEightBitSurfacesTakeOne)
{
    // The mode changes before the primary is created, so the primary is a 16-bit surface. Creating
    // the palette still succeeds; attaching it is what gets refused.
    ASSERT_EQ(m_dd->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
    IDirectDrawSurface* primary = create_surface(m_dd, ddtest::primary_desc());
    IDirectDrawPalette* p = palette(DDPCAPS_8BIT, ramp(0));
    ASSERT_TRUE(primary && p);
    EXPECT_EQ(primary->SetPalette(p), DDERR_INVALIDPIXELFORMAT);
    IDirectDrawPalette* none = nullptr;
    EXPECT_EQ(primary->GetPalette(&none), DDERR_NOPALETTEATTACHED);
    PALETTEENTRY e[2];
    // Entries 255 and 256 are asked for, one past the end of a 256-entry palette.
    EXPECT_EQ(p->GetEntries(0, 255, 2, e), DDERR_INVALIDPARAMS);
    // Reaching 0 shows that the refused SetPalette kept no reference.
    EXPECT_EQ(p->Release(), 0u);
    primary->Release();
}

}
