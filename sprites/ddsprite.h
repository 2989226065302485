// Sprites: a picture from a bitmap file, or from a rectangle of one, held as tiles no larger
// than the device holder's screen rectangle, each tile one off-screen surface. A sprite reads
// its file only when its tiles are first asked for, and again whenever they have been
// released or lost; lost surfaces are never restored in place.
#pragma once

#include <windows.h>
#include <ddraw.h>

#include "../display/ddlist.h"

class CDDirectDrawHolder;

// One tile: a surface exactly as large as m_rcTile, whose pixel (0, 0) is bitmap pixel
// (m_rcTile.left, m_rcTile.top). It owns one reference to the surface, which is NULL when
// making the surface failed.
class CDDSurfaceList {
public:
    CDDSurfaceList(LPDIRECTDRAWSURFACE pSurface, const RECT& rcTile);
    virtual ~CDDSurfaceList();

    LPDIRECTDRAWSURFACE m_pSurface;
    RECT m_rcTile;

    CDDSurfaceList(const CDDSurfaceList&) = delete;
    CDDSurfaceList& operator=(const CDDSurfaceList&) = delete;
};

typedef CDDPtrList<CDDSurfaceList> CDDTileList;

// One sprite, made by CDDirectDrawHolder::CreateSurfaceHolder and listed in its owner's
// m_Holders until it is deleted; the owner must outlive it.
class CDDSurfaceHolder {
public:
    explicit CDDSurfaceHolder(CDDirectDrawHolder* pOwner);
    // Leaves the owner's list before the tiles go, so a later ReleaseAll never reaches it.
    virtual ~CDDSurfaceHolder();

    // Stores the file name (cut to MAX_PATH - 1 characters), the source rectangle (left equal
    // to right: the whole bitmap, filled in by the first load) and the colour key
    // (CLR_INVALID: none). Loads nothing.
    BOOL Setup(LPCSTR lpszFileName, RECT rcSource, COLORREF crColorKey);
    // The tiles, loaded first when there are none or the first tile's surface was lost.
    // The list is empty while the bitmap cannot be loaded.
    const CDDTileList& GetTiles();
    // Reads the bitmap and cuts it into tiles; FALSE when the file cannot be loaded or no
    // memory can be had for a tile, and the list is then empty.
    BOOL Load();
    // Deletes every tile and with it its surface; the list keeps its storage.
    void ReleaseTiles();

    // An off-screen surface of the tile's size, filled from the bitmap selected into hdc
    // and given the sprite's colour key; NULL on failure. The reference passes to the caller.
    LPDIRECTDRAWSURFACE CreateTileSurface(HDC hdc, RECT rcTile);
    // The raw pixel value that stands for cr in the surface's own pixel format, found by
    // letting GDI write cr into the top-left pixel (which is then put back); 0xFFFFFFFF when
    // the surface cannot be locked.
    DWORD ColorMatch(LPDIRECTDRAWSURFACE pSurface, COLORREF cr);

    char m_szFileName[MAX_PATH];
    RECT m_rcSource;
    CDDTileList m_Tiles;
    COLORREF m_crColorKey;
    CDDirectDrawHolder* m_pOwner;

    CDDSurfaceHolder(const CDDSurfaceHolder&) = delete;
    CDDSurfaceHolder& operator=(const CDDSurfaceHolder&) = delete;
};
