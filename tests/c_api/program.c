/* A program in C, written as programs of the era were: the plain ANSI names, windowsx.h's
   crackers, COM through lpVtbl and the IDirectDraw_... call forms, a timer, bitmaps from its
   resources. It checks what it
   gets back and ends with the number of checks that failed, so a run headless under
   W32_STRICT=1 passes only when every check holds and nothing leaked. */
#include <windows.h>
#include <windowsx.h>
#include <ddraw.h>
#include <mmsystem.h>

#include <stdio.h>

/* Drives one window from creation to exit and, before pumping its messages, tries string helpers,
   DirectDraw and bitmap resources, each failed check adding to a counter that becomes the exit
   code. The timer set during creation brings about the end: its third tick posts a key message,
   the key handler destroys the window, and the destroy handler posts the quit message that stops
   the loop. The handlers leave what they saw in the static variables, which WinMain checks once
   the loop is over. */
static int g_failures;
static int g_ticks;
static UINT g_last_key;

/* A failed check is printed and counted but does not stop the program, so code that needs a
   pointer tests it again afterwards. */
#define CHECK(condition) \
    ((condition) ? (void)0 : (void)(++g_failures, fprintf(stderr, "program.c:%d: %s\n", __LINE__, #condition)))

/* The cracker turns FALSE into -1, which makes CreateWindowEx fail, so a timer that cannot be set
   shows up in WinMain as a missing window. */
static BOOL on_create(HWND hwnd, LPCREATESTRUCT cs)
{
    CHECK(lstrcmp(cs->lpszName, TEXT("C program")) == 0);
    return SetTimer(hwnd, 1, 20, NULL) == 1;
}

static void on_timer(HWND hwnd, UINT id)
{
    CHECK(id == 1);
    /* Equality, not >=, so the key message is posted once even if another tick were already on its
       way. */
    if (++g_ticks == 3) {
        KillTimer(hwnd, id);
        PostMessage(hwnd, WM_KEYDOWN, VK_F12, MAKELPARAM(1, 0x58));
    }
}

static void on_key_down(HWND hwnd, UINT vk, BOOL down, int repeat, UINT flags)
{
    /* The cracker takes these from the posted lParam: the low word 1 is the repeat count, the high
       word 0x58 arrives as flags. */
    CHECK(down && repeat == 1 && flags == 0x58);
    g_last_key = vk;
    if (vk == VK_F12)
        DestroyWindow(hwnd);
}

static void on_destroy(HWND hwnd)
{
    (void)hwnd;
    PostQuitMessage(0);
}

static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        /* Each HANDLE_MSG is a case label with its own return, so no break is needed. */
        HANDLE_MSG(hwnd, WM_CREATE, on_create);
        HANDLE_MSG(hwnd, WM_TIMER, on_timer);
        HANDLE_MSG(hwnd, WM_KEYDOWN, on_key_down);
        HANDLE_MSG(hwnd, WM_DESTROY, on_destroy);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

/* DirectDraw from C, on the objects the platform makes for C++ callers alike. */
static void use_directdraw(HWND hwnd)
{
    LPDIRECTDRAW dd = NULL;
    LPDIRECTDRAW2 dd2 = NULL;
    LPDIRECTDRAWSURFACE primary = NULL, back = NULL;
    DDSURFACEDESC desc;
    DDBLTFX fx;

    CHECK(DirectDrawCreate(NULL, &dd, NULL) == DD_OK);
    if (!dd)
        return;
    CHECK(dd->lpVtbl->SetCooperativeLevel(dd, hwnd, DDSCL_NORMAL) == DD_OK);
    /* dd2 holds a reference of its own, given back inside the block below, so that the last
       release of dd can reach 0. */
    CHECK(IDirectDraw_QueryInterface(dd, &IID_IDirectDraw2, (LPVOID*)&dd2) == DD_OK);
    if (dd2) {
        ZeroMemory(&desc, sizeof desc);
        desc.dwSize = sizeof desc;
        CHECK(IDirectDraw2_GetDisplayMode(dd2, &desc) == DD_OK);
        CHECK(desc.dwWidth == (DWORD)GetSystemMetrics(SM_CXSCREEN));
        IDirectDraw2_Release(dd2);
    }

    /* The record is cleared before each use, since the calls fill it in and old fields would
       otherwise be taken as part of the next request. */
    ZeroMemory(&desc, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    CHECK(IDirectDraw_CreateSurface(dd, &desc, &primary, NULL) == DD_OK);

    ZeroMemory(&desc, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    desc.dwWidth = 16;
    desc.dwHeight = 8;
    CHECK(dd->lpVtbl->CreateSurface(dd, &desc, &back, NULL) == DD_OK);
    if (back) {
        ZeroMemory(&fx, sizeof fx);
        fx.dwSize = sizeof fx;
        fx.dwFillColor = 0;
        CHECK(IDirectDrawSurface_Blt(back, NULL, NULL, NULL, DDBLT_COLORFILL | DDBLT_WAIT, &fx) == DD_OK);
        /* Cleared again so that the 16 by 8 checked below comes from Lock and not from the
           creation request. */
        ZeroMemory(&desc, sizeof desc);
        desc.dwSize = sizeof desc;
        CHECK(back->lpVtbl->Lock(back, NULL, &desc, DDLOCK_WAIT, NULL) == DD_OK);
        CHECK(desc.dwWidth == 16 && desc.dwHeight == 8 && desc.lpSurface != NULL);
        CHECK(IDirectDrawSurface_Unlock(back, desc.lpSurface) == DD_OK);
        if (primary)
            CHECK(IDirectDrawSurface_BltFast(primary, 0, 0, back, NULL, DDBLTFAST_WAIT) == DD_OK);
        /* A count of 0 shows that neither the lock nor the copies kept a reference. */
        CHECK(IDirectDrawSurface_Release(back) == 0);
    }
    if (primary)
        CHECK(primary->lpVtbl->Release(primary) == 0);
    CHECK(IDirectDraw_Release(dd) == 0);
}

/* Bitmaps from the program's resources, by number and by name, in either kind. */
static void use_resources(HINSTANCE instance)
{
    HBITMAP by_id = LoadBitmap(instance, MAKEINTRESOURCE(10));
    /* LR_CREATEDIBSECTION keeps the bitmap's own 8-bit format and gives memory the program can
       reach, hence the non-null bmBits below; LoadBitmap's result has none. */
    HBITMAP by_name = (HBITMAP)LoadImage(instance, TEXT("stripes"), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    /* Spelled with a capital here and without one above: resource names match whatever their case. */
    HRSRC found = FindResource(instance, TEXT("Stripes"), RT_BITMAP);
    BITMAP bm;
    RGBQUAD colours[8];
    HDC dc = CreateCompatibleDC(NULL);

    CHECK(by_id != NULL && by_name != NULL);
    CHECK(GetObject(by_name, sizeof bm, &bm) == sizeof bm);
    CHECK(bm.bmWidth == 16 && bm.bmHeight == 8 && bm.bmBitsPixel == 8 && bm.bmBits != NULL);
    CHECK(GetObject(by_id, sizeof bm, &bm) == sizeof bm && bm.bmWidth == 16 && bm.bmBits == NULL);
    /* 184 bytes are a 40-byte header, four 4-byte colours and 16 * 8 one-byte pixels: 40 + 16 +
       128. */
    CHECK(found != NULL && SizeofResource(instance, found) == 184);
    CHECK(LoadBitmap(instance, TEXT("nothing")) == NULL && GetLastError() == ERROR_RESOURCE_NAME_NOT_FOUND);

    SelectBitmap(dc, by_name);
    /* Starting at entry 1 of a table of four leaves three, so colours[0] is table entry 1 and
       colours[2] is entry 3. */
    CHECK(GetDIBColorTable(dc, 1, 8, colours) == 3);
    CHECK(colours[0].rgbRed == 255 && colours[0].rgbGreen == 0 && colours[2].rgbBlue == 255);
    CHECK(GetPixel(dc, 4, 0) == RGB(255, 0, 0) && GetPixel(dc, 15, 7) == RGB(0, 0, 255));
    SelectBitmap(dc, by_id); /* not a DIB section: no table */
    CHECK(GetDIBColorTable(dc, 0, 8, colours) == 0);
    CHECK(GetPixel(dc, 8, 3) == RGB(0, 255, 0));
    /* The DC goes first, because a bitmap still selected into a DC cannot be deleted. */
    DeleteDC(dc);
    DeleteBitmap(by_id);
    DeleteBitmap(by_name);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show)
{
    WNDCLASS wc;
    HWND hwnd;
    MSG msg;
    TCHAR text[64];
    DWORD started = timeGetTime();
    LARGE_INTEGER frequency;

    (void)previous;
    (void)command_line;
    ZeroMemory(&wc, sizeof wc);
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.hbrBackground = GetStockBrush(BLACK_BRUSH);
    wc.lpszClassName = TEXT("CProgram");
    CHECK(RegisterClass(&wc) != 0);
    hwnd = CreateWindowEx(0, TEXT("CProgram"), TEXT("C program"), WS_POPUP, 0, 0, 320, 200, NULL, NULL, instance,
                          NULL);
    CHECK(hwnd != NULL);
    if (!hwnd)
        return g_failures;
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);

    /* 7 * 3 / 2 is 10.5, which MulDiv rounds to 11, giving the four characters "11-x". */
    CHECK(wsprintf(text, TEXT("%d-%s"), MulDiv(7, 3, 2), TEXT("x")) == 4);
    CHECK(lstrlen(text) == 4 && lstrcmpi(text, TEXT("11-X")) == 0);
    /* The low word holds -5 as 0xFFFB; GET_X_LPARAM extends the sign, where LOWORD would give
       65531. */
    CHECK(GET_X_LPARAM(MAKELPARAM(-5, 7)) == -5 && GET_Y_LPARAM(MAKELPARAM(-5, 7)) == 7);
    CHECK(QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0);

    use_directdraw(hwnd);
    use_resources(instance);

    /* GetMessage returns 0 for the quit message, which stays in msg so that its exit code can be
       checked below. */
    while (GetMessage(&msg, NULL, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    CHECK(g_ticks == 3 && g_last_key == VK_F12);
    /* Unsigned subtraction gives the right span even if the millisecond counter wraps in between. */
    CHECK(timeGetTime() - started >= 60); /* three periods of 20 ms, on whichever clock */
    CHECK(msg.wParam == 0);
    return g_failures;
}
