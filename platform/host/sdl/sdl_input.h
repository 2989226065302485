// SDL's events turned into the host's input events, in the order the program is to see them.
// Needs SDL's event records only, not a window, so it is tested on events made up in place.
#pragma once

#include "host/sdl/layout.h"
#include "w32/host.h"

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <set>

namespace host {

// What the window itself must do about an event; the program never sees these.
enum class WindowAction {
    None,
    ToggleFullscreen, // Alt+Enter
    Redraw,           // resized or uncovered: show the picture again even if it did not change
};

struct InputItem {
    enum class Kind {
        Event, // give `event` to the program
        Shot,  // Print Screen: save the screen when this turn comes, in order with the input
    };
    Kind kind = Kind::Event;
    Event event;
    uint32_t time_ms = 0; // SDL's timestamp
};

class InputTranslator {
public:
    WindowAction translate(const SDL_Event& e, const PointerMap& map);
    bool pop(InputItem& item);
    bool empty() const { return m_queue.empty(); }
    // True while a key-down waits for the character SDL may still send for it.
    bool awaiting_text() const { return m_text_pending; }

private:
    WindowAction key(const SDL_KeyboardEvent& k);
    void text(const char* utf8, uint32_t time_ms);
    void mouse(EventKind kind, int x, int y, Button button, uint32_t time_ms, const PointerMap& map);
    void push(const Event& event, uint32_t time_ms);
    void push_shot(uint32_t time_ms);
    void release_alt();

    std::deque<InputItem> m_queue;
    // The last item queued is a key-down that may still get the character it types.
    bool m_text_pending = false;
    // Alt is held back until the next key shows whether it starts Alt+Enter, which the window
    // takes for itself: the program must not see a lone Alt tap there, or it opens its menu.
    bool m_alt_held_back = false;
    InputItem m_alt_down;
    SDL_Scancode m_alt_place = SDL_SCANCODE_UNKNOWN;
    // Keys whose press the window took, so their release is not delivered either.
    std::set<int> m_swallowed;
    bool m_minimized = false;
    float m_wheel_rest = 0; // WHEEL_DELTA units turned and not yet delivered
};

}
