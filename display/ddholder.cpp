// The device holder's life: construction, device creation and release.
#include <windows.h>
#include <ddraw.h>

#include "ddholder.h"
#include "../sprites/ddsprite.h"

CDDirectDrawHolder g_DDHolder;

CDDirectDrawHolder::CDDirectDrawHolder()
    : m_pPrimary(NULL), m_pBackBuffer(NULL), m_pDD(NULL), m_hWnd(NULL), m_bFullScreen(FALSE), m_pClipper(NULL)
{
    m_rcScreen.left = 0;
    m_rcScreen.top = 0;
    m_rcScreen.right = 0;
    m_rcScreen.bottom = 0;
}

CDDirectDrawHolder::~CDDirectDrawHolder()
{
    // The sprites belong to whoever made them and may already be gone at process exit, so
    // they are forgotten before anything is released.
    m_Holders.RemoveAll();
    if (m_pDD != NULL)
        ReleaseAll();
    m_Holders.FreeStorage();
}

BOOL CDDirectDrawHolder::Initialize(GUID* lpGUID, HWND hWnd)
{
    LPDIRECTDRAW pDD = NULL;
    if (FAILED(DirectDrawCreate(lpGUID, &pDD, NULL)) || pDD == NULL)
        return FALSE;

    // Only the IDirectDraw2 interface is kept; the first one goes whatever the answer.
    LPDIRECTDRAW2 pDD2 = NULL;
    BOOL bOk = SUCCEEDED(pDD->QueryInterface(IID_IDirectDraw2, (LPVOID*)&pDD2)) && pDD2 != NULL;
    m_pDD = bOk ? pDD2 : NULL;
    pDD->Release();

    m_hWnd = hWnd;
    if (m_pDD != NULL) {
        if (FAILED(m_pDD->SetCooperativeLevel(hWnd, DDSCL_EXCLUSIVE | DDSCL_NOWINDOWCHANGES | DDSCL_FULLSCREEN))) {
            SafeRelease(m_pDD);
            bOk = FALSE;
        }
    }

    GetScreenRect(&m_rcScreen);
    return bOk;
}

void CDDirectDrawHolder::ReleaseAll()
{
    // Surfaces go before the object that made them: the sprites' tiles first, then the
    // clipper, the back buffer and the primary, and the DirectDraw object last.
    for (int i = 0; i < m_Holders.GetCount(); ++i)
        m_Holders.GetAt(i)->ReleaseTiles();
    SafeRelease(m_pClipper);
    SafeRelease(m_pBackBuffer);
    SafeRelease(m_pPrimary);
    SafeRelease(m_pDD);
}
