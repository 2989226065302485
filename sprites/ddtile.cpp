// Tile surfaces: made, filled from the bitmap through GDI, and keyed in their own format.
#include <windows.h>
#include <ddraw.h>

#include "ddsprite.h"
#include "../display/ddholder.h"

// dwSize is sizeof(DDSURFACEDESC): 108 bytes on 32-bit Windows, more where pointers are 64
// bits, and DirectDraw takes the record only with the size it expects.

LPDIRECTDRAWSURFACE CDDSurfaceHolder::CreateTileSurface(HDC hdc, RECT rcTile)
{
    DDSURFACEDESC ddsd;
    ZeroMemory(&ddsd, sizeof(ddsd));
    ddsd.dwSize = sizeof(ddsd);
    ddsd.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    ddsd.dwWidth = rcTile.right - rcTile.left;
    ddsd.dwHeight = rcTile.bottom - rcTile.top;
    ddsd.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;

    LPDIRECTDRAW2 pDD = m_pOwner != NULL ? m_pOwner->GetDirectDraw() : NULL;
    if (pDD == NULL)
        return NULL;
    LPDIRECTDRAWSURFACE pSurface = NULL;
    if (FAILED(pDD->CreateSurface(&ddsd, &pSurface, NULL)) || pSurface == NULL)
        return NULL;

    pSurface->Restore();

    // When GetDC fails the copy has no destination and the surface keeps what it held; it is
    // still keyed and used.
    HDC hdcSurface = NULL;
    pSurface->GetDC(&hdcSurface);
    BitBlt(hdcSurface, 0, 0, rcTile.right - rcTile.left, rcTile.bottom - rcTile.top, hdc, rcTile.left, rcTile.top,
           SRCCOPY);
    pSurface->ReleaseDC(hdcSurface);

    if (m_crColorKey != CLR_INVALID) {
        // One colour, not a range: the key is matched on this surface, in its own format.
        DDCOLORKEY ddck;
        ddck.dwColorSpaceLowValue = ColorMatch(pSurface, m_crColorKey);
        ddck.dwColorSpaceHighValue = ddck.dwColorSpaceLowValue;
        pSurface->SetColorKey(DDCKEY_SRCBLT, &ddck);
    }
    return pSurface;
}

DWORD CDDSurfaceHolder::ColorMatch(LPDIRECTDRAWSURFACE pSurface, COLORREF cr)
{
    if (pSurface == NULL)
        return CLR_INVALID;

    // GDI knows how a colour maps into the surface's format (its masks, or for 8 bits the
    // palette index it picks), so it writes the colour and the raw bits are read back.
    HDC hdc = NULL;
    COLORREF crSaved = CLR_INVALID;
    BOOL bWritten = FALSE;
    if (cr != CLR_INVALID && pSurface->GetDC(&hdc) == DD_OK) {
        crSaved = GetPixel(hdc, 0, 0);
        SetPixel(hdc, 0, 0, cr);
        pSurface->ReleaseDC(hdc);
        bWritten = TRUE;
    }

    DWORD dwResult = CLR_INVALID;
    DDSURFACEDESC ddsd;
    ZeroMemory(&ddsd, sizeof(ddsd));
    ddsd.dwSize = sizeof(ddsd);
    if (pSurface->Lock(NULL, &ddsd, DDLOCK_WAIT, NULL) == DD_OK) {
        // Surface rows are at least 4 bytes, so the first 32-bit word is inside the surface.
        DWORD dwWord = CLR_INVALID;
        if (ddsd.lpSurface != NULL)
            CopyMemory(&dwWord, ddsd.lpSurface, sizeof(dwWord));
        pSurface->Unlock(NULL);
        DWORD dwBits = ddsd.ddpfPixelFormat.dwRGBBitCount;
        dwResult = ddsd.lpSurface == NULL ? CLR_INVALID : dwBits < 32 ? dwWord & ((1u << dwBits) - 1) : dwWord;
    }

    if (bWritten && pSurface->GetDC(&hdc) == DD_OK) {
        SetPixel(hdc, 0, 0, crSaved);
        pSurface->ReleaseDC(hdc);
    }
    return dwResult;
}
