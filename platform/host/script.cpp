/*
 * Parses a text script into commands and replays them as input events, one per call. All lines are
 * parsed up front, so a malformed one is reported before anything runs. In replay, commands that
 * carry events copy them to a pending queue, which is drained before the next command starts.
 * Waits for frames or time return false until their target is reached, so they rely on being asked
 * again. A command that fails during replay goes to rt::abort_run.
 */
#include "host/script.h"

#include "host/keys.h"
#include "host/png_writer.h"
#include "runtime/display.h"
#include "runtime/rt.h"

#include <windows.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace host {

namespace {

// Measured in real time, so a `frames` command is caught even when the program's own clock stands
// still.
const uint64_t s_command_timeout_ms = 10000;
const off_t k_max_script_bytes = 16 << 20;

// Takes digits only, so a sign, a blank or an empty string fails. The limit of nine characters
// keeps the value below 10^9, so the sum cannot overflow; leading zeros count toward the nine.
// value may have changed even when the answer is false.
bool parse_number(const std::string& text, long long& value, long long max)
{
    if (text.empty() || text.size() > 9)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value <= max;
}

// Decodes UTF-8 text of a `type` command; false on anything but the shortest form of a
// scalar value: no overlong forms, no surrogate halves, nothing past U+10FFFF.
bool decode_utf8(const std::string& text, std::u32string& out)
{
    // The least value that needs 0, 1, 2 or 3 continuation bytes; a smaller one is overlong. C0 80
    // decodes to 0 with one continuation byte, which is below 0x80, so it is refused.
    static const char32_t k_least[] = { 0, 0x80, 0x800, 0x10000 };
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the number of bytes that follow: 0xE2 >> 4 is 14, so
        // two. A stray continuation byte such as 0x80 matches no pattern and gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // More than `extra` bytes must remain, counting the lead byte, so the loop below stays
        // inside the text.
        if (extra < 0 || text.size() - i <= static_cast<size_t>(extra))
            return false;
        // The mask drops the length bits of the lead byte. For E2 82 AC it leaves 2, and the two
        // rounds below make 0x82 and then 0x20AC.
        char32_t value = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (next & 0x3F);
        }
        if (value < k_least[extra] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
            return false;
        out.push_back(value);
        i += extra + 1;
    }
    return true;
}

Event key_event(EventKind kind, const KeyInfo& key)
{
    Event e;
    e.kind = kind;
    e.vk = key.vk;
    e.scan = key.scan;
    e.extended = key.extended;
    // Only the press carries the character, so a down and up pair types it once.
    e.ch = kind == EventKind::KeyDown ? key.ch : 0;
    return e;
}

}

// The steady clock's starting point is arbitrary, so only differences between two results mean
// anything.
uint64_t real_ms()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool Script::load(const std::string& path, std::string& error)
{
    // Only a regular file: a folder reads as an empty script, and a pipe or device may never end.
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        error = "cannot read " + rt::quote_input(path) + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = rt::quote_input(path) + " is not a regular file";
        return false;
    }
    if (info.st_size > k_max_script_bytes) {
        error = rt::quote_input(path) + " is larger than 16 MiB";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + rt::quote_input(path) + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        error = "cannot read " + rt::quote_input(path);
        return false;
    }
    // Checked again on what was really read, since the file can grow after stat().
    if (text.str().size() > k_max_script_bytes) {
        error = rt::quote_input(path) + " is larger than 16 MiB";
        return false;
    }
    return parse(text.str(), path, error);
}

bool Script::parse(const std::string& text, const std::string& origin, std::string& error)
{
    m_origin = origin;
    m_commands.clear();
    m_command = 0;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Blank and comment lines are counted too, so the numbers in messages match the file.
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A '#' starts a comment anywhere, even within the text of `type` or the file name of
        // `shot`, so neither can contain one.
        size_t hash = line.find('#');
        std::string body = hash == std::string::npos ? line : line.substr(0, hash);
        size_t first = body.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        body = body.substr(first, body.find_last_not_of(" \t") - first + 1);
        Command command;
        std::string why;
        // Tested before the line is parsed, so even an unknown command after 'close' gets this
        // message. Blank and comment lines were skipped above and may follow it.
        if (!m_commands.empty() && m_commands.back().kind == Kind::Close) {
            // The run ends with the window, so nothing after it would ever run.
            error = origin + ": line " + std::to_string(number) + ": " + rt::quote_input(body)
                + " comes after 'close' on line " + std::to_string(m_commands.back().line) + ", which ends the run";
            return false;
        }
        if (!parse_line(body, number, command, why)) {
            error = origin + ": line " + std::to_string(number) + ": " + why;
            return false;
        }
        m_commands.push_back(std::move(command));
    }
    return true;
}

bool Script::parse_line(const std::string& line, int number, Command& command, std::string& error)
{
    size_t space = line.find_first_of(" \t");
    std::string verb = line.substr(0, space);
    // Keeps the inner blanks, which `type` and `shot` need; the other commands use the split words
    // below. The line comes in trimmed, so something other than a blank follows the first space
    // and substr() gets a valid position.
    std::string rest = space == std::string::npos ? "" : line.substr(line.find_first_not_of(" \t", space));
    command.line = number;
    command.text = line;

    std::istringstream words(rest);
    std::vector<std::string> args;
    for (std::string word; words >> word;)
        args.push_back(word);

    auto need_args = [&](size_t count) {
        if (args.size() == count)
            return true;
        error = "'" + verb + "' takes " + std::to_string(count) + " argument" + (count == 1 ? "" : "s");
        return false;
    };

    if (verb == "frames" || verb == "wait") {
        command.kind = verb == "frames" ? Kind::Frames : Kind::Wait;
        if (!need_args(1))
            return false;
        // The limit for `wait` is one day in milliseconds. Both limits fit in the nine digits
        // parse_number accepts.
        if (!parse_number(args[0], command.number, verb == "frames" ? 10000000 : 86400000)) {
            error = "'" + verb + "' needs a whole number, got " + rt::quote_input(args[0]);
            return false;
        }
        return true;
    }
    if (verb == "key") {
        command.kind = Kind::Key;
        if (!need_args(1))
            return false;
        std::vector<KeyInfo> keys;
        std::string name = args[0];
        size_t start = 0;
        // Splits at each '+': Ctrl+Shift+Tab gives three parts. A leading, trailing or doubled '+'
        // gives an empty part, which is refused.
        while (true) {
            size_t plus = name.find('+', start);
            std::string part = name.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
            KeyInfo key;
            if (part.empty() || !key_by_name(part, key)) {
                error = "unknown key " + rt::quote_input(part) + " in " + rt::quote_input(name) + "; the keys are "
                    + key_names() + ", joined with '+' to hold modifiers (Alt+F4, Ctrl+Shift+Tab)";
                return false;
            }
            keys.push_back(key);
            if (plus == std::string::npos)
                break;
            start = plus + 1;
        }
        // Pressed in the order written and released in reverse, so modifiers are held around the
        // last key: Alt+F4 becomes Alt down, F4 down, F4 up, Alt up.
        for (const KeyInfo& key : keys)
            command.events.push_back(key_event(EventKind::KeyDown, key));
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            command.events.push_back(key_event(EventKind::KeyUp, *it));
        return true;
    }
    if (verb == "type") {
        command.kind = Kind::Type;
        std::u32string text;
        if (rest.empty()) {
            error = "'type' needs text";
            return false;
        }
        if (!decode_utf8(rest, text)) {
            error = "'type' needs valid UTF-8 text, got " + rt::quote_input(rest);
            return false;
        }
        for (char32_t c : text) {
            KeyInfo key;
            // The lookup's result is ignored on purpose: a character without a key of its own is
            // still sent, through ch.
            if (c < 0x80 && c > 0x20)
                key_by_name(std::string(1, static_cast<char>(c)), key);
            else if (c == U' ')
                key_by_name("Space", key);
            // Key names match in any case, so 'a' and 'A' find the same key; the exact character
            // is set here.
            key.ch = c;
            command.events.push_back(key_event(EventKind::KeyDown, key));
            command.events.push_back(key_event(EventKind::KeyUp, key));
        }
        return true;
    }
    if (verb == "move" || verb == "click") {
        command.kind = verb == "move" ? Kind::Move : Kind::Click;
        if (!need_args(2))
            return false;
        long long x = 0, y = 0;
        if (!parse_number(args[0], x, 65535) || !parse_number(args[1], y, 65535)) {
            error = "'" + verb + "' needs two screen coordinates from 0, got " + rt::quote_input(rest);
            return false;
        }
        Event e;
        e.kind = EventKind::MouseMove;
        e.x = static_cast<int>(x);
        e.y = static_cast<int>(y);
        command.events.push_back(e);
        // The move queued above comes first, so the press and release happen with the pointer
        // already at that point.
        if (command.kind == Kind::Click) {
            e.kind = EventKind::MouseDown;
            command.events.push_back(e);
            e.kind = EventKind::MouseUp;
            command.events.push_back(e);
        }
        return true;
    }
    if (verb == "wheel") {
        command.kind = Kind::Wheel;
        if (!need_args(1))
            return false;
        // The sign is taken off here because parse_number accepts digits only. With WHEEL_DELTA at
        // 120, "-3" gives 3 notches and a wheel value of -360.
        bool toward = !args[0].empty() && args[0][0] == '-';
        long long notches = 0;
        if (!parse_number(toward ? args[0].substr(1) : args[0], notches, 100) || notches == 0) {
            error = "'wheel' needs the notches to turn, 1 to 100 away from the user or -1 to -100 toward, got " + rt::quote_input(rest);
            return false;
        }
        Event e;
        e.kind = EventKind::MouseWheel;
        e.wheel = static_cast<int>((toward ? -notches : notches) * WHEEL_DELTA);
        command.events.push_back(e);
        return true;
    }
    if (verb == "shot") {
        command.kind = Kind::Shot;
        if (rest.empty()) {
            error = "'shot' needs a file name";
            return false;
        }
        // The whole rest of the line, so a file name may contain spaces.
        command.file = rest;
        return true;
    }
    if (verb == "close") {
        command.kind = Kind::Close;
        if (!need_args(0))
            return false;
        Event e;
        e.kind = EventKind::Close;
        command.events.push_back(e);
        return true;
    }
    error = "unknown command " + rt::quote_input(verb);
    return false;
}

// For failures during replay, where next() has no error string to fill; the message names the
// script, the line and the command.
void Script::fail(const Command& command, const std::string& why)
{
    rt::abort_run(1, "w32: " + m_origin + ": line " + std::to_string(command.line) + ": " + rt::quote_input(command.text) + " " + why);
}

// False means that there is no event now: either the script is finished or a wait is still open.
// Commands without events complete inside the loop, so one call can get through several of them.
bool Script::next(Event& event)
{
    while (true) {
        if (m_next_pending < m_pending.size()) {
            event = m_pending[m_next_pending++];
            if (m_next_pending == m_pending.size()) {
                m_pending.clear();
                m_next_pending = 0;
            }
            return true;
        }
        if (m_command >= m_commands.size())
            return false;
        const Command& command = m_commands[m_command];
        switch (command.kind) {
        case Kind::Frames:
            // m_waiting tells the first visit from later polls, so the target is set once per
            // command.
            if (!m_waiting) {
                m_waiting = true;
                // With 100 frames presented, `frames 5` sets 105; at 103 the timeout message below
                // works out 103 + 5 - 105, so 3 of 5. `frames 0` is complete at once.
                m_frames_target = frames_presented() + static_cast<uint64_t>(command.number);
                m_started_real_ms = real_ms();
                m_polls = 0;
                m_frames_seen = frames_presented();
                m_modal_stalls = 0;
            }
            if (frames_presented() < m_frames_target) {
                // A modal loop asks again once it has sent its idle message; a program that
                // presented nothing by then, with no timer to wake it, presents nothing until
                // the loop ends, on a virtual clock that only `wait` moves.
                const char* modal = rt::modal_wait();
                // Counts polls in a row made from a modal loop without a new frame; a frame or the
                // end of the loop resets it. The first visit has just set m_frames_seen, so it
                // already counts as one.
                m_modal_stalls = modal && frames_presented() == m_frames_seen ? m_modal_stalls + 1 : 0;
                m_frames_seen = frames_presented();
                // With a real clock or a pending timer frames may still come, so those cases are
                // left to the timeout below.
                if (m_modal_stalls >= 2 && rt::uses_virtual_clock() && rt::next_deadline_after(rt::now_ms()) == UINT64_MAX)
                    fail(command, std::string("cannot complete: ") + modal
                             + " holds the program, which presents no frames while it is open; answer it first, or use 'wait MS' to let time pass");
                // A poll comes with every frame, and the clock would be a good part of a small
                // frame's time: a stuck command is caught a few polls later instead.
                if (++m_polls % 32 == 0 && real_ms() - m_started_real_ms > s_command_timeout_ms)
                    fail(command, "did not complete within 10 s (" + std::to_string(frames_presented() + command.number - m_frames_target) + " of "
                             + std::to_string(command.number) + " frames presented)");
                // m_command has not moved, so the next call comes back to this command.
                return false;
            }
            m_waiting = false;
            break;
        case Kind::Wait: {
            // The end is fixed on the first visit, so repeated polls do not lengthen the wait.
            if (!m_waiting) {
                m_waiting = true;
                m_wait_until_ms = rt::now_ms() + static_cast<uint64_t>(command.number);
            }
            // A timer due inside the wait gets its turn at its own time, as it would in real time.
            uint64_t now = rt::now_ms();
            uint64_t due = rt::next_deadline_after(now);
            // At 1000, `wait 500` ends at 1500. A timer due at 1200 makes this call wait until
            // 1200 and return false; a later call covers the rest. A timer due exactly at the end
            // does not split the wait.
            if (due < m_wait_until_ms) {
                rt::wait_until_ms(due);
                return false;
            }
            rt::wait_until_ms(m_wait_until_ms);
            m_waiting = false;
            break;
        }
        case Kind::Shot: {
            std::string error;
            if (!write_png(command.file.c_str(), rt::display().front(), &error)) {
                // The reason names the file as the script wrote it, which is outside input too.
                std::string shown = rt::quote_input(command.file);
                // Needed only when quoting changed the name. The search goes on behind each
                // replacement, so inserted text is not matched again, and the parser refuses an
                // empty name, which would match everywhere.
                if (shown != "'" + command.file + "'")
                    for (size_t at = 0; (at = error.find(command.file, at)) != std::string::npos; at += shown.size())
                        error.replace(at, command.file.size(), shown);
                fail(command, "failed: " + error);
            }
            break;
        }
        default:
            // The parser gives each of these commands at least one event, so the next round of the
            // loop returns the first.
            m_pending = command.events;
            m_next_pending = 0;
            break;
        }
        // Unfinished waits return before this point. After a command with events the index is
        // already one ahead while they are still pending.
        ++m_command;
    }
}

}
