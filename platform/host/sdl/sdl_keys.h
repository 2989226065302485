// SDL's keys as Windows sees them: the virtual-key code, the scan code (set 1) and the
// extended flag of a key press.
#pragma once

#include <SDL.h>

namespace host {

struct SdlKey {
    unsigned vk = 0; // 0 for keys Windows has no virtual key for
    unsigned scan = 0;
    bool extended = false;
};

// Letters, digits and punctuation take their virtual key from what the layout puts on the
// key (`sym`), as Windows does; every other key, and a character key whose symbol has no
// virtual key (a letter of another alphabet), takes it from the key's place on the board.
// The scan code always comes from the place.
SdlKey key_from_sdl(SDL_Keycode sym, SDL_Scancode place);

}
