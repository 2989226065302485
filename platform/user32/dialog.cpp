// The dialog manager: dialogs made from templates (DialogBoxParamA, DialogBoxIndirectParamA,
// CreateDialogParamA), the modal loop, DefDlgProcA, keyboard navigation (IsDialogMessageA)
// and the calls that find and talk to the controls of a dialog.
#include "user32/controls.h"

#include "runtime/rt.h"
#include "user32/pump.h"
#include "user32/templates.h"
#include "user32/window.h"
#include "w32/resources.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace user32 {

namespace {

// Builds dialogs from templates and runs them. An entry point parses its template into a
// DialogTemplate; create_dialog makes the window, then its controls, then sends WM_INITDIALOG; for
// a modal dialog run_modal_dialog pumps messages until EndDialog marks the state as ended.
// Per-window DialogState is shared by all these steps and goes away at WM_NCDESTROY. Messages
// reach dialog_message, which asks the dialog procedure first and falls back to dialog_default.
// Since the procedure can destroy the dialog during a call, the code checks IsWindow or finds the
// state again after many of them.
struct DialogState {
    HFONT font = nullptr;
    bool owns_font = false; // a reset forgets the state: the font went with GDI's objects
    SIZE units { 8, 16 };
    bool modal = false;
    bool internal_proc = false;
    bool ended = false;
    INT_PTR result = 0;
    HWND owner = nullptr;
    bool owner_disabled = false; // by the modal loop, which owes the owner its enabling
    HWND focus = nullptr;        // the control that gets the focus back on reactivation
    int default_id = 0;
    bool has_default_id = false;
};

// A null result from find is how the code tells a window that is not a dialog, or no longer one.
StateTable<DialogState>& dialogs() { return state_table<DialogState>(); }

// What the dialog being made takes over when its window receives WM_NCCREATE.
struct PendingDialog {
    HFONT font = nullptr;
    bool owns_font = false;
    SIZE units {};
    bool modal = false;
    bool internal_proc = false;
    HWND owner = nullptr;
};
// Points at a local of create_dialog, so it must not outlive that call. WM_NCCREATE clears it as
// soon as it has taken the values, so that another dialog made while this one is being created
// does not inherit them.
PendingDialog* s_pending = nullptr;

// A width of 0 means not measured yet.
SIZE s_system_units {};

// The comma expression exists to run the registration during static initialization; the flag
// itself carries no information. The hook drops a pointer into a stack frame that a reset may have
// abandoned.
const bool s_reset_registered = (rt::add_reset_hook([] { s_pending = nullptr; }), true);

// The language of the thread is neutral, so the search takes whatever language the
// resources have.
constexpr unsigned short k_language = 0;
// A template given in memory carries no size; a well-formed one is never read past its end,
// and this bound keeps a malformed one from wandering without limit.
constexpr size_t k_memory_template_bound = 1 << 20;

// Rounds to the nearest whole number, halves away from zero: 7 * 6 / 4 is (42 + 2) / 4 = 11, and
// -7 gives -11. The 64-bit product keeps large coordinates from overflowing. The denominator must
// be positive.
int mul_div(int value, int numerator, int denominator)
{
    long long product = static_cast<long long>(value) * numerator;
    long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : -((-product + half) / denominator));
}

// The documented way to get a dialog's base units from its font: the average width of the
// 52 Latin letters, rounded, and the cell height.
SIZE measure_base_units(HFONT font)
{
    static const char k_letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE units { 0, 0 };
    HDC dc = GetDC(nullptr);
    if (dc) {
        // This object goes out of scope before ReleaseDC below, while the DC is still held.
        FontSelection selection(dc, font);
        TEXTMETRICA metrics {};
        SIZE extent {};
        // Dividing by 26 gives twice the average width, and adding 1 before halving rounds it: an
        // extent of 390 gives 15, then 16 / 2 = 8 for an average of 7.5.
        if (GetTextExtentPoint32A(dc, k_letters, 52, &extent))
            units.cx = (extent.cx / 26 + 1) / 2;
        if (GetTextMetricsA(dc, &metrics)) {
            units.cy = metrics.tmHeight;
            if (units.cx <= 0)
                units.cx = metrics.tmAveCharWidth;
        }
    }
    if (dc)
        ReleaseDC(nullptr, dc);
    // Both units must end up positive: map_rect would collapse every rectangle with a 0, and
    // system_base_units takes a width of 0 for not measured.
    if (units.cx <= 0)
        units.cx = 8;
    if (units.cy <= 0)
        units.cy = 16;
    return units;
}

// Measured on first use and kept, as the system font serves every dialog that names none.
SIZE system_base_units()
{
    if (s_system_units.cx == 0)
        s_system_units = measure_base_units(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    return s_system_units;
}

// A horizontal dialog unit is a quarter of the base width, a vertical one an eighth of the base
// height. With units of 8 by 16, { 4, 8, 50, 14 } becomes { 8, 16, 100, 28 }. Each edge is rounded
// by itself, so controls that share an edge in the template still share it in pixels.
RECT map_rect(RECT rect, SIZE units)
{
    return { mul_div(rect.left, units.cx, 4), mul_div(rect.top, units.cy, 8),
             mul_div(rect.right, units.cx, 4), mul_div(rect.bottom, units.cy, 8) };
}

// Takes a copy of the list in sibling order, which is the order of tabbing. Callers send messages
// while they go through it, and a control that moves in that order meanwhile does not upset the
// walk.
std::vector<HWND> children_of(HWND dialog)
{
    std::vector<HWND> children;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

// The child of `dialog` that is `control` or holds it; null when it is not inside.
HWND child_of(HWND dialog, HWND control)
{
    // Climbs parent by parent, so the edit inside a combo box leads to the combo box. The dialog
    // itself gives null.
    for (HWND h = control; h && h != dialog; h = GetParent(h)) {
        // For a window without WS_CHILD GetParent names the owner, which does not contain it, so
        // the climb stops here.
        if (!(window_style(h) & WS_CHILD))
            return nullptr;
        if (GetParent(h) == dialog)
            return h;
    }
    return nullptr;
}

// Looks at direct children only; of several with the same id, the first in sibling order wins.
HWND find_child_by_id(HWND dialog, int id)
{
    for (HWND child : children_of(dialog))
        if (control_id(child) == id)
            return child;
    return nullptr;
}

// The control a *DlgItem* call names by its id, or null with the error the call gives.
HWND dialog_item(HWND dialog, int id, DWORD& error)
{
    if (!IsWindow(dialog)) {
        error = ERROR_INVALID_WINDOW_HANDLE;
        return nullptr;
    }
    HWND control = find_child_by_id(dialog, id);
    if (!control)
        error = ERROR_CONTROL_ID_NOT_FOUND;
    return control;
}

// The error GetNextDlgTabItem and GetNextDlgGroupItem give for the windows they walk from;
// 0 when they may walk. No control means the walk starts at an end.
DWORD item_walk_error(HWND dialog, HWND control)
{
    if (!IsWindow(dialog) || (control && !IsWindow(control)))
        return ERROR_INVALID_WINDOW_HANDLE;
    if (control && !child_of(dialog, control))
        return ERROR_INVALID_PARAMETER;
    return 0;
}

// With a message the control can decide about that very key; without one it describes itself in
// general.
LRESULT dialog_code(HWND control, const MSG* msg = nullptr)
{
    return SendMessageA(control, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg));
}

// By the control's own style: the dialog itself may not be shown yet.
bool can_take_focus(HWND control)
{
    const DWORD style = window_style(control);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// Tries each child once, starting beside `control` and coming to the child that holds it last.
// When none qualifies the answer is that same child, or null if the walk had no starting point.
HWND next_tab_item(HWND dialog, HWND control, bool previous)
{
    std::vector<HWND> children = children_of(dialog);
    const int n = static_cast<int>(children.size());
    if (n == 0)
        return nullptr;
    HWND from = control ? child_of(dialog, control) : nullptr;
    // One place before the first candidate: going forward from n - 1 the first step lands on 0,
    // going back from 0 it lands on n - 1.
    int start = previous ? 0 : n - 1;
    if (from)
        start = static_cast<int>(std::find(children.begin(), children.end(), from) - children.begin());
    for (int k = 1; k <= n; ++k) {
        // The remainder of a negative number is negative in C++, hence the second one: with n = 5,
        // start = 1 and k = 3 going back, -2 becomes 3.
        int i = previous ? ((start - k) % n + n) % n : (start + k) % n;
        HWND candidate = children[static_cast<size_t>(i)];
        if ((window_style(candidate) & WS_TABSTOP) && can_take_focus(candidate))
            return candidate;
    }
    return from;
}

// A group runs from a child with WS_GROUP up to the next one that has it. The walk wraps within
// the group and ignores WS_TABSTOP, because the members of a radio group often lack it.
HWND next_group_item(HWND dialog, HWND control, bool previous)
{
    std::vector<HWND> children = children_of(dialog);
    const int n = static_cast<int>(children.size());
    if (n == 0)
        return nullptr;
    HWND from = control ? child_of(dialog, control) : children.front();
    if (!from)
        return nullptr;
    const int at = static_cast<int>(std::find(children.begin(), children.end(), from) - children.begin());
    // With WS_GROUP on children 1 and 4 and the walk at 3, first is 1, end is 4 and size is 3; one
    // step forward gives 1 + (3 - 1 + 1) % 3 = 1, back at the start of the group.
    int first = at;
    while (first > 0 && !(window_style(children[static_cast<size_t>(first)]) & WS_GROUP))
        --first;
    int end = at + 1;
    while (end < n && !(window_style(children[static_cast<size_t>(end)]) & WS_GROUP))
        ++end;
    const int size = end - first;
    for (int k = 1; k < size; ++k) {
        int step = previous ? -k : k;
        int i = first + (((at - first + step) % size) + size) % size;
        if (can_take_focus(children[static_cast<size_t>(i)]))
            return children[static_cast<size_t>(i)];
    }
    return from;
}

// The push button drawn as the default one: the focused push button, else the one
// DM_GETDEFID names.
void show_default_button(HWND dialog, HWND focus_child)
{
    HWND target = nullptr;
    if (focus_child && (dialog_code(focus_child) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        target = focus_child;
    } else {
        // Asked by message instead of read from the state, so that a dialog procedure can give its
        // own answer.
        LRESULT id = SendMessageA(dialog, DM_GETDEFID, 0, 0);
        if (HIWORD(id) == DC_HASDEFID)
            target = find_child_by_id(dialog, LOWORD(id));
    }
    // Only buttons whose look is wrong are told to change, which spares the others a redraw.
    for (HWND child : children_of(dialog)) {
        LRESULT code = dialog_code(child);
        if ((code & DLGC_DEFPUSHBUTTON) && child != target)
            SendMessageA(child, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        else if ((code & DLGC_UNDEFPUSHBUTTON) && child == target)
            SendMessageA(child, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
}

// The remembered control counts only while it still exists, lies inside the dialog, and is visible
// and enabled; otherwise the first tab stop takes its place.
void restore_focus(HWND dialog)
{
    DialogState* state = dialogs().find(dialog);
    HWND focus = state ? state->focus : nullptr;
    if (!focus || !IsWindow(focus) || !IsChild(dialog, focus) || !can_take_focus(focus))
        focus = next_tab_item(dialog, nullptr, false);
    SetFocus(focus ? focus : dialog);
}

void save_focus(HWND dialog)
{
    HWND focus = GetFocus();
    DialogState* state = dialogs().find(dialog);
    // When the focus has already gone elsewhere, the control remembered earlier stays.
    if (state && focus && IsChild(dialog, focus))
        state->focus = focus;
}

// Relies on the WM_CTLCOLOR* messages having consecutive numbers.
bool is_ctlcolor(UINT message) { return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC; }

// Messages whose answer is the dialog procedure's own return value, not DWLP_MSGRESULT.
bool answers_directly(UINT message)
{
    constexpr UINT k_vkeytoitem = 0x002E, k_chartoitem = 0x002F, k_querydragicon = 0x0037,
                   k_compareitem = 0x0039;
    return message == WM_INITDIALOG || message == k_vkeytoitem || message == k_chartoitem
           || message == k_querydragicon || message == k_compareitem;
}

LRESULT default_colors(HDC dc, UINT message)
{
    // Unlike control_color behind DefWindowProcA, this gives scroll bars the 3-D face too.
    const bool window_like = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
    const int background = window_like ? COLOR_WINDOW : COLOR_3DFACE;
    // Without a DC there are no colours to set, only the brush to answer.
    if (dc) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(background));
    }
    return reinterpret_cast<LRESULT>(GetSysColorBrush(background));
}

// After this, is_dialog answers false for the window and the modal loop no longer finds its state.
// A second call finds nothing and returns.
void forget_dialog(HWND dialog)
{
    DialogState* state = dialogs().find(dialog);
    if (!state)
        return;
    if (state->owns_font && state->font)
        DeleteObject(state->font);
    dialogs().erase(dialog);
}

// The dialog's own defaults, reached when the procedure is absent or answered 0. The state can be
// missing here, so each use of it is guarded.
LRESULT dialog_default(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    DialogState* state = dialogs().find(dialog);
    switch (message) {
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wparam);
        RECT client {};
        GetClientRect(dialog, &client);
        // The dialog sends this to itself so that its procedure can supply the background brush.
        LRESULT brush = SendMessageA(dialog, WM_CTLCOLORDLG, wparam, reinterpret_cast<LPARAM>(dialog));
        FillRect(dc, &client, brush ? reinterpret_cast<HBRUSH>(brush) : GetSysColorBrush(COLOR_3DFACE));
        return 1;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return default_colors(reinterpret_cast<HDC>(wparam), message);
    case WM_ACTIVATE:
        // The focus belongs to a control, not to the dialog window as DefWindowProc would have it.
        if (LOWORD(wparam) == WA_INACTIVE)
            save_focus(dialog);
        else if (!HIWORD(wparam))
            restore_focus(dialog);
        return 0;
    case WM_SETFOCUS:
        restore_focus(dialog);
        return 0;
    case WM_CLOSE: {
        // Closing counts as pressing Cancel: a disabled Cancel button refuses with a beep, and
        // without such a button the command goes out with a null control. Nothing is destroyed
        // here; ending the dialog is up to whoever handles IDCANCEL.
        HWND cancel = find_child_by_id(dialog, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel)) {
            MessageBeep(0);
            return 0;
        }
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case DM_GETDEFID:
        // The marker in the high word tells a default id of 0 apart from having none: id 5 gives
        // 0x534B0005.
        return state && state->has_default_id ? MAKELRESULT(state->default_id, DC_HASDEFID) : 0;
    case DM_SETDEFID:
        if (state) {
            state->default_id = static_cast<int>(wparam);
            state->has_default_id = true;
            show_default_button(dialog, child_of(dialog, GetFocus()));
        }
        return TRUE;
    case WM_GETFONT:
        return state ? reinterpret_cast<LRESULT>(state->font) : 0;
    case WM_SETFONT:
        if (state)
            state->font = reinterpret_cast<HFONT>(wparam);
        if (lparam)
            InvalidateRect(dialog, nullptr, TRUE);
        return 0;
    case WM_GETDLGCODE:
        return 0;
    default:
        return DefWindowProcA(dialog, message, wparam, lparam);
    }
}

// Every message of a dialog passes through here. The procedure goes first: a nonzero answer
// settles the message, and zero leaves it to dialog_default. WM_NCDESTROY is the exception, where
// the state is dropped whatever the answer.
LRESULT dialog_message(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE && !dialogs().find(dialog)) {
        DialogState& state = dialogs().create(dialog);
        state.units = system_base_units();
        // Null when a window of the dialog class is created directly and not by create_dialog; it
        // then keeps the system's units and a modeless state.
        if (s_pending) {
            state.font = s_pending->font;
            state.owns_font = s_pending->owns_font;
            state.units = s_pending->units;
            state.modal = s_pending->modal;
            state.internal_proc = s_pending->internal_proc;
            state.owner = s_pending->owner;
            s_pending = nullptr;
        }
    }

    // Still null while CreateWindowExA runs, because create_dialog stores the procedure
    // afterwards, so the creation messages take the default path.
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(dialog, DWLP_DLGPROC));
    if (proc) {
        DialogState* state = dialogs().find(dialog);
        const bool internal = state && state->internal_proc;
        // Cleared so that a result left by an earlier message cannot pass for the answer to this
        // one.
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
        INT_PTR answer;
        if (internal) {
            answer = proc(dialog, message, wparam, lparam);
        } else {
            // Marks the time spent in the program's own code; procedures flagged internal_proc run
            // without it.
            rt::ProgramCall program;
            answer = proc(dialog, message, wparam, lparam);
        }
        if (message == WM_NCDESTROY) {
            forget_dialog(dialog);
            return DefWindowProcA(dialog, message, wparam, lparam);
        }
        // The procedure may have destroyed the dialog, and there is nothing left to give a default
        // for.
        if (!IsWindow(dialog))
            return 0;
        // A dialog procedure answers a BOOL in 32-bit Windows: only the low 32 bits are its
        // own, except for the brushes of WM_CTLCOLOR*.
        if (is_ctlcolor(message)) {
            // A brush handle is as wide as a pointer, so this answer is tested and returned whole.
            if (answer)
                return answer;
        } else if (static_cast<int>(answer) != 0) {
            if (answers_directly(message))
                return static_cast<int>(answer);
            // TRUE only says that the message was handled. The real result is what the procedure
            // stored in DWLP_MSGRESULT, and 0 if it stored nothing.
            return GetWindowLongPtrA(dialog, DWLP_MSGRESULT);
        }
    }
    if (message == WM_NCDESTROY) {
        forget_dialog(dialog);
        return DefWindowProcA(dialog, message, wparam, lparam);
    }
    return dialog_default(dialog, message, wparam, lparam);
}

// Returns 0 on success, otherwise the error for the caller to report. A missing template and a
// malformed one give different codes.
DWORD load_template(LPCSTR name, DialogTemplate& out)
{
    w32::ResourceKey key;
    if (!w32::resource_key(name, key))
        return ERROR_RESOURCE_NAME_NOT_FOUND;
    const w32::ResourceEntry* entry = w32::find_resource(w32::k_resource_type_dialog, key, k_language);
    if (!entry)
        return ERROR_RESOURCE_NAME_NOT_FOUND;
    if (!parse_dialog_template(entry->data, entry->size, out))
        return ERROR_INVALID_DATA;
    return 0;
}

bool parse_memory_template(LPCDLGTEMPLATEA dialog_template, DialogTemplate& out)
{
    return parse_dialog_template(reinterpret_cast<const unsigned char*>(dialog_template),
                                 k_memory_template_bound, out);
}

INT_PTR modal_dialog(const DialogTemplate& dialog_template, HINSTANCE instance, HWND owner, DLGPROC proc,
                     LPARAM param)
{
    DialogRequest request;
    request.dialog_template = &dialog_template;
    request.instance = instance;
    request.owner = owner;
    request.proc = proc;
    request.param = param;
    // Keeps create_dialog from showing the window; run_modal_dialog does that once the owner is
    // disabled.
    request.modal = true;
    HWND dialog = create_dialog(request);
    if (!dialog)
        return -1;
    return run_modal_dialog(dialog, owner_window(owner));
}

// Return: the focused push button, else the default button, else IDOK.
void press_default_button(HWND dialog, HWND focus)
{
    HWND focus_child = focus ? child_of(dialog, focus) : nullptr;
    HWND button = nullptr;
    int id = IDOK;
    if (focus_child && (dialog_code(focus_child) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        button = focus_child;
        id = control_id(button);
    } else {
        LRESULT default_id = SendMessageA(dialog, DM_GETDEFID, 0, 0);
        if (HIWORD(default_id) == DC_HASDEFID)
            id = LOWORD(default_id);
        // May find no button, as in a dialog without IDOK. The command is sent all the same, with
        // a null control, so the procedure still learns of the key.
        button = find_child_by_id(dialog, id);
    }
    if (button && !IsWindowEnabled(button)) {
        MessageBeep(0);
        return;
    }
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// Escape does what WM_CLOSE does, but sends the command at once where WM_CLOSE posts it.
void press_cancel(HWND dialog)
{
    HWND cancel = find_child_by_id(dialog, IDCANCEL);
    if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return;
    }
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
}

// The mnemonic of a control's text: the character after a single "&", folded; 0 for none.
unsigned char mnemonic_of(const std::string& text)
{
    // "&Open" gives the folded O. In "A && &B" the doubled ampersand is a literal one and is
    // stepped over, so the answer is the folded B. An ampersand at the very end marks nothing.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] != '&')
            return fold_case(static_cast<unsigned char>(text[i + 1]));
        ++i;
    }
    return 0;
}

// Searches from the control after the focused one and wraps round, so pressing a shared mnemonic
// again moves on to the next control that has it. Returns whether a control was found.
bool press_mnemonic(HWND dialog, HWND focus, unsigned char key)
{
    key = fold_case(key);
    if (!key || key == ' ')
        return false;
    std::vector<HWND> children = children_of(dialog);
    const int n = static_cast<int>(children.size());
    HWND from = focus ? child_of(dialog, focus) : nullptr;
    int start = from ? static_cast<int>(std::find(children.begin(), children.end(), from) - children.begin()) : n - 1;
    for (int k = 1; k <= n; ++k) {
        HWND candidate = children[static_cast<size_t>((start + k) % n)];
        if (!can_take_focus(candidate))
            continue;
        LRESULT code = dialog_code(candidate);
        // A control that wants characters, such as an edit, holds text typed by the user, and an
        // ampersand there is no mnemonic.
        if ((code & DLGC_WANTCHARS) || mnemonic_of(window_text(candidate)) != key)
            continue;
        if (code & DLGC_STATIC) {
            // With SS_NOPREFIX the ampersand is shown as it is. Any other label passes its
            // mnemonic on to the next tab stop, usually the field it describes.
            if (window_style(candidate) & SS_NOPREFIX)
                continue;
            if (HWND next = next_tab_item(dialog, candidate, false))
                dialog_set_focus(next);
            return true;
        }
        if (code & DLGC_BUTTON) {
            // A push button is clicked without taking the focus; check boxes and radio buttons
            // take it first.
            if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
                dialog_set_focus(candidate);
            SendMessageA(candidate, BM_CLICK, 0, 0);
            return true;
        }
        dialog_set_focus(candidate);
        return true;
    }
    return false;
}

// Every path returns true, because a message that is not used for navigation is translated and
// dispatched at the end. A break therefore means that the control gets the message itself.
bool handle_dialog_message(HWND dialog, MSG& msg)
{
    switch (msg.message) {
    case WM_KEYDOWN: {
        // The focused control has the first say and may claim this key or whole kinds of keys.
        LRESULT code = dialog_code(msg.hwnd, &msg);
        if (code & DLGC_WANTMESSAGE)
            break;
        switch (msg.wParam) {
        case VK_TAB:
            if (code & DLGC_WANTTAB)
                break;
            // GetKeyState is negative while the key is down, so Shift+Tab goes backwards.
            if (HWND next = next_tab_item(dialog, msg.hwnd, GetKeyState(VK_SHIFT) < 0))
                dialog_set_focus(next);
            return true;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS)
                break;
            HWND from = child_of(dialog, msg.hwnd);
            HWND next = next_group_item(dialog, from, msg.wParam == VK_LEFT || msg.wParam == VK_UP);
            // A group of one, or one with no other usable member, gives back the same control; the
            // key is used up without a click.
            if (next && next != from) {
                dialog_set_focus(next);
                // For radio buttons the choice follows the focus, so an arrow key also selects.
                if (dialog_code(next) & DLGC_RADIOBUTTON)
                    SendMessageA(next, BM_CLICK, 0, 0);
            }
            return true;
        }
        case VK_RETURN:
            press_default_button(dialog, msg.hwnd);
            return true;
        case VK_ESCAPE:
            press_cancel(dialog);
            return true;
        default:
            break;
        }
        break;
    }
    case WM_CHAR: {
        LRESULT code = dialog_code(msg.hwnd, &msg);
        if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE))
            break;
        if (msg.wParam == '\t' || msg.wParam == '\r' || msg.wParam == 0x1B)
            return true; // the keys themselves were handled above
        if (press_mnemonic(dialog, msg.hwnd, static_cast<unsigned char>(msg.wParam)))
            return true;
        break;
    }
    // The control is not asked here, so Alt with a letter works even while an edit has the focus.
    // A letter that matches nothing is dispatched and can still open a menu.
    case WM_SYSCHAR:
        if (press_mnemonic(dialog, msg.hwnd, static_cast<unsigned char>(msg.wParam)))
            return true;
        break;
    default:
        break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return true;
}

const void* proc_arg(DLGPROC proc) { return reinterpret_cast<const void*>(proc); }

}

// ---------------------------------------------------------------------------------------

bool is_dialog(HWND hwnd) { return hwnd && dialogs().find(hwnd) != nullptr; }

// Finds the nearest dialog above the control, and stops at the first window that is not a child.
HWND dialog_of(HWND control)
{
    for (HWND h = control; h && (window_style(h) & WS_CHILD);) {
        HWND parent = GetParent(h);
        if (is_dialog(parent))
            return parent;
        h = parent;
    }
    return nullptr;
}

// Remembers the control for the next activation and moves the default look to it if it is a push
// button, or back to the default button if it is not.
void dialog_focus_moved(HWND control)
{
    HWND dialog = dialog_of(control);
    if (!dialog)
        return;
    if (DialogState* state = dialogs().find(dialog))
        state->focus = control;
    show_default_button(dialog, child_of(dialog, control));
}

void dialog_set_focus(HWND control)
{
    SetFocus(control);
    // Selects the whole text of an edit, so that typing after Tab replaces it.
    if (dialog_code(control) & DLGC_HASSETSEL)
        SendMessageA(control, EM_SETSEL, 0, -1);
}

// Only a top-level window can own another, so a child given as owner stands for the window that
// holds it. The desktop becomes null, or a modal dialog would disable it.
HWND owner_window(HWND owner)
{
    HWND h = owner;
    while (h && (window_style(h) & WS_CHILD))
        h = GetParent(h);
    if (h == GetDesktopWindow())
        return nullptr;
    return h;
}

SIZE dialog_base_units(HWND dialog)
{
    DialogState* state = dialogs().find(dialog);
    return state ? state->units : system_base_units();
}

// Returns null when the window or a required control cannot be made, and also when program code
// destroys the dialog on the way. That is why IsWindow is tested after steps that send messages.
HWND create_dialog(const DialogRequest& request)
{
    register_control_classes();
    const DialogTemplate& tmpl = *request.dialog_template;

    HFONT font = nullptr;
    if (tmpl.style & DS_SETFONT) {
        std::string face = to_cp1252(tmpl.font_name);
        // Converts points to pixels at 96 per inch: 8 points give 768 / 72, rounded to 11. The
        // minus sign asks for that character height instead of the cell height.
        font = CreateFontA(-mul_div(tmpl.point_size, 96, 72), 0, 0, 0, tmpl.weight ? tmpl.weight : FW_NORMAL,
                           tmpl.italic, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
    }
    const SIZE units = font ? measure_base_units(font) : system_base_units();

    DWORD style = tmpl.style;
    DWORD ex_style = tmpl.ex_style;
    if (style & DS_MODALFRAME)
        ex_style |= WS_EX_DLGMODALFRAME;
    if (style & DS_SYSMODAL)
        ex_style |= WS_EX_TOPMOST;
    if (style & DS_CONTROL)
        ex_style |= WS_EX_CONTROLPARENT;
    const bool child = (style & WS_CHILD) != 0;
    // A child dialog needs the very parent it was given, while a popup is owned by the top-level
    // window above it.
    HWND owner = child ? request.owner : owner_window(request.owner);

    HMENU menu = nullptr;
    // For a child window the menu argument of CreateWindowExA is its id, so a template's menu
    // applies to popups only.
    if (!child && !tmpl.menu.empty()) {
        std::string name = to_cp1252(tmpl.menu);
        // A name such as "#101" stands for the ordinal 101.
        if (name[0] == '#')
            menu = LoadMenuA(request.instance, MAKEINTRESOURCEA(std::atoi(name.c_str() + 1)));
        else
            menu = LoadMenuA(request.instance, name.c_str());
    }

    RECT rect = map_rect({ tmpl.x, tmpl.y, tmpl.x + tmpl.cx, tmpl.y + tmpl.cy }, units);
    // Taken before AdjustWindowRectEx moves the edges outward for the frame, because the template
    // places a popup's window corner. A child uses the adjusted corner below, which puts its
    // client area at the template's place.
    POINT at { rect.left, rect.top };
    AdjustWindowRectEx(&rect, style, menu != nullptr, ex_style);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (child) {
        at = { rect.left, rect.top };
    } else {
        // The template's size is the client area's, its place the window's top left corner,
        // counted from the owner's client area unless DS_ABSALIGN makes it the screen's;
        // DS_CENTER centres the window on the screen instead. The whole window stays on
        // the screen, its top left corner first when it is too big.
        const int screen_width = GetSystemMetrics(SM_CXSCREEN), screen_height = GetSystemMetrics(SM_CYSCREEN);
        if (style & (DS_CENTER | DS_CENTERMOUSE)) {
            POINT centre { screen_width / 2, screen_height / 2 };
            if (style & DS_CENTERMOUSE)
                GetCursorPos(&centre);
            at = { centre.x - width / 2, centre.y - height / 2 };
        } else if (!(style & DS_ABSALIGN) && owner) {
            POINT origin { 0, 0 };
            ClientToScreen(owner, &origin);
            at.x += origin.x;
            at.y += origin.y;
        }
        // On a screen 800 wide, a dialog 200 wide at 700 moves to 600. One 900 wide would get
        // -100, and the outer max makes that 0; with min and max swapped its left edge would be
        // off the screen.
        at.x = std::max(0, std::min<int>(at.x, screen_width - width));
        at.y = std::max(0, std::min<int>(at.y, screen_height - height));
    }

    const std::string caption = to_cp1252(tmpl.caption);
    const std::string class_name = tmpl.class_name.empty() ? std::string("#32770") : to_cp1252(tmpl.class_name);
    PendingDialog pending { font, font != nullptr, units, request.modal, request.internal_proc, owner };
    s_pending = &pending;
    // Created hidden whatever the template says, so that it does not appear before its controls
    // exist.
    HWND dialog = CreateWindowExA(ex_style, class_name.c_str(), caption.c_str(), style & ~WS_VISIBLE, at.x, at.y,
                                  width, height, owner, menu, request.instance, reinterpret_cast<LPVOID>(request.param));
    // Needed when WM_NCCREATE did not reach dialog_message and the pointer was not taken.
    s_pending = nullptr;
    if (!dialog) {
        if (font)
            DeleteObject(font);
        if (menu)
            DestroyMenu(menu);
        return nullptr;
    }
    if (!dialogs().find(dialog)) {
        // A class of the program's that left WM_NCCREATE to DefWindowProcA.
        DialogState& state = dialogs().create(dialog);
        state.font = font;
        state.owns_font = font != nullptr;
        state.units = units;
        state.modal = request.modal;
        state.internal_proc = request.internal_proc;
        state.owner = owner;
    }
    // Set only now, so the procedure misses WM_NCCREATE and WM_CREATE and can see WM_SETFONT
    // before WM_INITDIALOG.
    SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(request.proc));
    if (tmpl.style & DS_SETFONT)
        SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    for (const DialogItemTemplate& item : tmpl.items) {
        if (!IsWindow(dialog))
            return nullptr;
        DWORD item_style = item.style | WS_CHILD;
        // Keeps the controls from sending WM_PARENTNOTIFY to the dialog as they come and go.
        DWORD item_ex_style = item.ex_style | WS_EX_NOPARENTNOTIFY;
        // Dialogs have the 3-D look: a bordered field or list gets the sunken client edge.
        const bool field = strcasecmp(item.class_name.c_str(), "Edit") == 0
                           || strcasecmp(item.class_name.c_str(), "ListBox") == 0;
        if (field && (item_style & WS_BORDER)) {
            item_style &= ~WS_BORDER;
            item_ex_style |= WS_EX_CLIENTEDGE;
        }
        RECT r = map_rect({ item.x, item.y, item.x + item.cx, item.y + item.cy }, units);
        const std::string text = item.text_is_ordinal ? std::string() : to_cp1252(item.text);
        LPVOID data = item.creation_data.empty() ? nullptr : const_cast<unsigned char*>(item.creation_data.data());
        HWND control = CreateWindowExA(item_ex_style, item.class_name.c_str(), text.c_str(), item_style, r.left,
                                       r.top, r.right - r.left, r.bottom - r.top, dialog,
                                       reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), request.instance, data);
        if (!IsWindow(dialog))
            return nullptr;
        if (!control) {
            // With this style a control that cannot be made is skipped; without it the whole
            // dialog fails.
            if (style & DS_NOFAILCREATE)
                continue;
            // DestroyWindow may change the last error, so the one that explains the failure is
            // saved and put back.
            DWORD error = GetLastError();
            DestroyWindow(dialog);
            SetLastError(error);
            return nullptr;
        }
        if (tmpl.style & DS_SETFONT)
            SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        DialogState* state = dialogs().find(dialog);
        // The first control that calls itself a default push button names the default id, unless
        // one was set already, for instance by DM_SETDEFID.
        if (state && !state->has_default_id && (dialog_code(control) & DLGC_DEFPUSHBUTTON)) {
            state->default_id = static_cast<int>(item.id);
            state->has_default_id = true;
        }
    }
    if (!IsWindow(dialog))
        return nullptr;

    HWND first = next_tab_item(dialog, nullptr, false);
    // Stored before WM_INITDIALOG, so an activation during that message already has a control to
    // go to.
    if (DialogState* state = dialogs().find(dialog))
        state->focus = first;
    LRESULT set_focus = SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), request.param);
    if (!IsWindow(dialog))
        return nullptr;
    // A nonzero answer leaves the focus to the dialog manager. Zero means the procedure has placed
    // it, and that choice is remembered instead.
    if (set_focus && first && IsWindow(first))
        dialog_set_focus(first);
    else
        save_focus(dialog);

    DialogState* state = dialogs().find(dialog);
    // A procedure may call EndDialog during WM_INITDIALOG; such a dialog is not shown at all.
    if (state && !state->ended && !request.modal && (tmpl.style & WS_VISIBLE)) {
        ShowWindow(dialog, SW_SHOWNORMAL);
        if (IsWindow(dialog) && !IsChild(dialog, GetFocus()))
            restore_focus(dialog);
    }
    return IsWindow(dialog) ? dialog : nullptr;
}

// Runs the dialog until EndDialog, its destruction or the end of the message supply, then enables
// the owner, destroys the window and returns the result.
INT_PTR run_modal_dialog(HWND dialog, HWND owner)
{
    DialogState* state = dialogs().find(dialog);
    if (!state)
        return -1;
    state->modal = true;
    state->owner = owner;
    // Only an owner that was enabled is disabled and noted, so one that the program had disabled
    // is not enabled by this note later.
    if (owner && IsWindowEnabled(owner) && !state->ended) {
        state->owner_disabled = true;
        EnableWindow(owner, FALSE);
    }
    // EnableWindow sends messages to the program, which may have ended or destroyed the dialog by
    // now.
    state = dialogs().find(dialog);
    if (state && !state->ended && !IsWindowVisible(dialog)) {
        ShowWindow(dialog, SW_SHOWNORMAL);
        if (IsWindow(dialog) && !IsChild(dialog, GetFocus()))
            restore_focus(dialog);
    }

    ModalIdle idle;
    idle.idle_owner = (window_style(dialog) & DS_NOIDLEMSG) ? nullptr : owner;
    idle.idle_reason = MSGF_DIALOGBOX;
    idle.idle_window = dialog;
    INT_PTR result = 0;
    bool owes_owner = true;
    for (;;) {
        state = dialogs().find(dialog);
        if (!state)
            break;
        // Copied on every pass because the state is gone once the dialog is destroyed; the copies
        // then still hold the last values read.
        result = state->result;
        owes_owner = state->owner_disabled;
        if (state->ended)
            break;
        MSG msg;
        if (!modal_message(msg, idle))
            break;
        // FALSE means the message is for a window outside the dialog, so it is dispatched here to
        // keep the program's other windows alive.
        if (!IsDialogMessageA(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    if (state) {
        result = state->result;
        owes_owner = state->owner_disabled;
        state->owner_disabled = false;
    }
    // The owner is enabled before the dialog goes, so that activation can return to it.
    if (owes_owner && owner && IsWindow(owner))
        EnableWindow(owner, TRUE);
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    return result;
}

LRESULT CALLBACK dialog_class_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    (void)s_reset_registered;
    return dialog_message(hwnd, message, wparam, lparam);
}

}

using namespace user32;

INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param)
{
    rt::CallTrace call("DialogBoxParamA", instance, rt::ResourceName { name }, owner, proc_arg(proc), param);

    // An owner that is no window fails with 0, not -1, as documented.
    if (owner && !IsWindow(owner))
        return call.fail(INT_PTR(0), ERROR_INVALID_WINDOW_HANDLE);
    if (call.fault_requested())
        return call.fail(INT_PTR(-1), ERROR_NOT_ENOUGH_MEMORY);
    // The request only points to this template, which is enough because the dialog is finished
    // before the call returns.
    DialogTemplate dialog_template;
    if (DWORD error = load_template(name, dialog_template))
        return call.fail(INT_PTR(-1), error);
    return call.result(modal_dialog(dialog_template, instance, owner, proc, param));
}

// As DialogBoxParamA, but the template comes from memory; the instance still serves for the menu
// and for creating the windows.
INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialog, HWND owner, DLGPROC proc,
                                       LPARAM param)
{
    rt::CallTrace call("DialogBoxIndirectParamA", instance, static_cast<const void*>(dialog), owner,
                       proc_arg(proc), param);

    if (owner && !IsWindow(owner))
        return call.fail(INT_PTR(0), ERROR_INVALID_WINDOW_HANDLE);
    if (!dialog)
        return call.fail(INT_PTR(-1), ERROR_INVALID_PARAMETER);
    if (call.fault_requested())
        return call.fail(INT_PTR(-1), ERROR_NOT_ENOUGH_MEMORY);
    DialogTemplate dialog_template;
    if (!parse_memory_template(dialog, dialog_template))
        return call.fail(INT_PTR(-1), ERROR_INVALID_DATA);
    return call.result(modal_dialog(dialog_template, instance, owner, proc, param));
}

// Returns as soon as the dialog is made. The caller's own loop must feed it messages, through
// IsDialogMessageA if the keys are to work.
HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param)
{
    rt::CallTrace call("CreateDialogParamA", instance, rt::ResourceName { name }, owner, proc_arg(proc), param);

    if (owner && !IsWindow(owner))
        return call.fail(HWND(nullptr), ERROR_INVALID_WINDOW_HANDLE);
    if (call.fault_requested())
        return call.fail(HWND(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    DialogTemplate dialog_template;
    if (DWORD error = load_template(name, dialog_template))
        return call.fail(HWND(nullptr), error);
    DialogRequest request;
    request.dialog_template = &dialog_template;
    request.instance = instance;
    request.owner = owner;
    request.proc = proc;
    request.param = param;
    return call.result(create_dialog(request));
}

// Does not destroy the dialog: it records the result, and the modal loop, which sees `ended` on
// its next pass, destroys it. For a modeless dialog nothing more happens here.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result)
{
    rt::CallTrace call("EndDialog", dialog, result);

    DialogState* state = dialogs().find(dialog);
    if (!state || !IsWindow(dialog))
        return call.fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    // Set before the calls below, which can run program code and make the state go away.
    state->ended = true;
    state->result = result;
    if (state->modal) {
        // The owner comes back first and the dialog hides, so that activation returns to
        // the owner before the modal loop destroys the dialog.
        HWND owner = state->owner;
        if (state->owner_disabled) {
            // Tells the modal loop that the owner has been taken care of.
            state->owner_disabled = false;
            EnableWindow(owner, TRUE);
        }
        // Read before the dialog is hidden, since hiding the active window moves the activation.
        const bool active = GetActiveWindow() == dialog;
        if (IsWindow(dialog))
            ShowWindow(dialog, SW_HIDE);
        if (active && owner && IsWindow(owner) && IsWindowEnabled(owner))
            SetActiveWindow(owner);
        // Wakes the modal loop if it waits for a message (EndDialog from WM_ENTERIDLE).
        if (IsWindow(dialog))
            PostMessageA(dialog, WM_NULL, 0, 0);
    }
    return call.result(TRUE);
}

// For window procedures of the program's own dialog classes. It calls the dialog procedure, so a
// dialog procedure that calls it in turn would recurse without end.
LRESULT WINAPI DefDlgProcA(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    rt::CallTrace call("DefDlgProcA", dialog, user32::TracedMessage { message }, wparam, lparam);

    if (!IsWindow(dialog))
        return call.fail(LRESULT(0), ERROR_INVALID_WINDOW_HANDLE);
    return call.result(dialog_message(dialog, message, wparam, lparam));
}

// TRUE means the message has been used or dispatched already, and the caller must not dispatch it
// again.
BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg)
{
    rt::CallTrace call("IsDialogMessageA", dialog, static_cast<const void*>(msg));

    if (!msg)
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    if (!IsWindow(dialog))
        return call.fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    // A message for another window is no failure: the answer is a plain FALSE without an error.
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))
        return call.result(FALSE);
    return call.result(handle_dialog_message(dialog, *msg) ? TRUE : FALSE);
}

HWND WINAPI GetDlgItem(HWND dialog, int id)
{
    rt::CallTrace call("GetDlgItem", dialog, id);

    DWORD error = 0;
    HWND control = dialog_item(dialog, id, error);
    if (!control)
        return call.fail(HWND(nullptr), error);
    return call.result(control);
}

// A 0 may be the control's own answer or mean that there is no such control; only the last error
// tells them apart.
LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam)
{
    rt::CallTrace call("SendDlgItemMessageA", dialog, id, user32::TracedMessage { message }, wparam, lparam);

    DWORD error = 0;
    HWND control = dialog_item(dialog, id, error);
    if (!control)
        return call.fail(LRESULT(0), error);
    return call.result(SendMessageA(control, message, wparam, lparam));
}

UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size)
{
    rt::CallTrace call("GetDlgItemTextA", dialog, id, static_cast<const void*>(text), size);

    // Emptied first, so a caller that ignores the return value finds an empty string when the
    // control is missing.
    if (text && size > 0)
        text[0] = '\0';
    DWORD error = 0;
    HWND control = dialog_item(dialog, id, error);
    if (!control)
        return call.fail(0u, error);
    return call.result(static_cast<UINT>(std::max(0, GetWindowTextA(control, text, size))));
}

BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    rt::CallTrace call("SetDlgItemTextA", dialog, id, rt::Text { text });

    DWORD error = 0;
    HWND control = dialog_item(dialog, id, error);
    if (!control)
        return call.fail(FALSE, error);
    return call.result(SetWindowTextA(control, text));
}

HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    rt::CallTrace call("GetNextDlgTabItem", dialog, control, previous);

    if (DWORD error = item_walk_error(dialog, control))
        return call.fail(HWND(nullptr), error);
    // Without a control the walk gives the first tab stop, or the last one when going back.
    return call.result(next_tab_item(dialog, control, previous != FALSE));
}

HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    rt::CallTrace call("GetNextDlgGroupItem", dialog, control, previous);

    if (DWORD error = item_walk_error(dialog, control))
        return call.fail(HWND(nullptr), error);
    return call.result(next_group_item(dialog, control, previous != FALSE));
}

BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect)
{
    rt::CallTrace call("MapDialogRect", dialog, static_cast<const RECT*>(rect));

    // A window that is not a dialog has no base units of its own, so it is refused instead of
    // being given the system's.
    if (!is_dialog(dialog) || !IsWindow(dialog))
        return call.fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    if (!rect)
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    *rect = map_rect(*rect, dialog_base_units(dialog));
    return call.result(TRUE);
}

LONG WINAPI GetDialogBaseUnits(void)
{
    rt::CallTrace call("GetDialogBaseUnits");

    SIZE units = system_base_units();
    // The width goes into the low word and the height into the high one: 8 by 16 gives 0x00100008.
    return call.result(static_cast<LONG>(MAKELONG(units.cx, units.cy)));
}
