// The window host: the emulated screen in a resizable SDL2 window, input from the person at
// it (and from W32_SCRIPT, as headless), and the recording of what they do (W32_RECORD).
#include "host/png_writer.h"
#include "host/script.h"
#include "host/sdl/layout.h"
#include "host/sdl/recorder.h"
#include "host/sdl/sdl_input.h"
#include "pixels/kernels.h"
#include "runtime/display.h"
#include "runtime/rt.h"
#include "w32/host.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>
#include <vector>

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

bool has_text(const char* value) { return value && *value; }

class SdlHost final : public Host {
public:
    ~SdlHost() override { close(); }

    bool open(std::string& error);

    const char* name() const override { return "sdl"; }
    bool next_event(Event& event) override;
    void wait_for_input(int ms) override;
    void frame_presented() override;
    // Paced, the window keeps the display's time itself: the picture is ready before the
    // blank and only handed over at it.
    bool shows_at_vertical_blank() const override { return m_paced; }
    void show_cursor(bool shown) override { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }
    void set_title(const std::string& title) override;
    void shut_down() override;

private:
    void pump();
    void update_pointer_map();
    void present_if_due();
    void show(bool at_blank = false);
    void wait_for_blank();
    bool refresh_texture(const px::Canvas& screen);
    bool upload(const px::Canvas& screen, const px::Rect& area);
    void draw(const px::Canvas& screen);
    bool vsync_holds_presents();
    void log_present(Clock::time_point start, Clock::time_point end, const px::Canvas& screen);
    void toggle_fullscreen();
    void set_fullscreen(bool full);
    void follow_program();
    bool window_manager_present();
    // Also when the window manager made it so (its own key for full screen).
    bool is_fullscreen() const
    {
        return m_full_by_hand || (m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN));
    }
    void save_screen();
    bool script_running() const { return m_has_script && !m_script.finished(); }
    void close();

    bool m_sdl_started = false;
    std::string m_title = rt::executable_name();
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    SDL_Cursor* m_cursor = nullptr;
    int m_texture_w = 0, m_texture_h = 0;
    ScaleMode m_scale = ScaleMode::Fit;

    InputTranslator m_input;
    PointerMap m_pointer;
    bool m_has_script = false;
    Script m_script;
    std::FILE* m_record_file = nullptr;
    std::unique_ptr<Recorder> m_recorder;
    // Print Screen writes here, the folder the program was started from, whatever it does
    // with its current folder later.
    std::filesystem::path m_start_folder;

    // What the texture shows: the screen's damage says what changed since, also across a
    // flip to another buffer; a new format or palette changes all of it.
    px::Format m_seen_format = px::Format::Xrgb8888;
    uint32_t m_seen_palette[256] = {};
    bool m_output_dirty = true;
    // The rectangles of the last upload, for the present log; whole when m_uploaded_whole.
    std::vector<px::Rect> m_uploaded;
    bool m_uploaded_whole = false;

    Clock::duration m_refresh = std::chrono::microseconds(16667);
    Clock::time_point m_next_present {};
    // Presents wait for the host display's vertical blank (vsync that really holds them).
    bool m_vsync = false;
    // Presents keep time with the display (W32_MAXFPS not 0); without vsync the blanks fall
    // on a steady clock of m_period from when the window opened.
    bool m_paced = false;
    Clock::duration m_period {};
    std::FILE* m_present_log = nullptr;
    Clock::time_point m_opened {};

    // Full screen: whether it came from the program's own full-screen mode (W32_FULLSCREEN=
    // follow), whether it is a borderless window over the whole display because no window
    // manager is there to make one full screen, and the window's place before it.
    bool m_full_by_program = false;
    bool m_full_by_hand = false;
    SDL_Rect m_windowed {};
    uint64_t m_seen_generation = ~0ull;
};

bool SdlHost::open(std::string& error)
{
    std::error_code no_folder;
    m_start_folder = std::filesystem::current_path(no_folder);
    const rt::Settings& settings = rt::settings();
    // A script or record file that cannot be used is the person's error, not the window's:
    // say so as headless would, instead of falling back to it.
    if (!settings.script.empty()) {
        std::string why;
        if (!m_script.load(settings.script, why))
            rt::abort_run(2, "w32: W32_SCRIPT: " + why);
        m_has_script = true;
    }
    if (!settings.record.empty()) {
        m_record_file = std::fopen(settings.record.c_str(), "w");
        if (!m_record_file)
            rt::abort_run(2, "w32: W32_RECORD: cannot write '" + settings.record + "': " + std::strerror(errno));
    }
    if (!settings.present_log.empty()) {
        m_present_log = std::fopen(settings.present_log.c_str(), "w");
        if (!m_present_log)
            rt::abort_run(2, "w32: W32_PRESENT_LOG: cannot write '" + settings.present_log + "': " + std::strerror(errno));
    }
    if (!parse_scale_mode(settings.scale, m_scale))
        m_scale = ScaleMode::Fit;

    // Ctrl+C must end the run as it does headless, not turn into a quiet SDL_QUIT.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, settings.filter == "linear" ? "linear" : "nearest");
    // Without a display SDL would quietly choose a driver that shows nothing; a driver asked
    // for by name (SDL_VIDEODRIVER) is the person's choice and is let through.
    bool driver_chosen = has_text(std::getenv("SDL_VIDEODRIVER"));
    if (!driver_chosen && !has_text(std::getenv("DISPLAY")) && !has_text(std::getenv("WAYLAND_DISPLAY"))) {
        error = "DISPLAY and WAYLAND_DISPLAY are unset";
        return false;
    }
    // With only one kind of display named, SDL is kept to it: trying the other one prints
    // complaints of its own libraries, and the offscreen driver is no display.
    if (!driver_chosen && !has_text(std::getenv("WAYLAND_DISPLAY")))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    else if (!driver_chosen && !has_text(std::getenv("DISPLAY")))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const char* display = std::getenv("DISPLAY");
        error = std::string("SDL cannot start video") + (has_text(display) ? std::string(" on DISPLAY=") + display : "")
            + ": " + SDL_GetError();
        return false;
    }
    m_sdl_started = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver_chosen && driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        error = std::string("SDL found no display, only its '") + driver + "' driver";
        close();
        return false;
    }

    const px::Canvas& screen = rt::display().front();
    SDL_Rect usable { 0, 0, screen.width, screen.height };
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        usable = { 0, 0, screen.width, screen.height };
    int scale = initial_scale(screen.width, screen.height, usable.w, usable.h);
    m_window = SDL_CreateWindow(m_title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screen.width * scale,
                                screen.height * scale,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!m_window) {
        error = std::string("SDL cannot open a window: ") + SDL_GetError();
        close();
        return false;
    }
    // Frames paced at the host display's refresh are shown at its vertical blank where the
    // renderer can wait for it; another rate, or none, must never be held up by it.
    bool follow_refresh = settings.max_fps < 0;
    Uint32 vsync = follow_refresh ? SDL_RENDERER_PRESENTVSYNC : 0;
    m_renderer = SDL_CreateRenderer(m_window, -1, vsync);
    if (!m_renderer)
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE | vsync);
    if (!m_renderer) {
        error = std::string("SDL cannot draw into its window: ") + SDL_GetError();
        close();
        return false;
    }
    // Shown only now: a GL renderer replaces the window it was given with one of its own, and
    // nobody should see, or find, the first.
    SDL_ShowWindow(m_window);
    m_cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (m_cursor)
        SDL_SetCursor(m_cursor);
    SDL_ShowCursor(SDL_ENABLE);
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(m_window);
    int refresh = 60;
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
        refresh = mode.refresh_rate;
    m_refresh = std::chrono::microseconds(1000000 / refresh);
    rt::display().set_host_refresh(refresh);
    m_vsync = follow_refresh && vsync_holds_presents();
    m_paced = settings.max_fps != 0;
    m_period = settings.max_fps > 0 ? Clock::duration(std::chrono::nanoseconds(1000000000LL / settings.max_fps))
                                    : Clock::duration(std::chrono::nanoseconds(1000000000LL / refresh));
    if (follow_refresh && !m_vsync)
        SDL_RenderSetVSync(m_renderer, 0);
    m_opened = Clock::now();
    SDL_StartTextInput();

    if (m_record_file) {
        std::FILE* file = m_record_file;
        m_recorder = std::make_unique<Recorder>(
            [file](const std::string& line) {
                std::fputs(line.c_str(), file);
                std::fputc('\n', file);
                std::fflush(file);
            },
            rt::now_ms());
    }
    // The texture is only ever given what changed, flips included.
    rt::display().follow_flips(true);
    update_pointer_map();
    present_if_due();
    return true;
}

bool SdlHost::next_event(Event& event)
{
    present_if_due();
    if (m_has_script && m_script.next(event))
        return true;
    if (m_input.empty())
        pump();
    InputItem item;
    while (m_input.pop(item)) {
        if (item.kind == InputItem::Kind::Shot) {
            save_screen();
            continue;
        }
        event = item.event;
        if (m_recorder)
            m_recorder->input(event, rt::now_ms(), frames_presented());
        return true;
    }
    if (m_recorder)
        m_recorder->tick(rt::now_ms());
    return false;
}

void SdlHost::wait_for_input(int ms)
{
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    while (true) {
        present_if_due();
        pump();
        if (!m_input.empty() || rt::close_request_waiting())
            return;
        // The script's next command may be due at once; only next_event can tell.
        if (script_running()) {
            SDL_WaitEventTimeout(nullptr, 1);
            return;
        }
        Clock::time_point now = Clock::now();
        if (now >= deadline)
            return;
        // Wake for the next picture too when one waits to be shown: what the program drew
        // before it waited. Nothing else can change the screen while it waits.
        bool picture_waiting = m_output_dirty || !rt::display().damage().empty();
        Clock::time_point until = picture_waiting ? std::min(deadline, std::max(m_next_present, now)) : deadline;
        auto slice = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        SDL_WaitEventTimeout(nullptr, static_cast<int>(std::clamp<long long>(slice, 1, 1000)));
    }
}

void SdlHost::frame_presented()
{
    // Paced, every frame is shown once, at the display's next vertical blank after it arrives;
    // unpaced, only as many as the display can show are worth converting.
    if (!m_paced) {
        present_if_due();
        return;
    }
    show(true);
    m_next_present = Clock::now() + m_refresh;
}

// The next vertical blank: the display's own where vsync holds presents (the present waits),
// else the next tick of the steady clock, never caught up after a late frame.
void SdlHost::wait_for_blank()
{
    if (m_vsync)
        return;
    Clock::time_point now = Clock::now();
    auto ticks = (now - m_opened) / m_period + 1;
    std::this_thread::sleep_until(m_opened + ticks * m_period);
}

// Whether a present with vsync asked for really waits for the display's vertical blank. Where
// the driver cannot, SDL counts whole milliseconds of its own (16 for 60 Hz) instead, which
// drifts against the frames; only a GL swap interval that holds three presents in a row for
// at least two periods is the display's.
bool SdlHost::vsync_holds_presents()
{
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(m_renderer, &info) != 0 || !(info.flags & SDL_RENDERER_PRESENTVSYNC)
        || std::strncmp(info.name, "opengl", 6) != 0 || !SDL_GL_GetCurrentContext() || SDL_GL_GetSwapInterval() == 0)
        return false;
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);
    SDL_RenderPresent(m_renderer);
    Clock::time_point start = Clock::now();
    for (int i = 0; i < 3; ++i) {
        SDL_RenderClear(m_renderer);
        SDL_RenderPresent(m_renderer);
    }
    return Clock::now() - start >= 2 * m_refresh;
}

void SdlHost::shut_down()
{
    if (m_recorder) {
        m_recorder->finish();
        m_recorder.reset();
    }
    if (m_record_file) {
        std::fclose(m_record_file);
        m_record_file = nullptr;
    }
    close();
}

void SdlHost::pump()
{
    if (!m_window)
        return;
    const px::Canvas& screen = rt::display().front();
    if (screen.width != m_pointer.screen_w || screen.height != m_pointer.screen_h)
        update_pointer_map();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (m_input.translate(e, m_pointer)) {
        case WindowAction::ToggleFullscreen:
            toggle_fullscreen();
            break;
        case WindowAction::Redraw:
            m_output_dirty = true;
            m_next_present = {};
            update_pointer_map();
            break;
        case WindowAction::None:
            break;
        }
    }
}

void SdlHost::update_pointer_map()
{
    if (!m_window || !m_renderer)
        return;
    const px::Canvas& screen = rt::display().front();
    PointerMap map;
    SDL_GetWindowSize(m_window, &map.window_w, &map.window_h);
    if (SDL_GetRendererOutputSize(m_renderer, &map.out_w, &map.out_h) != 0) {
        map.out_w = map.window_w;
        map.out_h = map.window_h;
    }
    map.screen_w = std::max(screen.width, 1);
    map.screen_h = std::max(screen.height, 1);
    map.picture = picture_box(m_scale, map.screen_w, map.screen_h, map.out_w, map.out_h);
    m_pointer = map;
}

void SdlHost::present_if_due()
{
    if (!m_renderer)
        return;
    // The clock first: the program may present thousands of frames a second, and only the
    // ones the display can show are worth converting.
    Clock::time_point now = Clock::now();
    if (now < m_next_present)
        return;
    m_next_present = now + m_refresh;
    show();
}

void SdlHost::show(bool at_blank)
{
    follow_program();
    Clock::time_point start = Clock::now();
    const px::Canvas& screen = rt::display().front();
    bool changed = refresh_texture(screen);
    if (!changed && !m_output_dirty && !at_blank)
        return;
    m_output_dirty = false;
    draw(screen);
    Clock::duration busy = Clock::now() - start;
    if (at_blank)
        wait_for_blank();
    Clock::time_point handed = Clock::now();
    SDL_RenderPresent(m_renderer);
    Clock::time_point end = Clock::now();
    if (m_present_log && changed)
        log_present(end - (busy + (end - handed)), end, screen);
}

// One line per picture shown: microseconds since the window opened, the frame it shows,
// microseconds the main thread spent converting, uploading and presenting it, the screen's
// size, the renderer's output size, and what it uploaded ("whole" or rectangles l,t,r,b).
void SdlHost::log_present(Clock::time_point start, Clock::time_point end, const px::Canvas& screen)
{
    using std::chrono::duration_cast;
    using std::chrono::microseconds;
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(m_renderer, &out_w, &out_h);
    std::fprintf(m_present_log, "%lld %llu %lld %dx%d %dx%d", (long long)duration_cast<microseconds>(end - m_opened).count(),
                 (unsigned long long)frames_presented(), (long long)duration_cast<microseconds>(end - start).count(),
                 screen.width, screen.height, out_w, out_h);
    if (m_uploaded_whole)
        std::fputs(" whole", m_present_log);
    for (const px::Rect& r : m_uploaded)
        std::fprintf(m_present_log, " %d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
    std::fputc('\n', m_present_log);
}

bool SdlHost::refresh_texture(const px::Canvas& screen)
{
    if (!screen.bits || screen.width <= 0 || screen.height <= 0)
        return false;
    bool resized = !m_texture || screen.width != m_texture_w || screen.height != m_texture_h;
    if (resized) {
        if (m_texture)
            SDL_DestroyTexture(m_texture);
        m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, screen.width,
                                      screen.height);
        m_texture_w = m_texture_h = 0;
        if (!m_texture)
            return false;
        // The unused top byte of the screen's pixels lands in alpha; it must not show.
        SDL_SetTextureBlendMode(m_texture, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(m_texture,
                                rt::settings().filter == "linear" ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        m_texture_w = screen.width;
        m_texture_h = screen.height;
        m_output_dirty = true;
        update_pointer_map();
    }

    rt::Display& display = rt::display();
    const px::Palette& palette = screen.palette ? *screen.palette : px::default_palette();
    bool indexed = screen.format == px::Format::Index8;
    bool whole = resized || display.damage().whole() || screen.format != m_seen_format
        || (indexed && std::memcmp(m_seen_palette, palette.colors, sizeof m_seen_palette) != 0);
    m_seen_format = screen.format;
    if (indexed)
        std::memcpy(m_seen_palette, palette.colors, sizeof m_seen_palette);
    m_uploaded.clear();
    m_uploaded_whole = whole;
    bool ok = true;
    if (whole) {
        ok = upload(screen, screen.bounds());
    } else {
        if (display.damage().empty())
            return false;
        for (const px::Rect& r : display.damage()) {
            ok &= upload(screen, r);
            m_uploaded.push_back(r);
        }
    }
    // What could not be uploaded is tried again, whole, next time.
    if (ok)
        display.clear_damage();
    else
        display.damage_whole();
    return true;
}

// Converts one rectangle of the screen into the texture, through a lock of just that part.
bool SdlHost::upload(const px::Canvas& screen, const px::Rect& area)
{
    SDL_Rect part { area.left, area.top, area.width(), area.height() };
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(m_texture, &part, &pixels, &pitch) != 0)
        return false;
    px::Canvas target;
    target.bits = static_cast<uint8_t*>(pixels);
    target.pitch = pitch;
    target.width = area.width();
    target.height = area.height();
    target.format = px::Format::Xrgb8888;
    px::convert(target, 0, 0, screen, area);
    SDL_UnlockTexture(m_texture);
    return true;
}

// The picture into the renderer's back buffer; SDL_RenderPresent shows it.
void SdlHost::draw(const px::Canvas& screen)
{
    int out_w = 0, out_h = 0;
    if (SDL_GetRendererOutputSize(m_renderer, &out_w, &out_h) != 0)
        return;
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);
    if (m_texture) {
        Box box = picture_box(m_scale, screen.width, screen.height, out_w, out_h);
        SDL_Rect target { box.x, box.y, box.w, box.h };
        SDL_RenderCopy(m_renderer, m_texture, nullptr, &target);
    }
}

void SdlHost::toggle_fullscreen()
{
    set_fullscreen(!is_fullscreen());
    // Alt+Enter is the person's choice: the program's next mode change may change it again.
    m_full_by_program = false;
}

// The program in a display mode of its own (exclusive mode and SetDisplayMode) is shown on the
// whole display, scaled and letterboxed; back in the desktop mode, in its window again.
void SdlHost::follow_program()
{
    const rt::Display& display = rt::display();
    if (display.mode_generation() == m_seen_generation)
        return;
    m_seen_generation = display.mode_generation();
    if (rt::settings().fullscreen == "never")
        return;
    const rt::ModeInfo& mode = display.mode();
    const rt::ModeInfo& desktop = rt::machine().desktop;
    bool own_mode = mode.width != desktop.width || mode.height != desktop.height || mode.bits != desktop.bits;
    if (own_mode && !is_fullscreen()) {
        set_fullscreen(true);
        m_full_by_program = true;
    } else if (!own_mode && is_fullscreen() && m_full_by_program) {
        set_fullscreen(false);
        m_full_by_program = false;
    }
}

// A window manager frames its windows (_NET_FRAME_EXTENTS); without one, SDL's full screen
// only asks for it, nothing answers, and SDL draws for a size the window never gets.
bool SdlHost::window_manager_present()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0)
        return true;
    int top = 0, left = 0, bottom = 0, right = 0;
    return SDL_GetWindowBordersSize(m_window, &top, &left, &bottom, &right) == 0 && (top || left || bottom || right);
}

void SdlHost::set_fullscreen(bool full)
{
    if (!m_window || full == is_fullscreen())
        return;
    if (full) {
        SDL_GetWindowPosition(m_window, &m_windowed.x, &m_windowed.y);
        SDL_GetWindowSize(m_window, &m_windowed.w, &m_windowed.h);
        SDL_Rect bounds;
        int display = SDL_GetWindowDisplayIndex(m_window);
        if (!window_manager_present() && SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) == 0) {
            SDL_SetWindowBordered(m_window, SDL_FALSE);
            SDL_SetWindowPosition(m_window, bounds.x, bounds.y);
            SDL_SetWindowSize(m_window, bounds.w, bounds.h);
            SDL_RaiseWindow(m_window);
            m_full_by_hand = true;
        } else if (SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            std::fprintf(stderr, "w32: the window cannot change to full screen: %s\n", SDL_GetError());
            return;
        }
    } else {
        if (m_full_by_hand) {
            SDL_SetWindowBordered(m_window, SDL_TRUE);
            m_full_by_hand = false;
        } else if (SDL_SetWindowFullscreen(m_window, 0) != 0) {
            std::fprintf(stderr, "w32: the window cannot change to a window: %s\n", SDL_GetError());
            return;
        }
        SDL_SetWindowSize(m_window, m_windowed.w, m_windowed.h);
        SDL_SetWindowPosition(m_window, m_windowed.x, m_windowed.y);
    }
    m_output_dirty = true;
    m_next_present = {};
    update_pointer_map();
}

void SdlHost::set_title(const std::string& title)
{
    if (title == m_title)
        return;
    m_title = title;
    if (m_window)
        SDL_SetWindowTitle(m_window, m_title.c_str());
}

void SdlHost::save_screen()
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    // Two presses within a second must not overwrite the first picture.
    std::string file = rt::executable_name() + "-" + stamp + ".png";
    std::error_code ignored;
    for (int n = 2; std::filesystem::exists(m_start_folder / file, ignored); ++n)
        file = rt::executable_name() + "-" + stamp + "-" + std::to_string(n) + ".png";
    std::string path = (m_start_folder / file).string();
    std::string error;
    if (!write_png(path.c_str(), rt::display().front(), &error)) {
        std::fprintf(stderr, "w32: the screen could not be saved to %s: %s\n", path.c_str(), error.c_str());
        return;
    }
    std::fprintf(stderr, "w32: saved the screen to %s\n", path.c_str());
    if (m_recorder)
        m_recorder->shot(file, rt::now_ms(), frames_presented());
}

void SdlHost::close()
{
    if (m_present_log) {
        std::fclose(m_present_log);
        m_present_log = nullptr;
    }
    if (m_texture)
        SDL_DestroyTexture(m_texture);
    if (m_renderer)
        SDL_DestroyRenderer(m_renderer);
    if (m_window)
        SDL_DestroyWindow(m_window);
    if (m_cursor)
        SDL_FreeCursor(m_cursor);
    m_texture = nullptr;
    m_renderer = nullptr;
    m_window = nullptr;
    m_cursor = nullptr;
    if (m_sdl_started) {
        SDL_StopTextInput();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        m_sdl_started = false;
    }
}

}

}

// The module's one entry: the program opens this file only when it opens a window, so a
// headless run never maps SDL2 and the libraries it brings (X11, Wayland, sound).
extern "C" __attribute__((visibility("default"))) host::Host* w32_open_window_host(std::string* error)
{
    auto window = std::make_unique<host::SdlHost>();
    if (!window->open(*error))
        return nullptr;
    return window.release();
}
