// Input from the host turned into window messages, and the key state it leaves (input.cpp).
#pragma once

#include "w32/host.h"

#include <windows.h>

namespace user32 {

// Turns one host event into messages: keyboard messages into the input queue for the focus
// window, mouse messages after hit-testing (WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEACTIVATE and
// activation on a click), Close into a posted WM_CLOSE, activation and minimising into
// their messages for the application's top-level window.
void deliver_host_event(const host::Event& event);
// A signal asked the run to end: WM_CLOSE to the top-level window, as the close button sends,
// or, with no window to close, the end of the run.
void deliver_close_request();

// The character a key-down types (TranslateMessage), 0 for none: the host's character for
// that key press when it gave one, else the key's character on a US keyboard with the
// current Shift, Caps Lock and Ctrl state.
unsigned char character_for(const MSG& press);

// Whether the menu key (Alt alone or F10, pressed and released without another key in
// between) should open the menu now, on its key-up. Clears the state.
bool take_menu_key(WPARAM vk);

POINT cursor_position();
void reset_input();
bool key_down(int vk);
WPARAM mouse_key_state(); // MK_ flags of now

}
