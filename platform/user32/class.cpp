// Window classes: RegisterClassA/RegisterClassExA, UnregisterClassA, GetClassInfoExA, and the
// classes of the platform itself.
#include "runtime/rt.h"
#include "user32/controls.h"
#include "user32/window.h"

#include <algorithm>
#include <memory>
#include <strings.h>

namespace {

// A class record shows in the trace by the name it registers.
template <class ClassRecord>
void format_class_record(std::string& out, const ClassRecord* wc)
{
    if (!wc) {
        out += "NULL";
        return;
    }
    out += '{';
    rt::format_arg(out, rt::ResourceName { wc->lpszClassName });
    out += '}';
}

}

void format_arg(std::string& out, const WNDCLASSEXA* wc) { format_class_record(out, wc); }
void format_arg(std::string& out, const WNDCLASSA* wc) { format_class_record(out, wc); }

namespace user32 {

namespace {

// Searches run through list from front to back, so the order of its entries decides which of two
// classes with the same name is found.
struct Classes {
    // Each record is allocated on its own, so a WindowClass pointer stays good while the vector
    // grows or shifts, until that class itself is erased.
    std::vector<std::unique_ptr<WindowClass>> list;
    std::vector<WNDPROC> platform_procs;
    // The first class gets 0xC000, the next 0xC001. Unregistering a class does not give its atom
    // back to this counter.
    ATOM next_atom = 0xC000;
};

Classes& classes()
{
    static Classes* s_classes = new Classes(); // outlives the program's static destructors
    return *s_classes;
}

// Case is ignored, so "MyClass" and "MYCLASS" name one class.
bool same_name(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

WindowClass* find_by_name(const char* name)
{
    for (auto& c : classes().list)
        if (same_name(c->name, name))
            return c.get();
    return nullptr;
}

// The checks both registration calls share; returns the error to fail with, or 0.
DWORD check_class(const WNDCLASSEXA& wc)
{
    // The IS_INTRESOURCE test must come before the look at the first character: an atom passed as
    // a name is a small number, not an address that can be read.
    if (!wc.lpszClassName || (!IS_INTRESOURCE(wc.lpszClassName) && !wc.lpszClassName[0]))
        return ERROR_INVALID_PARAMETER;
    if (IS_INTRESOURCE(wc.lpszClassName))
        return ERROR_INVALID_PARAMETER; // an atom names an existing class, never a new one
    // Extra bytes are for a few longs; a size beyond any such use is refused, not allocated.
    constexpr int k_most_extra = 1024;
    if (!wc.lpfnWndProc || wc.cbClsExtra < 0 || wc.cbWndExtra < 0 || wc.cbClsExtra > k_most_extra
        || wc.cbWndExtra > k_most_extra)
        return ERROR_INVALID_PARAMETER;
    // A program may reuse a platform class's name if it gives an instance. Since add_class puts
    // program classes in front, a second attempt finds the program's own class here and is
    // refused.
    WindowClass* existing = find_by_name(wc.lpszClassName);
    if (existing && (!existing->system || !wc.hInstance))
        return ERROR_CLASS_ALREADY_EXISTS;
    return 0;
}

ATOM add_class(const WNDCLASSEXA& wc, bool system)
{
    Classes& all = classes();
    auto c = std::make_unique<WindowClass>();
    c->name = wc.lpszClassName;
    c->atom = all.next_atom++;
    c->style = wc.style;
    c->proc = wc.lpfnWndProc;
    c->class_extra = wc.cbClsExtra;
    c->window_extra = wc.cbWndExtra;
    c->instance = wc.hInstance;
    c->icon = wc.hIcon;
    c->small_icon = wc.hIconSm;
    c->cursor = wc.hCursor;
    c->background = wc.hbrBackground;
    // The menu is either a number packed into the pointer or a real string. Only one of menu_id
    // and menu_name is set, and GetClassInfoExA turns them back into one pointer.
    if (wc.lpszMenuName && IS_INTRESOURCE(wc.lpszMenuName))
        c->menu_id = LOWORD(reinterpret_cast<ULONG_PTR>(wc.lpszMenuName));
    else if (wc.lpszMenuName)
        c->menu_name = wc.lpszMenuName;
    c->system = system;
    // Read before the move below, which leaves c empty.
    ATOM atom = c->atom;
    // A program's class of the same name as a platform class hides it, as a local class
    // hides a global one; it is found first.
    if (system)
        all.list.push_back(std::move(c));
    else
        all.list.insert(all.list.begin(), std::move(c));
    return atom;
}

// Lets RegisterClassA share check_class and add_class with the extended call. The zeroed record
// leaves hIconSm null, as WNDCLASSA has no small icon.
WNDCLASSEXA widen(const WNDCLASSA& wc)
{
    WNDCLASSEXA ex {};
    ex.cbSize = sizeof ex;
    ex.style = wc.style;
    ex.lpfnWndProc = wc.lpfnWndProc;
    ex.cbClsExtra = wc.cbClsExtra;
    ex.cbWndExtra = wc.cbWndExtra;
    ex.hInstance = wc.hInstance;
    ex.hIcon = wc.hIcon;
    ex.hCursor = wc.hCursor;
    ex.hbrBackground = wc.hbrBackground;
    ex.lpszMenuName = wc.lpszMenuName;
    ex.lpszClassName = wc.lpszClassName;
    return ex;
}

}

// Removes the program's classes and keeps the platform's with their atoms. The atom counter and
// the marked procedures are left as they are.
void reset_classes()
{
    auto& list = classes().list;
    list.erase(std::remove_if(list.begin(), list.end(), [](auto& c) { return !c->system; }), list.end());
    for (auto& c : list)
        c->window_count = 0;
}

// Takes a name or an atom, and returns null if neither matches. The list keeps ownership of the
// record returned.
WindowClass* find_class(LPCSTR name_or_atom)
{
    if (!name_or_atom)
        return nullptr;
    // The dialog manager's and the controls' classes are there before anyone asks.
    register_control_classes();
    if (IS_INTRESOURCE(name_or_atom)) {
        ATOM atom = LOWORD(reinterpret_cast<ULONG_PTR>(name_or_atom));
        for (auto& c : classes().list)
            if (c->atom == atom)
                return c.get();
        return nullptr;
    }
    return find_by_name(name_or_atom);
}

ATOM register_system_class(const WNDCLASSEXA& wc)
{
    if (!wc.lpszClassName || IS_INTRESOURCE(wc.lpszClassName) || !wc.lpfnWndProc)
        return 0;
    // If the name already leads to a platform class, its atom is returned and nothing is added, so
    // that registration can be repeated.
    if (WindowClass* existing = find_by_name(wc.lpszClassName); existing && existing->system)
        return existing->atom;
    mark_platform_proc(wc.lpfnWndProc);
    return add_class(wc, true);
}

void mark_platform_proc(WNDPROC proc)
{
    auto& procs = classes().platform_procs;
    if (std::find(procs.begin(), procs.end(), proc) == procs.end())
        procs.push_back(proc);
}

// DefWindowProcA counts as the platform's without ever being marked.
bool is_platform_proc(WNDPROC proc)
{
    if (proc == DefWindowProcA)
        return true;
    auto& procs = classes().platform_procs;
    return std::find(procs.begin(), procs.end(), proc) != procs.end();
}

// The pointer belongs to the class record and lasts no longer than it. A window that is unknown or
// has no class gives an empty string.
const char* class_name_of(HWND hwnd)
{
    Window* window = find_window(hwnd);
    return window && window->window_class ? window->window_class->name.c_str() : "";
}

}

using namespace user32;

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc)
{
    rt::CallTrace call("RegisterClassExA", wc);

    if (!wc || wc->cbSize != sizeof(WNDCLASSEXA))
        return call.fail(ATOM(0), ERROR_INVALID_PARAMETER);
    if (DWORD error = check_class(*wc))
        return call.fail(ATOM(0), error);
    // A requested fault comes after the argument checks, so bad arguments keep their own error,
    // and before add_class, so a failed call leaves the list unchanged.
    if (call.fault_requested())
        return call.fail(ATOM(0), ERROR_NOT_ENOUGH_MEMORY);
    return call.result(add_class(*wc, false));
}

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc)
{
    rt::CallTrace call("RegisterClassA", wc);

    if (!wc)
        return call.fail(ATOM(0), ERROR_INVALID_PARAMETER);
    WNDCLASSEXA ex = widen(*wc);
    if (DWORD error = check_class(ex))
        return call.fail(ATOM(0), error);
    if (call.fault_requested())
        return call.fail(ATOM(0), ERROR_NOT_ENOUGH_MEMORY);
    return call.result(add_class(ex, false));
}

BOOL WINAPI UnregisterClassA(LPCSTR name, HINSTANCE instance)
{
    rt::CallTrace call("UnregisterClassA", rt::ResourceName { name }, instance);

    WindowClass* c = find_class(name);
    // A platform class is reported as missing, so a program cannot remove it. If the program's
    // class hid one of the same name, removing it lets the platform's be found again.
    if (!c || c->system)
        return call.fail(FALSE, ERROR_CLASS_DOES_NOT_EXIST);
    // Windows point at their class record, as class_name_of shows, so the record must outlive
    // them.
    if (c->window_count > 0)
        return call.fail(FALSE, ERROR_CLASS_HAS_WINDOWS);
    auto& list = classes().list;
    // The search cannot miss, as c was just found in this list. Erasing the entry frees the
    // record, so c must not be used afterwards.
    list.erase(std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; }));
    return call.result(TRUE);
}

BOOL WINAPI GetClassInfoExA(HINSTANCE instance, LPCSTR name, LPWNDCLASSEXA wc)
{
    rt::CallTrace call("GetClassInfoExA", instance, rt::ResourceName { name }, static_cast<const void*>(wc));

    if (!wc)
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    WindowClass* c = find_class(name);
    if (!c)
        return call.fail(FALSE, ERROR_CLASS_DOES_NOT_EXIST);
    wc->style = c->style;
    wc->lpfnWndProc = c->proc;
    wc->cbClsExtra = c->class_extra;
    wc->cbWndExtra = c->window_extra;
    wc->hInstance = c->system ? nullptr : c->instance;
    wc->hIcon = c->icon;
    wc->hCursor = c->cursor;
    wc->hbrBackground = c->background;
    // This string and the class name below are not copied: they point into the class record and
    // are good only while the class stays registered.
    wc->lpszMenuName = c->menu_id ? MAKEINTRESOURCEA(c->menu_id) : (c->menu_name.empty() ? nullptr : c->menu_name.c_str());
    wc->lpszClassName = c->name.c_str();
    wc->hIconSm = c->small_icon;
    // The documented result is the class atom, as a BOOL.
    return call.result(static_cast<BOOL>(c->atom));
}
