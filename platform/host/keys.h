// Key names of scripts and the virtual-key and scan codes (set 1) of the keys a host can press.
#pragma once

#include <string>

namespace host {

struct KeyInfo {
    unsigned vk = 0;
    unsigned scan = 0;
    bool extended = false;
    char32_t ch = 0; // the character the key types without modifiers, 0 for none
};

// "A".."Z", "0".."9", Return, Escape, Tab, Space, Up, Down, Left, Right, Home, End, F1..F12,
// Alt, Shift, Ctrl, Backspace, Delete, Insert, PageUp, PageDown; in any case.
bool key_by_name(const std::string& name, KeyInfo& key);
// The names key_by_name knows, as a list for messages.
std::string key_names();
// The scan code and extended flag of a virtual key, for hosts that know only the key.
KeyInfo key_by_vk(unsigned vk);

}
