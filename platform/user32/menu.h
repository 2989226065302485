// Menus inside USER: menu objects, the layout and drawing of menu bars and pop-ups, and the
// modal menu loop (menu.cpp, menu_track.cpp).
#pragma once

#include "user32/window.h"

#include <string>
#include <vector>

namespace user32 {

struct Menu;

struct MenuItem {
    std::string text;     // code page 1252; "&" marks the mnemonic, "\t" starts the accelerator
    UINT id = 0;
    UINT flags = 0;       // MF_ bits: MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_DISABLED, MF_CHECKED
    HMENU popup = nullptr;
    RECT rect {};         // laid out: bar items in window coordinates, pop-up items in the pop-up's
};

struct Menu {
    HMENU handle = nullptr;
    std::vector<MenuItem> items;
    HWND window = nullptr; // the window whose menu bar this is
    int width = 0, height = 0; // of a laid-out pop-up
    int highlighted = -1;      // the bar item shown highlighted while the menu loop runs
};

Menu* find_menu(HMENU menu);
// LoadMenuA without the trace: the menu resource by number or "#number" name. Null when
// there is none (the last error says why) or its template is malformed.
HMENU load_menu_resource(HINSTANCE instance, LPCSTR name);
void destroy_menu(HMENU menu); // with its pop-ups
void destroy_all_menus();

// Menu bars.
int menu_bar_height(Window& window, int window_width); // lays the bar out; 0 without a menu
void draw_menu_bar(Window& window, HDC window_dc);
int menu_bar_item_at(Window& window, POINT screen); // -1 for none
void set_bar_highlight(HWND hwnd, int item); // -1: none; redraws the bar now

// Pop-ups: sizes the pop-up's items and the pop-up itself.
void layout_popup(Menu& menu);
void draw_popup(Menu& menu, HDC dc, int highlighted);

// The mnemonic of an item (upper-cased), 0 for none.
unsigned char mnemonic_of(const MenuItem& item);

// The modal menu loop. From the bar of `owner`: by keyboard (`key`: 0 highlights the first
// item, a letter opens the item it is the mnemonic of) or by a click at `screen`.
void track_bar_by_keyboard(HWND owner, unsigned char key);
void track_bar_by_mouse(HWND owner, POINT screen);
// TrackPopupMenu: returns the chosen command (0 for none).
UINT track_popup(HMENU menu, UINT flags, int x, int y, HWND owner);
bool menu_loop_running();

void register_menu_class();

}
