// The "Edit" class, single line: the text, a caret, typing, Backspace and Delete, moving with
// the arrow keys, Home and End (with Shift to select), a selection drawn highlighted, and the
// EM_ messages around them. The edit field of a combo box is one of these; it hands the keys
// that open and walk the list to the combo box first.
#include "user32/controls.h"

#include "runtime/rt.h"

#include <algorithm>

namespace user32 {

namespace {

// Keeps one line of text per window and turns messages into edits, caret moves and painting.
// edit_proc looks up the window's EditState and passes it to helpers. Typed or deleted text goes
// through replace_selection and then changed, which updates the window text and tells the parent,
// while pure caret moves go through set_selection. Both routes end in keep_caret_visible, so
// scroll always follows the caret. Anchor and caret are byte offsets from 0 to the text length,
// and either may be the larger, so low and high give the ordered range.
struct EditState {
    std::string text;
    int anchor = 0; // the selection runs from the anchor to the caret
    int caret = 0;
    int scroll = 0; // pixels of the text scrolled out at the left
    int limit = 30000;
    HFONT font = nullptr;
    bool focused = false;
    bool tracking = false;
};

StateTable<EditState>& edits() { return state_table<EditState>(); }

constexpr int k_margin = 1;
constexpr WORD k_en_maxtext = 0x0501;

int low(const EditState& s) { return std::min(s.anchor, s.caret); }
int high(const EditState& s) { return std::max(s.anchor, s.caret); }

// Returns one star per byte for a password field, so an offset into the shown text is also an
// offset into the real text.
std::string shown_text(HWND hwnd, const EditState& state)
{
    if (window_style(hwnd) & ES_PASSWORD)
        return std::string(state.text.size(), '*');
    return state.text;
}

// Positions in one pass with one DC, so that moving the caret measures no more than it must.
class Measure {
public:
    // Takes its own copy of the shown text, so later edits to the state do not alter what this
    // object measures. The field's font must be selected before any width is taken, or positions
    // would not match the painted text.
    Measure(HWND hwnd, const EditState& state) : m_text(shown_text(hwnd, state)), m_dc(GetDC(hwnd))
    {
        if (m_dc)
            m_previous = state.font ? SelectObject(m_dc, state.font) : nullptr;
        m_hwnd = hwnd;
    }
    ~Measure()
    {
        if (!m_dc)
            return;
        // The old font goes back before the DC is released, so the field's font is not left
        // selected in it.
        if (m_previous)
            SelectObject(m_dc, m_previous);
        ReleaseDC(m_hwnd, m_dc);
    }
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;

    int width(int count) const
    {
        if (!m_dc || count <= 0)
            return 0;
        SIZE size {};
        GetTextExtentPoint32A(m_dc, m_text.c_str(), std::min<int>(count, static_cast<int>(m_text.size())), &size);
        return size.cx;
    }
    int length() const { return static_cast<int>(m_text.size()); }
    // The gap between characters nearest to x (pixels from the start of the text).
    int index_at(int x) const
    {
        // Compares x with the midpoint of each character. With two characters 8 pixels wide, x = 3
        // gives 0 because the first midpoint is 4, and x = 4 gives 1 because the next is 12. A
        // negative x gives 0 and an x beyond the text gives its length, which lets a drag run past
        // either edge.
        int previous = 0;
        for (int i = 1; i <= length(); ++i) {
            int w = width(i);
            if (x < (previous + w + 1) / 2)
                return i - 1;
            previous = w;
        }
        return length();
    }

private:
    std::string m_text;
    HDC m_dc;
    HGDIOBJ m_previous = nullptr;
    HWND m_hwnd = nullptr;
};

int area_width(HWND hwnd)
{
    RECT client {};
    GetClientRect(hwnd, &client);
    return std::max(0, static_cast<int>(client.right - client.left) - 2 * k_margin);
}

// Where the text starts, in client coordinates: the scroll, or the alignment of a short text.
int text_origin(HWND hwnd, const EditState& state, const Measure& measure)
{
    const DWORD style = window_style(hwnd);
    const int area = area_width(hwnd);
    const int full = measure.width(measure.length());
    // Alignment applies only while the whole text fits, and ES_RIGHT wins if both styles are set.
    // With an area of 100 and a text of 40, right alignment shifts by 60 and centring by 30.
    // Longer text falls back to the scroll offset.
    if ((style & (ES_CENTER | ES_RIGHT)) && full < area) {
        int shift = (style & ES_RIGHT) ? area - full : (area - full) / 2;
        return k_margin + shift;
    }
    return k_margin - state.scroll;
}

// Must run after anything that changes the text, caret, font or window size, since scroll is only
// corrected here.
void keep_caret_visible(HWND hwnd, EditState& state)
{
    Measure measure(hwnd, state);
    const int area = area_width(hwnd);
    const int at = measure.width(state.caret);
    const int full = measure.width(measure.length());
    // Scrolls just far enough to put the caret in the last pixel column: area 100 and caret at 150
    // give a scroll of 51.
    if (at - state.scroll > area - 1)
        state.scroll = at - area + 1;
    // Going left, the caret lands a third of the way in, so some text before it shows: caret at
    // 60, area 100 and scroll 80 give 27.
    if (at < state.scroll)
        state.scroll = std::max(0, at - area / 3);
    // Pulls the text back when it has become shorter, so no needless gap stays at the right. The
    // extra pixel leaves room for the caret after the last character.
    state.scroll = std::clamp(state.scroll, 0, std::max(0, full - area + 1));
}

void redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// The window text of USER follows the field, so that every way of reading it agrees.
void changed(HWND hwnd, const std::string& text)
{
    // Calls DefWindowProcA directly, because sending WM_SETTEXT to the window would come back
    // through edit_proc and loop. The text may be the field's own string, so it is read before the
    // parent is notified, and callers do not touch the state once this function returns.
    DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    redraw(hwnd);
    notify_parent(hwnd, EN_UPDATE);
    // The parent may destroy the window while handling EN_UPDATE.
    if (IsWindow(hwnd))
        notify_parent(hwnd, EN_CHANGE);
}

// Clamps both ends, so callers may pass positions outside the text. It does not notify the parent,
// as the text is unchanged.
void set_selection(HWND hwnd, EditState& state, int anchor, int caret)
{
    const int length = static_cast<int>(state.text.size());
    state.anchor = std::clamp(anchor, 0, length);
    state.caret = std::clamp(caret, 0, length);
    keep_caret_visible(hwnd, state);
    redraw(hwnd);
}

// Replaces the selection with `insert` as typing does: within the limit and, without
// ES_AUTOHSCROLL, within the width of the field. False when nothing could be inserted.
bool replace_selection(HWND hwnd, EditState& state, std::string insert, bool typed)
{
    const DWORD style = window_style(hwnd);
    const int from = low(state), to = high(state);
    // Selected characters count as free because they are about to go. With a limit of 10, 9
    // characters and 3 of them selected, room is 4, so a longer insert is cut to 4. Room can be
    // negative, since WM_SETTEXT does not apply the limit; deleting a selection still works then.
    const int room = state.limit - (static_cast<int>(state.text.size()) - (to - from));
    if (static_cast<int>(insert.size()) > room) {
        insert.resize(static_cast<size_t>(std::max(0, room)));
        if (insert.empty() && from == to) {
            notify_parent(hwnd, k_en_maxtext);
            return false;
        }
    }
    std::string text = state.text.substr(0, static_cast<size_t>(from)) + insert + state.text.substr(static_cast<size_t>(to));
    if (typed && !(style & ES_AUTOHSCROLL)) {
        // Measures a copy, so a refused character leaves the real text, selection and scroll
        // untouched. Only typing is held to the width; EM_REPLACESEL and deletions pass false for
        // typed.
        EditState trial = state;
        trial.text = text;
        Measure measure(hwnd, trial);
        if (measure.width(measure.length()) > area_width(hwnd)) {
            MessageBeep(0);
            return false;
        }
    }
    state.text = std::move(text);
    state.anchor = state.caret = from + static_cast<int>(insert.size());
    keep_caret_visible(hwnd, state);
    return true;
}

void erase(HWND hwnd, EditState& state, bool backwards)
{
    // Without a selection, one neighbouring character is selected first and then removed like any
    // other selection: Backspace at caret 3 selects 2 to 3. At the end of the text in that
    // direction nothing happens and the parent hears nothing.
    if (state.anchor == state.caret) {
        if (backwards && state.caret > 0)
            state.anchor = state.caret - 1;
        else if (!backwards && state.caret < static_cast<int>(state.text.size()))
            state.anchor = state.caret + 1;
        else
            return;
    }
    replace_selection(hwnd, state, std::string(), false);
    changed(hwnd, state.text);
}

void type_character(HWND hwnd, EditState& state, unsigned char c)
{
    const DWORD style = window_style(hwnd);
    if (style & ES_READONLY)
        return;
    // The digit and case rules act on typed characters only; text set by EM_REPLACESEL or
    // WM_SETTEXT does not pass through here.
    if ((style & ES_NUMBER) && !(c >= '0' && c <= '9')) {
        MessageBeep(0);
        return;
    }
    if (style & ES_UPPERCASE)
        c = upper_case(c);
    else if ((style & ES_LOWERCASE))
        c = fold_case(c);
    if (replace_selection(hwnd, state, std::string(1, static_cast<char>(c)), true))
        changed(hwnd, state.text);
}

void paint(HWND hwnd)
{
    PAINTSTRUCT ps {};
    HDC dc = BeginPaint(hwnd, &ps);
    EditState* found = edits().find(hwnd);
    if (!dc || !found) {
        EndPaint(hwnd, &ps);
        return;
    }
    const DWORD style = window_style(hwnd);
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    HWND parent = GetParent(hwnd);
    HBRUSH background = control_colors(parent, hwnd, dc, enabled && !(style & ES_READONLY) ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
    // Looks the state up again after control_colors instead of trusting the earlier pointer. Every
    // way out still calls EndPaint to match BeginPaint.
    if (!(found = edits().find(hwnd))) {
        EndPaint(hwnd, &ps);
        return;
    }
    // Draws from a copy, so text, selection and scroll stay consistent for the whole paint.
    const EditState state = *found;
    RECT client {};
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, background);

    FontSelection selection(dc, state.font);
    Measure measure(hwnd, state);
    const std::string text = shown_text(hwnd, state);
    const int line = font_height(state.font);
    // Centres the line vertically; a font taller than the window starts at the top instead of
    // above it.
    const int y = std::max(0, static_cast<int>(client.bottom - line) / 2);
    const int x = text_origin(hwnd, state, measure);
    // Comes after control_colors so that grey replaces whatever text colour was set there.
    if (!enabled)
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    const bool show_selection = state.anchor != state.caret && (state.focused || (style & ES_NOHIDESEL));
    if (!show_selection) {
        TextOutA(dc, x, y, text.c_str(), static_cast<int>(text.size()));
    } else {
        // The text is drawn in three runs: before, inside and after the selection. The highlight
        // is laid down before the middle run, and the transparent background mode keeps glyphs
        // from painting over it.
        const int from = low(state), to = high(state);
        const int x_from = x + measure.width(from), x_to = x + measure.width(to);
        TextOutA(dc, x, y, text.c_str(), from);
        RECT marked { x_from, y, x_to, y + line };
        COLORREF normal = mark_selection(dc, marked);
        TextOutA(dc, x_from, y, text.c_str() + from, to - from);
        SetTextColor(dc, normal);
        TextOutA(dc, x_to, y, text.c_str() + to, static_cast<int>(text.size()) - to);
    }
    // The caret does not blink, so that pictures of the screen come out the same every time.
    if (state.focused)
        PatBlt(dc, x + measure.width(state.caret), y, 1, line, DSTINVERT);
    selection.restore();
    EndPaint(hwnd, &ps);
}

LRESULT dialog_code(HWND hwnd, const MSG* msg)
{
    // Asks the dialog manager for characters and arrow keys, which it would otherwise use for
    // navigation. Tab is not asked for, so it still moves the focus.
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    HWND parent = GetParent(hwnd);
    // While a combo box's list is open, Return and Escape close it instead of the dialog.
    if (msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)
        && is_combo(parent) && combo_dropped(parent))
        code |= DLGC_WANTMESSAGE;
    return code;
}

bool handle_key(HWND hwnd, EditState& state, WPARAM vk)
{
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const int length = static_cast<int>(state.text.size());
    int target;
    switch (vk) {
    case VK_LEFT:
        // Without Shift, an arrow key collapses a selection to its edge instead of moving one
        // further: with 2 to 5 selected, Left goes to 2 and Right to 5. With Shift the anchor
        // stays and only the caret moves.
        target = (!shift && state.anchor != state.caret) ? low(state) : state.caret - 1;
        break;
    case VK_RIGHT:
        target = (!shift && state.anchor != state.caret) ? high(state) : state.caret + 1;
        break;
    case VK_HOME:
        target = 0;
        break;
    case VK_END:
        target = length;
        break;
    case VK_DELETE:
        // In a read-only field Delete is still reported as handled, but changes nothing.
        if (!(window_style(hwnd) & ES_READONLY))
            erase(hwnd, state, false);
        return true;
    default:
        return false;
    }
    target = std::clamp(target, 0, length);
    set_selection(hwnd, state, shift ? state.anchor : target, target);
    return true;
}

}

namespace {

// The text the window was created with is the field's first text.
void take_window_text(HWND, EditState& state, const CREATESTRUCTA* create)
{
    // lpszName can hold a resource number instead of a pointer, and reading that as a string would
    // fail.
    if (create && create->lpszName && !IS_INTRESOURCE(create->lpszName))
        state.text = create->lpszName;
}

}

LRESULT CALLBACK edit_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    EditState* state = control_state<EditState>(hwnd, message, lparam, take_window_text);
    if (!state)
        return DefWindowProcA(hwnd, message, wparam, lparam);

    switch (message) {
    case WM_PAINT:
        paint(hwnd);
        return 0;
    case WM_ERASEBKGND:
        // Paint fills the whole client area itself, so a separate erase would only add flicker.
        return 1;
    case WM_SETFONT:
        state->font = reinterpret_cast<HFONT>(wparam);
        keep_caret_visible(hwnd, *state);
        if (lparam)
            redraw(hwnd);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state->font);
    case WM_SETTEXT:
        state->text = lparam ? reinterpret_cast<const char*>(lparam) : "";
        state->anchor = state->caret = 0;
        state->scroll = 0;
        changed(hwnd, state->text);
        return TRUE;
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<char*>(lparam);
        if (!buffer || wparam == 0)
            return 0;
        // wparam counts the terminator: a buffer of 4 for "hello" receives "hel" and the result is
        // 3.
        size_t count = std::min(static_cast<size_t>(wparam) - 1, state->text.size());
        std::copy_n(state->text.data(), count, buffer);
        buffer[count] = '\0';
        return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(state->text.size());
    case WM_SIZE:
        keep_caret_visible(hwnd, *state);
        redraw(hwnd);
        return 0;
    case WM_ENABLE:
        redraw(hwnd);
        return 0;
    case WM_GETDLGCODE:
        return dialog_code(hwnd, reinterpret_cast<const MSG*>(lparam));
    case WM_SETFOCUS:
        state->focused = true;
        redraw(hwnd);
        dialog_focus_moved(hwnd);
        notify_parent(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        state->focused = false;
        redraw(hwnd);
        notify_parent(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        HWND parent = GetParent(hwnd);
        if (is_combo(parent) && combo_key(parent, message, wparam))
            return 0;
        // The combo box has had the key by now, so the state is fetched afresh before use.
        if (!(state = edits().find(hwnd)))
            return 0;
        // System keys skip handle_key, so Alt with an arrow key does not move the caret.
        if (message == WM_KEYDOWN && handle_key(hwnd, *state, wparam))
            return 0;
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
    case WM_CHAR: {
        const auto c = static_cast<unsigned char>(wparam);
        if (c == '\b') {
            // The read-only test is made here because erase has none, whereas type_character tests
            // for itself.
            if (!(window_style(hwnd) & ES_READONLY))
                erase(hwnd, *state, true);
        } else if (c == 1) { // Ctrl+A
            set_selection(hwnd, *state, 0, static_cast<int>(state->text.size()));
        } else if (c >= 0x20 && c != 0x7F) {
            type_character(hwnd, *state, c);
        }
        return 0;
    }
    case WM_LBUTTONDOWN: {
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        // SetFocus sends focus messages, and through them parent notifications, before it returns,
        // so the state is looked up again.
        if (!(state = edits().find(hwnd)))
            return 0;
        Measure measure(hwnd, *state);
        int at = measure.index_at(GET_X_LPARAM(lparam) - text_origin(hwnd, *state, measure));
        const bool shift = (wparam & MK_SHIFT) != 0;
        set_selection(hwnd, *state, shift ? state->anchor : at, at);
        state->tracking = true;
        // Capture keeps mouse moves coming while a drag is outside the window.
        SetCapture(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (state->tracking) {
            Measure measure(hwnd, *state);
            int at = measure.index_at(GET_X_LPARAM(lparam) - text_origin(hwnd, *state, measure));
            // Skips the redraw while the mouse stays within the same gap.
            if (at != state->caret)
                set_selection(hwnd, *state, state->anchor, at);
        }
        return 0;
    case WM_LBUTTONUP:
        if (state->tracking) {
            // Cleared first, because ReleaseCapture sends WM_CAPTURECHANGED back to this window.
            // That message also ends the drag if another window takes the capture.
            state->tracking = false;
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        state->tracking = false;
        return 0;
    case WM_LBUTTONDBLCLK:
        set_selection(hwnd, *state, 0, static_cast<int>(state->text.size()));
        return 0;
    case EM_GETSEL: {
        const DWORD from = static_cast<DWORD>(low(*state)), to = static_cast<DWORD>(high(*state));
        if (wparam)
            *reinterpret_cast<DWORD*>(wparam) = from;
        if (lparam)
            *reinterpret_cast<DWORD*>(lparam) = to;
        // The packed result keeps only 16 bits of each position, so 70000 comes back as 4464; the
        // two pointers receive full values.
        return MAKELRESULT(from, to);
    }
    case EM_SETSEL: {
        const int length = static_cast<int>(state->text.size());
        int from = static_cast<int>(wparam), to = static_cast<int>(lparam);
        if (from == -1) {
            // Only takes the selection away; the caret stays where it is.
            set_selection(hwnd, *state, state->caret, state->caret);
            return TRUE;
        }
        // From 0 and to -1 selects everything. A start beyond the end is kept in that order, which
        // puts the caret before the anchor.
        if (to == -1 || to > length)
            to = length;
        from = std::clamp(from, 0, length);
        to = std::clamp(to, 0, length);
        set_selection(hwnd, *state, from, to);
        return TRUE;
    }
    case EM_REPLACESEL: {
        std::string insert = lparam ? reinterpret_cast<const char*>(lparam) : "";
        replace_selection(hwnd, *state, std::move(insert), false);
        changed(hwnd, state->text);
        return 0;
    }
    case EM_LIMITTEXT:
        // Zero asks for the largest limit, and the cap keeps larger values from turning negative
        // as an int. Text already longer than the new limit is not cut.
        state->limit = wparam ? static_cast<int>(std::min<WPARAM>(wparam, 0x7FFFFFFE)) : 0x7FFFFFFE;
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

}
