// CDDirectDrawHolder: the one object through which the program reaches DirectDraw. It owns
// the DirectDraw object, the primary surface, the back buffer and the clipper, records the
// window they serve and the rectangle frames are cleared into, tiled by and clipped to, and
// lists the sprites made through it so their surfaces can go together with the device.
//
// Every interface pointer it holds is either NULL or one reference it owns; a pointer is set
// to NULL in the same step that releases it. An operation whose object is missing does
// nothing and reports failure.
#pragma once

#include <windows.h>
#include <ddraw.h>

#include "ddlist.h"

class CDDSurfaceHolder;

// Gives up the reference an interface pointer holds, if it holds one, and sets the pointer
// to NULL in the same step.
template <class TYPE>
inline void SafeRelease(TYPE*& pInterface)
{
    if (pInterface != NULL) {
        pInterface->Release();
        pInterface = NULL;
    }
}

// The whole screen, (0, 0, width, height), as GetSystemMetrics measures it now.
inline void GetScreenRect(LPRECT lprc)
{
    int cxScreen = GetSystemMetrics(SM_CXSCREEN);
    int cyScreen = GetSystemMetrics(SM_CYSCREEN);
    lprc->left = 0;
    lprc->top = 0;
    lprc->right = cxScreen;
    lprc->bottom = cyScreen;
}

class CDDirectDrawHolder {
public:
    CDDirectDrawHolder();
    virtual ~CDDirectDrawHolder();

    // Creates the DirectDraw object of the device (NULL: the primary display driver) for the
    // window, at the exclusive full-screen level until SetupMode sets the wanted one. Call it
    // only while no DirectDraw object is held. TRUE when the object and its level are there.
    BOOL Initialize(GUID* lpGUID, HWND hWnd);
    // Drops every sprite's tiles, then the clipper, the back buffer, the primary surface and
    // the DirectDraw object, in that order. The sprites stay listed and reload when drawn.
    void ReleaseAll();
    // No reference is added.
    LPDIRECTDRAW2 GetDirectDraw() { return m_pDD; }
    HWND GetHWnd() { return m_hWnd; }

    // Tears down the last set-up and builds windowed presentation (a clipped primary and an
    // off-screen back buffer of the screen's size; the size and depth are not used) or
    // full-screen presentation (the display mode and a flip chain with one back buffer).
    BOOL SetupMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBPP, BOOL bFullScreen);
    // Fills m_rcScreen of the back buffer with pixel value 0; the result of the fill.
    HRESULT ClearBackBuffer();
    // Flips (full screen) or blits the whole back buffer onto the primary (windowed).
    BOOL Present();
    // Makes the GDI surface the visible one, so that a dialog can be seen; always TRUE.
    BOOL FlipToGDI();
    // Reports every display mode of the DirectDraw object to the callback.
    HRESULT EnumModes(LPDDENUMMODESCALLBACK lpCallback, LPVOID lpContext);
    // Only stores the rectangle: safe at any time, also before Initialize.
    BOOL SetScreenRect(int nLeft, int nTop, int nRight, int nBottom);

    // Makes a sprite of the bitmap file (nothing is read yet) and lists it. The caller owns
    // it and deletes it while this holder still exists. NULL when no memory could be had.
    CDDSurfaceHolder* CreateSurfaceHolder(LPCSTR lpszFileName, RECT rcSource, COLORREF crColorKey);
    // Draws the rcSource part of the sprite (left equal to right: its whole source) with its
    // top-left corner at (x, y) of the back buffer, scaled by dScale, clipped to m_rcScreen,
    // leaving out colour-keyed pixels when bColorKey is set. FALSE when there is no sprite or
    // it has no tiles (its bitmap did not load). A scale of zero or below draws nothing.
    BOOL Draw(CDDSurfaceHolder* pHolder, int x, int y, RECT rcSource, double dScale, BOOL bColorKey);

    LPDIRECTDRAWSURFACE m_pPrimary;
    LPDIRECTDRAWSURFACE m_pBackBuffer;
    LPDIRECTDRAW2 m_pDD;
    HWND m_hWnd;
    BOOL m_bFullScreen;
    LPDIRECTDRAWCLIPPER m_pClipper;
    RECT m_rcScreen;
    CDDPtrList<CDDSurfaceHolder> m_Holders;

    CDDirectDrawHolder(const CDDirectDrawHolder&) = delete;
    CDDirectDrawHolder& operator=(const CDDirectDrawHolder&) = delete;
};

extern CDDirectDrawHolder g_DDHolder;
