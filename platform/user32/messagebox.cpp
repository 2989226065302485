// MessageBoxA: a modal dialog of the dialog manager, laid out to its text. The text is a
// static control (word-wrapped, "&" shown as it is), the buttons are push buttons in a row
// centred under it; the box is centred on the screen. No icons are drawn: the MB_ICON* bits
// are accepted and change nothing.
//
// The caption is the one given; a NULL caption shows "Error", as documented, while an empty
// one gives an empty title bar.
#include "user32/controls.h"

#include "runtime/rt.h"
#include "user32/templates.h"

#include <algorithm>
#include <vector>

namespace user32 {

namespace {

// Builds and runs a message box from the caller's text, caption and style bits, and returns the id
// of the button that answered it. MessageBoxA validates the arguments, then show_message_box fills
// a spec and an in-memory template on its stack and creates the dialog with a pointer to the spec.
// WM_INITDIALOG stores that pointer and lays out the box; later WM_COMMAND messages are checked
// against the same spec before EndDialog. The spec must therefore outlive the modal loop.
constexpr DWORD k_error_invalid_msgbox_style = 1438; // ERROR_INVALID_MSGBOX_STYLE
constexpr int k_text_id = 0xFFFF;

// Dialog units, in the dialog's font.
constexpr int k_margin_x = 8, k_margin_y = 8;
constexpr int k_button_cx = 50, k_button_cy = 14, k_button_gap = 4;
constexpr int k_text_to_buttons = 8, k_bottom_margin = 6;

struct Button {
    int id;
    const char* label;
};

// Borrowed by the dialog through a raw pointer, not copied. default_button indexes buttons, so the
// list must not be empty.
struct MessageBoxSpec {
    std::string text;
    std::vector<Button> buttons;
    size_t default_button = 0;
};

// List order is the left-to-right order on screen and the order that default_button counts in. The
// default case supplies OK, so the result has at least one entry, which lay_out relies on when it
// indexes the list.
std::vector<Button> buttons_of(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return { { IDOK, "OK" }, { IDCANCEL, "Cancel" } };
    case MB_ABORTRETRYIGNORE: return { { IDABORT, "&Abort" }, { IDRETRY, "&Retry" }, { IDIGNORE, "&Ignore" } };
    case MB_YESNOCANCEL: return { { IDYES, "&Yes" }, { IDNO, "&No" }, { IDCANCEL, "Cancel" } };
    case MB_YESNO: return { { IDYES, "&Yes" }, { IDNO, "&No" } };
    case MB_RETRYCANCEL: return { { IDRETRY, "&Retry" }, { IDCANCEL, "Cancel" } };
    default: return { { IDOK, "OK" } };
    }
}

bool has_button(const MessageBoxSpec& asked, int id)
{
    return std::any_of(asked.buttons.begin(), asked.buttons.end(), [id](const Button& b) { return b.id == id; });
}

// The two axes convert independently, so one call can carry two unrelated distances: gap in
// lay_out holds the space between buttons in cx and the space from text to buttons in cy.
SIZE dialog_units(HWND dialog, int x, int y)
{
    RECT r { 0, 0, x, y };
    MapDialogRect(dialog, &r);
    return { r.right, r.bottom };
}

// The height starts at one line of the font, so empty text or a missing DC still leaves a line's
// room above the buttons. The inner block ends the font selection before the DC is released.
SIZE measure_text(HWND dialog, HFONT font, const std::string& text, int max_width)
{
    SIZE size { 0, font_height(font) };
    HDC dc = GetDC(dialog);
    if (!dc)
        return size;
    {
        FontSelection selection(dc, font);
        RECT r { 0, 0, max_width, 0 };
        if (!text.empty()) {
            // DT_NOPREFIX matches the label's SS_NOPREFIX: an ampersand must be measured as the
            // visible character it will be drawn as.
            DrawTextA(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
            size.cx = r.right - r.left;
            size.cy = std::max<LONG>(size.cy, r.bottom - r.top);
        }
    }
    ReleaseDC(dialog, dc);
    return size;
}

void lay_out(HWND dialog, const MessageBoxSpec& asked)
{
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    const SIZE margin = dialog_units(dialog, k_margin_x, k_margin_y);
    const SIZE button = dialog_units(dialog, k_button_cx, k_button_cy);
    const SIZE gap = dialog_units(dialog, k_button_gap, k_text_to_buttons);
    const SIZE bottom = dialog_units(dialog, 0, k_bottom_margin);
    const int screen_width = GetSystemMetrics(SM_CXSCREEN), screen_height = GetSystemMetrics(SM_CYSCREEN);

    // Text wraps at five eighths of the screen less both margins: on a 640-pixel screen with
    // 12-pixel margins, 400 - 24 = 376. The lower bound of 1 keeps the wrapping width positive.
    const SIZE text = measure_text(dialog, font, asked.text, std::max(1, screen_width * 5 / 8 - 2 * margin.cx));
    const int count = static_cast<int>(asked.buttons.size());
    // There is one gap fewer than buttons: three of 75 pixels with gaps of 6 take 225 + 12 = 237.
    const int row = count * button.cx + (count - 1) * gap.cx;
    // The title must fit beside the close box.
    const std::string caption = window_text(dialog);
    // Measured in the system font because paint_non_client draws the caption with it, not with the
    // dialog's font.
    const int title = text_width(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)), caption.c_str(),
                                 static_cast<int>(caption.size()))
                      + GetSystemMetrics(SM_CXSIZE) + 2 * margin.cx;
    const int width = std::max({ text.cx + 2 * margin.cx, row + 2 * margin.cx, title });
    const int buttons_top = margin.cy + text.cy + gap.cy;
    const int height = buttons_top + button.cy + bottom.cy;

    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
    // WS_GROUP here and on the first button makes the buttons a group of their own, so the arrow
    // keys move among them.
    HWND label = CreateWindowExA(WS_EX_NOPARENTNOTIFY, "Static", asked.text.c_str(),
                                 WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX, margin.cx, margin.cy,
                                 text.cx, text.cy, dialog, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(k_text_id)),
                                 instance, nullptr);
    // Controls created by hand need the font sent to them; otherwise the text would not fit the
    // size measured with it.
    if (label)
        SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // Cannot be less than the margin, since width is at least row plus two margins.
    int x = (width - row) / 2;
    HWND focus = nullptr;
    for (size_t i = 0; i < asked.buttons.size(); ++i) {
        const bool is_default = i == asked.default_button;
        DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0)
                      | (is_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        HWND b = CreateWindowExA(WS_EX_NOPARENTNOTIFY, "Button", asked.buttons[i].label, style, x, buttons_top,
                                 button.cx, button.cy, dialog,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(asked.buttons[i].id)), instance, nullptr);
        if (b)
            SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (is_default)
            focus = b;
        x += button.cx + gap.cx;
    }
    // Tells the dialog manager which button Enter presses; the BS_DEFPUSHBUTTON style gives that
    // button its matching look.
    SendMessageA(dialog, DM_SETDEFID, static_cast<WPARAM>(asked.buttons[asked.default_button].id), 0);

    // The sizes so far are for the client area. A 3-pixel dialog frame and a 19-pixel caption add
    // 6 to the width and 25 to the height; only the differences are used, so the negative left and
    // top do not matter.
    RECT frame { 0, 0, width, height };
    AdjustWindowRectEx(&frame, window_style(dialog), FALSE, static_cast<DWORD>(GetWindowLongA(dialog, GWL_EXSTYLE)));
    const int outer_width = frame.right - frame.left, outer_height = frame.bottom - frame.top;
    // Clamping to 0 keeps the top left corner on the screen when the box is larger than it.
    SetWindowPos(dialog, nullptr, std::max(0, (screen_width - outer_width) / 2),
                 std::max(0, (screen_height - outer_height) / 2), outer_width, outer_height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (focus)
        SetFocus(focus);
}

INT_PTR CALLBACK message_box_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        // Stored before lay_out creates any control, so a command that arrives during layout
        // already finds the spec.
        SetWindowLongPtrA(dialog, DWLP_USER, lparam);
        lay_out(dialog, *reinterpret_cast<const MessageBoxSpec*>(lparam));
        return FALSE; // the focus is already on the default button
    case WM_COMMAND: {
        auto* asked = reinterpret_cast<const MessageBoxSpec*>(GetWindowLongPtrA(dialog, DWLP_USER));
        if (!asked)
            return FALSE;
        // Only the control id is used. The label's 0xFFFF belongs to no button, so a command from
        // it is consumed without closing the box.
        int id = LOWORD(wparam);
        // Escape and the close box answer Cancel, or OK when OK is the only button; a box
        // with neither choice cannot be dismissed that way.
        if (id == IDCANCEL && !has_button(*asked, IDCANCEL)) {
            if (asked->buttons.size() == 1 && asked->buttons[0].id == IDOK)
                id = IDOK;
            else
                return TRUE;
        }
        if (has_button(*asked, id))
            EndDialog(dialog, id);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// Widens byte by byte up to the terminator, so text must not be null. The cast to unsigned char
// matters where char is signed: 0xE9 would otherwise reach the lookup as a negative number.
std::u16string from_ansi(const char* text)
{
    std::u16string out;
    for (const char* p = text; *p; ++p)
        out.push_back(static_cast<char16_t>(rt::cp1252_to_unicode(static_cast<unsigned char>(*p))));
    return out;
}

int show_message_box(HWND owner, const char* text, const char* caption, UINT type)
{
    MessageBoxSpec asked;
    asked.text = text;
    asked.buttons = buttons_of(type);
    // The default button is encoded in bits 8 to 11: MB_DEFBUTTON2 is 0x100 and gives index 1. An
    // index past the end falls back to the first button, as MB_DEFBUTTON3 does on a Yes/No box.
    size_t wanted = (type & MB_DEFMASK) >> 8;
    asked.default_button = wanted < asked.buttons.size() ? wanted : 0;

    DialogTemplate box {};
    box.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER | DS_NOFAILCREATE;
    box.ex_style = (type & (MB_TOPMOST | MB_SYSTEMMODAL)) ? WS_EX_TOPMOST : 0;
    box.cx = 100;
    box.cy = 40; // laid out again to the text once the font is known
    box.caption = from_ansi(caption);
    box.point_size = 8;
    box.font_name = u"MS Sans Serif";

    // Holds pointers to the locals box and asked, so the modal loop has to finish before this
    // function returns.
    DialogRequest request;
    request.dialog_template = &box;
    request.owner = owner;
    request.proc = message_box_proc;
    request.param = reinterpret_cast<LPARAM>(&asked);
    request.modal = true;
    request.internal_proc = true;
    HWND dialog = create_dialog(request);
    if (!dialog)
        return 0;
    return static_cast<int>(run_modal_dialog(dialog, owner_window(owner)));
}

}

}

using namespace user32;

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    rt::CallTrace call("MessageBoxA", owner, rt::Text { text }, rt::Text { caption }, type);

    if (owner && !IsWindow(owner))
        return call.fail(0, ERROR_INVALID_WINDOW_HANDLE);
    // MB_RETRYCANCEL is 5, the highest layout buttons_of knows, so 6 to 15 are refused here rather
    // than shown as a plain OK box.
    if ((type & MB_TYPEMASK) > MB_RETRYCANCEL)
        return call.fail(0, k_error_invalid_msgbox_style);
    // Tested after the arguments, so an invalid call reports its own error even when a fault is
    // requested.
    if (call.fault_requested())
        return call.fail(0, ERROR_NOT_ENOUGH_MEMORY);
    // 0 also when the box could not be made (CreateWindowExA's error stays) or went without
    // an answer (WM_QUIT, or destroyed with its owner).
    return call.result(show_message_box(owner, text ? text : "", caption ? caption : "Error", type));
}
