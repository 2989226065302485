// Sprites and their tiles: creation through the device holder, lazy loading and tiling.
#include <windows.h>
#include <ddraw.h>

#include <new>

#include "ddsprite.h"
#include "../display/ddholder.h"

CDDSurfaceList::CDDSurfaceList(LPDIRECTDRAWSURFACE pSurface, const RECT& rcTile)
    : m_pSurface(pSurface), m_rcTile(rcTile)
{
}

CDDSurfaceList::~CDDSurfaceList()
{
    SafeRelease(m_pSurface);
}

CDDSurfaceHolder* CDDirectDrawHolder::CreateSurfaceHolder(LPCSTR lpszFileName, RECT rcSource, COLORREF crColorKey)
{
    CDDSurfaceHolder* pHolder = new (std::nothrow) CDDSurfaceHolder(this);
    if (pHolder == NULL)
        return NULL;
    pHolder->Setup(lpszFileName, rcSource, crColorKey);
    // A sprite that is not listed would keep its surfaces past ReleaseAll and so outlive
    // the DirectDraw object that made them; without room in the list there is no sprite.
    if (!m_Holders.Append(pHolder)) {
        delete pHolder;
        return NULL;
    }
    return pHolder;
}

CDDSurfaceHolder::CDDSurfaceHolder(CDDirectDrawHolder* pOwner)
    : m_crColorKey(0), m_pOwner(pOwner)
{
    m_szFileName[0] = '\0';
    m_rcSource.left = 0;
    m_rcSource.top = 0;
    m_rcSource.right = 0;
    m_rcSource.bottom = 0;
}

CDDSurfaceHolder::~CDDSurfaceHolder()
{
    if (m_pOwner != NULL)
        m_pOwner->m_Holders.RemoveAt(m_pOwner->m_Holders.Find(this));
    ReleaseTiles();
    m_Tiles.FreeStorage();
}

BOOL CDDSurfaceHolder::Setup(LPCSTR lpszFileName, RECT rcSource, COLORREF crColorKey)
{
    SetRect(&m_rcSource, rcSource.left, rcSource.top, rcSource.right, rcSource.bottom);

    // A longer name is cut rather than refused: the field holds MAX_PATH - 1 characters and
    // its NUL, and is never written past them.
    int nLength = 0;
    if (lpszFileName != NULL)
        while (nLength < MAX_PATH - 1 && lpszFileName[nLength] != '\0') {
            m_szFileName[nLength] = lpszFileName[nLength];
            ++nLength;
        }
    m_szFileName[nLength] = '\0';

    m_crColorKey = crColorKey;
    return TRUE;
}

const CDDTileList& CDDSurfaceHolder::GetTiles()
{
    if (m_Tiles.GetCount() == 0) {
        Load();
        return m_Tiles;
    }

    // Only the first tile is asked: the tiles are made together and lost together.
    LPDIRECTDRAWSURFACE pFirst = m_Tiles.GetAt(0)->m_pSurface;
    if (pFirst == NULL) {
        // Its surface could not be made. There is nothing to ask IsLost of; a reload is
        // worth trying only once the owner has a DirectDraw object to make surfaces with
        // again, so a sprite does not re-read its file on every frame while there is none.
        if (m_pOwner != NULL && m_pOwner->GetDirectDraw() != NULL)
            Load();
    } else if (pFirst->IsLost() == DDERR_SURFACELOST) {
        Load();
    }
    return m_Tiles;
}

// Tile edges are worked out in 64 bits, so a source rectangle reaching the largest LONG
// cannot overflow at the one column and row the tiles reach past it.
static LONG ClampToLong(LONGLONG nValue)
{
    if (nValue > 0x7FFFFFFFLL)
        return 0x7FFFFFFF;
    if (nValue < -0x80000000LL)
        return (LONG)-0x80000000LL;
    return (LONG)nValue;
}

BOOL CDDSurfaceHolder::Load()
{
    ReleaseTiles();

    HBITMAP hbm = (HBITMAP)LoadImageA(NULL, m_szFileName, IMAGE_BITMAP, 0, 0,
                                      LR_CREATEDIBSECTION | LR_LOADFROMFILE);
    if (hbm == NULL)
        return FALSE;

    // An empty source rectangle becomes the whole bitmap, and stays so for later reloads.
    if (m_rcSource.left == m_rcSource.right) {
        BITMAP bm;
        ZeroMemory(&bm, sizeof(bm));
        GetObjectA(hbm, sizeof(bm), &bm);
        SetRect(&m_rcSource, 0, 0, bm.bmWidth, bm.bmHeight);
    }

    HDC hdc = CreateCompatibleDC(NULL);
    SelectObject(hdc, hbm);

    // Tiles are at most the screen's size. Neighbours share one column or row (the step is
    // one less than the size) and the last ones reach one pixel past the source rectangle's
    // right and bottom edges. A screen under 2 pixels wide or high would make a step of zero
    // or less; the step is kept at 1 so the cutting ends, and a screen without width or
    // height has room for no tile at all.
    RECT rcScreen = { 0, 0, 0, 0 };
    if (m_pOwner != NULL)
        rcScreen = m_pOwner->m_rcScreen;
    LONGLONG cxTile = (LONGLONG)rcScreen.right - rcScreen.left;
    LONGLONG cyTile = (LONGLONG)rcScreen.bottom - rcScreen.top;
    LONGLONG cxStep = cxTile - 1 < 1 ? 1 : cxTile - 1;
    LONGLONG cyStep = cyTile - 1 < 1 ? 1 : cyTile - 1;
    LONGLONG nRightEnd = (LONGLONG)m_rcSource.right + 1;
    LONGLONG nBottomEnd = (LONGLONG)m_rcSource.bottom + 1;

    BOOL bOutOfMemory = FALSE;
    if (cxTile >= 1 && cyTile >= 1) {
        for (LONGLONG y = m_rcSource.top; y < nBottomEnd && !bOutOfMemory; y += cyStep) {
            for (LONGLONG x = m_rcSource.left; x < nRightEnd; x += cxStep) {
                RECT rcTile;
                rcTile.left = (LONG)x;
                rcTile.top = (LONG)y;
                rcTile.right = ClampToLong(x + cxTile < nRightEnd ? x + cxTile : nRightEnd);
                rcTile.bottom = ClampToLong(y + cyTile < nBottomEnd ? y + cyTile : nBottomEnd);

                LPDIRECTDRAWSURFACE pSurface = CreateTileSurface(hdc, rcTile);
                CDDSurfaceList* pTile = new (std::nothrow) CDDSurfaceList(pSurface, rcTile);
                if (pTile == NULL) {
                    SafeRelease(pSurface);
                    bOutOfMemory = TRUE;
                    break;
                }
                if (!m_Tiles.Append(pTile)) {
                    delete pTile;
                    bOutOfMemory = TRUE;
                    break;
                }
            }
        }
    }

    DeleteDC(hdc);
    DeleteObject(hbm);

    // A sprite with holes in it would stay so until its surfaces were lost; without all of
    // its tiles it has none, and the next GetTiles tries again.
    if (bOutOfMemory) {
        ReleaseTiles();
        return FALSE;
    }
    return TRUE;
}

void CDDSurfaceHolder::ReleaseTiles()
{
    for (int i = 0; i < m_Tiles.GetCount(); ++i) {
        CDDSurfaceList* pTile = m_Tiles.GetAt(i);
        if (pTile != NULL)
            delete pTile;
    }
    m_Tiles.RemoveAll();
}
