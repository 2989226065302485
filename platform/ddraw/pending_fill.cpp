// Colour fills kept as promises and presents that write only what changed: the part of the
// frame path that decides which pixels need to move at all. blt.cpp moves them.
#include "ddraw/ddraw_internal.h"

#include "pixels/isa.h"

#include <algorithm>
#include <cstdint>

namespace ddraw {

namespace {

RECT bounding(const RECT& a, const RECT& b)
{
    if (rect_empty(a))
        return b;
    if (rect_empty(b))
        return a;
    return { a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
             a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom };
}

bool same_rect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT shifted(const RECT& r, int dx, int dy) { return { r.left + dx, r.top + dy, r.right + dx, r.bottom + dy }; }

// What of r lies outside hole, as at most four disjoint bands (above, below, left, right);
// returns how many.
int subtract(const RECT& r, const RECT& hole, RECT out[4])
{
    RECT cut = intersect(r, hole);
    if (rect_empty(cut)) {
        if (rect_empty(r))
            return 0;
        out[0] = r;
        return 1;
    }
    int n = 0;
    if (r.top < cut.top)
        out[n++] = { r.left, r.top, r.right, cut.top };
    if (cut.bottom < r.bottom)
        out[n++] = { r.left, cut.bottom, r.right, r.bottom };
    if (r.left < cut.left)
        out[n++] = { r.left, cut.top, cut.left, cut.bottom };
    if (cut.right < r.right)
        out[n++] = { cut.right, cut.top, r.right, cut.bottom };
    return n;
}

// Subtracting four rectangles from one leaves at most 4^4 pieces.
constexpr int kMaxPieces = 256;
static_assert(DrawnRects::kMax <= 4, "kMaxPieces holds what four holes leave");

// What of r none of the holes covers, as disjoint pieces into out (kMaxPieces); returns how many.
int uncovered(const RECT& r, const DrawnRects& holes, RECT* out)
{
    if (rect_empty(r))
        return 0;
    RECT scratch[kMaxPieces];
    RECT* from = out;
    RECT* to = scratch;
    int n = 1;
    out[0] = r;
    for (int h = 0; h < holes.count; ++h) {
        int m = 0;
        for (int i = 0; i < n; ++i)
            m += subtract(from[i], holes.rects[h], to + m);
        std::swap(from, to);
        n = m;
    }
    if (from != out)
        std::copy(from, from + n, out);
    return n;
}

bool covered(const RECT& r, const DrawnRects& drawn)
{
    for (int i = 0; i < drawn.count; ++i)
        if (contains(drawn.rects[i], r))
            return true;
    return false;
}

int64_t area_of(const RECT& r) { return int64_t(r.right - r.left) * (r.bottom - r.top); }

}

size_t Surface::bytes_of(const RECT& r) const
{
    return rect_empty(r) ? 0 : size_t(area_of(r)) * size_t(px::bytes_per_pixel(m_format));
}

uint64_t new_stamp()
{
    static uint64_t s_stamps = 0;
    return ++s_stamps;
}

void Surface::settle()
{
    Buffer::PendingFill& p = m_buffer.pending;
    if (!p.active)
        return;
    m_buffer.stamp = new_stamp();
    px::WholeWrite whole(bytes_of(p.area));
    RECT rest[kMaxPieces];
    for (int i = 0, n = uncovered(p.area, p.drawn, rest); i < n; ++i)
        m_kernels->fill(m_buffer.canvas, to_px(rest[i]), p.colour);
    rt::display().note_write(m_buffer.canvas, to_px(p.area));
    p = {};
}

void Surface::make_real(const RECT& part)
{
    Buffer::PendingFill& p = m_buffer.pending;
    DrawnRects& drawn = p.drawn;
    RECT inside = intersect(part, p.area);
    if (rect_empty(inside) || covered(inside, drawn))
        return;
    // The part becomes real memory of its own, or, when every rectangle is taken, grows the
    // one it grows least; what was promised there gets the fill's colour now.
    int slot = drawn.count;
    RECT target = inside;
    if (slot == DrawnRects::kMax) {
        int64_t best = INT64_MAX;
        for (int i = 0; i < drawn.count; ++i) {
            RECT grown = bounding(drawn.rects[i], inside);
            int64_t growth = area_of(grown) - area_of(drawn.rects[i]);
            if (growth < best) {
                best = growth;
                slot = i;
                target = grown;
            }
        }
    }
    RECT added[kMaxPieces];
    for (int i = 0, n = uncovered(target, drawn, added); i < n; ++i)
        m_kernels->fill(m_buffer.canvas, to_px(added[i]), p.colour);
    rt::display().note_write(m_buffer.canvas, to_px(target));
    drawn.rects[slot] = target;
    if (slot == drawn.count)
        ++drawn.count;
}

// An unstretched copy from a source with a pending fill: the real parts are copied, the
// promised ones filled straight into this surface, so the source's fill is never written.
void Surface::copy_from(const RECT& part, const Surface& src, const RECT& from, const uint32_t* key)
{
    const Buffer::PendingFill& p = src.m_buffer.pending;
    const px::Canvas& dst = m_buffer.canvas;
    int dx = part.left - from.left;
    int dy = part.top - from.top;
    // Overlapping real rectangles are copied twice over the same pixels, with the same result.
    auto copy = [&](const RECT& r) {
        if (rect_empty(r))
            return;
        if (key)
            m_kernels->copy_keyed(dst, r.left + dx, r.top + dy, src.m_buffer.canvas, to_px(r), *key);
        else
            m_kernels->copy(dst, r.left + dx, r.top + dy, src.m_buffer.canvas, to_px(r));
    };
    RECT outside[4];
    for (int i = 0, n = subtract(from, p.area, outside); i < n; ++i)
        copy(outside[i]);
    RECT promised = intersect(from, p.area);
    if (rect_empty(promised))
        return;
    for (int i = 0; i < p.drawn.count; ++i)
        copy(intersect(promised, p.drawn.rects[i]));
    uint32_t mask = px::color_mask(m_format);
    if (key && (p.colour & mask) == (*key & mask))
        return; // the fill's colour is the key: nothing of it shows
    RECT pieces[kMaxPieces];
    for (int i = 0, n = uncovered(promised, p.drawn, pieces); i < n; ++i)
        m_kernels->fill(dst, to_px(shifted(pieces[i], dx, dy)), p.colour);
}

bool Surface::repeats_shown(const RECT& d, const Surface& src, const RECT& s) const
{
    const Shown& shown = m_shown;
    const Buffer::PendingFill& p = src.m_buffer.pending;
    const rt::Display& display = rt::display();
    if (!shown.valid || shown.foreign_writes != display.foreign_writes() || display.open_canvas_dcs() != 0)
        return false;
    if (shown.source != &src || shown.source_stamp != src.m_buffer.stamp || shown.colour != p.colour)
        return false;
    if (!same_rect(shown.dest, d) || !same_rect(shown.source_rect, s) || !same_rect(shown.area, p.area))
        return false;
    if (shown.clip.size() != m_clip.size())
        return false;
    for (size_t i = 0; i < m_clip.size(); ++i)
        if (!same_rect(shown.clip[i], m_clip[i]))
            return false;
    return true;
}

void Surface::remember_shown(const RECT& d, const Surface& src, const RECT& s)
{
    const Buffer::PendingFill& p = src.m_buffer.pending;
    m_shown.valid = true;
    m_shown.foreign_writes = rt::display().foreign_writes();
    m_shown.source = &src;
    m_shown.source_stamp = src.m_buffer.stamp;
    m_shown.dest = d;
    m_shown.source_rect = s;
    m_shown.colour = p.colour;
    m_shown.area = p.area;
    m_shown.drawn = p.drawn;
    m_shown.clip = m_clip; // keeps its capacity: no allocation once the clip list has settled
}

// Everywhere else the screen already holds what this copy would write there.
void Surface::write_changes(const RECT& d, const Surface& src, const RECT& s)
{
    int dx = d.left - s.left;
    int dy = d.top - s.top;
    // What was drawn then and what is drawn now; a sprite that stayed in place is one entry.
    RECT changed[2 * DrawnRects::kMax];
    int count = 0;
    const DrawnRects* lists[2] = { &m_shown.drawn, &src.m_buffer.pending.drawn };
    for (const DrawnRects* drawn : lists)
        for (int i = 0; i < drawn->count; ++i) {
            const RECT& r = drawn->rects[i];
            bool seen = false;
            for (int j = 0; j < count && !seen; ++j)
                seen = same_rect(changed[j], r);
            if (!seen)
                changed[count++] = r;
        }
    for (const RECT& clip : m_clip) {
        RECT part = intersect(intersect(clip, bounds()), d);
        if (rect_empty(part))
            continue;
        RECT from = shifted(part, -dx, -dy);
        for (int j = 0; j < count; ++j) {
            RECT r = intersect(from, changed[j]);
            if (!rect_empty(r)) {
                copy_from(shifted(r, dx, dy), src, r, nullptr);
                rt::display().note_write(m_buffer.canvas, to_px(shifted(r, dx, dy)));
            }
        }
    }
}

}
