/*
 * Sorts SDL events into a queue that pop empties oldest first, while translate returns what the
 * window must do itself. Keyboard events go through key, which can hold an Alt press back, swallow
 * a key the window uses, or queue a key-down that waits for its character; text then writes that
 * character into the queue's last item. This works only while the key-down is still last, so
 * adding another item ends the wait. Events must come in SDL's order, since the held Alt and the
 * waiting character both depend on what follows.
 */
#include "host/sdl/sdl_input.h"

#include "host/keys.h"
#include "host/sdl/sdl_keys.h"

namespace host {

namespace {

bool is_alt(SDL_Scancode place) { return place == SDL_SCANCODE_LALT || place == SDL_SCANCODE_RALT; }

// The characters of SDL's text, which is UTF-8; a malformed byte is skipped.
template <class F>
void for_each_character(const char* text, F f)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned char c = *p;
        // The lead byte tells how many continuation bytes follow; -1 marks a byte that cannot
        // start a character, such as a stray continuation byte.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0) {
            ++p;
            continue;
        }
        // Keeps the payload bits of the lead byte: for C3 A9, 0xC3 & 0x1F is 3, and the loop makes
        // (3 << 6) | 0x29 = 0xE9.
        char32_t value = extra == 0 ? c : c & (0x3F >> extra);
        int k = 1;
        // The terminating zero is no continuation byte, so a sequence cut short by the end of the
        // text is not read past it.
        for (; k <= extra && (p[k] & 0xC0) == 0x80; ++k)
            value = (value << 6) | (p[k] & 0x3F);
        if (k <= extra) {
            // Only the bytes already accepted are skipped; the one that broke the sequence is
            // tried again as a new start.
            p += k;
            continue;
        }
        f(value);
        p += extra + 1;
    }
}

}

WindowAction InputTranslator::translate(const SDL_Event& e, const PointerMap& map)
{
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return key(e.key);
    case SDL_TEXTINPUT:
        text(e.text.text, e.text.timestamp);
        return WindowAction::None;
    case SDL_MOUSEMOTION:
        mouse(EventKind::MouseMove, e.motion.x, e.motion.y, Button::Left, e.motion.timestamp, map);
        return WindowAction::None;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        Button button;
        if (e.button.button == SDL_BUTTON_LEFT)
            button = Button::Left;
        else if (e.button.button == SDL_BUTTON_RIGHT)
            button = Button::Right;
        else if (e.button.button == SDL_BUTTON_MIDDLE)
            button = Button::Middle;
        else
            return WindowAction::None;
        // A held-back Alt goes in first, so that the program sees Alt down before the click.
        release_alt();
        mouse(e.type == SDL_MOUSEBUTTONDOWN ? EventKind::MouseDown : EventKind::MouseUp, e.button.x, e.button.y, button,
              e.button.timestamp, map);
        return WindowAction::None;
    }
    case SDL_MOUSEWHEEL: {
        // Wheels that turn in fine steps report fractions of a notch; they add up to whole
        // WHEEL_DELTA units as Windows reports them.
        float turned = e.wheel.preciseY * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
        m_wheel_rest += turned * k_wheel_notch;
        // The cast rounds toward zero in both directions: with 120 units to a notch, a turn of
        // 0.0125 gives 1.5, of which 1 is sent and 0.5 kept; -1.5 sends -1 and keeps -0.5.
        int distance = static_cast<int>(m_wheel_rest);
        if (distance == 0)
            return WindowAction::None;
        m_wheel_rest -= static_cast<float>(distance);
        Event event;
        event.kind = EventKind::MouseWheel;
        event.wheel = distance;
        push(event, e.wheel.timestamp);
        return WindowAction::None;
    }
    case SDL_WINDOWEVENT: {
        Event event;
        uint32_t time = e.window.timestamp;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            event.kind = EventKind::Close;
            push(event, time);
            return WindowAction::None;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            event.kind = EventKind::Activate;
            push(event, time);
            return WindowAction::None;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Alt went with the focus (Alt+Tab): the program never saw it, so it must not
            // see its release either.
            if (m_alt_held_back) {
                m_alt_held_back = false;
                m_swallowed.insert(m_alt_place);
            }
            event.kind = EventKind::Deactivate;
            push(event, time);
            return WindowAction::None;
        case SDL_WINDOWEVENT_MINIMIZED:
            m_minimized = true;
            event.kind = EventKind::Minimize;
            push(event, time);
            return WindowAction::None;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            // A window can go from minimized straight to maximized, so either event ends that
            // state; without a Minimize before it, no Restore is queued.
            if (m_minimized) {
                m_minimized = false;
                event.kind = EventKind::Restore;
                push(event, time);
            }
            return WindowAction::Redraw;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            return WindowAction::Redraw;
        default:
            return WindowAction::None;
        }
    }
    default:
        return WindowAction::None;
    }
}

WindowAction InputTranslator::key(const SDL_KeyboardEvent& k)
{
    SDL_Scancode place = k.keysym.scancode;
    bool down = k.type == SDL_KEYDOWN;
    // erase tests and forgets in one call, so the next press of the key counts again.
    if (!down && m_swallowed.erase(place))
        return WindowAction::None;
    if (down) {
        if (m_swallowed.count(place))
            return WindowAction::None; // the auto-repeat of a key the window took
        if (is_alt(place) && !m_alt_held_back && !k.repeat) {
            SdlKey sk = key_from_sdl(k.keysym.sym, place);
            m_alt_down.kind = InputItem::Kind::Event;
            m_alt_down.event = Event {};
            m_alt_down.event.kind = EventKind::KeyDown;
            m_alt_down.event.vk = sk.vk;
            m_alt_down.event.scan = sk.scan;
            m_alt_down.event.extended = sk.extended;
            m_alt_down.time_ms = k.timestamp;
            m_alt_place = place;
            m_alt_held_back = true;
            return WindowAction::None;
        }
        if (place == m_alt_place && m_alt_held_back)
            return WindowAction::None; // Alt's own auto-repeat while it is held back
        if (place == SDL_SCANCODE_PRINTSCREEN) {
            m_swallowed.insert(place);
            push_shot(k.timestamp);
            return WindowAction::None;
        }
        // The modifier state covers an Alt that was already queued, as in Alt+X followed by Enter
        // with Alt still down; only a held-back Alt can still be kept from the program.
        bool alt = m_alt_held_back || (k.keysym.mod & KMOD_ALT);
        if (alt && (place == SDL_SCANCODE_RETURN || place == SDL_SCANCODE_KP_ENTER)) {
            m_swallowed.insert(place);
            if (m_alt_held_back) {
                m_alt_held_back = false;
                m_swallowed.insert(m_alt_place);
            }
            return WindowAction::ToggleFullscreen;
        }
    }
    // Whatever gets here does not complete Alt+Enter, so the held Alt goes out ahead of it. If
    // this is Alt's own release, a lone tap becomes key-down, then key-up.
    release_alt();

    SdlKey sk = key_from_sdl(k.keysym.sym, place);
    if (sk.vk == 0)
        return WindowAction::None;
    Event event;
    event.kind = down ? EventKind::KeyDown : EventKind::KeyUp;
    event.vk = sk.vk;
    event.scan = sk.scan;
    event.extended = sk.extended;
    event.repeat = down && k.repeat;
    if (down) {
        // SDL sends no text for the keys that type control characters; the script gives
        // them, so both hosts agree.
        char32_t control = key_by_vk(sk.vk).ch;
        if (control != 0 && control < 0x20)
            event.ch = control;
    }
    push(event, k.timestamp);
    // Must follow push, which clears the flag. A release waits for no text, nor does a key that
    // already has its control character.
    m_text_pending = down && event.ch == 0;
    return WindowAction::None;
}

void InputTranslator::text(const char* utf8, uint32_t time_ms)
{
    for_each_character(utf8, [&](char32_t c) {
        // Only the first character belongs to the waiting key; if one press yields two, the second
        // becomes a key-down of its own.
        if (m_text_pending && !m_queue.empty()) {
            m_queue.back().event.ch = c;
            m_text_pending = false;
            return;
        }
        // Text without a key of its own (an input method, a compose sequence).
        Event event;
        event.kind = EventKind::KeyDown;
        event.ch = c;
        push(event, time_ms);
    });
}

void InputTranslator::mouse(EventKind kind, int x, int y, Button button, uint32_t time_ms, const PointerMap& map)
{
    Event event;
    event.kind = kind;
    event.button = button;
    map.to_screen(x, y, event.x, event.y);
    // Only the newest position of a run of moves matters, as with WM_MOUSEMOVE.
    if (kind == EventKind::MouseMove && !m_queue.empty() && m_queue.back().kind == InputItem::Kind::Event && m_queue.back().event.kind == EventKind::MouseMove) {
        m_queue.back().event = event;
        m_queue.back().time_ms = time_ms;
        return;
    }
    push(event, time_ms);
}

void InputTranslator::push(const Event& event, uint32_t time_ms)
{
    m_queue.push_back({ InputItem::Kind::Event, event, time_ms });
    m_text_pending = false;
}

void InputTranslator::push_shot(uint32_t time_ms)
{
    InputItem item;
    item.kind = InputItem::Kind::Shot;
    item.time_ms = time_ms;
    m_queue.push_back(item);
    m_text_pending = false;
}

void InputTranslator::release_alt()
{
    if (!m_alt_held_back)
        return;
    m_alt_held_back = false;
    // The stored item keeps the time of the Alt press, not of the event that released it.
    m_queue.push_back(m_alt_down);
    m_text_pending = false;
}

bool InputTranslator::pop(InputItem& item)
{
    if (m_queue.empty())
        return false;
    item = m_queue.front();
    m_queue.pop_front();
    // The key-down that waited has left the queue, so late text must become an event of its own.
    if (m_queue.empty())
        m_text_pending = false;
    return true;
}

}
