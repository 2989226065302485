// Rectangle arithmetic. Right and bottom are exclusive; a rectangle with no area is empty.
// Null pointers make every call fail (IsRectEmpty answers TRUE: nothing is empty).
#include "runtime/rt.h"

#include <windows.h>

#include <algorithm>

namespace {

// An inverted rectangle counts as empty too: {5,0,3,9} has right 3 below left 5. One pixel of
// width and height is enough not to be empty.
bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}

BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom)
{
    rt::CallTrace call("SetRect", static_cast<const void*>(rect), left, top, right, bottom);

    if (!rect)
        return call.result(FALSE);
    *rect = { left, top, right, bottom };
    return call.result(TRUE);
}

BOOL WINAPI SetRectEmpty(LPRECT rect)
{
    rt::CallTrace call("SetRectEmpty", static_cast<const void*>(rect));

    if (!rect)
        return call.result(FALSE);
    *rect = {};
    return call.result(TRUE);
}

BOOL WINAPI CopyRect(LPRECT dst, const RECT* src)
{
    rt::CallTrace call("CopyRect", static_cast<const void*>(dst), src);

    if (!dst || !src)
        return call.result(FALSE);
    *dst = *src;
    return call.result(TRUE);
}

BOOL WINAPI IsRectEmpty(const RECT* rect)
{
    rt::CallTrace call("IsRectEmpty", rect);
    // The null test comes first, so empty() is not handed a null rectangle.
    return call.result(!rect || empty(*rect) ? TRUE : FALSE);
}

BOOL WINAPI PtInRect(const RECT* rect, POINT point)
{
    rt::CallTrace call("PtInRect", rect, point);

    if (!rect)
        return call.result(FALSE);
    // Left and top belong to the rectangle, right and bottom do not: in {0,0,10,10} the point
    // (0,0) is inside and (10,5) is outside. Two rectangles sharing an edge therefore never both
    // claim a point.
    bool inside = point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
    return call.result(inside ? TRUE : FALSE);
}

BOOL WINAPI IntersectRect(LPRECT dst, const RECT* a, const RECT* b)
{
    rt::CallTrace call("IntersectRect", static_cast<const void*>(dst), a, b);

    if (!dst || !a || !b)
        return call.result(FALSE);
    // Worked out in a local before dst is written, so dst may be the same rectangle as a or b.
    // {0,0,10,10} and {5,5,20,20} give {5,5,10,10}.
    RECT r { std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
             std::min(a->bottom, b->bottom) };
    // Rectangles that only touch do not intersect: {0,0,10,10} and {10,0,20,10} give left 10 and
    // right 10, so dst is zeroed instead of keeping those edges.
    if (empty(*a) || empty(*b) || empty(r)) {
        *dst = {};
        return call.result(FALSE);
    }
    *dst = r;
    return call.result(TRUE);
}

BOOL WINAPI UnionRect(LPRECT dst, const RECT* a, const RECT* b)
{
    rt::CallTrace call("UnionRect", static_cast<const void*>(dst), a, b);

    if (!dst || !a || !b)
        return call.result(FALSE);
    // An empty rectangle adds nothing to the union.
    if (empty(*a) && empty(*b)) {
        *dst = {};
        return call.result(FALSE);
    }
    // The coordinates of an empty rectangle must not stretch the result: {0,0,0,0} with
    // {5,5,10,10} gives {5,5,10,10}, not {0,0,10,10}.
    if (empty(*a)) {
        *dst = *b;
    } else if (empty(*b)) {
        *dst = *a;
    } else {
        *dst = { std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                 std::max(a->bottom, b->bottom) };
    }
    return call.result(TRUE);
}

BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy)
{
    rt::CallTrace call("OffsetRect", static_cast<const void*>(rect), dx, dy);

    if (!rect)
        return call.result(FALSE);
    // Both edges of each axis move by the same amount, which keeps the size.
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return call.result(TRUE);
}

BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy)
{
    rt::CallTrace call("InflateRect", static_cast<const void*>(rect), dx, dy);

    if (!rect)
        return call.result(FALSE);
    // Every edge moves, so the width changes by twice dx. Negative amounts shrink without a clamp:
    // {10,10,20,20} by -6 becomes {16,16,14,14}, which empty() reports as empty, and the call
    // still succeeds.
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return call.result(TRUE);
}

BOOL WINAPI EqualRect(const RECT* a, const RECT* b)
{
    rt::CallTrace call("EqualRect", a, b);

    if (!a || !b)
        return call.result(FALSE);
    // Coordinates alone decide: {0,0,0,0} and {5,5,5,5} are both empty but not equal.
    bool equal = a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
    return call.result(equal ? TRUE : FALSE);
}
