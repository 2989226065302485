// The demonstration scene: a logo near the screen's centre and a sprite orbiting it.
#include <windows.h>
#include <ddraw.h>

#include <cmath>

#include "skelvane.h"
#include "../display/ddholder.h"
#include "../sprites/ddsprite.h"

CDDSurfaceHolder* g_pLogo = NULL;
CDDSurfaceHolder* g_pOrbiter = NULL;
int g_nAngle = 0;

void CreateScene()
{
    // An empty source rectangle: each sprite shows its whole bitmap once it is loaded, on
    // its first draw.
    RECT rcSource = { 0, 0, 0, 0 };
    g_pLogo = g_DDHolder.CreateSurfaceHolder("dx.bmp", rcSource, RGB(255, 255, 255));
    // The orbiter is drawn opaque; its black key is stored but never used.
    g_pOrbiter = g_DDHolder.CreateSurfaceHolder("tarnovel.bmp", rcSource, RGB(0, 0, 0));
}

void DrawScene()
{
    RECT rcSource = { 0, 0, 0, 0 };
    int nNext = (g_nAngle + 1) % 360;

    // Read on every frame: WM_SIZE and mode changes move the centre.
    int nRight = g_DDHolder.m_rcScreen.right;
    int nBottom = g_DDHolder.m_rcScreen.bottom;

    g_DDHolder.Draw(g_pLogo, nRight / 2 - 130, nBottom / 2 - 145, rcSource, 1.0, TRUE);

    // One step is 3.14/180 radians, a little short of a degree, so 360 steps fall short of a
    // full turn and the step from 359 back to 0 is the longer one.
    double dAngle = nNext * (3.14 / 180.0);
    int xBase = nRight / 2 - 87;
    int yBase = nBottom / 2 - 35;
    int y = (int)(yBase - sin(dAngle) * -200.0);
    int x = (int)(xBase - cos(dAngle) * -200.0);
    g_DDHolder.Draw(g_pOrbiter, x, y, rcSource, 1.0, FALSE);

    g_nAngle = nNext;
}

void DeleteScene()
{
    if (g_pLogo != NULL)
        delete g_pLogo;
    g_pLogo = NULL;
    if (g_pOrbiter != NULL)
        delete g_pOrbiter;
    g_pOrbiter = NULL;
}
