// The script of W32_SCRIPT: input and capture commands that a host plays to the program.
// Both hosts run the same script, so one script gives the same screenshots on either.
#pragma once

#include "w32/host.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {

class Script {
public:
    // Parses the whole file before the program starts; a malformed line is an error
    // naming the file and line.
    bool load(const std::string& path, std::string& error);
    bool parse(const std::string& text, const std::string& origin, std::string& error);

    // Runs commands until the next input event is due (returned in `event`), a command must
    // wait (`frames`), or the script has ended. Capture commands run here too.
    bool next(Event& event);
    bool finished() const { return m_command >= m_commands.size() && m_pending.empty(); }

private:
    enum class Kind { Frames, Key, Type, Move, Click, Wheel, Wait, Shot, Close };
    struct Command {
        Kind kind;
        int line;
        std::string text; // the line as written, for messages
        std::vector<Event> events; // input commands, expanded
        long long number = 0;      // frames N, wait MS
        std::string file;          // shot FILE
    };
    bool parse_line(const std::string& line, int number, Command& command, std::string& error);
    [[noreturn]] void fail(const Command& command, const std::string& why);

    std::string m_origin;
    std::vector<Command> m_commands;
    size_t m_command = 0;
    std::vector<Event> m_pending; // events of the current input command not yet delivered
    size_t m_next_pending = 0;
    bool m_waiting = false;       // a `frames` or `wait` command has started
    uint64_t m_frames_target = 0;
    uint64_t m_wait_until_ms = 0;
    uint64_t m_started_real_ms = 0;
    unsigned m_polls = 0; // of the command waited on; the real clock is read on every 32nd
    uint64_t m_frames_seen = 0;   // frames presented when the script was last asked for input
    int m_modal_stalls = 0;       // times in a row it was asked from a modal loop, with no frame since
};

// Milliseconds of wall time, for the script's own time-outs (10 s per command).
uint64_t real_ms();

}
