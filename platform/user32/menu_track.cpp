// The modal menu loop: the menu bar entered by keyboard or mouse, pop-ups as windows of class
// "#32768", and TrackPopupMenu. The owner hears WM_ENTERMENULOOP, WM_INITMENU,
// WM_INITMENUPOPUP, WM_MENUSELECT, WM_ENTERIDLE and WM_EXITMENULOOP; a chosen command comes
// as a posted WM_COMMAND once the loop has ended.
#include "runtime/rt.h"
#include "user32/menu.h"
#include "user32/paint.h"
#include "user32/pump.h"

#include <algorithm>

namespace user32 {

namespace {

constexpr char k_popup_class[] = "#32768";

// One open pop-up: its menu, the window showing it, and the highlighted item, -1 for none. Both
// objects are kept as handles and looked up at each use, since the owner's message handlers can
// destroy either while the loop runs.
struct Level {
    HMENU menu;
    HWND window;
    int selected;
};

// The state of one run of the menu loop. It lives on the stack of run and is passed to the
// helpers, which change it and set done to end the loop. If done is set while chosen is still 0,
// the menu was left without a choice.
struct Tracker {
    HWND owner = nullptr;
    HMENU bar = nullptr;   // the menu bar's menu; null for TrackPopupMenu
    // -1 until select_bar makes the first selection.
    int bar_item = -1;
    std::vector<Level> levels; // the open pop-ups, outermost first
    UINT flags = 0;        // TPM_ flags of TrackPopupMenu
    bool mouse = false;    // the latest selection was made with the mouse
    bool done = false;
    UINT chosen = 0;
};

// Points to the tracker on run's stack while a loop is active and is null otherwise. It keeps a
// second loop from starting inside the first, and it is how popup_proc finds what to paint.
Tracker* s_tracker = nullptr;

enum class Where { Nothing, Bar, Popup };

// What lies under the mouse. A pop-up with item -1 means its border or a separator: still inside
// the menu, but nothing to select.
struct Spot {
    Where where = Where::Nothing;
    int level = -1;
    int item = -1;
};

// Accepts any index, including the -1 that stands for no selection, and gives null when the menu
// or the item does not exist. The pointer should be fetched again after messages to the owner,
// which may change the menu.
const MenuItem* item_of(HMENU menu, int index)
{
    Menu* m = find_menu(menu);
    if (!m || index < 0 || static_cast<size_t>(index) >= m->items.size())
        return nullptr;
    return &m->items[static_cast<size_t>(index)];
}

int item_count(HMENU menu)
{
    Menu* m = find_menu(menu);
    return m ? static_cast<int>(m->items.size()) : 0;
}

bool selectable(const MenuItem& item) { return !(item.flags & MF_SEPARATOR); }

// Stricter than selectable: a gray item can be highlighted and reported to the owner, but neither
// Return nor a click does anything with it.
bool choosable(const MenuItem& item) { return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)); }

// The next selectable item after `from` in `step` direction, wrapping; from -1 the first (or
// last) one. -1 when there is none.
int next_item(HMENU menu, int from, int step)
{
    int count = item_count(menu);
    if (count == 0)
        return -1;
    // From -1 the start lies just outside the list, so that the first step lands on item 0 going
    // down or on the last item going up.
    int i = from >= 0 ? from : (step > 0 ? -1 : count);
    for (int n = 0; n < count; ++n) {
        // A C++ remainder can be negative, hence the second addition: with 4 items, from 0 in step
        // -1 gives (-1 + 4) % 4 = 3. After count rounds the walk is back at its start, so a lone
        // selectable item finds itself.
        i = ((i + step) % count + count) % count;
        const MenuItem* item = item_of(menu, i);
        if (item && selectable(*item))
            return i;
    }
    return -1;
}

void send_select(Tracker& t, HMENU menu, int index)
{
    const MenuItem* item = item_of(menu, index);
    if (!item)
        return;
    // The flags travel in the high word of wParam, so only 16 bits of them are kept.
    UINT flags = (item->flags & 0xFFFF) | MF_HILITE | (t.mouse ? MF_MOUSESELECT : 0);
    // Items that open a pop-up are named by position, the others by command.
    UINT id = item->popup ? static_cast<UINT>(index) : item->id;
    send_message(t.owner, WM_MENUSELECT, MAKEWPARAM(id, flags), reinterpret_cast<LPARAM>(menu));
}

void repaint(HWND popup)
{
    // Painted at once and not left for a later WM_PAINT, so the highlight keeps up with the mouse
    // and the keys.
    if (Window* w = find_window(popup)) {
        invalidate(*w, nullptr, false, false);
        update_now(popup);
    }
}

void close_levels_from(Tracker& t, size_t first)
{
    // Innermost first. Each level leaves the list before its window is destroyed, so code that
    // runs during the destruction does not find a level whose window is going away.
    while (t.levels.size() > first) {
        HWND window = t.levels.back().window;
        t.levels.pop_back();
        destroy_window(window);
    }
}

// Opens `menu` as a pop-up placed by `anchor` (screen): below a bar item, beside a pop-up
// item, or at TrackPopupMenu's point.
enum class Placement { Below, Beside, At };

// Announces the pop-up, lays it out, places it on the screen, creates its window and records it as
// the new innermost level. If the owner, the menu or the window turns out to be gone, it returns
// without adding a level.
void open_level(Tracker& t, HMENU menu, int index_in_parent, RECT anchor, Placement placement, bool select_first)
{
    if (!(t.flags & TPM_NONOTIFY))
        send_message(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(index_in_parent, FALSE));
    // The menu is looked up and laid out only after WM_INITMENUPOPUP, because the owner may use
    // that message to change the items, destroy the menu or go away itself.
    Menu* m = find_menu(menu);
    if (!m || !find_window(t.owner) || t.done)
        return;
    layout_popup(*m);
    RECT screen = screen_rect();
    int x = anchor.left, y = anchor.top;
    if (placement == Placement::Below) {
        y = anchor.bottom;
        // No room below the bar: the pop-up goes above it. With the screen ending at 600, an item
        // from 570 to 588 and a height of 50, 638 is too far and y becomes 520.
        if (y + m->height > screen.bottom)
            y = std::max<int>(0, anchor.top - m->height);
    } else if (placement == Placement::Beside) {
        // The new pop-up overlaps its parent by 3 pixels. Moving it up by 3, the border above its
        // first item, puts that item level with the one that opened it. When the right side is
        // full it opens to the left with the same overlap.
        x = anchor.right - 3;
        y = anchor.top - 3;
        if (x + m->width > screen.right)
            x = anchor.left - m->width + 3;
    } else {
        if (t.flags & TPM_RIGHTALIGN)
            x -= m->width;
        else if (t.flags & TPM_CENTERALIGN)
            x -= m->width / 2;
        if (t.flags & TPM_BOTTOMALIGN)
            y -= m->height;
        else if (t.flags & TPM_VCENTERALIGN)
            y -= m->height / 2;
    }
    // The inner maximum keeps the upper bound from falling below the lower one, which std::clamp
    // does not allow; a pop-up larger than the screen starts at 0.
    x = std::clamp<int>(x, 0, std::max<int>(0, screen.right - m->width));
    y = std::clamp<int>(y, 0, std::max<int>(0, screen.bottom - m->height));

    HWND popup = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, k_popup_class, "", WS_POPUP, x, y, m->width,
                                 m->height, t.owner, nullptr, nullptr, nullptr);
    Window* w = find_window(popup);
    if (!w)
        return;
    w->never_active = true;
    // The level has to be in the list before the window is shown, because popup_proc looks there
    // for the menu to draw and would otherwise paint nothing.
    t.levels.push_back({ menu, popup, select_first ? next_item(menu, -1, 1) : -1 });
    set_window_pos(popup, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    update_now(popup);
    // The owner hears of the first selection after the pop-up is on screen, so WM_MENUSELECT
    // follows WM_INITMENUPOPUP.
    if (!t.levels.empty() && t.levels.back().selected >= 0)
        send_select(t, menu, t.levels.back().selected);
}

// The item's rectangle moved from window to screen coordinates, for open_level to place the pop-up
// against; an empty one if the window or item is gone.
RECT bar_item_on_screen(Tracker& t, int index)
{
    Window* owner = find_window(t.owner);
    const MenuItem* item = item_of(t.bar, index);
    if (!owner || !item)
        return {};
    RECT wr = window_rect_on_screen(*owner);
    return offset(item->rect, wr.left, wr.top);
}

// Makes an item the current one of the bar and, if asked, opens its pop-up. A new item closes the
// open pop-ups, takes the highlight and is reported to the owner. For the current item, open set
// to false closes its pop-ups, and open set to true does nothing if one is already open.
void select_bar(Tracker& t, int index, bool open, bool select_first)
{
    if (!item_of(t.bar, index))
        return;
    if (t.bar_item != index) {
        close_levels_from(t, 0);
        t.bar_item = index;
        set_bar_highlight(t.owner, index);
        send_select(t, t.bar, index);
    } else if (!open) {
        close_levels_from(t, 0);
        return;
    } else if (!t.levels.empty()) {
        return;
    }
    // Fetched again because send_select has just run the owner's code, which may have changed the
    // menu.
    const MenuItem* item = item_of(t.bar, index);
    if (open && item && item->popup && !t.done)
        open_level(t, item->popup, index, bar_item_on_screen(t, index), Placement::Below, select_first);
}

void select_in_level(Tracker& t, size_t level, int index)
{
    // Staying on the same item changes nothing, so the pop-up it opened remains open while the
    // mouse moves within it.
    if (level >= t.levels.size() || t.levels[level].selected == index)
        return;
    // Deeper pop-ups belong to the item being left.
    close_levels_from(t, level + 1);
    t.levels[level].selected = index;
    repaint(t.levels[level].window);
    if (index >= 0)
        send_select(t, t.levels[level].menu, index);
}

void open_selected_popup(Tracker& t, size_t level, bool select_first)
{
    // A copy, because open_level appends to the vector and may move its elements.
    Level l = t.levels[level];
    const MenuItem* item = item_of(l.menu, l.selected);
    Window* w = find_window(l.window);
    if (!item || !item->popup || !w || !choosable(*item))
        return;
    RECT wr = window_rect_on_screen(*w);
    open_level(t, item->popup, l.selected, offset(item->rect, wr.left, wr.top), Placement::Beside, select_first);
}

// Return, or a click: a command ends the loop, a pop-up opens.
void choose(Tracker& t, size_t level, int index)
{
    const MenuItem* item = item_of(t.levels[level].menu, index);
    if (!item || !choosable(*item))
        return;
    if (item->popup) {
        // If a deeper level exists, the item's pop-up is already open and is left alone. What
        // opens is the level's selected item, not index, so on_key selects an item before choosing
        // it. By keyboard the first item of the new pop-up is selected; by mouse none is.
        if (t.levels.size() == level + 1)
            open_selected_popup(t, level, !t.mouse);
        return;
    }
    t.chosen = item->id;
    t.done = true;
}

// An item with a pop-up opens it; a command placed directly on the bar ends the loop just as one
// in a pop-up does.
void choose_bar_item(Tracker& t, int index, bool select_first)
{
    const MenuItem* item = item_of(t.bar, index);
    if (!item || !choosable(*item))
        return;
    if (item->popup) {
        select_bar(t, index, true, select_first);
    } else {
        t.chosen = item->id;
        t.done = true;
    }
}

int mnemonic_item(HMENU menu, WPARAM vk)
{
    Menu* m = find_menu(menu);
    if (!m)
        return -1;
    // The virtual-key codes of letters and digits equal their upper-case ASCII codes, which is
    // what mnemonic_of returns. With duplicate mnemonics the first item wins.
    for (size_t i = 0; i < m->items.size(); ++i)
        if (mnemonic_of(m->items[i]) == vk)
            return static_cast<int>(i);
    return -1;
}

// Handles a key in one of two states: with no pop-up open the keys act on the bar, otherwise on
// the innermost pop-up. Alt or F10 leaves the menu from either state.
void on_key(Tracker& t, WPARAM vk)
{
    t.mouse = false;
    if (vk == VK_MENU || vk == VK_F10) {
        t.done = true;
        return;
    }
    if (t.levels.empty()) {
        // Only the bar is highlighted.
        int count = item_count(t.bar);
        switch (vk) {
        // Adding count before the remainder lets Left wrap: with 4 items, 0 goes to 3. The maximum
        // with 1 avoids a division by zero when the menu has no items or no longer exists.
        case VK_LEFT: select_bar(t, (t.bar_item - 1 + count) % std::max(count, 1), false, false); return;
        case VK_RIGHT: select_bar(t, (t.bar_item + 1) % std::max(count, 1), false, false); return;
        case VK_DOWN:
        case VK_UP:
        case VK_RETURN: choose_bar_item(t, t.bar_item, true); return;
        case VK_ESCAPE: t.done = true; return;
        default: break;
        }
        int found = mnemonic_item(t.bar, vk);
        if (found >= 0)
            choose_bar_item(t, found, true);
        else if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
            MessageBeep(0);
        return;
    }
    size_t last = t.levels.size() - 1;
    // Refers into the vector, so it is read only before a call that opens or closes a level;
    // afterwards it may point to nothing.
    Level& level = t.levels[last];
    switch (vk) {
    case VK_DOWN: select_in_level(t, last, next_item(level.menu, level.selected, 1)); return;
    case VK_UP: select_in_level(t, last, next_item(level.menu, level.selected, -1)); return;
    // Right enters the item's pop-up if it has one; otherwise it moves to the next bar item and
    // opens that. Under TrackPopupMenu, with no bar, the second case does nothing.
    case VK_RIGHT: {
        const MenuItem* item = item_of(level.menu, level.selected);
        if (item && item->popup && choosable(*item))
            open_selected_popup(t, last, true);
        else if (t.bar)
            select_bar(t, (t.bar_item + 1) % std::max(item_count(t.bar), 1), true, true);
        return;
    }
    case VK_LEFT:
        // A nested pop-up closes and its parent becomes the innermost again; only from the first
        // pop-up does Left move along the bar.
        if (last > 0)
            close_levels_from(t, last);
        else if (t.bar)
            select_bar(t, (t.bar_item - 1 + item_count(t.bar)) % std::max(item_count(t.bar), 1), true, true);
        return;
    case VK_RETURN: choose(t, last, level.selected); return;
    case VK_ESCAPE:
        // Back out one level: from the first pop-up to the highlighted bar.
        close_levels_from(t, last);
        // TrackPopupMenu has no bar to fall back to, so closing its last pop-up ends the loop.
        if (t.levels.empty() && !t.bar)
            t.done = true;
        return;
    default: break;
    }
    int found = mnemonic_item(level.menu, vk);
    if (found >= 0) {
        // Selected first, so that the highlight and WM_MENUSELECT come before the choice and a
        // pop-up item is the level's selection when choose opens it.
        select_in_level(t, last, found);
        choose(t, last, found);
    } else if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        MessageBeep(0);
    }
}

// Finds what is under a screen point, looking from the innermost pop-up outwards, because a nested
// pop-up overlaps its parent and lies on top. The bar comes last and only when the loop has one.
Spot spot_at(Tracker& t, POINT screen)
{
    for (size_t i = t.levels.size(); i-- > 0;) {
        Window* w = find_window(t.levels[i].window);
        Menu* m = find_menu(t.levels[i].menu);
        if (!w || !m)
            continue;
        RECT wr = window_rect_on_screen(*w);
        if (screen.x < wr.left || screen.x >= wr.right || screen.y < wr.top || screen.y >= wr.bottom)
            continue;
        POINT p { screen.x - wr.left, screen.y - wr.top };
        for (size_t n = 0; n < m->items.size(); ++n) {
            const RECT& r = m->items[n].rect;
            if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom && selectable(m->items[n]))
                return { Where::Popup, static_cast<int>(i), static_cast<int>(n) };
        }
        // Stops here even without an item, so that a click on a border or separator is not taken
        // for one outside the menu or on something beneath it.
        return { Where::Popup, static_cast<int>(i), -1 };
    }
    if (t.bar)
        if (Window* owner = find_window(t.owner)) {
            int item = menu_bar_item_at(*owner, screen);
            if (item >= 0)
                return { Where::Bar, -1, item };
        }
    return {};
}

void on_mouse(Tracker& t, const MSG& msg)
{
    bool right_chooses = (t.flags & TPM_RIGHTBUTTON) != 0;
    // The right button acts like the left only with TPM_RIGHTBUTTON. Without it a right press can
    // still dismiss the menu, through other_down, but its release chooses nothing.
    bool down = msg.message == WM_LBUTTONDOWN || (right_chooses && msg.message == WM_RBUTTONDOWN)
        || msg.message == WM_LBUTTONDBLCLK;
    bool up = msg.message == WM_LBUTTONUP || (right_chooses && msg.message == WM_RBUTTONUP);
    bool other_down = msg.message == WM_RBUTTONDOWN || msg.message == WM_MBUTTONDOWN;
    Spot spot = spot_at(t, msg.pt);
    // Set before any selection, since send_select reports it to the owner and choose reads it.
    t.mouse = true;
    // Moving over a pop-up selects the item and opens what it leads to. Moving along the bar
    // changes item only while a pop-up is open. Over a border, a separator or the outside the
    // selection stays.
    if (msg.message == WM_MOUSEMOVE) {
        if (spot.where == Where::Popup && spot.item >= 0) {
            size_t level = static_cast<size_t>(spot.level);
            if (t.levels[level].selected != spot.item) {
                select_in_level(t, level, spot.item);
                const MenuItem* item = item_of(t.levels[level].menu, spot.item);
                if (item && item->popup)
                    open_selected_popup(t, level, false);
            }
        } else if (spot.where == Where::Bar && spot.item != t.bar_item && !t.levels.empty()) {
            select_bar(t, spot.item, true, false);
        }
        return;
    }
    // A press acts outside the menu or on the bar, where pressing the item whose pop-up is open
    // closes the menu. Inside a pop-up a press does nothing and the release chooses, so pressing
    // on the bar, dragging to a command and letting go works in one movement.
    if (down || other_down) {
        if (spot.where == Where::Nothing)
            t.done = true; // a click outside ends the menu, and is not passed on
        else if (spot.where == Where::Bar && spot.item == t.bar_item && !t.levels.empty())
            t.done = true;
        else if (spot.where == Where::Bar)
            select_bar(t, spot.item, true, false);
        return;
    }
    if (up && spot.where == Where::Popup && spot.item >= 0)
        choose(t, static_cast<size_t>(spot.level), spot.item);
}

bool is_mouse_message(UINT message)
{
    // The second range covers the ten non-client messages from WM_NCMOUSEMOVE to
    // WM_NCMBUTTONDBLCLK. on_mouse takes no action on those, and since they are not dispatched
    // either, title bars and frames do not react while a menu is open.
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || (message >= WM_NCMOUSEMOVE && message <= WM_NCMOUSEMOVE + 9);
}

LRESULT CALLBACK popup_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // BeginPaint and EndPaint run even if no level matches the window, since they are what
        // clears the update region; otherwise WM_PAINT would keep coming.
        HDC dc = BeginPaint(hwnd, &paint);
        if (s_tracker)
            for (const Level& level : s_tracker->levels)
                if (level.window == hwnd)
                    if (Menu* m = find_menu(level.menu))
                        draw_popup(*m, dc, level.selected);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_ERASEBKGND: return 1; // WM_PAINT draws every pixel
    // A click in the pop-up leaves the activation with the window that had it.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    default: return default_window_proc(hwnd, message, wparam, lparam);
    }
}

// The loop itself, shared by the bar and TrackPopupMenu; `start` makes the first selection.
template <class Start>
UINT run(HWND owner, HMENU bar, HMENU popup, UINT flags, Start start)
{
    // Only one loop can run at a time; a second call returns 0 without sending anything.
    if (s_tracker || !find_window(owner))
        return 0;
    register_menu_class();
    Tracker t;
    t.owner = owner;
    t.bar = bar;
    t.flags = flags;
    s_tracker = &t;
    bool notify = !(flags & TPM_NONOTIFY);

    // wParam tells the owner whether this is a pop-up menu (TRUE) or the menu bar (FALSE).
    send_message(owner, WM_ENTERMENULOOP, bar ? FALSE : TRUE, 0);
    // With the capture at the owner, mouse messages keep reaching this loop when the pointer is
    // over other windows of the program.
    set_capture(owner);
    if (notify)
        send_message(owner, WM_INITMENU, reinterpret_cast<WPARAM>(bar ? bar : popup), 0);
    // The messages just sent may have led the owner to destroy itself.
    if (find_window(owner))
        start(t);

    ModalIdle idle;
    idle.idle_owner = owner;
    idle.idle_reason = MSGF_MENU;
    while (!t.done && find_window(owner)) {
        // Nothing is selected or open, which happens when the start found no item or its pop-up
        // could not be opened; waiting would leave a menu loop with no menu in sight.
        if (t.bar && t.bar_item < 0 && t.levels.empty())
            break;
        if (!t.bar && t.levels.empty())
            break;
        idle.idle_window = t.levels.empty() ? owner : t.levels.back().window;
        MSG msg;
        if (!modal_message(msg, idle))
            break;
        // Key presses steer the menu. Releases and character messages are dropped, so the focused
        // window does not receive leftovers of keys meant for the menu. Messages that are neither
        // keys nor mouse are dispatched, which keeps painting and timers going.
        if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)
            on_key(t, msg.wParam);
        else if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP || msg.message == WM_CHAR
                 || msg.message == WM_SYSCHAR)
            continue;
        else if (is_mouse_message(msg.message))
            on_mouse(t, msg);
        else
            dispatch_message(msg);
    }

    // The clean-up runs however the loop ended, and before the owner is told, so that its handlers
    // find the pop-ups gone and the bar without highlight.
    close_levels_from(t, 0);
    set_bar_highlight(owner, -1);
    // Released only if the owner still has it; another window may have taken the capture
    // meanwhile.
    if (focus_state().capture == owner)
        release_capture();
    // Cleared before the closing messages, so the owner can start another menu from their
    // handlers, and before t goes out of scope.
    s_tracker = nullptr;
    if (find_window(owner)) {
        // Flags of 0xFFFF with a null menu are the standard sign that the menu has closed.
        send_message(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        send_message(owner, WM_EXITMENULOOP, bar ? FALSE : TRUE, 0);
    }
    // A loop that stopped for another reason than done has no choice to report.
    UINT chosen = t.done ? t.chosen : 0;
    if (chosen && !(flags & TPM_RETURNCMD))
        post_message(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return chosen;
}

}

void register_menu_class()
{
    // run calls this before each loop, so later calls must find the class and leave it alone.
    if (find_class(k_popup_class))
        return;
    WNDCLASSEXA wc {};
    wc.cbSize = sizeof wc;
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = popup_proc;
    // A system colour stands in for a brush as its index plus one, so that index 0 differs from no
    // brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_MENU + 1);
    wc.lpszClassName = k_popup_class;
    register_system_class(wc);
}

bool menu_loop_running() { return s_tracker != nullptr; }

void track_bar_by_keyboard(HWND owner, unsigned char key)
{
    Window* window = find_window(owner);
    if (!window || !window->menu)
        return;
    HMENU bar = window->menu;
    run(owner, bar, nullptr, 0, [key](Tracker& t) {
        // Upper-cased to match mnemonic_of, so the caller may pass either case.
        unsigned char upper = (key >= 'a' && key <= 'z') ? static_cast<unsigned char>(key - 'a' + 'A') : key;
        int found = key ? mnemonic_item(t.bar, upper) : -1;
        // A letter that is no item's mnemonic beeps and ends the loop before anything is
        // highlighted.
        if (key && found < 0) {
            MessageBeep(0);
            t.done = true;
            return;
        }
        if (found >= 0)
            choose_bar_item(t, found, true);
        else
            select_bar(t, next_item(t.bar, -1, 1), false, false);
    });
}

void track_bar_by_mouse(HWND owner, POINT screen)
{
    Window* window = find_window(owner);
    if (!window || !window->menu)
        return;
    // The item is found before the loop starts, so a point that hits none sends the owner no menu
    // messages.
    int item = menu_bar_item_at(*window, screen);
    if (item < 0)
        return;
    run(owner, window->menu, nullptr, 0, [item](Tracker& t) {
        t.mouse = true;
        select_bar(t, item, true, false);
    });
}

UINT track_popup(HMENU menu, UINT flags, int x, int y, HWND owner)
{
    return run(owner, nullptr, menu, flags, [menu, x, y](Tracker& t) {
        t.mouse = true;
        // The anchor is an empty rectangle at the point, so the alignment flags work from x and y
        // alone.
        open_level(t, menu, 0, RECT { x, y, x, y }, Placement::At, false);
    });
}

}

using namespace user32;

BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND hwnd, const RECT* rect)
{
    rt::CallTrace call("TrackPopupMenu", menu, flags, x, y, reserved, hwnd, rect);

    if (!find_menu(menu))
        return call.fail(FALSE, ERROR_INVALID_MENU_HANDLE);
    if (!find_window(hwnd))
        return call.fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    // run would answer 0 to a second loop, which looks like a menu left without a choice; testing
    // here lets the caller get an error.
    if (menu_loop_running() || call.fault_requested())
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    UINT chosen = track_popup(menu, flags, x, y, hwnd);
    // With TPM_RETURNCMD the result is the command (0 for none); else whether it worked.
    if (flags & TPM_RETURNCMD)
        return call.result(static_cast<BOOL>(chosen));
    // Also TRUE when the user leaves the menu without choosing; a chosen command has been posted
    // as WM_COMMAND.
    return call.result(TRUE);
}
