// Colour fills of off-screen surfaces are kept as promises and written only where and when
// the memory is needed. Random sequences of fills, plain, keyed, stretched and overlapping
// blits, Locks and DCs, windowed presents through a clipper included, are played against a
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

    RECT random_rect(std::mt19937& rng, const Model& m)
    {
        auto pick = [&](int limit) { return std::uniform_int_distribution<int>(0, limit)(rng); };
        int l = pick(m.width - 1), t = pick(m.height - 1);
        return { l, t, l + 1 + pick(m.width - l - 1), t + 1 + pick(m.height - t - 1) };
    }

    IDirectDraw2* m_dd = nullptr;
    IDirectDrawClipper* m_clipper = nullptr;
    IDirectDrawSurface* m_surfaces[3] {};
    Model m_models[3];
    RECT m_visible {}; // the window on the screen: where the primary's clipper lets blits in
};

TEST_P(PendingFills, EverySurfaceReadsAsIfEachFillHadBeenWritten)
{
    const uint32_t mask = GetParam().mask;
    std::mt19937 rng(1234u + GetParam().bits);
    auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; };
    const uint32_t palette[] = { 0x00FFFFFF, 0x00000000, 0x00123456, 0x00ABCDEF };
    auto colour = [&] { return palette[std::uniform_int_distribution<int>(0, 3)(rng)] & mask; };

    for (int step = 0; step < 1500; ++step) {
        std::string what = "step " + std::to_string(step);
        int op = std::uniform_int_distribution<int>(0, 9)(rng);
        if (op <= 2) { // fill an off-screen surface, mostly whole
            int i = 1 + int(chance(50));
            Model& m = m_models[i];
            RECT r = chance(60) ? RECT { 0, 0, m.width, m.height } : random_rect(rng, m);
            uint32_t c = colour();
            ASSERT_EQ(ddtest::fill(m_surfaces[i], &r, c), DD_OK) << what;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    m.at(x, y) = c;
        } else if (op <= 7) { // copy, plain or keyed, stretched now and then
            int si = 1 + int(chance(50));
            int di = chance(30) ? 0 : 1 + int(chance(50));
            Model& sm = m_models[si];
            Model& dm = m_models[di];
            RECT s = random_rect(rng, sm);
            RECT d = random_rect(rng, dm);
            bool stretched = di != 0 && chance(25);
            if (!stretched) {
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
                      DD_OK)
                << what;
            Model before = sm; // the source as it was: overlapping copies read it whole first
            int dw = d.right - d.left, dh = d.bottom - d.top, sw = s.right - s.left, sh = s.bottom - s.top;
            for (int y = d.top; y < d.bottom; ++y)
                for (int x = d.left; x < d.right; ++x) {
                    if (di == 0 && (x < m_visible.left || x >= m_visible.right || y < m_visible.top
                                    || y >= m_visible.bottom))
                        continue;
                    uint32_t v = before.at(s.left + (x - d.left) * sw / dw, s.top + (y - d.top) * sh / dh);
                    if (!keyed || v != key)
                        dm.at(x, y) = v;
                }
        } else if (op == 8) { // look through Lock, which hands out the memory itself
            int i = std::uniform_int_distribution<int>(0, 2)(rng);
            expect_as_model(i, what);
        } else { // a DC hands out the memory too
            int i = 1 + int(chance(50));
            HDC dc = nullptr;
            ASSERT_EQ(m_surfaces[i]->GetDC(&dc), DD_OK) << what;
            ASSERT_EQ(m_surfaces[i]->ReleaseDC(dc), DD_OK) << what;
        }
        if (HasFailure())
            return;
    }
    for (int i = 0; i < 3; ++i)
        expect_as_model(i, "the last step");
}

INSTANTIATE_TEST_SUITE_P(Cases, PendingFills,
                         testing::Values(Depth { 8, 0xFF }, Depth { 16, 0xFFFF }, Depth { 32, 0xFFFFFFFF }),
                         [](const auto& row) { return std::to_string(row.param.bits) + "bpp"; });

}
