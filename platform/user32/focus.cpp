// Activation, keyboard focus and mouse capture.
#include "runtime/rt.h"
#include "user32/paint.h"
#include "user32/window.h"

#include <algorithm>

namespace user32 {

namespace {

// Minimized windows pass this test, so next_to_activate checks for them itself.
bool can_be_active(const Window& window)
{
    return !window.is_desktop && !window.never_active && !window.destroying && is_shown(window)
        && !(window.style & WS_DISABLED);
}

// Owned windows stay above their owner, so raising a window raises what it owns after it.
// What a raised window had under others is drawn again.
void raise_with_owned(Window& window)
{
    std::vector<Window*>& list = top_levels();
    auto before = std::find(list.begin(), list.end(), &window) - list.begin();
    raise(window);
    // Comparing the position before and after the raise limits the repaint to a visible window
    // that really moved.
    auto after = std::find(list.begin(), list.end(), &window) - list.begin();
    if (after != before && is_shown(window))
        invalidate(window, nullptr, true, true);
    // The owned windows are gathered first because the recursive raises reorder top_levels(),
    // which would disturb a loop running over it.
    std::vector<Window*> owned;
    for (Window* w : top_levels())
        if (w->owner == &window)
            owned.push_back(w);
    // Walking backwards raises the owned window listed first last, so it ends up above its
    // siblings.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
        raise_with_owned(**it);
}

// The old window still counts as the focus while it handles WM_KILLFOCUS; next, which may be null,
// only tells it who follows.
void kill_focus(HWND next)
{
    FocusState& f = focus_state();
    HWND old = f.focus;
    if (!old)
        return;
    send_message(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(next), 0);
    // The handler may have moved the focus itself, and that newer choice must not be wiped.
    if (f.focus == old)
        f.focus = nullptr;
}

}

FocusState& focus_state()
{
    static FocusState s_state;
    return s_state;
}

// Null or the desktop means that no window shall be active. The old window is told first, then a
// focus outside the new window is dropped, f.active is switched, and the new window is raised and
// told. The value in how reaches the new window in WM_ACTIVATE.
bool activate(Window* target, int how)
{
    if (target)
        target = top_level_of(target);
    if (target && target->is_desktop)
        target = nullptr;
    if (target && (target->style & WS_DISABLED)) {
        // A disabled owner is waiting for a modal window it owns: that one is activated.
        Window* owned = nullptr;
        for (Window* w : top_levels())
            if (w->owner == target && can_be_active(*w)) {
                owned = w;
                break;
            }
        if (!owned)
            return false;
        target = owned;
    }
    // Refusals come before the first message, so a refused call leaves the active window and the
    // focus as they were.
    if (target && (target->never_active || target->destroying))
        return false;

    FocusState& f = focus_state();
    // From here on handles are kept and pointers looked up again, because each message runs a
    // window procedure that may destroy either window.
    HWND next = handle_of(target);
    HWND previous = f.active;
    // An already active window is raised but gets no activation messages.
    if (next == previous) {
        if (target)
            raise_with_owned(*target);
        return true;
    }
    if (Window* old = find_window(previous)) {
        send_message(previous, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(next));
        if ((old = find_window(previous)))
            send_message(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, old->minimized ? 1 : 0),
                         reinterpret_cast<LPARAM>(next));
        // WM_ACTIVATEAPP marks the program as a whole losing activation, so a switch between two
        // of its windows does not send it.
        if (!next)
            send_message(previous, WM_ACTIVATEAPP, FALSE, 0);
    }
    // The keyboard focus is always inside the active window, or nowhere.
    if (f.focus) {
        Window* focused = find_window(f.focus);
        target = find_window(next);
        if (!focused || !target || !is_descendant(target, focused))
            kill_focus(nullptr);
    }
    // The old window's handlers still saw themselves as active; the new window's handlers will
    // find the new value in place.
    f.active = next;
    if (!next) {
        f.app_active = false;
        return true;
    }
    // Remembered before the flag is set, so WM_ACTIVATEAPP with TRUE is sent only when the program
    // was inactive.
    bool app_was_active = f.app_active;
    f.app_active = true;
    f.last_active = next;
    target = find_window(next);
    if (!target)
        return false;
    raise_with_owned(*target);
    if (!app_was_active)
        send_message(next, WM_ACTIVATEAPP, TRUE, 0);
    send_message(next, WM_NCACTIVATE, TRUE, reinterpret_cast<LPARAM>(previous));
    // The WM_NCACTIVATE handler may have destroyed this window or activated another, and then
    // WM_ACTIVATE would be wrong.
    if ((target = find_window(next)) && f.active == next)
        send_message(next, WM_ACTIVATE, MAKEWPARAM(how, target->minimized ? 1 : 0), reinterpret_cast<LPARAM>(previous));
    return true;
}

void activate_other_than(Window& window) { activate(next_to_activate(window), WA_ACTIVE); }

// A usable owner is preferred, then the first usable window in top_levels() order. The window
// itself, those it directly owns and minimized ones are passed over; null means nothing is left,
// and activating that deactivates the program.
Window* next_to_activate(Window& window)
{
    Window* next = nullptr;
    if (window.owner && can_be_active(*window.owner) && !window.owner->minimized)
        next = window.owner;
    for (Window* w : top_levels()) {
        if (next)
            break;
        if (w != &window && w->owner != &window && can_be_active(*w) && !w->minimized)
            next = w;
    }
    return next;
}

// Null drops the focus and leaves the active window alone. A null result can mean either a refusal
// or that nothing had the focus.
HWND set_focus(HWND hwnd)
{
    FocusState& f = focus_state();
    if (!hwnd) {
        HWND previous = f.focus;
        kill_focus(nullptr);
        return previous;
    }
    Window* window = find_window(hwnd);
    if (!window || window->is_desktop || !is_enabled_for_input(*window))
        return nullptr;
    Window* top = top_level_of(window);
    // Activation must come first, since activate drops a focus outside the window it activates.
    // Its messages may also destroy hwnd, hence the second lookup.
    if (f.active != top->handle) {
        if (!activate(top, WA_ACTIVE) || !find_window(hwnd))
            return nullptr;
    }
    // Read after activation, whose handlers may already have put the focus on hwnd or removed it.
    HWND previous = f.focus;
    if (previous == hwnd)
        return previous;
    kill_focus(hwnd);
    if (!find_window(hwnd))
        return nullptr;
    // Set before WM_SETFOCUS, so a handler that calls GetFocus finds its own window.
    f.focus = hwnd;
    send_message(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

HWND set_capture(HWND hwnd)
{
    FocusState& f = focus_state();
    HWND previous = f.capture;
    if (previous == hwnd)
        return previous;
    f.capture = hwnd;
    if (previous)
        send_message(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return previous;
}

void release_capture()
{
    FocusState& f = focus_state();
    HWND old = f.capture;
    if (!old)
        return;
    // Cleared before the message, so a handler that releases the capture again returns at once and
    // causes no second message.
    f.capture = nullptr;
    send_message(old, WM_CAPTURECHANGED, 0, 0);
}

void forget_focus_in(Window& window)
{
    FocusState& f = focus_state();
    // The WM_KILLFOCUS handler may destroy the window, so the capture check looks it up again by
    // handle.
    HWND hwnd = window.handle;
    if (Window* focused = find_window(f.focus); focused && is_descendant(&window, focused))
        kill_focus(nullptr);
    Window* w = find_window(hwnd);
    if (!w)
        return;
    if (Window* captured = find_window(f.capture); captured && is_descendant(w, captured))
        release_capture();
}

}

using namespace user32;

HWND WINAPI SetFocus(HWND hwnd)
{
    rt::CallTrace call("SetFocus", hwnd);

    if (hwnd && !find_window(hwnd))
        return call.fail(HWND(nullptr), ERROR_INVALID_WINDOW_HANDLE);
    return call.result(set_focus(hwnd));
}

HWND WINAPI GetFocus(void)
{
    rt::CallTrace call("GetFocus");
    return call.result(focus_state().focus);
}

// A null handle is valid and deactivates the current window.
HWND WINAPI SetActiveWindow(HWND hwnd)
{
    rt::CallTrace call("SetActiveWindow", hwnd);

    Window* window = find_window(hwnd);
    if (hwnd && !window)
        return call.fail(HWND(nullptr), ERROR_INVALID_WINDOW_HANDLE);
    HWND previous = focus_state().active;
    if (!activate(window, WA_ACTIVE))
        return call.result(HWND(nullptr));
    return call.result(previous);
}

HWND WINAPI GetActiveWindow(void)
{
    rt::CallTrace call("GetActiveWindow");
    return call.result(focus_state().active);
}

BOOL WINAPI SetForegroundWindow(HWND hwnd)
{
    rt::CallTrace call("SetForegroundWindow", hwnd);

    Window* window = find_window(hwnd);
    if (!window)
        return call.fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    return call.result(activate(window, WA_ACTIVE) ? TRUE : FALSE);
}

// Foreground and active window are one and the same here, so this is null while the program is
// inactive.
HWND WINAPI GetForegroundWindow(void)
{
    rt::CallTrace call("GetForegroundWindow");
    return call.result(focus_state().active);
}

HWND WINAPI SetCapture(HWND hwnd)
{
    rt::CallTrace call("SetCapture", hwnd);

    if (!find_window(hwnd))
        return call.fail(HWND(nullptr), ERROR_INVALID_WINDOW_HANDLE);
    return call.result(set_capture(hwnd));
}

BOOL WINAPI ReleaseCapture(void)
{
    rt::CallTrace call("ReleaseCapture");
    release_capture();
    return call.result(TRUE);
}

HWND WINAPI GetCapture(void)
{
    rt::CallTrace call("GetCapture");
    return call.result(focus_state().capture);
}
