// Windows and classes inside USER: the one tree of windows (top-level windows in z-order,
// children inside their parents), the state of activation, focus and capture, and the
// helpers every part of USER uses to talk to window procedures.
//
// Window pointers do not survive a call into a window procedure: the procedure may destroy
// any window. Code that sends a message keeps the HWND and finds the window again after.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace user32 {

struct WindowClass {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int class_extra = 0;
    int window_extra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON small_icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    // The class menu: by number when menu_id is set, else by name (empty: none).
    WORD menu_id = 0;
    std::string menu_name;
    bool system = false; // registered by the platform, kept across resets
    int window_count = 0;
};

// The scroll bar of a window's non-client area, as a control that owns it sets it.
struct ScrollBar {
    int min = 0, max = 0, page = 0, pos = 0;
    bool disabled = false;
};

struct Window {
    HWND handle = nullptr;
    WindowClass* window_class = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD ex_style = 0;
    HINSTANCE instance = nullptr;
    Window* parent = nullptr;          // child windows only; top-level windows have none
    Window* owner = nullptr;           // top-level windows only
    std::vector<Window*> children;     // z-order, topmost first
    RECT rect {};                      // in the parent's client coordinates (screen for top-level)
    RECT client {};                    // the client area, in the same coordinates
    std::string text;
    HMENU menu = nullptr;              // the menu bar of a top-level window
    UINT_PTR id = 0;                   // the identifier of a child window
    LONG_PTR user_data = 0;
    std::vector<uint8_t> extra;        // cbWndExtra bytes

    // Painting: what of the client area needs WM_PAINT (client coordinates, a bounding box),
    // and whether the background and the frame still have to be drawn.
    RECT update {};
    bool erase_pending = false;
    bool frame_pending = false;

    bool caption_active = false;       // as WM_NCACTIVATE last set it
    bool minimized = false;
    bool maximized = false;
    RECT normal_rect {};               // the restored position while minimized or maximized
    bool size_owed = false;            // WM_SIZE and WM_MOVE are repeated at the first showing
    bool destroying = false;
    bool is_desktop = false;
    bool close_pressed = false;        // a click on the close button is under way
    bool never_active = false;         // menu pop-ups: shown, but never activated
    ScrollBar scroll[2];               // SB_HORZ, SB_VERT
};

// ---------------------------------------------------------------------------------------
// The tree.

Window* find_window(HWND hwnd);        // null for NULL, stale and foreign handles
Window& desktop();                     // the desktop window, parent of every top-level window
std::vector<Window*>& top_levels();    // visible or not, topmost first
HWND handle_of(const Window* window);  // NULL for null
Window* top_level_of(Window* window);  // the window itself for top-level windows
Window* root_owner_of(Window* window); // up the owners from the top-level window
bool is_descendant(const Window* ancestor, const Window* window); // also true when equal
bool is_shown(const Window& window);   // WS_VISIBLE on the window and all its parents
bool is_enabled_for_input(const Window& window); // neither it nor a parent is disabled
int live_window_count();
// The deepest shown window under a screen point (WindowFromPoint): disabled children are
// passed over for their parent; the desktop where no window is.
Window* window_at_point(POINT screen);

// Moves a window to the top of its siblings (top-level windows stay below topmost ones unless
// they are topmost themselves), or to the bottom.
void raise(Window& window);
void lower(Window& window);

// Screen geometry.
RECT window_rect_on_screen(const Window& window);
RECT client_rect_on_screen(const Window& window);
POINT client_origin_on_screen(const Window& window);

HINSTANCE program_instance(); // what GetModuleHandleA(NULL) answers
// Tells the host what the program's main window is called now; called wherever a top-level
// window's text, showing or existence changes.
void retitle_host();

// ---------------------------------------------------------------------------------------
// Classes.

WindowClass* find_class(LPCSTR name_or_atom);
// For the controls and dialogs: registers a class of the platform (Button, ComboBox, ...).
// Its procedure counts as platform code, and the class outlives resets.
ATOM register_system_class(const WNDCLASSEXA& wc);
// Makes calls into `proc` count as platform code, not program code.
void mark_platform_proc(WNDPROC proc);
bool is_platform_proc(WNDPROC proc);
const char* class_name_of(HWND hwnd); // "" for no window
void reset_classes(); // forgets the program's classes

// ---------------------------------------------------------------------------------------
// Messages to window procedures. Calls into the program are wrapped in rt::ProgramCall.

LRESULT call_window_proc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT send_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam); // 0 for no window
LRESULT default_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam); // DefWindowProcA
bool post_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// The lParam of a message as the trace shows it: pointers to records and buffers as "&"
// (their addresses differ from run to run), the text of WM_SETTEXT quoted, any other value
// in hexadecimal. rt::CallTrace finds the formatter by argument-dependent lookup.
struct TracedLParam {
    UINT message;
    LPARAM value;
};
void format_arg(std::string& out, const TracedLParam& param);
// A message number as the trace shows it: by name (WM_PAINT, LB_GETCURSEL), in hexadecimal
// when it has none (the program's own WM_USER messages).
struct TracedMessage {
    UINT message;
};
void format_arg(std::string& out, const TracedMessage& message);

// ---------------------------------------------------------------------------------------
// Activation, focus, capture (focus.cpp).

struct FocusState {
    HWND active = nullptr;
    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND last_active = nullptr; // the window to give activation back to after the host's Deactivate
    bool app_active = false;
};
FocusState& focus_state();

// Activates the top-level window (how: WA_ACTIVE or WA_CLICKACTIVE), sending the old one
// WM_NCACTIVATE and WM_ACTIVATE(WA_INACTIVE) first. A disabled window passes activation on
// to the enabled window it owns. Null deactivates the application. False when nothing could
// be activated.
bool activate(Window* window, int how);
// After the active window was hidden, minimized or is about to go: activates its owner, else
// the topmost other visible window, else none.
void activate_other_than(Window& window);
Window* next_to_activate(Window& window); // what activate_other_than picks; null for none
HWND set_focus(HWND hwnd);
HWND set_capture(HWND hwnd);
void release_capture();
// Called while a window is destroyed or disabled: focus and capture leave it and its children.
void forget_focus_in(Window& window);

// ---------------------------------------------------------------------------------------
// Position and visibility (position.cpp).

// SetWindowPos without the trace: WM_WINDOWPOSCHANGING, the new geometry (WM_NCCALCSIZE),
// activation, redrawing of what changed, WM_WINDOWPOSCHANGED.
bool set_window_pos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);
bool show_window(HWND hwnd, int command);
// The client rectangle that WM_NCCALCSIZE gives for this window rectangle.
RECT calculate_client(HWND hwnd, const RECT& window_rect);

// ---------------------------------------------------------------------------------------
// Destruction (window.cpp).

bool destroy_window(HWND hwnd);
// Frees every window without a message, as a reset does.
void destroy_all_windows_silently();

}
