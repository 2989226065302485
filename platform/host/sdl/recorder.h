// W32_RECORD: what the person at the window does, written as a W32_SCRIPT script, so that a
// headless run of the file does the same to the program and takes the same screenshots.
//
// Besides `wait MS` for the pauses, every command is preceded by `frames N`, the frames the
// program presented since the previous command began: the program's picture moves by frames,
// not by time, and a headless replay is far faster than the person was.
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

    void command(const std::string& text, Stamp at);
    void key_command(unsigned vk, Stamp at, const std::vector<Held>& modifiers);
    void flush_text();
    void flush_move();
    bool modifier_held(unsigned vk) const;

    Sink m_sink;
    Stamp m_last;                 // the previous command written
    std::u32string m_text;        // a `type` run not yet written
    Stamp m_text_at;
    uint64_t m_text_last_ms = 0;
    bool m_move_pending = false;  // the pointer's newest position, not yet written
    int m_move_x = 0, m_move_y = 0;
    Stamp m_move_at;
    int m_written_x = -1, m_written_y = -1;
    std::vector<Held> m_held;     // modifiers down now, in the order they went down
};

// The key's name in scripts ("F10", "Return", "A"), or nullptr for keys scripts cannot press.
const char* script_key_name(unsigned vk);

}
