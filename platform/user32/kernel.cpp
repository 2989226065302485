// The few kernel calls a windowed program makes: the last error, its module, time, and its
// resources.
#include "runtime/display.h"
#include "runtime/rt.h"
#include "user32/window.h"
#include "w32/resources.h"

#include <mmsystem.h>
#include <strings.h>

namespace user32 {

// The instance a 32-bit program is loaded at, as the start-up code hands it to WinMain.
HINSTANCE program_instance() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x00400000)); }

}

namespace {

// A resource name or type: a number given as MAKEINTRESOURCE or as "#number". Other names
// match nothing: the program's resources are all numbered.
bool resource_number(LPCSTR name, unsigned short& number)
{
    if (!name)
        return false;
    if (IS_INTRESOURCE(name)) {
        number = LOWORD(reinterpret_cast<ULONG_PTR>(name));
        return true;
    }
    if (name[0] != '#' || !name[1])
        return false;
    unsigned value = 0;
    for (const char* p = name + 1; *p; ++p) {
        if (*p < '0' || *p > '9' || value > 0xFFFF)
            return false;
        value = value * 10 + static_cast<unsigned>(*p - '0');
    }
    if (value > 0xFFFF)
        return false;
    number = static_cast<unsigned short>(value);
    return true;
}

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
    unsigned short type_number = 0, id = 0;
    if (!resource_number(type, type_number))
        return call.fail(HRSRC(nullptr), ERROR_RESOURCE_TYPE_NOT_FOUND);
    const w32::ResourceTable& table = w32::g_resource_table;
    bool type_found = false;
    for (unsigned i = 0; table.entries && i < table.count; ++i)
        type_found |= table.entries[i].type == type_number;
    if (!type_found)
        return call.fail(HRSRC(nullptr), ERROR_RESOURCE_TYPE_NOT_FOUND);
    if (!resource_number(name, id))
        return call.fail(HRSRC(nullptr), ERROR_RESOURCE_NAME_NOT_FOUND);
    const w32::ResourceEntry* entry = w32::find_resource(type_number, id, language);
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

// No debugger listens; the trace shows what was said.
void WINAPI OutputDebugStringA(LPCSTR text)
{
    rt::CallTrace call("OutputDebugStringA", rt::Text { text });
    call.finish_void();
}

HMODULE WINAPI GetModuleHandleA(LPCSTR name)
{
    rt::CallTrace call("GetModuleHandleA", rt::Text { name });

    if (!name || strcasecmp(name, "skelvane.exe") == 0 || strcasecmp(name, "skelvane") == 0)
        return call.result(user32::program_instance());
    return call.fail(HMODULE(nullptr), ERROR_MOD_NOT_FOUND);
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
