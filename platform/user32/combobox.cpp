// The "ComboBox" class: a selection field (an edit field with CBS_DROPDOWN, a drawn one with
// CBS_DROPDOWNLIST; CBS_SIMPLE behaves as CBS_DROPDOWN) with its drop-down button, and the
// drop-down list, a "ComboLBox" pop-up that shows the entries kept here. The height the
// combo box is made with is that of the field and the dropped list together; the window
// itself is only as high as the field.
#include "user32/controls.h"

#include "runtime/rt.h"
#include "user32/nonclient.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace user32 {

namespace {

// What is kept for one combo box, looked up by its window handle. Sending a message or
// notification can run code that destroys the combo box, so the functions here look the state up
// again after such calls instead of trusting an older pointer.
struct ComboState {
    ItemList items;
    // Stays null for CBS_DROPDOWNLIST; most code tests this handle, not the style, to tell an edit
    // field from a drawn one.
    HWND edit = nullptr;
    HWND list = nullptr;
    HFONT font = nullptr;
    int item_height = 13;
    int field_height = 21;
    int total_height = 0; // field and dropped list, as the combo box was sized
    bool dropped = false;
    // True while the combo box or its edit field has the focus; the parent is told only when this
    // changes.
    bool focused = false;
    bool button_down = false;  // drawn pressed while the click that opened the list lasts
    bool writing_edit = false; // the combo box sets its field's text: no CBN_EDITCHANGE
    bool extended_ui = false;
};

StateTable<ComboState>& combos() { return state_table<ComboState>(); }

constexpr int k_edit_id = 1001; // the id Windows gives a combo box's edit field
// Added to the entry height to get the field height: 13 + 8 = 21. text_rect takes 3 off the top
// and bottom, which leaves 15 for a line of 13.
constexpr int k_field_padding = 8;

// The low two style bits hold a number, not separate flags: simple is 1, drop-down 2 and drop-down
// list 3. Testing the bits of CBS_DROPDOWNLIST alone would match all three.
bool drop_down_list(HWND hwnd) { return (window_style(hwnd) & 0x3) == CBS_DROPDOWNLIST; }

RECT client_of(HWND hwnd)
{
    RECT client {};
    GetClientRect(hwnd, &client);
    return client;
}

// The button lies inside the 2-pixel edge at the right. With a client width of 100, a scroll bar
// width of 17 and a field height of 21 it is { 81, 2, 98, 19 }. The lower limit of 2 keeps a very
// narrow window from giving negative coordinates.
RECT button_rect(HWND hwnd, const ComboState& state)
{
    RECT client = client_of(hwnd);
    const int width = GetSystemMetrics(SM_CXVSCROLL);
    return { std::max(2, static_cast<int>(client.right) - 2 - width), 2, std::max(2, static_cast<int>(client.right) - 2),
             std::max(2, state.field_height - 2) };
}

// Ends one pixel short of the button; with the button at 81 and a field height of 21 this is { 3,
// 3, 80, 18 }. The edit field is placed here, and the drawn field writes its text here.
RECT text_rect(HWND hwnd, const ComboState& state)
{
    RECT button = button_rect(hwnd, state);
    return { 3, 3, std::max(3, static_cast<int>(button.left) - 1), std::max(3, state.field_height - 3) };
}

void redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// The dropped list's height: what is left of the combo box's height under the field, in
// whole entries unless CBS_NOINTEGRALHEIGHT, and at least one entry.
int list_height(HWND hwnd, const ComboState& state)
{
    const int border = 2 * GetSystemMetrics(SM_CYBORDER);
    // With a total of 100, a field of 21, entries of 13 and a border of 2 in all, 79 is left. (79
    // - 2) / 13 gives 5 whole entries, so the list becomes 5 * 13 + 2 = 67 high.
    int height = std::max(state.total_height - state.field_height, state.item_height + border);
    if (!(window_style(hwnd) & CBS_NOINTEGRALHEIGHT))
        height = std::max(1, (height - border) / std::max(1, state.item_height)) * state.item_height + border;
    return height;
}

// The result is in screen coordinates, as the list is a pop-up. If the list fits neither below nor
// above, it stays below.
RECT dropped_rect(HWND hwnd, const ComboState& state)
{
    RECT window {};
    GetWindowRect(hwnd, &window);
    const int height = list_height(hwnd, state);
    int top = window.bottom;
    // Above the field when it would run off the bottom of the screen and fits above.
    if (top + height > GetSystemMetrics(SM_CYSCREEN) && window.top - height >= 0)
        top = window.top - height;
    return { window.left, top, window.right, top + height };
}

void place_edit(HWND hwnd, const ComboState& state)
{
    if (!state.edit)
        return;
    RECT r = text_rect(hwnd, state);
    MoveWindow(state.edit, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

// field_height has to be set before SetWindowPos: WM_WINDOWPOSCHANGING compares the new height
// with it, and takes any other height as a new total for field and list.
void fit_height(HWND hwnd, ComboState& state)
{
    state.field_height = state.item_height + k_field_padding;
    RECT window {};
    GetWindowRect(hwnd, &window);
    if (window.bottom - window.top != state.field_height)
        SetWindowPos(hwnd, nullptr, 0, 0, window.right - window.left, state.field_height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Resizing sends messages, so the state is looked up again before the edit field is moved.
    // This also places the edit field when the window's height did not change.
    if (ComboState* s = combos().find(hwnd))
        place_edit(hwnd, *s);
}

// Shows the selection in the field; the edit field's text is selected while it has the focus.
void show_selection(HWND hwnd)
{
    ComboState* state = combos().find(hwnd);
    if (!state)
        return;
    if (!state->edit) {
        redraw(hwnd);
        return;
    }
    const int selection = state->items.selection;
    // A copy, because setting the edit field's text sends messages that may lead to a change of
    // the entries.
    const std::string text = state->items.valid(selection) ? state->items.at(selection).text : std::string();
    HWND edit = state->edit;
    // The edit field reports this change with EN_UPDATE and EN_CHANGE like any other; while the
    // flag is set, part_message does not pass them on to the parent.
    state->writing_edit = true;
    SetWindowTextA(edit, text.c_str());
    if ((state = combos().find(hwnd))) {
        state->writing_edit = false;
        if (state->focused)
            SendMessageA(edit, EM_SETSEL, 0, -1);
    }
}

// An index outside the entries clears the selection but leaves the caret where it was. The parent
// is not told here: callers acting for the user send CBN_SELCHANGE themselves, while CB_SETCURSEL
// sends none.
void set_selection(HWND hwnd, ComboState& state, int index)
{
    state.items.selection = state.items.valid(index) ? index : -1;
    if (state.items.selection >= 0)
        state.items.caret = state.items.selection;
    if (state.dropped && state.list)
        listbox_set_highlight(state.list, state.items.selection);
    show_selection(hwnd);
}

// The dropped list has to be told of changes because the entries are kept here. A drawn field is
// repainted too, since it may show one of them.
void entries_changed(HWND hwnd, const ComboState& state)
{
    if (state.list)
        listbox_entries_changed(state.list);
    if (drop_down_list(hwnd))
        redraw(hwnd);
}

void drop(HWND hwnd, bool by_mouse)
{
    ComboState* state = combos().find(hwnd);
    if (!state || state->dropped || !state->list || !IsWindow(state->list))
        return;
    // Sent before the list is measured and shown, so that the parent can fill it now. The handler
    // may also open the list itself or destroy the combo box, hence the second check.
    notify_parent(hwnd, CBN_DROPDOWN);
    if (!(state = combos().find(hwnd)) || state->dropped)
        return;
    // Set before the list is shown, so that another call of drop made meanwhile returns at once.
    state->dropped = true;
    state->button_down = by_mouse;
    HWND list = state->list;
    RECT r = dropped_rect(hwnd, *state);
    // The list is shown without being activated, so the keyboard focus stays with the field.
    SetWindowPos(list, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (!(state = combos().find(hwnd)) || !IsWindow(list))
        return;
    listbox_entries_changed(list);
    listbox_set_highlight(list, state->items.selection);
    // With the capture, the list gets mouse messages even when the pointer is outside it, and so
    // can notice a click elsewhere.
    SetCapture(list);
    redraw(hwnd);
}

// Hides the list and tells the parent whether an entry was accepted or the list was cancelled. It
// does nothing if the list is already closed.
void close(HWND hwnd, bool chosen)
{
    ComboState* state = combos().find(hwnd);
    if (!state || !state->dropped)
        return;
    // Cleared first, because releasing the capture and hiding the list send messages that may lead
    // back here; the second call then stops at the check above.
    state->dropped = false;
    state->button_down = false;
    HWND list = state->list;
    if (GetCapture() == list)
        ReleaseCapture();
    if (IsWindow(list))
        SetWindowPos(list, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    redraw(hwnd);
    // The parent hears the outcome before CBN_CLOSEUP. It may destroy the combo box in answer to
    // the first, so the window is checked before the second.
    notify_parent(hwnd, chosen ? CBN_SELENDOK : CBN_SELENDCANCEL);
    if (IsWindow(hwnd))
        notify_parent(hwnd, CBN_CLOSEUP);
}

void choose(HWND hwnd, int index)
{
    ComboState* state = combos().find(hwnd);
    if (!state)
        return;
    // Choosing the entry already selected, or an invalid index, sends no CBN_SELCHANGE and only
    // closes the list. The selection is set before the parent is told, so that its handler reads
    // the new one.
    if (state->items.valid(index) && index != state->items.selection) {
        set_selection(hwnd, *state, index);
        notify_parent(hwnd, CBN_SELCHANGE);
    }
    close(hwnd, true);
}

// Up, Down, Page Up and Page Down, open or closed, move the selection (and the highlight of
// the open list) and report it.
void move_selection(HWND hwnd, int delta, int absolute = -2)
{
    ComboState* state = combos().find(hwnd);
    // Leaving on an empty list is also needed for the clamp below, whose upper limit would be -1,
    // less than its lower one.
    if (!state || state->items.count() == 0)
        return;
    const int count = state->items.count();
    const int from = state->items.selection;
    // The default of -2 means "use delta"; -1 and up is a position. With no selection, any step
    // goes to the first entry. Out of 10 entries, a step of 5 from entry 8 gives 13, which is
    // clamped to 9.
    int target = absolute >= -1 ? absolute : (from < 0 ? 0 : from + delta);
    target = std::clamp(target, 0, count - 1);
    if (target == from) {
        // Nothing is reported when the selection stays, but the open list gets its highlight put
        // back on it.
        if (state->dropped && state->list)
            listbox_set_highlight(state->list, target);
        return;
    }
    set_selection(hwnd, *state, target);
    notify_parent(hwnd, CBN_SELCHANGE);
}

// A page is one entry less than the list shows, so one stays in view. A total of 100, a field of
// 21 and entries of 13 give 77 / 13 = 5, less 1 = 4. The result is at least 1, so that the keys
// always have a step to make.
int page_of_list(const ComboState& state)
{
    const int inner = state.total_height - state.field_height - 2;
    return std::max(1, inner / std::max(1, state.item_height) - 1);
}

// Returns true if the key was used. On false the caller passes it on, so a key that means nothing
// here keeps its usual effect.
bool handle_key(HWND hwnd, UINT message, WPARAM vk)
{
    ComboState* state = combos().find(hwnd);
    if (!state)
        return false;
    const bool alt = message == WM_SYSKEYDOWN;
    // F4 and Alt with Up or Down open or close the list. Alt+F4 is left alone, as it closes the
    // window. Closing this way counts as accepting, because the arrow keys have already moved the
    // selection.
    if ((vk == VK_F4 && !alt) || (alt && (vk == VK_DOWN || vk == VK_UP))) {
        if (state->dropped)
            close(hwnd, true);
        else
            drop(hwnd, false);
        return true;
    }
    if (alt || message != WM_KEYDOWN)
        return false;
    switch (vk) {
    case VK_RETURN:
        // With the list closed, Enter and Escape are not used, so they remain free for others,
        // such as a dialog box's buttons.
        if (!state->dropped)
            return false;
        close(hwnd, true);
        return true;
    case VK_ESCAPE:
        if (!state->dropped)
            return false;
        close(hwnd, false);
        return true;
    case VK_UP: move_selection(hwnd, -1); return true;
    case VK_DOWN: move_selection(hwnd, 1); return true;
    case VK_PRIOR: move_selection(hwnd, -page_of_list(*state)); return true;
    case VK_NEXT: move_selection(hwnd, page_of_list(*state)); return true;
    case VK_HOME:
    case VK_END:
        // The edit field keeps Home and End for its caret.
        if (state->edit && !state->dropped)
            return false;
        // On an empty list the End key passes -1 here, which does no harm because move_selection
        // returns before using it.
        move_selection(hwnd, 0, vk == VK_HOME ? 0 : state->items.count() - 1);
        return true;
    default:
        return false;
    }
}

void paint(HWND hwnd)
{
    PAINTSTRUCT ps {};
    HDC dc = BeginPaint(hwnd, &ps);
    ComboState* found = combos().find(hwnd);
    // EndPaint is called on each way out, as every BeginPaint needs its match.
    if (!dc || !found) {
        EndPaint(hwnd, &ps);
        return;
    }
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    HBRUSH field_brush = control_colors(hwnd, dc, WM_CTLCOLOREDIT);
    // The colour request may run code outside this function, so the state is looked up again after
    // it.
    if (!(found = combos().find(hwnd))) {
        EndPaint(hwnd, &ps);
        return;
    }
    // The rest works on a copy, so it does not depend on the state staying in the table while
    // drawing.
    const ComboState state = *found;
    RECT client = client_of(hwnd);
    draw_sunken_edge(dc, client);
    RECT inside = client;
    InflateRect(&inside, -2, -2);
    RECT button = button_rect(hwnd, state);
    RECT field { inside.left, inside.top, button.left, inside.bottom };
    if (enabled)
        FillRect(dc, &field, field_brush);
    else
        fill_rect(dc, field, COLOR_3DFACE);

    // Pressed, the button is flat; up, it has the face of a scroll arrow.
    if (state.button_down)
        draw_push_frame(dc, button, true);
    else
        draw_raised_box(dc, button);
    RECT glyph = button;
    if (state.button_down)
        OffsetRect(&glyph, 1, 1);
    draw_glyph(dc, glyph, Glyph::ArrowDown, enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);

    // An edit field paints its own text; only the field of a drop-down list is written here.
    if (!state.edit) {
        RECT text = text_rect(hwnd, state);
        FontSelection selection(dc, state.font);
        SetBkMode(dc, TRANSPARENT);
        // The field is marked only while the list is closed; once open, the list shows the
        // highlight instead.
        const bool marked = state.focused && !state.dropped;
        if (marked)
            mark_selection(dc, text);
        else if (!enabled)
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        if (state.items.valid(state.items.selection)) {
            const std::string& label = state.items.at(state.items.selection).text;
            // Centres the line in the field: for a text area from 3 to 18 and a line of 13, y is 3
            // + (15 - 13) / 2 = 4. A line taller than the area starts at its top.
            const int y = text.top + std::max(0, static_cast<int>(text.bottom - text.top) - state.item_height) / 2;
            TextOutA(dc, text.left + 1, y, label.c_str(), static_cast<int>(label.size()));
        }
        if (marked)
            DrawFocusRect(dc, &text);
    }
    EndPaint(hwnd, &ps);
}

// Asking for the parent at each entry means none is reported once the combo box is gone.
void report_deleted(HWND hwnd, int index, ULONG_PTR data)
{
    send_delete_item(GetParent(hwnd), ODT_COMBOBOX, hwnd, static_cast<UINT>(index), data);
}

// Handles the CB_ messages. wparam and lparam are read as an index and a text up front, but those
// values mean something only in the cases that use them.
LRESULT combo_message(HWND hwnd, ComboState& state, UINT message, WPARAM wparam, LPARAM lparam)
{
    ItemList& items = state.items;
    const int index = static_cast<int>(wparam);
    const char* text = reinterpret_cast<const char*>(lparam);
    switch (message) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        // Only CB_ADDSTRING follows CBS_SORT; CB_INSERTSTRING puts the entry where it is told. A
        // negative result is a failure and causes no redraw.
        int at = message == CB_ADDSTRING ? items.add(text ? text : "", (window_style(hwnd) & CBS_SORT) != 0)
                                         : items.insert(index, text ? text : "");
        if (at >= 0)
            entries_changed(hwnd, state);
        return at;
    }
    case CB_DELETESTRING: {
        if (!items.valid(index))
            return CB_ERR;
        // The entry is taken out before its deletion is reported, so the parent's handler already
        // sees the shorter list. The count is read beforehand, as the handler may destroy the
        // combo box.
        ListItem item = items.take(index);
        const int left = items.count();
        entries_changed(hwnd, state);
        report_deleted(hwnd, index, item.data);
        return left;
    }
    case CB_RESETCONTENT: {
        // The entries are moved into a local list and the display is updated first. The reports
        // then use only local data and give each entry the index it had before the reset.
        std::vector<ListItem> gone = items.take_all();
        entries_changed(hwnd, state);
        show_selection(hwnd);
        for (size_t i = 0; i < gone.size(); ++i)
            report_deleted(hwnd, static_cast<int>(i), gone[i].data);
        return CB_OKAY;
    }
    case CB_GETCOUNT:
        return items.count();
    case CB_GETCURSEL:
        return items.selection;
    case CB_SETCURSEL:
        set_selection(hwnd, state, index);
        // An index of -1 clears the selection and gives CB_ERR, so that result does not always
        // mean that nothing was done.
        return items.valid(index) ? index : CB_ERR;
    case CB_SETITEMDATA:
        return items.set_data(index, static_cast<ULONG_PTR>(lparam));
    case CB_GETITEMDATA:
        return items.data_of(index);
    case CB_GETLBTEXT:
        return items.copy_text(index, reinterpret_cast<char*>(lparam));
    case CB_GETLBTEXTLEN:
        return items.text_length(index);
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
        return items.find(index, text, message == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
        int found = items.find(index, text, false);
        if (found >= 0)
            set_selection(hwnd, state, found);
        return found;
    }
    case CB_SHOWDROPDOWN:
        if (wparam)
            drop(hwnd, false);
        else
            close(hwnd, false);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return state.dropped ? TRUE : FALSE;
    // Works while the list is closed too: it gives the place where the list would open.
    case CB_GETDROPPEDCONTROLRECT:
        if (!lparam)
            return CB_ERR;
        *reinterpret_cast<RECT*>(lparam) = dropped_rect(hwnd, state);
        return TRUE;
    case CB_LIMITTEXT:
        if (!state.edit)
            return CB_ERR;
        SendMessageA(state.edit, EM_LIMITTEXT, wparam, 0);
        return TRUE;
    case CB_GETEDITSEL:
        if (!state.edit)
            return CB_ERR;
        return SendMessageA(state.edit, EM_GETSEL, wparam, lparam);
    case CB_SETEDITSEL:
        if (!state.edit)
            return CB_ERR;
        // The two positions are 16-bit halves of lparam. Going through short keeps the sign, so
        // 0xFFFF becomes -1, which has a special meaning for EM_SETSEL, and not 65535.
        SendMessageA(state.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lparam))),
                     static_cast<short>(HIWORD(lparam)));
        return TRUE;
    case CB_GETITEMHEIGHT:
        // Index -1 asks for the selection field: 21 - 6 = 15, the height of text_rect.
        return index == -1 ? state.field_height - 6 : state.item_height;
    case CB_SETITEMHEIGHT:
        return CB_ERR; // the heights follow the font
    case CB_SETEXTENDEDUI:
        state.extended_ui = wparam != 0;
        return CB_OKAY;
    case CB_GETEXTENDEDUI:
        return state.extended_ui ? TRUE : FALSE;
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

// Runs on WM_CREATE. The requested height is saved as the total before fit_height shrinks the
// window to its field, and the heights are set first because text_rect and list_height depend on
// them.
void create_parts(HWND hwnd, const CREATESTRUCTA& create)
{
    ComboState* state = combos().find(hwnd);
    state->total_height = create.cy;
    state->item_height = font_height(nullptr);
    state->field_height = state->item_height + k_field_padding;
    const DWORD style = static_cast<DWORD>(create.style);
    if (!drop_down_list(hwnd)) {
        RECT r = text_rect(hwnd, *state);
        DWORD edit_style = WS_CHILD | WS_VISIBLE | ((style & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0);
        HWND edit = CreateWindowExA(0, "Edit", "", edit_style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                    hwnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(k_edit_id)),
                                    create.hInstance, nullptr);
        if (!(state = combos().find(hwnd)))
            return;
        // Stored only once the edit field is made, so part_message ignores the notifications it
        // sends during its creation.
        state->edit = edit;
    }
    // Handed to the list as its creation parameter. This record is a local one and gone when the
    // function returns, but the items it points to belong to the combo box's state.
    ComboList owner { hwnd, &state->items };
    // An owned pop-up, not a child, so the list can reach beyond the combo box and its parent. It
    // is made without WS_VISIBLE and stays hidden until drop shows it.
    HWND list = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "ComboLBox", "",
                                WS_POPUP | WS_BORDER | (style & WS_VSCROLL), 0, 0, create.cx,
                                list_height(hwnd, *state), hwnd, nullptr, create.hInstance, &owner);
    if (!(state = combos().find(hwnd)))
        return;
    state->list = list;
    fit_height(hwnd, *state);
}

}

bool is_combo(HWND hwnd) { return hwnd && combos().find(hwnd) != nullptr; }

bool combo_dropped(HWND combo)
{
    ComboState* state = combos().find(combo);
    return state && state->dropped;
}

bool combo_key(HWND combo, UINT message, WPARAM vk) { return handle_key(combo, message, vk); }

// The list reports here what the mouse or keyboard did in it. After choose or close the state may
// be gone, so those cases do not touch it again.
void combo_list_event(HWND combo, ComboEvent event, int index)
{
    ComboState* state = combos().find(combo);
    if (!state)
        return;
    switch (event) {
    case ComboEvent::ListChosen:
        choose(combo, index);
        break;
    case ComboEvent::ListCancelled:
        close(combo, false);
        break;
    case ComboEvent::ListTracking:
        // Once the pointer is followed in the list, the button is drawn up again. The check limits
        // this to one repaint.
        if (state->button_down) {
            state->button_down = false;
            redraw(combo);
        }
        break;
    }
}

namespace {

// The combo box as a window: its parts made and gone, painting, size, font, enabling.
std::optional<LRESULT> window_message(HWND hwnd, ComboState* state, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CREATE:
        if (lparam)
            create_parts(hwnd, *reinterpret_cast<const CREATESTRUCTA*>(lparam));
        return 0;
    case WM_DESTROY: {
        // Everything needed later is moved into locals and the state is put in its closed form
        // before the list is destroyed. Messages sent by that then find no list to use, and close
        // does nothing.
        state->dropped = false;
        HWND list = state->list;
        state->list = nullptr;
        std::vector<ListItem> gone = state->items.take_all();
        if (list && IsWindow(list))
            DestroyWindow(list);
        for (size_t i = 0; i < gone.size(); ++i)
            report_deleted(hwnd, static_cast<int>(i), gone[i].data);
        return 0;
    }
    case WM_PAINT:
        paint(hwnd);
        return 0;
    case WM_ERASEBKGND:
        // Says that the background is done: paint covers the whole window, and erasing first would
        // only make it flicker.
        return 1;
    case WM_WINDOWPOSCHANGING: {
        // A new height is that of field and list together; the window keeps the field's.
        auto* pos = reinterpret_cast<WINDOWPOS*>(lparam);
        // With a field of 21, a request for a height of 200 makes the total 200 and the window 21
        // high. A request for exactly 21 leaves the total alone, which is how fit_height can
        // resize the window without losing the list's height.
        if (pos && !(pos->flags & SWP_NOSIZE) && pos->cy != state->field_height) {
            state->total_height = pos->cy;
            pos->cy = state->field_height;
        }
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
    case WM_SIZE:
        place_edit(hwnd, *state);
        redraw(hwnd);
        return 0;
    case WM_SETFONT: {
        state->font = reinterpret_cast<HFONT>(wparam);
        // The entry height is measured first, as fit_height derives the field height from it. The
        // parts get the font before the final fit, which also moves the edit field into the new
        // text area.
        state->item_height = font_height(state->font);
        HWND edit = state->edit, list = state->list;
        if (edit)
            SendMessageA(edit, WM_SETFONT, wparam, lparam);
        if (list)
            SendMessageA(list, WM_SETFONT, wparam, lparam);
        if ((state = combos().find(hwnd)))
            fit_height(hwnd, *state);
        if (lparam)
            redraw(hwnd);
        return 0;
    }
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state->font);
    case WM_ENABLE:
        if (state->edit)
            EnableWindow(state->edit, wparam != 0);
        redraw(hwnd);
        return 0;
    default:
        return std::nullopt;
    }
}

// The window text: the edit field's, or the selected entry of a drop-down list.
std::optional<LRESULT> text_message(HWND hwnd, ComboState* state, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_SETTEXT:
        if (state->edit) {
            HWND edit = state->edit;
            state->writing_edit = true;
            BOOL done = SetWindowTextA(edit, reinterpret_cast<LPCSTR>(lparam));
            if ((state = combos().find(hwnd)))
                state->writing_edit = false;
            return done ? TRUE : CB_ERR;
        } else {
            // A drop-down list can only show one of its entries.
            int found = state->items.find(-1, reinterpret_cast<LPCSTR>(lparam), true);
            // The text has to match an entry in full. Otherwise the call fails and the selection
            // stays as it was.
            if (found < 0)
                return CB_ERR;
            set_selection(hwnd, *state, found);
            return TRUE;
        }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        if (state->edit)
            return SendMessageA(state->edit, message, wparam, lparam);
        const int selection = state->items.selection;
        const std::string text = state->items.valid(selection) ? state->items.at(selection).text : std::string();
        if (message == WM_GETTEXTLENGTH)
            return static_cast<LRESULT>(text.size());
        auto* buffer = reinterpret_cast<char*>(lparam);
        if (!buffer || wparam == 0)
            return 0;
        // wparam counts the terminating zero as well: a buffer of 4 gets "App" from "Apple", and
        // the result is 3.
        size_t count = std::min(static_cast<size_t>(wparam) - 1, text.size());
        std::memcpy(buffer, text.data(), count);
        buffer[count] = '\0';
        return static_cast<LRESULT>(count);
    }
    default:
        return std::nullopt;
    }
}

// What the edit field and the list ask of the combo box and tell it.
std::optional<LRESULT> part_message(HWND hwnd, ComboState* state, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
        // The parts' colours are the combo box's parent's to choose.
        return SendMessageA(GetParent(hwnd), message, wparam, lparam);
    case WM_COMMAND:
        // The second test matters for a drop-down list: commands from menus and accelerators carry
        // a null lparam, which would equal its null edit handle.
        if (reinterpret_cast<HWND>(lparam) == state->edit && state->edit) {
            switch (HIWORD(wparam)) {
            case EN_SETFOCUS:
                if (!state->focused) {
                    state->focused = true;
                    SendMessageA(state->edit, EM_SETSEL, 0, -1);
                    notify_parent(hwnd, CBN_SETFOCUS);
                }
                break;
            case EN_KILLFOCUS:
                // Losing the focus cancels an open list. That notifies the parent, so the state is
                // looked up again before the loss of focus is reported.
                close(hwnd, false);
                if ((state = combos().find(hwnd)) && state->focused) {
                    state->focused = false;
                    notify_parent(hwnd, CBN_KILLFOCUS);
                }
                break;
            case EN_CHANGE:
                if (!state->writing_edit)
                    notify_parent(hwnd, CBN_EDITCHANGE);
                break;
            case EN_UPDATE:
                if (!state->writing_edit)
                    notify_parent(hwnd, CBN_EDITUPDATE);
                break;
            default:
                break;
            }
        }
        return 0;
    default:
        return std::nullopt;
    }
}

// The focus, and what the dialog manager may pass on.
std::optional<LRESULT> focus_message(HWND hwnd, ComboState* state, UINT message, WPARAM, LPARAM lparam)
{
    switch (message) {
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        auto* msg = reinterpret_cast<const MSG*>(lparam);
        // Enter and Escape are claimed only while the list is open, so that they close it instead
        // of pressing the dialog box's default or Cancel button.
        if (state->dropped && msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_SETFOCUS:
        // The focus goes on to the edit field, whose EN_SETFOCUS then sets the flag and tells the
        // parent. Doing either here as well would report it twice.
        if (state->edit) {
            SetFocus(state->edit);
            return 0;
        }
        state->focused = true;
        redraw(hwnd);
        dialog_focus_moved(hwnd);
        notify_parent(hwnd, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        // With an edit field this message only means that the focus was passed on to it; the real
        // loss arrives as EN_KILLFOCUS.
        if (state->edit)
            return 0;
        close(hwnd, false);
        if ((state = combos().find(hwnd))) {
            state->focused = false;
            redraw(hwnd);
            notify_parent(hwnd, CBN_KILLFOCUS);
        }
        return 0;
    default:
        return std::nullopt;
    }
}

// Keys, characters, the wheel and the mouse button on the combo box itself.
std::optional<LRESULT> input_message(HWND hwnd, ComboState* state, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (handle_key(hwnd, message, wparam))
            return 0;
        return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_CHAR: {
        const auto c = static_cast<unsigned char>(wparam);
        // An edit field takes typed text itself, and control characters such as Enter or Tab
        // select nothing.
        if (state->edit || c < 0x20)
            return 0;
        int found = state->items.find_initial(state->items.selection, c);
        if (found >= 0)
            move_selection(hwnd, 0, found);
        return 0;
    }
    case WM_MOUSEWHEEL:
        // Turning the wheel away from the user moves up: 120 gives a step of -1, 240 one of -2. An
        // open list leaves the selection alone.
        if (!state->dropped)
            move_selection(hwnd, -static_cast<short>(HIWORD(wparam)) / 120);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        HWND target = state->edit ? state->edit : hwnd;
        if (GetFocus() != target)
            SetFocus(target);
        // Moving the focus notifies the parent, which may have destroyed the combo box.
        if (!(state = combos().find(hwnd)))
            return 0;
        POINT at { GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam) };
        RECT button = button_rect(hwnd, *state);
        // A drawn field opens the list wherever it is clicked; beside an edit field only the
        // button does.
        if (!state->edit || PtInRect(&button, at))
            drop(hwnd, true);
        return 0;
    }
    default:
        return std::nullopt;
    }
}

using MessageGroup = std::optional<LRESULT> (*)(HWND, ComboState*, UINT, WPARAM, LPARAM);
// Tried in turn until one gives a result. No message is handled by two groups, and a group that
// gives none has not touched the state, so the same pointer can go to the next.
constexpr MessageGroup k_message_groups[] = { window_message, text_message, part_message, focus_message, input_message };

void drop_own_frame(HWND hwnd, ComboState&, const CREATESTRUCTA*)
{
    // Scroll bars and a border given to the combo box belong to its list and its field:
    // the window itself has no frame. WM_CREATE still sees the style as it was asked.
    const DWORD style = window_style(hwnd);
    const DWORD own = style & ~(WS_VSCROLL | WS_HSCROLL | WS_BORDER);
    if (own != style)
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(own));
}

}

// Messages that arrive while the window has no state get the default handling.
LRESULT CALLBACK combobox_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    ComboState* state = control_state<ComboState>(hwnd, message, lparam, drop_own_frame);
    if (!state)
        return DefWindowProcA(hwnd, message, wparam, lparam);

    // The CB_ messages handled here lie in this one range of numbers; any in it that combo_message
    // does not know go to DefWindowProcA.
    if (message >= CB_GETEDITSEL && message <= CB_FINDSTRINGEXACT)
        return combo_message(hwnd, *state, message, wparam, lparam);

    for (MessageGroup group : k_message_groups)
        if (std::optional<LRESULT> result = group(hwnd, state, message, wparam, lparam))
            return *result;
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

}
