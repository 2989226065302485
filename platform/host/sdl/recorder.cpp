/*
 * Turns live input into script lines and passes them to a sink as they become final. Much is held
 * back first: typed characters gather into a run, pointer moves collapse to the last position, and
 * the latest click, key or text command stays open until its release shows how many frames it
 * spanned. Anything that must come later in the script flushes the held text and move first, so
 * order is kept. Times and frame counts are running totals, and finish() has to be called at the
 * end to write what is still held.
 */
#include "host/sdl/recorder.h"

#include <windows.h>

#include "runtime/rt.h"

#include <algorithm>
#include <cstdio>

namespace host {

namespace {

// A typing pause this long starts a new `type` command, so the replay keeps the pause.
const uint64_t s_typing_pause_ms = 1000;
// A `frames` command must finish within the script's time-out of 10 s, also on a slow machine.
const uint64_t s_frames_per_command = 500;

// Matches only the generic codes, not the separate left and right ones.
bool is_modifier(unsigned vk) { return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU; }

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

// Letters and digits have virtual key codes equal to their ASCII capitals and digits. The result
// points to static text, or is null when scripts have no name for the key.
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

// Starting m_written_ms at start_ms makes the first `wait` cover the time before the first
// command.
Recorder::Recorder(Sink sink, uint64_t start_ms) : m_sink(std::move(sink)), m_written_ms(start_ms)
{
    m_sink("# Recorded at the window; play it back with W32_SCRIPT.");
}

void Recorder::input(const Event& event, uint64_t ms, uint64_t frames)
{
    if (m_closed)
        return;
    Stamp at { ms, frames };
    switch (event.kind) {
    case EventKind::MouseMove:
        flush_text();
        // The pointer rested where it was: that place mattered (a menu item lit up under it).
        if (m_move_pending && ms - m_move_at.ms >= s_rest_ms)
            flush_move();
        // Overwrites an earlier position that was not rested on, so a sweep of the pointer leaves
        // only its last place.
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
            command("click " + std::to_string(event.x) + " " + std::to_string(event.y), at, Grows::Yes, frames);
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
            // A repeat of a modifier not seen going down is held all the same: it went down
            // while another window had the keyboard.
            if (modifier_held(event.vk))
                return;
            // Modifiers already down now belong to a combination. Ctrl then Shift marks Ctrl as
            // used, so releasing Shift first writes "key Ctrl+Shift" and the later release of Ctrl
            // writes nothing.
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
        // Shift alone does not make a command: Shift+A is recorded as the text "A". With Ctrl or
        // Alt held, a key that has a name becomes a `key` line, and one without a name is still
        // taken as text.
        if (printable && !(command_key && name)) {
            if (event.ch == U'#') {
                // A script line ends at '#', so this character cannot be played back.
                flush_text();
                note("# '#' was typed here; a script cannot type it");
                return;
            }
            flush_move();
            if (!m_text.empty() && ms - m_text_last_ms >= s_typing_pause_ms)
                flush_text();
            if (m_text.empty())
                m_text_at = at;
            // The run keeps the stamp of its first character as its start, and the newest
            // character's time for spotting the next pause.
            m_text.push_back(event.ch);
            m_text_last_ms = ms;
            m_text_end_frames = frames;
            return;
        }
        flush_text();
        flush_move();
        if (name) {
            key_command(event.vk, at, m_held);
        } else if (event.vk != 0) {
            char comment[64];
            std::snprintf(comment, sizeof comment, "# a key scripts cannot press (virtual key 0x%02X)", event.vk);
            note(comment);
        }
        return;
    }
    case EventKind::MouseUp:
        released(frames);
        return;
    case EventKind::KeyUp: {
        auto it = std::find_if(m_held.begin(), m_held.end(), [&](const Held& h) { return h.vk == event.vk; });
        // Not a held modifier, so this is an ordinary key coming up, which only extends the
        // command it belongs to.
        if (it == m_held.end()) {
            released(frames);
            return;
        }
        if (!it->used) {
            // A modifier pressed and released alone (Alt opens the menu that way).
            flush_text();
            flush_move();
            // Only modifiers pressed before this one go in front of it.
            std::vector<Held> before(m_held.begin(), it);
            key_command(event.vk, at, before);
            // The others took part in the command just written, so their own release must not
            // record them again.
            for (Held& held : m_held)
                held.used = true;
        } else {
            released(frames);
        }
        m_held.erase(it);
        return;
    }
    case EventKind::MouseWheel: {
        // Scripts turn whole notches; the rest is kept for the next turn.
        m_wheel_rest += event.wheel;
        // Division rounds toward zero, so both directions keep their remainder: -170 gives one
        // notch of -1 and leaves -50 for the next turn.
        int notches = m_wheel_rest / WHEEL_DELTA;
        if (notches == 0)
            return;
        m_wheel_rest -= notches * WHEEL_DELTA;
        flush_text();
        flush_move();
        command("wheel " + std::to_string(notches), at, Grows::No, frames);
        return;
    }
    case EventKind::Close:
        flush_text();
        flush_move();
        command("close", at, Grows::No, frames);
        m_closed = true;
        return;
    default:
        return; // activation and minimising have no script command: they follow from the rest
    }
}

void Recorder::shot(const std::string& file, uint64_t ms, uint64_t frames)
{
    if (m_closed)
        return;
    flush_text();
    flush_move();
    command("shot " + file, { ms, frames }, Grows::No, frames);
}

// Writes a resting pointer's place without waiting for more input. The move keeps the time it
// arrived, not the time of this call.
void Recorder::tick(uint64_t ms)
{
    if (m_move_pending && ms - m_move_at.ms >= s_rest_ms)
        flush_move();
}

void Recorder::finish()
{
    if (m_closed)
        return;
    flush_text();
    flush_move();
    if (m_has_open) {
        // Nothing follows: the frames of its presses can only go before it.
        if (m_open.before > 0)
            m_open.before += m_open.end_frames - m_open.start.frames;
        write(m_open);
        m_has_open = false;
    }
}

// gap counts the frames between the end of the last command and this start; during counts those
// the open command spanned. A click from frame 100 to 103 followed by a command at 110 puts 7 + 3
// = 10 frames before the later one. With no gap, they go before the open command, if it already
// has frames there.
void Recorder::command(const std::string& text, Stamp start, Grows grows, uint64_t end_frames)
{
    uint64_t gap = start.frames > m_end_frames ? start.frames - m_end_frames : 0;
    uint64_t before = gap;
    if (m_has_open) {
        uint64_t during = m_open.end_frames - m_open.start.frames;
        if (gap > 0)
            before += during;
        else if (m_open.before > 0)
            m_open.before += during;
        write(m_open);
        m_has_open = false;
    }
    // The end is never below the start, so the unsigned differences taken from it cannot wrap.
    Open open { text, start, std::max(end_frames, start.frames), before, {} };
    m_end_frames = open.end_frames;
    // Commands that no release can lengthen are final and go out at once.
    if (grows == Grows::No) {
        write(open);
        return;
    }
    m_open = open;
    m_has_open = true;
}

void Recorder::write(const Open& open)
{
    uint64_t pause = open.start.ms > m_written_ms ? open.start.ms - m_written_ms : 0;
    // Rounds to the nearest 10 ms: 1234 becomes 1230, and a pause under 5 ms writes no `wait`.
    uint64_t rounded = (pause + 5) / 10 * 10;
    if (rounded > 0)
        m_sink("wait " + std::to_string(rounded));
    for (uint64_t frames = open.before; frames > 0;) {
        // 1200 frames become 500, 500 and 200.
        uint64_t part = std::min(frames, s_frames_per_command);
        m_sink("frames " + std::to_string(part));
        frames -= part;
    }
    m_sink(open.text);
    for (const std::string& comment : open.notes)
        m_sink(comment);
    // The next pause is counted from this command's start, not from its end.
    m_written_ms = open.start.ms;
}

// While a command is open its comment waits with it, otherwise the comment would come out ahead of
// it.
void Recorder::note(const std::string& comment)
{
    if (m_has_open)
        m_open.notes.push_back(comment);
    else
        m_sink(comment);
}

// A release belongs to the newest thing held: unfinished text if there is any, else the open
// command, whose later end also shortens the gap to the next one.
void Recorder::released(uint64_t frames)
{
    if (!m_text.empty()) {
        m_text_end_frames = std::max(m_text_end_frames, frames);
        return;
    }
    if (m_has_open) {
        m_open.end_frames = std::max(m_open.end_frames, frames);
        m_end_frames = m_open.end_frames;
    }
}

void Recorder::key_command(unsigned vk, Stamp at, const std::vector<Held>& modifiers)
{
    std::string text = "key ";
    // Modifiers are among the named keys, so the lookup cannot give null here.
    for (const Held& held : modifiers) {
        text += script_key_name(held.vk);
        text += '+';
    }
    text += script_key_name(vk);
    command(text, at, Grows::Yes, at.frames);
}

void Recorder::flush_text()
{
    if (m_text.empty())
        return;
    // The script trims its lines, so spaces at either end of a run are pressed as keys.
    size_t first = m_text.find_first_not_of(U' ');
    size_t last = m_text.find_last_not_of(U' ');
    // A run of nothing but spaces counts as all leading and gets no `type` line. " ab  " becomes
    // "key Space", "type ab", "key Space", "key Space".
    size_t leading = first == std::u32string::npos ? m_text.size() : first;
    // Split, the run's frames all go with its last command.
    std::vector<std::string> lines;
    for (size_t i = 0; i < leading; ++i)
        lines.push_back("key Space");
    if (first != std::u32string::npos) {
        std::string line = "type ";
        for (size_t i = first; i <= last; ++i)
            rt::append_utf8(line, m_text[i]);
        lines.push_back(line);
        for (size_t i = last + 1; i < m_text.size(); ++i)
            lines.push_back("key Space");
    }
    m_text.clear();
    // The lines share one start stamp, so a `wait` can only come before the first of them.
    for (size_t i = 0; i < lines.size(); ++i)
        command(lines[i], m_text_at, Grows::Yes, i + 1 == lines.size() ? m_text_end_frames : m_text_at.frames);
}

void Recorder::flush_move()
{
    if (!m_move_pending)
        return;
    m_move_pending = false;
    // The pointer is already there in the script, for example after a click at the same place, so
    // no line is needed.
    if (m_move_x == m_written_x && m_move_y == m_written_y)
        return;
    command("move " + std::to_string(m_move_x) + " " + std::to_string(m_move_y), m_move_at, Grows::No, m_move_at.frames);
    m_written_x = m_move_x;
    m_written_y = m_move_y;
}

bool Recorder::modifier_held(unsigned vk) const
{
    return std::any_of(m_held.begin(), m_held.end(), [&](const Held& h) { return h.vk == vk; });
}

}
