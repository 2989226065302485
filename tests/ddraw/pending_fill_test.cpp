// Colour fills of off-screen surfaces are kept as promises and written only where and when
// the memory is needed, the blits drawn over them are kept as calls, a present that repeats
// the last one writes only what changed, and a flip writes only where the buffer differs from
// what it held. Random sequences of fills, plain, keyed (by an override or a source's own key,
// through its runs), stretched and overlapping blits, Locks and DCs, writes, key changes and
// re-creation of a blit's source, GDI drawing on the screen, windowed presents through a
// clipper and flips are played against a per-pixel model of what each call means; every
// surface must read exactly as the model.
#include "dd_helpers.h"

#include <algorithm>
#include <random>

namespace {

using ddtest::Platform;

constexpr int kScreenW = 320;
constexpr int kScreenH = 200;

// What a surface holds, pixel by pixel, as the calls describe it.
struct Model {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t& at(int x, int y) { return pixels[size_t(y) * width + x]; }
};

struct Depth {
    int bits;
    uint32_t mask; // what a pixel keeps of a raw value
};

void PrintTo(const Depth& d, std::ostream* out) { *out << d.bits << " bpp"; }

px::Format format_of(int bits)
{
    return bits == 8 ? px::Format::Index8 : bits == 16 ? px::Format::Rgb565 : px::Format::Xrgb8888;
}

// A surface's memory through Lock, as the program would see it.
void read_locked(IDirectDrawSurface* surface, int bits, Model& out)
{
    DDSURFACEDESC desc = ddtest::sized_desc();
    ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    px::Canvas canvas;
    canvas.bits = static_cast<uint8_t*>(desc.lpSurface);
    canvas.pitch = desc.lPitch;
    canvas.width = out.width;
    canvas.height = out.height;
    canvas.format = format_of(bits);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.at(x, y) = px::read_pixel(canvas, x, y);
    ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
}

// Writes raw into r of the surface through Lock, and into its model.
void write_locked(IDirectDrawSurface* surface, int bits, const RECT& r, uint32_t raw, Model& model)
{
    DDSURFACEDESC desc = ddtest::sized_desc();
    ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    px::Canvas canvas;
    canvas.bits = static_cast<uint8_t*>(desc.lpSurface);
    canvas.pitch = desc.lPitch;
    canvas.width = model.width;
    canvas.height = model.height;
    canvas.format = format_of(bits);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            px::write_pixel(canvas, x, y, raw);
            model.at(x, y) = raw;
        }
    ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
}

// What GDI fills black or white with on the screen: an explicit RGB takes a static colour
// of an 8-bit display, and these two sit at both ends of its palette.
uint32_t screen_raw(COLORREF rgb)
{
    const px::Canvas& screen = rt::display().gdi_screen();
    if (screen.format == px::Format::Index8)
        return rgb == RGB(0, 0, 0) ? 0 : 255;
    return px::from_colorref(screen.format, nullptr, rgb);
}

// Where two models differ: how many pixels, and the first.
std::string difference(const Model& seen, const Model& expected)
{
    size_t wrong = 0;
    int first_x = -1, first_y = -1;
    for (int y = 0; y < seen.height; ++y)
        for (int x = 0; x < seen.width; ++x)
            if (seen.pixels[size_t(y) * seen.width + x] != expected.pixels[size_t(y) * seen.width + x]
                && wrong++ == 0) {
                first_x = x;
                first_y = y;
            }
    if (wrong == 0)
        return {};
    return std::to_string(wrong) + " pixels differ, first at (" + std::to_string(first_x) + ", "
        + std::to_string(first_y) + ")";
}

RECT random_rect(std::mt19937& rng, const Model& m)
{
    auto pick = [&](int limit) { return std::uniform_int_distribution<int>(0, limit)(rng); };
    int l = pick(m.width - 1), t = pick(m.height - 1);
    return { l, t, l + 1 + pick(m.width - l - 1), t + 1 + pick(m.height - t - 1) };
}

// A blit between two surfaces of a test, as a call and as what it means to the models.
struct Copy {
    int si, di;
    RECT s, d;
    DWORD flags; // DDBLT_KEYSRC, DDBLT_KEYSRCOVERRIDE or neither
    uint32_t key; // the override's key
};

// Plays the copy on the surfaces and the models; `visible` limits what reaches di (the
// window's part of the screen), `own_key` is the source's colour key for DDBLT_KEYSRC.
void play(const Copy& c, IDirectDrawSurface* const* surfaces, Model* models, const RECT* visible, uint32_t own_key)
{
    DDBLTFX fx = ddtest::fill_fx(0);
    fx.ddckSrcColorkey = { c.key, c.key };
    RECT s = c.s, d = c.d;
    ASSERT_EQ(surfaces[c.di]->Blt(&d, surfaces[c.si], &s, DDBLT_WAIT | c.flags,
                                  c.flags & DDBLT_KEYSRCOVERRIDE ? &fx : nullptr),
              DD_OK);
    bool keyed = c.flags != 0;
    uint32_t key = c.flags & DDBLT_KEYSRC ? own_key : c.key;
    const Model before = models[c.si]; // the source as it was: overlapping copies read it whole first
    Model& dm = models[c.di];
    int dw = d.right - d.left, dh = d.bottom - d.top, sw = s.right - s.left, sh = s.bottom - s.top;
    for (int y = d.top; y < d.bottom; ++y)
        for (int x = d.left; x < d.right; ++x) {
            if (visible && (x < visible->left || x >= visible->right || y < visible->top || y >= visible->bottom))
                continue;
            uint32_t v = before.pixels[size_t(s.top + (y - d.top) * sh / dh) * before.width
                                       + size_t(s.left + (x - d.left) * sw / dw)];
            if (!keyed || v != key)
                dm.at(x, y) = v;
        }
}

class PendingFills : public Platform, public testing::WithParamInterface<Depth> {
protected:
    rt::MachineConfig machine() const override
    {
        return ddtest::machine_with_desktop(kScreenW, kScreenH, GetParam().bits);
    }

    void SetUp() override
    {
        Platform::SetUp();
        m_dd = create_dd();
        HWND window = create_window(40, 30, 200, 150);
        ASSERT_EQ(m_dd->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
        m_surfaces[0] = create_surface(m_dd, ddtest::primary_desc());
        ASSERT_EQ(DirectDrawCreateClipper(0, &m_clipper, nullptr), DD_OK);
        ASSERT_EQ(m_clipper->SetHWnd(0, window), DD_OK);
        ASSERT_EQ(m_surfaces[0]->SetClipper(m_clipper), DD_OK);
        m_surfaces[1] = create_surface(m_dd, ddtest::offscreen_desc(kScreenW, kScreenH)); // a back buffer
        m_surfaces[2] = create_surface(m_dd, ddtest::offscreen_desc(37, 23));
        m_surfaces[3] = create_surface(m_dd, ddtest::offscreen_desc(41, 29)); // a sprite's tile
        m_window = window;
        m_visible = { 40, 30, 240, 180 };
        for (int i = 0; i < kSurfaces; ++i) {
            DDSURFACEDESC desc = ddtest::sized_desc();
            ASSERT_EQ(m_surfaces[i]->GetSurfaceDesc(&desc), DD_OK);
            m_models[i].width = int(desc.dwWidth);
            m_models[i].height = int(desc.dwHeight);
            m_models[i].pixels.assign(size_t(desc.dwWidth) * desc.dwHeight, 0);
        }
        // The screen starts as whatever the desktop shows: take it as the model's start.
        read_into(0, m_models[0]);
    }

    void read_into(int index, Model& out)
    {
        if (index == 0) { // the screen as the host sees it, without a Lock that would disturb it
            const px::Canvas& screen = rt::display().gdi_screen();
            for (int y = 0; y < out.height; ++y)
                for (int x = 0; x < out.width; ++x)
                    out.at(x, y) = px::read_pixel(screen, x, y);
            return;
        }
        read_locked(m_surfaces[index], GetParam().bits, out);
    }

    void expect_as_model(int index, const std::string& when)
    {
        Model seen = m_models[index];
        read_into(index, seen);
        EXPECT_EQ(difference(seen, m_models[index]), "") << "surface " << index << " after " << when;
    }

    RECT intersect_visible(const RECT& r) const
    {
        RECT out { std::max(r.left, m_visible.left), std::max(r.top, m_visible.top),
                   std::min(r.right, m_visible.right), std::min(r.bottom, m_visible.bottom) };
        if (out.right <= out.left || out.bottom <= out.top)
            out = {};
        return out;
    }

    static constexpr int kSurfaces = 4;
    IDirectDraw2* m_dd = nullptr;
    HWND m_window = nullptr;
    IDirectDrawClipper* m_clipper = nullptr;
    IDirectDrawSurface* m_surfaces[kSurfaces] {};
    Model m_models[kSurfaces];
    RECT m_visible {}; // the window on the screen: where the primary's clipper lets blits in
};

// The calls the sequences are made of; each updates the model as the call is documented.
class Sequences : public PendingFills {
protected:
    void SetUp() override
    {
        PendingFills::SetUp();
        m_rng.seed(1234u + GetParam().bits);
        set_tile_key(colour());
        for (int i = 0; i < 6; ++i)
            write_locked(m_surfaces[kTile], GetParam().bits, random_rect(m_rng, m_models[kTile]), colour(),
                         m_models[kTile]);
    }

    static constexpr int kTile = 3;
    uint32_t m_tile_key = 0;

    bool chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(m_rng) < percent; }
    uint32_t colour()
    {
        static const uint32_t palette[] = { 0x00FFFFFF, 0x00000000, 0x00123456, 0x00ABCDEF };
        return palette[std::uniform_int_distribution<int>(0, 3)(m_rng)] & GetParam().mask;
    }

    void fill(int i, bool whole)
    {
        Model& m = m_models[i];
        RECT r = whole ? RECT { 0, 0, m.width, m.height } : random_rect(m_rng, m);
        fill(i, r);
    }

    void fill(int i, const RECT& r)
    {
        Model& m = m_models[i];
        uint32_t c = colour();
        ASSERT_EQ(ddtest::fill(m_surfaces[i], &r, c), DD_OK);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                m.at(x, y) = c;
    }

    // Plain or keyed, stretched now and then (never onto the screen, whose clip would cut it).
    Copy random_copy(int si, int di)
    {
        const Model& sm = m_models[si];
        const Model& dm = m_models[di];
        Copy c { si, di, random_rect(m_rng, sm), random_rect(m_rng, dm), 0, colour() };
        if (di == 0 || !chance(25)) {
            int w = std::min(c.s.right - c.s.left, dm.width - c.d.left);
            int h = std::min(c.s.bottom - c.s.top, dm.height - c.d.top);
            c.s.right = c.s.left + w;
            c.s.bottom = c.s.top + h;
            c.d.right = c.d.left + w;
            c.d.bottom = c.d.top + h;
        }
        if (chance(50))
            c.flags = si == kTile && chance(70) ? DDBLT_KEYSRC : DDBLT_KEYSRCOVERRIDE;
        return c;
    }

    void copy(const Copy& c) { play(c, m_surfaces, m_models, c.di == 0 ? &m_visible : nullptr, m_tile_key); }
    void copy(int si, int di) { copy(random_copy(si, di)); }

    // The tile changes under the blits kept from it: written through a Lock, keyed anew, or
    // released and made again.
    void change_tile()
    {
        Model& m = m_models[kTile];
        switch (std::uniform_int_distribution<int>(0, 2)(m_rng)) {
        case 0: write_locked(m_surfaces[kTile], GetParam().bits, random_rect(m_rng, m), colour(), m); break;
        case 1: set_tile_key(colour()); break;
        default:
            m_surfaces[kTile]->Release();
            m_surfaces[kTile] = create_surface(m_dd, ddtest::offscreen_desc(m.width, m.height));
            read_locked(m_surfaces[kTile], GetParam().bits, m);
            set_tile_key(m_tile_key);
            for (int i = 0; i < 6; ++i)
                write_locked(m_surfaces[kTile], GetParam().bits, random_rect(m_rng, m), colour(), m);
            break;
        }
    }

    void set_tile_key(uint32_t key)
    {
        m_tile_key = key;
        DDCOLORKEY ck { key, key };
        ASSERT_EQ(m_surfaces[kTile]->SetColorKey(DDCKEY_SRCBLT, &ck), DD_OK);
    }

    // The frame's present: the back buffer onto the window, the same call every time.
    void present()
    {
        ASSERT_EQ(m_surfaces[0]->Blt(nullptr, m_surfaces[1], nullptr, DDBLT_WAIT, nullptr), DD_OK);
        for (int y = m_visible.top; y < m_visible.bottom; ++y)
            for (int x = m_visible.left; x < m_visible.right; ++x)
                m_models[0].at(x, y) = m_models[1].at(x, y);
    }

    // Someone else writes on the screen: GDI through a window DC, or a Lock of the primary.
    // With a DC given, GDI draws through it (a DC held across presents).
    void write_screen(HDC held = nullptr)
    {
        RECT r = random_rect(m_rng, m_models[0]);
        uint32_t raw = 0;
        if (held || chance(50)) {
            COLORREF rgb = chance(50) ? RGB(255, 255, 255) : RGB(0, 0, 0);
            raw = screen_raw(rgb);
            HDC dc = held ? held : GetDC(m_window);
            HBRUSH brush = CreateSolidBrush(rgb);
            RECT client { r.left - m_visible.left, r.top - m_visible.top, r.right - m_visible.left,
                          r.bottom - m_visible.top };
            FillRect(dc, &client, brush);
            DeleteObject(brush);
            if (!held)
                ReleaseDC(m_window, dc);
            r = intersect_visible(r);
        } else {
            raw = colour();
            DDSURFACEDESC desc = ddtest::sized_desc();
            ASSERT_EQ(m_surfaces[0]->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
            px::Canvas screen = rt::display().gdi_screen();
            screen.bits = static_cast<uint8_t*>(desc.lpSurface);
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    px::write_pixel(screen, x, y, raw);
            ASSERT_EQ(m_surfaces[0]->Unlock(nullptr), DD_OK);
        }
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                m_models[0].at(x, y) = raw;
    }

    // A DC hands out a surface's memory.
    void open_dc(int i)
    {
        HDC dc = nullptr;
        ASSERT_EQ(m_surfaces[i]->GetDC(&dc), DD_OK);
        ASSERT_EQ(m_surfaces[i]->ReleaseDC(dc), DD_OK);
    }

    bool inside_visible(int x, int y) const
    {
        return x >= m_visible.left && x < m_visible.right && y >= m_visible.top && y < m_visible.bottom;
    }

    int any_source() { return std::uniform_int_distribution<int>(1, kSurfaces - 1)(m_rng); }

    void any_call()
    {
        int offscreen = 1 + int(chance(50));
        switch (std::uniform_int_distribution<int>(0, 12)(m_rng)) {
        case 0: case 1: case 2: fill(offscreen, chance(60)); break;
        case 3: case 4: case 5: case 6: case 7: copy(any_source(), chance(30) ? 0 : offscreen); break;
        case 8: expect_as_model(std::uniform_int_distribution<int>(0, kSurfaces - 1)(m_rng), "a look"); break;
        case 9: open_dc(offscreen); break;
        case 10: present(); break;
        case 11: change_tile(); break;
        default: write_screen(); break;
        }
    }

    std::mt19937 m_rng;
};

TEST_P(Sequences, EverySurfaceReadsAsIfEachFillHadBeenWritten)
{
    for (int step = 0; step < 3000 && !HasFailure(); ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        any_call();
    }
    for (int i = 0; i < kSurfaces; ++i)
        expect_as_model(i, "the last step");
}

// Frames as the program draws them: clear, a few blits, more than the real rectangles a pending
// fill keeps apart now and then, present. Each frame mostly repeats the last one's blits, with
// one moved or replaced, added or left out, so that most presents repeat the last one; now and
// then any other call comes between. The screen is looked at after every present, as the host
// would.
TEST_P(Sequences, RepeatedPresentsShowWhatAFullCopyWould)
{
    std::vector<Copy> blits;
    for (int frame = 0; frame < 800 && !HasFailure(); ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        // Mostly the whole back buffer; now and then only the part under the window, as a
        // program clears for windowed presentation, or less than that, or any part.
        int kind = std::uniform_int_distribution<int>(0, 99)(m_rng);
        if (kind < 70)
            fill(1, RECT { 0, 0, kScreenW, kScreenH });
        else if (kind < 80)
            fill(1, m_visible);
        else if (kind < 90)
            fill(1, RECT { 60, 40, 200, 160 });
        else
            fill(1, false);
        auto source = [&] { return chance(70) ? kTile : chance(80) ? 2 : 1; };
        if (blits.empty() || chance(15))
            blits.push_back(random_copy(source(), 1));
        else if (chance(10))
            blits.erase(blits.begin() + std::uniform_int_distribution<size_t>(0, blits.size() - 1)(m_rng));
        if (!blits.empty() && chance(60)) {
            Copy& moved = blits[std::uniform_int_distribution<size_t>(0, blits.size() - 1)(m_rng)];
            moved = random_copy(chance(80) ? moved.si : source(), 1);
        }
        if (blits.size() > 7)
            blits.erase(blits.begin());
        for (const Copy& c : blits)
            copy(c);
        if (chance(20))
            any_call();
        if (chance(5)) { // GDI draws through a DC that stays open across the presents
            HDC dc = GetDC(m_window);
            present();
            write_screen(dc);
            present();
            expect_as_model(0, "a present with a DC open");
            ReleaseDC(m_window, dc);
        }
        present();
        expect_as_model(0, "the present");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Sequences,
                         testing::Values(Depth { 8, 0xFF }, Depth { 16, 0xFFFF }, Depth { 32, 0xFFFFFFFF }),
                         [](const auto& row) { return std::to_string(row.param.bits) + "bpp"; });


// A flip chain in exclusive mode, frames as a full-screen program draws them into the first
// back buffer from a keyed tile, now and then disturbed (the tile written or keyed anew, a
// buffer locked or given a DC, a blit straight onto the front, GDI drawing through a screen
// DC held across a flip). After every flip the host's
// front buffer must show the model of the front, read directly, without a Lock; and a host
// that keeps a picture of its own and updates it from the damage alone, after most flips
// but not all, must show the same.
struct Chain {
    int bits;
    int back_buffers;
};

void PrintTo(const Chain& c, std::ostream* out) { *out << c.bits << " bpp, " << c.back_buffers << " back buffers"; }

class Flips : public ddtest::Platform, public testing::WithParamInterface<Chain> {
protected:
    rt::MachineConfig machine() const override
    {
        return ddtest::machine_with_desktop(kScreenW, kScreenH, GetParam().bits);
    }

    void SetUp() override
    {
        Platform::SetUp();
        const int bits = GetParam().bits;
        rt::display().follow_flips(true);
        m_dd = create_dd();
        HWND window = create_window(0, 0, kScreenW, kScreenH);
        ASSERT_EQ(m_dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
        ASSERT_EQ(m_dd->SetDisplayMode(kScreenW, kScreenH, bits, 0, 0), DD_OK);
        m_front = create_surface(m_dd, ddtest::primary_desc(DWORD(GetParam().back_buffers)));
        DDSCAPS caps { DDSCAPS_BACKBUFFER };
        ASSERT_EQ(m_front->GetAttachedSurface(&caps, &m_back), DD_OK);
        m_tile = create_surface(m_dd, ddtest::offscreen_desc(41, 29));
        m_rng.seed(99u + unsigned(bits));
        m_chain.assign(size_t(GetParam().back_buffers) + 1, blank(kScreenW, kScreenH));
        read_locked(m_front, bits, m_chain[0]);
        read_locked(m_back, bits, m_chain[1]);
        for (size_t i = 2; i < m_chain.size(); ++i) // the buffers behind: zeroed memory
            std::fill(m_chain[i].pixels.begin(), m_chain[i].pixels.end(), 0u);
        m_shown = blank(kScreenW, kScreenH);
        m_tile_model = blank(41, 29);
        set_key(colour());
        for (int i = 0; i < 8; ++i)
            write_locked(m_tile, bits, random_rect(m_rng, m_tile_model), colour(), m_tile_model);
    }

    static Model blank(int w, int h)
    {
        Model m;
        m.width = w;
        m.height = h;
        m.pixels.assign(size_t(w) * h, 0);
        return m;
    }

    bool chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(m_rng) < percent; }
    uint32_t colour()
    {
        static const uint32_t palette[] = { 0x00FFFFFF, 0x00000000, 0x00123456, 0x00ABCDEF };
        uint32_t mask = GetParam().bits == 32 ? 0xFFFFFFFF : (1u << GetParam().bits) - 1;
        return palette[std::uniform_int_distribution<int>(0, 3)(m_rng)] & mask;
    }

    void set_key(uint32_t key)
    {
        m_key = key;
        DDCOLORKEY ck { key, key };
        ASSERT_EQ(m_tile->SetColorKey(DDCKEY_SRCBLT, &ck), DD_OK);
    }

    // A blit from the tile into the buffer the program draws on (index 1 of the models) or,
    // now and then, straight onto the front (index 0).
    Copy random_copy(int di)
    {
        Copy c { 1, di, random_rect(m_rng, m_tile_model), random_rect(m_rng, m_chain[1]), 0, colour() };
        if (!chance(25)) {
            int w = std::min(c.s.right - c.s.left, kScreenW - c.d.left);
            int h = std::min(c.s.bottom - c.s.top, kScreenH - c.d.top);
            c.s.right = c.s.left + w;
            c.s.bottom = c.s.top + h;
            c.d.right = c.d.left + w;
            c.d.bottom = c.d.top + h;
        }
        if (chance(60))
            c.flags = chance(80) ? DDBLT_KEYSRC : DDBLT_KEYSRCOVERRIDE;
        return c;
    }

    // The models of play: the tile as source 1, the target buffer as 0 or 2.
    void copy(const Copy& c)
    {
        IDirectDrawSurface* surfaces[3] = { m_front, m_tile, m_back };
        Model models[3] = { m_chain[0], m_tile_model, m_chain[1] };
        Copy to = c;
        to.di = c.di == 0 ? 0 : 2;
        play(to, surfaces, models, nullptr, m_key);
        m_chain[c.di == 0 ? 0 : 1] = models[to.di];
    }

    void fill_back()
    {
        RECT r = chance(80) ? RECT { 0, 0, kScreenW, kScreenH } : random_rect(m_rng, m_chain[1]);
        uint32_t c = chance(85) ? m_background : colour();
        ASSERT_EQ(ddtest::fill(m_back, &r, c), DD_OK);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                m_chain[1].at(x, y) = c;
    }

    void disturb()
    {
        const int bits = GetParam().bits;
        switch (std::uniform_int_distribution<int>(0, 6)(m_rng)) {
        case 0: write_locked(m_tile, bits, random_rect(m_rng, m_tile_model), colour(), m_tile_model); break;
        case 1: set_key(colour()); break;
        case 2: write_locked(m_back, bits, random_rect(m_rng, m_chain[1]), colour(), m_chain[1]); break;
        case 3: {
            HDC dc = nullptr;
            ASSERT_EQ(m_back->GetDC(&dc), DD_OK);
            ASSERT_EQ(m_back->ReleaseDC(dc), DD_OK);
            break;
        }
        case 4: copy(random_copy(0)); break;
        case 5: draw_across_flip(); break;
        default: {
            Model seen = m_chain[1];
            read_locked(m_back, bits, seen);
            EXPECT_EQ(difference(seen, m_chain[1]), "") << "the back buffer";
            break;
        }
        }
        // The host may show the front between flips, also after it was written on.
        if (chance(50))
            host_shows();
    }

    // GDI draws through a screen DC held across a flip. A DC draws on what was in front when
    // it was made: the display memory, wherever that is in the chain after the flip, or
    // else the front buffer of the moment.
    void draw_across_flip()
    {
        HDC dc = GetDC(nullptr);
        ASSERT_NE(dc, nullptr);
        bool on_display_memory = m_display_at == 0;
        flip();
        Model& target = m_chain[on_display_memory ? m_display_at : 0];
        RECT r = random_rect(m_rng, target);
        COLORREF rgb = chance(50) ? RGB(255, 255, 255) : RGB(0, 0, 0);
        HBRUSH brush = CreateSolidBrush(rgb);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        ReleaseDC(nullptr, dc);
        uint32_t raw = screen_raw(rgb);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                target.at(x, y) = raw;
    }

    void flip()
    {
        ASSERT_EQ(m_front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
        std::rotate(m_chain.begin(), m_chain.begin() + 1, m_chain.end());
        m_display_at = (m_display_at + m_chain.size() - 1) % m_chain.size();
        Model seen = m_chain[0];
        const px::Canvas& shown = rt::display().front();
        for (int y = 0; y < seen.height; ++y)
            for (int x = 0; x < seen.width; ++x)
                seen.at(x, y) = px::read_pixel(shown, x, y);
        EXPECT_EQ(difference(seen, m_chain[0]), "") << "the front after the flip";
        if (chance(75))
            host_shows();
    }

    // The host takes the damage into its picture, which must then be the front.
    void host_shows()
    {
        rt::Display& display = rt::display();
        const px::Canvas& front = display.front();
        auto take = [&](const px::Rect& r) {
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    m_shown.at(x, y) = px::read_pixel(front, x, y);
        };
        if (display.damage().whole())
            take(front.bounds());
        for (const px::Rect& r : display.damage())
            take(r);
        display.clear_damage();
        EXPECT_EQ(difference(m_shown, m_chain[0]), "") << "the host's picture after the flip";
    }

    IDirectDraw2* m_dd = nullptr;
    IDirectDrawSurface* m_front = nullptr;
    IDirectDrawSurface* m_back = nullptr;
    IDirectDrawSurface* m_tile = nullptr;
    std::mt19937 m_rng;
    std::vector<Model> m_chain; // front first, then the back buffers in flip order
    size_t m_display_at = 0;    // where in m_chain the display memory is; in front at first
    Model m_tile_model;
    Model m_shown; // what a host that uploads only the damage shows
    uint32_t m_key = 0;
    uint32_t m_background = 0;
};

TEST_P(Flips, EachFlipShowsTheFrameDrawnIntoTheBuffer)
{
    std::vector<Copy> blits;
    for (int frame = 0; frame < 600 && !HasFailure(); ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        fill_back();
        if (blits.empty() || chance(15))
            blits.push_back(random_copy(1));
        else if (chance(10))
            blits.erase(blits.begin() + std::uniform_int_distribution<size_t>(0, blits.size() - 1)(m_rng));
        if (!blits.empty() && chance(60))
            blits[std::uniform_int_distribution<size_t>(0, blits.size() - 1)(m_rng)] = random_copy(1);
        if (blits.size() > 6)
            blits.erase(blits.begin());
        for (const Copy& c : blits)
            copy(c);
        if (chance(15))
            disturb();
        flip();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Flips, testing::Values(Chain { 8, 1 }, Chain { 16, 2 }, Chain { 32, 1 }),
                         [](const auto& row) {
                             return std::to_string(row.param.bits) + "bpp_" + std::to_string(row.param.back_buffers)
                                 + "back";
                         });

}
