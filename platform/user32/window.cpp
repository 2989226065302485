// The window tree: creation and destruction, the relations between windows, window longs and
// window text.
#include "runtime/display.h"
#include "runtime/rt.h"
#include "user32/input.h"
#include "user32/menu.h"
#include "user32/paint.h"
#include "user32/pump.h"
#include "user32/window.h"

#include <algorithm>
#include <cstring>

namespace user32 {

namespace {

// Keeps the windows in a handle table and links them by raw pointers: one with a parent stands in
// that parent's children, one without in top_levels, and the front of either list is uppermost.
// Creation enters the table and the list first and then sends the creation messages; destruction
// sends its messages first and then frees. A window procedure may destroy windows during any
// message, so code that sends one keeps the HWND and asks find_window again before it touches the
// Window. The API functions check handles and arguments, then work on this shared state.
struct Tree {
    rt::HandleTable<Window> table { rt::HandleKind::Window };
    // Front is uppermost, with the topmost windows ahead of the others; raise and lower count on
    // that split. The desktop window is not in this list.
    std::vector<Window*> top_levels;
    // Made by the first call of desktop() and kept through a reset.
    Window* desktop = nullptr;
    // Windows made by create_window and not yet freed; the desktop is not counted, so zero means
    // that no program window is left.
    int count = 0;
    int default_positions = 0; // CW_USEDEFAULT windows cascade from the top-left
};

Tree& tree()
{
    static Tree* s_tree = new Tree(); // outlives the program's static destructors
    return *s_tree;
}

LRESULT CALLBACK desktop_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// A window whose parent pointer was cleared is looked for among the top-level windows; not finding
// it there changes nothing.
void unlink(Window& window)
{
    std::vector<Window*>& siblings = window.parent ? window.parent->children : tree().top_levels;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), &window), siblings.end());
}

// Puts a new window into its place in the z-order: top-level windows go on top (below the
// topmost ones unless topmost themselves), children at the bottom of their siblings, the way
// controls of a dialog come out in the order they were made.
void link(Window& window)
{
    if (window.parent) {
        window.parent->children.push_back(&window);
        return;
    }
    // raise only moves a window that is already in the list, so it goes in at the front first and
    // raise then takes it below the topmost ones.
    tree().top_levels.insert(tree().top_levels.begin(), &window);
    raise(window);
}

// Frees what is left of a window after WM_NCDESTROY (or silently, on reset).
void free_window(Window* window)
{
    // The handle is copied because the steps below need it to find what else refers to this
    // window, and the Window itself is deleted at the end.
    HWND hwnd = window->handle;
    FocusState& focus = focus_state();
    if (focus.active == hwnd)
        focus.active = nullptr;
    if (focus.focus == hwnd)
        focus.focus = nullptr;
    if (focus.capture == hwnd)
        focus.capture = nullptr;
    if (focus.last_active == hwnd)
        focus.last_active = nullptr;
    for (Window* child : window->children)
        child->parent = nullptr; // already freed when destroyed in order; never dangling
    // Owners are plain pointers, so a window that outlives its owner must lose the link or it
    // would point at freed memory.
    for (Window* other : tree().top_levels)
        if (other->owner == window)
            other->owner = nullptr;
    unlink(*window);
    // The menu goes with the window only if it still names this window as its holder; one that now
    // belongs to another window is left alone.
    if (window->menu) {
        Menu* menu = find_menu(window->menu);
        if (menu && menu->window == hwnd)
            destroy_menu(window->menu);
    }
    remove_messages_of(hwnd);
    release_dcs_of(hwnd);
    if (window->window_class)
        --window->window_class->window_count;
    // The registered description reads the Window through its raw pointer, so it has to go before
    // the delete.
    rt::unregister_object(window);
    tree().table.remove(hwnd);
    --tree().count;
    delete window;
    if (tree().count == 0)
        release_system_brushes();
}

// WM_DESTROY to the window, then the same for its children, then WM_NCDESTROY: children
// still exist while their parent handles WM_DESTROY, as documented.
void send_destroy_messages(HWND hwnd)
{
    // The window must already be marked as destroying, as both destroy_window and the recursion
    // here do. On return it has been freed, here or by a nested call.
    send_message(hwnd, WM_DESTROY, 0, 0);
    Window* window = find_window(hwnd);
    if (!window)
        return;
    // Handles are copied rather than pointers: a child's procedure can destroy its siblings or
    // change the list while this walk is under way.
    std::vector<HWND> children;
    for (Window* child : window->children)
        children.push_back(child->handle);
    for (HWND child : children) {
        Window* c = find_window(child);
        // A child already marked is being destroyed further up the call stack, or is gone; sending
        // it WM_DESTROY again would tell it twice.
        if (!c || c->destroying)
            continue;
        // Set before any message goes out, so that a DestroyWindow call from the child's own
        // handler returns at once and does not start a second destruction.
        c->destroying = true;
        forget_focus_in(*c);
        send_destroy_messages(child);
    }
    send_message(hwnd, WM_NCDESTROY, 0, 0);
    // A child the procedure made while it was being destroyed goes too.
    for (;;) {
        // Looked up afresh in each round, since the messages sent below may have freed the window.
        // A round takes the front child, whose freeing also unlinks it, and the window itself is
        // freed once no child is left.
        Window* w = find_window(hwnd);
        if (!w)
            return;
        if (w->children.empty()) {
            free_window(w);
            return;
        }
        Window* left = w->children.front();
        HWND child = left->handle;
        left->destroying = true;
        send_destroy_messages(child);
        if (Window* still = find_window(child))
            free_window(still);
    }
}

// Tells the chain of ancestors that a child was made or destroyed. The child may be gone after the
// first message, so callers look their window up again.
void notify_parents(Window& child, UINT event)
{
    if (!child.parent || (child.ex_style & WS_EX_NOPARENTNOTIFY))
        return;
    HWND hwnd = child.handle;
    // Event in the low word, control id in the high word: WM_CREATE (1) for a child with id 100
    // gives 0x00640001.
    WPARAM wparam = MAKEWPARAM(event, child.id);
    std::vector<HWND> chain;
    // The climb goes on through WS_CHILD windows and ends with the first that is not one, which is
    // still told. The handles are gathered before sending because a handler may take the chain
    // apart.
    for (Window* p = child.parent; p; p = (p->style & WS_CHILD) ? p->parent : nullptr)
        chain.push_back(p->handle);
    for (HWND parent : chain)
        send_message(parent, WM_PARENTNOTIFY, wparam, reinterpret_cast<LPARAM>(hwnd));
}

// x decides for both coordinates and width for both dimensions: when either is CW_USEDEFAULT, the
// y or height given with it is overwritten. Pop-ups and children get zeros instead of a cascade or
// a share of the screen.
void default_position(DWORD style, int& x, int& y, int& width, int& height)
{
    RECT screen = screen_rect();
    bool overlapped = !(style & (WS_POPUP | WS_CHILD));
    if (x == CW_USEDEFAULT) {
        if (overlapped) {
            // Steps of 26 pixels, starting again after eight windows: the third lands at 52,52,
            // the eighth at 182,182 and the ninth at 0,0 again.
            int step = (tree().default_positions++ % 8) * 26;
            x = step;
            y = step;
        } else {
            x = 0;
            y = 0;
        }
    }
    if (width == CW_USEDEFAULT) {
        if (overlapped) {
            width = screen.right * 3 / 4;
            height = screen.bottom * 3 / 4;
        } else {
            width = 0;
            height = 0;
        }
    }
}

// The limits a window starts from before its procedure may change them. With a frame of 4 on an
// 800x600 screen, the maximised size is 808x608 at -4,-4, which puts the borders just off the
// screen, and the largest tracking size is 820x620.
MINMAXINFO default_min_max()
{
    RECT screen = screen_rect();
    int frame = GetSystemMetrics(SM_CXFRAME);
    MINMAXINFO info {};
    info.ptMaxSize = { screen.right + 2 * frame, screen.bottom + 2 * frame };
    info.ptMaxPosition = { -frame, -frame };
    info.ptMinTrackSize = { GetSystemMetrics(SM_CXMIN), GetSystemMetrics(SM_CYMIN) };
    info.ptMaxTrackSize = { screen.right + 2 * frame + 12, screen.bottom + 2 * frame + 12 };
    return info;
}

// Class name and, if there is one, text, each in quotes, as in "Button" "OK". It reads
// window_class, which must therefore be set whenever this runs.
std::string describe(const Window* window)
{
    std::string text = "\"" + window->window_class->name + "\"";
    if (!window->text.empty())
        text += " \"" + window->text + "\"";
    return text;
}

// Returns null if the procedure refuses the window or destroys it during any of the messages
// below. The caller has checked the class, parent, owner and menu.
HWND create_window(WindowClass& window_class, DWORD ex_style, LPCSTR name, DWORD style, int x, int y,
                   int width, int height, Window* parent, Window* owner, HMENU menu, HINSTANCE instance,
                   LPVOID param)
{
    Tree& t = tree();
    auto* window = new Window();
    window->handle = static_cast<HWND>(t.table.add(window));
    ++t.count;
    window->window_class = &window_class;
    ++window_class.window_count;
    window->proc = window_class.proc;
    window->instance = instance;
    window->parent = parent;
    window->owner = owner;
    // The class's extra bytes start at zero; read_long and write_long reach them through indices
    // from 0 up.
    window->extra.assign(static_cast<size_t>(window_class.window_extra), 0);
    rt::register_object(window, "window", [window] { return describe(window); });

    // Top-level windows always clip each other, and an overlapped window always has a caption.
    DWORD requested = style;
    // The style as the program gave it was kept above for CREATESTRUCT; what follows adds bits
    // that only the window's own style carries.
    bool child = (style & WS_CHILD) != 0;
    if (!child) {
        style |= WS_CLIPSIBLINGS;
        if (!(style & WS_POPUP))
            style |= WS_CAPTION;
    }
    DWORD initial = style;
    // The window starts hidden and in its normal state, so WM_NCCREATE and WM_CREATE run before it
    // is shown. The bits taken off here stay in `initial` and are acted on at the end.
    window->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    window->ex_style = ex_style;
    // For a child the menu argument is its control id, not a handle, so it is stored as a number
    // and never looked up as a menu.
    if (child)
        window->id = reinterpret_cast<UINT_PTR>(menu);
    else if (menu) {
        window->menu = menu;
        // The menu learns its window here; free_window compares this link before it destroys the
        // menu.
        if (Menu* m = find_menu(menu))
            m->window = window->handle;
    } else if (window_class.menu_id || !window_class.menu_name.empty()) {
        // A class names its menu by number or by string, and the number wins when it is set.
        LPCSTR menu_name = window_class.menu_id ? MAKEINTRESOURCEA(window_class.menu_id) : window_class.menu_name.c_str();
        window->menu = load_menu_resource(window_class.instance, menu_name);
        if (Menu* m = find_menu(window->menu))
            m->window = window->handle;
    }
    default_position(style, x, y, width, height);
    // Linked before the first message, so a procedure that walks the tree from its handler already
    // finds the window in place.
    link(*window);

    HWND hwnd = window->handle;
    if (!child) {
        MINMAXINFO info = default_min_max();
        send_message(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        // Only a window with a sizing frame is held to the limits. The procedure may have set a
        // maximum below the minimum; std::clamp is undefined for such a range, so the upper bound
        // is raised to the minimum and the minimum wins.
        if (style & WS_THICKFRAME) {
            width = std::clamp<int>(width, info.ptMinTrackSize.x, std::max(info.ptMinTrackSize.x, info.ptMaxTrackSize.x));
            height = std::clamp<int>(height, info.ptMinTrackSize.y, std::max(info.ptMinTrackSize.y, info.ptMaxTrackSize.y));
        }
    }
    if (!find_window(hwnd))
        return nullptr;
    // A negative width or height becomes an empty rectangle. The client area equals the whole
    // window for now and is worked out once WM_NCCREATE has been accepted.
    window->rect = { x, y, x + std::max(width, 0), y + std::max(height, 0) };
    window->client = window->rect;
    window->normal_rect = window->rect;

    CREATESTRUCTA create {};
    create.lpCreateParams = param;
    create.hInstance = instance;
    create.hMenu = menu;
    // One field serves both relations: the parent of a child, or else the owner of a top-level
    // window.
    create.hwndParent = parent ? parent->handle : (owner ? owner->handle : nullptr);
    create.cx = width;
    create.cy = height;
    create.x = x;
    create.y = y;
    create.style = static_cast<LONG>(requested);
    create.lpszName = name;
    create.lpszClass = window_class.name.c_str();
    create.dwExStyle = ex_style;

    // Zero means the procedure refuses the window. It then gets WM_NCDESTROY without WM_DESTROY,
    // as WM_CREATE was never sent, and is marked first so that a DestroyWindow call from that
    // handler does nothing more.
    if (!send_message(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        if (find_window(hwnd)) {
            find_window(hwnd)->destroying = true;
            send_message(hwnd, WM_NCDESTROY, 0, 0);
            if (Window* w = find_window(hwnd))
                free_window(w);
        }
        return nullptr;
    }
    if (!find_window(hwnd))
        return nullptr;
    find_window(hwnd)->client = calculate_client(hwnd, find_window(hwnd)->rect);

    // After WM_CREATE has been sent, a refusal takes the full way out, with WM_DESTROY, owned
    // windows and children included.
    if (send_message(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        destroy_window(hwnd);
        return nullptr;
    }
    window = find_window(hwnd);
    if (!window)
        return nullptr;
    notify_parents(*window, WM_CREATE);
    if (!(window = find_window(hwnd)))
        return nullptr;

    // Copied before sending, as the WM_SIZE handler may destroy the window and WM_MOVE still needs
    // the position. That position is relative to the parent's client area, or to the screen for a
    // top-level window.
    RECT c = window->client;
    send_message(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right - c.left, c.bottom - c.top));
    send_message(hwnd, WM_MOVE, 0, MAKELPARAM(c.left, c.top));
    if (!(window = find_window(hwnd)))
        return nullptr;
    window->size_owed = true;

    // A child is shown in place without activation or a change of order. For a top-level window
    // minimised is tested first, so it wins if both state bits were given.
    if (initial & WS_VISIBLE) {
        if (child)
            set_window_pos(hwnd, nullptr, 0, 0, 0, 0,
                           SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        else if (initial & WS_MINIMIZE)
            show_window(hwnd, SW_SHOWMINIMIZED);
        else if (initial & WS_MAXIMIZE)
            show_window(hwnd, SW_SHOWMAXIMIZED);
        else
            show_window(hwnd, SW_SHOW);
    }
    // Showing sends messages too, so the window may be gone by now even though its creation
    // succeeded.
    return find_window(hwnd) ? hwnd : nullptr;
}

void reset_user32()
{
    // The order matters: destroying the windows lowers the counts in their classes, so
    // reset_classes has to come later. The silent destruction leaves menus alone, hence the
    // separate step for them.
    release_all_dcs();
    destroy_all_windows_silently();
    destroy_all_menus();
    clear_queues();
    reset_input();
    focus_state() = FocusState {};
    reset_classes();
    tree().default_positions = 0;
    invalidate_everything();
}

// Registers the hook while the program's static objects are initialised; the comma expression
// drops the call's result and leaves true.
const bool s_reset_registered = (rt::add_reset_hook(reset_user32), true);

}

// ---------------------------------------------------------------------------------------

Window* find_window(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    // Null for a handle whose window was freed. A window in the middle of its destruction is still
    // found, until free_window removes it, so callers that care must look at `destroying` as well.
    return tree().table.find(hwnd);
}

// Made on first use and not through create_window: it gets no creation messages, is not counted
// and has no place in the top-level list. Its own children list is not the list of top-level
// windows; callers that want those go to top_levels().
Window& desktop()
{
    Tree& t = tree();
    if (!t.desktop) {
        (void)s_reset_registered;
        WNDCLASSEXA wc {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = desktop_proc;
        // A class may give a system colour plus one in place of a brush; the one keeps colour 0
        // from looking like no brush at all.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BACKGROUND + 1);
        wc.lpszClassName = "#32769";
        register_system_class(wc);
        auto* window = new Window();
        window->handle = static_cast<HWND>(t.table.add(window));
        window->window_class = find_class("#32769");
        window->proc = desktop_proc;
        window->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
        window->is_desktop = true;
        window->rect = window->client = screen_rect();
        // The whole screen starts out needing paint and erasure.
        window->update = window->rect;
        window->erase_pending = true;
        t.desktop = window;
        // A new display mode changes the screen's size, so both rectangles are taken again and
        // everything is drawn anew. The pointer is stored before this, so desktop() inside the
        // listener finds the window and does not make a second one.
        rt::display().add_mode_listener([] {
            Window& d = desktop();
            d.rect = d.client = screen_rect();
            invalidate_everything();
        });
    }
    return *t.desktop;
}

std::vector<Window*>& top_levels() { return tree().top_levels; }

HWND handle_of(const Window* window) { return window ? window->handle : nullptr; }

Window* top_level_of(Window* window)
{
    while (window && window->parent)
        window = window->parent;
    return window;
}

// Climbs the parents once and then follows owners alone, since an owner is itself a top-level
// window. From a button in a dialog owned by the main window this gives the main window.
Window* root_owner_of(Window* window)
{
    window = top_level_of(window);
    while (window && window->owner)
        window = window->owner;
    return window;
}

// A window counts as its own descendant here, unlike in IsChild, and owner links play no part.
bool is_descendant(const Window* ancestor, const Window* window)
{
    for (; window; window = window->parent)
        if (window == ancestor)
            return true;
    return false;
}

// One hidden or minimised window on the way up hides all below it; a window that is itself
// minimised does not count as shown either.
bool is_shown(const Window& window)
{
    for (const Window* w = &window; w; w = w->parent)
        if (!(w->style & WS_VISIBLE) || w->minimized)
            return false;
    return true;
}

// A disabled ancestor blocks input to everything inside it, whereas IsWindowEnabled answers for
// the window's own flag alone.
bool is_enabled_for_input(const Window& window)
{
    for (const Window* w = &window; w; w = w->parent)
        if (w->style & WS_DISABLED)
            return false;
    return true;
}

int live_window_count() { return tree().count; }

// With T topmost in the list T, A, B, raising B gives T, B, A. A child goes straight to the front
// of its siblings. A window that is not linked is left alone.
void raise(Window& window)
{
    std::vector<Window*>& siblings = window.parent ? window.parent->children : tree().top_levels;
    auto here = std::find(siblings.begin(), siblings.end(), &window);
    if (here == siblings.end())
        return;
    siblings.erase(here);
    // Found after the erase, which makes earlier iterators into the vector unusable.
    auto place = siblings.begin();
    if (!window.parent && !(window.ex_style & WS_EX_TOPMOST))
        while (place != siblings.end() && ((*place)->ex_style & WS_EX_TOPMOST))
            ++place;
    siblings.insert(place, &window);
}

// The mirror of raise: an ordinary window goes to the very end, a topmost one only to the end of
// the topmost group. Lowering T1 in T1, T2, A gives T2, T1, A.
void lower(Window& window)
{
    std::vector<Window*>& siblings = window.parent ? window.parent->children : tree().top_levels;
    auto here = std::find(siblings.begin(), siblings.end(), &window);
    if (here == siblings.end())
        return;
    siblings.erase(here);
    auto place = siblings.end();
    if (!window.parent && (window.ex_style & WS_EX_TOPMOST))
        place = std::find_if(siblings.begin(), siblings.end(), [](Window* w) { return !(w->ex_style & WS_EX_TOPMOST); });
    siblings.insert(place, &window);
}

// Each client rectangle is relative to the client area of its parent, so the corners add up: a
// child's client at 10,20 in a parent's client at 100,50 starts at 110,70 on the screen.
POINT client_origin_on_screen(const Window& window)
{
    POINT origin { window.client.left, window.client.top };
    for (const Window* p = window.parent; p; p = p->parent) {
        origin.x += p->client.left;
        origin.y += p->client.top;
    }
    return origin;
}

// The window rectangle is relative to the parent's client area too, so it moves by the parent's
// origin and not by the window's own.
RECT window_rect_on_screen(const Window& window)
{
    RECT r = window.rect;
    if (window.parent) {
        POINT origin = client_origin_on_screen(*window.parent);
        r = offset(r, origin.x, origin.y);
    }
    return r;
}

RECT client_rect_on_screen(const Window& window)
{
    POINT origin = client_origin_on_screen(window);
    return { origin.x, origin.y, origin.x + window.client.right - window.client.left,
             origin.y + window.client.bottom - window.client.top };
}

// The main window is the topmost shown top-level window without an owner (a window with one,
// such as a dialog, belongs to its owner's program window), else the topmost hidden one; with
// none, or an empty text, the host's window carries the executable's name.
void retitle_host()
{
    const Window* main = nullptr;
    // The hidden windows get their turn only after the whole list has been tried for shown ones,
    // so a shown window lower down beats a hidden one above it.
    for (bool shown_only : { true, false }) {
        for (const Window* w : top_levels()) {
            if (!w->owner && !w->never_active && !w->destroying && (!shown_only || is_shown(*w))) {
                main = w;
                break;
            }
        }
        if (main)
            break;
    }
    std::string title = main ? rt::cp1252_to_utf8(main->text.data(), main->text.size()) : std::string();
    host::current().set_title(title.empty() ? rt::executable_name() : title);
}

// False only for an unknown handle or the desktop. A window already on its way out answers true
// without doing anything, which ends nested calls from its handlers.
bool destroy_window(HWND hwnd)
{
    Window* window = find_window(hwnd);
    if (!window || window->is_desktop)
        return false;
    if (window->destroying)
        return true;
    window->destroying = true;
    // The window is marked first because retitle_host passes over windows being destroyed; the
    // title thus moves on to another main window at once.
    if (!window->parent)
        retitle_host();

    // Owned windows go before their owner.
    std::vector<HWND> owned;
    // Owners and owned windows are both top-level, so this one list is enough. The handles are
    // gathered first, as each destruction below changes the list.
    for (Window* other : top_levels())
        if (other->owner == window)
            owned.push_back(other->handle);
    for (HWND o : owned)
        destroy_window(o);

    if (!(window = find_window(hwnd)))
        return true;
    notify_parents(*window, WM_DESTROY);
    if (!(window = find_window(hwnd)))
        return true;
    // A child just loses its visible bit and has its area drawn by what lies there; a top-level
    // window goes through set_window_pos.
    if (window->style & WS_VISIBLE) {
        if (window->parent) {
            RECT area = window_rect_on_screen(*window);
            window->style &= ~WS_VISIBLE;
            expose_screen_area(area, window);
        } else {
            set_window_pos(hwnd, nullptr, 0, 0, 0, 0,
                           SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if (!(window = find_window(hwnd)))
        return true;
    // Activation moves on while this window still exists and before WM_DESTROY reaches it.
    if (focus_state().active == hwnd)
        activate_other_than(*window);
    if (!(window = find_window(hwnd)))
        return true;
    forget_focus_in(*window);
    if (find_window(hwnd))
        send_destroy_messages(hwnd);
    return true;
}

// For a reset: no messages, no unlinking one by one and no work on menus. The desktop stays.
void destroy_all_windows_silently()
{
    Tree& t = tree();
    // Gathered first, so that the table is not changed while it is being walked.
    std::vector<Window*> all;
    t.table.for_each([&](Window* w) {
        if (!w->is_desktop)
            all.push_back(w);
    });
    for (Window* w : all) {
        if (w->window_class)
            --w->window_class->window_count;
        rt::unregister_object(w);
        t.table.remove(w->handle);
        delete w;
    }
    // The lists still hold pointers to the deleted windows, so they are emptied as a whole.
    t.top_levels.clear();
    t.count = 0;
    if (t.desktop)
        t.desktop->children.clear();
}

}

// ---------------------------------------------------------------------------------------
// The API.

using namespace user32;

HWND WINAPI CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y,
                            int width, int height, HWND parent_handle, HMENU menu, HINSTANCE instance, LPVOID param)
{
    rt::CallTrace call("CreateWindowExA", ex_style, rt::ResourceName { class_name }, rt::Text { window_name }, style,
                       x, y, width, height, parent_handle, menu, instance, param);

    WindowClass* window_class = find_class(class_name);
    if (!window_class)
        return call.fail(HWND(nullptr), ERROR_CANNOT_FIND_WND_CLASS);
    Window* parent = nullptr;
    Window* owner = nullptr;
    // HWND_MESSAGE is handled like no parent at all. A desktop parent likewise sets neither parent
    // nor owner, but it is accepted together with WS_CHILD, while a missing parent is not.
    if (parent_handle && parent_handle != HWND_MESSAGE) {
        Window* given = find_window(parent_handle);
        if (!given)
            return call.fail(HWND(nullptr), ERROR_INVALID_WINDOW_HANDLE);
        if (!given->is_desktop) {
            if (style & WS_CHILD)
                parent = given;
            else
                owner = top_level_of(given); // an owner is always a top-level window
        }
    } else if (style & WS_CHILD) {
        return call.fail(HWND(nullptr), ERROR_TLW_WITH_WSCHILD);
    }
    if (parent && parent->destroying)
        return call.fail(HWND(nullptr), ERROR_INVALID_WINDOW_HANDLE);
    // A child's menu argument is an id, so only other windows have it checked as a handle.
    if (!(style & WS_CHILD) && menu && !find_menu(menu))
        return call.fail(HWND(nullptr), ERROR_INVALID_MENU_HANDLE);
    if (call.fault_requested())
        return call.fail(HWND(nullptr), ERROR_NOT_ENOUGH_MEMORY);

    HWND hwnd = create_window(*window_class, ex_style, window_name, style, x, y, width, height, parent, owner,
                              menu, instance, param);
    // A child cannot change which window names the host's, so only windows without a parent lead
    // to a new title.
    if (hwnd && !parent)
        retitle_host();
    return call.result(hwnd);
}

BOOL WINAPI DestroyWindow(HWND hwnd)
{
    rt::CallTrace call("DestroyWindow", hwnd);

    Window* window = find_window(hwnd);
    if (!window || window->is_desktop)
        return call.fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    destroy_window(hwnd);
    return call.result(TRUE);
}

BOOL WINAPI IsWindow(HWND hwnd)
{
    rt::CallTrace call("IsWindow", hwnd);
    return call.result(find_window(hwnd) ? TRUE : FALSE);
}

BOOL WINAPI IsWindowVisible(HWND hwnd)
{
    rt::CallTrace call("IsWindowVisible", hwnd);

    Window* window = find_window(hwnd);
    if (!window)
        return call.result(FALSE);
    // Looks at the visible bits alone: a minimised window still counts as visible here, unlike in
    // is_shown.
    for (Window* w = window; w; w = w->parent)
        if (!(w->style & WS_VISIBLE))
            return call.result(FALSE);
    return call.result(TRUE);
}

BOOL WINAPI IsWindowEnabled(HWND hwnd)
{
    rt::CallTrace call("IsWindowEnabled", hwnd);

    Window* window = find_window(hwnd);
    if (!window)
        return call.fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    return call.result((window->style & WS_DISABLED) ? FALSE : TRUE);
}

BOOL WINAPI IsIconic(HWND hwnd)
{
    rt::CallTrace call("IsIconic", hwnd);

    Window* window = find_window(hwnd);
    return call.result(window && window->minimized ? TRUE : FALSE);
}

BOOL WINAPI IsChild(HWND parent_handle, HWND hwnd)
{
    rt::CallTrace call("IsChild", parent_handle, hwnd);

    Window* parent = find_window(parent_handle);
    Window* window = find_window(hwnd);
    if (!parent || !window)
        return call.result(FALSE);
    // Only through WS_CHILD links: an owned pop-up is no child of its owner.
    for (Window* w = window; w->parent && (w->style & WS_CHILD); w = w->parent)
        if (w->parent == parent)
            return call.result(TRUE);
    return call.result(FALSE);
}

BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable)
{
    rt::CallTrace call("EnableWindow", hwnd, enable);

    Window* window = find_window(hwnd);
    if (!window)
        return call.fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    // The result tells the state before the call: TRUE if the window was disabled. Asking for the
    // state it already has sends nothing.
    bool was_disabled = (window->style & WS_DISABLED) != 0;
    if (enable && was_disabled) {
        window->style &= ~WS_DISABLED;
        send_message(hwnd, WM_ENABLE, TRUE, 0);
    } else if (!enable && !was_disabled) {
        window->style |= WS_DISABLED;
        // Comes after the bit is set and before WM_ENABLE, whose handler may destroy the window;
        // nothing touches it after that message.
        forget_focus_in(*window);
        send_message(hwnd, WM_ENABLE, FALSE, 0);
    }
    return call.result(was_disabled ? TRUE : FALSE);
}

HWND WINAPI GetParent(HWND hwnd)
{
    rt::CallTrace call("GetParent", hwnd);

    Window* window = find_window(hwnd);
    if (!window)
        return call.fail(HWND(nullptr), ERROR_INVALID_WINDOW_HANDLE);
    if (window->style & WS_CHILD)
        return call.result(handle_of(window->parent));
    // A pop-up answers with its owner; an overlapped window has no parent.
    if (window->style & WS_POPUP)
        return call.result(handle_of(window->owner));
    return call.result(HWND(nullptr));
}

HWND WINAPI GetWindow(HWND hwnd, UINT command)
{
    rt::CallTrace call("GetWindow", hwnd, command);

    Window* window = find_window(hwnd);
    if (!window)
        return call.fail(HWND(nullptr), ERROR_INVALID_WINDOW_HANDLE);
    if (command == GW_CHILD) {
        // The top-level windows answer as the desktop's children, though their parent pointer is
        // null.
        std::vector<Window*>& children = window->is_desktop ? top_levels() : window->children;
        return call.result(children.empty() ? HWND(nullptr) : children.front()->handle);
    }
    if (command == GW_OWNER)
        return call.result(handle_of(window->owner));
    // The desktop stands in no sibling list, so the search below would not find it.
    if (window->is_desktop)
        return call.result(HWND(nullptr));
    std::vector<Window*>& siblings = window->parent ? window->parent->children : top_levels();
    auto here = std::find(siblings.begin(), siblings.end(), window);
    switch (command) {
    // The list holds at least the window itself, so front and back exist.
    case GW_HWNDFIRST: return call.result(siblings.front()->handle);
    case GW_HWNDLAST: return call.result(siblings.back()->handle);
    case GW_HWNDNEXT: return call.result(here + 1 == siblings.end() ? HWND(nullptr) : here[1]->handle);
    case GW_HWNDPREV: return call.result(here == siblings.begin() ? HWND(nullptr) : here[-1]->handle);
    default: return call.fail(HWND(nullptr), ERROR_INVALID_PARAMETER);
    }
}

HWND WINAPI GetDesktopWindow(void)
{
    rt::CallTrace call("GetDesktopWindow");
    return call.result(desktop().handle);
}

// Starts from the uppermost top-level window under the point and goes down one level per round.
// Left and top edges belong to a window, right and bottom do not: one from 0 to 100 takes the
// points 0 to 99.
Window* user32::window_at_point(POINT point)
{
    for (Window* top : top_levels()) {
        if (!is_shown(*top))
            continue;
        RECT r = window_rect_on_screen(*top);
        if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom)
            continue;
        Window* found = top;
        for (bool deeper = true; deeper;) {
            deeper = false;
            RECT client = client_rect_on_screen(*found);
            // On the frame or caption the search ends with this window, as children show only
            // inside the client area.
            if (point.x < client.left || point.x >= client.right || point.y < client.top || point.y >= client.bottom)
                break;
            for (Window* child : found->children) {
                // Hidden and disabled children let the point through to a sibling below or to the
                // parent. A disabled top-level window is still returned.
                if (!(child->style & WS_VISIBLE) || (child->style & WS_DISABLED))
                    continue;
                RECT cr = window_rect_on_screen(*child);
                if (point.x >= cr.left && point.x < cr.right && point.y >= cr.top && point.y < cr.bottom) {
                    // The break has to follow: this loop runs over the children of the window
                    // found before, and the next round starts on those of the new one.
                    found = child;
                    deeper = true;
                    break;
                }
            }
        }
        return found;
    }
    return &desktop();
}

HWND WINAPI WindowFromPoint(POINT point)
{
    rt::CallTrace call("WindowFromPoint", point);
    return call.result(window_at_point(point)->handle);
}

HWND WINAPI ChildWindowFromPoint(HWND parent_handle, POINT point)
{
    rt::CallTrace call("ChildWindowFromPoint", parent_handle, point);

    Window* parent = find_window(parent_handle);
    if (!parent)
        return call.fail(HWND(nullptr), ERROR_INVALID_WINDOW_HANDLE);
    RECT client = parent->client;
    // The point is relative to the parent's client area, as are the children's rectangles, so
    // nothing needs converting. Outside that area the answer is null; inside it but on no child,
    // the parent itself. Grandchildren are not searched.
    if (point.x < 0 || point.y < 0 || point.x >= client.right - client.left || point.y >= client.bottom - client.top)
        return call.result(HWND(nullptr));
    // Hidden and disabled children count here, as documented.
    std::vector<Window*>& children = parent->is_desktop ? top_levels() : parent->children;
    for (Window* child : children) {
        RECT r = child->rect;
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
            return call.result(child->handle);
    }
    return call.result(parent_handle);
}

int WINAPI GetDlgCtrlID(HWND hwnd)
{
    rt::CallTrace call("GetDlgCtrlID", hwnd);

    Window* window = find_window(hwnd);
    if (!window)
        return call.fail(0, ERROR_INVALID_WINDOW_HANDLE);
    if (!(window->style & WS_CHILD))
        return call.result(0);
    return call.result(static_cast<int>(window->id));
}

// ---------------------------------------------------------------------------------------
// Window longs.

namespace {

// Negative indices name fields, others are byte offsets into the extra bytes. `width` is the size
// of the caller's value and bounds only the latter; false means that there is nothing at this
// index.
bool read_long(Window& window, int index, LONG_PTR& value, size_t width)
{
    switch (index) {
    case GWLP_WNDPROC: value = reinterpret_cast<LONG_PTR>(window.proc); return true;
    case GWLP_HINSTANCE: value = reinterpret_cast<LONG_PTR>(window.instance); return true;
    case GWLP_HWNDPARENT:
        value = reinterpret_cast<LONG_PTR>((window.style & WS_CHILD) ? handle_of(window.parent) : handle_of(window.owner));
        return true;
    case GWLP_ID: value = static_cast<LONG_PTR>(window.id); return true;
    case GWL_STYLE:
        // Minimised and maximised are kept apart from the style bits, so they are put back in for
        // the reader.
        value = static_cast<LONG>(window.style | (window.minimized ? WS_MINIMIZE : 0) | (window.maximized ? WS_MAXIMIZE : 0));
        return true;
    case GWL_EXSTYLE: value = static_cast<LONG>(window.ex_style); return true;
    case GWLP_USERDATA: value = window.user_data; return true;
    default: break;
    }
    // The whole value must fit: with 8 extra bytes, an 8-byte read works at 0 but fails at 4,
    // where a 4-byte read still fits. The negative test comes first because the cast would turn
    // such an index into a huge one.
    if (index < 0 || static_cast<size_t>(index) + width > window.extra.size())
        return false;
    if (width == sizeof(LONG)) {
        // Copied bytewise since an offset need not be aligned, then widened with its sign.
        LONG v;
        std::memcpy(&v, window.extra.data() + index, sizeof v);
        value = v;
    } else {
        std::memcpy(&value, window.extra.data() + index, sizeof value);
    }
    return true;
}

bool write_long(Window& window, int index, LONG_PTR value, size_t width)
{
    switch (index) {
    case GWLP_WNDPROC:
        if (!value)
            return false;
        window.proc = reinterpret_cast<WNDPROC>(value);
        return true;
    case GWLP_HINSTANCE: window.instance = reinterpret_cast<HINSTANCE>(value); return true;
    case GWLP_HWNDPARENT:
        // For a child the write succeeds but changes nothing. Otherwise it sets the owner: a child
        // handle stands for its top-level window, while an unknown handle, the desktop or the
        // window itself clears it.
        if (!(window.style & WS_CHILD)) {
            Window* owner = find_window(reinterpret_cast<HWND>(value));
            window.owner = owner && !owner->is_desktop && owner != &window ? top_level_of(owner) : nullptr;
        }
        return true;
    case GWLP_ID: window.id = static_cast<UINT_PTR>(value); return true;
    case GWL_STYLE: {
        DWORD style = static_cast<DWORD>(value);
        // Leaving a state bit out ends that state, but setting one does not begin it: WS_MINIMIZE
        // written to a normal window leaves it normal.
        window.minimized = (style & WS_MINIMIZE) != 0 && window.minimized;
        window.maximized = (style & WS_MAXIMIZE) != 0 && window.maximized;
        window.style = style & ~(WS_MINIMIZE | WS_MAXIMIZE);
        return true;
    }
    case GWL_EXSTYLE: window.ex_style = static_cast<DWORD>(value); return true;
    case GWLP_USERDATA: window.user_data = value; return true;
    default: break;
    }
    if (index < 0 || static_cast<size_t>(index) + width > window.extra.size())
        return false;
    if (width == sizeof(LONG)) {
        LONG v = static_cast<LONG>(value);
        std::memcpy(window.extra.data() + index, &v, sizeof v);
    } else {
        std::memcpy(window.extra.data() + index, &value, sizeof value);
    }
    return true;
}

}

LONG_PTR WINAPI GetWindowLongPtrA(HWND hwnd, int index)
{
    rt::CallTrace call("GetWindowLongPtrA", hwnd, index);

    Window* window = find_window(hwnd);
    if (!window)
        return call.fail(LONG_PTR(0), ERROR_INVALID_WINDOW_HANDLE);
    LONG_PTR value = 0;
    if (!read_long(*window, index, value, sizeof(LONG_PTR)))
        return call.fail(LONG_PTR(0), ERROR_INVALID_INDEX);
    return call.result(value);
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value)
{
    rt::CallTrace call("SetWindowLongPtrA", hwnd, index, value);

    Window* window = find_window(hwnd);
    if (!window)
        return call.fail(LONG_PTR(0), ERROR_INVALID_WINDOW_HANDLE);
    LONG_PTR previous = 0;
    // Reading first yields the old value to return, and a bad index fails before anything is
    // written.
    if (!read_long(*window, index, previous, sizeof(LONG_PTR)) || !write_long(*window, index, value, sizeof(LONG_PTR)))
        return call.fail(LONG_PTR(0), ERROR_INVALID_INDEX);
    return call.result(previous);
}

LONG WINAPI GetWindowLongA(HWND hwnd, int index)
{
    rt::CallTrace call("GetWindowLongA", hwnd, index);

    Window* window = find_window(hwnd);
    if (!window)
        return call.fail(LONG(0), ERROR_INVALID_WINDOW_HANDLE);
    LONG_PTR value = 0;
    if (!read_long(*window, index, value, sizeof(LONG)))
        return call.fail(LONG(0), ERROR_INVALID_INDEX);
    // Pointer-sized fields lose their upper half here; the Ptr form returns them whole.
    return call.result(static_cast<LONG>(value));
}

LONG WINAPI SetWindowLongA(HWND hwnd, int index, LONG value)
{
    rt::CallTrace call("SetWindowLongA", hwnd, index, value);

    Window* window = find_window(hwnd);
    if (!window)
        return call.fail(LONG(0), ERROR_INVALID_WINDOW_HANDLE);
    // A 32-bit value cannot hold a procedure of this build's address space.
    if (index == GWLP_WNDPROC)
        return call.fail(LONG(0), ERROR_INVALID_INDEX);
    LONG_PTR previous = 0;
    if (!read_long(*window, index, previous, sizeof(LONG)) || !write_long(*window, index, value, sizeof(LONG)))
        return call.fail(LONG(0), ERROR_INVALID_INDEX);
    return call.result(static_cast<LONG>(previous));
}

// ---------------------------------------------------------------------------------------
// Window text goes through the window procedure: a control may keep its text its own way.

int WINAPI GetWindowTextA(HWND hwnd, LPSTR text, int size)
{
    rt::CallTrace call("GetWindowTextA", hwnd, static_cast<const void*>(text), size);

    if (!find_window(hwnd))
        return call.fail(0, ERROR_INVALID_WINDOW_HANDLE);
    if (!text || size <= 0)
        return call.result(0);
    // If the procedure writes nothing, the caller still gets an empty string and not whatever the
    // buffer held.
    text[0] = '\0';
    LRESULT copied = send_message(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text));
    // The procedure's count is held to what the buffer can carry beside its terminator: for a size
    // of 10, at most 9.
    return call.result(static_cast<int>(std::clamp<LRESULT>(copied, 0, size - 1)));
}

int WINAPI GetWindowTextLengthA(HWND hwnd)
{
    rt::CallTrace call("GetWindowTextLengthA", hwnd);

    if (!find_window(hwnd))
        return call.fail(0, ERROR_INVALID_WINDOW_HANDLE);
    return call.result(static_cast<int>(send_message(hwnd, WM_GETTEXTLENGTH, 0, 0)));
}

BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text)
{
    rt::CallTrace call("SetWindowTextA", hwnd, rt::Text { text });

    if (!find_window(hwnd))
        return call.fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    // Tested before the message, so a requested failure leaves the text as it was.
    if (call.fault_requested())
        return call.fail(FALSE, ERROR_NOT_ENOUGH_MEMORY);
    LRESULT accepted = send_message(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    return call.result(accepted ? TRUE : FALSE);
}
