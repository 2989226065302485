/*
 * Translates between key names, virtual keys and set 1 scan codes. One table holds the named keys,
 * while letters and digits are worked out from their character and two small scan code tables.
 * Lookup by virtual key tries the named keys first and then hands letters and digits to the lookup
 * by name, so both directions give the same codes.
 */
#include "host/keys.h"

#include <windows.h>

#include <strings.h>

#include <cctype>

namespace host {

namespace {

struct NamedKey {
    const char* name;
    unsigned vk;
    unsigned scan;
    bool extended;
    char32_t ch;
};

const NamedKey s_named[] = {
    { "Return", VK_RETURN, 0x1C, false, U'\r' },
    { "Enter", VK_RETURN, 0x1C, false, U'\r' },
    { "Escape", VK_ESCAPE, 0x01, false, 0x1B },
    { "Tab", VK_TAB, 0x0F, false, U'\t' },
    { "Space", VK_SPACE, 0x39, false, U' ' },
    { "Backspace", VK_BACK, 0x0E, false, 0x08 },
    { "Up", VK_UP, 0x48, true, 0 },
    { "Down", VK_DOWN, 0x50, true, 0 },
    { "Left", VK_LEFT, 0x4B, true, 0 },
    { "Right", VK_RIGHT, 0x4D, true, 0 },
    { "Home", VK_HOME, 0x47, true, 0 },
    { "End", VK_END, 0x4F, true, 0 },
    { "PageUp", VK_PRIOR, 0x49, true, 0 },
    { "PageDown", VK_NEXT, 0x51, true, 0 },
    { "Insert", VK_INSERT, 0x52, true, 0 },
    { "Delete", VK_DELETE, 0x53, true, 0 },
    { "Alt", VK_MENU, 0x38, false, 0 },
    { "Shift", VK_SHIFT, 0x2A, false, 0 },
    { "Ctrl", VK_CONTROL, 0x1D, false, 0 },
    { "F1", VK_F1, 0x3B, false, 0 },
    { "F2", VK_F2, 0x3C, false, 0 },
    { "F3", VK_F3, 0x3D, false, 0 },
    { "F4", VK_F4, 0x3E, false, 0 },
    { "F5", VK_F5, 0x3F, false, 0 },
    { "F6", VK_F6, 0x40, false, 0 },
    { "F7", VK_F7, 0x41, false, 0 },
    { "F8", VK_F8, 0x42, false, 0 },
    { "F9", VK_F9, 0x43, false, 0 },
    { "F10", VK_F10, 0x44, false, 0 },
    { "F11", VK_F11, 0x57, false, 0 },
    { "F12", VK_F12, 0x58, false, 0 },
};

// Scan codes of the letters in keyboard order, and of the digit row.
const char s_rows[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
// Indexed by digit value, so 0 comes first although its key follows 9 in the row.
const unsigned s_digit_scan[10] = { 0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A };

unsigned letter_scan(char lower)
{
    // The index is the distance from the scan code of Q, 0x10; the zero bytes stand for the codes
    // between rows. 'a' is at index 14, giving 0x1E. sizeof is needed because strlen would stop at
    // the first zero.
    for (unsigned i = 0; i < sizeof s_rows - 1; ++i)
        if (s_rows[i] == lower)
            return 0x10 + i;
    return 0;
}

}

bool key_by_name(const std::string& name, KeyInfo& key)
{
    if (name.size() == 1) {
        char c = name[0];
        // The cast matters: isalpha is undefined for a negative char.
        if (std::isalpha(static_cast<unsigned char>(c))) {
            char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            key = { static_cast<unsigned>(std::toupper(static_cast<unsigned char>(c))), letter_scan(lower), false,
                    static_cast<char32_t>(lower) };
            return true;
        }
        if (c >= '0' && c <= '9') {
            key = { static_cast<unsigned>(c), s_digit_scan[c - '0'], false, static_cast<char32_t>(c) };
            return true;
        }
        // Single characters never reach the table, and key stays untouched on failure.
        return false;
    }
    for (const NamedKey& named : s_named)
        if (strcasecmp(name.c_str(), named.name) == 0) {
            key = { named.vk, named.scan, named.extended, named.ch };
            return true;
        }
    return false;
}

std::string key_names()
{
    std::string out = "A..Z, 0..9";
    for (const NamedKey& named : s_named) {
        // Function keys are left out here and added as one range at the end.
        bool function_key = named.name[0] == 'F' && std::isdigit(static_cast<unsigned char>(named.name[1]));
        if (!function_key)
            out += std::string(", ") + named.name;
    }
    return out + ", F1..F12";
}

KeyInfo key_by_vk(unsigned vk)
{
    for (const NamedKey& named : s_named)
        if (named.vk == vk)
            return { named.vk, named.scan, named.extended, named.ch };
    KeyInfo key;
    // Virtual keys of letters and digits equal their ASCII capitals and digits, so 0x41 becomes
    // "A" and yields scan 0x1E and 'a'. Other keys keep scan 0 and no character.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        key_by_name(std::string(1, static_cast<char>(vk)), key);
    else
        key.vk = vk;
    return key;
}

}
