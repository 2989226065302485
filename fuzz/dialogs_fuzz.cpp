// Menus and dialogs made from any template the readers accept, and used: a menu is set on a
// window, walked, changed and entered from the keyboard; a dialog runs modally while keys,
// characters and clicks reach it and its controls, and is painted. Never a crash, an access
// outside memory or a hang. The input is the template (menu or dialog, as templates_fuzz
// reads it); the input's hash chooses what is done with it.
//
// Every modal loop ends at the latest when the quit request posted after the input arrives,
// as a modal loop must (the request is posted again for the loop outside).
#include "template_writer.h"
#include "w32/test.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

class Choices {
public:
    Choices(const uint8_t* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            m_state = (m_state ^ data[i]) * 0x100000001b3ull;
        m_state |= 1;
    }
    int pick(int low, int high)
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return low + static_cast<int>(m_state % static_cast<uint64_t>(high - low + 1));
    }

private:
    uint64_t m_state = 0xcbf29ce484222325ull;
};

Choices* s_choose = nullptr;

LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Windows under `parent`, itself first, to send input to.
std::vector<HWND> family(HWND parent)
{
    std::vector<HWND> windows { parent };
    for (HWND child = GetWindow(parent, GW_CHILD); child && windows.size() < 64; child = GetWindow(child, GW_HWNDNEXT))
        windows.push_back(child);
    return windows;
}

// Keys, characters and clicks posted to the windows, in the order a person would give them;
// then the quit request that ends every modal loop.
void post_input(const std::vector<HWND>& windows, int count)
{
    static const WPARAM k_keys[] = { VK_TAB, VK_RETURN, VK_ESCAPE, VK_SPACE, VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT,
                                     VK_HOME, VK_END, VK_PRIOR, VK_NEXT, VK_BACK, VK_DELETE, VK_F4, VK_F10, 'A', '1' };
    Choices& choose = *s_choose;
    for (int i = 0; i < count; ++i) {
        HWND to = windows[choose.pick(0, int(windows.size()) - 1)];
        WPARAM key = k_keys[choose.pick(0, int(sizeof k_keys / sizeof *k_keys) - 1)];
        LPARAM at = MAKELPARAM(choose.pick(-5, 400), choose.pick(-5, 300));
        switch (choose.pick(0, 5)) {
        case 0:
        case 1:
            PostMessageA(to, WM_KEYDOWN, key, 1);
            PostMessageA(to, WM_KEYUP, key, LPARAM(0xC0000001));
            break;
        case 2: PostMessageA(to, WM_CHAR, WPARAM(choose.pick(1, 255)), 1); break;
        case 3:
            PostMessageA(to, WM_SYSKEYDOWN, WPARAM(choose.pick('A', 'Z')), LPARAM(0x20000001));
            PostMessageA(to, WM_SYSKEYUP, WPARAM(choose.pick('A', 'Z')), LPARAM(0xE0000001));
            break;
        case 4:
            PostMessageA(to, WM_LBUTTONDOWN, MK_LBUTTON, at);
            PostMessageA(to, WM_LBUTTONUP, 0, at);
            break;
        default: PostMessageA(to, WM_MOUSEMOVE, 0, at); break;
        }
    }
    PostQuitMessage(0);
}

void drain()
{
    MSG msg;
    for (int turns = 0; turns < 100000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++turns) {
        if (msg.message == WM_QUIT)
            return;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

HWND make_window()
{
    WNDCLASSA wc {};
    wc.lpfnWndProc = window_proc;
    wc.lpszClassName = "dialogs_fuzz";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "dialogs_fuzz", "dialogs_fuzz", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400,
                                  300, nullptr, nullptr, nullptr, nullptr);
    if (!window) {
        std::fprintf(stderr, "dialogs_fuzz: CreateWindowExA failed\n");
        __builtin_trap();
    }
    return window;
}

void walk(HMENU menu, int depth)
{
    Choices& choose = *s_choose;
    char text[64];
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count && depth < 40; ++i) {
        GetMenuStringA(menu, UINT(i), text, choose.pick(0, int(sizeof text)), MF_BYPOSITION);
        GetMenuState(menu, UINT(i), MF_BYPOSITION);
        GetMenuItemID(menu, i);
        if (choose.pick(0, 3) == 0)
            EnableMenuItem(menu, UINT(i), MF_BYPOSITION | (choose.pick(0, 1) ? MF_GRAYED : MF_ENABLED));
        if (HMENU sub = GetSubMenu(menu, i))
            walk(sub, depth + 1);
    }
}

void use_menu(const uint8_t* data)
{
    HWND window = make_window();
    HMENU menu = LoadMenuIndirectA(data);
    if (!menu) {
        std::fprintf(stderr, "dialogs_fuzz: LoadMenuIndirectA refused a template the reader accepts\n");
        __builtin_trap();
    }
    walk(menu, 0);
    bool on_bar = s_choose->pick(0, 3) != 0;
    if (on_bar) {
        SetMenu(window, menu);
        DrawMenuBar(window);
        UpdateWindow(window);
        // The bar entered from the keyboard, then keys inside the menu loop.
        PostMessageA(window, WM_SYSKEYDOWN, VK_F10, 1);
        PostMessageA(window, WM_SYSKEYUP, VK_F10, LPARAM(0xC0000001));
        post_input({ window }, s_choose->pick(0, 30));
        drain();
    } else {
        HMENU popup = GetSubMenu(menu, 0) ? GetSubMenu(menu, 0) : menu;
        post_input({ window }, s_choose->pick(0, 30));
        TrackPopupMenu(popup, UINT(s_choose->pick(0, 0xFF)), s_choose->pick(-50, 900), s_choose->pick(-50, 700), 0,
                       window, nullptr);
        drain();
        DestroyMenu(menu);
    }
    DestroyWindow(window);
}

INT_PTR CALLBACK dialog_proc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG) {
        post_input(family(dialog), s_choose->pick(0, 40));
        return TRUE;
    }
    return FALSE;
}

// GDI keeps every face it renders for the life of the process, some megabytes each at large
// sizes, so a run over many templates would end out of memory on fonts of ever new sizes and
// weights. Templates whose font lies outside a common range are used with a font inside it,
// written out again; the readers take their own bytes as they are in templates_fuzz.
fuzz::Bytes with_a_common_font(user32::DialogTemplate dialog)
{
    const bool common_weight = dialog.weight == 0 || dialog.weight == 400 || dialog.weight == 700;
    if (!(dialog.style & fuzz::ds_setfont) || (dialog.point_size <= 72 && common_weight))
        return {};
    dialog.point_size = dialog.point_size % 72;
    dialog.weight = dialog.weight >= 600 ? 700 : 400;
    return fuzz::write_dialog_template(dialog);
}

void use_dialog(const uint8_t* data, const user32::DialogTemplate& dialog)
{
    fuzz::Bytes rewritten = with_a_common_font(dialog);
    if (!rewritten.empty())
        data = rewritten.data();
    HWND owner = s_choose->pick(0, 1) ? make_window() : nullptr;
    DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(data), owner, dialog_proc, 0);
    drain();
    if (owner)
        DestroyWindow(owner);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Choices choose(data, size);
    s_choose = &choose;
    // Only complete templates: the API calls read a template to its end without its size.
    std::vector<user32::MenuItemTemplate> menu;
    user32::DialogTemplate dialog {};
    if (user32::parse_menu_template(data, size, menu))
        use_menu(data);
    if (user32::parse_dialog_template(data, size, dialog))
        use_dialog(data, dialog);
    s_choose = nullptr;
    w32test::reset_platform();
    return 0;
}
