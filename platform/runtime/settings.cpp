// The W32_* settings: parsed strictly, so that a typo ends the run before the program starts
// instead of silently running with a default.
#include "runtime/rt.h"

#include "pixels/isa.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <initializer_list>

namespace rt {

namespace {

// Long enough for any scripted run of the demo, short enough that a run nobody watches ends.
const int k_headless_timeout = 60;

// Every reader and writer here goes through this one object. The first call, from wherever it
// comes, creates it and also publishes its address in `detail::the_settings`; later calls only
// return it.
Settings& mutable_settings()
{
    static Settings* s_settings = [] {
        Settings* made = new Settings(); // outlives every static destructor
        detail::the_settings = made;
        return made;
    }();
    return *s_settings;
}

// Reads decimal digits from `pos` and leaves `pos` on the first character that is not one, so the
// caller must check what follows. Signs and blanks are not skipped: they count as no digits, which
// fails.
bool parse_int(const std::string& text, size_t& pos, long long& value, long long max)
{
    size_t start = pos;
    value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        // Checked at each digit, so a long run of digits is refused before `value` can overflow.
        // With a max of 86400, "864000" passes at 86400 and fails on the last 0.
        if (value > max)
            return false;
        ++pos;
    }
    // The nine-digit limit counts leading zeros too: "0000000008" is refused although its value is
    // 8.
    return pos > start && pos - start <= 9;
}

}

// Makes input printable on one line of an error message: a newline becomes \x0a, and a backslash
// is escaped too, so it cannot be mistaken for the start of an escape. The limit of 80 counts
// input bytes, not the longer escaped output.
std::string quote_input(const std::string& text)
{
    const size_t shown = 80;
    std::string out = "'";
    for (size_t i = 0; i < text.size() && i < shown; ++i) {
        // Where plain char is signed, byte 0xE9 would be negative and print as \xffffffe9;
        // unsigned it gives \xe9.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c > 0x7E || c == '\\') {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += "'";
    if (text.size() > shown)
        out += "...";
    return out;
}

// `mode` is written only after every check has passed, so a refused text leaves it as it was.
bool parse_display_mode(const std::string& text, DisplayMode& mode, std::string& error)
{
    error.clear();
    size_t pos = 0;
    long long w = 0, h = 0, b = 0;
    // Numbers are read up to nine digits whatever their range, so that a size too large is
    // answered with the allowed range rather than taken for a malformed value.
    const long long any = 999999999;
    // Each size test guards the `text[pos++]` after it, which also steps over the 'x'. For
    // "1024x768x16" `pos` goes 4, 5, 8, 9, 11 and ends at the size; "1024x768" stops at the second
    // size test.
    bool ok = parse_int(text, pos, w, any) && pos < text.size() && text[pos++] == 'x'
        && parse_int(text, pos, h, any) && pos < text.size() && text[pos++] == 'x'
        && parse_int(text, pos, b, any) && pos == text.size();
    if (!ok) {
        error = "expected WIDTHxHEIGHTxBITS such as 1024x768x16, got " + quote_input(text);
        return false;
    }
    if (w < 320 || h < 200 || w > 4096 || h > 4096) {
        error = "width must be 320 to 4096 and height 200 to 4096, got " + quote_input(text);
        return false;
    }
    if (b != 8 && b != 16 && b != 24 && b != 32) {
        error = "bits per pixel must be 8, 16, 24 or 32, got " + quote_input(text);
        return false;
    }
    mode.width = static_cast<int>(w);
    mode.height = static_cast<int>(h);
    mode.bits = static_cast<int>(b);
    return true;
}

// Entries are appended as they are accepted, so after a false return `faults` may hold those
// before the bad one.
bool parse_faults(const std::string& text, std::vector<FaultSpec>& faults, std::string& error)
{
    faults.clear();
    error.clear();
    size_t start = 0;
    // `<=` gives a trailing comma its empty entry: for "A," the second round starts at 2, the
    // size, and is refused. After a last entry without a comma, `start` is size + 1 and the loop
    // ends.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string entry = text.substr(start, end - start);
        if (entry.empty()) {
            // Only a wholly empty text means no faults.
            if (text.empty())
                return true;
            error = "empty entry in " + quote_input(text);
            return false;
        }
        FaultSpec fault { entry, 0 };
        size_t hash = entry.find('#');
        // Without a '#' the occurrence stays 0, a value that "#N" cannot produce because N starts
        // at 1. "Name#3" gives 3; "Name#" and "Name#0" are errors.
        if (hash != std::string::npos) {
            fault.name = entry.substr(0, hash);
            size_t pos = hash + 1;
            long long n = 0;
            if (!parse_int(entry, pos, n, 100000000) || pos != entry.size() || n < 1) {
                error = "expected Name or Name#N with N from 1, got " + quote_input(entry);
                return false;
            }
            fault.occurrence = static_cast<int>(n);
        }
        if (fault.name.empty()) {
            error = "missing call name in " + quote_input(entry);
            return false;
        }
        for (char c : fault.name) {
            bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
                || c == ':';
            if (!allowed) {
                error = "a call name has letters, digits, '_' and '::' only, got " + quote_input(entry);
                return false;
            }
        }
        if (!can_fail(fault.name)) {
            std::string hint, all;
            for (std::string_view known : calls_that_can_fail()) {
                // Lengths are compared first because a string_view need not end in a null, and so
                // that a mere prefix gives no hint.
                if (known.size() == fault.name.size() && strncasecmp(known.data(), fault.name.data(), known.size()) == 0)
                    hint = " (did you mean " + std::string(known) + "?)";
                all += (all.empty() ? "" : " ") + std::string(known);
            }
            error = "no call named " + quote_input(fault.name) + " can be made to fail" + hint + "; those that can: " + all;
            return false;
        }
        faults.push_back(fault);
        start = end + 1;
    }
    return true;
}

namespace {

// Always false, so that a reader can report and fail in one return statement.
bool bad(const char* name, const std::string& why)
{
    std::fprintf(stderr, "w32: %s: %s\n", name, why.c_str());
    return false;
}

// Each reader leaves `out` as it is when the variable is unset, and returns false after one
// error line naming the variable when its value is malformed.
bool read_choice(const char* name, std::initializer_list<const char*> choices, const char* expected,
                 std::string& out)
{
    // Set but empty is not unset: "" matches none of the choices and is reported as an error.
    const char* v = std::getenv(name);
    if (!v)
        return true;
    for (const char* choice : choices)
        if (std::strcmp(v, choice) == 0) {
            out = v;
            return true;
        }
    return bad(name, std::string("expected ") + expected + ", got " + quote_input(v));
}

bool read_flag(const char* name, bool& out)
{
    std::string value;
    if (!read_choice(name, { "0", "1" }, "0 or 1", value))
        return false;
    // Neither choice is empty, so an empty `value` can only mean that the variable is unset.
    if (!value.empty())
        out = value == "1";
    return true;
}

// `max` must fit an int, as the result is narrowed to one. An empty value is refused, since
// parse_int needs a digit.
bool read_number(const char* name, long long max, const char* expected, int& out)
{
    const char* v = std::getenv(name);
    if (!v)
        return true;
    std::string text = v;
    size_t pos = 0;
    long long n = 0;
    if (!parse_int(text, pos, n, max) || pos != text.size())
        return bad(name, std::string("expected ") + expected + ", got " + quote_input(text));
    out = static_cast<int>(n);
    return true;
}

void read_text(const char* name, std::string& out)
{
    if (const char* v = std::getenv(name))
        out = v;
}

}

// Everything is gathered in a local copy and stored at the end, so a malformed value leaves the
// current settings untouched.
bool load_settings_from_environment()
{
    Settings s;
    const char* display_env = std::getenv("DISPLAY");
    const char* wayland_env = std::getenv("WAYLAND_DISPLAY");
    // A display variable that is set but empty counts as absent.
    bool reachable = (display_env && *display_env) || (wayland_env && *wayland_env);
    s.host = reachable ? "sdl" : "headless";
    s.host_given = std::getenv("W32_HOST") != nullptr;
    if (!read_choice("W32_HOST", { "headless", "sdl", "web" }, "'headless', 'sdl' or 'web'", s.host))
        return false;
    if (const char* v = std::getenv("W32_DISPLAY")) {
        std::string error;
        if (!parse_display_mode(v, s.display, error))
            return bad("W32_DISPLAY", error);
    }
    read_text("W32_SCRIPT", s.script);
    read_text("W32_TRACE", s.trace);
    if (const char* v = std::getenv("W32_TRACE_FILTER")) {
        std::string error;
        if (!parse_trace_filter(v, s.trace_filter, error))
            return bad("W32_TRACE_FILTER", error);
    }
    if (const char* v = std::getenv("W32_FAULTS")) {
        std::string error;
        if (!parse_faults(v, s.faults, error))
            return bad("W32_FAULTS", error);
    }
    // Must come after W32_HOST is read, since the default depends on the final host, and before
    // W32_TIMEOUT, which overrides it.
    s.timeout_seconds = s.host == "headless" ? k_headless_timeout : 0;
    s.timeout_given = std::getenv("W32_TIMEOUT") != nullptr;
    // The && chain stops at the first bad variable, so only one error line appears.
    bool ok = read_number("W32_TIMEOUT", 86400, "whole seconds from 0 to 86400", s.timeout_seconds)
        && read_flag("W32_STRICT", s.strict)
        && read_flag("W32_DEBUGOUT", s.debug_output)
        && read_choice("W32_SCALE", { "fit", "integer", "stretch" }, "fit, integer or stretch", s.scale)
        && read_choice("W32_FILTER", { "nearest", "linear" }, "nearest or linear", s.filter)
        && read_choice("W32_FULLSCREEN", { "follow", "never" }, "follow or never", s.fullscreen)
        && read_number("W32_MAXFPS", 1000, "frames per second from 0 to 1000", s.max_fps)
        && read_flag("W32_IDLE_WAIT", s.idle_wait);
    if (!ok)
        return false;
    // Selecting acts outside the local copy, so it waits until every other value that can be
    // refused has been accepted.
    if (const char* v = std::getenv("W32_ISA")) {
        std::string error;
        if (!px::select_isa(v, error))
            return bad("W32_ISA", error);
    }
    read_text("W32_RECORD", s.record);
    read_text("W32_PRESENT_LOG", s.present_log);
    // Assigns into the existing object, so pointers and references to it stay valid.
    mutable_settings() = s;
    return true;
}

// Initialised as a constant, before any constructor runs, so an address stored during static
// initialisation is not overwritten with null.
const Settings* detail::the_settings = nullptr;
const Settings& detail::first_settings() { return mutable_settings(); }

// An explicit W32_TIMEOUT is kept, even 0; otherwise the timeout chosen for the earlier host gives
// way to the headless one.
void fall_back_to_headless()
{
    Settings& s = mutable_settings();
    s.host = "headless";
    if (!s.timeout_given)
        s.timeout_seconds = k_headless_timeout;
}

// Copies every field unchecked, `host_given` and `timeout_given` included, so a later
// fall_back_to_headless() goes by the new `timeout_given`.
void replace_settings(const Settings& s) { mutable_settings() = s; }

}
