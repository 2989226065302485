// The few kernel calls a windowed program makes: the last error, its module, time, and its
// resources.
#include "runtime/display.h"
#include "runtime/rt.h"
#include "user32/window.h"
#include "w32/resources.h"

#include <mmsystem.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace user32 {

// The instance a 32-bit program is loaded at, as the start-up code hands it to WinMain.
HINSTANCE program_instance() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x00400000)); }

}

namespace {

const w32::ResourceEntry* entry_of(HRSRC resource)
{
    const w32::ResourceTable& table = w32::g_resource_table;
    auto* entry = reinterpret_cast<const w32::ResourceEntry*>(resource);
    for (unsigned i = 0; table.entries && i < table.count; ++i)
        if (entry == &table.entries[i])
            return entry;
    return nullptr;
}

template <class Call>
HRSRC find(Call& call, LPCSTR type, LPCSTR name, WORD language)
{
    // Types are numbered: the program's script holds the system's types only.
    w32::ResourceKey type_key, key;
    if (!w32::resource_key(type, type_key) || type_key.name)
        return call.fail(HRSRC(nullptr), ERROR_RESOURCE_TYPE_NOT_FOUND);
    unsigned short type_number = type_key.id;
    const w32::ResourceTable& table = w32::g_resource_table;
    bool type_found = false;
    for (unsigned i = 0; table.entries && i < table.count; ++i)
        type_found |= table.entries[i].type == type_number;
    if (!type_found)
        return call.fail(HRSRC(nullptr), ERROR_RESOURCE_TYPE_NOT_FOUND);
    if (!w32::resource_key(name, key))
        return call.fail(HRSRC(nullptr), ERROR_RESOURCE_NAME_NOT_FOUND);
    const w32::ResourceEntry* entry = w32::find_resource(type_number, key, language);
    if (!entry)
        return call.fail(HRSRC(nullptr), ERROR_RESOURCE_NAME_NOT_FOUND);
    return call.result(reinterpret_cast<HRSRC>(const_cast<w32::ResourceEntry*>(entry)));
}

}

void WINAPI SetLastError(DWORD error)
{
    rt::CallTrace call("SetLastError", error);
    rt::set_last_error(error);
    call.finish_void();
}

DWORD WINAPI GetLastError(void)
{
    rt::CallTrace call("GetLastError");
    return call.result(rt::last_error());
}

// No debugger listens; the trace shows what was said, and W32_DEBUGOUT=1 prints it too.
void WINAPI OutputDebugStringA(LPCSTR text)
{
    rt::CallTrace call("OutputDebugStringA", rt::Text { text });
    if (text && rt::settings().debug_output) {
        std::string utf8 = rt::cp1252_to_utf8(text, strlen(text));
        std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    }
    call.finish_void();
}

namespace {

// The one module is the running executable. A name without an extension means a DLL, as
// the system reads it, unless a final dot says it has none; an executable built here has no
// extension, so the name it would have on the system, with ".exe", is its name as well.
bool names_the_executable(const char* name)
{
    const std::string& path = rt::executable_path();
    const std::string file = rt::executable_name();
    std::string asked = name;
    if (!asked.empty() && asked.back() == '.')
        asked.pop_back();
    for (const std::string& known : { path, file, file + ".exe" })
        if (strcasecmp(asked.c_str(), known.c_str()) == 0)
            return true;
    return false;
}

}

HMODULE WINAPI GetModuleHandleA(LPCSTR name)
{
    rt::CallTrace call("GetModuleHandleA", rt::Text { name });

    if (!name || names_the_executable(name))
        return call.result(user32::program_instance());
    return call.fail(HMODULE(nullptr), ERROR_MOD_NOT_FOUND);
}

// A path that does not fit is cut to the buffer, still ended by a zero, and the size of
// the buffer comes back with ERROR_INSUFFICIENT_BUFFER.
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR path, DWORD size)
{
    rt::CallTrace call("GetModuleFileNameA", module, static_cast<const void*>(path), rt::Dec { size });

    if (module && module != user32::program_instance())
        return call.fail(DWORD(0), ERROR_MOD_NOT_FOUND);
    if (!path || size == 0)
        return call.fail(DWORD(0), ERROR_INSUFFICIENT_BUFFER);
    const std::string& file = rt::executable_path();
    if (file.size() >= size) {
        std::memcpy(path, file.data(), size - 1);
        path[size - 1] = '\0';
        return call.fail(size, ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(path, file.c_str(), file.size() + 1);
    return call.result(static_cast<DWORD>(file.size()));
}

DWORD WINAPI GetTickCount(void)
{
    rt::CallTrace call("GetTickCount");
    return call.result(static_cast<DWORD>(rt::now_ms()));
}

void WINAPI Sleep(DWORD milliseconds)
{
    rt::CallTrace call("Sleep", rt::Dec { milliseconds });
    rt::wait_until_ms(rt::now_ms() + milliseconds);
    call.finish_void();
}

// The counter ticks in microseconds of the platform's one clock, virtual headless.
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    rt::CallTrace call("QueryPerformanceFrequency", static_cast<const void*>(frequency));

    if (!frequency)
        return call.fail(FALSE, ERROR_NOACCESS);
    frequency->QuadPart = 1000000;
    return call.result(TRUE);
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count)
{
    rt::CallTrace call("QueryPerformanceCounter", static_cast<const void*>(count));

    if (!count)
        return call.fail(FALSE, ERROR_NOACCESS);
    count->QuadPart = static_cast<LONGLONG>(rt::now_us());
    return call.result(TRUE);
}

DWORD WINAPI timeGetTime(void)
{
    rt::CallTrace call("timeGetTime");
    return call.result(static_cast<DWORD>(rt::now_ms()));
}

// The clock's resolution is already a millisecond; a period is accepted as documented.
MMRESULT WINAPI timeBeginPeriod(UINT period)
{
    rt::CallTrace call("timeBeginPeriod", period);
    return call.result(period ? MMRESULT(TIMERR_NOERROR) : MMRESULT(TIMERR_NOCANDO));
}

MMRESULT WINAPI timeEndPeriod(UINT period)
{
    rt::CallTrace call("timeEndPeriod", period);
    return call.result(period ? MMRESULT(TIMERR_NOERROR) : MMRESULT(TIMERR_NOCANDO));
}

HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type)
{
    rt::CallTrace call("FindResourceA", module, rt::ResourceName { name }, rt::ResourceName { type });

    if (call.fault_requested())
        return call.fail(HRSRC(nullptr), ERROR_RESOURCE_NAME_NOT_FOUND);
    // The user's language, and from there the search falls back to the program's own.
    return find(call, type, name, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
}

HRSRC WINAPI FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language)
{
    rt::CallTrace call("FindResourceExA", module, rt::ResourceName { type }, rt::ResourceName { name }, language);

    if (call.fault_requested())
        return call.fail(HRSRC(nullptr), ERROR_RESOURCE_NAME_NOT_FOUND);
    return find(call, type, name, language);
}

HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource)
{
    rt::CallTrace call("LoadResource", module, static_cast<const void*>(resource));

    const w32::ResourceEntry* entry = entry_of(resource);
    if (!entry)
        return call.fail(HGLOBAL(nullptr), ERROR_RESOURCE_DATA_NOT_FOUND);
    if (call.fault_requested())
        return call.fail(HGLOBAL(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    // Resources are part of the image: the data is there already, for as long as the program runs.
    return call.result(static_cast<HGLOBAL>(const_cast<unsigned char*>(entry->data)));
}

LPVOID WINAPI LockResource(HGLOBAL data)
{
    rt::CallTrace call("LockResource", static_cast<const void*>(data));
    return call.result(static_cast<LPVOID>(data));
}

DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource)
{
    rt::CallTrace call("SizeofResource", module, static_cast<const void*>(resource));

    const w32::ResourceEntry* entry = entry_of(resource);
    if (!entry)
        return call.fail(DWORD(0), ERROR_RESOURCE_DATA_NOT_FOUND);
    return call.result(static_cast<DWORD>(entry->size));
}

// ---------------------------------------------------------------------------------------
// Arithmetic and strings of the ANSI code page.

int WINAPI MulDiv(int number, int numerator, int denominator)
{
    rt::CallTrace call("MulDiv", number, numerator, denominator);

    if (denominator == 0)
        return call.result(-1);
    // The exact product, rounded half away from zero; -1 when the result does not fit.
    long long product = static_cast<long long>(number) * numerator;
    long long half = (denominator < 0 ? -static_cast<long long>(denominator) : denominator) / 2;
    bool negative = (product < 0) != (denominator < 0);
    long long magnitude = (product < 0 ? -product : product) + half;
    long long quotient = magnitude / (denominator < 0 ? -static_cast<long long>(denominator) : denominator);
    long long result = negative ? -quotient : quotient;
    if (result > INT_MAX || result < INT_MIN)
        return call.result(-1);
    return call.result(static_cast<int>(result));
}

namespace {

// The letters of code page 1252 in their lower case, as CharLowerA makes them.
unsigned char lower_1252(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<unsigned char>(c + 0x20);
    if (c == 0x8A || c == 0x8C || c == 0x8E)
        return static_cast<unsigned char>(c + 0x10);
    if (c == 0x9F)
        return 0xFF;
    return c;
}

// Word order as lstrcmp gives it: letters compare without regard to case first, and only
// strings that differ in nothing else put the lower case first.
int compare_text(const char* a, const char* b, bool ignore_case)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a ? a : "");
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b ? b : "");
    int tie = 0;
    for (;; ++x, ++y) {
        unsigned char lx = lower_1252(*x), ly = lower_1252(*y);
        if (lx != ly)
            return lx < ly ? -1 : 1;
        if (!*x)
            return ignore_case ? 0 : tie;
        if (!tie && *x != *y)
            tie = *x == lx ? -1 : 1; // the lower-case one first
    }
}

}

int WINAPI lstrlenA(LPCSTR text)
{
    rt::CallTrace call("lstrlenA", rt::Text { text });
    return call.result(text ? static_cast<int>(strlen(text)) : 0);
}

LPSTR WINAPI lstrcpyA(LPSTR to, LPCSTR from)
{
    rt::CallTrace call("lstrcpyA", static_cast<const void*>(to), rt::Text { from });

    if (!to || !from)
        return call.fail(LPSTR(nullptr), ERROR_INVALID_PARAMETER);
    memmove(to, from, strlen(from) + 1);
    return call.result(to);
}

LPSTR WINAPI lstrcpynA(LPSTR to, LPCSTR from, int size)
{
    rt::CallTrace call("lstrcpynA", static_cast<const void*>(to), rt::Text { from }, size);

    if (!to || !from || size < 0)
        return call.fail(LPSTR(nullptr), ERROR_INVALID_PARAMETER);
    if (size == 0)
        return call.result(to);
    // At most size - 1 characters, and always the terminating NUL.
    size_t n = strnlen(from, static_cast<size_t>(size) - 1);
    memmove(to, from, n);
    to[n] = '\0';
    return call.result(to);
}

LPSTR WINAPI lstrcatA(LPSTR to, LPCSTR from)
{
    rt::CallTrace call("lstrcatA", rt::Text { to }, rt::Text { from });

    if (!to || !from)
        return call.fail(LPSTR(nullptr), ERROR_INVALID_PARAMETER);
    memmove(to + strlen(to), from, strlen(from) + 1);
    return call.result(to);
}

int WINAPI lstrcmpA(LPCSTR a, LPCSTR b)
{
    rt::CallTrace call("lstrcmpA", rt::Text { a }, rt::Text { b });
    return call.result(compare_text(a, b, false));
}

int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b)
{
    rt::CallTrace call("lstrcmpiA", rt::Text { a }, rt::Text { b });
    return call.result(compare_text(a, b, true));
}
