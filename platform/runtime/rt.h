// Process-wide state of the platform: settings, the call trace, injected faults, the last
// error, live objects and the leak report, handle tables. Every module builds on this.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// ---------------------------------------------------------------------------------------
// Settings, read once from the environment (W32_*); tests may replace them.

struct DisplayMode {
    int width = 800;
    int height = 600;
    int bits = 32;
};

struct FaultSpec {
    std::string name; // as in the trace: "CreateWindowExA", "IDirectDraw2::CreateSurface"
    int occurrence;   // 0: every call; N: the Nth call only
};

struct Settings {
    std::string host;        // "headless" or "sdl"
    bool host_given = false; // W32_HOST was set, so no display is not worth a remark
    DisplayMode display;
    std::string script;      // path, empty when none
    std::string trace;       // path, "-" for stderr, empty when off
    std::vector<std::string> trace_filter; // W32_TRACE_FILTER patterns, empty: every call
    std::vector<FaultSpec> faults;
    int timeout_seconds = 0; // 0: none
    bool timeout_given = false;
    bool strict = false;
    bool debug_output = false; // OutputDebugStringA also to standard error
    // Settings of the window host.
    std::string scale = "fit";    // fit, integer, stretch
    std::string filter = "nearest";
    std::string fullscreen = "follow"; // follow the program's own display modes, or never
    int max_fps = -1;        // -1: the display's refresh rate; 0: unpaced
    bool idle_wait = true;
    std::string record;
    std::string present_log; // window host: one line per picture shown
};

// Parsers of single settings, shared by the environment reader and the fuzz targets.
// Each returns false and sets `error` to one line naming what was expected.
bool parse_display_mode(const std::string& text, DisplayMode& mode, std::string& error);
bool parse_faults(const std::string& text, std::vector<FaultSpec>& faults, std::string& error);

// Outside input (a setting's value, a script line) as it goes into a one-line message: in
// single quotes, at most 80 bytes of it, every byte outside printable ASCII and the backslash
// written as \xNN, and "..." after the quote when it was cut. A megabyte of junk is then
// still one short line that a terminal shows as it is.
std::string quote_input(const std::string& text);

// Reads every W32_* variable; on a malformed one prints "w32: W32_NAME: ..." and returns false.
bool load_settings_from_environment();
namespace detail {
extern const Settings* the_settings; // set as they are first made
const Settings& first_settings();
}
// Asked for on every frame's path, so the usual case is kept in line.
inline const Settings& settings()
{
    const Settings* s = detail::the_settings;
    return s ? *s : detail::first_settings();
}
void replace_settings(const Settings& settings); // tests
// The window host could not start: the run goes on headless, under the headless timeout
// unless W32_TIMEOUT chose one.
void fall_back_to_headless();

// ---------------------------------------------------------------------------------------
// Code page 1252, the 8-bit text of the API. The five bytes it leaves undefined (0x81, 0x8D,
// 0x8F, 0x90 and 0x9D) stand for the characters of the same numbers.

char32_t cp1252_to_unicode(unsigned char c);
// The byte that stands for `c`, or -1 when the code page has none.
int cp1252_from_unicode(char32_t c);
// `length` bytes of text as UTF-8; empty for a null text.
std::string cp1252_to_utf8(const char* text, size_t length);
// Appends the character `c` as UTF-8.
void append_utf8(std::string& out, char32_t c);

// ---------------------------------------------------------------------------------------
// The last error of the thread.

void set_last_error(DWORD error);
DWORD last_error();

// ---------------------------------------------------------------------------------------
// Live objects: every COM object, GDI object and window registers itself, so that it has a
// stable short name in the trace ("surface#3") and shows in the leak report until it goes.

// Registers `object` under the next name of its kind and returns that name.
const std::string& register_object(const void* object, const char* kind,
                                   std::function<std::string()> describe = {});
void unregister_object(const void* object);
// The name given at registration, or an empty string.
const std::string& object_name(const void* object);
// Lines "w32: leak: ..." for everything still registered; returns how many.
int report_leaks();
// Forget every object and restart the name counters (tests).
void reset_objects();

// A misuse that W32_STRICT=1 turns into a non-zero exit code: a double release, a call through
// a released interface. Always reported on standard error.
void strict_violation(const std::string& what);
int strict_violations();

// ---------------------------------------------------------------------------------------
// Handles are keys into typed tables, never pointers: a value holds the table's kind, a
// generation and a slot, so a stale or foreign handle is recognised.

enum class HandleKind : uint8_t { Window = 1, Dc, Bitmap, Brush, Pen, Font, Menu, Region, Palette, Cursor, Icon };

const char* handle_kind_name(HandleKind kind); // "hwnd", "hdc", ...
HandleKind kind_of_handle(const void* handle);  // 0-kind for values that are no handle of ours
int slot_of_handle(const void* handle);

template <class T>
class HandleTable {
public:
    explicit HandleTable(HandleKind kind) : m_kind(kind) {}

    // Stores the object and returns its handle as a pointer-shaped value.
    void* add(T* object)
    {
        for (size_t i = 0; i < m_slots.size(); ++i)
            if (!m_slots[i].object)
                return fill(i, object);
        m_slots.push_back({});
        return fill(m_slots.size() - 1, object);
    }
    T* find(const void* handle) const
    {
        uintptr_t value = reinterpret_cast<uintptr_t>(handle);
        if (uint64_t(value) >> 32 || ((value >> 24) & 0x7F) != static_cast<uintptr_t>(m_kind))
            return nullptr;
        size_t slot = (value & 0xFFFF);
        if (slot == 0 || slot > m_slots.size())
            return nullptr;
        const Slot& s = m_slots[slot - 1];
        return s.generation == ((value >> 16) & 0xFF) ? s.object : nullptr;
    }
    void remove(const void* handle)
    {
        if (!find(handle))
            return;
        Slot& s = m_slots[(reinterpret_cast<uintptr_t>(handle) & 0xFFFF) - 1];
        s.object = nullptr;
        s.generation = (s.generation + 1) & 0xFF;
    }
    template <class F>
    void for_each(F f) const
    {
        for (const Slot& s : m_slots)
            if (s.object)
                f(s.object);
    }

private:
    struct Slot {
        T* object = nullptr;
        uintptr_t generation = 1;
    };
    void* fill(size_t index, T* object)
    {
        m_slots[index].object = object;
        uintptr_t value = (static_cast<uintptr_t>(m_kind) << 24) | (m_slots[index].generation << 16) | (index + 1);
        return reinterpret_cast<void*>(value);
    }
    HandleKind m_kind;
    std::vector<Slot> m_slots;
};

// ---------------------------------------------------------------------------------------
// The call trace. Every exported function opens a CallTrace; only calls the program makes are
// traced and counted for faults: calls the platform makes to itself are nested inside
// another traced call and stay silent, and ProgramCall marks the places where the platform
// calls back into the program (window procedures, dialog procedures, enumeration callbacks),
// inside which the program's calls are traced again.

struct Hex {
    uint64_t value;
};
struct Dec {
    int64_t value;
};
struct Text {
    const char* text; // NUL-terminated code page 1252, or NULL
    int length = -1;  // -1: up to the NUL
};
struct ResourceName {
    const char* name; // MAKEINTRESOURCE value or string
};
struct Raw {
    std::string text; // already formatted
};

void format_arg(std::string& out, int value);
void format_arg(std::string& out, unsigned value); // hexadecimal: DWORD and UINT are flags far more often than counts
void format_arg(std::string& out, long value);
void format_arg(std::string& out, unsigned long value);
void format_arg(std::string& out, long long value);
void format_arg(std::string& out, unsigned long long value);
void format_arg(std::string& out, short value);
void format_arg(std::string& out, unsigned short value);
void format_arg(std::string& out, double value);
void format_arg(std::string& out, bool value);
void format_arg(std::string& out, const Hex& value);
void format_arg(std::string& out, const Dec& value);
void format_arg(std::string& out, const Text& value);
void format_arg(std::string& out, const ResourceName& value);
void format_arg(std::string& out, const Raw& value);
void format_arg(std::string& out, const char* text); // a quoted string
void format_arg(std::string& out, const void* pointer); // object name, NULL, or "&"
void format_arg(std::string& out, std::nullptr_t);
void format_arg(std::string& out, const RECT* rect);  // (l,t,r,b) or NULL
void format_arg(std::string& out, const RECT& rect);
void format_arg(std::string& out, const POINT& point);
void format_arg(std::string& out, const GUID* guid);  // {xxxxxxxx-...} or NULL
void format_arg(std::string& out, HWND handle);
void format_arg(std::string& out, HDC handle);
void format_arg(std::string& out, HBITMAP handle);
void format_arg(std::string& out, HBRUSH handle);
void format_arg(std::string& out, HFONT handle);
void format_arg(std::string& out, HPEN handle);
void format_arg(std::string& out, HMENU handle);
void format_arg(std::string& out, HICON handle);
void format_arg(std::string& out, HINSTANCE handle);
void format_arg(std::string& out, HRGN handle);
void format_arg(std::string& out, HPALETTE handle);
std::string format_hresult(HRESULT hr); // DD_OK, DDERR_SURFACELOST or 0x........

// The names W32_FAULTS accepts: calls whose implementation can be made to fail.
bool can_fail(std::string_view name);
std::vector<std::string_view> calls_that_can_fail();

bool trace_enabled();
// W32_TRACE_FILTER: shell patterns on call names, "!pattern" to leave out. Calls are written
// when they match a pattern that keeps (or none keeps) and none that leaves out. False, with
// `error` set, for a malformed list.
bool parse_trace_filter(const std::string& text, std::vector<std::string>& patterns, std::string& error);
void set_trace_filter(const std::vector<std::string>& patterns);
bool trace_filter_passes(const char* name);
// True while the program, not the platform, is the caller of the function being entered.
bool program_is_calling();

namespace detail {

// How many calls of the platform are under way: 0 while the program's own code runs.
extern int call_depth;

// Whether a trace is being written or captured at all; which calls it shows is asked only then.
extern bool tracing;
bool shows_call(const char* name);

// Every call of the program counts itself, so the counters of the names seen last are kept
// where a call finds its own with a comparison or two, by the address of its name literal:
// two ways to a set, as a frame's few names may well share one.
struct RecentName {
    const char* name;
    int* counter;
};
constexpr size_t k_recent_sets = 128;
inline size_t recent_set(const char* name)
{
    uintptr_t p = reinterpret_cast<uintptr_t>(name);
    return ((p >> 3) ^ (p >> 12)) % k_recent_sets * 2;
}
extern RecentName recent_names[2 * k_recent_sets];
// Whether any fault is asked for: most runs ask for none.
extern bool any_fault;
int* counter_for(const char* name);
bool fault_wanted(const char* name, int occurrence);
inline int* recent_counter(const char* name)
{
    RecentName* set = &recent_names[recent_set(name)];
    if (set[0].name == name)
        return set[0].counter;
    if (set[1].name == name)
        return set[1].counter;
    return counter_for(name);
}

// The names last checked against the list of calls that can fail, in sets of two alike.
extern const char* recent_checked[2 * k_recent_sets];
void check_can_fail(const char* name);
inline bool can_fail_checked(const char* name)
{
    const char* const* set = &recent_checked[recent_set(name)];
    return set[0] == name || set[1] == name;
}

}

// Counts a call the program made and answers whether a fault was asked for this occurrence
// of it.
inline bool count_program_call(const char* name)
{
    int n = ++*detail::recent_counter(name);
    return detail::any_fault && detail::fault_wanted(name, n);
}

// Every call of the API goes through one of these, so the part every call pays (the call's
// depth, and for a call of the program its counter and fault switch) is kept in line here.
class CallTrace {
public:
    template <class... Args>
    CallTrace(const char* name, const Args&... args) : m_name(name)
    {
        m_traced = detail::call_depth++ == 0;
        if (m_traced) {
            if (detail::tracing) [[unlikely]]
                open_line(args...);
            m_fault = count_program_call(name);
        }
    }
    CallTrace(const CallTrace&) = delete;
    CallTrace& operator=(const CallTrace&) = delete;
    ~CallTrace()
    {
        --detail::call_depth;
        if (m_line) [[unlikely]]
            close_line();
    }

    // Records the result and returns it unchanged.
    template <class T>
    T result(T value)
    {
        if (m_line) [[unlikely]]
            finish_with(value);
        return value;
    }
    HRESULT hresult(HRESULT value)
    {
        if (m_line) [[unlikely]]
            finish_hresult(value);
        return value;
    }
    // Sets the last error and records the result.
    template <class T>
    T fail(T value, DWORD error)
    {
        set_last_error(error);
        return result(value);
    }
    void finish_void();
    // True when W32_FAULTS names this call (and this occurrence of it); the call then takes
    // its documented failure, and the trace line is marked.
    bool fault_requested()
    {
        if (!detail::can_fail_checked(m_name)) [[unlikely]]
            detail::check_can_fail(m_name);
        m_fault_taken = m_fault;
        return m_fault;
    }
    bool traced() const { return m_traced; }

private:
    // The line is made only while a trace shows this call, out of the way of every call's
    // own code.
    template <class... Args>
    [[gnu::noinline, gnu::cold]] void open_line(const Args&... args)
    {
        if (!detail::shows_call(m_name))
            return;
        m_line = new_line();
        *m_line += m_name;
        *m_line += '(';
        [[maybe_unused]] bool first = true;
        ((append_separator(first), format_arg(*m_line, args)), ...);
        *m_line += ')';
    }
    static std::string* new_line();
    void close_line();
    void finish_hresult(HRESULT value);
    void append_separator(bool& first)
    {
        if (!first)
            *m_line += ',';
        first = false;
    }
    template <class T>
    [[gnu::noinline, gnu::cold]] void finish_with(const T& value)
    {
        *m_line += " = ";
        format_arg(*m_line, value);
        emit();
    }
    void emit();

    const char* m_name;
    std::string* m_line = nullptr; // while the trace shows this call: its line so far
    bool m_traced = false;
    bool m_fault = false;
    bool m_fault_taken = false;
    bool m_done = false;
};

// Placed around every call from the platform into program code.
class ProgramCall {
public:
    ProgramCall();
    ~ProgramCall();
    ProgramCall(const ProgramCall&) = delete;
    ProgramCall& operator=(const ProgramCall&) = delete;

private:
    int m_saved_depth;
};

// A fault by name for internal steps that are not API calls ("alloc" in the platform);
// counted on every call, whoever the caller.
bool internal_fault(const char* name);

// Counters of program calls by name, for tests and the fault sweep.
int calls_made(const std::string& name);
void reset_trace_counters();

// Appends a line of its own to the trace (the settings echo, host notes).
void trace_note(const std::string& line);

// ---------------------------------------------------------------------------------------
// Process lifetime.

// Called by main() before WinMain: installs the timeout, opens the trace, prints the settings
// echo. The leak report runs at process exit, after the program's static objects are gone.
void start_process();
// Ends the run at once with this exit code (timeouts, failed script commands).
[[noreturn]] void abort_run(int exit_code, const std::string& message);
// The running executable: its full path, and the last part of it. The platform names what
// it shows after the program through these, never after a program it knows.
const std::string& executable_path();
std::string executable_name();

// SIGINT, SIGTERM and SIGHUP end the run as the window's close button does: the first asks
// the pump, through take_close_request(), to close the top-level window, and the exit code
// is then 128 + the signal however the program ends; a second one ends the run at once.
// take_close_request() answers the signal once, 0 when none is waiting.
int take_close_request();
bool close_request_waiting(); // for hosts that wait: stop waiting and let the pump answer it
// For a request with no window to close: ends the run now, files finished, with 128 + signal.
[[noreturn]] void end_for_signal();

// Marks where a modal loop (a menu, a dialog box) waits for its next message, so that a host
// asked to wait for frames there can tell that the program's own loop is not running.
class ModalWait {
public:
    explicit ModalWait(const char* what);
    ~ModalWait();
    ModalWait(const ModalWait&) = delete;
    ModalWait& operator=(const ModalWait&) = delete;

private:
    const char* m_saved;
};
// "a menu", "a dialog box", or null outside modal loops.
const char* modal_wait();

}

namespace rt {
// Modules register how to bring their state back to start (tests); run in registration order.
void add_reset_hook(std::function<void()> hook);
void run_reset_hooks();
// Trace capture for tests.
void set_trace_capture(std::vector<std::string>* lines);
void add_fault(const FaultSpec& fault);
void clear_faults();
}
