// The web host: the emulated screen in the page's canvas, input from the page's keyboard and
// mouse listeners (and from W32_SCRIPT, as headless), the browser's animation frame as the
// vertical blank. The program stays single-threaded and its loops keep blocking: every wait
// of the platform lands here and suspends the WebAssembly stack (Asyncify) until the browser
// has something for it: an animation frame, an input event or the end of a timeout. page.js
// is the other half of this file.
#include "host/keys.h"
#include "host/png_writer.h"
#include "host/script.h"
#include "pixels/kernels.h"
#include "runtime/display.h"
#include "runtime/rt.h"
#include "w32/host.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

namespace host {

namespace {

// The page's side of the waits; each resolves at the latest when its reason is gone.
EM_ASYNC_JS(void, web_wait_vertical_blank, (), { await Module.w32.nextVerticalBlank(); });
EM_ASYNC_JS(void, web_wait_input, (int ms), { await Module.w32.nextInput(ms); });
EM_ASYNC_JS(void, web_yield, (), { await Module.w32.yieldToBrowser(); });
EM_JS(void, web_show, (const uint8_t* rgba, int width, int height), { Module.w32.show(rgba, width, height); });
EM_JS(void, web_follow_mode, (int exclusive), { Module.w32.followMode(exclusive); });
// Milliseconds of the wall clock: enough for the busy limit below, and several times cheaper
// to read than performance.now().
EM_JS(double, web_now, (), { return Date.now(); });
EM_JS(void, web_set_title, (const char* title), { document.title = UTF8ToString(title); });

// The longest the program may run without the browser getting a turn, when it neither
// presents nor waits: beyond this the page stops drawing and taking input.
constexpr double max_busy_ms = 50;

class WebHost final : public Host {
public:
    bool open(std::string& error);

    const char* name() const override { return "web"; }
    bool next_event(Event& event) override;
    void wait_for_input(int ms) override;
    void frame_presented() override;
    // The animation frame is the vertical blank, so presents keep its time, not the clock's.
    bool shows_at_vertical_blank() const override { return m_paced; }
    void set_title(const std::string& title) override { web_set_title(title.c_str()); }
    void sleep_until(std::chrono::steady_clock::time_point when) override;

    void vertical_blank();
    void push(const Event& event) { m_input.push_back(event); }
    size_t pending_input() const { return m_input.size(); }
    bool save_screen(const char* path);

private:
    void yield_if_busy();
    bool script_running() const { return m_has_script && !m_script.finished(); }

    bool m_has_script = false;
    Script m_script;
    std::deque<Event> m_input;
    double m_last_yield = 0;
    bool m_paced = true;

    // What the canvas shows, to convert only a screen that changed.
    std::vector<uint8_t> m_shadow;
    uint32_t m_shadow_palette[256] = {};
    int m_shown_w = 0, m_shown_h = 0;
    px::Format m_shown_format = px::Format::Xrgb8888;
    std::vector<uint32_t> m_rgba;
    bool m_exclusive = false;
};

WebHost* s_host = nullptr;

bool WebHost::open(std::string&)
{
    const rt::Settings& settings = rt::settings();
    // A script that cannot be used is the person's error: said as headless says it.
    if (!settings.script.empty()) {
        std::string why;
        if (!m_script.load(settings.script, why))
            rt::abort_run(2, "w32: W32_SCRIPT: " + why);
        m_has_script = true;
    }
    m_paced = settings.max_fps != 0;
    m_last_yield = web_now();
    return true;
}

bool WebHost::next_event(Event& event)
{
    yield_if_busy();
    if (m_has_script && m_script.next(event))
        return true;
    if (m_input.empty())
        return false;
    event = m_input.front();
    m_input.pop_front();
    return true;
}

void WebHost::wait_for_input(int ms)
{
    if (!m_input.empty())
        return;
    // The script's next command may be due at once; only next_event can tell.
    web_wait_input(script_running() ? 1 : std::max(ms, 0));
    m_last_yield = web_now();
}

void WebHost::frame_presented()
{
    if (m_paced) {
        web_wait_vertical_blank();
        m_last_yield = web_now();
        return;
    }
    yield_if_busy();
}

void WebHost::sleep_until(std::chrono::steady_clock::time_point when)
{
    // Input that comes meanwhile waits in the queue; the page keeps drawing.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(when - std::chrono::steady_clock::now()).count();
    if (left > 0)
        emscripten_sleep(static_cast<unsigned>(std::min<long long>(left, 86400000)));
    m_last_yield = web_now();
}

void WebHost::yield_if_busy()
{
    double now = web_now();
    // A wall clock set back must not hold the browser off for as long.
    if (now < m_last_yield)
        m_last_yield = now;
    if (now - m_last_yield < max_busy_ms)
        return;
    web_yield();
    m_last_yield = web_now();
}

void WebHost::vertical_blank()
{
    const rt::Display& display = rt::display();
    bool exclusive = display.mode().width != rt::machine().desktop.width
        || display.mode().height != rt::machine().desktop.height || display.mode().bits != rt::machine().desktop.bits;
    if (exclusive != m_exclusive) {
        m_exclusive = exclusive;
        web_follow_mode(exclusive ? 1 : 0);
    }

    const px::Canvas& screen = display.front();
    if (!screen.bits || screen.width <= 0 || screen.height <= 0)
        return;
    size_t row_bytes = size_t(screen.width) * size_t(px::bytes_per_pixel(screen.format));
    const px::Palette& palette = screen.palette ? *screen.palette : px::default_palette();
    bool indexed = screen.format == px::Format::Index8;
    bool same = screen.width == m_shown_w && screen.height == m_shown_h && screen.format == m_shown_format
        && m_shadow.size() == row_bytes * size_t(screen.height)
        && (!indexed || std::memcmp(m_shadow_palette, palette.colors, sizeof m_shadow_palette) == 0);
    for (int y = 0; same && y < screen.height; ++y)
        same = std::memcmp(m_shadow.data() + size_t(y) * row_bytes, screen.row(y), row_bytes) == 0;
    if (same)
        return;
    m_shadow.resize(row_bytes * size_t(screen.height));
    for (int y = 0; y < screen.height; ++y)
        std::memcpy(m_shadow.data() + size_t(y) * row_bytes, screen.row(y), row_bytes);
    if (indexed)
        std::memcpy(m_shadow_palette, palette.colors, sizeof m_shadow_palette);
    m_shown_w = screen.width;
    m_shown_h = screen.height;
    m_shown_format = screen.format;

    m_rgba.resize(size_t(screen.width) * size_t(screen.height));
    px::Canvas target;
    target.bits = reinterpret_cast<uint8_t*>(m_rgba.data());
    target.pitch = ptrdiff_t(screen.width) * 4;
    target.width = screen.width;
    target.height = screen.height;
    target.format = px::Format::Xrgb8888;
    px::convert(target, 0, 0, screen, screen.bounds());
    // The canvas takes bytes R, G, B, A: the little-endian x8r8g8b8 word turned around.
    for (uint32_t& pixel : m_rgba)
        pixel = 0xFF000000u | ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
    web_show(target.bits, screen.width, screen.height);
}

bool WebHost::save_screen(const char* path)
{
    std::string error;
    if (write_png(path, rt::display().front(), &error))
        return true;
    std::fprintf(stderr, "w32: the screen could not be saved: %s\n", error.c_str());
    return false;
}

}

std::unique_ptr<Host> make_sdl(std::string& error)
{
    error = "the browser has no SDL2 window";
    return nullptr;
}

std::unique_ptr<Host> make_web(std::string& error)
{
    auto web = std::make_unique<WebHost>();
    if (!web->open(error))
        return nullptr;
    s_host = web.get();
    return web;
}

}

// Called by page.js.
extern "C" {

EMSCRIPTEN_KEEPALIVE void w32_web_vertical_blank()
{
    if (host::s_host)
        host::s_host->vertical_blank();
}

EMSCRIPTEN_KEEPALIVE void w32_web_input(int kind, int vk, int scan, int extended, int repeat, int ch, int x, int y,
                                        int button, int wheel)
{
    if (!host::s_host || kind < 0 || kind > static_cast<int>(host::EventKind::Restore) || button < 0 || button > 2)
        return;
    host::Event event;
    event.kind = static_cast<host::EventKind>(kind);
    event.vk = static_cast<unsigned>(vk) & 0xFF;
    event.scan = static_cast<unsigned>(scan) & 0xFF;
    event.extended = extended != 0;
    event.repeat = repeat != 0;
    // The page has no keys for the control characters; the key gives them, as in the window.
    char32_t control = host::key_by_vk(event.vk).ch;
    if (kind == static_cast<int>(host::EventKind::KeyDown) && control != 0 && control < 0x20)
        ch = static_cast<int>(control);
    event.ch = ch > 0 && ch <= 0x10FFFF ? static_cast<char32_t>(ch) : 0;
    event.x = x;
    event.y = y;
    event.button = static_cast<host::Button>(button);
    event.wheel = std::clamp(wheel, -32768, 32767);
    host::s_host->push(event);
}

EMSCRIPTEN_KEEPALIVE int w32_web_pending_input()
{
    return host::s_host ? static_cast<int>(host::s_host->pending_input()) : 0;
}

// The page's screenshot button: the screen as /screenshot.png in the file system.
EMSCRIPTEN_KEEPALIVE int w32_web_screenshot()
{
    return host::s_host && host::s_host->save_screen("/screenshot.png") ? 1 : 0;
}

}
