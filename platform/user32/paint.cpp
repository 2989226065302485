// Invalidation, WM_PAINT, window DCs and what of each window is visible.
#include "gdi32/gdi_internal.h"
#include "runtime/display.h"
#include "runtime/rt.h"
#include "user32/paint.h"
#include "user32/visible.h"

#include <algorithm>

namespace user32 {

namespace {

// Tracks what each window still has to repaint and turns it into WM_NCPAINT, WM_ERASEBKGND and
// WM_PAINT. Invalidation grows one bounding rectangle per window, in client coordinates, and
// spreads down to visible children; the search for the next window to paint reads it, and
// BeginPaint takes it, clears it and returns a DC clipped to it. Window DCs draw on the display's
// front canvas, limited to the rectangles that window order and styles leave visible. Created DCs
// are recorded with their window, so that they can be released singly, per window or all together.
// Sending a message can destroy windows, so a Window pointer held across a send may be stale.
struct DcRecord {
    HDC dc;
    HWND hwnd;
};

// The list is allocated once and not deleted, so it stays usable even while static objects are
// being destroyed at exit.
std::vector<DcRecord>& dcs()
{
    static auto* s_dcs = new std::vector<DcRecord>();
    return *s_dcs;
}

// The size is clamped at zero, so a client rectangle squeezed inside out by its frame counts as
// empty: { 10, 30, 5, 50 } gives { 0, 0, 0, 20 }.
RECT client_area(const Window& window)
{
    return { 0, 0, std::max<LONG>(0, window.client.right - window.client.left),
             std::max<LONG>(0, window.client.bottom - window.client.top) };
}

bool contains(const RECT& outer, const RECT& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

// Windows in painting order: parents before their children, top-level windows from the top.
template <class F>
bool walk(std::vector<Window*>& list, F& visit)
{
    // This runs over the live lists, so `visit` must not send messages or otherwise add, remove or
    // reorder windows. A true result ends the whole walk; false goes on into the children.
    for (Window* w : list) {
        if (visit(*w))
            return true;
        if (walk(w->children, visit))
            return true;
    }
    return false;
}

void invalidate_tree(Window& window)
{
    // invalidate() stops at a window with WS_CLIPCHILDREN and skips hidden children, so each
    // window of the tree is marked directly here. Areas marked twice do no harm, as the union
    // stays the same.
    invalidate(window, nullptr, true, true);
    for (Window* child : window.children)
        invalidate_tree(*child);
}

void send_frame_paint(HWND hwnd)
{
    Window* window = find_window(hwnd);
    if (!window || !window->frame_pending)
        return;
    // Cleared before the send: a handler that asks for the frame again sets the flag anew, and
    // that request must survive the return from here.
    window->frame_pending = false;
    send_message(hwnd, WM_NCPAINT, 1, 0);
}

// WM_ERASEBKGND now, on a DC limited to the update region; a window that does not erase
// (result 0) stays marked, so BeginPaint reports fErase.
void send_erase(HWND hwnd)
{
    Window* window = find_window(hwnd);
    if (!window || !window->erase_pending || rect_empty(window->update))
        return;
    // The update rectangle is in client coordinates but a DC limit is in screen coordinates. With
    // the client origin at (100, 200), { 10, 10, 50, 50 } becomes { 110, 210, 150, 250 }.
    POINT origin = client_origin_on_screen(*window);
    RECT limit = offset(window->update, origin.x, origin.y);
    HDC dc = window_dc(*window, Area::Client, &limit);
    if (send_message(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0))
        if ((window = find_window(hwnd)))
            window->erase_pending = false;
    // The DC is looked up in the list by value, so this does nothing if the handler's actions have
    // already released it.
    release_dc(dc);
}

void collect_tree(Window& window, std::vector<HWND>& out)
{
    out.push_back(window.handle);
    for (Window* child : window.children)
        collect_tree(*child, out);
}

// Visits each shown window of the tree of `hwnd`, parents first. The tree is taken first and
// each window looked up again, as what a visit sends may destroy windows.
template <class Visit>
void for_each_shown_in_tree(HWND hwnd, Visit visit)
{
    Window* window = find_window(hwnd);
    if (!window)
        return;
    std::vector<HWND> order;
    collect_tree(*window, order);
    for (HWND h : order) {
        Window* w = find_window(h);
        if (!w || !is_shown(*w))
            continue;
        visit(h, *w);
    }
}

}

// ---------------------------------------------------------------------------------------
// Rectangles.

bool rect_empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// An empty overlap comes back as all zeros, never inside out. Edges that only touch do not
// overlap: { 0, 0, 10, 10 } and { 10, 0, 20, 10 } give the empty rectangle.
RECT rect_intersection(const RECT& a, const RECT& b)
{
    RECT r { std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom) };
    return rect_empty(r) ? RECT {} : r;
}

RECT rect_union(const RECT& a, const RECT& b)
{
    // An empty operand is left out. Otherwise the zero rectangle of a window with no update would
    // stretch the box to the origin: {} with { 50, 50, 60, 60 } must stay { 50, 50, 60, 60 }.
    if (rect_empty(a))
        return b;
    if (rect_empty(b))
        return a;
    return { std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom) };
}

RECT offset(RECT r, int dx, int dy) { return { r.left + dx, r.top + dy, r.right + dx, r.bottom + dy }; }

// Replaces each rectangle by the up to four pieces that lie outside `hole`. The pieces do not
// overlap: { 0, 0, 100, 100 } less { 20, 30, 60, 70 } gives { 0, 0, 100, 30 }, { 0, 70, 100, 100
// }, { 0, 30, 20, 70 } and { 60, 30, 100, 70 }.
void subtract_rect(std::vector<RECT>& rects, const RECT& hole)
{
    if (rect_empty(hole))
        return;
    // Windowed presents subtract holes on every frame; swapping with a scratch list that
    // keeps its capacity makes that cost no allocation once the lists have grown.
    static std::vector<RECT>* s_scratch = new std::vector<RECT>();
    // The scratch list is shared by all calls, so two calls must not overlap in time.
    std::vector<RECT>& out = *s_scratch;
    out.clear();
    for (const RECT& r : rects) {
        RECT cut = rect_intersection(r, hole);
        if (rect_empty(cut)) {
            out.push_back(r);
            continue;
        }
        // Bands above and below the hole, then the pieces left and right of it.
        if (r.top < cut.top)
            out.push_back({ r.left, r.top, r.right, cut.top });
        if (cut.bottom < r.bottom)
            out.push_back({ r.left, cut.bottom, r.right, r.bottom });
        if (r.left < cut.left)
            out.push_back({ r.left, cut.top, cut.left, cut.bottom });
        if (cut.right < r.right)
            out.push_back({ cut.right, cut.top, r.right, cut.bottom });
    }
    // The caller gets the result, and its former buffer becomes the scratch list of the next call.
    rects.swap(out);
}

// Rectangles wholly outside `clip` are dropped, so the list can end up empty, a case window_dc()
// has to handle.
void intersect_rects(std::vector<RECT>& rects, const RECT& clip)
{
    std::vector<RECT> out;
    for (const RECT& r : rects) {
        RECT cut = rect_intersection(r, clip);
        if (!rect_empty(cut))
            out.push_back(cut);
    }
    rects.swap(out);
}

RECT screen_rect()
{
    const rt::ModeInfo& mode = rt::display().mode();
    return { 0, 0, mode.width, mode.height };
}

// ---------------------------------------------------------------------------------------
// Visibility.

void visible_rects(HWND hwnd, bool client_only, std::vector<RECT>& rects)
{
    // The result is in screen coordinates and replaces what the caller's list held. It stays empty
    // for an unknown handle and for a window that is hidden, off screen or fully covered.
    rects.clear();
    Window* window = find_window(hwnd);
    if (!window)
        return;
    RECT screen = screen_rect();
    if (window->is_desktop) {
        rects.push_back(screen);
        for (Window* top : top_levels())
            if (is_shown(*top))
                subtract_rect(rects, window_rect_on_screen(*top));
        return;
    }
    if (!is_shown(*window))
        return;
    RECT base = client_only ? client_rect_on_screen(*window) : window_rect_on_screen(*window);
    base = rect_intersection(base, screen);
    // A child shows only inside the client area of every ancestor, so each one narrows the base;
    // the loop ends early once nothing is left.
    for (Window* p = window->parent; p && !rect_empty(base); p = p->parent)
        base = rect_intersection(base, client_rect_on_screen(*p));
    if (rect_empty(base))
        return;
    rects.push_back(base);
    // Without this style the window may draw over its children, so they cut nothing out of its
    // area.
    if (window->style & WS_CLIPCHILDREN)
        for (Window* child : window->children)
            if (is_shown(*child))
                subtract_rect(rects, window_rect_on_screen(*child));
    // Takes away what lies above the window, then what lies above each of its ancestors. Top-level
    // windows always cut each other, while children do so only if the one underneath has
    // WS_CLIPSIBLINGS. For a child of C in the top-level order A, B, C, both A and B are
    // subtracted.
    for (Window* level = window; level && !rects.empty(); level = level->parent) {
        bool clips = !level->parent || (level->style & WS_CLIPSIBLINGS);
        if (!clips)
            continue;
        std::vector<Window*>& siblings = level->parent ? level->parent->children : top_levels();
        for (Window* sibling : siblings) {
            // Lists run from the top down, so the siblings after this one lie beneath it and hide
            // nothing.
            if (sibling == level)
                break;
            if (is_shown(*sibling))
                subtract_rect(rects, window_rect_on_screen(*sibling));
        }
    }
}

std::vector<RECT> visible_rects(HWND hwnd, bool client_only)
{
    std::vector<RECT> rects;
    visible_rects(hwnd, client_only, rects);
    return rects;
}

// ---------------------------------------------------------------------------------------
// Invalidation.

void invalidate(Window& window, const RECT* rect, bool erase, bool frame)
{
    // `rect` is in client coordinates, and null means the whole client area. Parts outside are cut
    // off: in a 100 by 80 client, { 90, 70, 200, 200 } marks { 90, 70, 100, 80 }.
    RECT area = client_area(window);
    RECT r = rect ? rect_intersection(*rect, area) : area;
    if (!rect_empty(r)) {
        window.update = rect_union(window.update, r);
        if (erase)
            window.erase_pending = true;
    }
    // Done even when the client part is empty, as a change may touch the frame alone.
    if (frame && !window.is_desktop)
        window.frame_pending = true;
    // Such a parent does not draw over its children, so its repaint does not damage them.
    if (window.style & WS_CLIPCHILDREN)
        return;
    for (Window* child : window.children) {
        if (!(child->style & WS_VISIBLE))
            continue;
        RECT hit = rect_intersection(r, child->rect);
        if (rect_empty(hit))
            continue;
        // The child's rectangles are relative to this client area, so the hit is moved to the
        // child's own client origin. With a child at { 10, 10, 110, 60 }, its client at { 12, 30,
        // 108, 58 } and `r` { 0, 0, 50, 50 }, the hit { 10, 10, 50, 50 } becomes { -2, -20, 38, 20
        // }. The recursive call trims that to { 0, 0, 38, 20 }, and the child's frame is marked
        // because the hit reaches outside its client.
        RECT in_child = offset(hit, -child->client.left, -child->client.top);
        invalidate(*child, &in_child, erase, !contains(child->client, hit) || frame);
    }
}

void invalidate_everything()
{
    Window& d = desktop();
    invalidate(d, nullptr, true, false);
    for (Window* top : top_levels())
        invalidate_tree(*top);
}

void expose_screen_area(const RECT& screen, const Window* above)
{
    // A child window can uncover only its parent and siblings. The siblings are marked one by one
    // as well, since a parent with WS_CLIPCHILDREN would not pass the damage on.
    if (above && above->parent) {
        Window& parent = *above->parent;
        POINT origin = client_origin_on_screen(parent);
        RECT in_parent = offset(screen, -origin.x, -origin.y);
        invalidate(parent, &in_parent, true, false);
        for (Window* sibling : parent.children) {
            if (sibling == above || !(sibling->style & WS_VISIBLE))
                continue;
            RECT hit = rect_intersection(in_parent, sibling->rect);
            if (rect_empty(hit))
                continue;
            RECT in_child = offset(hit, -sibling->client.left, -sibling->client.top);
            invalidate(*sibling, &in_child, true, !contains(sibling->client, hit));
        }
        return;
    }
    std::vector<Window*>& list = top_levels();
    // Only windows below `above` can be uncovered. In the order A, B, C, passing B starts at C;
    // null or a window not in the list starts at the top and checks them all.
    auto start = std::find(list.begin(), list.end(), above);
    start = start == list.end() ? list.begin() : start + 1;
    for (auto it = start; it != list.end(); ++it) {
        Window& w = **it;
        if (!is_shown(w))
            continue;
        RECT hit = rect_intersection(screen, window_rect_on_screen(w));
        if (rect_empty(hit))
            continue;
        RECT client = client_rect_on_screen(w);
        // If only the frame is hit, this rectangle is empty, and the call marks the frame without
        // touching the client update.
        RECT in_client = offset(rect_intersection(hit, client), -client.left, -client.top);
        invalidate(w, &in_client, true, !contains(client, hit));
    }
    invalidate(desktop(), &screen, true, false);
}

// A pending frame is left alone: validating covers the client area only.
void validate(Window& window)
{
    window.update = {};
    window.erase_pending = false;
}

void validate_part(Window& window, const RECT* rect)
{
    if (!rect || contains(*rect, window.update)) {
        validate(window);
        return;
    }
    // The update region is kept as a bounding box: a validated band across a whole side
    // shrinks it, anything else leaves it as it was.
    RECT& u = window.update;
    // Only a band that spans the box and reaches one of its edges can shrink it. From { 0, 0, 100,
    // 100 }, validating { 0, 0, 100, 40 } leaves { 0, 40, 100, 100 }, but { 0, 30, 100, 60 } would
    // split the box in two and so changes nothing.
    if (rect->left <= u.left && rect->right >= u.right) {
        if (rect->top <= u.top && rect->bottom > u.top)
            u.top = rect->bottom;
        else if (rect->bottom >= u.bottom && rect->top < u.bottom)
            u.bottom = rect->top;
    } else if (rect->top <= u.top && rect->bottom >= u.bottom) {
        if (rect->left <= u.left && rect->right > u.left)
            u.left = rect->right;
        else if (rect->right >= u.right && rect->left < u.right)
            u.right = rect->left;
    }
    if (rect_empty(u))
        validate(window);
}

// The frame goes first, then the background. Both helpers look the handle up themselves, so a
// window destroyed by its WM_NCPAINT is simply passed over.
void erase_now(HWND hwnd)
{
    for_each_shown_in_tree(hwnd, [](HWND h, Window&) {
        send_frame_paint(h);
        send_erase(h);
    });
}

// Windows with a client update get WM_PAINT, and their frame is then drawn from BeginPaint. The
// others have only a pending frame to draw, if that.
void update_now(HWND hwnd)
{
    for_each_shown_in_tree(hwnd, [](HWND h, Window& w) {
        if (!rect_empty(w.update))
            send_message(h, WM_PAINT, 0, 0);
        else
            send_frame_paint(h);
    });
}

// Returns the next window that needs WM_PAINT, or null. Windows with nothing but a frame pending
// are drawn here on the way, and the search then starts over. `filter` limits which windows are
// returned, not which frames are drawn; a filter that no longer exists ends the search.
HWND next_window_to_paint(HWND filter)
{
    // A frame that asks to be drawn again each time it is drawn must not hold the pump.
    for (int frames = 0; frames < 256; ++frames) {
        // Found again each turn: drawing a frame may have destroyed windows.
        Window* filter_window = find_window(filter);
        if (filter && !filter_window)
            return nullptr;
        HWND frame_only = nullptr;
        HWND found = nullptr;
        auto visit = [&](Window& w) {
            if (!is_shown(w))
                return false;
            if (!rect_empty(w.update)) {
                if (!filter_window || is_descendant(filter_window, &w)) {
                    found = w.handle;
                    return true;
                }
            } else if (w.frame_pending) {
                frame_only = w.handle;
                return true;
            }
            return false;
        };
        walk(top_levels(), visit);
        if (found)
            return found;
        if (!frame_only)
            return nullptr;
        // Sent only after walk() has returned, because the handler may change the lists being
        // walked.
        send_frame_paint(frame_only);
    }
    // After 256 frames the caller gets null; frames still pending keep their mark for a later
    // call.
    return nullptr;
}

void paint_desktop_if_needed()
{
    Window& d = desktop();
    if (rect_empty(d.update))
        return;
    // Copied first, as validate() empties the original. The desktop's client coordinates serve as
    // screen coordinates, so the same rectangle is both the DC limit and the fill area.
    RECT area = d.update;
    validate(d);
    HDC dc = window_dc(d, Area::Client, &area);
    FillRect(dc, &area, GetSysColorBrush(COLOR_BACKGROUND));
    release_dc(dc);
}

// ---------------------------------------------------------------------------------------
// DCs.

HDC window_dc(Window& window, Area area, const RECT* limit)
{
    // `limit` is in screen coordinates even for a client DC. It must be applied before the test
    // for an empty list, since it can remove the last visible piece.
    std::vector<RECT> clip = visible_rects(window.handle, area == Area::Client);
    if (limit)
        intersect_rects(clip, *limit);
    // An empty list would mean the whole canvas: a window with nothing visible gets a DC
    // that draws nowhere.
    if (clip.empty())
        clip.push_back(RECT { 0, 0, 0, 0 });
    // The origin decides where (0, 0) of the DC falls: the client corner, or the outer corner of
    // the window, from which frame and caption are drawn.
    POINT origin;
    if (area == Area::Client) {
        origin = client_origin_on_screen(window);
    } else {
        RECT r = window_rect_on_screen(window);
        origin = { r.left, r.top };
    }
    HDC dc = gdi::create_canvas_dc(&rt::display().front(), origin, clip, gdi::CanvasOwner::Display);
    if (dc)
        dcs().push_back({ dc, window.handle });
    return dc;
}

HDC screen_dc()
{
    // Here the empty clip list is intended: it stands for the whole canvas. The record has no
    // window, so release_dcs_of() passes it over.
    HDC dc = gdi::create_canvas_dc(&rt::display().front(), POINT { 0, 0 }, {}, gdi::CanvasOwner::Display);
    if (dc)
        dcs().push_back({ dc, nullptr });
    return dc;
}

// Only DCs in the list are deleted. A second release of the same DC finds no record and returns
// false instead of deleting it twice.
bool release_dc(HDC dc)
{
    auto& list = dcs();
    auto found = std::find_if(list.begin(), list.end(), [dc](const DcRecord& r) { return r.dc == dc; });
    if (found == list.end())
        return false;
    list.erase(found);
    gdi::delete_canvas_dc(dc);
    return true;
}

void release_dcs_of(HWND hwnd)
{
    auto& list = dcs();
    for (size_t i = 0; i < list.size();) {
        // After an erase the next record has moved to index i, so i advances only when nothing was
        // removed. The test for null keeps screen DCs, whose records carry no window.
        if (list[i].hwnd == hwnd && hwnd) {
            gdi::delete_canvas_dc(list[i].dc);
            list.erase(list.begin() + static_cast<ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void release_all_dcs()
{
    for (const DcRecord& r : dcs())
        gdi::delete_canvas_dc(r.dc);
    dcs().clear();
}

}

// ---------------------------------------------------------------------------------------
// The API.

using namespace user32;

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    rt::CallTrace call("InvalidateRect", hwnd, rect, erase);

    if (!hwnd) {
        // No window: every window, as the system repaints the whole screen.
        invalidate(desktop(), nullptr, true, false);
        for (Window* top : top_levels())
            invalidate(*top, nullptr, erase != FALSE, true);
        return call.result(TRUE);
    }
    Window* window = find_window(hwnd);
    if (!window)
        return call.fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    invalidate(*window, rect, erase != FALSE, false);
    return call.result(TRUE);
}

BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect)
{
    rt::CallTrace call("ValidateRect", hwnd, rect);

    Window* window = find_window(hwnd);
    if (!window)
        return call.fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    validate_part(*window, rect);
    return call.result(TRUE);
}


BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase)
{
    rt::CallTrace call("GetUpdateRect", hwnd, static_cast<const void*>(rect), erase);

    Window* window = find_window(hwnd);
    if (!window)
        return call.fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    // Read before send_erase(), whose handler may change the update or destroy the window. The
    // answer below is likewise fixed beforehand.
    if (rect)
        *rect = rect_empty(window->update) ? RECT {} : window->update;
    bool invalid = !rect_empty(window->update);
    if (invalid && erase)
        send_erase(hwnd);
    return call.result(invalid ? TRUE : FALSE);
}

BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags)
{
    rt::CallTrace call("RedrawWindow", hwnd, rect, region, flags);

    Window* window = hwnd ? find_window(hwnd) : &desktop();
    if (!window)
        return call.fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    // The platform makes no regions, so no handle given here can name one.
    if (region)
        return call.fail(FALSE, ERROR_INVALID_HANDLE);
    // Without RDW_ALLCHILDREN only the window itself is a direct target, though invalidate() may
    // still reach children that it overlaps.
    std::vector<HWND> targets;
    if (flags & RDW_ALLCHILDREN)
        collect_tree(*window, targets);
    else
        targets.push_back(window->handle);
    for (HWND h : targets) {
        Window* w = find_window(h);
        if (!w)
            continue;
        // `rect` is in the coordinates of the named window and means nothing to its children, so
        // they are marked or validated whole. If both flags are given, RDW_INVALIDATE wins.
        const RECT* area = h == window->handle ? rect : nullptr;
        if (flags & RDW_INVALIDATE)
            invalidate(*w, area, (flags & RDW_ERASE) != 0, (flags & RDW_FRAME) != 0);
        else if (flags & RDW_VALIDATE)
            validate_part(*w, area);
    }
    // RDW_ERASENOW alone sends frames and backgrounds but leaves the update in place for a later
    // WM_PAINT.
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        erase_now(window->handle);
    if (flags & RDW_UPDATENOW) {
        if (window->is_desktop)
            paint_desktop_if_needed();
        else
            update_now(window->handle);
    }
    return call.result(TRUE);
}

BOOL WINAPI UpdateWindow(HWND hwnd)
{
    rt::CallTrace call("UpdateWindow", hwnd);

    if (!find_window(hwnd))
        return call.fail(FALSE, ERROR_INVALID_WINDOW_HANDLE);
    // This covers the window's whole shown tree, and sends nothing to windows with neither an
    // update nor a frame pending.
    update_now(hwnd);
    return call.result(TRUE);
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT paint)
{
    rt::CallTrace call("BeginPaint", hwnd, static_cast<const void*>(paint));

    Window* window = find_window(hwnd);
    if (!window)
        return call.fail(HDC(nullptr), ERROR_INVALID_WINDOW_HANDLE);
    if (!paint)
        return call.fail(HDC(nullptr), ERROR_INVALID_PARAMETER);
    // Tested before any message or validation, so a failed call leaves the update in place and the
    // window can still be painted later.
    if (call.fault_requested())
        return call.fail(HDC(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    // The frame is drawn before the client area, and its handler may destroy the window, hence the
    // second lookup.
    send_frame_paint(hwnd);
    if (!(window = find_window(hwnd)))
        return call.fail(HDC(nullptr), ERROR_INVALID_WINDOW_HANDLE);
    // Both values are saved, then cleared before WM_ERASEBKGND is sent. What the handler
    // invalidates is thus kept for the next paint rather than wiped out.
    RECT update = window->update;
    bool erase = window->erase_pending;
    validate(*window);
    POINT origin = client_origin_on_screen(*window);
    // The clip needs screen coordinates, while rcPaint stays in client coordinates. With no update
    // pending the limit is empty, and the DC draws nowhere.
    RECT limit = offset(update, origin.x, origin.y);
    HDC dc = window_dc(*window, Area::Client, &limit);
    *paint = PAINTSTRUCT {};
    paint->hdc = dc;
    paint->rcPaint = update;
    // fErase tells the caller that the background is still to be erased, so it is TRUE only when
    // the handler returned 0. If no erase was due it keeps the FALSE set above.
    if (erase && !rect_empty(update))
        paint->fErase = send_message(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return call.result(dc);
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* paint)
{
    rt::CallTrace call("EndPaint", hwnd, static_cast<const void*>(paint));

    if (!paint)
        return call.fail(FALSE, ERROR_INVALID_PARAMETER);
    // Only the DC is given back; BeginPaint has already cleared the update, so whatever was
    // invalidated during painting stays pending.
    release_dc(paint->hdc);
    return call.result(TRUE);
}

namespace {

// What GetDC and GetWindowDC give: a DC on that area of the window, or without a window on
// the whole screen, unclipped.
HDC get_dc(rt::CallTrace& call, HWND hwnd, Area area)
{
    // A null handle is a valid request for the screen, while a handle that names no window is an
    // error. The two must be told apart before `window` is tested for null.
    Window* window = hwnd ? find_window(hwnd) : nullptr;
    if (hwnd && !window)
        return call.fail(HDC(nullptr), ERROR_INVALID_WINDOW_HANDLE);
    if (call.fault_requested())
        return call.fail(HDC(nullptr), ERROR_NOT_ENOUGH_MEMORY);
    return call.result(window ? window_dc(*window, area, nullptr) : screen_dc());
}

}

HDC WINAPI GetDC(HWND hwnd)
{
    rt::CallTrace call("GetDC", hwnd);
    return get_dc(call, hwnd, Area::Client);
}

HDC WINAPI GetWindowDC(HWND hwnd)
{
    rt::CallTrace call("GetWindowDC", hwnd);
    return get_dc(call, hwnd, Area::Window);
}

int WINAPI ReleaseDC(HWND hwnd, HDC dc)
{
    rt::CallTrace call("ReleaseDC", hwnd, dc);
    // The DC alone decides the result; `hwnd` is only traced and is not compared with the recorded
    // window.
    return call.result(release_dc(dc) ? 1 : 0);
}
