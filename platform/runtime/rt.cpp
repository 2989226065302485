// The trace, faults, last error, live objects and handle naming shared by every module.
#include "runtime/rt.h"

#include "w32/host.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unistd.h>
#include <unordered_map>

namespace rt {

namespace {

// Everything here is allocated once and never freed: objects released by the program's
// static destructors after WinMain has returned must still find the tables.
struct State {
    // One value for the whole process, not one for each thread.
    DWORD last_error = 0;

    // What is known of a registered object. The order field lets report_leaks list objects in the
    // order they were registered.
    struct Live {
        std::string name;
        std::function<std::string()> describe;
        uint64_t order;
    };
    std::unordered_map<const void*, Live> live;
    // The last number given out for each kind; it does not go down when objects are released.
    std::map<std::string, int> next_number;
    uint64_t next_order = 0;
    int violations = 0;

    // How many CallTrace scopes are open. At 0 the program itself is calling; above that, one
    // emulated call is being made from inside another and is neither traced nor counted.
    int depth = 0;
    // Null when no trace file is open. It can be stderr, which must not be closed.
    FILE* trace_file = nullptr;
    // Borrowed from whoever called set_trace_capture, and given the same lines as the trace file.
    std::vector<std::string>* capture = nullptr;

    // Call counters by name, found through the address of the name literal so that counting
    // a call allocates nothing once the name has been seen.
    std::map<std::string, int, std::less<>> counts;
    // Points into the nodes of counts, which stay put as the map grows, so entries of counts must
    // not be erased.
    std::unordered_map<const char*, int*> count_by_literal;

    // The base is the count already reached when the fault was added; occurrences are numbered
    // after it.
    struct ActiveFault {
        FaultSpec wanted;
        int base;
    };
    std::vector<ActiveFault> faults;
    // Counts for internal_fault alone, so they do not mix with the program's own calls.
    std::map<std::string, int, std::less<>> internal_counts;

    std::vector<std::function<void()>> reset_hooks;
    // Set by start_process. Until then at_exit does nothing, so a process that ends before
    // start-up completes writes no report.
    bool started = false;
};

State& state()
{
    static State* s_state = new State();
    return *s_state;
}

// Gives object_name something to refer to when it finds no object, and still exists while static
// destructors run.
const std::string& empty_string()
{
    static const std::string* s_empty = new std::string();
    return *s_empty;
}

// Finds the counter by the literal's address, and on first sight by its text, so that equal names
// from different literals share one count.
int* counter_for(const char* name)
{
    State& s = state();
    auto found = s.count_by_literal.find(name);
    if (found != s.count_by_literal.end())
        return found->second;
    auto [it, inserted] = s.counts.try_emplace(name, 0);
    int* counter = &it->second;
    s.count_by_literal.emplace(name, counter);
    return counter;
}

// The longest result is "0x" and 16 digits, 19 bytes with the terminator.
void append_hex(std::string& out, uint64_t value)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(value));
    out += buffer;
}

// The longest result is the lowest 64-bit value, 20 characters with its sign, which fits with the
// terminator.
void append_dec(std::string& out, long long value)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%lld", value);
    out += buffer;
}

// Writes one to three bytes, enough for code points up to 0xFFFF; cp1252_to_unicode gives none
// above 0x2122. For example, 0x20AC becomes E2 82 AC.
void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A negative length means the text ends at its NUL. Otherwise exactly that many bytes are read,
// and a NUL among them is shown as \x00. Quotes, backslashes and control characters are escaped,
// so one argument cannot break the trace line in two.
void append_quoted(std::string& out, const char* text, int length)
{
    out += '"';
    for (int i = 0; length < 0 ? text[i] != '\0' : i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
            out += buffer;
        } else {
            // Everything else is taken as code page 1252, so the trace comes out as UTF-8.
            append_utf8(out, cp1252_to_unicode(c));
        }
    }
    out += '"';
}

// Prints a handle as its kind and slot, such as hdc#3, instead of its raw value. What does not
// decode as a handle is printed in hex.
void format_handle(std::string& out, const void* handle)
{
    if (!handle) {
        out += "NULL";
        return;
    }
    HandleKind kind = kind_of_handle(handle);
    if (static_cast<int>(kind) == 0) {
        append_hex(out, reinterpret_cast<uintptr_t>(handle));
        return;
    }
    out += handle_kind_name(kind);
    out += '#';
    append_dec(out, slot_of_handle(handle));
}

// The report at exit. The host shuts down before the leaks are listed, so objects it releases are
// not counted among them.
void at_exit()
{
    State& s = state();
    if (!s.started)
        return;
    host::current().shut_down();
    int leaks = report_leaks();
    if (s.trace_file) {
        std::fflush(s.trace_file);
        if (s.trace_file != stderr)
            std::fclose(s.trace_file);
        // Cleared so that later trace calls do not write to a closed file.
        s.trace_file = nullptr;
    }
    std::fflush(stderr);
    // An exit handler cannot change the exit code by returning, and calling exit again from one is
    // undefined, so _exit sets the code here.
    if (settings().strict && (leaks > 0 || s.violations > 0))
        _exit(3);
}

// Registered before any static object of the program is constructed, so that it runs after
// all of them are destroyed: g_DDHolder's destructor may still release objects.
__attribute__((constructor(101))) void register_exit_report() { std::atexit(at_exit); }

// Runs as a signal handler, where stdio may not be used, hence write and _exit. The length leaves
// out the terminating NUL.
void on_timeout(int)
{
    static const char message[] = "w32: the run did not end within W32_TIMEOUT; stopping it\n";
    ssize_t ignored = write(2, message, sizeof message - 1);
    (void)ignored;
    _exit(124);
}

}

// ---------------------------------------------------------------------------------------

namespace {

// 0x80..0x9F are where code page 1252 differs from Latin-1.
constexpr char16_t k_cp1252_high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}

// Only 0x80 to 0x9F need the table: 0x80 gives 0x20AC, while 0xE9 stays 0xE9. Bytes with no
// character of their own, such as 0x81, map to themselves.
char32_t cp1252_to_unicode(unsigned char c)
{
    if (c >= 0x80 && c < 0xA0)
        return k_cp1252_high[c - 0x80];
    return c;
}

// The reverse of cp1252_to_unicode, or -1 when the code page has no such character.
int cp1252_from_unicode(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c < 0x100))
        return static_cast<int>(c);
    // The position in the table gives the byte: 0x2122 is at index 25, so it becomes 0x99.
    for (int i = 0; i < 32; ++i)
        if (k_cp1252_high[i] == c)
            return 0x80 + i;
    return -1;
}

// Null text gives an empty string whatever the length. NULs inside the length are kept.
std::string cp1252_to_utf8(const char* text, size_t length)
{
    std::string out;
    if (!text)
        return out;
    // Only a lower bound, since one byte can grow to three.
    out.reserve(length);
    for (size_t i = 0; i < length; ++i)
        append_utf8(out, cp1252_to_unicode(static_cast<unsigned char>(text[i])));
    return out;
}

void set_last_error(DWORD error) { state().last_error = error; }
DWORD last_error() { return state().last_error; }

// Names an object by its kind and a number that starts at 1: the third of a kind ends in #3 even
// if the first two are gone. The reference returned lives in the map entry, so copy the name if it
// must outlast the object's registration.
const std::string& register_object(const void* object, const char* kind, std::function<std::string()> describe)
{
    State& s = state();
    int number = ++s.next_number[kind];
    std::string name = std::string(kind) + "#" + std::to_string(number);
    auto& entry = s.live[object];
    // Replaces whatever was registered at this address before, with a new name and place in the
    // order.
    entry = State::Live { std::move(name), std::move(describe), s.next_order++ };
    return entry.name;
}

void unregister_object(const void* object) { state().live.erase(object); }

// Empty when the address is not registered; the format_arg overload for plain pointers relies on
// that to tell objects from other pointers.
const std::string& object_name(const void* object)
{
    State& s = state();
    auto found = s.live.find(object);
    return found == s.live.end() ? empty_string() : found->second.name;
}

// Prints one line for each object still registered and returns their number, which at_exit uses
// for the strict exit code.
int report_leaks()
{
    State& s = state();
    std::vector<const State::Live*> entries;
    for (auto& [object, live] : s.live)
        entries.push_back(&live);
    // The unordered map has no useful order, so the entries are sorted by registration to keep the
    // report's order steady.
    std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->order < b->order; });
    for (const State::Live* live : entries) {
        std::string line = "w32: leak: " + live->name;
        if (live->describe)
            line += " " + live->describe();
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    return static_cast<int>(entries.size());
}

// Clears the records only; the objects themselves are not touched. Numbering starts again at 1.
void reset_objects()
{
    State& s = state();
    s.live.clear();
    s.next_number.clear();
    s.next_order = 0;
    s.violations = 0;
}

// Reports at once but lets the run continue; at_exit checks the total.
void strict_violation(const std::string& what)
{
    ++state().violations;
    std::fprintf(stderr, "w32: misuse: %s\n", what.c_str());
}

int strict_violations() { return state().violations; }

// ---------------------------------------------------------------------------------------

const char* handle_kind_name(HandleKind kind)
{
    switch (kind) {
    case HandleKind::Window: return "hwnd";
    case HandleKind::Dc: return "hdc";
    case HandleKind::Bitmap: return "hbitmap";
    case HandleKind::Brush: return "hbrush";
    case HandleKind::Pen: return "hpen";
    case HandleKind::Font: return "hfont";
    case HandleKind::Menu: return "hmenu";
    case HandleKind::Region: return "hrgn";
    case HandleKind::Palette: return "hpalette";
    case HandleKind::Cursor: return "hcursor";
    case HandleKind::Icon: return "hicon";
    }
    // Reached only by values outside the enumeration, such as the kind 0 that stands for "not a
    // handle".
    return "handle";
}

// Reads the kind from bits 24 to 30. Bit 31 is ignored by the mask. Kind 0 is returned for
// anything that cannot be a handle of these tables.
HandleKind kind_of_handle(const void* handle)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    if (value >> 32)
        return static_cast<HandleKind>(0);
    unsigned kind = (value >> 24) & 0x7F;
    // A kind outside the range from Window to Icon is refused, and so is slot 0.
    if (kind < static_cast<unsigned>(HandleKind::Window) || kind > static_cast<unsigned>(HandleKind::Icon)
        || (value & 0xFFFF) == 0)
        return static_cast<HandleKind>(0);
    return static_cast<HandleKind>(kind);
}

// The low 16 bits, meaningful only when kind_of_handle has given a kind other than 0.
int slot_of_handle(const void* handle) { return static_cast<int>(reinterpret_cast<uintptr_t>(handle) & 0xFFFF); }

// ---------------------------------------------------------------------------------------

void format_arg(std::string& out, int value) { append_dec(out, value); }
// Signed integers are printed in decimal and unsigned ones in hex, so the static type of an
// argument decides how it looks in the trace. The Hex and Dec wrappers choose explicitly.
void format_arg(std::string& out, unsigned value) { append_hex(out, value); }
void format_arg(std::string& out, long value) { append_dec(out, value); }
void format_arg(std::string& out, unsigned long value) { append_hex(out, value); }
void format_arg(std::string& out, long long value) { append_dec(out, value); }
void format_arg(std::string& out, unsigned long long value) { append_hex(out, value); }
void format_arg(std::string& out, short value) { append_dec(out, value); }
void format_arg(std::string& out, unsigned short value) { append_hex(out, value); }
// Without this overload a bool would be promoted to int and print as 1 or 0.
void format_arg(std::string& out, bool value) { out += value ? "TRUE" : "FALSE"; }
void format_arg(std::string& out, const Hex& value) { append_hex(out, value.value); }
void format_arg(std::string& out, const Dec& value) { append_dec(out, value.value); }
// Added as it stands, with no quotes or escapes.
void format_arg(std::string& out, const Raw& value) { out += value.text; }
// A bare nullptr would otherwise be ambiguous among the pointer and handle overloads.
void format_arg(std::string& out, std::nullptr_t) { out += "NULL"; }

// Six significant digits at most, so 0.1 prints as 0.1 and 10000000.0 as 1e+07.
void format_arg(std::string& out, double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    out += buffer;
}

void format_arg(std::string& out, const Text& value)
{
    if (!value.text)
        out += "NULL";
    else
        append_quoted(out, value.text, value.length);
}

// Needed so that strings do not fall to the const void* overload, which would print a name or &
// instead of the text.
void format_arg(std::string& out, const char* text) { format_arg(out, Text { text }); }

// A resource is named either by a string or by a small integer carried in the pointer. Null is
// tested first because IS_INTRESOURCE accepts it too and it would print as 0. An id of 101 prints
// as 101 and is not dereferenced.
void format_arg(std::string& out, const ResourceName& value)
{
    if (!value.name)
        out += "NULL";
    else if (IS_INTRESOURCE(value.name))
        append_dec(out, static_cast<long long>(reinterpret_cast<uintptr_t>(value.name)));
    else
        append_quoted(out, value.name, -1);
}

// Tries the registered name first, then the handle form. Any other pointer prints as a lone &,
// which keeps addresses that can differ from run to run out of the trace.
void format_arg(std::string& out, const void* pointer)
{
    if (!pointer) {
        out += "NULL";
        return;
    }
    const std::string& name = object_name(pointer);
    if (!name.empty())
        out += name;
    else if (static_cast<int>(kind_of_handle(pointer)) != 0)
        format_handle(out, pointer);
    else
        out += '&';
}

// Prints the four edges, not a position and size: left 10, top 20, width 30 and height 40 appear
// as (10,20,40,60).
void format_arg(std::string& out, const RECT& r)
{
    out += '(';
    append_dec(out, r.left);
    out += ',';
    append_dec(out, r.top);
    out += ',';
    append_dec(out, r.right);
    out += ',';
    append_dec(out, r.bottom);
    out += ')';
}

// Without this overload a rectangle's pointer would print as & through const void*.
void format_arg(std::string& out, const RECT* rect)
{
    if (!rect)
        out += "NULL";
    else
        format_arg(out, *rect);
}

void format_arg(std::string& out, const POINT& point)
{
    out += '(';
    append_dec(out, point.x);
    out += ',';
    append_dec(out, point.y);
    out += ')';
}

// The registry form, 38 characters with its braces.
void format_arg(std::string& out, const GUID* guid)
{
    if (!guid) {
        out += "NULL";
        return;
    }
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid->Data1,
                  guid->Data2, guid->Data3, guid->Data4[0], guid->Data4[1], guid->Data4[2], guid->Data4[3],
                  guid->Data4[4], guid->Data4[5], guid->Data4[6], guid->Data4[7]);
    out += buffer;
}

// The typed handles skip the object registry and go straight to kind and slot.
void format_arg(std::string& out, HWND handle) { format_handle(out, handle); }
void format_arg(std::string& out, HDC handle) { format_handle(out, handle); }
void format_arg(std::string& out, HBITMAP handle) { format_handle(out, handle); }
void format_arg(std::string& out, HBRUSH handle) { format_handle(out, handle); }
void format_arg(std::string& out, HFONT handle) { format_handle(out, handle); }
void format_arg(std::string& out, HPEN handle) { format_handle(out, handle); }
void format_arg(std::string& out, HMENU handle) { format_handle(out, handle); }
void format_arg(std::string& out, HICON handle) { format_handle(out, handle); }
void format_arg(std::string& out, HRGN handle) { format_handle(out, handle); }
void format_arg(std::string& out, HPALETTE handle) { format_handle(out, handle); }
// An instance is not a table handle, so its value is printed in hex without decoding; the one main
// passes to WinMain prints as 0x400000.
void format_arg(std::string& out, HINSTANCE handle)
{
    if (!handle)
        out += "NULL";
    else
        append_hex(out, reinterpret_cast<uintptr_t>(handle));
}

// Gives the symbolic name of a result, or its hex value when the table does not have it.
std::string format_hresult(HRESULT hr)
{
    struct Name {
        unsigned code;
        const char* name;
    };
    static const Name names[] = {
        { 0x00000000u, "DD_OK" },
        { 0x00000001u, "S_FALSE" },
        { 0x80004001u, "DDERR_UNSUPPORTED" },
        { 0x80004002u, "E_NOINTERFACE" },
        { 0x80004003u, "E_POINTER" },
        { 0x80004005u, "DDERR_GENERIC" },
        { 0x80040110u, "CLASS_E_NOAGGREGATION" },
        { 0x800401F0u, "DDERR_NOTINITIALIZED" },
        { 0x8007000Eu, "DDERR_OUTOFMEMORY" },
        { 0x80070057u, "DDERR_INVALIDPARAMS" },
        { 0x88760005u, "DDERR_ALREADYINITIALIZED" },
        { 0x88760064u, "DDERR_INVALIDCAPS" },
        { 0x8876006Eu, "DDERR_INVALIDCLIPLIST" },
        { 0x88760078u, "DDERR_INVALIDMODE" },
        { 0x88760082u, "DDERR_INVALIDOBJECT" },
        { 0x88760091u, "DDERR_INVALIDPIXELFORMAT" },
        { 0x88760096u, "DDERR_INVALIDRECT" },
        { 0x887600A0u, "DDERR_LOCKEDSURFACES" },
        { 0x887600CDu, "DDERR_NOCLIPLIST" },
        { 0x887600D4u, "DDERR_NOCOOPERATIVELEVELSET" },
        { 0x887600D7u, "DDERR_NOCOLORKEY" },
        { 0x887600DCu, "DDERR_NOCOLORKEYHW" },
        { 0x887600E1u, "DDERR_NOEXCLUSIVEMODE" },
        { 0x887600FFu, "DDERR_NOTFOUND" },
        { 0x88760118u, "DDERR_NORASTEROPHW" },
        { 0x8876017Cu, "DDERR_OUTOFVIDEOMEMORY" },
        { 0x88760190u, "DDERR_COLORKEYNOTSET" },
        { 0x887601AEu, "DDERR_SURFACEBUSY" },
        { 0x887601C2u, "DDERR_SURFACELOST" },
        { 0x887601CCu, "DDERR_SURFACENOTATTACHED" },
        { 0x887601E0u, "DDERR_TOOBIGSIZE" },
        { 0x887601FEu, "DDERR_UNSUPPORTEDFORMAT" },
        { 0x8876021Cu, "DDERR_WASSTILLDRAWING" },
        { 0x88760231u, "DDERR_INVALIDDIRECTDRAWGUID" },
        { 0x88760232u, "DDERR_DIRECTDRAWALREADYCREATED" },
        { 0x88760233u, "DDERR_NODIRECTDRAWHW" },
        { 0x88760234u, "DDERR_PRIMARYSURFACEALREADYEXISTS" },
        { 0x88760236u, "DDERR_REGIONTOOSMALL" },
        { 0x88760237u, "DDERR_CLIPPERISUSINGHWND" },
        { 0x88760238u, "DDERR_NOCLIPPERATTACHED" },
        { 0x88760239u, "DDERR_NOHWND" },
        { 0x8876023Bu, "DDERR_HWNDALREADYSET" },
        { 0x8876023Cu, "DDERR_NOPALETTEATTACHED" },
        { 0x8876023Eu, "DDERR_BLTFASTCANTCLIP" },
        { 0x88760244u, "DDERR_NOTAOVERLAYSURFACE" },
        { 0x88760245u, "DDERR_EXCLUSIVEMODEALREADYSET" },
        { 0x88760246u, "DDERR_NOTFLIPPABLE" },
        { 0x88760248u, "DDERR_NOTLOCKED" },
        { 0x88760249u, "DDERR_CANTCREATEDC" },
        { 0x8876024Au, "DDERR_NODC" },
        { 0x8876024Bu, "DDERR_WRONGMODE" },
        { 0x8876024Cu, "DDERR_IMPLICITLYCREATED" },
        { 0x8876024Du, "DDERR_NOTPALETTIZED" },
        { 0x8876024Eu, "DDERR_UNSUPPORTEDMODE" },
        { 0x8876026Cu, "DDERR_DCALREADYCREATED" },
    };
    for (const Name& n : names)
        if (n.code == static_cast<unsigned>(hr))
            return n.name;
    std::string out;
    // HRESULT is signed; without the cast a failure code would be sign-extended to 64 bits and
    // print with eight extra f digits.
    append_hex(out, static_cast<unsigned>(hr));
    return out;
}

// ---------------------------------------------------------------------------------------

bool trace_enabled()
{
    // Either destination is enough.
    const State& s = state();
    return s.trace_file || s.capture;
}

bool program_is_calling() { return state().depth == 0; }

// Marks the start of a call. Only the outermost one is traced, counted and open to the faults
// checked here.
void CallTrace::enter()
{
    State& s = state();
    m_traced = s.depth == 0;
    // Raised for nested calls too, since the destructor lowers it for each of them.
    ++s.depth;
    if (!m_traced)
        return;
    // Counted even when nothing is being traced, because faults and calls_made depend on the
    // number. With base 3 and occurrence 2, the fifth call gets the fault.
    int n = ++*counter_for(m_name);
    for (const State::ActiveFault& fault : s.faults)
        if (fault.wanted.name == m_name && (fault.wanted.occurrence == 0 || fault.wanted.occurrence == n - fault.base))
            m_fault = true;
}

// Lowers the depth that enter raised, and writes the line if neither hresult nor finish_void has
// done so, as when a call returns early.
CallTrace::~CallTrace()
{
    --state().depth;
    if (m_traced && !m_done && trace_enabled())
        emit();
}

// Adds the result to the line and writes it. The value comes back unchanged, so a call can return
// through this.
HRESULT CallTrace::hresult(HRESULT value)
{
    if (m_traced && trace_enabled()) {
        m_line += " = ";
        m_line += format_hresult(value);
        emit();
    }
    return value;
}

void CallTrace::finish_void()
{
    if (m_traced && trace_enabled())
        emit();
}

// Writes the line once: the flag stops the destructor from repeating what hresult or finish_void
// wrote. The fault mark goes last, after any result.
void CallTrace::emit()
{
    if (m_done)
        return;
    m_done = true;
    if (m_fault)
        m_line += " [fault]";
    State& s = state();
    if (s.trace_file) {
        std::fputs(m_line.c_str(), s.trace_file);
        std::fputc('\n', s.trace_file);
    }
    if (s.capture)
        s.capture->push_back(m_line);
}

// While one of these lives, the depth is 0, so calls made inside it count as the program's own,
// even though an emulated call is still on the stack. Restoring the saved depth lets these scopes
// nest.
ProgramCall::ProgramCall() : m_saved_depth(state().depth) { state().depth = 0; }
ProgramCall::~ProgramCall() { state().depth = m_saved_depth; }

// Asked by name, without a CallTrace. It keeps its own count, which moves only while some fault is
// set.
bool internal_fault(const char* name)
{
    State& s = state();
    if (s.faults.empty())
        return false;
    int n = ++s.internal_counts[name];
    for (const State::ActiveFault& fault : s.faults)
        if (fault.wanted.name == name && (fault.wanted.occurrence == 0 || fault.wanted.occurrence == n - fault.base))
            return true;
    return false;
}

// Gives 0 for a name not counted yet, without adding it.
int calls_made(const std::string& name)
{
    State& s = state();
    auto found = s.counts.find(name);
    return found == s.counts.end() ? 0 : found->second;
}

// The counters stay in place because count_by_literal holds pointers to them; only their values
// return to 0.
void reset_trace_counters()
{
    State& s = state();
    for (auto& [name, count] : s.counts)
        count = 0;
    s.internal_counts.clear();
}

// Writes to the same places as a traced call, but whatever the depth.
void trace_note(const std::string& line)
{
    State& s = state();
    if (s.trace_file) {
        std::fputs(line.c_str(), s.trace_file);
        std::fputc('\n', s.trace_file);
    }
    if (s.capture)
        s.capture->push_back(line);
}

// Null ends the capture. The vector is not copied, so it must stay alive until then.
void set_trace_capture(std::vector<std::string>* lines) { state().capture = lines; }

// Records how far the name has been counted, taking the larger of the two counts, so that
// occurrence 1 means the next call and not the first of the run.
void add_fault(const FaultSpec& fault)
{
    State& s = state();
    auto found = s.counts.find(fault.name);
    int base = found == s.counts.end() ? 0 : found->second;
    auto internal = s.internal_counts.find(fault.name);
    if (internal != s.internal_counts.end())
        base = std::max(base, internal->second);
    s.faults.push_back({ fault, base });
}

void clear_faults() { state().faults.clear(); }

void add_reset_hook(std::function<void()> hook) { state().reset_hooks.push_back(std::move(hook)); }

void run_reset_hooks()
{
    // A hook may register another while the hooks run, which would move the vector.
    auto& hooks = state().reset_hooks;
    // The size is read again on each turn, so a hook registered during the loop still runs in this
    // pass.
    for (size_t i = 0; i < hooks.size(); ++i) {
        auto hook = hooks[i];
        hook();
    }
}

// ---------------------------------------------------------------------------------------

void start_process()
{
    // Prepares the run before WinMain: faults, then the trace and its header line, then the
    // timeout.
    State& s = state();
    s.started = true;
    const Settings& cfg = settings();
    for (const FaultSpec& fault : cfg.faults)
        add_fault(fault);
    if (!cfg.trace.empty()) {
        // A trace named - goes to standard error.
        s.trace_file = cfg.trace == "-" ? stderr : std::fopen(cfg.trace.c_str(), "w");
        if (!s.trace_file)
            abort_run(2, "w32: W32_TRACE: cannot write '" + cfg.trace + "': " + std::strerror(errno));
        // Fully buffered with 64 KiB, so lines reach the file only when the buffer fills or is
        // flushed; abort_run and at_exit flush it.
        std::setvbuf(s.trace_file, nullptr, _IOFBF, 1 << 16);
    }
    // The header records the settings in force, for example display=800x600x32 and script=- when
    // there is no script.
    std::string echo = "# w32 host=" + cfg.host + " display=" + std::to_string(cfg.display.width) + "x"
        + std::to_string(cfg.display.height) + "x" + std::to_string(cfg.display.bits)
        + " script=" + (cfg.script.empty() ? "-" : cfg.script) + " faults=";
    for (size_t i = 0; i < cfg.faults.size(); ++i) {
        if (i)
            echo += ',';
        echo += cfg.faults[i].name;
        // Occurrence 0 means each call, so the name stands alone, in the same form as W32_FAULTS
        // takes: BitBlt or BitBlt#2.
        if (cfg.faults[i].occurrence)
            echo += "#" + std::to_string(cfg.faults[i].occurrence);
    }
    if (cfg.faults.empty())
        echo += '-';
    echo += " timeout=" + std::to_string(cfg.timeout_seconds) + " strict=" + (cfg.strict ? "1" : "0");
    trace_note(echo);
    // A timeout of 0 sets no alarm, and the run has no time limit.
    if (cfg.timeout_seconds > 0) {
        std::signal(SIGALRM, on_timeout);
        alarm(static_cast<unsigned>(cfg.timeout_seconds));
    }
}

// Ends the process without exit handlers or static destructors, so there is no leak report and the
// streams must be flushed here first. An empty message prints nothing.
void abort_run(int exit_code, const std::string& message)
{
    State& s = state();
    if (!message.empty())
        std::fprintf(stderr, "%s\n", message.c_str());
    if (s.trace_file)
        std::fflush(s.trace_file);
    std::fflush(stderr);
    _exit(exit_code);
}

}
