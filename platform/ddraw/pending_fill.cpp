// Colour fills kept as promises, the blits drawn over them kept as calls, and presents that
// write only what changed: the part of the frame path that decides which pixels need to move
// at all. blt.cpp moves them.
#include "ddraw/ddraw_internal.h"

#include "pixels/isa.h"

#include <algorithm>
#include <cassert>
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

bool same_blit(const KeptBlit& a, const KeptBlit& b)
{
    return a.source == b.source && a.source_stamp == b.source_stamp && same_rect(a.dest, b.dest)
        && same_rect(a.part, b.part) && same_rect(a.source_rect, b.source_rect) && a.keyed == b.keyed
        && (!a.keyed || a.key == b.key);
}

bool same_blits(const std::vector<KeptBlit>& a, const std::vector<KeptBlit>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!same_blit(a[i], b[i]))
            return false;
    return true;
}

// Adds r to the damage, merging it with a rectangle it overlaps or lies close to (when their
// bounding box is no larger than the two), or when all are taken, with the one it grows least.
void add_damage(Damage& damage, RECT r)
{
    if (rect_empty(r))
        return;
    for (;;) {
        int merge = -1;
        for (int i = 0; i < damage.count && merge < 0; ++i) {
            const RECT& d = damage.rects[i];
            if (area_of(bounding(d, r)) <= area_of(d) + area_of(r) || !rect_empty(intersect(d, r)))
                merge = i;
        }
        if (merge < 0 && damage.count == Damage::kMax) {
            int64_t best = INT64_MAX;
            for (int i = 0; i < damage.count; ++i) {
                int64_t growth = area_of(bounding(damage.rects[i], r)) - area_of(damage.rects[i]);
                if (growth < best) {
                    best = growth;
                    merge = i;
                }
            }
        }
        if (merge < 0) {
            damage.rects[damage.count++] = r;
            return;
        }
        // The merged rectangle may now reach others: take it out and add it again.
        r = bounding(damage.rects[merge], r);
        damage.rects[merge] = damage.rects[--damage.count];
    }
}

}

void damage_between(const std::vector<KeptBlit>& a, const std::vector<KeptBlit>& b, Damage& out)
{
    out.count = 0;
    for (size_t i = 0; i < a.size() || i < b.size(); ++i) {
        if (i < a.size() && i < b.size() && same_blit(a[i], b[i]))
            continue;
        if (i < a.size())
            add_damage(out, a[i].part);
        if (i < b.size())
            add_damage(out, b[i].part);
    }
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

void Surface::start_fill(uint32_t colour, const RECT& area)
{
    Buffer::PendingFill& p = m_buffer.pending;
    if (p.active && p.tracked && p.colour == colour && same_rect(p.area, area)) {
        // The same background again: the memory keeps what it holds, and the blits that
        // follow are held against what it holds.
        p.blits.clear();
        return;
    }
    if (p.active && !contains(area, p.area))
        settle();
    p.active = true;
    p.colour = colour;
    p.area = area;
    p.drawn = {};
    p.tracked = true;
    p.blits.clear(); // clear, not assign: the lists keep their memory from frame to frame
    p.written.clear();
}

void Surface::settle()
{
    Buffer::PendingFill& p = m_buffer.pending;
    if (!p.active)
        return;
    realize();
    m_buffer.stamp = new_stamp();
    px::WholeWrite whole(bytes_of(p.area));
    RECT rest[kMaxPieces];
    for (int i = 0, n = uncovered(p.area, p.drawn, rest); i < n; ++i)
        m_kernels->fill(m_buffer.canvas, to_px(rest[i]), p.colour);
    rt::display().note_write(m_buffer.canvas, to_px(p.area));
    p.active = false;
    p.tracked = false;
    p.drawn = {};
    p.blits.clear();
    p.written.clear();
}

void Surface::show_whole()
{
    Buffer::PendingFill& p = m_buffer.pending;
    if (!p.active)
        return;
    realize();
    RECT rest[kMaxPieces];
    for (int i = 0, n = uncovered(p.area, p.drawn, rest); i < n; ++i)
        m_kernels->fill(m_buffer.canvas, to_px(rest[i]), p.colour);
    rt::display().note_write(m_buffer.canvas, to_px(p.area));
    p.drawn = {};
    p.drawn.rects[0] = p.area;
    p.drawn.count = 1;
}

void Surface::realize()
{
    Buffer::PendingFill& p = m_buffer.pending;
    if (!p.tracked || same_blits(p.written, p.blits))
        return;
    Damage damage;
    damage_between(p.written, p.blits, damage);
    for (int d = 0; d < damage.count; ++d) {
        const RECT& r = damage.rects[d];
        // Memory real all over (a buffer that has been in front) is painted whole: the fill
        // too, where no opaque blit hides it.
        if (covered(r, p.drawn)) {
            paint(m_buffer.canvas, r, 0, 0, true);
            continue;
        }
        // Real memory there holds the blits written before; the rest gets the fill as it
        // becomes real. Then the blits drawn now go over it.
        for (int i = 0; i < p.drawn.count; ++i) {
            RECT old = intersect(r, p.drawn.rects[i]);
            if (!rect_empty(old))
                m_kernels->fill(m_buffer.canvas, to_px(old), p.colour);
        }
        make_real(r);
        paint(m_buffer.canvas, r, 0, 0, false);
    }
    p.written = p.blits; // keeps its memory once grown
}

void Surface::untrack()
{
    Buffer::PendingFill& p = m_buffer.pending;
    if (!p.tracked)
        return;
    realize();
    p.tracked = false;
    p.blits.clear();
    p.written.clear();
}

bool Surface::keep_blit(const BlitRequest& request, const RECT& part)
{
    Buffer::PendingFill& p = m_buffer.pending;
    const Surface* src = request.source;
    // Only a source whose every change is seen first (before_change) can be drawn from later.
    if (!p.tracked || !src || src == this || src->m_buffer.pending.active || src->m_buffer.screen_view
        || m_clip.size() != 1 || !contains(p.area, part) || p.blits.size() >= kMaxKeptBlits)
        return false;
    if (rect_empty(part))
        return true;
    if (!m_describes) {
        shared().describers.push_back(this);
        m_describes = true;
    }
    KeptBlit& blit = p.blits.emplace_back();
    blit.source = request.source;
    blit.source_stamp = src->m_buffer.stamp;
    blit.dest = request.dest;
    blit.part = part;
    blit.source_rect = request.source_rect;
    blit.keyed = request.keyed;
    blit.key = request.keyed ? request.key & px::color_mask(m_format) : 0;
    return true;
}

void Surface::paint(const px::Canvas& dst, const RECT& piece, int dx, int dy, bool fill) const
{
    // An unkeyed blit, stretched or not, writes every pixel of its part: there the fill and
    // the blits before it never show. The last one that reaches into the piece hides the most
    // work on top of a frame's background.
    const std::vector<KeptBlit>& blits = m_buffer.pending.blits;
    for (size_t i = blits.size(); i-- > 0;) {
        if (blits[i].keyed)
            continue;
        RECT hidden = intersect(blits[i].part, piece);
        if (rect_empty(hidden))
            continue;
        RECT around[4];
        for (int k = 0, n = subtract(piece, hidden, around); k < n; ++k)
            paint_from(dst, around[k], dx, dy, fill, 0);
        paint_from(dst, hidden, dx, dy, false, i);
        return;
    }
    paint_from(dst, piece, dx, dy, fill, 0);
}

void Surface::paint_from(const px::Canvas& dst, const RECT& piece, int dx, int dy, bool fill, size_t first) const
{
    const Buffer::PendingFill& p = m_buffer.pending;
    rt::display().note_write(dst, to_px(shifted(piece, dx, dy)));
    if (fill)
        m_kernels->fill(dst, to_px(shifted(piece, dx, dy)), p.colour);
    for (size_t i = first; i < p.blits.size(); ++i) {
        const KeptBlit& blit = p.blits[i];
        RECT r = intersect(blit.part, piece);
        if (rect_empty(r))
            continue;
        const Surface& src = *blit.source;
        assert(src.m_buffer.stamp == blit.source_stamp && "a kept blit's source changed unseen");
        const RECT& d = blit.dest;
        const RECT& s = blit.source_rect;
        if (s.right - s.left == d.right - d.left && s.bottom - s.top == d.bottom - d.top) {
            px::Rect from = to_px(shifted(r, s.left - d.left, s.top - d.top));
            if (blit.keyed)
                src.copy_keyed_from(dst, r.left + dx, r.top + dy, from, blit.key);
            else
                m_kernels->copy(dst, r.left + dx, r.top + dy, src.m_buffer.canvas, from);
        } else {
            src.stretch_from(dst, shifted(d, dx, dy), shifted(r, dx, dy), s, blit.keyed ? &blit.key : nullptr);
        }
    }
}

void Surface::before_change()
{
    // By index: writing out what a reader kept never adds or removes describers.
    std::vector<Surface*>& describers = shared().describers;
    for (size_t i = 0; i < describers.size(); ++i) {
        Surface* reader = describers[i];
        if (reader == this || !reader->m_buffer.pending.tracked)
            continue;
        for (const KeptBlit& blit : reader->m_buffer.pending.blits)
            if (blit.source == this) {
                reader->untrack();
                break;
            }
    }
    // Last: writing out what the readers kept may have made the runs again, of the memory
    // as it is before the change.
    m_runs.clear();
}

// The runs are made of the memory, so only a surface whose memory is all real has them.
void Surface::copy_keyed_from(const px::Canvas& dst, int dx, int dy, const px::Rect& from, uint32_t key) const
{
    if (runs_for(dst, key))
        m_runs.copy(dst, dx, dy, m_buffer.canvas, from);
    else
        m_kernels->copy_keyed(dst, dx, dy, m_buffer.canvas, from, key);
}

void Surface::stretch_from(const px::Canvas& dst, const RECT& d, const RECT& part, const RECT& s,
                           const uint32_t* key) const
{
    if (key && runs_for(dst, *key))
        m_runs.stretch_part(dst, to_px(d), to_px(part), m_buffer.canvas, to_px(s));
    else
        m_kernels->stretch_part(dst, to_px(d), to_px(part), m_buffer.canvas, to_px(s), key);
}

bool Surface::runs_for(const px::Canvas& dst, uint32_t key) const
{
    uint32_t mask = px::color_mask(m_format);
    if (!m_has_src_key || (key & mask) != (m_src_key.dwColorSpaceLowValue & mask) || m_buffer.pending.active
        || m_buffer.screen_view || dst.bits == m_buffer.canvas.bits)
        return false;
    if (!m_runs.usable(m_buffer.canvas, key))
        m_runs.build(m_buffer.canvas, key);
    return true;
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
            src.copy_keyed_from(dst, r.left + dx, r.top + dy, to_px(r), *key);
        else
            m_kernels->copy(dst, r.left + dx, r.top + dy, src.m_buffer.canvas, to_px(r));
    };
    RECT outside[4];
    for (int i = 0, n = subtract(from, p.area, outside); i < n; ++i)
        copy(outside[i]);
    RECT promised = intersect(from, p.area);
    if (rect_empty(promised))
        return;
    if (p.tracked && !key) {
        src.paint(dst, promised, dx, dy, true);
        return;
    }
    // Keyed, the source's memory has been realized: its real rectangles hold the blits.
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
    if (!shown.valid || !p.tracked || shown.foreign_writes != display.foreign_writes()
        || display.open_canvas_dcs() != 0)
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

void Surface::remember_shown(const RECT& d, const Surface& src, const RECT& s, bool repeated)
{
    const Buffer::PendingFill& p = src.m_buffer.pending;
    m_shown.valid = true;
    m_shown.foreign_writes = rt::display().foreign_writes();
    m_shown.blits = p.blits;
    // A present that repeated the last one found all else as it was.
    if (repeated)
        return;
    m_shown.source = &src;
    m_shown.source_stamp = src.m_buffer.stamp;
    m_shown.dest = d;
    m_shown.source_rect = s;
    m_shown.colour = p.colour;
    m_shown.area = p.area;
    m_shown.clip = m_clip; // keeps its capacity: no allocation once the clip list has settled
}

// Everywhere else the screen already holds what this copy would write there.
void Surface::write_changes(const RECT& d, const Surface& src, const RECT& s)
{
    int dx = d.left - s.left;
    int dy = d.top - s.top;
    Damage damage;
    damage_between(m_shown.blits, src.m_buffer.pending.blits, damage);
    for (const RECT& clip : m_clip) {
        RECT part = intersect(intersect(clip, bounds()), d);
        if (rect_empty(part))
            continue;
        RECT from = shifted(part, -dx, -dy);
        for (int j = 0; j < damage.count; ++j) {
            RECT r = intersect(from, damage.rects[j]);
            if (rect_empty(r))
                continue;
            // One rectangle for the host, however paint cuts it up.
            rt::display().note_write(m_buffer.canvas, to_px(shifted(r, dx, dy)));
            src.paint(m_buffer.canvas, r, dx, dy, true);
        }
    }
}

void Surface::stop_describing()
{
    untrack();
    if (!m_describes)
        return;
    std::vector<Surface*>& describers = shared().describers;
    describers.erase(std::find(describers.begin(), describers.end(), this));
    m_describes = false;
}

}
