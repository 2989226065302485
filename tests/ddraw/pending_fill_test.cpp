// Colour fills of off-screen surfaces are kept as promises and written only where and when
// the memory is needed, and a present that repeats the last one writes only what changed.
// Random sequences of fills, plain, keyed, stretched and overlapping blits, Locks and DCs,
// GDI drawing on the screen and windowed presents through a clipper are played against a
// per-pixel model of what each call means; every surface must read exactly as the model.
#include "dd_helpers.h"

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
        m_window = window;
        m_visible = { 40, 30, 240, 180 };
        for (int i = 0; i < 3; ++i) {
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
        DDSURFACEDESC desc = ddtest::sized_desc();
        ASSERT_EQ(m_surfaces[index]->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        px::Canvas canvas;
        canvas.bits = static_cast<uint8_t*>(desc.lpSurface);
        canvas.pitch = desc.lPitch;
        canvas.width = out.width;
        canvas.height = out.height;
        canvas.format = GetParam().bits == 8 ? px::Format::Index8
            : GetParam().bits == 16         ? px::Format::Rgb565
                                            : px::Format::Xrgb8888;
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                out.at(x, y) = px::read_pixel(canvas, x, y);
        ASSERT_EQ(m_surfaces[index]->Unlock(nullptr), DD_OK);
    }

    void expect_as_model(int index, const std::string& when)
    {
        Model seen = m_models[index];
        read_into(index, seen);
        size_t wrong = 0;
        int first_x = -1, first_y = -1;
        for (int y = 0; y < seen.height; ++y)
            for (int x = 0; x < seen.width; ++x)
                if (seen.at(x, y) != m_models[index].at(x, y) && wrong++ == 0) {
                    first_x = x;
                    first_y = y;
                }
        EXPECT_EQ(wrong, 0u) << "surface " << index << " after " << when << ", first at (" << first_x << ", "
                             << first_y << ")";
    }

    RECT intersect_visible(const RECT& r) const
    {
        RECT out { std::max(r.left, m_visible.left), std::max(r.top, m_visible.top),
                   std::min(r.right, m_visible.right), std::min(r.bottom, m_visible.bottom) };
        if (out.right <= out.left || out.bottom <= out.top)
            out = {};
        return out;
    }

    RECT random_rect(std::mt19937& rng, const Model& m)
    {
        auto pick = [&](int limit) { return std::uniform_int_distribution<int>(0, limit)(rng); };
        int l = pick(m.width - 1), t = pick(m.height - 1);
        return { l, t, l + 1 + pick(m.width - l - 1), t + 1 + pick(m.height - t - 1) };
    }

    IDirectDraw2* m_dd = nullptr;
    HWND m_window = nullptr;
    IDirectDrawClipper* m_clipper = nullptr;
    IDirectDrawSurface* m_surfaces[3] {};
    Model m_models[3];
    RECT m_visible {}; // the window on the screen: where the primary's clipper lets blits in
};

// The calls the sequences are made of; each updates the model as the call is documented.
class Sequences : public PendingFills {
protected:
    void SetUp() override
    {
        PendingFills::SetUp();
        m_rng.seed(1234u + GetParam().bits);
    }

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
    void copy(int si, int di)
    {
        Model& sm = m_models[si];
        Model& dm = m_models[di];
        RECT s = random_rect(m_rng, sm);
        RECT d = random_rect(m_rng, dm);
        if (di == 0 || !chance(25)) {
            int w = std::min(s.right - s.left, dm.width - d.left);
            int h = std::min(s.bottom - s.top, dm.height - d.top);
            s.right = s.left + w;
            s.bottom = s.top + h;
            d.right = d.left + w;
            d.bottom = d.top + h;
        }
        bool keyed = chance(50);
        uint32_t key = colour();
        DDBLTFX fx = ddtest::fill_fx(0);
        fx.ddckSrcColorkey = { key, key };
        ASSERT_EQ(m_surfaces[di]->Blt(&d, m_surfaces[si], &s, DDBLT_WAIT | (keyed ? DDBLT_KEYSRCOVERRIDE : 0),
                                      keyed ? &fx : nullptr),
                  DD_OK);
        Model before = sm; // the source as it was: overlapping copies read it whole first
        int dw = d.right - d.left, dh = d.bottom - d.top, sw = s.right - s.left, sh = s.bottom - s.top;
        for (int y = d.top; y < d.bottom; ++y)
            for (int x = d.left; x < d.right; ++x) {
                if (di == 0 && !inside_visible(x, y))
                    continue;
                uint32_t v = before.at(s.left + (x - d.left) * sw / dw, s.top + (y - d.top) * sh / dh);
                if (!keyed || v != key)
                    dm.at(x, y) = v;
            }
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
            raw = px::from_colorref(rt::display().gdi_screen().format, &rt::display().palette(), rgb);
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

    void any_call()
    {
        int offscreen = 1 + int(chance(50));
        switch (std::uniform_int_distribution<int>(0, 11)(m_rng)) {
        case 0: case 1: case 2: fill(offscreen, chance(60)); break;
        case 3: case 4: case 5: case 6: case 7: copy(1 + int(chance(50)), chance(30) ? 0 : offscreen); break;
        case 8: expect_as_model(std::uniform_int_distribution<int>(0, 2)(m_rng), "a look"); break;
        case 9: open_dc(offscreen); break;
        case 10: present(); break;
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
    for (int i = 0; i < 3; ++i)
        expect_as_model(i, "the last step");
}

// Frames as the program draws them (clear, a few blits, more than the real rectangles a pending
// fill keeps apart now and then, present), so that most presents repeat
// the last one; now and then any other call comes between. The screen is looked at after every
// present, as the host would.
TEST_P(Sequences, RepeatedPresentsShowWhatAFullCopyWould)
{
    for (int frame = 0; frame < 800 && !HasFailure(); ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        // Mostly the whole back buffer; now and then only the part under the window, as a
        // program clears for windowed presentation, or less than that, or any part.
        int kind = std::uniform_int_distribution<int>(0, 99)(m_rng);
        if (kind < 70)
            fill(1, true);
        else if (kind < 80)
            fill(1, m_visible);
        else if (kind < 90)
            fill(1, RECT { 60, 40, 200, 160 });
        else
            fill(1, false);
        for (int n = std::uniform_int_distribution<int>(0, 6)(m_rng); n > 0; --n)
            copy(chance(80) ? 2 : 1, 1);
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

}
