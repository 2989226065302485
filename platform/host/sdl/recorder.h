// W32_RECORD: what the person at the window does, written as a W32_SCRIPT script, so that a
// headless run of the file does the same to the program and takes the same screenshots.
//
// Besides `wait MS` for the pauses, commands are preceded by `frames N`, the frames the
// program presented before them: the program's picture moves by frames, not by time, and a
// headless replay is far faster than the person was. A replay delivers the events of one
// command back to back, so the frames the person's program presented while a key was held
// go where the replay can present them too: after the command when frames came after it,
// else before it when frames came before it. A `frames` line is thus only written where the
// program is known to present frames, and a replay never waits for frames that cannot come.
#pragma once

#include "w32/host.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace host {

class Recorder {
public:
    using Sink = std::function<void(const std::string& line)>; // one line, without its newline
    Recorder(Sink sink, uint64_t start_ms);

    // An input event as it was handed to the program, at `ms` on the run's clock, with
    // `frames` presented in all by then.
    void input(const Event& event, uint64_t ms, uint64_t frames);
    // Print Screen saved the screen to `file`.
    void shot(const std::string& file, uint64_t ms, uint64_t frames);
    // Lets a pointer that came to rest be written out without waiting for the next action.
    void tick(uint64_t ms);
    // Writes what is still held back (typed text, the last pointer position).
    void finish();

    // Pointer moves closer together than this are one movement: only its end is written.
    static const uint64_t s_rest_ms = 300;

private:
    struct Stamp {
        uint64_t ms = 0;
        uint64_t frames = 0;
    };
    struct Held {
        unsigned vk;
        bool used; // another key went down while it was held
    };
    // A command whose keys or button may still be held: it is written once the next command
    // shows where the frames presented meanwhile belong.
    struct Open {
        std::string text;
        Stamp start;
        uint64_t end_frames; // frames at the last release that belongs to it
        uint64_t before;     // frames to write before it
        std::vector<std::string> notes; // comments that came after it
    };
    enum class Grows { No, Yes };

    void command(const std::string& text, Stamp start, Grows grows, uint64_t end_frames);
    void write(const Open& open);
    void released(uint64_t frames);
    void note(const std::string& comment);
    void key_command(unsigned vk, Stamp at, const std::vector<Held>& modifiers);
    void flush_text();
    void flush_move();
    bool modifier_held(unsigned vk) const;

    Sink m_sink;
    uint64_t m_written_ms;        // the start of the last command written
    uint64_t m_end_frames = 0;    // frames at the end of the previous command
    bool m_has_open = false;
    bool m_closed = false; // `close` is written: a script ends there, so nothing more is
    Open m_open;
    std::u32string m_text;        // a `type` run not yet written
    Stamp m_text_at;
    uint64_t m_text_last_ms = 0;
    uint64_t m_text_end_frames = 0;
    int m_wheel_rest = 0;         // WHEEL_DELTA units turned, short of a notch
    bool m_move_pending = false;  // the pointer's newest position, not yet written
    int m_move_x = 0, m_move_y = 0;
    Stamp m_move_at;
    int m_written_x = -1, m_written_y = -1;
    std::vector<Held> m_held;     // modifiers down now, in the order they went down
};

// The key's name in scripts ("F10", "Return", "A"), or nullptr for keys scripts cannot press.
const char* script_key_name(unsigned vk);

}
