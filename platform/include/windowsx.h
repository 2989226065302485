/* Macros that programs of the era used to write window procedures and drive controls: the
   message crackers, which unpack a message's wParam and lParam into the arguments of a
   handler and pack them back to forward it, and the control macros, each one message to a
   control. All of them are macros over windows.h, so they work in C and C++ alike. */
#pragma once

#include <windows.h>

/* Coordinates packed in an lParam are signed: a point left of or above a window is negative. */
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
#define GET_WHEEL_DELTA_WPARAM(wp) ((short)HIWORD(wp))
#define GET_KEYSTATE_WPARAM(wp) (LOWORD(wp))

/* WM_COMMAND's parts. */
#define GET_WM_COMMAND_ID(wp, lp) LOWORD(wp)
#define GET_WM_COMMAND_HWND(wp, lp) ((HWND)(lp))
#define GET_WM_COMMAND_CMD(wp, lp) HIWORD(wp)

/* Windows and their instance. */
#define GetWindowInstance(hwnd) ((HMODULE)GetWindowLongPtrA((hwnd), GWLP_HINSTANCE))
#define GetWindowStyle(hwnd) ((DWORD)GetWindowLongA((hwnd), GWL_STYLE))
#define GetWindowExStyle(hwnd) ((DWORD)GetWindowLongA((hwnd), GWL_EXSTYLE))
#define SubclassWindow(hwnd, proc) ((WNDPROC)SetWindowLongPtrA((hwnd), GWLP_WNDPROC, (LONG_PTR)(proc)))
#define SetWindowRedraw(hwnd, redraw) ((void)SendMessageA((hwnd), WM_SETREDRAW, (WPARAM)(BOOL)(redraw), 0))

/* GDI objects by kind. */
#define GetStockBrush(i) ((HBRUSH)GetStockObject(i))
#define GetStockPen(i) ((HPEN)GetStockObject(i))
#define GetStockFont(i) ((HFONT)GetStockObject(i))
#define SelectBrush(dc, b) ((HBRUSH)SelectObject((dc), (HGDIOBJ)(b)))
#define SelectPen(dc, p) ((HPEN)SelectObject((dc), (HGDIOBJ)(p)))
#define SelectFont(dc, f) ((HFONT)SelectObject((dc), (HGDIOBJ)(f)))
#define SelectBitmap(dc, b) ((HBITMAP)SelectObject((dc), (HGDIOBJ)(b)))
#define DeleteBrush(b) DeleteObject((HGDIOBJ)(b))
#define DeletePen(p) DeleteObject((HGDIOBJ)(p))
#define DeleteFont(f) DeleteObject((HGDIOBJ)(f))
#define DeleteBitmap(b) DeleteObject((HGDIOBJ)(b))

/* ------------------------------------------------------------------------------------------
   Message crackers. In a window procedure

       switch (message) {
           HANDLE_MSG(hwnd, WM_KEYDOWN, on_key_down);
       }

   calls on_key_down(hwnd, vk, TRUE, repeat, flags) and returns what the message returns.
   FORWARD_WM_KEYDOWN(hwnd, vk, repeat, flags, DefWindowProc) packs the same arguments into a
   message again and hands it to the given procedure. */
#define HANDLE_MSG(hwnd, message, fn) \
    case (message): return HANDLE_##message((hwnd), (wParam), (lParam), (fn))

/* BOOL on_create(HWND, LPCREATESTRUCT): FALSE makes CreateWindow fail. */
#define HANDLE_WM_CREATE(hwnd, wp, lp, fn) ((fn)((hwnd), (LPCREATESTRUCTA)(lp)) ? 0 : (LRESULT)-1)
#define FORWARD_WM_CREATE(hwnd, cs, fn) ((BOOL)((fn)((hwnd), WM_CREATE, 0, (LPARAM)(LPCREATESTRUCTA)(cs)) != -1))
/* void on_destroy(HWND), and the like for the messages without arguments. */
#define HANDLE_WM_DESTROY(hwnd, wp, lp, fn) ((fn)(hwnd), (LRESULT)0)
#define FORWARD_WM_DESTROY(hwnd, fn) ((void)(fn)((hwnd), WM_DESTROY, 0, 0))
#define HANDLE_WM_CLOSE(hwnd, wp, lp, fn) ((fn)(hwnd), (LRESULT)0)
#define FORWARD_WM_CLOSE(hwnd, fn) ((void)(fn)((hwnd), WM_CLOSE, 0, 0))
#define HANDLE_WM_PAINT(hwnd, wp, lp, fn) ((fn)(hwnd), (LRESULT)0)
#define FORWARD_WM_PAINT(hwnd, fn) ((void)(fn)((hwnd), WM_PAINT, 0, 0))
/* BOOL on_erase_background(HWND, HDC): TRUE when it erased. */
#define HANDLE_WM_ERASEBKGND(hwnd, wp, lp, fn) ((LRESULT)(DWORD)(BOOL)(fn)((hwnd), (HDC)(wp)))
#define FORWARD_WM_ERASEBKGND(hwnd, dc, fn) ((BOOL)(DWORD)(fn)((hwnd), WM_ERASEBKGND, (WPARAM)(HDC)(dc), 0))
/* void on_move(HWND, int x, int y), void on_size(HWND, UINT state, int cx, int cy). */
#define HANDLE_WM_MOVE(hwnd, wp, lp, fn) ((fn)((hwnd), (int)(short)LOWORD(lp), (int)(short)HIWORD(lp)), (LRESULT)0)
#define FORWARD_WM_MOVE(hwnd, x, y, fn) ((void)(fn)((hwnd), WM_MOVE, 0, MAKELPARAM((x), (y))))
#define HANDLE_WM_SIZE(hwnd, wp, lp, fn) ((fn)((hwnd), (UINT)(wp), (int)(short)LOWORD(lp), (int)(short)HIWORD(lp)), (LRESULT)0)
#define FORWARD_WM_SIZE(hwnd, state, cx, cy, fn) ((void)(fn)((hwnd), WM_SIZE, (WPARAM)(UINT)(state), MAKELPARAM((cx), (cy))))
/* void on_activate(HWND, UINT state, HWND other, BOOL minimized). */
#define HANDLE_WM_ACTIVATE(hwnd, wp, lp, fn) \
    ((fn)((hwnd), (UINT)LOWORD(wp), (HWND)(lp), (BOOL)HIWORD(wp)), (LRESULT)0)
#define FORWARD_WM_ACTIVATE(hwnd, state, other, minimized, fn) \
    ((void)(fn)((hwnd), WM_ACTIVATE, MAKEWPARAM((state), (minimized)), (LPARAM)(HWND)(other)))
/* void on_activate_app(HWND, BOOL active, DWORD thread). */
#define HANDLE_WM_ACTIVATEAPP(hwnd, wp, lp, fn) ((fn)((hwnd), (BOOL)(wp), (DWORD)(lp)), (LRESULT)0)
#define FORWARD_WM_ACTIVATEAPP(hwnd, active, thread, fn) \
    ((void)(fn)((hwnd), WM_ACTIVATEAPP, (WPARAM)(BOOL)(active), (LPARAM)(thread)))
/* void on_set_focus(HWND, HWND old), void on_kill_focus(HWND, HWND next). */
#define HANDLE_WM_SETFOCUS(hwnd, wp, lp, fn) ((fn)((hwnd), (HWND)(wp)), (LRESULT)0)
#define FORWARD_WM_SETFOCUS(hwnd, old, fn) ((void)(fn)((hwnd), WM_SETFOCUS, (WPARAM)(HWND)(old), 0))
#define HANDLE_WM_KILLFOCUS(hwnd, wp, lp, fn) ((fn)((hwnd), (HWND)(wp)), (LRESULT)0)
#define FORWARD_WM_KILLFOCUS(hwnd, next, fn) ((void)(fn)((hwnd), WM_KILLFOCUS, (WPARAM)(HWND)(next), 0))
/* void on_key(HWND, UINT vk, BOOL down, int repeat, UINT flags), for the four key messages;
   flags are lParam's high word (scan code, extended, previous state, transition). */
#define W32_HANDLE_KEY(hwnd, wp, lp, fn, down) \
    ((fn)((hwnd), (UINT)(wp), (down), (int)(short)LOWORD(lp), (UINT)HIWORD(lp)), (LRESULT)0)
#define W32_FORWARD_KEY(hwnd, message, vk, repeat, flags, fn) \
    ((void)(fn)((hwnd), (message), (WPARAM)(UINT)(vk), MAKELPARAM((repeat), (flags))))
#define HANDLE_WM_KEYDOWN(hwnd, wp, lp, fn) W32_HANDLE_KEY(hwnd, wp, lp, fn, TRUE)
#define HANDLE_WM_KEYUP(hwnd, wp, lp, fn) W32_HANDLE_KEY(hwnd, wp, lp, fn, FALSE)
#define HANDLE_WM_SYSKEYDOWN(hwnd, wp, lp, fn) W32_HANDLE_KEY(hwnd, wp, lp, fn, TRUE)
#define HANDLE_WM_SYSKEYUP(hwnd, wp, lp, fn) W32_HANDLE_KEY(hwnd, wp, lp, fn, FALSE)
#define FORWARD_WM_KEYDOWN(hwnd, vk, repeat, flags, fn) W32_FORWARD_KEY(hwnd, WM_KEYDOWN, vk, repeat, flags, fn)
#define FORWARD_WM_KEYUP(hwnd, vk, repeat, flags, fn) W32_FORWARD_KEY(hwnd, WM_KEYUP, vk, repeat, flags, fn)
#define FORWARD_WM_SYSKEYDOWN(hwnd, vk, repeat, flags, fn) W32_FORWARD_KEY(hwnd, WM_SYSKEYDOWN, vk, repeat, flags, fn)
#define FORWARD_WM_SYSKEYUP(hwnd, vk, repeat, flags, fn) W32_FORWARD_KEY(hwnd, WM_SYSKEYUP, vk, repeat, flags, fn)
/* void on_char(HWND, TCHAR ch, int repeat). */
#define HANDLE_WM_CHAR(hwnd, wp, lp, fn) ((fn)((hwnd), (TCHAR)(wp), (int)(short)LOWORD(lp)), (LRESULT)0)
#define FORWARD_WM_CHAR(hwnd, ch, repeat, fn) ((void)(fn)((hwnd), WM_CHAR, (WPARAM)(BYTE)(ch), MAKELPARAM((repeat), 0)))
#define HANDLE_WM_SYSCHAR(hwnd, wp, lp, fn) ((fn)((hwnd), (TCHAR)(wp), (int)(short)LOWORD(lp)), (LRESULT)0)
#define FORWARD_WM_SYSCHAR(hwnd, ch, repeat, fn) ((void)(fn)((hwnd), WM_SYSCHAR, (WPARAM)(BYTE)(ch), MAKELPARAM((repeat), 0)))
/* void on_mouse_move(HWND, int x, int y, UINT keys); void on_button_down(HWND, BOOL double,
   int x, int y, UINT keys) for a press and its double click; void on_button_up(HWND, int x,
   int y, UINT keys). */
#define W32_HANDLE_MOUSE(hwnd, wp, lp, fn) \
    ((fn)((hwnd), GET_X_LPARAM(lp), GET_Y_LPARAM(lp), (UINT)(wp)), (LRESULT)0)
#define W32_HANDLE_PRESS(hwnd, wp, lp, fn, twice) \
    ((fn)((hwnd), (twice), GET_X_LPARAM(lp), GET_Y_LPARAM(lp), (UINT)(wp)), (LRESULT)0)
#define W32_FORWARD_MOUSE(hwnd, message, x, y, keys, fn) \
    ((void)(fn)((hwnd), (message), (WPARAM)(UINT)(keys), MAKELPARAM((x), (y))))
#define HANDLE_WM_MOUSEMOVE(hwnd, wp, lp, fn) W32_HANDLE_MOUSE(hwnd, wp, lp, fn)
#define HANDLE_WM_LBUTTONDOWN(hwnd, wp, lp, fn) W32_HANDLE_PRESS(hwnd, wp, lp, fn, FALSE)
#define HANDLE_WM_LBUTTONDBLCLK(hwnd, wp, lp, fn) W32_HANDLE_PRESS(hwnd, wp, lp, fn, TRUE)
#define HANDLE_WM_LBUTTONUP(hwnd, wp, lp, fn) W32_HANDLE_MOUSE(hwnd, wp, lp, fn)
#define HANDLE_WM_RBUTTONDOWN(hwnd, wp, lp, fn) W32_HANDLE_PRESS(hwnd, wp, lp, fn, FALSE)
#define HANDLE_WM_RBUTTONDBLCLK(hwnd, wp, lp, fn) W32_HANDLE_PRESS(hwnd, wp, lp, fn, TRUE)
#define HANDLE_WM_RBUTTONUP(hwnd, wp, lp, fn) W32_HANDLE_MOUSE(hwnd, wp, lp, fn)
#define HANDLE_WM_MBUTTONDOWN(hwnd, wp, lp, fn) W32_HANDLE_PRESS(hwnd, wp, lp, fn, FALSE)
#define HANDLE_WM_MBUTTONDBLCLK(hwnd, wp, lp, fn) W32_HANDLE_PRESS(hwnd, wp, lp, fn, TRUE)
#define HANDLE_WM_MBUTTONUP(hwnd, wp, lp, fn) W32_HANDLE_MOUSE(hwnd, wp, lp, fn)
#define FORWARD_WM_MOUSEMOVE(hwnd, x, y, keys, fn) W32_FORWARD_MOUSE(hwnd, WM_MOUSEMOVE, x, y, keys, fn)
#define FORWARD_WM_LBUTTONDOWN(hwnd, twice, x, y, keys, fn) \
    W32_FORWARD_MOUSE(hwnd, (twice) ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, x, y, keys, fn)
#define FORWARD_WM_LBUTTONUP(hwnd, x, y, keys, fn) W32_FORWARD_MOUSE(hwnd, WM_LBUTTONUP, x, y, keys, fn)
#define FORWARD_WM_RBUTTONDOWN(hwnd, twice, x, y, keys, fn) \
    W32_FORWARD_MOUSE(hwnd, (twice) ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN, x, y, keys, fn)
#define FORWARD_WM_RBUTTONUP(hwnd, x, y, keys, fn) W32_FORWARD_MOUSE(hwnd, WM_RBUTTONUP, x, y, keys, fn)
/* void on_mouse_wheel(HWND, int x, int y, int delta, UINT keys); x and y are on the screen. */
#define HANDLE_WM_MOUSEWHEEL(hwnd, wp, lp, fn) \
    ((fn)((hwnd), GET_X_LPARAM(lp), GET_Y_LPARAM(lp), (int)(short)HIWORD(wp), (UINT)LOWORD(wp)), (LRESULT)0)
#define FORWARD_WM_MOUSEWHEEL(hwnd, x, y, delta, keys, fn) \
    ((void)(fn)((hwnd), WM_MOUSEWHEEL, MAKEWPARAM((keys), (delta)), MAKELPARAM((x), (y))))
/* void on_command(HWND, int id, HWND control, UINT code). */
#define HANDLE_WM_COMMAND(hwnd, wp, lp, fn) ((fn)((hwnd), (int)LOWORD(wp), (HWND)(lp), (UINT)HIWORD(wp)), (LRESULT)0)
#define FORWARD_WM_COMMAND(hwnd, id, control, code, fn) \
    ((void)(fn)((hwnd), WM_COMMAND, MAKEWPARAM((UINT)(id), (UINT)(code)), (LPARAM)(HWND)(control)))
/* void on_sys_command(HWND, UINT command, int x, int y). */
#define HANDLE_WM_SYSCOMMAND(hwnd, wp, lp, fn) \
    ((fn)((hwnd), (UINT)(wp), (int)(short)LOWORD(lp), (int)(short)HIWORD(lp)), (LRESULT)0)
#define FORWARD_WM_SYSCOMMAND(hwnd, command, x, y, fn) \
    ((void)(fn)((hwnd), WM_SYSCOMMAND, (WPARAM)(UINT)(command), MAKELPARAM((x), (y))))
/* void on_timer(HWND, UINT id). */
#define HANDLE_WM_TIMER(hwnd, wp, lp, fn) ((fn)((hwnd), (UINT)(wp)), (LRESULT)0)
#define FORWARD_WM_TIMER(hwnd, id, fn) ((void)(fn)((hwnd), WM_TIMER, (WPARAM)(UINT)(id), 0))
/* BOOL on_set_cursor(HWND, HWND under, UINT hit, UINT mouse_message): TRUE when it set one. */
#define HANDLE_WM_SETCURSOR(hwnd, wp, lp, fn) \
    ((LRESULT)(DWORD)(BOOL)(fn)((hwnd), (HWND)(wp), (UINT)LOWORD(lp), (UINT)HIWORD(lp)))
#define FORWARD_WM_SETCURSOR(hwnd, under, hit, mouse_message, fn) \
    ((BOOL)(DWORD)(fn)((hwnd), WM_SETCURSOR, (WPARAM)(HWND)(under), MAKELPARAM((hit), (mouse_message))))
/* BOOL on_init_dialog(HWND, HWND focus, LPARAM param): TRUE to let the dialog set the focus. */
#define HANDLE_WM_INITDIALOG(hwnd, wp, lp, fn) ((LRESULT)(DWORD)(UINT)(BOOL)(fn)((hwnd), (HWND)(wp), (lp)))
#define FORWARD_WM_INITDIALOG(hwnd, focus, param, fn) \
    ((BOOL)(DWORD)(fn)((hwnd), WM_INITDIALOG, (WPARAM)(HWND)(focus), (param)))

/* ------------------------------------------------------------------------------------------
   Controls: each macro is the one message that does it. */
#define W32_SEND(hwnd, message, wp, lp) SendMessageA((hwnd), (message), (WPARAM)(wp), (LPARAM)(lp))

#define Button_Enable(hwnd, enable) EnableWindow((hwnd), (enable))
#define Button_GetText(hwnd, text, size) GetWindowTextA((hwnd), (text), (size))
#define Button_SetText(hwnd, text) SetWindowTextA((hwnd), (text))
#define Button_GetCheck(hwnd) ((int)(DWORD)W32_SEND((hwnd), BM_GETCHECK, 0, 0))
#define Button_SetCheck(hwnd, check) ((void)W32_SEND((hwnd), BM_SETCHECK, (int)(check), 0))
#define Button_GetState(hwnd) ((int)(DWORD)W32_SEND((hwnd), BM_GETSTATE, 0, 0))
#define Button_SetState(hwnd, state) ((UINT)(DWORD)W32_SEND((hwnd), BM_SETSTATE, (int)(state), 0))
#define Button_SetStyle(hwnd, style, redraw) \
    ((void)W32_SEND((hwnd), BM_SETSTYLE, LOWORD(style), MAKELPARAM(((redraw) ? TRUE : FALSE), 0)))

#define Edit_Enable(hwnd, enable) EnableWindow((hwnd), (enable))
#define Edit_GetText(hwnd, text, size) GetWindowTextA((hwnd), (text), (size))
#define Edit_GetTextLength(hwnd) GetWindowTextLengthA(hwnd)
#define Edit_SetText(hwnd, text) SetWindowTextA((hwnd), (text))
#define Edit_LimitText(hwnd, limit) ((void)W32_SEND((hwnd), EM_LIMITTEXT, (limit), 0))
#define Edit_GetSel(hwnd) ((DWORD)W32_SEND((hwnd), EM_GETSEL, 0, 0))
#define Edit_SetSel(hwnd, start, end) ((void)W32_SEND((hwnd), EM_SETSEL, (start), (end)))
#define Edit_ReplaceSel(hwnd, text) ((void)W32_SEND((hwnd), EM_REPLACESEL, 0, (LPCSTR)(text)))

#define ListBox_Enable(hwnd, enable) EnableWindow((hwnd), (enable))
#define ListBox_GetCount(hwnd) ((int)(DWORD)W32_SEND((hwnd), LB_GETCOUNT, 0, 0))
#define ListBox_ResetContent(hwnd) ((BOOL)(DWORD)W32_SEND((hwnd), LB_RESETCONTENT, 0, 0))
#define ListBox_AddString(hwnd, text) ((int)(DWORD)W32_SEND((hwnd), LB_ADDSTRING, 0, (LPCSTR)(text)))
#define ListBox_InsertString(hwnd, index, text) \
    ((int)(DWORD)W32_SEND((hwnd), LB_INSERTSTRING, (int)(index), (LPCSTR)(text)))
#define ListBox_AddItemData(hwnd, data) ((int)(DWORD)W32_SEND((hwnd), LB_ADDSTRING, 0, (data)))
#define ListBox_InsertItemData(hwnd, index, data) ((int)(DWORD)W32_SEND((hwnd), LB_INSERTSTRING, (int)(index), (data)))
#define ListBox_DeleteString(hwnd, index) ((int)(DWORD)W32_SEND((hwnd), LB_DELETESTRING, (int)(index), 0))
#define ListBox_GetTextLen(hwnd, index) ((int)(DWORD)W32_SEND((hwnd), LB_GETTEXTLEN, (int)(index), 0))
#define ListBox_GetText(hwnd, index, buffer) ((int)(DWORD)W32_SEND((hwnd), LB_GETTEXT, (int)(index), (LPSTR)(buffer)))
#define ListBox_GetItemData(hwnd, index) ((LRESULT)(ULONG_PTR)W32_SEND((hwnd), LB_GETITEMDATA, (int)(index), 0))
#define ListBox_SetItemData(hwnd, index, data) ((int)(DWORD)W32_SEND((hwnd), LB_SETITEMDATA, (int)(index), (data)))
#define ListBox_FindString(hwnd, after, text) ((int)(DWORD)W32_SEND((hwnd), LB_FINDSTRING, (int)(after), (LPCSTR)(text)))
#define ListBox_FindStringExact(hwnd, after, text) \
    ((int)(DWORD)W32_SEND((hwnd), LB_FINDSTRINGEXACT, (int)(after), (LPCSTR)(text)))
#define ListBox_SelectString(hwnd, after, text) \
    ((int)(DWORD)W32_SEND((hwnd), LB_SELECTSTRING, (int)(after), (LPCSTR)(text)))
#define ListBox_GetCurSel(hwnd) ((int)(DWORD)W32_SEND((hwnd), LB_GETCURSEL, 0, 0))
#define ListBox_SetCurSel(hwnd, index) ((int)(DWORD)W32_SEND((hwnd), LB_SETCURSEL, (int)(index), 0))
#define ListBox_GetSel(hwnd, index) ((int)(DWORD)W32_SEND((hwnd), LB_GETSEL, (int)(index), 0))
#define ListBox_SetSel(hwnd, select, index) ((int)(DWORD)W32_SEND((hwnd), LB_SETSEL, (BOOL)(select), (index)))
#define ListBox_GetSelCount(hwnd) ((int)(DWORD)W32_SEND((hwnd), LB_GETSELCOUNT, 0, 0))
#define ListBox_GetTopIndex(hwnd) ((int)(DWORD)W32_SEND((hwnd), LB_GETTOPINDEX, 0, 0))
#define ListBox_SetTopIndex(hwnd, index) ((int)(DWORD)W32_SEND((hwnd), LB_SETTOPINDEX, (int)(index), 0))
#define ListBox_GetItemHeight(hwnd, index) ((int)(DWORD)W32_SEND((hwnd), LB_GETITEMHEIGHT, (int)(index), 0))
#define ListBox_SetItemHeight(hwnd, index, height) \
    ((int)(DWORD)W32_SEND((hwnd), LB_SETITEMHEIGHT, (int)(index), MAKELPARAM((height), 0)))
#define ListBox_GetItemRect(hwnd, index, rect) ((int)(DWORD)W32_SEND((hwnd), LB_GETITEMRECT, (int)(index), (RECT*)(rect)))

#define ComboBox_Enable(hwnd, enable) EnableWindow((hwnd), (enable))
#define ComboBox_GetText(hwnd, text, size) GetWindowTextA((hwnd), (text), (size))
#define ComboBox_GetTextLength(hwnd) GetWindowTextLengthA(hwnd)
#define ComboBox_SetText(hwnd, text) SetWindowTextA((hwnd), (text))
#define ComboBox_LimitText(hwnd, limit) ((int)(DWORD)W32_SEND((hwnd), CB_LIMITTEXT, (int)(limit), 0))
#define ComboBox_GetEditSel(hwnd) ((DWORD)W32_SEND((hwnd), CB_GETEDITSEL, 0, 0))
#define ComboBox_SetEditSel(hwnd, start, end) ((int)(DWORD)W32_SEND((hwnd), CB_SETEDITSEL, 0, MAKELPARAM((start), (end))))
#define ComboBox_GetCount(hwnd) ((int)(DWORD)W32_SEND((hwnd), CB_GETCOUNT, 0, 0))
#define ComboBox_ResetContent(hwnd) ((int)(DWORD)W32_SEND((hwnd), CB_RESETCONTENT, 0, 0))
#define ComboBox_AddString(hwnd, text) ((int)(DWORD)W32_SEND((hwnd), CB_ADDSTRING, 0, (LPCSTR)(text)))
#define ComboBox_InsertString(hwnd, index, text) \
    ((int)(DWORD)W32_SEND((hwnd), CB_INSERTSTRING, (int)(index), (LPCSTR)(text)))
#define ComboBox_AddItemData(hwnd, data) ((int)(DWORD)W32_SEND((hwnd), CB_ADDSTRING, 0, (data)))
#define ComboBox_InsertItemData(hwnd, index, data) ((int)(DWORD)W32_SEND((hwnd), CB_INSERTSTRING, (int)(index), (data)))
#define ComboBox_DeleteString(hwnd, index) ((int)(DWORD)W32_SEND((hwnd), CB_DELETESTRING, (int)(index), 0))
#define ComboBox_GetLBTextLen(hwnd, index) ((int)(DWORD)W32_SEND((hwnd), CB_GETLBTEXTLEN, (int)(index), 0))
#define ComboBox_GetLBText(hwnd, index, buffer) ((int)(DWORD)W32_SEND((hwnd), CB_GETLBTEXT, (int)(index), (LPSTR)(buffer)))
#define ComboBox_GetItemData(hwnd, index) ((LRESULT)(ULONG_PTR)W32_SEND((hwnd), CB_GETITEMDATA, (int)(index), 0))
#define ComboBox_SetItemData(hwnd, index, data) ((int)(DWORD)W32_SEND((hwnd), CB_SETITEMDATA, (int)(index), (data)))
#define ComboBox_FindString(hwnd, after, text) ((int)(DWORD)W32_SEND((hwnd), CB_FINDSTRING, (int)(after), (LPCSTR)(text)))
#define ComboBox_FindStringExact(hwnd, after, text) \
    ((int)(DWORD)W32_SEND((hwnd), CB_FINDSTRINGEXACT, (int)(after), (LPCSTR)(text)))
#define ComboBox_SelectString(hwnd, after, text) \
    ((int)(DWORD)W32_SEND((hwnd), CB_SELECTSTRING, (int)(after), (LPCSTR)(text)))
#define ComboBox_GetCurSel(hwnd) ((int)(DWORD)W32_SEND((hwnd), CB_GETCURSEL, 0, 0))
#define ComboBox_SetCurSel(hwnd, index) ((int)(DWORD)W32_SEND((hwnd), CB_SETCURSEL, (int)(index), 0))
#define ComboBox_ShowDropdown(hwnd, show) ((BOOL)(DWORD)W32_SEND((hwnd), CB_SHOWDROPDOWN, (BOOL)(show), 0))
#define ComboBox_GetDroppedState(hwnd) ((BOOL)(DWORD)W32_SEND((hwnd), CB_GETDROPPEDSTATE, 0, 0))
#define ComboBox_GetDroppedControlRect(hwnd, rect) ((void)W32_SEND((hwnd), CB_GETDROPPEDCONTROLRECT, 0, (RECT*)(rect)))
#define ComboBox_GetItemHeight(hwnd) ((int)(DWORD)W32_SEND((hwnd), CB_GETITEMHEIGHT, 0, 0))
#define ComboBox_SetItemHeight(hwnd, index, height) \
    ((int)(DWORD)W32_SEND((hwnd), CB_SETITEMHEIGHT, (int)(index), (int)(height)))
#define ComboBox_SetExtendedUI(hwnd, extended) ((int)(DWORD)W32_SEND((hwnd), CB_SETEXTENDEDUI, (UINT)(extended), 0))
#define ComboBox_GetExtendedUI(hwnd) ((BOOL)(DWORD)W32_SEND((hwnd), CB_GETEXTENDEDUI, 0, 0))
