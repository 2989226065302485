// Menu objects from templates, the menu calls of the API, and the layout and drawing of menu
// bars and pop-ups.
#include "runtime/rt.h"
#include "user32/menu.h"
#include "user32/nonclient.h"
#include "user32/paint.h"
#include "user32/templates.h"
#include "w32/resources.h"

#include <algorithm>
#include <cstring>

namespace user32 {

namespace {

// The machine speaks US English; the program's Icelandic resources are found by the
// language fallback of the resource search.
constexpr unsigned short k_user_language = 0x0409;
// The size handed to parse_menu_template when a template lies in none of the program's resources
// and its real length is therefore unknown.
constexpr size_t k_unbounded_template = 64 * 1024;

// The layout and the drawing both use these pixel sizes, so a change moves the hit areas and the
// painted items together. open_level in menu_track.cpp also shifts nested pop-ups by a literal 3
// that matches k_popup_border.
constexpr int k_bar_padding = 7;      // each side of a menu bar item's text
constexpr int k_popup_border = 3;     // the raised edge and a line of menu colour
constexpr int k_popup_item_height = 18;
constexpr int k_separator_height = 8;
constexpr int k_check_column = 18;    // room for a check mark left of the text
constexpr int k_arrow_column = 18;    // room for a pop-up's arrow right of the text
// Added to a pop-up's width only when at least one of its items has an accelerator.
constexpr int k_accelerator_gap = 16;

// The table owns the mapping from HMENU to Menu; the Menu objects themselves are created in
// create_menu and deleted by destroy_menu or destroy_all_menus.
struct Menus {
    rt::HandleTable<Menu> table { rt::HandleKind::Menu };
    int count = 0;
};

Menus& menus()
{
    // Allocated on first use and never deleted, so the table still exists while static objects are
    // being destroyed at exit.
    static auto* s_menus = new Menus();
    return *s_menus;
}

// Lists the item labels in quotes with a space between them and leaves out separators: File, a
// separator and Help give "File" "Help". create_menu registers it as the menu's description.
std::string describe(const Menu* menu)
{
    std::string text;
    for (const MenuItem& item : menu->items) {
        if (item.flags & MF_SEPARATOR)
            continue;
        text += text.empty() ? "\"" : " \"";
        text += item.text + "\"";
    }
    return text;
}

// The registered description captures the raw pointer, so whoever deletes the menu must call
// unregister_object first, as both destroy functions do.
Menu* create_menu()
{
    auto* menu = new Menu();
    menu->handle = static_cast<HMENU>(menus().table.add(menu));
    ++menus().count;
    rt::register_object(menu, "menu", [menu] { return describe(menu); });
    return menu;
}

// Turns parsed template items into a Menu, depth first: each pop-up item builds its children into
// a menu of their own and keeps only that menu's handle. The parent refers to its pop-ups by
// handle, and destroy_menu follows those handles to take the whole tree down.
HMENU build(const std::vector<MenuItemTemplate>& items)
{
    Menu* menu = create_menu();
    HMENU handle = menu->handle;
    for (const MenuItemTemplate& t : items) {
        MenuItem item;
        item.text = to_cp1252(t.text);
        item.id = t.id;
        // MF_END only marks the last item of a list in the template; the vector's size carries
        // that here.
        item.flags = t.flags & ~MF_END;
        // The pop-up test comes first, so a pop-up without text or id stays a pop-up. Any other
        // item with neither text nor id becomes a separator.
        if (item.flags & MF_POPUP)
            item.popup = build(t.children);
        else if (t.text.empty() && t.id == 0)
            item.flags |= MF_SEPARATOR;
        find_menu(handle)->items.push_back(item);
    }
    return handle;
}

// The item by position, or by command anywhere in the menu and its pop-ups.
MenuItem* find_item(HMENU handle, UINT item, UINT flags, Menu** owner = nullptr)
{
    Menu* menu = find_menu(handle);
    if (!menu)
        return nullptr;
    // By position, separators and pop-up items count too, and the search stays in this one menu.
    if (flags & MF_BYPOSITION) {
        if (item >= menu->items.size())
            return nullptr;
        if (owner)
            *owner = menu;
        return &menu->items[item];
    }
    // Commands of this menu are tried before those of its pop-ups, so with duplicate ids the one
    // at this level wins. Pop-up items and separators are skipped, because their ids name no
    // command. The pointer returned points into the items vector and holds only while that vector
    // is unchanged.
    for (MenuItem& i : menu->items)
        if (!(i.flags & MF_POPUP) && !(i.flags & MF_SEPARATOR) && i.id == item) {
            if (owner)
                *owner = menu;
            return &i;
        }
    for (MenuItem& i : menu->items)
        if (i.popup)
            if (MenuItem* found = find_item(i.popup, item, flags, owner))
                return found;
    return nullptr;
}

// The label without its accelerator, and the accelerator after the tab.
std::string label_of(const std::string& text)
{
    // "&Open\tCtrl+O" gives "&Open" here and "Ctrl+O" in accelerator_of; without a tab the whole
    // text is the label and the accelerator is empty.
    size_t tab = text.find('\t');
    return tab == std::string::npos ? text : text.substr(0, tab);
}

std::string accelerator_of(const std::string& text)
{
    size_t tab = text.find('\t');
    return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// What the label shows: "&&" is one ampersand, a single "&" only marks the mnemonic.
std::string shown_text(const std::string& label)
{
    std::string out;
    for (size_t i = 0; i < label.size(); ++i) {
        // The character after an ampersand is copied unseen, so "&File" gives "File" and "R&&D"
        // gives "R&D". An ampersand at the very end has nothing after it, fails this test and is
        // dropped below.
        if (label[i] == '&' && i + 1 < label.size()) {
            out += label[++i];
            continue;
        }
        if (label[i] != '&')
            out += label[i];
    }
    return out;
}

// Holds a DC with the menu font selected for the length of a scope. Layout code passes no DC and
// measures on the screen's; drawing code passes its own, which stays the caller's to release.
// Measuring and drawing with the same font is what makes the text fit the item rectangles.
class MenuFontDc {
public:
    explicit MenuFontDc(HDC dc = nullptr) : m_dc(dc ? dc : screen_dc()), m_own(!dc)
    {
        m_old = SelectObject(m_dc, GetStockObject(DEFAULT_GUI_FONT));
    }
    ~MenuFontDc()
    {
        // The old font goes back before the DC is released, and also into a borrowed DC, which its
        // owner goes on using.
        SelectObject(m_dc, m_old);
        if (m_own)
            release_dc(m_dc);
    }
    // A copy would restore the font and release the DC a second time.
    MenuFontDc(const MenuFontDc&) = delete;
    MenuFontDc& operator=(const MenuFontDc&) = delete;
    HDC dc() const { return m_dc; }
    int width(const std::string& label) const
    {
        // Measures what is drawn: the ampersand of a mnemonic takes no room. Empty text keeps the
        // zero size.
        std::string text = shown_text(label);
        SIZE size {};
        if (!text.empty())
            GetTextExtentPoint32A(m_dc, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }

private:
    HDC m_dc;
    bool m_own;
    HGDIOBJ m_old = nullptr;
};

// Either flag counts, so a disabled item is drawn just like a grayed one.
bool grayed(const MenuItem& item) { return (item.flags & (MF_GRAYED | MF_DISABLED)) != 0; }

// Text in the menu's colours; grayed text is embossed, as a light copy under a grey one.
void draw_label(HDC dc, const std::string& text, RECT rect, UINT format, int color, bool embossed)
{
    if (text.empty())
        return;
    // The light copy is shifted one pixel right and down and must be drawn first, so that the main
    // text covers it where they overlap.
    if (embossed) {
        RECT light = offset(rect, 1, 1);
        SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &light, format);
    }
    SetTextColor(dc, GetSysColor(color));
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
}

}

// The lookup nearly everything here goes through. A null handle gives null without touching the
// table, so callers can pass a window's menu or an item's pop-up unchecked and test only the
// result.
Menu* find_menu(HMENU menu)
{
    if (!menu)
        return nullptr;
    return menus().table.find(menu);
}

// Looks the name up among the menu resources, parses the template completely and only then builds,
// so a malformed template leaves no half-made menus in the table. The instance is not used.
HMENU load_menu_resource(HINSTANCE, LPCSTR name)
{
    w32::ResourceKey key;
    const w32::ResourceEntry* entry = w32::resource_key(name, key)
        ? w32::find_resource(w32::k_resource_type_menu, key, k_user_language)
        : nullptr;
    if (!entry) {
        rt::set_last_error(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    std::vector<MenuItemTemplate> items;
    if (!parse_menu_template(entry->data, entry->size, items)) {
        rt::set_last_error(ERROR_INVALID_DATA);
        return nullptr;
    }
    return build(items);
}

// Removes a menu and then its pop-ups by recursion. A handle that is no longer in the table is
// ignored, so a pop-up destroyed earlier on its own does no harm.
void destroy_menu(HMENU handle)
{
    Menu* menu = find_menu(handle);
    if (!menu)
        return;
    // The handles are copied out because the items go away with the menu, which is deleted before
    // its pop-ups are visited.
    std::vector<HMENU> popups;
    for (const MenuItem& item : menu->items)
        if (item.popup)
            popups.push_back(item.popup);
    rt::unregister_object(menu);
    menus().table.remove(handle);
    --menus().count;
    delete menu;
    for (HMENU popup : popups)
        destroy_menu(popup);
}

// Deletes each menu in the table directly, without following pop-up handles, since pop-ups are
// entries of the same table and get their own turn.
void destroy_all_menus()
{
    // The pointers are gathered first so that the table is not changed while for_each walks it.
    std::vector<Menu*> all;
    menus().table.for_each([&](Menu* m) { all.push_back(m); });
    for (Menu* m : all) {
        rt::unregister_object(m);
        menus().table.remove(m->handle);
        delete m;
    }
    menus().count = 0;
}

unsigned char mnemonic_of(const MenuItem& item)
{
    // The accelerator is cut off first, so an ampersand after the tab cannot become the mnemonic.
    std::string label = label_of(item.text);
    // Written as i + 1 < size so that an empty label does not wrap the unsigned size below zero.
    for (size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != '&')
            continue;
        // A doubled ampersand is a literal one and is stepped over as a pair: in "R&&D &Lab" the
        // mnemonic is L, not D.
        if (label[i + 1] == '&') {
            ++i;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(label[i + 1]);
        // Only a to z are upper-cased; digits and accented letters come back as they are.
        return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// Menu bars: items left to right in rows of SM_CYMENU, wrapping when the bar is too narrow.

int menu_bar_height(Window& window, int width)
{
    Menu* menu = find_menu(window.menu);
    if (!menu)
        return 0;
    // Item rectangles are in window coordinates, so they start inside the border and below the
    // caption.
    FrameMetrics m = frame_metrics(window.style, window.ex_style);
    int left = m.border_x;
    int top = m.border_y + m.caption;
    int row = GetSystemMetrics(SM_CYMENU);
    MenuFontDc font;
    int x = 0, y = 0;
    for (MenuItem& item : menu->items) {
        // Text 20 pixels wide gives an item of 20 + 2 * 7 = 34.
        int w = font.width(label_of(item.text)) + 2 * k_bar_padding;
        // The test on x keeps an item wider than the whole bar on a row of its own instead of
        // leaving an empty row before it.
        if (x > 0 && x + w > width) {
            x = 0;
            y += row;
        }
        item.rect = { left + x, top + y, left + x + w, top + y + row };
        x += w;
    }
    // y is the top of the last row, so its height is added: two rows give twice SM_CYMENU, and a
    // menu without items still takes one row.
    return y + row;
}

void draw_menu_bar(Window& window, HDC dc)
{
    Menu* menu = find_menu(window.menu);
    if (!menu)
        return;
    RECT bar = menu_bar_rect(window); // lays the items out again for the current width
    FillRect(dc, &bar, GetSysColorBrush(COLOR_MENU));
    MenuFontDc font(dc);
    // Without this the text would paint a background box over the highlight.
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& item = menu->items[i];
        // Items are cut to the bar, and those on rows that lie wholly outside it are skipped.
        RECT r = rect_intersection(item.rect, bar);
        if (rect_empty(r))
            continue;
        bool lit = menu->highlighted == static_cast<int>(i);
        if (lit)
            FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        // A gray item keeps its gray text under the highlight, but loses the embossing, which is
        // meant for the plain menu colour.
        int color = lit ? (grayed(item) ? COLOR_GRAYTEXT : COLOR_HIGHLIGHTTEXT) : (grayed(item) ? COLOR_GRAYTEXT : COLOR_MENUTEXT);
        draw_label(dc, label_of(item.text), r, DT_SINGLELINE | DT_CENTER | DT_VCENTER, color, grayed(item) && !lit);
    }
}

int menu_bar_item_at(Window& window, POINT screen)
{
    Menu* menu = find_menu(window.menu);
    if (!menu || !has_menu_bar(window))
        return -1;
    RECT wr = window_rect_on_screen(window);
    // Item rectangles are relative to the window's corner, not to its client area: with the window
    // at x 100, screen x 134 becomes 34.
    POINT p { screen.x - wr.left, screen.y - wr.top };
    // Asked for before the loop because this call lays the items out, and the loop reads their
    // rectangles.
    RECT bar = menu_bar_rect(window);
    for (size_t i = 0; i < menu->items.size(); ++i) {
        RECT r = rect_intersection(menu->items[i].rect, bar);
        // Right and bottom edges are exclusive, so a point on the border between two items belongs
        // to the second.
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

// Stores the highlight in the menu, where draw_menu_bar finds it, and redraws the bar at once. The
// menu loop calls this on each change of bar item, and with -1 when it ends.
void set_bar_highlight(HWND hwnd, int item)
{
    Window* window = find_window(hwnd);
    if (!window)
        return;
    Menu* menu = find_menu(window->menu);
    if (!menu || menu->highlighted == item)
        return;
    // Stored even when the window is not shown, so the next drawing of the bar has it.
    menu->highlighted = item;
    if (!is_shown(*window))
        return;
    // The bar lies outside the client area, so a DC for the whole window is needed.
    HDC dc = window_dc(*window, Area::Window, nullptr);
    draw_menu_bar(*window, dc);
    release_dc(dc);
}

// ---------------------------------------------------------------------------------------
// Pop-ups: one column, a check column on the left, the arrow column on the right.

void layout_popup(Menu& menu)
{
    MenuFontDc font;
    // Labels and accelerators are measured as two columns, each as wide as its widest entry, so
    // accelerators line up whatever the label beside them.
    int label_width = 0, accelerator_width = 0;
    for (const MenuItem& item : menu.items) {
        if (item.flags & MF_SEPARATOR)
            continue;
        label_width = std::max(label_width, font.width(label_of(item.text)));
        accelerator_width = std::max(accelerator_width, font.width(accelerator_of(item.text)));
    }
    // With labels up to 60 and accelerators up to 40 the width is 6 + 18 + 60 + 18 + 16 + 40 =
    // 158; without accelerators it is 102.
    int width = 2 * k_popup_border + k_check_column + label_width + k_arrow_column
        + (accelerator_width ? k_accelerator_gap + accelerator_width : 0);
    // Items start below the border. Item, separator, item put y at 3, 21, 29 and 47, and the
    // bottom border makes the height 50.
    int y = k_popup_border;
    for (MenuItem& item : menu.items) {
        int height = (item.flags & MF_SEPARATOR) ? k_separator_height : k_popup_item_height;
        item.rect = { k_popup_border, y, width - k_popup_border, y + height };
        y += height;
    }
    menu.width = width;
    menu.height = y + k_popup_border;
}

// Paints the whole pop-up from the rectangles and size left by layout_popup, which must have run
// since the items last changed.
void draw_popup(Menu& menu, HDC dc, int highlighted)
{
    RECT all { 0, 0, menu.width, menu.height };
    // BF_ADJUST shrinks the rectangle to the inside of the edge, so the fill that follows leaves
    // the edge standing.
    DrawEdge(dc, &all, EDGE_RAISED, BF_RECT | BF_ADJUST);
    FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
    MenuFontDc font(dc);
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < menu.items.size(); ++i) {
        const MenuItem& item = menu.items[i];
        RECT r = item.rect;
        if (item.flags & MF_SEPARATOR) {
            // A two-pixel strip in the middle of the row: a separator from 21 to 29 gets its line
            // from 24 to 26.
            RECT line { r.left, (r.top + r.bottom) / 2 - 1, r.right, (r.top + r.bottom) / 2 + 1 };
            DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
            continue;
        }
        bool lit = highlighted == static_cast<int>(i);
        if (lit)
            FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        int color = grayed(item) ? COLOR_GRAYTEXT : lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
        bool embossed = grayed(item) && !lit;
        if (item.flags & MF_CHECKED)
            draw_glyph(dc, RECT { r.left, r.top, r.left + k_check_column, r.bottom }, Glyph::Check, color);
        // Label and accelerator share this rectangle, one aligned left and the other right; the
        // width from layout_popup keeps them apart.
        RECT text { r.left + k_check_column, r.top, r.right - k_arrow_column, r.bottom };
        draw_label(dc, label_of(item.text), text, DT_SINGLELINE | DT_VCENTER | DT_LEFT, color, embossed);
        draw_label(dc, accelerator_of(item.text), text, DT_SINGLELINE | DT_VCENTER | DT_RIGHT, color, embossed);
        if (item.popup)
            draw_glyph(dc, RECT { r.right - k_arrow_column, r.top, r.right, r.bottom }, Glyph::ArrowRight, color);
    }
}

}

// ---------------------------------------------------------------------------------------
// The API.

using namespace user32;

HMENU WINAPI LoadMenuA(HINSTANCE instance, LPCSTR name)
{
    rt::CallTrace call("LoadMenuA", instance, rt::ResourceName { name });

    if (call.fault_requested())
        return call.fail(HMENU(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    HMENU menu = load_menu_resource(instance, name);
    return call.result(menu);
}

HMENU WINAPI LoadMenuIndirectA(const void* menu_template)
{
    rt::CallTrace call("LoadMenuIndirectA", menu_template);

    if (!menu_template)
        return call.fail(HMENU(nullptr), ERROR_INVALID_PARAMETER);
    if (call.fault_requested())
        return call.fail(HMENU(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    // A template from the resources has a known size; any other is read only as far as
    // its own structure says.
    auto* data = static_cast<const unsigned char*>(menu_template);
    size_t size = k_unbounded_template;
    const w32::ResourceTable& table = w32::g_resource_table;
    for (unsigned i = 0; table.entries && i < table.count; ++i) {
        // A pointer into the middle of a resource gets what is left of it: 10 bytes into an entry
        // of 100 leaves 90.
        const w32::ResourceEntry& e = table.entries[i];
        if (data >= e.data && data < e.data + e.size)
            size = static_cast<size_t>(e.data + e.size - data);
    }
    std::vector<MenuItemTemplate> items;
    if (!parse_menu_template(data, size, items))
        return call.fail(HMENU(nullptr), ERROR_INVALID_DATA);
    return call.result(build(items));
}

HMENU WINAPI GetMenu(HWND hwnd)
{
    rt::CallTrace call("GetMenu", hwnd);

    Window* window = find_window(hwnd);
    if (!window)
        return call.fail(HMENU(nullptr), ERROR_INVALID_WINDOW_HANDLE);
    // A child window has no menu bar; it answers null without setting an error.
    if (window->style & WS_CHILD)
        return call.result(HMENU(nullptr));
    return call.result(window->menu);
}

BOOL WINAPI SetMenu(HWND hwnd, HMENU menu)
{
    rt::CallTrace call("SetMenu", hwnd, menu);

    Window* window = find_window(hwnd);
    if (!window || window->is_desktop)
        return call.fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    if (window->style & WS_CHILD)
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    // A null menu is valid and takes the bar away; only a handle that is not null and not found is
    // an error.
    Menu* m = find_menu(menu);
    if (menu && !m)
        return call.fail(FALSE, ERROR_INVALID_MENU_HANDLE);
    // The old menu is not destroyed: the caller may use it again.
    if (Menu* old = find_menu(window->menu); old && old->window == hwnd)
        old->window = nullptr;
    // The old menu is detached before the new one is attached. When both are the same menu, the
    // back pointer is cleared and then set again; the other way round it would end up null.
    window->menu = menu;
    if (m)
        m->window = hwnd;
    // The bar changes the height of the frame, so the window has to work out its frame anew,
    // though it neither moves nor resizes.
    set_window_pos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return call.result(TRUE);
}

BOOL WINAPI DestroyMenu(HMENU menu)
{
    rt::CallTrace call("DestroyMenu", menu);

    Menu* m = find_menu(menu);
    if (!m)
        return call.fail(FALSE, ERROR_INVALID_MENU_HANDLE);
    // The window is made to forget the handle first, so that it is not left with the handle of a
    // destroyed menu.
    if (Window* window = find_window(m->window); window && window->menu == menu)
        window->menu = nullptr;
    destroy_menu(menu);
    return call.result(TRUE);
}

HMENU WINAPI GetSubMenu(HMENU menu, int position)
{
    rt::CallTrace call("GetSubMenu", menu, position);

    Menu* m = find_menu(menu);
    if (!m)
        return call.fail(HMENU(nullptr), ERROR_INVALID_MENU_HANDLE);
    // Negative positions are ruled out before the cast to an unsigned type. A position out of
    // range, like an item that opens nothing, gives null without an error.
    if (position < 0 || static_cast<size_t>(position) >= m->items.size())
        return call.result(HMENU(nullptr));
    return call.result(m->items[static_cast<size_t>(position)].popup);
}

int WINAPI GetMenuItemCount(HMENU menu)
{
    rt::CallTrace call("GetMenuItemCount", menu);

    Menu* m = find_menu(menu);
    if (!m)
        return call.fail(-1, ERROR_INVALID_MENU_HANDLE);
    return call.result(static_cast<int>(m->items.size()));
}

UINT WINAPI GetMenuItemID(HMENU menu, int position)
{
    rt::CallTrace call("GetMenuItemID", menu, position);

    Menu* m = find_menu(menu);
    if (!m)
        return call.fail(static_cast<UINT>(-1), ERROR_INVALID_MENU_HANDLE);
    if (position < 0 || static_cast<size_t>(position) >= m->items.size())
        return call.result(static_cast<UINT>(-1));
    const MenuItem& item = m->items[static_cast<size_t>(position)];
    // A pop-up item has no command to report and answers -1, the same value as a bad position.
    return call.result(item.popup ? static_cast<UINT>(-1) : item.id);
}

int WINAPI GetMenuStringA(HMENU menu, UINT item, LPSTR text, int size, UINT flags)
{
    rt::CallTrace call("GetMenuStringA", menu, item, static_cast<const void*>(text), size, flags);

    if (!find_menu(menu))
        return call.fail(0, ERROR_INVALID_MENU_HANDLE);
    MenuItem* found = find_item(menu, item, flags);
    if (!found)
        return call.result(0);
    int length = static_cast<int>(found->text.size());
    // Without a buffer the answer is the full length, not counting the terminator.
    if (!text)
        return call.result(length);
    if (size <= 0)
        return call.result(0);
    // One byte is kept for the terminator: "&Open" with a size of 5 copies "&Ope" and returns 4.
    // The text is the raw one, with ampersand and tab.
    int copied = std::min(length, size - 1);
    std::memcpy(text, found->text.data(), static_cast<size_t>(copied));
    text[copied] = '\0';
    return call.result(copied);
}

UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags)
{
    rt::CallTrace call("GetMenuState", menu, item, flags);

    if (!find_menu(menu))
        return call.fail(static_cast<UINT>(-1), ERROR_INVALID_MENU_HANDLE);
    MenuItem* found = find_item(menu, item, flags);
    if (!found)
        return call.result(static_cast<UINT>(-1));
    // Only bits that describe the item are passed on. The mask to the low byte further down keeps
    // them clear of the count: a pop-up with 5 items and no other flags gives 0x0510.
    UINT state = found->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_MENUBREAK | MF_MENUBARBREAK);
    // A pop-up reports its number of items in the high byte.
    if (Menu* popup = find_menu(found->popup))
        state = (static_cast<UINT>(popup->items.size()) << 8) | (state & 0xFF);
    return call.result(state);
}

UINT WINAPI EnableMenuItem(HMENU menu, UINT item, UINT enable)
{
    rt::CallTrace call("EnableMenuItem", menu, item, enable);

    if (!find_menu(menu))
        return call.fail(static_cast<UINT>(-1), ERROR_INVALID_MENU_HANDLE);
    MenuItem* found = find_item(menu, item, enable & MF_BYPOSITION);
    if (!found)
        return call.result(static_cast<UINT>(-1));
    // Returns the old state and replaces both bits together, so MF_ENABLED, which is zero, clears
    // them. Nothing is redrawn here; a change in a visible bar shows after DrawMenuBar.
    UINT previous = found->flags & (MF_GRAYED | MF_DISABLED);
    found->flags = (found->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return call.result(previous);
}

BOOL WINAPI DrawMenuBar(HWND hwnd)
{
    rt::CallTrace call("DrawMenuBar", hwnd);

    Window* window = find_window(hwnd);
    if (!window)
        return call.fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    // A hidden window or one without a bar still counts as success; there is just nothing to draw.
    if (has_menu_bar(*window) && is_shown(*window)) {
        HDC dc = window_dc(*window, Area::Window, nullptr);
        draw_menu_bar(*window, dc);
        release_dc(dc);
    }
    return call.result(TRUE);
}
