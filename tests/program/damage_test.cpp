// The screen's damage list against the screen itself: the whole program runs scripted flows
// (frames, the menu, both dialogs, full screen and back) under a host that keeps a copy of
// what it last saw. At every present and every wait for input each pixel that differs from
// that copy must lie inside the damage reported since, which is what lets the window host
// upload only the damage. Steady frames, windowed or flipped in full screen, must damage less
// than the whole screen.
#include "program_fixture.h"

#include "pixels/kernels.h"
#include "runtime/display.h"
#include "w32/host.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace program_test {
namespace {

class DamageChecker final : public host::Host {
public:
    explicit DamageChecker(std::unique_ptr<host::Host> inner) : m_inner(std::move(inner)) {}

    const char* name() const override { return "damage checker"; }
    bool next_event(host::Event& event) override
    {
        check();
        bool taken = m_inner->next_event(event);
        if (taken)
            m_frames_since_input = 0;
        return taken;
    }
    void wait_for_input(int ms) override
    {
        check();
        m_inner->wait_for_input(ms);
    }
    void frame_presented() override
    {
        check();
        ++m_frames;
        const rt::ModeInfo& mode = rt::display().mode();
        const rt::ModeInfo& desktop = rt::machine().desktop;
        bool full_screen = mode.width != desktop.width || mode.height != desktop.height || mode.bits != desktop.bits;
        m_full_screen_frames = full_screen ? m_full_screen_frames + 1 : 0;
        // Steady: a few frames after the last input, which may have closed a menu or dialog
        // whose pixels the next present replaces, and after the first flips, which meet
        // buffers the display knows nothing of yet.
        bool steady = ++m_frames_since_input > 3;
        if (steady && m_frames > 20 && m_front_was_gdi && !full_screen && m_was_whole)
            ++m_whole_windowed_frames;
        if (steady && m_full_screen_frames > 3 && m_was_whole)
            ++m_whole_flipped_frames;
    }

    std::string failure;
    int m_frames = 0;
    int m_whole_windowed_frames = 0;
    int m_whole_flipped_frames = 0;

private:
    void check()
    {
        rt::Display& display = rt::display();
        const px::Canvas& front = display.front();
        const rt::Damage& damage = display.damage();
        m_was_whole = damage.whole();
        size_t row_bytes = size_t(front.width) * px::bytes_per_pixel(front.format);
        bool same_memory = m_shadow.size() == row_bytes * size_t(front.height) && front.format == m_format
            && front.width == m_width;
        if (!same_memory && !damage.whole() && failure.empty())
            failure = "the screen changed its size or format without damaging all of it";
        if (same_memory && !damage.whole() && failure.empty()) {
            int bytes = px::bytes_per_pixel(front.format);
            for (int y = 0; y < front.height && failure.empty(); ++y) {
                const uint8_t* now = front.row(y);
                const uint8_t* then = m_shadow.data() + size_t(y) * row_bytes;
                if (std::memcmp(now, then, row_bytes) == 0)
                    continue;
                for (int x = 0; x < front.width; ++x) {
                    if (std::memcmp(now + x * bytes, then + x * bytes, size_t(bytes)) == 0)
                        continue;
                    bool inside = false;
                    for (const px::Rect& r : damage)
                        inside |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                    if (!inside) {
                        failure = "pixel (" + std::to_string(x) + "," + std::to_string(y)
                            + ") changed outside the damage, after frame " + std::to_string(m_frames);
                        break;
                    }
                }
            }
        }
        m_shadow.resize(row_bytes * size_t(front.height));
        for (int y = 0; y < front.height; ++y)
            std::memcpy(m_shadow.data() + size_t(y) * row_bytes, front.row(y), row_bytes);
        m_width = front.width;
        m_format = front.format;
        m_front_was_gdi = &front == &display.gdi_screen();
        display.clear_damage();
    }

    std::unique_ptr<host::Host> m_inner;
    std::vector<uint8_t> m_shadow;
    int m_width = 0;
    px::Format m_format = px::Format::Xrgb8888;
    bool m_front_was_gdi = true;
    bool m_was_whole = false;
    int m_full_screen_frames = 0;
    int m_frames_since_input = 0;
};

struct Flow {
    const char* name;
    const char* script;
};

class Damage : public ProgramTest, public testing::WithParamInterface<Flow> {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        for (const char* name : { "dx.bmp", "tarnovel.bmp" })
            std::filesystem::copy_file(std::filesystem::path(SKELVANE_SOURCE_DIR) / "assets" / name, name);
    }
};

TEST_P(Damage, HoldsEveryPixelTheScreenChanged)
{
    std::ofstream("script.txt") << GetParam().script << '\n';
    std::string error;
    std::unique_ptr<host::Host> scripted = host::make_headless("script.txt", error);
    ASSERT_TRUE(scripted) << error;
    auto checker = std::make_unique<DamageChecker>(std::move(scripted));
    DamageChecker* seen = checker.get();
    host::install(std::move(checker));
    rt::display().follow_flips(true);
    static char s_command_line[] = "";
    EXPECT_EQ(WinMain(m_hInstance, nullptr, s_command_line, SW_SHOWDEFAULT), 0);
    EXPECT_EQ(seen->failure, "");
    EXPECT_GT(seen->m_frames, 20);
    EXPECT_EQ(seen->m_whole_windowed_frames, 0) << "steady windowed frames damaged the whole screen";
    EXPECT_EQ(seen->m_whole_flipped_frames, 0) << "steady flips damaged the whole screen";
}

INSTANTIATE_TEST_SUITE_P(Flows, Damage, testing::Values(
    Flow { "scene", "frames 60\nclose" },
    // The menu by mouse, hovered and closed again; then the scene moves on.
    Flow { "menu_by_mouse", "frames 30\nclick 40 10\nmove 40 30\nmove 40 50\nkey Escape\nkey Escape\nframes 30\nclose" },
    // Full screen in the mode list's first entry, 1024x768x16, after the dialog was drawn on
    // the flip chain's GDI surface; then windowed again through the device dialog.
    Flow { "full_screen_and_back",
           "frames 30\nkey F10\nkey Down\nkey Down\nkey Return\nkey Home\nkey Return\nframes 10\n"
           "key F10\nkey Down\nkey Return\nkey Return\nframes 30\nclose" },
    // The device dialog over the scene, its list moved through, and OK.
    Flow { "device_dialog", "frames 30\nkey F10\nkey Down\nkey Return\nkey Tab\nkey Down\nkey Escape\nkey Tab\n"
                            "key Tab\nkey Return\nframes 30\nclose" }),
    [](const auto& row) { return std::string(row.param.name); });

}
}
