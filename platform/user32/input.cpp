// Input from the host: keyboard and mouse messages, the key state they leave, and the
// application-level events of the host window (close, activation, minimising).
#include "runtime/display.h"
#include "runtime/rt.h"
#include "user32/input.h"
#include "user32/paint.h"
#include "user32/pump.h"
#include "user32/window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>

namespace user32 {

namespace {

// The limit is inclusive: a second press exactly 500 ms after the first still counts.
constexpr DWORD k_double_click_ms = 500;

// The character the host said a key press types, kept until TranslateMessage asks.
struct KeyChar {
    // The first four fields repeat the posted message exactly; character_for needs all four to
    // match to find the character again.
    HWND hwnd;
    UINT message;
    WPARAM vk;
    LPARAM lparam;
    char32_t ch;
};

struct InputState {
    uint8_t keys[256] {}; // 0x80: down, 0x01: toggled
    // A negative x means the pointer has no position yet; cursor_position then supplies one.
    POINT cursor { -1, -1 };
    WPARAM menu_key = 0;  // VK_MENU or VK_F10 while it may still open the menu on its key-up
    std::deque<KeyChar> chars;
    // The message number of the last button press, or 0 when the next press must count as a first
    // click.
    UINT last_click = 0;
    DWORD last_click_time = 0;
    POINT last_click_at {};
    HWND last_click_window = nullptr;
};

InputState& state()
{
    // Allocated once and never deleted, so it stays usable even while static objects are being
    // destroyed at exit.
    static auto* s_state = new InputState();
    return *s_state;
}

WPARAM generic_key(unsigned vk)
{
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return vk & 0xFF;
    }
}

// The toggle bit flips only when the key goes from up to down, so auto-repeat leaves it alone.
// From 0x00 a press gives 0x81, the release 0x01, the next press 0x80 and its release 0x00.
void set_key(unsigned vk, bool down)
{
    InputState& s = state();
    uint8_t& key = s.keys[vk & 0xFF];
    if (down && !(key & 0x80))
        key ^= 0x01;
    key = down ? (key | 0x80) : (key & ~0x80);
}

// A side key moves its generic key too; the generic one stays down while either side is.
void track_key(unsigned vk, bool down)
{
    set_key(vk, down);
    WPARAM generic = generic_key(vk);
    if (generic == vk) {
        // A generic code does not say which side was meant: a press counts as the left key, a
        // release lets go of both. Keys without sides get 0 here and are finished. The right key's
        // code is the left one's plus 1.
        unsigned left = vk == VK_SHIFT ? VK_LSHIFT : vk == VK_CONTROL ? VK_LCONTROL : vk == VK_MENU ? VK_LMENU : 0;
        if (left && down)
            set_key(left, true);
        if (left && !down) {
            set_key(left, false);
            set_key(left + 1, false);
        }
        return;
    }
    // The sum of both side codes minus this one is the other side: for VK_LSHIFT, 0xA0 + 0xA1 -
    // 0xA0 = 0xA1. With both Shift keys held, releasing one therefore leaves VK_SHIFT down.
    bool either = down || key_down(generic == VK_SHIFT ? VK_LSHIFT + VK_RSHIFT - vk
                                       : generic == VK_CONTROL ? VK_LCONTROL + VK_RCONTROL - vk
                                                               : VK_LMENU + VK_RMENU - vk);
    set_key(static_cast<unsigned>(generic), either);
}

bool toggled(int vk) { return (state().keys[vk & 0xFF] & 0x01) != 0; }

// Disabled and minimized windows are accepted, so a restore request can still find a minimized
// main window.
HWND application_window()
{
    for (Window* w : top_levels())
        if (!w->owner && !w->never_active && (w->style & WS_VISIBLE))
            return w->handle;
    return nullptr;
}

// Updates the key table first, even if no window can take the key, then posts the message to the
// focus or active window and stores the typed character beside it.
void deliver_key(const host::Event& event, bool down)
{
    InputState& s = state();
    unsigned vk = event.vk & 0xFF;
    // Must be read before track_key overwrites the old state.
    bool was_down = key_down(static_cast<int>(vk)) || event.repeat;
    track_key(vk, down);
    WPARAM key = generic_key(vk);
    // A fresh press of Alt or F10 arms the menu and a repeated Alt keeps it armed. Another key
    // pressed meanwhile disarms it, so Alt+X does not open the menu when Alt comes up.
    if (down) {
        if (key == VK_MENU && !was_down)
            s.menu_key = VK_MENU;
        else if (key == VK_F10 && !was_down)
            s.menu_key = VK_F10;
        else if (key != VK_MENU || !was_down)
            s.menu_key = 0;
    }

    // These already include the current event. When Alt is released alt is false, so only the test
    // for VK_MENU still makes that a system key. Ctrl with Alt is left out because AltGr arrives
    // as that pair and types characters.
    bool alt = key_down(VK_MENU);
    bool ctrl = key_down(VK_CONTROL);
    bool system = (alt && !ctrl) || key == VK_F10 || key == VK_MENU;
    FocusState& f = focus_state();
    HWND target = f.focus;
    // Without a focus window the active window gets the keys, all as system keys.
    if (!target) {
        target = f.active;
        system = true;
    }
    Window* window = find_window(target);
    if (!window || !is_enabled_for_input(*window))
        return;
    // Bits 0-15 hold a repeat count of 1, 16-23 the scan code, 24 the extended flag and 29 Alt;
    // below, bit 30 means the key was down before and bit 31 a release. Scan code 0x1E without Alt
    // gives 0x001E0001 when first pressed and 0xC01E0001 when released.
    LPARAM lparam = 1 | ((event.scan & 0xFF) << 16) | (event.extended ? 1 << 24 : 0) | (alt ? 1 << 29 : 0);
    if (!down || was_down)
        lparam |= 1 << 30;
    if (!down)
        lparam |= static_cast<LPARAM>(1u << 31);
    lparam = static_cast<LPARAM>(static_cast<uint32_t>(lparam)); // a 32-bit lParam, as on Windows
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    post_input(stamped(target, message, key, lparam));
    if (down) {
        // Stored with the same values as the posted message. A program that never translates its
        // keys would let the queue grow, so the oldest entries go once there are more than 64.
        s.chars.push_back({ target, message, key, lparam, event.ch });
        while (s.chars.size() > 64)
            s.chars.pop_front();
    }
}

UINT button_message(host::Button button, bool down)
{
    switch (button) {
    case host::Button::Right: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case host::Button::Middle: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    }
}

// The button's place in the key table, from which mouse_key_state builds the MK_ flags.
int button_key(host::Button button)
{
    switch (button) {
    case host::Button::Right: return VK_RBUTTON;
    case host::Button::Middle: return VK_MBUTTON;
    default: return VK_LBUTTON;
    }
}

bool is_button_down(UINT message)
{
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
}

// A second press of the same button on the same window, soon and near enough, is a double
// click for classes that ask for them.
UINT double_click(HWND target, UINT message, POINT at, DWORD time)
{
    InputState& s = state();
    if (!is_button_down(message))
        return message;
    Window* window = find_window(target);
    bool wants = window && window->window_class && (window->window_class->style & CS_DBLCLKS);
    // The metrics give the full size of the area, so half of it is allowed on either side: a width
    // of 4 accepts 2 pixels left or right.
    int dx = GetSystemMetrics(SM_CXDOUBLECLK) / 2;
    int dy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    // The unsigned subtraction still gives the right interval when the millisecond counter wraps
    // around between the two presses.
    bool second = s.last_click == message && s.last_click_window == target && time - s.last_click_time <= k_double_click_ms
        && std::abs(at.x - s.last_click_at.x) <= dx && std::abs(at.y - s.last_click_at.y) <= dy;
    if (wants && second) {
        // Forgetting the click makes a third quick press a new first click, not another double
        // click.
        s.last_click = 0;
        // All three buttons have the same distance between press and double click: 0x201 becomes
        // 0x203 and 0x204 becomes 0x206.
        return message + (WM_LBUTTONDBLCLK - WM_LBUTTONDOWN);
    }
    s.last_click = message;
    s.last_click_time = time;
    s.last_click_at = at;
    s.last_click_window = target;
    return message;
}

// With a capture, the message goes straight to the capturing window as a client message. Otherwise
// the window under the pointer is hit-tested, perhaps activated and asked for its cursor before
// the message is posted. Those steps run window procedures, so the target is looked up again after
// them.
void deliver_mouse(UINT message)
{
    POINT at = cursor_position();
    FocusState& f = focus_state();
    HWND target = f.capture;
    LRESULT hit = HTCLIENT;
    if (!target) {
        Window* window = window_at_point(at);
        if (window->is_desktop)
            return;
        Window* top = top_level_of(window);
        if (!is_enabled_for_input(*window)) {
            // A click on a window disabled for a modal one it owns brings that one forward.
            if (is_button_down(message)) {
                // Passing the disabled window's own top level is enough, because activate itself
                // turns to the window it owns.
                activate(top, WA_CLICKACTIVE);
                MessageBeep(0);
            }
            return;
        }
        target = window->handle;
        LPARAM where = MAKELPARAM(at.x, at.y);
        hit = send_message(target, WM_NCHITTEST, 0, where);
        // A transparent window lets its parent answer for the point.
        while (hit == HTTRANSPARENT) {
            // Looked up at each step, since the hit test may have destroyed the window. If there
            // is no parent left to ask, the mouse message is dropped.
            Window* w = find_window(target);
            if (!w || !w->parent)
                return;
            target = w->parent->handle;
            hit = send_message(target, WM_NCHITTEST, 0, where);
        }
        if (!find_window(target))
            return;
        bool eat = false;
        if (is_button_down(message)) {
            // Worked out again because a transparent child may have handed the point to a parent,
            // and the hit test may have changed the windows.
            top = top_level_of(find_window(target));
            // Only a press on an inactive top level that may become active asks WM_MOUSEACTIVATE;
            // moves and releases never activate.
            if (f.active != top->handle && !top->never_active) {
                LRESULT answer = send_message(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top->handle),
                                              MAKELPARAM(hit, message));
                // An answer of 0 is none of the MA_ values and is taken as consent to activate.
                if (answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT || answer == 0)
                    if (Window* t = find_window(target))
                        activate(top_level_of(t), WA_CLICKACTIVE);
                // An eaten press still gets its WM_SETCURSOR below, but is not posted to the
                // window.
                eat = answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT;
            }
        }
        if (!find_window(target))
            return;
        send_message(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, message));
        if (eat || !find_window(target))
            return;
    }
    Window* window = find_window(target);
    if (!window)
        return;
    DWORD time = static_cast<DWORD>(rt::now_ms());
    MSG msg {};
    msg.hwnd = target;
    msg.time = time;
    msg.pt = at;
    if (hit == HTCLIENT) {
        // Taken after the messages above, which may have moved the window. A pointer at (130, 90)
        // with the client origin at (100, 50) gives (30, 40). Under capture the result can be
        // negative, so a reader must treat both halves as signed 16-bit values.
        POINT origin = client_origin_on_screen(*window);
        msg.message = double_click(target, message, at, time);
        msg.wParam = mouse_key_state();
        msg.lParam = MAKELPARAM(at.x - origin.x, at.y - origin.y);
    } else {
        // The difference is 0x160, so WM_LBUTTONDOWN, 0x201, becomes WM_NCLBUTTONDOWN, 0xA1, and
        // its double click 0x203 becomes 0xA3.
        constexpr UINT k_non_client = WM_MOUSEMOVE - WM_NCMOUSEMOVE; // same order of messages
        msg.message = double_click(target, message, at, time) - k_non_client;
        // Non-client messages carry the hit code in place of the key flags, and screen coordinates
        // in place of client ones.
        msg.wParam = static_cast<WPARAM>(hit);
        msg.lParam = MAKELPARAM(at.x, at.y);
    }
    post_input(msg);
}

// The wheel goes to the focus window, not the one under the pointer; DefWindowProc hands it
// on to the parent of a child that does not use it.
void deliver_wheel(int distance)
{
    FocusState& f = focus_state();
    HWND target = f.focus ? f.focus : f.active;
    Window* window = find_window(target);
    if (!window || !is_enabled_for_input(*window) || distance == 0)
        return;
    POINT at = cursor_position();
    MSG msg {};
    msg.hwnd = target;
    msg.message = WM_MOUSEWHEEL;
    msg.time = static_cast<DWORD>(rt::now_ms());
    msg.pt = at;
    // The distance must fit the signed upper half of wParam. Clamping turns 40000 into 32767,
    // where a bare cast would wrap it to -25536 and reverse the direction.
    short turned = static_cast<short>(std::clamp(distance, -32768, 32767));
    msg.wParam = MAKEWPARAM(static_cast<WORD>(mouse_key_state()), static_cast<WORD>(turned));
    // Wheel messages carry screen coordinates, unlike the client mouse messages.
    msg.lParam = MAKELPARAM(at.x, at.y);
    post_input(msg);
}

void deliver_application_event(host::EventKind kind)
{
    FocusState& f = focus_state();
    switch (kind) {
    case host::EventKind::Close:
        if (HWND main = application_window())
            post_message(main, WM_CLOSE, 0, 0);
        break;
    case host::EventKind::Activate:
        if (!f.app_active) {
            Window* last = find_window(f.last_active);
            // The window that was active last comes back if it still exists and is visible;
            // otherwise the main window is chosen.
            HWND target = last && (last->style & WS_VISIBLE) ? last->handle : application_window();
            if (Window* w = find_window(target))
                activate(w, WA_ACTIVE);
        }
        break;
    case host::EventKind::Deactivate:
        if (f.active) {
            // Saved because activate clears f.active. It is written to last_active afterwards, as
            // handlers run in between may have changed that field.
            HWND active = f.active;
            activate(nullptr, WA_INACTIVE);
            focus_state().last_active = active;
        }
        break;
    case host::EventKind::Minimize:
    case host::EventKind::Restore: {
        Window* active = find_window(f.active);
        // The root owner stands for the whole group, so minimising from an owned dialog acts on
        // its main window. With nothing active, as can be after minimising, the main window is
        // searched for.
        Window* main = active ? root_owner_of(active) : find_window(application_window());
        if (main)
            show_window(main->handle, kind == host::EventKind::Minimize ? SW_MINIMIZE : SW_RESTORE);
        break;
    }
    default: break;
    }
}

}

// Without a main window to receive WM_CLOSE, the request ends the program directly.
void deliver_close_request()
{
    if (HWND main = application_window())
        post_message(main, WM_CLOSE, 0, 0);
    else
        rt::end_for_signal();
}

// Pointer and button state are stored before delivery because deliver_mouse reads them back. A
// button's press message therefore includes its own MK_ flag, while its release message does not.
void deliver_host_event(const host::Event& event)
{
    InputState& s = state();
    switch (event.kind) {
    case host::EventKind::KeyDown: deliver_key(event, true); break;
    case host::EventKind::KeyUp: deliver_key(event, false); break;
    case host::EventKind::MouseMove:
        s.cursor = { event.x, event.y };
        deliver_mouse(WM_MOUSEMOVE);
        break;
    case host::EventKind::MouseDown:
        s.cursor = { event.x, event.y };
        // A click while Alt is held cancels the menu that Alt would open when released.
        s.menu_key = 0;
        set_key(button_key(event.button), true);
        deliver_mouse(button_message(event.button, true));
        break;
    case host::EventKind::MouseUp:
        s.cursor = { event.x, event.y };
        set_key(button_key(event.button), false);
        deliver_mouse(button_message(event.button, false));
        break;
    case host::EventKind::MouseWheel:
        deliver_wheel(event.wheel);
        break;
    default: deliver_application_event(event.kind); break;
    }
}

// The character recorded for this very message wins; without one the key is translated by a fixed
// US layout and the current key state. The result is a code page 1252 byte, and 0 means the press
// types nothing.
unsigned char character_for(const MSG& press)
{
    InputState& s = state();
    for (auto it = s.chars.begin(); it != s.chars.end(); ++it) {
        if (it->hwnd != press.hwnd || it->message != press.message || it->vk != press.wParam
            || it->lparam != press.lParam)
            continue;
        char32_t ch = it->ch;
        // Older entries go too: they belong to earlier presses that were never translated.
        s.chars.erase(s.chars.begin(), it + 1);
        if (ch) {
            int byte = rt::cp1252_from_unicode(ch);
            return byte < 0 ? 0 : static_cast<unsigned char>(byte); // 0: nothing in code page 1252 for it
        }
        break;
    }

    WPARAM vk = press.wParam;
    bool shift = key_down(VK_SHIFT);
    // Ctrl together with Alt is not treated as a control combination.
    bool ctrl = key_down(VK_CONTROL) && !key_down(VK_MENU);
    if (vk >= 'A' && vk <= 'Z') {
        // Letters map to control codes 1 to 26: Ctrl+C gives 'C' - 'A' + 1 = 3.
        if (ctrl)
            return static_cast<unsigned char>(vk - 'A' + 1);
        // Shift and Caps Lock cancel each other out, so both together give a lower-case letter.
        bool upper = shift != toggled(VK_CAPITAL);
        return static_cast<unsigned char>(upper ? vk : vk + ('a' - 'A'));
    }
    if (ctrl) {
        switch (vk) {
        case VK_RETURN: return '\n';
        case VK_BACK: return 0x7F;
        case VK_ESCAPE: return 0x1B;
        case VK_SPACE: return ' ';
        case VK_OEM_4: return 0x1B;
        case VK_OEM_5: return 0x1C;
        case VK_OEM_6: return 0x1D;
        default: return 0;
        }
    }
    // Digit key codes equal their ASCII codes, so the digit indexes the shifted characters:
    // Shift+2 picks index 2, '@'.
    if (vk >= '0' && vk <= '9')
        return static_cast<unsigned char>(shift ? ")!@#$%^&*("[vk - '0'] : vk);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return static_cast<unsigned char>('0' + (vk - VK_NUMPAD0));
    struct Pair {
        WPARAM vk;
        char plain, shifted;
    };
    // Caps Lock has no effect on these keys; only Shift selects the second character.
    static const Pair k_keys[] = {
        { VK_SPACE, ' ', ' ' },     { VK_RETURN, '\r', '\r' },   { VK_BACK, '\b', '\b' },
        { VK_TAB, '\t', '\t' },     { VK_ESCAPE, 0x1B, 0x1B },   { VK_MULTIPLY, '*', '*' },
        { VK_ADD, '+', '+' },       { VK_SUBTRACT, '-', '-' },   { VK_DECIMAL, '.', '.' },
        { VK_DIVIDE, '/', '/' },    { VK_OEM_1, ';', ':' },      { VK_OEM_PLUS, '=', '+' },
        { VK_OEM_COMMA, ',', '<' }, { VK_OEM_MINUS, '-', '_' },  { VK_OEM_PERIOD, '.', '>' },
        { VK_OEM_2, '/', '?' },     { VK_OEM_3, '`', '~' },      { VK_OEM_4, '[', '{' },
        { VK_OEM_5, '\\', '|' },    { VK_OEM_6, ']', '}' },      { VK_OEM_7, '\'', '"' },
    };
    for (const Pair& p : k_keys)
        if (p.vk == vk)
            return static_cast<unsigned char>(shift ? p.shifted : p.plain);
    return 0;
}

// The pending key is cleared whatever the answer, so one press opens the menu at most once, and
// asking with another key cancels it.
bool take_menu_key(WPARAM vk)
{
    InputState& s = state();
    bool open = s.menu_key != 0 && s.menu_key == vk;
    s.menu_key = 0;
    return open;
}

POINT cursor_position()
{
    InputState& s = state();
    if (s.cursor.x < 0) {
        // Where the pointer starts: the middle of the screen.
        RECT screen = screen_rect();
        s.cursor = { screen.right / 2, screen.bottom / 2 };
    }
    return s.cursor;
}

// The pointer position is forgotten as well, so the next query starts from the middle of the
// screen again.
void reset_input() { state() = InputState {}; }

bool key_down(int vk) { return (state().keys[vk & 0xFF] & 0x80) != 0; }

// Reflects the key table at the time of the call, not when an earlier message was queued.
WPARAM mouse_key_state()
{
    WPARAM flags = 0;
    if (key_down(VK_LBUTTON))
        flags |= MK_LBUTTON;
    if (key_down(VK_RBUTTON))
        flags |= MK_RBUTTON;
    if (key_down(VK_MBUTTON))
        flags |= MK_MBUTTON;
    if (key_down(VK_SHIFT))
        flags |= MK_SHIFT;
    if (key_down(VK_CONTROL))
        flags |= MK_CONTROL;
    return flags;
}

}

using namespace user32;

short WINAPI GetKeyState(int key)
{
    rt::CallTrace call("GetKeyState", key);

    uint8_t k = state().keys[key & 0xFF];
    // The down bit moves to the sign bit, so callers can test for a negative value; a key that is
    // down and toggled, 0x81, gives 0x8001.
    short value = static_cast<short>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
    return call.result(value);
}

// Reads the same table as GetKeyState but reports only whether the key is down, without the toggle
// bit.
short WINAPI GetAsyncKeyState(int key)
{
    rt::CallTrace call("GetAsyncKeyState", key);
    return call.result(static_cast<short>(key_down(key) ? 0x8000 : 0));
}

BOOL WINAPI GetCursorPos(LPPOINT point)
{
    rt::CallTrace call("GetCursorPos", static_cast<const void*>(point));

    if (!point)
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    *point = cursor_position();
    return call.result(TRUE);
}
