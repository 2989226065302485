// The "ListBox" class, single selection, and "ComboLBox", the drop-down list of a combo box
// (the same list showing the combo box's entries): entries, sorting, selection by keyboard and
// mouse, the standard vertical scroll bar (its thumb dragged here, its arrows and track
// clicked through DefWindowProc), the mouse wheel, and WM_DELETEITEM for every entry that
// carries data when it goes. Owner-drawn styles are drawn as lists of text.
#include "user32/controls.h"

#include "runtime/rt.h"
#include "user32/nonclient.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <strings.h>

namespace user32 {

namespace {

// One list box window's state, found by its HWND in the state table. Calls that send messages can
// end the window and this state with it, so several handlers look the state up again before going
// on.
struct ListBoxState {
    // The entries of a plain list box. WM_DESTROY sends WM_DELETEITEM for these only, not for
    // entries that belong to a combo box.
    ItemList own;
    ItemList* items = &own; // a drop-down list shows its combo box's entries
    HWND combo = nullptr;
    HFONT font = nullptr;
    int item_height = 13;
    bool wants_scroll = false; // the style asked for a scroll bar, shown only when needed
    bool focused = false;
    bool redraw = true;
    bool tracking = false;       // the left button went down on the entries
    bool thumb_tracking = false; // the scroll bar's thumb is being dragged
    int thumb_grab = 0;          // where on the thumb it was taken, along the track
    int highlight = -1;          // a drop-down list: the entry under the mouse or the keys
};

StateTable<ListBoxState>& lists() { return state_table<ListBoxState>(); }

constexpr int k_text_indent = 2;
constexpr int k_wheel_lines = 3;

// Whole entries that fit in the client area: 100 pixels at 13 each give 7, and the 9 left over do
// not count. Never less than 1, so paging still moves in a tiny window.
int page_of(HWND hwnd, const ListBoxState& state)
{
    RECT client {};
    GetClientRect(hwnd, &client);
    return std::max(1, static_cast<int>(client.bottom - client.top) / std::max(1, state.item_height));
}

// The largest first entry that still leaves the last page full: 20 entries with a page of 7 give
// 13. It is 0 when everything fits.
int max_top(HWND hwnd, const ListBoxState& state)
{
    return std::max(0, state.items->count() - page_of(hwnd, state));
}

// While WM_SETREDRAW has drawing turned off, changes are kept but nothing is invalidated. Turning
// it on again invalidates the whole client area, so they all show then.
void redraw(HWND hwnd, const ListBoxState& state)
{
    if (state.redraw)
        InvalidateRect(hwnd, nullptr, TRUE);
}

// Notifications to the parent need LBS_NOTIFY and a plain list; a drop-down reports through
// combo_list_event instead. The parent may run code of its own here, so callers do not use their
// state afterwards without looking it up again.
void notify(HWND hwnd, const ListBoxState& state, WORD code)
{
    if (!state.combo && (window_style(hwnd) & LBS_NOTIFY))
        notify_parent(hwnd, code);
}

// The scroll bar shows only when the entries do not fit (or always, disabled, with
// LBS_DISABLENOSCROLL), as ShowScrollBar would do it.
void update_scroll(HWND hwnd, ListBoxState& state)
{
    // Fewer entries or a taller window can leave the old top too far down, so it is corrected even
    // for a list without a scroll bar.
    state.items->top = std::clamp(state.items->top, 0, max_top(hwnd, state));
    if (!state.wants_scroll)
        return;
    const int count = state.items->count();
    const int page = page_of(hwnd, state);
    const bool needed = count > page;
    const DWORD style = window_style(hwnd);
    const bool shown = (style & WS_VSCROLL) != 0;
    const bool keep = (style & LBS_DISABLENOSCROLL) && !state.combo;
    if (needed != shown && !keep) {
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(needed ? style | WS_VSCROLL : style & ~WS_VSCROLL));
        // The frame has to be recalculated for the changed style to alter the client area. If this
        // leads back here through WM_SIZE, the style already matches and is not switched again.
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The style and position changes above can send messages, so the state is looked up again
    // before it is used.
    ListBoxState* s = lists().find(hwnd);
    if (!s)
        return;
    ScrollBar bar;
    bar.min = 0;
    // The range is in entry indexes and the page in entries, so the last position equals max_top:
    // for 20 entries and a page of 7, 19 - 7 + 1 = 13.
    bar.max = std::max(0, count - 1);
    bar.page = page;
    bar.pos = s->items->top;
    bar.disabled = !needed;
    set_scroll_bar(hwnd, SB_VERT, bar, true);
}

// Scrolls to a first entry, clamped to the valid range. A request that changes nothing after
// clamping, such as a line up at the top, costs no repaint.
void set_top(HWND hwnd, ListBoxState& state, int top)
{
    top = std::clamp(top, 0, max_top(hwnd, state));
    if (top == state.items->top)
        return;
    state.items->top = top;
    update_scroll(hwnd, state);
    redraw(hwnd, state);
}

// Scrolls only as far as needed to bring an entry fully into view. With top 0 and a page of 7,
// entry 9 gives top 3, which makes it the last whole row. An invalid index, such as -1 for no
// selection, only refreshes the scroll bar.
void show_item(HWND hwnd, ListBoxState& state, int index)
{
    if (!state.items->valid(index)) {
        update_scroll(hwnd, state);
        return;
    }
    const int page = page_of(hwnd, state);
    int top = state.items->top;
    if (index < top)
        top = index;
    else if (index >= top + page)
        top = index - page + 1;
    state.items->top = std::clamp(top, 0, max_top(hwnd, state));
    update_scroll(hwnd, state);
    redraw(hwnd, state);
}

// Sets the selection without notifying anyone; handlers of user input call notify themselves. An
// index of -1 clears the selection but leaves the caret, so the keyboard goes on from the same
// place.
void select(HWND hwnd, ListBoxState& state, int index)
{
    state.items->selection = index;
    if (index >= 0)
        state.items->caret = index;
    show_item(hwnd, state, index);
    // Needed for -1, where show_item returns without redrawing and the old mark would stay on
    // screen.
    redraw(hwnd, state);
}

// The entry's row in client coordinates, relative to the first shown entry: with top 3 and height
// 13, entry 5 spans 26 to 39. The index is not checked, and a row scrolled out of view lies
// outside the client area.
RECT item_rect(HWND hwnd, const ListBoxState& state, int index)
{
    RECT client {};
    GetClientRect(hwnd, &client);
    const int top = (index - state.items->top) * state.item_height;
    return { 0, top, client.right, top + state.item_height };
}

// The entry at a client point, or -1 for an empty list. With clamp, a point anywhere gives the
// nearest wholly shown entry; without it, a point outside the client area or below the last entry
// gives -1, and a partly shown bottom row still counts.
int item_at(HWND hwnd, const ListBoxState& state, POINT at, bool clamp)
{
    RECT client {};
    GetClientRect(hwnd, &client);
    const int count = state.items->count();
    if (count == 0)
        return -1;
    int row = at.y >= 0 ? at.y / std::max(1, state.item_height) : -1;
    int index = state.items->top + row;
    if (clamp) {
        // The last whole row on the page, or the last entry if that comes sooner: top 3, page 7
        // and 20 entries give 9.
        const int last_shown = std::min(count - 1, state.items->top + page_of(hwnd, state) - 1);
        return std::clamp(index, state.items->top, std::max(state.items->top, last_shown));
    }
    if (at.x < 0 || at.x >= client.right || at.y < 0 || at.y >= client.bottom || index >= count)
        return -1;
    return index;
}

// A list box that is not a combo box's sizes itself to whole entries, as LBS_NOINTEGRALHEIGHT
// would prevent.
void fit_whole_entries(HWND hwnd, const ListBoxState& state)
{
    if (state.combo || (window_style(hwnd) & LBS_NOINTEGRALHEIGHT) || state.item_height <= 0)
        return;
    RECT client {}, window {};
    GetClientRect(hwnd, &client);
    GetWindowRect(hwnd, &window);
    // A client height of 100 with entries of 13 leaves 9, so the window becomes 9 shorter and
    // holds exactly 7. A list no taller than one entry is left alone, as rounding down would leave
    // it empty.
    const int extra = client.bottom % state.item_height;
    if (extra == 0 || client.bottom <= state.item_height)
        return;
    SetWindowPos(hwnd, nullptr, 0, 0, window.right - window.left, window.bottom - window.top - extra,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The font decides the row height, replacing a height set earlier by LB_SETITEMHEIGHT. Fitting may
// resize the window and send messages, so the state is found anew for the scroll bar.
void set_font(HWND hwnd, ListBoxState& state, HFONT font)
{
    state.font = font;
    state.item_height = font_height(font);
    fit_whole_entries(hwnd, state);
    if (ListBoxState* s = lists().find(hwnd))
        update_scroll(hwnd, *s);
}

// Covers the whole client area itself, each row and then the space below, because WM_ERASEBKGND
// erases nothing. EndPaint is called on the early exits too.
void paint(HWND hwnd)
{
    PAINTSTRUCT ps {};
    HDC dc = BeginPaint(hwnd, &ps);
    ListBoxState* state = lists().find(hwnd);
    if (!dc || !state) {
        EndPaint(hwnd, &ps);
        return;
    }
    // A drop-down takes its colours from the combo box's parent, the window that would colour a
    // plain list box in the same place.
    HWND colors_from = state->combo ? GetParent(state->combo) : GetParent(hwnd);
    HBRUSH background = control_colors(colors_from, hwnd, dc, WM_CTLCOLORLISTBOX);
    // Asking for colours can run the parent's code, which may have destroyed the list.
    if (!(state = lists().find(hwnd))) {
        EndPaint(hwnd, &ps);
        return;
    }
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    // Read after control_colors, so that a text colour the parent set on the DC is the one used.
    const COLORREF text_color = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    RECT client {};
    GetClientRect(hwnd, &client);
    FontSelection selection(dc, state->font);
    SetBkMode(dc, TRANSPARENT);
    const ItemList& items = *state->items;
    int bottom = 0;
    for (int i = items.top; i < items.count(); ++i) {
        RECT r = item_rect(hwnd, *state, i);
        if (r.top >= client.bottom)
            break;
        // In a drop-down the mark follows the mouse or keys while the selection itself stays
        // unchanged until an entry is chosen.
        const bool marked = state->combo ? i == state->highlight : i == items.selection;
        if (marked) {
            mark_selection(dc, r);
        } else {
            FillRect(dc, &r, background);
            // Set for each unmarked row, so that no colour used for a marked row carries over to
            // the next one.
            SetTextColor(dc, text_color);
        }
        const std::string& text = items.at(i).text;
        TextOutA(dc, r.left + k_text_indent, r.top, text.c_str(), static_cast<int>(text.size()));
        if (state->focused && !state->combo && i == items.caret)
            DrawFocusRect(dc, &r);
        bottom = r.bottom;
    }
    RECT rest { 0, bottom, client.right, client.bottom };
    if (rest.bottom > rest.top)
        FillRect(dc, &rest, background);
    // An empty list shows its focus where the first entry would be.
    if (state->focused && !state->combo && items.count() == 0) {
        RECT first = item_rect(hwnd, *state, 0);
        DrawFocusRect(dc, &first);
    }
    // The font must go back while the DC is still valid, which it no longer is after EndPaint.
    selection.restore();
    EndPaint(hwnd, &ps);
}

// The thumb of the standard scroll bar, measured as DefWindowProc draws it.
struct Thumb {
    int track_start = 0, track_length = 0; // window coordinates along the bar
    int start = 0, length = 0;             // along the track; length 0: no thumb
};

// Measures track and thumb from the scroll bar's current values. With a track of 100, 20 entries
// and a page of 7, the thumb is 35 long and has 65 pixels to move in over 13 positions, so
// position 5 puts it at 25. Length stays 0 when the bar is disabled or everything fits.
Thumb thumb_of(HWND hwnd)
{
    Thumb t;
    Window* window = find_window(hwnd);
    if (!window)
        return t;
    RECT r = scroll_bar_rect(*window, SB_VERT);
    const int height = r.bottom - r.top, width = r.right - r.left;
    if (height <= 0)
        return t;
    // The arrows are as long as the bar is wide, but on a short bar they share its height, which
    // leaves little or no track.
    const int arrow = std::min(width, height / 2);
    t.track_start = r.top + arrow;
    t.track_length = height - 2 * arrow;
    const ScrollBar bar = get_scroll_bar(hwnd, SB_VERT);
    const int range = bar.max - bar.min + 1;
    const int track = t.track_length;
    if (bar.disabled || range <= 1 || track <= 0 || (bar.page > 0 && bar.page >= range))
        return t;
    int length = bar.page > 0 ? static_cast<int>(static_cast<long long>(track) * bar.page / range) : track / 8;
    // The thumb stays at least 8 pixels long so it can be grabbed in a long list, unless the track
    // itself is shorter.
    length = std::clamp(length, std::min(8, track), track);
    const int span = range - std::max(bar.page, 1);
    const int pos = std::clamp(bar.pos, bar.min, bar.min + std::max(span, 0));
    t.start = span > 0 ? static_cast<int>(static_cast<long long>(track - length) * (pos - bar.min) / span) : 0;
    t.length = length;
    return t;
}

// Where a screen point lies along the vertical scroll bar, in window coordinates.
int along_bar(HWND hwnd, POINT screen)
{
    RECT window {};
    GetWindowRect(hwnd, &window);
    return screen.y - window.top;
}

// A press on the scroll bar: on the thumb it starts a drag; arrows and track scroll through
// DefWindowProc.
void press_scroll_bar(HWND hwnd, ListBoxState& state, POINT screen)
{
    Thumb thumb = thumb_of(hwnd);
    const int along = along_bar(hwnd, screen) - thumb.track_start;
    if (thumb.length > 0 && along >= thumb.start && along < thumb.start + thumb.length) {
        state.thumb_tracking = true;
        // Keeping the offset within the thumb stops it from jumping to the mouse on the first
        // move.
        state.thumb_grab = along - thumb.start;
        SetCapture(hwnd);
        return;
    }
    click_scroll_bar(hwnd, HTVSCROLL, screen);
}

// The reverse of thumb_of: turns the mouse position back into a first entry, rounded to the
// nearest. With 65 free pixels and 13 positions, a start of 28 is 5.6 entries and becomes (28 * 13
// + 32) / 65 = 6.
void drag_thumb(HWND hwnd, ListBoxState& state, POINT screen)
{
    Thumb thumb = thumb_of(hwnd);
    const ScrollBar bar = get_scroll_bar(hwnd, SB_VERT);
    const int free_length = thumb.track_length - thumb.length;
    const int span = bar.max - bar.min + 1 - std::max(bar.page, 1);
    if (thumb.length == 0 || free_length <= 0 || span <= 0)
        return;
    const int start = std::clamp(along_bar(hwnd, screen) - thumb.track_start - state.thumb_grab, 0, free_length);
    const int pos = bar.min + static_cast<int>((static_cast<long long>(start) * span + free_length / 2) / free_length);
    // Sent as an ordinary scroll request, so the WM_VSCROLL handler does the scrolling. The
    // position travels in the high word and so has 16 bits.
    SendMessageA(hwnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, pos), 0);
}

// The coordinates are read as signed, since with the mouse captured a point can lie left of or
// above the client area.
POINT to_screen(HWND hwnd, LPARAM lparam)
{
    POINT p { GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam) };
    ClientToScreen(hwnd, &p);
    return p;
}

bool in_client(HWND hwnd, POINT client_point)
{
    RECT client {};
    GetClientRect(hwnd, &client);
    return PtInRect(&client, client_point) != FALSE;
}

// Moves the selection by key, stopping at both ends. A key that leads to the entry already
// selected sends no notification.
void key_down(HWND hwnd, ListBoxState& state, WPARAM vk)
{
    ItemList& items = *state.items;
    const int count = items.count();
    if (count == 0)
        return;
    // With nothing selected, an arrow key selects the caret's entry itself instead of moving past
    // it.
    const int from = items.selection >= 0 ? items.selection : items.caret;
    // One entry less than a page, so that a row of the old page stays in view: a page of 7 moves
    // by 6.
    const int page = std::max(1, page_of(hwnd, state) - 1);
    int target;
    switch (vk) {
    case VK_UP:
    case VK_LEFT: target = items.selection >= 0 ? from - 1 : from; break;
    case VK_DOWN:
    case VK_RIGHT: target = items.selection >= 0 ? from + 1 : from; break;
    case VK_PRIOR: target = from - page; break;
    case VK_NEXT: target = from + page; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = count - 1; break;
    default: return;
    }
    target = std::clamp(target, 0, count - 1);
    if (target == items.selection)
        return;
    select(hwnd, state, target);
    notify(hwnd, state, LBN_SELCHANGE);
}

// Selects the entry under the mouse. Only a drag that has left the client area is clamped to the
// nearest entry; a point on the empty space below the last entry changes nothing.
void mouse_select(HWND hwnd, ListBoxState& state, POINT at, bool always_notify)
{
    const int index = item_at(hwnd, state, at, state.tracking && !in_client(hwnd, at));
    if (index < 0)
        return;
    if (index == state.items->selection && !always_notify)
        return;
    select(hwnd, state, index);
    notify(hwnd, state, LBN_SELCHANGE);
}

// Answers the LB_ messages. The index and text are decoded up front for all of them, but text is a
// real pointer only for the messages that pass a string.
LRESULT list_message(HWND hwnd, ListBoxState& state, UINT message, WPARAM wparam, LPARAM lparam)
{
    ItemList& items = *state.items;
    const int index = static_cast<int>(wparam);
    const char* text = reinterpret_cast<const char*>(lparam);
    switch (message) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        // LBS_SORT affects LB_ADDSTRING only; LB_INSERTSTRING puts the entry at the given index
        // even in a sorted list.
        const bool sorted = message == LB_ADDSTRING && (window_style(hwnd) & LBS_SORT);
        int at = message == LB_ADDSTRING ? items.add(text ? text : "", sorted) : items.insert(index, text ? text : "");
        if (at >= 0) {
            update_scroll(hwnd, state);
            redraw(hwnd, state);
        }
        return at;
    }
    case LB_DELETESTRING: {
        if (!items.valid(index))
            return LB_ERR;
        // The entry leaves the list before WM_DELETEITEM is sent, so the parent's handler already
        // sees the list without it. The remaining count is taken first as well, because that
        // handler may change or destroy the list.
        ListItem item = items.take(index);
        const int left = items.count();
        update_scroll(hwnd, state);
        redraw(hwnd, state);
        send_delete_item(GetParent(hwnd), ODT_LISTBOX, hwnd, static_cast<UINT>(index), item.data);
        return left;
    }
    case LB_RESETCONTENT: {
        // The entries move into a local vector, which stays valid whatever the parent does while
        // it is told of each deletion.
        std::vector<ListItem> gone = items.take_all();
        update_scroll(hwnd, state);
        redraw(hwnd, state);
        send_delete_items(GetParent(hwnd), ODT_LISTBOX, hwnd, gone);
        return TRUE;
    }
    case LB_GETCOUNT:
        return items.count();
    case LB_SETITEMDATA:
        return items.set_data(index, static_cast<ULONG_PTR>(lparam));
    case LB_GETITEMDATA:
        return items.data_of(index);
    // Selecting by message sends no LBN_SELCHANGE; that comes only from the mouse, the keys and
    // typed characters.
    case LB_SETCURSEL:
        if (!items.valid(index)) {
            select(hwnd, state, -1);
            return LB_ERR; // also for -1, which only clears the selection
        }
        select(hwnd, state, index);
        return index;
    case LB_GETCURSEL:
        return items.selection;
    case LB_GETSEL:
        return items.valid(index) ? (index == items.selection ? 1 : 0) : LB_ERR;
    case LB_GETTEXT:
        return items.copy_text(index, reinterpret_cast<char*>(lparam));
    case LB_GETTEXTLEN:
        return items.text_length(index);
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return items.find(index, text, message == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
        int found = items.find(index, text, false);
        if (found >= 0)
            select(hwnd, state, found);
        return found;
    }
    case LB_SETTOPINDEX:
        // Index 0 is accepted for an empty list too, where it is the only possible top.
        if (!items.valid(index) && !(index == 0 && items.count() == 0))
            return LB_ERR;
        set_top(hwnd, state, index);
        return LB_OKAY;
    case LB_GETTOPINDEX:
        return items.top;
    case LB_GETITEMRECT:
        if (!items.valid(index) || !lparam)
            return LB_ERR;
        *reinterpret_cast<RECT*>(lparam) = item_rect(hwnd, state, index);
        return TRUE;
    case LB_GETITEMHEIGHT:
        return state.item_height;
    case LB_SETITEMHEIGHT: {
        // All entries share one height, so the index in wparam plays no part. The window keeps its
        // size here, unlike when the font changes.
        const int height = LOWORD(lparam);
        if (height <= 0 || height > 255)
            return LB_ERR;
        state.item_height = height;
        update_scroll(hwnd, state);
        redraw(hwnd, state);
        return LB_OKAY;
    }
    case LB_GETCARETINDEX:
        return items.caret;
    case LB_SETCARETINDEX:
        if (!items.valid(index))
            return LB_ERR;
        // Moves the caret and scrolls to it, but leaves the selection as it is.
        items.caret = index;
        show_item(hwnd, state, index);
        return LB_OKAY;
    case LB_SETSEL:
    case LB_GETSELCOUNT:
    case LB_GETSELITEMS:
        return LB_ERR; // single selection only
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

// The mouse in a dropped-down list, which holds the capture while it is open: a press
// outside it closes it, a release on an entry chooses that entry.
LRESULT drop_down_mouse(HWND hwnd, ListBoxState& state, UINT message, LPARAM lparam)
{
    const POINT at { GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam) };
    const POINT screen = to_screen(hwnd, lparam);
    // Copied before any call out, since combo_list_event may close the list. Nothing below reads
    // the state after that call.
    const HWND combo = state.combo;
    switch (message) {
    case WM_MOUSEMOVE:
        if (state.thumb_tracking) {
            drag_thumb(hwnd, state, screen);
        } else if (in_client(hwnd, at) || state.tracking) {
            // The highlight follows the mouse even with no button down. Once a press began on the
            // entries, it also follows outside the list, held to the nearest shown entry.
            int index = item_at(hwnd, state, at, true);
            if (index != state.highlight) {
                state.highlight = index;
                redraw(hwnd, state);
            }
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (in_client(hwnd, at)) {
            state.tracking = true;
            state.highlight = item_at(hwnd, state, at, true);
            redraw(hwnd, state);
            return 0;
        }
        // With the capture held, presses on the scroll bar or outside the window also arrive as
        // client messages, so the hit test tells them apart. HTNOWHERE closes the list; other
        // parts, such as the border, do nothing.
        LRESULT hit = SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        if (hit == HTVSCROLL) {
            press_scroll_bar(hwnd, state, screen);
            if (GetCapture() != hwnd && lists().find(hwnd))
                SetCapture(hwnd); // an arrow click must not end the drop-down
            return 0;
        }
        if (hit == HTNOWHERE)
            combo_list_event(combo, ComboEvent::ListCancelled, -1);
        return 0;
    }
    case WM_LBUTTONUP:
        if (state.thumb_tracking) {
            state.thumb_tracking = false;
            SendMessageA(hwnd, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
            return 0;
        }
        if (in_client(hwnd, at) || state.tracking) {
            state.tracking = false;
            // A release outside after a press inside chooses nothing and falls through to
            // ListTracking, as does a release on an empty list.
            int index = in_client(hwnd, at) ? item_at(hwnd, state, at, true) : -1;
            if (index >= 0) {
                combo_list_event(combo, ComboEvent::ListChosen, index);
                return 0;
            }
        }
        combo_list_event(combo, ComboEvent::ListTracking, -1);
        return 0;
    default:
        return 0;
    }
}

}

void listbox_show_item(HWND listbox, int index)
{
    if (ListBoxState* state = lists().find(listbox))
        show_item(listbox, *state, index);
}

int listbox_item_at(HWND listbox, POINT client, bool clamp)
{
    ListBoxState* state = lists().find(listbox);
    return state ? item_at(listbox, *state, client, clamp) : -1;
}

// For entries changed directly in the shared ItemList, which the list window gets no LB_ message
// about.
void listbox_entries_changed(HWND listbox)
{
    if (ListBoxState* state = lists().find(listbox)) {
        update_scroll(listbox, *state);
        if ((state = lists().find(listbox)))
            redraw(listbox, *state);
    }
}

// Marks an entry from outside and drops any drag in progress, so that an earlier press cannot go
// on moving the mark or the thumb.
void listbox_set_highlight(HWND listbox, int index)
{
    ListBoxState* state = lists().find(listbox);
    if (!state)
        return;
    state->highlight = index;
    state->tracking = false;
    state->thumb_tracking = false;
    show_item(listbox, *state, index);
    redraw(listbox, *state);
}

namespace {

// The mouse on a plain list box: selecting, dragging the selection, dragging the thumb.
LRESULT plain_mouse(HWND hwnd, ListBoxState* state, UINT message, LPARAM lparam)
{
    const POINT at { GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam) };
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        // SetFocus and SetCapture both send messages to windows that lose or gain something, and
        // any of their handlers could destroy this one. The state is therefore found again after
        // each.
        if (!(state = lists().find(hwnd)))
            return 0;
        state->tracking = true;
        SetCapture(hwnd);
        if (!(state = lists().find(hwnd)))
            return 0;
        // A click reports the selection even when it stays; the click of a double click
        // only when it changed.
        mouse_select(hwnd, *state, at, message == WM_LBUTTONDOWN);
        // A double click on the empty space below the entries reports nothing.
        if (message == WM_LBUTTONDBLCLK && (state = lists().find(hwnd)) && item_at(hwnd, *state, at, false) >= 0) {
            notify(hwnd, *state, LBN_DBLCLK);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (state->thumb_tracking) {
            drag_thumb(hwnd, *state, to_screen(hwnd, lparam));
            return 0;
        }
        if (state->tracking) {
            // Dragging past the ends scrolls one entry at a time.
            RECT client {};
            GetClientRect(hwnd, &client);
            if (at.y < 0)
                set_top(hwnd, *state, state->items->top - 1);
            else if (at.y >= client.bottom)
                set_top(hwnd, *state, state->items->top + 1);
            // After a scroll past an end, the clamped lookup selects the entry that has just come
            // into view there. Scrolling goes on only as further mouse moves arrive.
            if ((state = lists().find(hwnd)))
                mouse_select(hwnd, *state, at, false);
        }
        return 0;
    case WM_LBUTTONUP:
        if (state->thumb_tracking || state->tracking) {
            const bool thumb = state->thumb_tracking;
            // Both flags are cleared before ReleaseCapture, which sends WM_CAPTURECHANGED. With
            // thumb_tracking still set, that handler would send SB_ENDSCROLL and the code below
            // would send it a second time.
            state->tracking = false;
            state->thumb_tracking = false;
            ReleaseCapture();
            if (thumb)
                SendMessageA(hwnd, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
        }
        return 0;
    default:
        return 0;
    }
}

// The list box as a window: made and gone, painting, redrawing, font, size, enabling.
std::optional<LRESULT> window_message(HWND hwnd, ListBoxState* state, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CREATE:
        update_scroll(hwnd, *state);
        return 0;
    case WM_DESTROY: {
        // A drop-down only borrows its entries; they stay with the combo box when the list window
        // goes.
        if (state->items != &state->own)
            return 0;
        std::vector<ListItem> gone = state->own.take_all();
        send_delete_items(GetParent(hwnd), ODT_LISTBOX, hwnd, gone);
        return 0;
    }
    case WM_PAINT:
        paint(hwnd);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background is erased, which avoids flicker; paint fills it.
        return 1;
    case WM_SETREDRAW:
        state->redraw = wparam != 0;
        redraw(hwnd, *state);
        return 0;
    case WM_SETFONT:
        set_font(hwnd, *state, reinterpret_cast<HFONT>(wparam));
        // In WM_SETFONT, lparam says whether to redraw at once.
        if (lparam && (state = lists().find(hwnd)))
            redraw(hwnd, *state);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state->font);
    case WM_SIZE:
        update_scroll(hwnd, *state);
        if ((state = lists().find(hwnd)))
            redraw(hwnd, *state);
        return 0;
    case WM_ENABLE:
        redraw(hwnd, *state);
        return 0;
    default:
        return std::nullopt;
    }
}

// The focus, and what the dialog manager may pass on.
std::optional<LRESULT> focus_message(HWND hwnd, ListBoxState* state, UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_GETDLGCODE:
        // Keeps the arrow keys and characters for the list, while Tab and Enter stay with the
        // dialog manager.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        state->focused = true;
        redraw(hwnd, *state);
        dialog_focus_moved(hwnd);
        if ((state = lists().find(hwnd)))
            notify(hwnd, *state, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        state->focused = false;
        redraw(hwnd, *state);
        notify(hwnd, *state, LBN_KILLFOCUS);
        return 0;
    default:
        return std::nullopt;
    }
}

// Keys and characters; a drop-down list gets them from its combo box instead.
std::optional<LRESULT> key_message(HWND hwnd, ListBoxState* state, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_KEYDOWN:
        if (state->combo)
            return DefWindowProcA(hwnd, message, wparam, lparam);
        key_down(hwnd, *state, wparam);
        return 0;
    case WM_CHAR: {
        const auto c = static_cast<unsigned char>(wparam);
        // Control characters such as Backspace or Escape do not search.
        if (state->combo || c < 0x20)
            return 0;
        ItemList& items = *state->items;
        int found = items.find_initial(items.selection >= 0 ? items.selection : items.caret, c);
        if (found >= 0 && found != items.selection) {
            select(hwnd, *state, found);
            notify(hwnd, *state, LBN_SELCHANGE);
        }
        return 0;
    }
    default:
        return std::nullopt;
    }
}

// Scrolling: the wheel, the scroll bar's requests and a press on it.
std::optional<LRESULT> scroll_message(HWND hwnd, ListBoxState* state, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_MOUSEWHEEL: {
        const int delta = static_cast<short>(HIWORD(wparam));
        // One wheel notch is 120, and turning away from the user is positive: 120 moves the top up
        // 3 entries, -240 moves it down 6. The division comes first, so only whole notches count.
        set_top(hwnd, *state, state->items->top - delta / 120 * k_wheel_lines);
        return 0;
    }
    case WM_VSCROLL: {
        const int page = page_of(hwnd, *state);
        int top = state->items->top;
        switch (LOWORD(wparam)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= page; break;
        case SB_PAGEDOWN: top += page; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: top = HIWORD(wparam); break;
        case SB_TOP: top = 0; break;
        // Past the last valid top on purpose; set_top clamps it to the last full page.
        case SB_BOTTOM: top = state->items->count(); break;
        // SB_ENDSCROLL ends up here, as each step has already been applied.
        default: return 0;
        }
        set_top(hwnd, *state, top);
        return 0;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        if (wparam == HTVSCROLL) {
            // Non-client messages carry screen coordinates, so no conversion is needed here,
            // unlike for the client mouse messages.
            press_scroll_bar(hwnd, *state, POINT { GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam) });
            return 0;
        }
        return DefWindowProcA(hwnd, message, wparam, lparam);
    default:
        return std::nullopt;
    }
}

// The mouse in the client area, its capture, and activation by a click.
std::optional<LRESULT> mouse_message(HWND hwnd, ListBoxState* state, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_MOUSEACTIVATE:
        return state->combo ? MA_NOACTIVATE : DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
        if (state->combo)
            return drop_down_mouse(hwnd, *state, message, lparam);
        return plain_mouse(hwnd, state, message, lparam);
    case WM_CAPTURECHANGED:
        state->tracking = false;
        if (state->thumb_tracking) {
            state->thumb_tracking = false;
            SendMessageA(hwnd, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
        }
        // Losing the capture to another window closes an open drop-down. The checks leave out the
        // cases where the list is already closed or has the capture again.
        if (state->combo && reinterpret_cast<HWND>(lparam) != hwnd && combo_dropped(state->combo)
            && GetCapture() != hwnd)
            combo_list_event(state->combo, ComboEvent::ListCancelled, -1);
        return 0;
    default:
        return std::nullopt;
    }
}

using MessageGroup = std::optional<LRESULT> (*)(HWND, ListBoxState*, UINT, WPARAM, LPARAM);
// Each group returns no value for a message it does not handle, and the next one is tried. No
// message appears in two groups, so their order does not affect the result.
constexpr MessageGroup k_message_groups[] = { window_message, focus_message, key_message, scroll_message,
                                              mouse_message };

// A "ComboLBox" shows its combo box's entries and reports to it.
void set_up(HWND hwnd, ListBoxState& state, const CREATESTRUCTA* create)
{
    // Window class names ignore case, hence the comparison. A "ComboLBox" created without
    // parameters works as a plain list box.
    const bool drop_down = create && create->lpszClass && strcasecmp(create->lpszClass, "ComboLBox") == 0;
    if (drop_down && create->lpCreateParams) {
        auto* owner = static_cast<const ComboList*>(create->lpCreateParams);
        state.combo = owner->combo;
        // Only a pointer is kept, so the combo box's entries must outlive this window.
        state.items = owner->items ? owner->items : &state.own;
        // The drop-down shows without taking activation from the dialog.
        if (Window* window = find_window(hwnd))
            window->never_active = true;
    }
    // Remembered from creation, because update_scroll adds and removes WS_VSCROLL and the current
    // style no longer tells what was asked for.
    state.wants_scroll = create && (create->style & WS_VSCROLL);
    state.item_height = font_height(nullptr);
}

}

// Finds the window's state, or has it made through set_up, and passes the message on. LB_ messages
// go to list_message, the rest through the message groups, and what none of them handles goes to
// DefWindowProc.
LRESULT CALLBACK listbox_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    ListBoxState* state = control_state<ListBoxState>(hwnd, message, lparam, set_up);
    if (!state)
        return DefWindowProcA(hwnd, message, wparam, lparam);

    if (message >= LB_ADDSTRING && message <= LB_FINDSTRINGEXACT)
        return list_message(hwnd, *state, message, wparam, lparam);

    for (MessageGroup group : k_message_groups)
        if (std::optional<LRESULT> result = group(hwnd, state, message, wparam, lparam))
            return *result;
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

}
