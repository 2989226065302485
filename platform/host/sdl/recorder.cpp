#include "host/sdl/recorder.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace host {

namespace {

// A typing pause this long starts a new `type` command, so the replay keeps the pause.
const uint64_t s_typing_pause_ms = 1000;
// A `frames` command must finish within the script's time-out of 10 s, also on a slow machine.
const uint64_t s_frames_per_command = 500;

bool is_modifier(unsigned vk) { return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU; }

void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

struct NamedKey {
    unsigned vk;
    const char* name;
};

const NamedKey s_names[] = {
    { VK_RETURN, "Return" }, { VK_ESCAPE, "Escape" }, { VK_TAB, "Tab" }, { VK_SPACE, "Space" },
    { VK_BACK, "Backspace" }, { VK_UP, "Up" }, { VK_DOWN, "Down" }, { VK_LEFT, "Left" },
    { VK_RIGHT, "Right" }, { VK_HOME, "Home" }, { VK_END, "End" }, { VK_PRIOR, "PageUp" },
    { VK_NEXT, "PageDown" }, { VK_INSERT, "Insert" }, { VK_DELETE, "Delete" }, { VK_MENU, "Alt" },
    { VK_SHIFT, "Shift" }, { VK_CONTROL, "Ctrl" }, { VK_F1, "F1" }, { VK_F2, "F2" },
    { VK_F3, "F3" }, { VK_F4, "F4" }, { VK_F5, "F5" }, { VK_F6, "F6" },
    { VK_F7, "F7" }, { VK_F8, "F8" }, { VK_F9, "F9" }, { VK_F10, "F10" },
    { VK_F11, "F11" }, { VK_F12, "F12" },
};

const char* const s_letters[] = { "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                  "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z" };
const char* const s_digits[] = { "0", "1", "2", "3", "4", "5", "6", "7", "8", "9" };

}

const char* script_key_name(unsigned vk)
{
    if (vk >= 'A' && vk <= 'Z')
        return s_letters[vk - 'A'];
    if (vk >= '0' && vk <= '9')
        return s_digits[vk - '0'];
    for (const NamedKey& named : s_names)
        if (named.vk == vk)
            return named.name;
    return nullptr;
}

Recorder::Recorder(Sink sink, uint64_t start_ms) : m_sink(std::move(sink))
{
    m_last.ms = start_ms;
    m_sink("# Recorded at the window; play it back with W32_SCRIPT.");
}

void Recorder::input(const Event& event, uint64_t ms, uint64_t frames)
{
    Stamp at { ms, frames };
    switch (event.kind) {
    case EventKind::MouseMove:
        flush_text();
        // The pointer rested where it was: that place mattered (a menu item lit up under it).
        if (m_move_pending && ms - m_move_at.ms >= s_rest_ms)
            flush_move();
        m_move_pending = true;
        m_move_x = event.x;
        m_move_y = event.y;
        m_move_at = at;
        return;
    case EventKind::MouseDown:
        flush_text();
        if (event.button == Button::Left) {
            // A click moves the pointer there itself.
            m_move_pending = false;
            command("click " + std::to_string(event.x) + " " + std::to_string(event.y), at);
            m_written_x = event.x;
            m_written_y = event.y;
        } else {
            // Scripts have no other buttons; the place at least is kept.
            m_move_pending = true;
            m_move_x = event.x;
            m_move_y = event.y;
            m_move_at = at;
            flush_move();
        }
        return;
    case EventKind::KeyDown: {
        if (is_modifier(event.vk)) {
            if (event.repeat || modifier_held(event.vk))
                return;
            for (Held& held : m_held)
                held.used = true;
            m_held.push_back({ event.vk, false });
            return;
        }
        for (Held& held : m_held)
            held.used = true;
        const char* name = script_key_name(event.vk);
        bool printable = event.ch >= 0x20 && event.ch != 0x7F;
        bool command_key = modifier_held(VK_CONTROL) || modifier_held(VK_MENU);
        if (printable && !(command_key && name)) {
            if (event.ch == U'#') {
                // A script line ends at '#', so this character cannot be played back.
                flush_text();
                m_sink("# '#' was typed here; a script cannot type it");
                return;
            }
            flush_move();
            if (!m_text.empty() && ms - m_text_last_ms >= s_typing_pause_ms)
                flush_text();
            if (m_text.empty())
                m_text_at = at;
            m_text.push_back(event.ch);
            m_text_last_ms = ms;
            return;
        }
        flush_text();
        flush_move();
        if (name) {
            key_command(event.vk, at, m_held);
        } else if (event.vk != 0) {
            char note[64];
            std::snprintf(note, sizeof note, "# a key scripts cannot press (virtual key 0x%02X)", event.vk);
            m_sink(note);
        }
        return;
    }
    case EventKind::KeyUp: {
        auto it = std::find_if(m_held.begin(), m_held.end(), [&](const Held& h) { return h.vk == event.vk; });
        if (it == m_held.end())
            return;
        if (!it->used) {
            // A modifier pressed and released alone (Alt opens the menu that way).
            flush_text();
            flush_move();
            std::vector<Held> before(m_held.begin(), it);
            key_command(event.vk, at, before);
            for (Held& held : m_held)
                held.used = true;
        }
        m_held.erase(it);
        return;
    }
    case EventKind::Close:
        flush_text();
        flush_move();
        command("close", at);
        return;
    default:
        return; // activation and minimising have no script command: they follow from the rest
    }
}

void Recorder::shot(const std::string& file, uint64_t ms, uint64_t frames)
{
    flush_text();
    flush_move();
    command("shot " + file, { ms, frames });
}

void Recorder::tick(uint64_t ms)
{
    if (m_move_pending && ms - m_move_at.ms >= s_rest_ms)
        flush_move();
}

void Recorder::finish()
{
    flush_text();
    flush_move();
}

void Recorder::command(const std::string& text, Stamp at)
{
    uint64_t pause = at.ms > m_last.ms ? at.ms - m_last.ms : 0;
    uint64_t rounded = (pause + 5) / 10 * 10;
    if (rounded > 0)
        m_sink("wait " + std::to_string(rounded));
    uint64_t frames = at.frames > m_last.frames ? at.frames - m_last.frames : 0;
    while (frames > 0) {
        uint64_t part = std::min(frames, s_frames_per_command);
        m_sink("frames " + std::to_string(part));
        frames -= part;
    }
    m_sink(text);
    m_last = at;
}

void Recorder::key_command(unsigned vk, Stamp at, const std::vector<Held>& modifiers)
{
    std::string text = "key ";
    for (const Held& held : modifiers) {
        text += script_key_name(held.vk);
        text += '+';
    }
    text += script_key_name(vk);
    command(text, at);
}

void Recorder::flush_text()
{
    if (m_text.empty())
        return;
    // The script trims its lines, so spaces at either end of a run are pressed as keys.
    size_t first = m_text.find_first_not_of(U' ');
    size_t last = m_text.find_last_not_of(U' ');
    size_t leading = first == std::u32string::npos ? m_text.size() : first;
    for (size_t i = 0; i < leading; ++i)
        command("key Space", m_text_at);
    if (first != std::u32string::npos) {
        std::string line = "type ";
        for (size_t i = first; i <= last; ++i)
            append_utf8(line, m_text[i]);
        command(line, m_text_at);
        for (size_t i = last + 1; i < m_text.size(); ++i)
            command("key Space", m_text_at);
    }
    m_text.clear();
}

void Recorder::flush_move()
{
    if (!m_move_pending)
        return;
    m_move_pending = false;
    if (m_move_x == m_written_x && m_move_y == m_written_y)
        return;
    command("move " + std::to_string(m_move_x) + " " + std::to_string(m_move_y), m_move_at);
    m_written_x = m_move_x;
    m_written_y = m_move_y;
}

bool Recorder::modifier_held(unsigned vk) const
{
    return std::any_of(m_held.begin(), m_held.end(), [&](const Held& h) { return h.vk == vk; });
}

}
