// The W32_* settings: parsed strictly, so that a typo ends the run before the program starts
// instead of silently running with a default.
#include "runtime/rt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace rt {

namespace {

Settings& mutable_settings()
{
    static Settings* s_settings = new Settings(); // outlives every static destructor
    return *s_settings;
}

// A value as it goes into a one-line error: control bytes escaped, long values cut.
std::string quoted(const std::string& text)
{
    const size_t shown = 64;
    std::string out = "'";
    for (size_t i = 0; i < text.size() && i < shown; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > shown)
        out += "...";
    return out + "'";
}

bool parse_int(const std::string& text, size_t& pos, long long& value, long long max)
{
    size_t start = pos;
    value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        if (value > max)
            return false;
        ++pos;
    }
    return pos > start && pos - start <= 9;
}

}

bool parse_display_mode(const std::string& text, DisplayMode& mode, std::string& error)
{
    error.clear();
    size_t pos = 0;
    long long w = 0, h = 0, b = 0;
    bool ok = parse_int(text, pos, w, 16384) && pos < text.size() && text[pos++] == 'x'
        && parse_int(text, pos, h, 16384) && pos < text.size() && text[pos++] == 'x'
        && parse_int(text, pos, b, 32) && pos == text.size();
    if (!ok) {
        error = "expected WIDTHxHEIGHTxBITS such as 1024x768x16, got " + quoted(text);
        return false;
    }
    if (w < 320 || h < 200 || w > 4096 || h > 4096) {
        error = "width must be 320 to 4096 and height 200 to 4096, got " + quoted(text);
        return false;
    }
    if (b != 8 && b != 16 && b != 24 && b != 32) {
        error = "bits per pixel must be 8, 16, 24 or 32, got " + quoted(text);
        return false;
    }
    mode.width = static_cast<int>(w);
    mode.height = static_cast<int>(h);
    mode.bits = static_cast<int>(b);
    return true;
}

bool parse_faults(const std::string& text, std::vector<FaultSpec>& faults, std::string& error)
{
    faults.clear();
    error.clear();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string entry = text.substr(start, end - start);
        if (entry.empty()) {
            if (text.empty())
                return true;
            error = "empty entry in " + quoted(text);
            return false;
        }
        FaultSpec fault { entry, 0 };
        size_t hash = entry.find('#');
        if (hash != std::string::npos) {
            fault.name = entry.substr(0, hash);
            size_t pos = hash + 1;
            long long n = 0;
            if (!parse_int(entry, pos, n, 100000000) || pos != entry.size() || n < 1) {
                error = "expected Name or Name#N with N from 1, got " + quoted(entry);
                return false;
            }
            fault.occurrence = static_cast<int>(n);
        }
        if (fault.name.empty()) {
            error = "missing call name in " + quoted(entry);
            return false;
        }
        for (char c : fault.name) {
            bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
                || c == ':';
            if (!allowed) {
                error = "a call name has letters, digits, '_' and '::' only, got " + quoted(entry);
                return false;
            }
        }
        faults.push_back(fault);
        start = end + 1;
    }
    return true;
}

bool load_settings_from_environment()
{
    Settings s;
    auto get = [](const char* name) -> const char* { return std::getenv(name); };
    auto bad = [](const char* name, const std::string& why) {
        std::fprintf(stderr, "w32: %s: %s\n", name, why.c_str());
        return false;
    };

    const char* display_env = std::getenv("DISPLAY");
    const char* wayland_env = std::getenv("WAYLAND_DISPLAY");
    bool reachable = (display_env && *display_env) || (wayland_env && *wayland_env);
    s.host = reachable ? "sdl" : "headless";
    if (const char* v = get("W32_HOST")) {
        if (std::strcmp(v, "headless") != 0 && std::strcmp(v, "sdl") != 0)
            return bad("W32_HOST", std::string("expected 'headless' or 'sdl', got ") + quoted(v));
        s.host = v;
    }
    if (const char* v = get("W32_DISPLAY")) {
        std::string error;
        if (!parse_display_mode(v, s.display, error))
            return bad("W32_DISPLAY", error);
    }
    if (const char* v = get("W32_SCRIPT"))
        s.script = v;
    if (const char* v = get("W32_TRACE"))
        s.trace = v;
    if (const char* v = get("W32_FAULTS")) {
        std::string error;
        if (!parse_faults(v, s.faults, error))
            return bad("W32_FAULTS", error);
    }
    s.timeout_seconds = s.host == "headless" ? 60 : 0;
    if (const char* v = get("W32_TIMEOUT")) {
        std::string text = v;
        size_t pos = 0;
        long long n = 0;
        if (!parse_int(text, pos, n, 86400) || pos != text.size())
            return bad("W32_TIMEOUT", "expected whole seconds from 0 to 86400, got " + quoted(text));
        s.timeout_seconds = static_cast<int>(n);
    }
    if (const char* v = get("W32_STRICT")) {
        if (std::strcmp(v, "0") != 0 && std::strcmp(v, "1") != 0)
            return bad("W32_STRICT", std::string("expected 0 or 1, got ") + quoted(v));
        s.strict = v[0] == '1';
    }
    if (const char* v = get("W32_SCALE")) {
        if (std::strcmp(v, "fit") != 0 && std::strcmp(v, "integer") != 0 && std::strcmp(v, "stretch") != 0)
            return bad("W32_SCALE", std::string("expected fit, integer or stretch, got ") + quoted(v));
        s.scale = v;
    }
    if (const char* v = get("W32_FILTER")) {
        if (std::strcmp(v, "nearest") != 0 && std::strcmp(v, "linear") != 0)
            return bad("W32_FILTER", std::string("expected nearest or linear, got ") + quoted(v));
        s.filter = v;
    }
    if (const char* v = get("W32_MAXFPS")) {
        std::string text = v;
        size_t pos = 0;
        long long n = 0;
        if (!parse_int(text, pos, n, 1000) || pos != text.size())
            return bad("W32_MAXFPS", "expected frames per second from 0 to 1000, got " + quoted(text));
        s.max_fps = static_cast<int>(n);
    }
    if (const char* v = get("W32_IDLE_WAIT")) {
        if (std::strcmp(v, "0") != 0 && std::strcmp(v, "1") != 0)
            return bad("W32_IDLE_WAIT", std::string("expected 0 or 1, got ") + quoted(v));
        s.idle_wait = v[0] == '1';
    }
    if (const char* v = get("W32_RECORD"))
        s.record = v;
    mutable_settings() = s;
    return true;
}

const Settings& settings() { return mutable_settings(); }

void replace_settings(const Settings& s) { mutable_settings() = s; }

}
