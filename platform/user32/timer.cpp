// Timers. A timer posts nothing: when the queue has nothing else to give out, it makes one
// WM_TIMER for the earliest timer that is due, so however late the program looks, a timer
// has at most one message waiting and a slow program is not flooded.
#include "runtime/display.h"
#include "runtime/rt.h"
#include "user32/pump.h"
#include "user32/window.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace user32 {

namespace {

constexpr uint64_t k_never = std::numeric_limits<uint64_t>::max();

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    uint64_t due = 0;
};

struct Timers {
    std::vector<Timer> list;
    UINT_PTR next_thread_id = 1;
};

Timers& timers()
{
    static auto* s_timers = new Timers();
    return *s_timers;
}

// Timers of windows that are gone go with them; the handle's generation tells.
void forget_dead_windows()
{
    auto& list = timers().list;
    list.erase(std::remove_if(list.begin(), list.end(), [](const Timer& t) { return t.hwnd && !find_window(t.hwnd); }),
               list.end());
}

Timer* find_timer(HWND hwnd, UINT_PTR id)
{
    for (Timer& t : timers().list)
        if (t.hwnd == hwnd && t.id == id)
            return &t;
    return nullptr;
}

UINT_PTR fresh_thread_id()
{
    Timers& s = timers();
    while (s.next_thread_id == 0 || find_timer(nullptr, s.next_thread_id))
        ++s.next_thread_id;
    return s.next_thread_id++;
}

uint64_t next_deadline_after(uint64_t now)
{
    uint64_t best = k_never;
    for (const Timer& t : timers().list)
        if (t.due > now && (!t.hwnd || find_window(t.hwnd)))
            best = std::min(best, t.due);
    return best;
}

}

bool take_timer_message(MSG& msg, HWND filter, bool remove, bool (*admits)(HWND filter, HWND target))
{
    // Every poll of the queue comes here; without timers it needs no clock, which a real-time
    // host may find dear to read.
    if (timers().list.empty())
        return false;
    forget_dead_windows();
    uint64_t now = rt::now_ms();
    Timer* earliest = nullptr;
    for (Timer& t : timers().list)
        if (t.due <= now && admits(filter, t.hwnd) && (!earliest || t.due < earliest->due))
            earliest = &t;
    if (!earliest)
        return false;
    msg = stamped(earliest->hwnd, WM_TIMER, earliest->id, reinterpret_cast<LPARAM>(earliest->proc));
    if (remove)
        earliest->due = now + earliest->elapse;
    return true;
}

uint64_t next_timer_due()
{
    forget_dead_windows();
    uint64_t best = k_never;
    for (const Timer& t : timers().list)
        best = std::min(best, t.due);
    return best;
}

TIMERPROC timer_proc_of(const MSG& msg)
{
    if (msg.message != WM_TIMER || !msg.lParam)
        return nullptr;
    // Only a procedure this thread's timers were given is ever called: a WM_TIMER posted
    // with any other lParam is an ordinary message.
    const Timer* t = find_timer(msg.hwnd, msg.wParam);
    if (!t || reinterpret_cast<LPARAM>(t->proc) != msg.lParam)
        return nullptr;
    return t->proc;
}

void clear_timers()
{
    timers() = Timers {};
    rt::set_deadline_source(&next_deadline_after);
}

}

// ---------------------------------------------------------------------------------------
// The API.

using namespace user32;

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    rt::CallTrace call("SetTimer", hwnd, rt::Hex { id }, rt::Dec { elapse }, reinterpret_cast<const void*>(proc));

    if (hwnd && !find_window(hwnd))
        return call.fail(UINT_PTR(0), ERROR_INVALID_WINDOW_HANDLE);
    if (call.fault_requested())
        return call.fail(UINT_PTR(0), ERROR_NOT_ENOUGH_MEMORY);
    rt::set_deadline_source(&next_deadline_after);
    elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    // A thread timer's id is the platform's to choose, unless it names one to replace.
    if (!hwnd && (!id || !find_timer(nullptr, id)))
        id = fresh_thread_id();
    Timer* timer = find_timer(hwnd, id);
    if (!timer) {
        timers().list.push_back(Timer { hwnd, id, 0, nullptr, 0 });
        timer = &timers().list.back();
    }
    timer->elapse = elapse;
    timer->proc = proc;
    timer->due = rt::now_ms() + elapse;
    return call.result(hwnd ? (id ? id : UINT_PTR(1)) : id);
}

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id)
{
    rt::CallTrace call("KillTimer", hwnd, rt::Hex { id });

    auto& list = timers().list;
    auto it = std::find_if(list.begin(), list.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == list.end())
        return call.fail(FALSE, hwnd && !find_window(hwnd) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    list.erase(it);
    return call.result(TRUE);
}
