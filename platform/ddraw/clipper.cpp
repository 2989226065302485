// Clippers: a window whose visible client area limits blits, or a list of rectangles.
#include "ddraw/ddraw_internal.h"

#include "user32/visible.h"

#include <cstring>

namespace ddraw {

namespace {

// Implements the clipper object, which yields the rectangles blits may touch from either a window
// or a stored list. SetHWnd and SetClipList choose the source, and clip_rects turns it into
// rectangles for GetClipList, IsClipListChanged and the surfaces that clip through it. A window
// takes precedence and its rectangles are asked for afresh each time, while a list is copied in
// once. The methods that do work here test m_dead first, because a released clipper stays behind
// to answer stale calls.
constexpr DWORD kMaxClipRects = 1u << 16;

RECT bounding_box(const std::vector<RECT>& rects)
{
    RECT box { 0, 0, 0, 0 };
    for (const RECT& r : rects) {
        // An empty box counts as not started, so the next rectangle replaces it and the zero
        // origin never stretches the result. {10,10,20,20} and {30,5,40,15} give {10,5,40,20}; no
        // rectangles give all zeros.
        if (rect_empty(box)) {
            box = r;
            continue;
        }
        box.left = r.left < box.left ? r.left : box.left;
        box.top = r.top < box.top ? r.top : box.top;
        box.right = r.right > box.right ? r.right : box.right;
        box.bottom = r.bottom > box.bottom ? r.bottom : box.bottom;
    }
    return box;
}

// Order matters: the same area listed in another order, or cut up differently, compares as
// different.
bool same_rects(const std::vector<RECT>& a, const std::vector<RECT>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(RECT)) != 0)
            return false;
    return true;
}

}

Clipper::Clipper()
{
    // The description is a callback so that it reads the reference count when it is asked for, not
    // the count at creation.
    adopt("clipper", [this] { return "IDirectDrawClipper refcount " + std::to_string(m_refs); },
          { static_cast<IDirectDrawClipper*>(this) });
}

HRESULT create_clipper(rt::CallTrace& call, DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer)
{
    if (!clipper)
        return DDERR_INVALIDPARAMS;
    *clipper = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    if (flags != 0)
        return DDERR_INVALIDPARAMS;
    if (call.fault_requested())
        return DDERR_OUTOFMEMORY;
    *clipper = new Clipper();
    return DD_OK;
}

void Clipper::die()
{
    m_refs = 0;
    m_list = {};
    m_last_seen = {};
    bury();
}

bool Clipper::clip_rects(std::vector<RECT>& out) const
{
    if (m_window) {
        user32::visible_rects(m_window, true, out);
        return true;
    }
    // Having no list differs from having an empty one: the first returns false and leaves out
    // alone, the second returns true with no rectangles.
    if (!m_has_list)
        return false;
    out.assign(m_list.begin(), m_list.end());
    return true;
}

HRESULT Clipper::QueryInterface(REFIID riid, LPVOID* object)
{
    return query("IDirectDrawClipper::QueryInterface", riid, object, IID_IDirectDrawClipper, static_cast<IDirectDrawClipper*>(this));
}

ULONG Clipper::AddRef() { return add_ref("IDirectDrawClipper::AddRef"); }

ULONG Clipper::Release() { return release("IDirectDrawClipper::Release"); }

HRESULT Clipper::GetClipList(LPRECT rect, LPRGNDATA clip_list, LPDWORD size)
{
    rt::CallTrace call("IDirectDrawClipper::GetClipList", Self { this }, rect, static_cast<const void*>(clip_list),
                       size);

    if (m_dead)
        return call.hresult(misuse("IDirectDrawClipper::GetClipList"));
    if (!size)
        return call.hresult(DDERR_INVALIDPARAMS);
    std::vector<RECT> rects;
    // Runs before the size query is answered, so a clipper with nothing to clip by fails even when
    // only the size is wanted.
    if (!clip_rects(rects) || call.fault_requested())
        return call.hresult(DDERR_NOCLIPLIST);
    if (rect) {
        std::vector<RECT> cut;
        for (const RECT& r : rects) {
            RECT part = intersect(r, *rect);
            if (!rect_empty(part))
                cut.push_back(part);
        }
        rects.swap(cut);
    }
    // With a 32-byte header and 16-byte rectangles, two rectangles need 64 bytes. A window's count
    // can change between the size query and the fetch, so the fetch can still report the buffer as
    // too small.
    DWORD needed = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    if (!clip_list) {
        *size = needed;
        return call.hresult(DD_OK);
    }
    if (*size < needed) {
        *size = needed;
        return call.hresult(DDERR_REGIONTOOSMALL);
    }
    clip_list->rdh.dwSize = sizeof(RGNDATAHEADER);
    clip_list->rdh.iType = RDH_RECTANGLES;
    clip_list->rdh.nCount = static_cast<DWORD>(rects.size());
    clip_list->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    clip_list->rdh.rcBound = bounding_box(rects);
    if (!rects.empty())
        std::memcpy(clip_list->Buffer, rects.data(), rects.size() * sizeof(RECT));
    *size = needed;
    return call.hresult(DD_OK);
}

HRESULT Clipper::GetHWnd(HWND* hwnd)
{
    rt::CallTrace call("IDirectDrawClipper::GetHWnd", Self { this }, hwnd);

    if (m_dead)
        return call.hresult(misuse("IDirectDrawClipper::GetHWnd"));
    if (!hwnd || call.fault_requested())
        return call.hresult(DDERR_INVALIDPARAMS);
    *hwnd = m_window;
    return call.hresult(DD_OK);
}

HRESULT Clipper::Initialize(LPDIRECTDRAW, DWORD)
{
    rt::CallTrace call("IDirectDrawClipper::Initialize", Self { this });

    if (m_dead)
        return call.hresult(misuse("IDirectDrawClipper::Initialize"));
    return call.hresult(DDERR_ALREADYINITIALIZED);
}

HRESULT Clipper::IsClipListChanged(BOOL* changed)
{
    rt::CallTrace call("IDirectDrawClipper::IsClipListChanged", Self { this }, changed);

    if (m_dead)
        return call.hresult(misuse("IDirectDrawClipper::IsClipListChanged"));
    if (!changed || call.fault_requested())
        return call.hresult(DDERR_INVALIDPARAMS);
    std::vector<RECT> now;
    // The result is ignored on purpose: without a window or list, now stays empty and compares
    // like an empty list.
    clip_rects(now);
    *changed = same_rects(now, m_last_seen) ? FALSE : TRUE;
    // The current rectangles become the new baseline, so a change is reported once. The baseline
    // starts empty, so the first call after a non-empty list is set answers TRUE.
    m_last_seen.swap(now);
    return call.hresult(DD_OK);
}

HRESULT Clipper::SetClipList(LPRGNDATA clip_list, DWORD flags)
{
    rt::CallTrace call("IDirectDrawClipper::SetClipList", Self { this }, static_cast<const void*>(clip_list), flags);

    if (m_dead)
        return call.hresult(misuse("IDirectDrawClipper::SetClipList"));
    if (flags != 0)
        return call.hresult(DDERR_INVALIDPARAMS);
    // A list is refused while a window is set; SetHWnd with null must come first.
    if (m_window)
        return call.hresult(DDERR_CLIPPERISUSINGHWND);
    if (call.fault_requested())
        return call.hresult(DDERR_INVALIDCLIPLIST);
    if (!clip_list) {
        m_has_list = false;
        m_list.clear();
        return call.hresult(DD_OK);
    }
    const RGNDATAHEADER& header = clip_list->rdh;
    if (header.dwSize != sizeof(RGNDATAHEADER) || header.iType != RDH_RECTANGLES || header.nCount > kMaxClipRects)
        return call.hresult(DDERR_INVALIDCLIPLIST);
    std::vector<RECT> rects(header.nCount);
    if (header.nCount)
        std::memcpy(rects.data(), clip_list->Buffer, header.nCount * sizeof(RECT));
    // Inverted rectangles such as {10,0,5,8} are refused, but zero width or height passes.
    // Checking the local copy leaves the old list in force when the new one is rejected.
    for (const RECT& r : rects)
        if (r.left > r.right || r.top > r.bottom)
            return call.hresult(DDERR_INVALIDCLIPLIST);
    m_list.swap(rects);
    m_has_list = true;
    return call.hresult(DD_OK);
}

HRESULT Clipper::SetHWnd(DWORD flags, HWND hwnd)
{
    rt::CallTrace call("IDirectDrawClipper::SetHWnd", Self { this }, flags, hwnd);

    if (m_dead)
        return call.hresult(misuse("IDirectDrawClipper::SetHWnd"));
    if (flags != 0 || (hwnd && !IsWindow(hwnd)) || call.fault_requested())
        return call.hresult(DDERR_INVALIDPARAMS);
    // Null detaches the window. m_list is not touched, so a list set before the window takes
    // effect again.
    m_window = hwnd;
    return call.hresult(DD_OK);
}

}

HRESULT WINAPI DirectDrawCreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, LPUNKNOWN outer)
{
    rt::CallTrace call("DirectDrawCreateClipper", flags, clipper, outer);
    return call.hresult(ddraw::create_clipper(call, flags, clipper, outer));
}
