// The one message pump, and the building blocks of modal loops (menus, dialogs, message
// boxes). Everything that waits for a message goes through here, because this is where the
// host delivers input and where the headless host runs its script (inside next_event).
//
// Order of retrieval: posted messages, then the quit request (WM_QUIT, once no posted message
// is left), then input messages, then WM_PAINT for invalid windows, then WM_TIMER. Only when none of
// these waits is the host asked for its next event (one at a time, and only with the input queue
// empty), so scripted input arrives after everything before it was handled and painted.
#pragma once

#include <windows.h>

#include <cstdint>

namespace user32 {

// PeekMessageA without the trace: `flags` is PM_REMOVE or PM_NOREMOVE. WM_QUIT is returned
// whatever the filter asks for. Never waits.
bool peek_message(MSG& msg, HWND hwnd, UINT first, UINT last, UINT flags);
// GetMessageA without the trace: waits (pumping the host) until a message for the filter
// can be removed. Returns false when it is WM_QUIT.
bool get_message(MSG& msg, HWND hwnd, UINT first, UINT last);
// Waits until some message waits (WaitMessage): pumps the host, and between empty polls lets
// it wait for input.
void wait_for_message();
BOOL translate_message(const MSG& msg);
LRESULT dispatch_message(const MSG& msg);

// One turn of a modal loop. Removes the next message of any window into `msg`, waiting for
// it. When the queue runs dry after messages were handled, `idle_owner` (if any) is sent
// WM_ENTERIDLE(idle_reason, idle_window) first, once per idle spell, as dialogs (MSGF_DIALOGBOX)
// and menus (MSGF_MENU) document. Returns false when WM_QUIT came: the quit request has
// been posted again for the loop outside, and the modal loop should end. The caller
// translates and dispatches (or filters) `msg` itself.
struct ModalIdle {
    HWND idle_owner = nullptr;
    UINT idle_reason = MSGF_DIALOGBOX;
    HWND idle_window = nullptr;
    bool idle_sent = false; // kept by modal_message between turns; start with false
};
bool modal_message(MSG& msg, ModalIdle& idle);

// Polls that found nothing since the last message was returned. The program's loop polls
// PeekMessageA without ever blocking; a window host may wait a little once this grows.
int consecutive_empty_polls();

// A message as the queue gives it out: stamped with the time and the cursor position.
MSG stamped(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Input conversion needs these (input.cpp).
void post_input(const MSG& msg);                 // to the end of the input queue
bool input_queue_empty();
void post_quit(int exit_code);
void clear_queues();
void remove_messages_of(HWND hwnd);
DWORD last_message_time();

// Timers (timer.cpp). The queue asks for a WM_TIMER last of all, once nothing else waits.
bool take_timer_message(MSG& msg, HWND filter, bool remove, bool (*admits)(HWND filter, HWND target));
uint64_t next_timer_due(); // UINT64_MAX when no timer runs
TIMERPROC timer_proc_of(const MSG& msg); // the procedure a WM_TIMER of a live timer names
void clear_timers();

}
