// Drawing a sprite into the back buffer: tile by tile, scaled, clipped to the screen rectangle.
#include <windows.h>
#include <ddraw.h>

#include "ddsprite.h"
#include "../display/ddholder.h"

// Positions are worked out in 64 bits, so a sprite placed far off the screen cannot
// overflow; wherever 32-bit arithmetic would not overflow the results are the same. Only
// rectangles that pass the test below reach Blt, and their edges lie within the screen
// rectangle and the tile.
typedef struct {
    LONGLONG left, top, right, bottom;
} DDRECT64;

// Truncation toward zero, as a cast does, kept inside the range a position can take.
static LONGLONG Trunc(double dValue)
{
    if (dValue != dValue)
        return 0;
    if (dValue > 1e18)
        return 1000000000000000000LL;
    if (dValue < -1e18)
        return -1000000000000000000LL;
    return (LONGLONG)dValue;
}

BOOL CDDirectDrawHolder::Draw(CDDSurfaceHolder* pHolder, int x, int y, RECT rcSource, double dScale, BOOL bColorKey)
{
    if (pHolder == NULL)
        return FALSE;
    // The overflow of a clipped edge is divided by the scale; a scale of zero or below has
    // no picture to give, so nothing is drawn.
    if (!(dScale > 0.0))
        return TRUE;

    // Before GetTiles: on a sprite's first draw an empty m_rcSource stays empty here, so that
    // call shows nothing and the next one uses the rectangle the load filled in.
    RECT rcS = rcSource;
    if (rcS.left == rcS.right)
        CopyRect(&rcS, &pHolder->m_rcSource);

    const CDDTileList& tiles = pHolder->GetTiles();
    if (tiles.GetCount() == 0)
        return FALSE;

    const RECT rcV = m_rcScreen;
    const DWORD dwFlags = bColorKey ? (DDBLT_WAIT | DDBLT_KEYSRC) : DDBLT_WAIT;

    // Every tile is examined, also when the sprite lies wholly off the screen.
    for (int i = 0; i < tiles.GetCount(); ++i) {
        const CDDSurfaceList* pTile = tiles.GetAt(i);

        // The part of the tile that is drawn, in bitmap coordinates.
        DDRECT64 rcR;
        rcR.left = pTile->m_rcTile.left > rcS.left ? pTile->m_rcTile.left : rcS.left;
        rcR.top = pTile->m_rcTile.top > rcS.top ? pTile->m_rcTile.top : rcS.top;
        rcR.right = pTile->m_rcTile.right < rcS.right ? pTile->m_rcTile.right : rcS.right;
        rcR.bottom = pTile->m_rcTile.bottom < rcS.bottom ? pTile->m_rcTile.bottom : rcS.bottom;

        // Its place in the back buffer. Right and bottom are built on the truncated left and
        // top, from the clamped size, so every tile is truncated on its own.
        DDRECT64 rcD;
        rcD.left = x + Trunc(dScale * (double)(rcR.left - rcS.left));
        rcD.top = y + Trunc(dScale * (double)(rcR.top - rcS.top));
        rcD.right = rcD.left + Trunc(dScale * (double)(rcR.right - rcR.left));
        rcD.bottom = rcD.top + Trunc(dScale * (double)(rcR.bottom - rcR.top));

        // From bitmap coordinates to the tile surface's own.
        rcR.left -= pTile->m_rcTile.left;
        rcR.right -= pTile->m_rcTile.left;
        rcR.top -= pTile->m_rcTile.top;
        rcR.bottom -= pTile->m_rcTile.top;

        // What is cut off the destination is cut off the source, divided by the scale.
        if (rcD.left < rcV.left) {
            rcR.left += Trunc((double)(rcV.left - rcD.left) / dScale);
            rcD.left = rcV.left;
        }
        if (rcD.top < rcV.top) {
            rcR.top += Trunc((double)(rcV.top - rcD.top) / dScale);
            rcD.top = rcV.top;
        }
        if (rcD.right > rcV.right) {
            rcR.right -= Trunc((double)(rcD.right - rcV.right) / dScale);
            rcD.right = rcV.right;
        }
        if (rcD.bottom > rcV.bottom) {
            rcR.bottom -= Trunc((double)(rcD.bottom - rcV.bottom) / dScale);
            rcD.bottom = rcV.bottom;
        }

        // Inclusive, so a tile cut down to nothing still reaches Blt, which then covers no
        // pixels. Right and bottom are held against 0, which is where the screen rectangle
        // starts.
        if (rcR.left > rcR.right || rcR.top > rcR.bottom || rcD.right < 0 || rcD.bottom < 0 ||
            rcD.left > rcV.right || rcD.top > rcV.bottom)
            continue;
        if (pTile->m_pSurface == NULL || m_pBackBuffer == NULL)
            continue;

        RECT rcDest = { (LONG)rcD.left, (LONG)rcD.top, (LONG)rcD.right, (LONG)rcD.bottom };
        RECT rcSrc = { (LONG)rcR.left, (LONG)rcR.top, (LONG)rcR.right, (LONG)rcR.bottom };
        // A failing tile is skipped; the others are still drawn.
        m_pBackBuffer->Blt(&rcDest, pTile->m_pSurface, &rcSrc, dwFlags, NULL);
    }
    return TRUE;
}
