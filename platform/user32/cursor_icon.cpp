// Cursors and icons: the system's own (IDC_*, IDI_*) as permanent handles; the program's
// resources hold none. SetCursor keeps the current cursor (NULL hides it, as a ShowCursor
// count below zero does); MessageBeep makes no sound.
#include "runtime/rt.h"
#include "w32/host.h"
#include "w32/resources.h"

#include <windows.h>

#include <vector>

namespace {

struct Image {
    WORD id;
    void* handle;
};

// The ordinals of the system cursors and icons, in a fixed order of handles.
constexpr WORD k_cursor_ids[] = { 32512, 32513, 32514, 32515, 32516, 32640, 32641, 32642, 32643,
                                  32644, 32645, 32646, 32648, 32649, 32650, 32651 };
constexpr WORD k_icon_ids[] = { 32512, 32513, 32514, 32515, 32516, 32517, 32518 };

constexpr unsigned short k_group_cursor = 12;
constexpr unsigned short k_group_icon = 14;

struct Images {
    rt::HandleTable<Image> cursors { rt::HandleKind::Cursor };
    rt::HandleTable<Image> icons { rt::HandleKind::Icon };
    std::vector<Image*> cursor_list;
    std::vector<Image*> icon_list;
    HCURSOR current = nullptr;
    bool null_set = false;  // SetCursor(NULL): no cursor at all over the program's windows
    int display_count = 0; // ShowCursor's counter: shown while it is not negative
    bool shown = true;
};

// The host hears of a change only, so a program that sets its cursor on every WM_SETCURSOR
// costs it nothing.
void tell_host_whether_shown(Images& s)
{
    bool shown = !s.null_set && s.display_count >= 0;
    if (shown != s.shown) {
        s.shown = shown;
        host::current().show_cursor(shown);
    }
}

Images& images()
{
    static Images* s_images = [] {
        auto* s = new Images();
        for (WORD id : k_cursor_ids) {
            auto* image = new Image { id, nullptr };
            image->handle = s->cursors.add(image);
            s->cursor_list.push_back(image);
        }
        for (WORD id : k_icon_ids) {
            auto* image = new Image { id, nullptr };
            image->handle = s->icons.add(image);
            s->icon_list.push_back(image);
        }
        return s;
    }();
    return *s_images;
}

// Finds a system image by its ordinal, or fails the way a missing resource does.
template <class H>
H load(rt::CallTrace& call, HINSTANCE instance, LPCSTR name, bool icon)
{
    if (instance) {
        // The program's own module has no cursors or icons.
        unsigned short type = icon ? k_group_icon : k_group_cursor;
        const w32::ResourceTable& table = w32::g_resource_table;
        bool any = false;
        for (unsigned i = 0; table.entries && i < table.count; ++i)
            any |= table.entries[i].type == type;
        return call.fail(H(nullptr), any ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    }
    if (!IS_INTRESOURCE(name))
        return call.fail(H(nullptr), ERROR_RESOURCE_NAME_NOT_FOUND);
    WORD id = LOWORD(reinterpret_cast<ULONG_PTR>(name));
    Images& s = images();
    for (Image* image : icon ? s.icon_list : s.cursor_list)
        if (image->id == id)
            return call.result(static_cast<H>(image->handle));
    return call.fail(H(nullptr), ERROR_RESOURCE_NAME_NOT_FOUND);
}

}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name)
{
    rt::CallTrace call("LoadIconA", instance, rt::ResourceName { name });

    if (call.fault_requested())
        return call.fail(HICON(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    return load<HICON>(call, instance, name, true);
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    rt::CallTrace call("LoadCursorA", instance, rt::ResourceName { name });

    if (call.fault_requested())
        return call.fail(HCURSOR(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    return load<HCURSOR>(call, instance, name, false);
}

HCURSOR WINAPI SetCursor(HCURSOR cursor)
{
    rt::CallTrace call("SetCursor", cursor);

    Images& s = images();
    // Icons may stand in for cursors, as they may on Windows.
    if (cursor && !s.cursors.find(cursor) && !s.icons.find(cursor))
        return call.fail(HCURSOR(nullptr), ERROR_INVALID_CURSOR_HANDLE);
    HCURSOR previous = s.current;
    s.current = cursor;
    s.null_set = !cursor;
    tell_host_whether_shown(s);
    return call.result(previous);
}

int WINAPI ShowCursor(BOOL show)
{
    rt::CallTrace call("ShowCursor", show);

    Images& s = images();
    s.display_count += show ? 1 : -1;
    tell_host_whether_shown(s);
    return call.result(s.display_count);
}

BOOL WINAPI MessageBeep(UINT type)
{
    rt::CallTrace call("MessageBeep", type);
    return call.result(TRUE);
}
