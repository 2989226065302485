/*
 * Turns an SDL key into the Windows virtual key, scan code and extended flag. The key's place is
 * looked up first and gives all three values as on a US board; for keys that type a character, the
 * layout's symbol may then replace the virtual key alone. Letters and digits are computed, the
 * rest come from constant tables searched from front to back, and a place found nowhere gives vk
 * 0.
 */
#include "host/sdl/sdl_keys.h"

#include <windows.h>

namespace host {

namespace {

// Windows has no name of its own for the key between left Shift and Z on ISO keyboards.
const unsigned s_vk_oem_102 = 0xE2;

struct Place {
    SDL_Scancode code;
    unsigned vk; // the key's virtual key on a US board
    // Not unique on its own: Home and keypad 7 both have 0x47, and `extended` tells them apart.
    unsigned scan;
    // The two Ctrl keys differ by this flag alone, as do the two Alt keys, and Return and keypad
    // Enter; the Shift keys differ by scan code instead.
    bool extended;
};

// Keys in SDL's scan-code order; letters and digits are computed below.
const Place s_places[] = {
    { SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, false },
    { SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, false },
    { SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E, false },
    { SDL_SCANCODE_TAB, VK_TAB, 0x0F, false },
    { SDL_SCANCODE_SPACE, VK_SPACE, 0x39, false },
    { SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C, false },
    { SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D, false },
    { SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A, false },
    { SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B, false },
    { SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B, false },
    { SDL_SCANCODE_NONUSHASH, VK_OEM_5, 0x2B, false },
    { SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27, false },
    { SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28, false },
    { SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29, false },
    { SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33, false },
    { SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34, false },
    { SDL_SCANCODE_SLASH, VK_OEM_2, 0x35, false },
    { SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A, false },
    { SDL_SCANCODE_F1, VK_F1, 0x3B, false },
    { SDL_SCANCODE_F2, VK_F2, 0x3C, false },
    { SDL_SCANCODE_F3, VK_F3, 0x3D, false },
    { SDL_SCANCODE_F4, VK_F4, 0x3E, false },
    { SDL_SCANCODE_F5, VK_F5, 0x3F, false },
    { SDL_SCANCODE_F6, VK_F6, 0x40, false },
    { SDL_SCANCODE_F7, VK_F7, 0x41, false },
    { SDL_SCANCODE_F8, VK_F8, 0x42, false },
    { SDL_SCANCODE_F9, VK_F9, 0x43, false },
    { SDL_SCANCODE_F10, VK_F10, 0x44, false },
    { SDL_SCANCODE_F11, VK_F11, 0x57, false },
    { SDL_SCANCODE_F12, VK_F12, 0x58, false },
    { SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x37, true },
    { SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46, false },
    { SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45, false },
    { SDL_SCANCODE_INSERT, VK_INSERT, 0x52, true },
    { SDL_SCANCODE_HOME, VK_HOME, 0x47, true },
    { SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49, true },
    { SDL_SCANCODE_DELETE, VK_DELETE, 0x53, true },
    { SDL_SCANCODE_END, VK_END, 0x4F, true },
    { SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, true },
    { SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D, true },
    { SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true },
    { SDL_SCANCODE_DOWN, VK_DOWN, 0x50, true },
    { SDL_SCANCODE_UP, VK_UP, 0x48, true },
    { SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x45, true },
    { SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x35, true },
    { SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37, false },
    { SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A, false },
    { SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E, false },
    { SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true },
    { SDL_SCANCODE_KP_1, VK_NUMPAD1, 0x4F, false },
    { SDL_SCANCODE_KP_2, VK_NUMPAD2, 0x50, false },
    { SDL_SCANCODE_KP_3, VK_NUMPAD3, 0x51, false },
    { SDL_SCANCODE_KP_4, VK_NUMPAD4, 0x4B, false },
    { SDL_SCANCODE_KP_5, VK_NUMPAD5, 0x4C, false },
    { SDL_SCANCODE_KP_6, VK_NUMPAD6, 0x4D, false },
    { SDL_SCANCODE_KP_7, VK_NUMPAD7, 0x47, false },
    { SDL_SCANCODE_KP_8, VK_NUMPAD8, 0x48, false },
    { SDL_SCANCODE_KP_9, VK_NUMPAD9, 0x49, false },
    { SDL_SCANCODE_KP_0, VK_NUMPAD0, 0x52, false },
    { SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, 0x53, false },
    { SDL_SCANCODE_NONUSBACKSLASH, s_vk_oem_102, 0x56, false },
    { SDL_SCANCODE_APPLICATION, VK_APPS, 0x5D, true },
    { SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D, false },
    { SDL_SCANCODE_LSHIFT, VK_SHIFT, 0x2A, false },
    { SDL_SCANCODE_LALT, VK_MENU, 0x38, false },
    { SDL_SCANCODE_LGUI, VK_LWIN, 0x5B, true },
    { SDL_SCANCODE_RCTRL, VK_CONTROL, 0x1D, true },
    { SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36, false },
    { SDL_SCANCODE_RALT, VK_MENU, 0x38, true },
    { SDL_SCANCODE_RGUI, VK_RWIN, 0x5C, true },
};

// Set-1 scan codes of A..Z, in alphabetical order.
const unsigned char s_letter_scan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// The punctuation a layout can put on a key, and its virtual key.
struct Symbol {
    // Compared with SDL's key code, which for these keys is the character typed without Shift.
    char ch;
    unsigned vk;
};
const Symbol s_symbols[] = {
    { ';', VK_OEM_1 }, { '=', VK_OEM_PLUS }, { ',', VK_OEM_COMMA }, { '-', VK_OEM_MINUS },
    { '.', VK_OEM_PERIOD }, { '/', VK_OEM_2 }, { '`', VK_OEM_3 }, { '[', VK_OEM_4 },
    { '\\', VK_OEM_5 }, { ']', VK_OEM_6 }, { '\'', VK_OEM_7 },
};

// A key whose meaning follows the layout rather than its place.
bool is_character_key(SDL_Scancode place)
{
    // Leans on SDL's numbering: A to Z, 1 to 9 and 0 are consecutive, and so are minus to slash.
    // Return, Escape, Backspace, Tab and Space lie between the two ranges and so keep the virtual
    // key of their place.
    return (place >= SDL_SCANCODE_A && place <= SDL_SCANCODE_0)
        || (place >= SDL_SCANCODE_MINUS && place <= SDL_SCANCODE_SLASH)
        || place == SDL_SCANCODE_NONUSBACKSLASH;
}

SdlKey key_by_place(SDL_Scancode place)
{
    if (place >= SDL_SCANCODE_A && place <= SDL_SCANCODE_Z) {
        int i = place - SDL_SCANCODE_A;
        // Virtual keys of letters are the ASCII capitals. For the Q place i is 16, which gives 'Q'
        // and scan code 0x10.
        return { static_cast<unsigned>('A' + i), s_letter_scan[i], false };
    }
    if (place >= SDL_SCANCODE_1 && place <= SDL_SCANCODE_0) {
        // SDL orders the digit row 1..9, 0 as the board does; so do the scan codes 02..0B.
        int i = place - SDL_SCANCODE_1;
        // The first key gives '1' and 0x02. The tenth, i = 9, is singled out because '1' + 9 is
        // ':' and not '0'; its scan code is 0x0B.
        return { static_cast<unsigned>(i == 9 ? '0' : '1' + i), static_cast<unsigned>(0x02 + i), false };
    }
    for (const Place& p : s_places)
        if (p.code == place)
            return { p.vk, p.scan, p.extended };
    // The default vk of 0 makes InputTranslator::key drop the key.
    return {};
}

unsigned vk_of_symbol(SDL_Keycode sym)
{
    // SDL's letter key codes are lower-case ASCII, the virtual keys upper-case.
    if (sym >= SDLK_a && sym <= SDLK_z)
        return static_cast<unsigned>('A' + (sym - SDLK_a));
    // For digits, the key code and the virtual key are the same ASCII value.
    if (sym >= SDLK_0 && sym <= SDLK_9)
        return static_cast<unsigned>(sym);
    for (const Symbol& s : s_symbols)
        if (sym == s.ch)
            return s.vk;
    // 0 leaves the caller with the place's virtual key: on a French board the key that types é is
    // still '2'.
    return 0;
}

}

SdlKey key_from_sdl(SDL_Keycode sym, SDL_Scancode place)
{
    SdlKey key = key_by_place(place);
    if (is_character_key(place)) {
        // On a French board the key at SDL's Q place has the symbol a: vk becomes 'A', while the
        // scan code stays 0x10.
        if (unsigned vk = vk_of_symbol(sym))
            key.vk = vk;
    }
    return key;
}

}
