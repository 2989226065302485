// The thread's message queue and the one pump: posted messages, the quit request, input,
// generated WM_PAINT; sending, posting, translating and dispatching.
#include "runtime/display.h"
#include "runtime/rt.h"
#include "user32/input.h"
#include "user32/paint.h"
#include "user32/pump.h"
#include "user32/window.h"
#include "w32/host.h"

#include <algorithm>
#include <deque>

// Runs one thread's message traffic, and spells messages out for the call trace. Sources are tried
// in a fixed order: posted messages, the quit flag, input, WM_PAINT, then timers. peek_message
// makes that choice, and the blocking, waiting and modal loops are built on it, sleeping in the
// host between empty polls. They share one Queue, whose counters also decide how long a wait may
// last. Sent messages skip the queue and call the window procedure directly. The API functions at
// the end check handles and pointers before they pass the work on.
void format_arg(std::string& out, const MSG* msg);

namespace user32 {

// Searches the table from the top for the message number and writes its name. A number that is not
// listed, such as a program's own WM_USER + 5, is written as a number instead.
void format_arg(std::string& out, const TracedMessage& message)
{
// The first use of m expands to the message number, while #m keeps the spelling, so a table row
// cannot pair a number with the wrong name.
#define NAMED(m) { m, #m }
    static const struct {
        UINT message;
        const char* name;
    } s_names[] = {
        NAMED(WM_NULL),
        NAMED(WM_CREATE),
        NAMED(WM_DESTROY),
        NAMED(WM_MOVE),
        NAMED(WM_SIZE),
        NAMED(WM_ACTIVATE),
        NAMED(WM_SETFOCUS),
        NAMED(WM_KILLFOCUS),
        NAMED(WM_ENABLE),
        NAMED(WM_SETREDRAW),
        NAMED(WM_SETTEXT),
        NAMED(WM_GETTEXT),
        NAMED(WM_GETTEXTLENGTH),
        NAMED(WM_PAINT),
        NAMED(WM_CLOSE),
        NAMED(WM_QUIT),
        NAMED(WM_ERASEBKGND),
        NAMED(WM_SYSCOLORCHANGE),
        NAMED(WM_SHOWWINDOW),
        NAMED(WM_ACTIVATEAPP),
        NAMED(WM_CANCELMODE),
        NAMED(WM_SETCURSOR),
        NAMED(WM_MOUSEACTIVATE),
        NAMED(WM_GETMINMAXINFO),
        NAMED(WM_DRAWITEM),
        NAMED(WM_MEASUREITEM),
        NAMED(WM_DELETEITEM),
        NAMED(WM_SETFONT),
        NAMED(WM_GETFONT),
        NAMED(WM_WINDOWPOSCHANGING),
        NAMED(WM_WINDOWPOSCHANGED),
        NAMED(WM_NCCREATE),
        NAMED(WM_NCDESTROY),
        NAMED(WM_NCCALCSIZE),
        NAMED(WM_NCHITTEST),
        NAMED(WM_NCPAINT),
        NAMED(WM_NCACTIVATE),
        NAMED(WM_GETDLGCODE),
        NAMED(WM_NCMOUSEMOVE),
        NAMED(WM_NCLBUTTONDOWN),
        NAMED(WM_NCLBUTTONUP),
        NAMED(WM_NCLBUTTONDBLCLK),
        NAMED(WM_NCRBUTTONDOWN),
        NAMED(WM_NCRBUTTONUP),
        NAMED(WM_KEYDOWN),
        NAMED(WM_KEYUP),
        NAMED(WM_CHAR),
        NAMED(WM_DEADCHAR),
        NAMED(WM_SYSKEYDOWN),
        NAMED(WM_SYSKEYUP),
        NAMED(WM_SYSCHAR),
        NAMED(WM_SYSDEADCHAR),
        NAMED(WM_INITDIALOG),
        NAMED(WM_COMMAND),
        NAMED(WM_SYSCOMMAND),
        NAMED(WM_TIMER),
        NAMED(WM_HSCROLL),
        NAMED(WM_VSCROLL),
        NAMED(WM_INITMENU),
        NAMED(WM_INITMENUPOPUP),
        NAMED(WM_MENUSELECT),
        NAMED(WM_MENUCHAR),
        NAMED(WM_ENTERIDLE),
        NAMED(WM_CTLCOLORMSGBOX),
        NAMED(WM_CTLCOLOREDIT),
        NAMED(WM_CTLCOLORLISTBOX),
        NAMED(WM_CTLCOLORBTN),
        NAMED(WM_CTLCOLORDLG),
        NAMED(WM_CTLCOLORSCROLLBAR),
        NAMED(WM_CTLCOLORSTATIC),
        NAMED(WM_MOUSEMOVE),
        NAMED(WM_LBUTTONDOWN),
        NAMED(WM_LBUTTONUP),
        NAMED(WM_LBUTTONDBLCLK),
        NAMED(WM_RBUTTONDOWN),
        NAMED(WM_RBUTTONUP),
        NAMED(WM_RBUTTONDBLCLK),
        NAMED(WM_MBUTTONDOWN),
        NAMED(WM_MBUTTONUP),
        NAMED(WM_MBUTTONDBLCLK),
        NAMED(WM_MOUSEWHEEL),
        NAMED(WM_PARENTNOTIFY),
        NAMED(WM_ENTERMENULOOP),
        NAMED(WM_EXITMENULOOP),
        NAMED(WM_CAPTURECHANGED),
        NAMED(BM_GETCHECK),
        NAMED(BM_SETCHECK),
        NAMED(BM_GETSTATE),
        NAMED(BM_SETSTATE),
        NAMED(BM_SETSTYLE),
        NAMED(BM_CLICK),
        NAMED(EM_GETSEL),
        NAMED(EM_SETSEL),
        NAMED(EM_REPLACESEL),
        NAMED(EM_LIMITTEXT),
        NAMED(LB_ADDSTRING),
        NAMED(LB_INSERTSTRING),
        NAMED(LB_DELETESTRING),
        NAMED(LB_SELITEMRANGEEX),
        NAMED(LB_RESETCONTENT),
        NAMED(LB_SETSEL),
        NAMED(LB_SETCURSEL),
        NAMED(LB_GETSEL),
        NAMED(LB_GETCURSEL),
        NAMED(LB_GETTEXT),
        NAMED(LB_GETTEXTLEN),
        NAMED(LB_GETCOUNT),
        NAMED(LB_SELECTSTRING),
        NAMED(LB_DIR),
        NAMED(LB_GETTOPINDEX),
        NAMED(LB_FINDSTRING),
        NAMED(LB_GETSELCOUNT),
        NAMED(LB_GETSELITEMS),
        NAMED(LB_SETTABSTOPS),
        NAMED(LB_GETHORIZONTALEXTENT),
        NAMED(LB_SETHORIZONTALEXTENT),
        NAMED(LB_SETCOLUMNWIDTH),
        NAMED(LB_ADDFILE),
        NAMED(LB_SETTOPINDEX),
        NAMED(LB_GETITEMRECT),
        NAMED(LB_GETITEMDATA),
        NAMED(LB_SETITEMDATA),
        NAMED(LB_SELITEMRANGE),
        NAMED(LB_SETANCHORINDEX),
        NAMED(LB_GETANCHORINDEX),
        NAMED(LB_SETCARETINDEX),
        NAMED(LB_GETCARETINDEX),
        NAMED(LB_SETITEMHEIGHT),
        NAMED(LB_GETITEMHEIGHT),
        NAMED(LB_FINDSTRINGEXACT),
        NAMED(CB_GETEDITSEL),
        NAMED(CB_LIMITTEXT),
        NAMED(CB_SETEDITSEL),
        NAMED(CB_ADDSTRING),
        NAMED(CB_DELETESTRING),
        NAMED(CB_DIR),
        NAMED(CB_GETCOUNT),
        NAMED(CB_GETCURSEL),
        NAMED(CB_GETLBTEXT),
        NAMED(CB_GETLBTEXTLEN),
        NAMED(CB_INSERTSTRING),
        NAMED(CB_RESETCONTENT),
        NAMED(CB_FINDSTRING),
        NAMED(CB_SELECTSTRING),
        NAMED(CB_SETCURSEL),
        NAMED(CB_SHOWDROPDOWN),
        NAMED(CB_GETITEMDATA),
        NAMED(CB_SETITEMDATA),
        NAMED(CB_GETDROPPEDCONTROLRECT),
        NAMED(CB_SETITEMHEIGHT),
        NAMED(CB_GETITEMHEIGHT),
        NAMED(CB_SETEXTENDEDUI),
        NAMED(CB_GETEXTENDEDUI),
        NAMED(CB_GETDROPPEDSTATE),
        NAMED(CB_FINDSTRINGEXACT),
    };
#undef NAMED
    for (const auto& named : s_names)
        if (named.message == message.message) {
            out += named.name;
            return;
        }
    rt::format_arg(out, message.message);
}

// The message decides what lParam means, so the same value may be traced as a pointer, a string or
// a hexadecimal number.
void format_arg(std::string& out, const TracedLParam& param)
{
    switch (param.message) {
    case WM_CREATE:
    case WM_NCCREATE:
    case WM_NCCALCSIZE:
    case WM_GETMINMAXINFO:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_GETTEXT:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM: rt::format_arg(out, reinterpret_cast<const void*>(param.value)); return;
    // These pass a buffer or rectangle for the receiver to fill in, so its contents mean nothing
    // yet when the call is traced; the address is written instead.
    case CB_GETLBTEXT:
    case LB_GETTEXT:
    case LB_GETITEMRECT:
    case CB_GETDROPPEDCONTROLRECT: rt::format_arg(out, reinterpret_cast<const void*>(param.value)); return;
    // The strings of list and combo boxes are shown as text, so that two runs' traces compare.
    case WM_SETTEXT:
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
    case CB_SELECTSTRING:
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
    case LB_SELECTSTRING: rt::format_arg(out, rt::Text { reinterpret_cast<const char*>(param.value) }); return;
    // Widening to 64 bits extends the sign, so an lParam of -1 is handed on with all 64 bits set.
    default: rt::format_arg(out, rt::Hex { static_cast<uint64_t>(param.value) }); return;
    }
}

}

// MSG is a global type, so this overload stands outside user32, where lookup by argument type
// finds it. The output has the form {window,message,wParam,lParam}, and a null pointer gives NULL.
void format_arg(std::string& out, const MSG* msg)
{
    if (!msg) {
        out += "NULL";
        return;
    }
    out += '{';
    rt::format_arg(out, msg->hwnd);
    out += ',';
    user32::format_arg(out, user32::TracedMessage { msg->message });
    out += ',';
    rt::format_arg(out, rt::Hex { msg->wParam });
    out += ',';
    user32::format_arg(out, user32::TracedLParam { msg->message, msg->lParam });
    out += '}';
}

namespace user32 {

namespace {

// How long a waiting loop lets the host wait for input between polls.
constexpr int k_wait_ms = 10;

// Posted messages and input are kept apart because the quit request ranks between them: it waits
// for matching posted messages but goes ahead of input.
struct Queue {
    std::deque<MSG> posted;
    std::deque<MSG> input;
    // Quit is a flag and not a queued message, so WM_QUIT is made up when a poll reaches it.
    bool quit = false;
    int quit_code = 0;
    DWORD last_time = 0;
    // Raised by peek_message when it finds nothing, and set back to 0 by found or by a newly
    // presented frame. The waiting code reads it to choose the length of a sleep.
    int empty_polls = 0;
    uint64_t frames_seen = 0; // frames presented at the last empty poll
};

// Created on first use and not destroyed at exit, so code that runs late in the shutdown can still
// reach it.
Queue& queue()
{
    static auto* s_queue = new Queue();
    return *s_queue;
}

// Both ends are inclusive. The pair 0, 0 means no filter at all, while 0 with a last value above
// it is an ordinary range.
bool in_range(UINT message, UINT first, UINT last)
{
    if (first == 0 && last == 0)
        return true;
    return message >= first && message <= last;
}

// A null filter admits everything, and -1 admits messages that have no window. With a real window
// as filter, both handles must still name windows and the target must pass is_descendant, so a
// message to a destroyed window does not match.
bool for_window(const MSG& msg, HWND filter)
{
    if (!filter)
        return true;
    if (filter == reinterpret_cast<HWND>(-1))
        return msg.hwnd == nullptr;
    Window* window = find_window(filter);
    Window* target = find_window(msg.hwnd);
    return window && target && is_descendant(window, target);
}

// Wraps a bare window handle in a message so that timers, which are not in these queues, are
// filtered by the same rule as queued messages.
bool admits(HWND filter, HWND target)
{
    MSG probe {};
    probe.hwnd = target;
    return for_window(probe, filter);
}

// Takes the oldest message that passes both filters, not simply the front one; those skipped keep
// their places and order.
bool take_from(std::deque<MSG>& list, MSG& msg, HWND hwnd, UINT first, UINT last, bool remove)
{
    if (list.empty()) // as the queue mostly is, on every frame's poll
        return false;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (!in_range(it->message, first, last) || !for_window(*it, hwnd))
            continue;
        // Copy before erasing, since erase destroys the element that the iterator refers to.
        msg = *it;
        if (remove)
            list.erase(it);
        return true;
    }
    return false;
}

// Each successful path of peek_message ends here, so the time for GetMessageTime and the end of an
// idle spell are recorded in one place.
bool found(MSG& msg)
{
    Queue& q = queue();
    q.last_time = msg.time;
    q.empty_polls = 0;
    return true;
}

}

// Builds a message with the present time and cursor position. The time is cut to 32 bits, so it
// wraps to 0 after about 49.7 days.
MSG stamped(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    MSG msg {};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wparam;
    msg.lParam = lparam;
    msg.time = static_cast<DWORD>(rt::now_ms());
    msg.pt = cursor_position();
    return msg;
}

// Looks through the sources in order of rank, and if nothing matches, takes in one host event and
// looks once more. It does not block waiting for a match; callers that must wait loop around it.
bool peek_message(MSG& msg, HWND hwnd, UINT first, UINT last, UINT flags)
{
    Queue& q = queue();
    bool remove = (flags & PM_REMOVE) != 0;
    // Done before the queues are searched, so that a WM_CLOSE posted here can be returned by this
    // same call.
    if (rt::take_close_request())
        deliver_close_request();
    for (int round = 0; round < 2; ++round) {
        if (take_from(q.posted, msg, hwnd, first, last, remove))
            return found(msg);
        // WM_QUIT comes whatever the filter, once no posted message is left for it.
        if (q.quit) {
            // With PM_NOREMOVE the flag stays set, and the next poll reports WM_QUIT again with
            // the same exit code.
            msg = stamped(nullptr, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0);
            if (remove)
                q.quit = false;
            return found(msg);
        }
        if (take_from(q.input, msg, hwnd, first, last, remove))
            return found(msg);
        // A paint message has a window, so the filter for messages without one skips this step.
        // WM_PAINT is made afresh from next_window_to_paint and sits in no queue, which is why
        // remove plays no part here.
        if (in_range(WM_PAINT, first, last) && hwnd != reinterpret_cast<HWND>(-1)) {
            paint_desktop_if_needed();
            if (HWND invalid = next_window_to_paint(hwnd)) {
                msg = stamped(invalid, WM_PAINT, 0, 0);
                return found(msg);
            }
        }
        if (in_range(WM_TIMER, first, last) && take_timer_message(msg, hwnd, remove, &admits))
            return found(msg);
        // The second round is the last, so a call takes in at most one host event. Input that the
        // caller's filter refused also stops the search, which keeps further events with the host
        // until that input is taken.
        if (round > 0 || !q.input.empty())
            break;
        // Only now, with everything before it handled and painted, the next host event.
        host::Event event;
        if (!host::current().next_event(event))
            break;
        deliver_host_event(event);
    }
    // Counts calls that found nothing, not rounds, and does so after any host event was delivered
    // without yielding a match.
    ++q.empty_polls;
    return false;
}

// How long a waiting loop lets the host wait between polls: a little, and a frame's time once
// nothing has come for about a second. Input and timers end a wait at once either way.
int loop_wait_ms()
{
    // 100 polls of 10 ms each make up the second, after which the wait grows to 16 ms.
    return queue().empty_polls >= 100 ? 16 : k_wait_ms;
}

// Nothing waits: let the host wait for input, but not past the next timer. On the virtual
// clock nothing else can happen meanwhile, so the clock moves on to that timer.
void wait_for_input_or_timer(int ms)
{
    uint64_t due = next_timer_due();
    uint64_t now = rt::now_ms();
    // UINT64_MAX stands for no timer. A timer already due, perhaps held back by the caller's
    // filter, is left out too: due - now is unsigned and would wrap to a huge value.
    if (due != UINT64_MAX && due > now) {
        if (rt::uses_virtual_clock()) {
            rt::wait_until_ms(due);
            return;
        }
        // With ms at 10 and a timer due in 3 ms, the wait is 3 ms. The minimum is taken in 64
        // bits, and the result is no larger than ms, so it fits an int again.
        ms = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(ms), due - now));
    }
    host::current().wait_for_input(ms);
}

// Returns false for WM_QUIT, with msg filled in, so the caller can still read the exit code from
// wParam.
bool get_message(MSG& msg, HWND hwnd, UINT first, UINT last)
{
    while (!peek_message(msg, hwnd, first, last, PM_REMOVE))
        wait_for_input_or_timer(loop_wait_ms());
    return msg.message != WM_QUIT;
}

// PM_NOREMOVE leaves the message where it is, for the caller's next peek or get to fetch.
void wait_for_message()
{
    MSG msg;
    while (!peek_message(msg, nullptr, 0, 0, PM_NOREMOVE))
        wait_for_input_or_timer(loop_wait_ms());
}

// Fetches the next message for a menu or dialog loop, and returns false when that loop must end
// because the program is quitting.
bool modal_message(MSG& msg, ModalIdle& idle)
{
    rt::ModalWait waiting(idle.idle_reason == MSGF_MENU ? "a menu" : "a dialog box");
    for (;;) {
        if (peek_message(msg, nullptr, 0, 0, PM_REMOVE)) {
            // A message ends the idle spell, so WM_ENTERIDLE may be sent again once the queue next
            // runs dry.
            idle.idle_sent = false;
            if (msg.message == WM_QUIT) {
                // Taking WM_QUIT cleared the flag. It is set again with the same code, so that the
                // loop outside this modal one sees the quit as well and can end.
                post_quit(static_cast<int>(msg.wParam));
                return false;
            }
            return true;
        }
        // The owner is looked up again because a handler may have destroyed it since the last
        // pass.
        if (idle.idle_owner && !idle.idle_sent && find_window(idle.idle_owner)) {
            // Marked before the send, so the owner hears once per idle spell. The loop then polls
            // again before sleeping, as the handler may have posted something.
            idle.idle_sent = true;
            send_message(idle.idle_owner, WM_ENTERIDLE, idle.idle_reason, reinterpret_cast<LPARAM>(idle.idle_window));
            continue;
        }
        wait_for_input_or_timer(loop_wait_ms());
    }
}

// Returns TRUE for a key message even when it types no character, as with a key-up or an arrow
// key; the original key message is left as it was.
BOOL translate_message(const MSG& msg)
{
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN && msg.message != WM_KEYUP
        && msg.message != WM_SYSKEYUP)
        return FALSE;
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
        if (unsigned char ch = character_for(msg)) {
            UINT message = msg.message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
            // The character is the very next message, ahead of anything posted before it.
            queue().posted.push_front(stamped(msg.hwnd, message, ch, msg.lParam));
        }
    }
    return TRUE;
}

LRESULT dispatch_message(const MSG& msg)
{
    // A timer given a procedure calls it instead of the window's, with the time as lParam.
    if (TIMERPROC proc = timer_proc_of(msg)) {
        rt::ProgramCall program;
        proc(msg.hwnd, WM_TIMER, msg.wParam, static_cast<DWORD>(rt::now_ms()));
        return 0;
    }
    // A message without a window has no procedure to go to. This test follows the timer one, since
    // a timer with its own procedure needs no window.
    if (!msg.hwnd)
        return 0;
    Window* window = find_window(msg.hwnd);
    if (!window)
        return 0;
    return call_window_proc(window->proc, msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

int consecutive_empty_polls() { return queue().empty_polls; }

void post_input(const MSG& msg) { queue().input.push_back(msg); }

bool input_queue_empty() { return queue().input.empty(); }

// Sets the flag and returns at once; posted messages that match a poll's filter are still
// delivered first. A second call before WM_QUIT is taken replaces the exit code.
void post_quit(int exit_code)
{
    Queue& q = queue();
    q.quit = true;
    q.quit_code = exit_code;
}

// Assigns a fresh value to the same Queue object, which also drops a pending quit and resets the
// counters, while references to it stay valid.
void clear_queues()
{
    queue() = Queue {};
    clear_timers();
}

void remove_messages_of(HWND hwnd)
{
    Queue& q = queue();
    auto drop = [hwnd](std::deque<MSG>& list) {
        // Erasing from a deque invalidates its iterators, so the loop goes on from the one erase
        // returns. Only exact matches of the handle go, not messages to child windows.
        for (auto it = list.begin(); it != list.end();)
            it = it->hwnd == hwnd ? list.erase(it) : it + 1;
    };
    drop(q.posted);
    drop(q.input);
}

DWORD last_message_time() { return queue().last_time; }

// The platform's own procedures are called directly. For one of the program's, a ProgramCall
// object lives exactly as long as the call, and a null procedure yields 0.
LRESULT call_window_proc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (!proc)
        return 0;
    if (is_platform_proc(proc))
        return proc(hwnd, message, wparam, lparam);
    rt::ProgramCall program;
    return proc(hwnd, message, wparam, lparam);
}

LRESULT send_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    Window* window = find_window(hwnd);
    if (!window)
        return 0;
    return call_window_proc(window->proc, hwnd, message, wparam, lparam);
}

// A null window is accepted and queues a message for the thread itself; a handle that names no
// window is refused.
bool post_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (hwnd && !find_window(hwnd))
        return false;
    queue().posted.push_back(stamped(hwnd, message, wparam, lparam));
    return true;
}

}

// ---------------------------------------------------------------------------------------
// The API.

using namespace user32;

namespace {

bool valid_filter(HWND hwnd) { return !hwnd || hwnd == reinterpret_cast<HWND>(-1) || find_window(hwnd); }

}

namespace {

// A program that polls without drawing (inactive or minimised) would keep a core busy; after a
// run of empty polls with no frame presented in between, the poll waits a few milliseconds
// for the host's next event, and once the spell has lasted about a second, a frame's time:
// input ends the wait at once, so only the cost of waking up changes. While frames are drawn
// nothing changes.
void idle_after_empty_poll()
{
    const int polls_before_waiting = 64;
    // After 64 polls without a wait, 250 waits of 4 ms make up the second, so the 16 ms waits
    // begin at the 314th empty poll in a row.
    const int polls_before_long_waits = polls_before_waiting + 250;
    user32::Queue& q = user32::queue();
    const int wait_ms = q.empty_polls >= polls_before_long_waits ? 16 : 4;
    uint64_t frames = host::frames_presented();
    // A new frame means the program is drawing between polls, so the count starts over and this
    // poll returns without waiting.
    if (frames != q.frames_seen) {
        q.frames_seen = frames;
        q.empty_polls = 0;
        return;
    }
    if (q.empty_polls >= polls_before_waiting && rt::settings().idle_wait)
        user32::wait_for_input_or_timer(wait_ms);
}

}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove)
{
    rt::CallTrace call("PeekMessageA", static_cast<const void*>(msg), hwnd, first, last, remove);

    if (!msg)
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    if (!valid_filter(hwnd))
        return call.fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    if (peek_message(*msg, hwnd, first, last, remove))
        return call.result(TRUE);
    idle_after_empty_poll();
    return call.result(FALSE);
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last)
{
    rt::CallTrace call("GetMessageA", static_cast<const void*>(msg), hwnd, first, last);

    // Errors return -1, because 0 already means that WM_QUIT was fetched.
    if (!msg)
        return call.fail(BOOL(-1), ERROR_INVALID_PARAMETER);
    if (!valid_filter(hwnd))
        return call.fail(BOOL(-1), ERROR_INVALID_WINDOW_HANDLE);
    return call.result(get_message(*msg, hwnd, first, last) ? TRUE : FALSE);
}

BOOL WINAPI TranslateMessage(const MSG* msg)
{
    rt::CallTrace call("TranslateMessage", msg);

    if (!msg)
        return call.result(FALSE);
    return call.result(translate_message(*msg));
}

LRESULT WINAPI DispatchMessageA(const MSG* msg)
{
    rt::CallTrace call("DispatchMessageA", msg);

    if (!msg)
        return call.result(LRESULT(0));
    // Checked before any timer procedure is considered, so a timer message for a destroyed window
    // does not reach its procedure. A null window passes, for timers that have none.
    if (msg->hwnd && !find_window(msg->hwnd))
        return call.fail(LRESULT(0), ERROR_INVALID_WINDOW_HANDLE);
    return call.result(dispatch_message(*msg));
}

LRESULT WINAPI SendMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    rt::CallTrace call("SendMessageA", hwnd, TracedMessage { message }, rt::Hex { wparam }, TracedLParam { message, lparam });

    // send_message would return 0 for a bad handle as well, but 0 is also an ordinary answer; the
    // check here lets the caller tell them apart by the last error.
    if (!find_window(hwnd))
        return call.fail(LRESULT(0), ERROR_INVALID_WINDOW_HANDLE);
    return call.result(send_message(hwnd, message, wparam, lparam));
}

BOOL WINAPI PostMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    rt::CallTrace call("PostMessageA", hwnd, TracedMessage { message }, rt::Hex { wparam }, TracedLParam { message, lparam });

    if (hwnd && !find_window(hwnd))
        return call.fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    if (call.fault_requested())
        return call.fail(FALSE, ERROR_NOT_ENOUGH_MEMORY);
    return call.result(post_message(hwnd, message, wparam, lparam) ? TRUE : FALSE);
}

void WINAPI PostQuitMessage(int exit_code)
{
    rt::CallTrace call("PostQuitMessage", exit_code);
    post_quit(exit_code);
    call.finish_void();
}

BOOL WINAPI WaitMessage(void)
{
    rt::CallTrace call("WaitMessage");
    wait_for_message();
    return call.result(TRUE);
}

// Calls the procedure it is given, not the one stored in the window, which lets a subclass hand a
// message on to the procedure it replaced.
LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    rt::CallTrace call("CallWindowProcA", reinterpret_cast<const void*>(proc), hwnd, TracedMessage { message },
                       rt::Hex { wparam }, TracedLParam { message, lparam });

    if (!proc)
        return call.result(LRESULT(0));
    return call.result(call_window_proc(proc, hwnd, message, wparam, lparam));
}

DWORD WINAPI GetMessageTime(void)
{
    rt::CallTrace call("GetMessageTime");
    return call.result(last_message_time());
}
