// The dialog manager and the standard controls inside USER: the classes "#32770", "Button",
// "ComboBox", "ComboLBox", "Edit", "ListBox" and "Static", what they share (colours from the
// parent, notifications, the order of sorted lists, the 3-D parts they draw), and the hooks
// by which controls tell the dialog manager where the focus went.
//
// The controls work only through the documented messages and the public drawing calls, so a
// program that creates them itself sees them behave as in a dialog.
#pragma once

#include <windows.h>

#include "runtime/rt.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace user32 {

// Registers the classes of the dialog manager and the controls as classes of the platform.
// Idempotent and cheap after the first call; USER calls it at start-up and whenever a class
// name is looked up, so that programs can create controls without a dialog.
void register_control_classes();

// The class procedures.
LRESULT CALLBACK dialog_class_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK button_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK combobox_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK edit_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK listbox_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK static_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// ---------------------------------------------------------------------------------------
// Per-window state of a class, keyed by window handle. A reset forgets every entry, also
// those whose windows went without WM_NCDESTROY.

template <class T>
class StateTable {
public:
    T* find(HWND hwnd) const
    {
        auto it = m_states.find(hwnd);
        return it == m_states.end() ? nullptr : it->second.get();
    }
    T& create(HWND hwnd)
    {
        auto& slot = m_states[hwnd];
        slot = std::make_unique<T>();
        return *slot;
    }
    void erase(HWND hwnd) { m_states.erase(hwnd); }
    void clear() { m_states.clear(); }

private:
    std::unordered_map<HWND, std::unique_ptr<T>> m_states;
};

// The one table of the states of type T, made on first use; it lives until exit, and every
// reset of the platform empties it.
template <class T>
StateTable<T>& state_table()
{
    static StateTable<T>* s_table = [] {
        auto* table = new StateTable<T>();
        rt::add_reset_hook([table] { table->clear(); });
        return table;
    }();
    return *s_table;
}

// How a control's window procedure begins. The state of `hwnd` is made at WM_NCCREATE, where
// `init` (when given) fills it in from the creation record, and forgotten at WM_NCDESTROY.
// Null when the window has no state (a message before WM_NCCREATE, WM_NCDESTROY itself): the
// procedure then leaves the message to DefWindowProcA.
template <class T>
T* control_state(HWND hwnd, UINT message, LPARAM lparam,
                 void (*init)(HWND, T&, const CREATESTRUCTA*) = nullptr)
{
    StateTable<T>& table = state_table<T>();
    if (message == WM_NCCREATE) {
        T& state = table.create(hwnd);
        if (init)
            init(hwnd, state, reinterpret_cast<const CREATESTRUCTA*>(lparam));
    } else if (message == WM_NCDESTROY) {
        table.erase(hwnd);
        return nullptr;
    }
    return table.find(hwnd);
}

// ---------------------------------------------------------------------------------------
// What the controls share (controls.cpp).

// Sets the default colours of `message` (WM_CTLCOLOR*) on `dc`, then lets `parent` change
// them; returns the parent's brush, or the system brush the message stands for when the
// parent gave none. `reported` is the control named in the message.
HBRUSH control_colors(HWND parent, HWND reported, HDC dc, UINT message);
// The same with the control's own parent.
HBRUSH control_colors(HWND control, HDC dc, UINT message);

// WM_COMMAND(MAKEWPARAM(id, code), control) to the parent.
void notify_parent(HWND control, WORD code);
// WM_DELETEITEM to `parent` for one entry of a list box or combo box, when it carries data.
void send_delete_item(HWND parent, UINT type, HWND control, UINT index, ULONG_PTR data);

// The font of a control, as WM_SETFONT gave it; null for the system font.
struct FontSelection {
    FontSelection(HDC dc, HFONT font);
    ~FontSelection();
    FontSelection(const FontSelection&) = delete;
    FontSelection& operator=(const FontSelection&) = delete;
    // Puts the previous font back now; a painter calls it before EndPaint ends the DC.
    void restore();

private:
    HDC m_dc;
    HGDIOBJ m_previous;
};

// Cell height and the width of a text in a font, measured on a screen DC.
int font_height(HFONT font);
int text_width(HFONT font, const char* text, int length);

// Text of a window through WM_GETTEXT.
std::string window_text(HWND hwnd);
DWORD window_style(HWND hwnd);
int control_id(HWND hwnd);

// ---------------------------------------------------------------------------------------
// Sorted lists. Entries are ordered as lstrcmpi orders them in the Western locales, which is
// not the order of the bytes:
//   - case never counts ("abc" and "ABC" compare equal);
//   - the first pass compares base characters: blanks, punctuation and symbols sort before
//     digits and digits before letters, and an accented letter counts as its base letter
//     (é as e, ð as d, æ as a, þ after z);
//   - accents decide only between texts that are otherwise equal;
//   - hyphens and apostrophes are skipped in both passes ("word sort": "co-op" sorts next to
//     "coop") and decide only when nothing else does.
// So "1024x768x16x0" < "640x480x16x0" < "640x480x8x0", as their first differing characters
// say. A new entry equal to existing ones goes after them.
int compare_list_text(const std::string& a, const std::string& b);
// Case-insensitive (code page 1252) prefix test, as LB_FINDSTRING matches.
bool has_prefix_nocase(const std::string& text, const char* prefix);
unsigned char fold_case(unsigned char c);  // to lower case
unsigned char upper_case(unsigned char c);

struct ListItem {
    std::string text;
    ULONG_PTR data = 0;
};

// The entries of a list box or of a combo box's list, its selection and its scroll position.
// Indices and results follow the LB_ messages: -1 (LB_ERR) for none or out of range.
class ItemList {
public:
    int count() const { return static_cast<int>(m_items.size()); }
    bool valid(int index) const { return index >= 0 && index < count(); }
    const ListItem& at(int index) const { return m_items[static_cast<size_t>(index)]; }
    ListItem& at(int index) { return m_items[static_cast<size_t>(index)]; }

    // The index the entry got, LB_ERR when `index` is past the end (-1 appends).
    int add(std::string text, bool sorted);
    int insert(int index, std::string text);
    // Takes the entry out and gives it back, so that the owner can report it after the list
    // is consistent again.
    ListItem take(int index);
    std::vector<ListItem> take_all();

    // The first entry after `start` (wrapping round, -1: from the top) whose text starts with
    // `text`, or equals it with `exact`; LB_ERR for none.
    int find(int start, const char* text, bool exact) const;
    // The first entry after `start` (wrapping round) whose text begins with the character.
    int find_initial(int start, unsigned char c) const;

    // The answers to LB_SETITEMDATA, LB_GETITEMDATA, LB_GETTEXT and LB_GETTEXTLEN, which the
    // combo box's CB_ messages give as well (CB_ERR is LB_ERR).
    LRESULT set_data(int index, ULONG_PTR data);
    LRESULT data_of(int index) const;
    LRESULT copy_text(int index, char* buffer) const;
    LRESULT text_length(int index) const;

    int selection = -1; // LB_ERR for none
    int caret = 0;      // where the focus rectangle is, and where keyboard moves start
    int top = 0;        // the first entry shown

private:
    std::vector<ListItem> m_items;
};

// send_delete_item for each entry a list gave up with take_all, numbered as they stood.
void send_delete_items(HWND parent, UINT type, HWND control, const std::vector<ListItem>& gone);

// ---------------------------------------------------------------------------------------
// Drawing of the classic 3-D parts (controls.cpp).

// A push button face: raised with its soft outer edge, or pressed (flat, dark frame).
void draw_push_frame(HDC dc, RECT rect, bool pressed);
// A scroll arrow, scroll thumb or drop-down button face (raised, its light edge outside).
void draw_raised_box(HDC dc, RECT rect);
// The 2-pixel sunken edge round a field.
void draw_sunken_edge(HDC dc, RECT rect);
void fill_rect(HDC dc, const RECT& rect, int sys_color);
// The look of selected text: the rectangle in the highlight colour, and the highlight text
// colour set on the DC; answers the text colour it replaced.
COLORREF mark_selection(HDC dc, const RECT& rect);
// Text in the disabled look: white, then grey one pixel up and left.
void draw_embossed_text(HDC dc, const char* text, RECT rect, UINT format);

// ---------------------------------------------------------------------------------------
// List boxes for the combo box (listbox.cpp). The drop-down list of a combo box is a
// "ComboLBox" window: a list box that shows the combo box's own entries and reports to it.

struct ComboList {
    HWND combo = nullptr;
    ItemList* items = nullptr;
};
// Sizes the list box's scroll bar to its entries and brings `index` into view.
void listbox_show_item(HWND listbox, int index);
// The entry under a point of the list box's client area, clamped to the entries shown.
int listbox_item_at(HWND listbox, POINT client, bool clamp);
// Entries were added or removed behind the list box's back.
void listbox_entries_changed(HWND listbox);
// The entry the mouse points at in a dropped list (the highlight that follows the mouse).
void listbox_set_highlight(HWND listbox, int index);

// What the combo box's parts tell the combo box (combobox.cpp).
enum class ComboEvent { ListChosen, ListCancelled, ListTracking };
void combo_list_event(HWND combo, ComboEvent event, int index);
// Keys that the edit field of a combo box passes on first; true when the combo box took it.
bool combo_key(HWND combo, UINT message, WPARAM vk);
bool combo_dropped(HWND combo);
bool is_combo(HWND hwnd);

// ---------------------------------------------------------------------------------------
// The dialog manager (dialog.cpp).

bool is_dialog(HWND hwnd);
// The dialog that holds `control` (through combo boxes and other containers), or null.
HWND dialog_of(HWND control);
// A control got the focus: the dialog remembers it for reactivation, and the default push
// button follows it (a focused push button is drawn as the default one).
void dialog_focus_moved(HWND control);
// Sets the focus to a control as the dialog manager does: edit fields get their text
// selected.
void dialog_set_focus(HWND control);

// A dialog from a parsed template. `modal` keeps the owner enabled here (the modal loop
// disables it); `internal_proc` marks a dialog procedure of the platform (message boxes),
// which is not program code.
struct DialogTemplate;
struct DialogRequest {
    const DialogTemplate* dialog_template = nullptr;
    HINSTANCE instance = nullptr;
    HWND owner = nullptr;
    DLGPROC proc = nullptr;
    LPARAM param = 0;
    bool modal = false;
    bool internal_proc = false;
};
// Null when the window or one of its controls cannot be made (the last error says why).
HWND create_dialog(const DialogRequest& request);
// The modal loop: disables the owner, runs until EndDialog, re-enables the owner, destroys
// the dialog; the EndDialog result, or 0 when the loop ended without one (WM_QUIT came, or the
// dialog went with its owner).
INT_PTR run_modal_dialog(HWND dialog, HWND owner);
// The top-level window that owns what a dialog or message box given `owner` makes.
HWND owner_window(HWND owner);
// The dialog's base units (average character width, cell height) of its font.
SIZE dialog_base_units(HWND dialog);

}
