// Blits and flips: the per-frame path. Nothing here allocates once a surface's clip scratch
// has grown to its working size, and every pixel is moved by the px kernels; which pixels need
// moving when a fill is pending or a present repeats is worked out in pending_fill.cpp.
#include "ddraw/ddraw_internal.h"

#include "pixels/isa.h"
#include "w32/host.h"

#include <cstdint>
#include <utility>

namespace ddraw {

namespace {

constexpr DWORD kBltFlags = DDBLT_WAIT | DDBLT_ASYNC | DDBLT_COLORFILL | DDBLT_KEYSRC | DDBLT_KEYSRCOVERRIDE
    | DDBLT_ROP | DDBLT_DDFX;
constexpr DWORD kBltFastFlags = DDBLTFAST_SRCCOLORKEY | DDBLTFAST_DESTCOLORKEY | DDBLTFAST_WAIT;

bool inverted(const RECT& r) { return r.left > r.right || r.top > r.bottom; }

// The source rectangle of a blit: the whole source unless one is asked for, which must lie
// inside it. The bounds come by value: made just before the call, in memory they would be
// read back before their stores had landed.
bool source_rect_of(const RECT* asked, RECT source_bounds, RECT& out)
{
    RECT r = asked ? read_rect(*asked) : source_bounds;
    out = r;
    return !inverted(r) && contains(source_bounds, r);
}

}

HRESULT Surface::check_source(const char* name, LPDIRECTDRAWSURFACE face, Surface*& source) const
{
    source = find_surface(face);
    if (!source)
        return DDERR_INVALIDPARAMS;
    if (source->released())
        return source->misuse(name);
    return DD_OK;
}

void swap_buffers(Buffer& a, Buffer& b) noexcept
{
    using std::swap;
    swap(a.canvas, b.canvas);
    a.memory.swap(b.memory);
    swap(a.screen_view, b.screen_view);
    Buffer::PendingFill& p = a.pending;
    Buffer::PendingFill& q = b.pending;
    swap(p.active, q.active);
    swap(p.colour, q.colour);
    swap(p.area, q.area);
    swap(p.drawn, q.drawn);
    swap(p.tracked, q.tracked);
    p.blits.swap(q.blits);
    p.written.swap(q.written);
    swap(a.identity, b.identity);
    swap(a.shown_writes, b.shown_writes);
    swap(a.stamp, b.stamp);
}

void Surface::present()
{
    rt::display().note_change();
    host::count_frame();
}

HRESULT Surface::blit(const BlitRequest& request)
{
    HRESULT hr = move_pixels(request);
    if (hr == DD_OK && visible()) {
        wait_for_vertical_blank();
        present();
    }
    return hr;
}

void Surface::wait_for_vertical_blank()
{
    // Unpaced (W32_MAXFPS=0) blits go at once; a host whose showing waits for its display's
    // own blank keeps the time itself.
    if (!rt::display().presents_paced() || host::current().shows_at_vertical_blank())
        return;
    Shared& s = shared();
    uint64_t now = rt::now_ms();
    if (now < s.flip_ready_ms) {
        rt::wait_until_ms(s.flip_ready_ms);
        now = rt::now_ms();
    }
    s.flip_ready_ms = next_vertical_blank_ms(now);
}

HRESULT Surface::move_pixels(const BlitRequest& request)
{
    const RECT& d = request.dest;
    Surface* src = request.source;
    const RECT& s = request.source_rect;
    if (rect_empty(d) || (src && rect_empty(s)))
        return DD_OK;

    m_clip.clear();
    if (request.clip && m_clipper) {
        if (!m_clipper->clip_rects(m_clip))
            return DDERR_NOCLIPLIST;
    } else {
        m_clip.push_back(bounds());
    }

    bool stretched = src && (s.right - s.left != d.right - d.left || s.bottom - s.top != d.bottom - d.top);
    bool key = request.keyed;
    // What others keep of this surface goes before it changes; a surface with a pending fill
    // has no one keeping anything of it.
    if (!m_buffer.pending.active && !m_buffer.screen_view)
        before_change();
    // A buffer flipped to the front kept its description; drawn on there, it lets it go.
    if (!defers_fills())
        settle();
    if (src && (stretched || src == this))
        src->settle();
    if (src && key)
        src->realize(); // keyed copies read the memory
    if (!src && defers_fills() && m_clip.size() == 1) {
        // The frame's clear: kept as a promise until something needs the memory.
        RECT area = intersect(intersect(m_clip.front(), bounds()), d);
        if (rect_empty(area))
            return DD_OK;
        start_fill(request.fill, area);
        return DD_OK;
    }
    if (m_buffer.pending.tracked) {
        if (src && m_clip.size() == 1 && keep_blit(request, intersect(intersect(m_clip.front(), bounds()), d)))
            return DD_OK;
        untrack();
    }
    bool pending_source = src && src->m_buffer.pending.active;
    if (m_buffer.screen_view && visible()) {
        bool tracked = pending_source && src->m_buffer.pending.tracked && !stretched && !key && src != this;
        bool repeats = tracked && repeats_shown(d, *src, s);
        if (repeats) {
            write_changes(d, *src, s);
        } else {
            move_parts(request, stretched, pending_source);
            m_shown.valid = false;
        }
        // Other surfaces on the same screen must not trust what they remember of it.
        rt::display().note_foreign_write();
        if (tracked)
            remember_shown(d, *src, s, repeats);
        return DD_OK;
    }
    move_parts(request, stretched, pending_source);
    return DD_OK;
}

void Surface::move_parts(const BlitRequest& request, bool stretched, bool pending_source)
{
    const RECT& d = request.dest;
    Surface* src = request.source;
    const RECT& s = request.source_rect;
    const px::Canvas& dst = m_buffer.canvas;
    const uint32_t* key = request.keyed ? &request.key : nullptr;
    px::WholeWrite whole(bytes_of(intersect(d, bounds())));
    for (const RECT& clip : m_clip) {
        RECT part = intersect(intersect(clip, bounds()), d);
        if (rect_empty(part))
            continue;
        // Memory that a pending fill does not account for changes here.
        if (!m_buffer.pending.active || !contains(m_buffer.pending.area, part))
            m_buffer.stamp = new_stamp();
        if (m_buffer.pending.active)
            make_real(part);
        if (!src) {
            m_kernels->fill(dst, to_px(part), request.fill);
        } else if (!stretched) {
            px::Rect from { s.left + (part.left - d.left), s.top + (part.top - d.top), 0, 0 };
            from.right = from.left + (part.right - part.left);
            from.bottom = from.top + (part.bottom - part.top);
            if (pending_source)
                copy_from(part, *src, { from.left, from.top, from.right, from.bottom }, key);
            else if (key)
                src->copy_keyed_from(dst, part.left, part.top, from, *key);
            else
                m_kernels->copy(dst, part.left, part.top, src->m_buffer.canvas, from);
        } else {
            // Each part shows what the whole stretch shows there.
            src->stretch_from(dst, d, part, s, key);
        }
        rt::display().note_write(dst, to_px(part));
    }
}

HRESULT Surface::Blt(LPRECT dest_rect, LPDIRECTDRAWSURFACE src_face, LPRECT src_rect, DWORD flags, LPDDBLTFX fx)
{
    static const char* const name = "IDirectDrawSurface::Blt";
    rt::CallTrace call(name, Self { this }, dest_rect, static_cast<const void*>(src_face), src_rect, flags, fx);

    if (released())
        return call.hresult(misuse(name));
    if (flags & (DDBLT_KEYDEST | DDBLT_KEYDESTOVERRIDE))
        return call.hresult(DDERR_NOCOLORKEYHW);
    if (flags & ~kBltFlags)
        return call.hresult(DDERR_UNSUPPORTED);
    bool fill = flags & DDBLT_COLORFILL;
    bool needs_fx = flags & (DDBLT_COLORFILL | DDBLT_KEYSRCOVERRIDE | DDBLT_ROP | DDBLT_DDFX);
    if ((needs_fx && !fx) || (fx && fx->dwSize != sizeof(DDBLTFX)))
        return call.hresult(DDERR_INVALIDPARAMS);
    if ((flags & DDBLT_ROP) && fx->dwROP != SRCCOPY)
        return call.hresult(DDERR_NORASTEROPHW);
    if ((flags & DDBLT_DDFX) && fx->dwDDFX != 0)
        return call.hresult(DDERR_UNSUPPORTED);
    Surface* src = nullptr;
    if (!fill) {
        if (!src_face)
            return call.hresult(DDERR_INVALIDPARAMS);
        if (HRESULT hr = check_source(name, src_face, src))
            return call.hresult(hr);
    }
    if (m_lost || (src && src->m_lost) || call.fault_requested())
        return call.hresult(DDERR_SURFACELOST);
    if (busy() || (src && src->busy()))
        return call.hresult(DDERR_SURFACEBUSY);
    // Blits move raw pixels and never convert, as the blitters of DirectDraw's drivers did not;
    // a program converts through GetDC and GDI.
    if (src && src->m_format != m_format)
        return call.hresult(DDERR_INVALIDPIXELFORMAT);

    BlitRequest request;
    request.dest = dest_rect ? read_rect(*dest_rect) : bounds();
    request.source_rect = {};
    request.fill = 0;
    request.keyed = false;
    request.key = 0;
    // With a clipper the destination may reach past the surface: the clip cuts it.
    if (inverted(request.dest) || (!m_clipper && !contains(bounds(), request.dest)))
        return call.hresult(DDERR_INVALIDRECT);
    // Sizes are worked out in int further on: a clipped destination may reach past the
    // surface, but not so far that its width or height leaves int.
    if (int64_t { request.dest.right } - request.dest.left > INT32_MAX
        || int64_t { request.dest.bottom } - request.dest.top > INT32_MAX)
        return call.hresult(DDERR_INVALIDRECT);
    request.source = src;
    request.clip = true;
    if (fill) {
        request.fill = fx->dwFillColor;
    } else {
        if (!source_rect_of(src_rect, src->bounds(), request.source_rect))
            return call.hresult(DDERR_INVALIDRECT);
        // A source without a colour key has no transparent colour: the copy is plain.
        if (flags & DDBLT_KEYSRCOVERRIDE) {
            request.keyed = true;
            request.key = fx->ddckSrcColorkey.dwColorSpaceLowValue;
        } else if ((flags & DDBLT_KEYSRC) && src->m_has_src_key) {
            request.keyed = true;
            request.key = src->m_src_key.dwColorSpaceLowValue;
        }
    }
    return call.hresult(blit(request));
}

HRESULT Surface::BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE src_face, LPRECT src_rect, DWORD trans)
{
    static const char* const name = "IDirectDrawSurface::BltFast";
    rt::CallTrace call(name, Self { this }, rt::Dec { x }, rt::Dec { y }, static_cast<const void*>(src_face),
                       src_rect, trans);

    if (released())
        return call.hresult(misuse(name));
    if (trans & ~kBltFastFlags)
        return call.hresult(DDERR_INVALIDPARAMS);
    if (trans & DDBLTFAST_DESTCOLORKEY)
        return call.hresult(DDERR_NOCOLORKEYHW);
    Surface* src = nullptr;
    if (!src_face)
        return call.hresult(DDERR_INVALIDPARAMS);
    if (HRESULT hr = check_source(name, src_face, src))
        return call.hresult(hr);
    if (m_clipper)
        return call.hresult(DDERR_BLTFASTCANTCLIP);
    if (m_lost || src->m_lost || call.fault_requested())
        return call.hresult(DDERR_SURFACELOST);
    if (busy() || src->busy())
        return call.hresult(DDERR_SURFACEBUSY);
    if (src->m_format != m_format)
        return call.hresult(DDERR_INVALIDPIXELFORMAT);

    BlitRequest request;
    request.source = src;
    request.fill = 0;
    request.keyed = false;
    request.key = 0;
    request.clip = false;
    if (!source_rect_of(src_rect, src->bounds(), request.source_rect))
        return call.hresult(DDERR_INVALIDRECT);
    int64_t right = int64_t(x) + (request.source_rect.right - request.source_rect.left);
    int64_t bottom = int64_t(y) + (request.source_rect.bottom - request.source_rect.top);
    if (right > m_width || bottom > m_height)
        return call.hresult(DDERR_INVALIDRECT);
    request.dest = { static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(right), static_cast<LONG>(bottom) };
    if ((trans & DDBLTFAST_SRCCOLORKEY) && src->m_has_src_key) {
        request.keyed = true;
        request.key = src->m_src_key.dwColorSpaceLowValue;
    }
    return call.hresult(blit(request));
}

HRESULT Surface::Flip(LPDIRECTDRAWSURFACE target_face, DWORD flags)
{
    static const char* const name = "IDirectDrawSurface::Flip";
    rt::CallTrace call(name, Self { this }, static_cast<const void*>(target_face), flags);

    if (released())
        return call.hresult(misuse(name));
    if (m_role != Role::Front)
        return call.hresult(DDERR_NOTFLIPPABLE);
    if (flags & ~DDFLIP_WAIT)
        return call.hresult(DDERR_INVALIDPARAMS);
    Surface* target = nullptr;
    if (target_face) {
        if (HRESULT hr = check_source(name, target_face, target))
            return call.hresult(hr);
        if (target->m_front != this)
            return call.hresult(DDERR_INVALIDPARAMS);
    }
    bool lost = m_lost;
    bool busy_chain = busy();
    for (const Surface* back : m_back_buffers) {
        lost |= back->m_lost;
        busy_chain |= back->busy();
    }
    if (lost || call.fault_requested())
        return call.hresult(DDERR_SURFACELOST);
    if (busy_chain)
        return call.hresult(DDERR_SURFACEBUSY);

    // One flip per vertical blank, as the hardware takes them.
    Shared& s = shared();
    uint64_t now = rt::now_ms();
    if (now < s.flip_ready_ms && !host::current().shows_at_vertical_blank()) {
        if (!(flags & DDFLIP_WAIT))
            return call.hresult(DDERR_WASSTILLDRAWING);
        rt::wait_until_ms(s.flip_ready_ms);
        now = rt::now_ms();
    }
    // GDI may have drawn on the buffer in front (a DC made on the screen draws there), and a
    // DC still open may go on drawing on it behind the front: then it holds what it holds, not
    // what its description says.
    const rt::Display& display = rt::display();
    if (display.foreign_writes() != m_buffer.shown_writes || display.open_canvas_dcs() != 0)
        settle();
    // The memory moves between the interfaces: what others keep of any of it goes first.
    before_change();
    for (Surface* back : m_back_buffers)
        back->before_change();
    if (target) {
        swap_buffers(m_buffer, target->m_buffer);
    } else {
        // The front takes the first back buffer's memory, each takes the next one's, and the
        // last takes what was shown.
        Surface* previous = this;
        for (Surface* back : m_back_buffers) {
            swap_buffers(previous->m_buffer, back->m_buffer);
            previous = back;
        }
    }
    // The buffer now in front is watched by the screen: a fill it was promised is written,
    // where it differs from what the buffer held before; its description stays for when it
    // is drawn on behind the front again.
    show_whole();
    rt::display().note_foreign_write();
    m_buffer.shown_writes = rt::display().foreign_writes();
    s.flip_ready_ms = next_vertical_blank_ms(now);
    rt::display().set_front(m_buffer.screen_view ? nullptr : &m_buffer.canvas, m_buffer.identity);
    present();
    return call.hresult(DD_OK);
}

void Surface::turn_to_screen()
{
    before_change();
    for (Surface* back : m_back_buffers)
        back->before_change();
    for (size_t turn = 0; turn <= m_back_buffers.size() && !m_buffer.screen_view; ++turn) {
        Surface* previous = this;
        for (Surface* back : m_back_buffers) {
            swap_buffers(previous->m_buffer, back->m_buffer);
            previous = back;
        }
    }
    // The host shows the display memory as it is from now on.
    settle();
    rt::display().set_front(nullptr);
    rt::display().note_foreign_write();
}

}
