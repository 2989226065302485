// Windowed and full-screen set-up, and the per-frame clear and present.
//
// The DirectDraw records carry their own size in dwSize. On 32-bit Windows DDSURFACEDESC is
// 108 bytes and DDBLTFX 100; built for 64 bits their pointer members make them larger, and
// DirectDraw checks dwSize against the record it expects, so dwSize is always sizeof().
#include <windows.h>
#include <ddraw.h>

#include "ddholder.h"

BOOL CDDirectDrawHolder::SetupMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBPP, BOOL bFullScreen)
{
    // Present follows the request even when the set-up below fails.
    m_bFullScreen = bFullScreen;

    SafeRelease(m_pClipper);
    SafeRelease(m_pBackBuffer);
    SafeRelease(m_pPrimary);
    if (m_pDD == NULL)
        return FALSE;

    DWORD dwLevel = bFullScreen ? (DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN) : DDSCL_NORMAL;
    if (FAILED(m_pDD->SetCooperativeLevel(m_hWnd, dwLevel))) {
        SafeRelease(m_pDD);
        return FALSE;
    }

    DDSURFACEDESC ddsd;
    ZeroMemory(&ddsd, sizeof(ddsd));
    ddsd.dwSize = sizeof(ddsd);

    if (bFullScreen) {
        // A mode the display refuses leaves the current one, which serves as well.
        m_pDD->SetDisplayMode(dwWidth, dwHeight, dwBPP, 0, 0);

        ddsd.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        ddsd.dwBackBufferCount = 1;
        ddsd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        if (FAILED(m_pDD->CreateSurface(&ddsd, &m_pPrimary, NULL))) {
            m_pPrimary = NULL;
            MessageBoxA(m_hWnd, "!CreateSurface", "CDDirectDrawHolderVilla", MB_OK);
            return FALSE;
        }

        DDSCAPS ddscaps;
        ddscaps.dwCaps = DDSCAPS_BACKBUFFER;
        if (FAILED(m_pPrimary->GetAttachedSurface(&ddscaps, &m_pBackBuffer)))
            m_pBackBuffer = NULL;

        // Measured after the mode change, so this is the new mode's size.
        GetScreenRect(&m_rcScreen);
        return TRUE;
    }

    ddsd.dwFlags = DDSD_CAPS;
    ddsd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (FAILED(m_pDD->CreateSurface(&ddsd, &m_pPrimary, NULL))) {
        m_pPrimary = NULL;
        MessageBoxA(m_hWnd, "!CreateSurface \xED Glugga", "CDDirectDrawHolderVilla", MB_OK);
        return FALSE;
    }

    // The back buffer takes the primary's size and, as no pixel format is asked for, the
    // display's format, so a frame is presented one to one.
    m_pPrimary->GetSurfaceDesc(&ddsd);
    ddsd.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    ddsd.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    if (FAILED(m_pDD->CreateSurface(&ddsd, &m_pBackBuffer, NULL))) {
        m_pBackBuffer = NULL;
        return FALSE;
    }

    GetWindowRect(m_hWnd, &m_rcScreen);

    if (FAILED(m_pDD->CreateClipper(0, &m_pClipper, NULL))) {
        m_pClipper = NULL;
        return FALSE;
    }
    m_pClipper->SetHWnd(0, m_hWnd);
    m_pPrimary->SetClipper(m_pClipper);

    // SetClipper gave the primary a reference of its own, so the holder gives up the one
    // CreateClipper gave it: the clipper then lives exactly as long as the primary, and
    // ReleaseAll and the next set-up find m_pClipper NULL and release it nowhere else.
    SafeRelease(m_pClipper);
    return TRUE;
}

HRESULT CDDirectDrawHolder::ClearBackBuffer()
{
    if (m_pBackBuffer == NULL)
        return DDERR_INVALIDOBJECT;

    DDBLTFX ddbltfx;
    ZeroMemory(&ddbltfx, sizeof(ddbltfx));
    ddbltfx.dwSize = sizeof(ddbltfx);
    // In windowed presentation the window's screen rectangle is used as a rectangle of the
    // screen-sized back buffer: the part that lies under the window.
    RECT rcFill = m_rcScreen;
    return m_pBackBuffer->Blt(&rcFill, NULL, NULL, DDBLT_COLORFILL | DDBLT_WAIT, &ddbltfx);
}

BOOL CDDirectDrawHolder::Present()
{
    if (m_pPrimary == NULL)
        return FALSE;
    if (m_bFullScreen)
        return SUCCEEDED(m_pPrimary->Flip(NULL, DDFLIP_WAIT)) ? TRUE : FALSE;
    if (m_pBackBuffer == NULL)
        return FALSE;
    // The clipper on the primary keeps the copy inside the window.
    return SUCCEEDED(m_pPrimary->Blt(NULL, m_pBackBuffer, NULL, DDBLT_WAIT, NULL)) ? TRUE : FALSE;
}

BOOL CDDirectDrawHolder::FlipToGDI()
{
    if (m_pDD != NULL)
        m_pDD->FlipToGDISurface();
    return TRUE;
}

HRESULT CDDirectDrawHolder::EnumModes(LPDDENUMMODESCALLBACK lpCallback, LPVOID lpContext)
{
    if (m_pDD == NULL)
        return DDERR_NOTINITIALIZED;
    return m_pDD->EnumDisplayModes(0, NULL, lpContext, lpCallback);
}

BOOL CDDirectDrawHolder::SetScreenRect(int nLeft, int nTop, int nRight, int nBottom)
{
    return SetRect(&m_rcScreen, nLeft, nTop, nRight, nBottom);
}
