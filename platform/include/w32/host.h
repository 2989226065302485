// Where the screen is shown and where input comes from. The headless host keeps the screen
// in memory and takes its input from a script; the window host shows it through SDL2.
// USER pumps the host inside every call that waits for messages.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace host {

enum class EventKind {
    KeyDown,    // vk, scan, extended, repeat; ch = the character the press types, 0 for none
    KeyUp,      // vk, scan, extended
    MouseMove,  // x, y in screen pixels
    MouseDown,  // x, y, button
    MouseUp,    // x, y, button
    MouseWheel, // wheel: the distance turned, WHEEL_DELTA (120) a notch, positive away from the user;
                // at the pointer's last place
    Close,      // the window manager's close button: WM_CLOSE to the top-level window
    Activate,   // the host window gained focus
    Deactivate, // the host window lost focus
    Minimize,
    Restore,
};

enum class Button { Left, Right, Middle };

constexpr int k_wheel_notch = 120; // WHEEL_DELTA: the distance of one notch of the mouse wheel

struct Event {
    EventKind kind = EventKind::KeyDown;
    unsigned vk = 0;
    unsigned scan = 0;
    bool extended = false;
    bool repeat = false;
    char32_t ch = 0;
    int x = 0, y = 0;
    Button button = Button::Left;
    int wheel = 0;
};

class Host {
public:
    virtual ~Host() = default;
    virtual const char* name() const = 0;
    // Takes the next input event; never blocks. USER asks only when every earlier input has
    // been taken from the message queue, which is how scripted input is delivered one at a time.
    // The headless host runs its script here.
    virtual bool next_event(Event& event) = 0;
    // Waits up to `ms` milliseconds for input (modal loops, idle polling); headless returns at once.
    virtual void wait_for_input(int ms) = 0;
    // A frame reached the screen: a blit onto the primary surface or a flip.
    virtual void frame_presented() {}
    // True when frame_presented itself waits for the host display's vertical blank (vsync),
    // so that DirectDraw leaves the pacing of presents to it.
    virtual bool shows_at_vertical_blank() const { return false; }
    // The program showed or hid the mouse cursor over its window (ShowCursor, SetCursor(NULL)).
    virtual void show_cursor(bool shown) { (void)shown; }
    // The program's main window is called this now (UTF-8): the host's window takes it as title.
    virtual void set_title(const std::string& title) { (void)title; }
    // Called when the run ends normally, so the host can close its window and finish its files.
    virtual void shut_down() {}
    // Lets real time pass until `when` (the real clock's waits); the web host keeps the page
    // running meanwhile.
    virtual void sleep_until(std::chrono::steady_clock::time_point when);
};

// The host of this process; a headless host until start-up installs another. Asked for on
// every poll and present, so the usual case is kept in line.
namespace detail {
extern Host* the_host;
Host& first_host();
extern uint64_t frames;
}
inline Host& current()
{
    Host* h = detail::the_host;
    return h ? *h : detail::first_host();
}
void install(std::unique_ptr<Host> host);
std::unique_ptr<Host> make_headless(const std::string& script_path, std::string& error);
// Null with `error` set when SDL cannot start video.
std::unique_ptr<Host> make_sdl(std::string& error);
// The page's canvas and input; null with `error` set in a build that is not for the browser.
std::unique_ptr<Host> make_web(std::string& error);

// Frames presented since start, counted by DirectDraw.
inline uint64_t frames_presented() { return detail::frames; }
inline void count_frame()
{
    ++detail::frames;
    current().frame_presented();
}

}
