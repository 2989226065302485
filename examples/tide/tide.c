/* Tide: a page-flipping demo in 640x480x8, written in C from the DirectDraw and Win32
   documentation as programs of the late 1990s were. A picture from the program's resources
   drifts across the screen while a timer cycles its colours through the palette; text is
   drawn through GetDC on the back buffer. Space stops and starts the tide, F12 or Escape
   quits.

   Build it with the platform's driver:  build/w32cc examples/tide/tide.c examples/tide/tide.rc -o tide */
#include <windows.h>
#include <windowsx.h>
#include <ddraw.h>

/* WinMain makes the window, has start_directdraw build the surfaces and palette, then handles
   waiting messages and draws a frame whenever the queue is empty. The DirectDraw objects sit in
   file-level variables shared by the drawing code and the message handlers, and a NULL there means
   the object is not available. Destroying the window, on quitting or from fail, leads to
   stop_directdraw, which releases and clears them. */
#define SCREEN_WIDTH 640
#define SCREEN_HEIGHT 480
#define FIRST_CYCLING 16 /* palette entries 16..239 flow; the rest stay put */
#define CYCLING 224
#define TIMER_TIDE 1

static LPDIRECTDRAW g_dd;
static LPDIRECTDRAWSURFACE g_front, g_back, g_picture;
static LPDIRECTDRAWPALETTE g_palette;
/* Filled by load_picture before the palette is created; cycle_palette then rotates this copy and
   sends it to g_palette, so the two stay in step. */
static PALETTEENTRY g_colours[256];
static int g_picture_width, g_picture_height;
/* Governs the colour cycling alone: the picture's place comes from g_frames, which advances with
   each frame drawn, so the drift goes on while this is FALSE. */
static BOOL g_flowing = TRUE;
static DWORD g_frames;

/* DestroyWindow runs on_destroy before it returns, so whatever start_directdraw had made so far is
   released there. The FALSE lets a caller report and leave in one statement. */
static BOOL fail(HWND hwnd, LPCSTR what)
{
    MessageBox(hwnd, what, TEXT("Tide"), MB_OK | MB_ICONSTOP);
    DestroyWindow(hwnd);
    return FALSE;
}

/* Copies the picture's rows into an 8-bit surface of its size, as they are: both use the
   same palette, so the indices need no conversion. */
static BOOL load_picture(HINSTANCE instance)
{
    /* LR_CREATEDIBSECTION keeps the bitmap's own indices and colour table instead of converting
       them to the display's format, and makes bmBits point at the pixels. */
    HBITMAP bitmap = (HBITMAP)LoadImage(instance, TEXT("TIDE"), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    DDSURFACEDESC desc;
    RGBQUAD table[256];
    BITMAP bm;
    HDC dc;
    UINT count, i;
    int y;

    if (!bitmap)
        return FALSE;
    GetObject(bitmap, sizeof bm, &bm);
    dc = CreateCompatibleDC(NULL);
    /* GetDIBColorTable reads the table of the DIB section selected into the DC. The DC is deleted
       before the bitmap, since a bitmap still selected cannot be deleted. */
    SelectBitmap(dc, bitmap);
    count = GetDIBColorTable(dc, 0, 256, table);
    DeleteDC(dc);
    for (i = 0; i < count; ++i) {
        g_colours[i].peRed = table[i].rgbRed;
        g_colours[i].peGreen = table[i].rgbGreen;
        g_colours[i].peBlue = table[i].rgbBlue;
        g_colours[i].peFlags = 0;
    }

    ZeroMemory(&desc, sizeof desc);
    desc.dwSize = sizeof desc;
    /* No pixel format is given, so the surface takes the display mode's 8 bits; the mode must
       therefore be set before this runs. */
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    desc.dwWidth = bm.bmWidth;
    desc.dwHeight = bm.bmHeight;
    if (IDirectDraw_CreateSurface(g_dd, &desc, &g_picture, NULL) != DD_OK) {
        DeleteBitmap(bitmap);
        return FALSE;
    }
    /* Lock fills in lpSurface and lPitch. The pitch may exceed the width, so source and
       destination rows each step by their own stride; in a picture 100 rows high, y = 0 takes
       source row 99. */
    if (IDirectDrawSurface_Lock(g_picture, NULL, &desc, DDLOCK_WAIT, NULL) == DD_OK) {
        for (y = 0; y < bm.bmHeight; ++y) /* a DIB section's rows run from the bottom up */
            CopyMemory((BYTE*)desc.lpSurface + y * desc.lPitch,
                       (const BYTE*)bm.bmBits + (bm.bmHeight - 1 - y) * bm.bmWidthBytes, bm.bmWidth);
        IDirectDrawSurface_Unlock(g_picture, desc.lpSurface);
    }
    g_picture_width = bm.bmWidth;
    g_picture_height = bm.bmHeight;
    DeleteBitmap(bitmap);
    return TRUE;
}

static BOOL start_directdraw(HWND hwnd, HINSTANCE instance)
{
    DDSURFACEDESC desc;
    DDSCAPS caps;
    DDCOLORKEY key;

    if (DirectDrawCreate(NULL, &g_dd, NULL) != DD_OK)
        return fail(hwnd, TEXT("DirectDrawCreate failed"));
    if (IDirectDraw_SetCooperativeLevel(g_dd, hwnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN) != DD_OK)
        return fail(hwnd, TEXT("SetCooperativeLevel failed"));
    if (IDirectDraw_SetDisplayMode(g_dd, SCREEN_WIDTH, SCREEN_HEIGHT, 8) != DD_OK)
        return fail(hwnd, TEXT("SetDisplayMode 640x480x8 failed"));

    ZeroMemory(&desc, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    desc.dwBackBufferCount = 1;
    if (IDirectDraw_CreateSurface(g_dd, &desc, &g_front, NULL) != DD_OK)
        return fail(hwnd, TEXT("CreateSurface of the flip chain failed"));
    caps.dwCaps = DDSCAPS_BACKBUFFER;
    if (IDirectDrawSurface_GetAttachedSurface(g_front, &caps, &g_back) != DD_OK)
        return fail(hwnd, TEXT("GetAttachedSurface failed"));

    /* Comes before CreatePalette because it fills g_colours from the picture's colour table. */
    if (!load_picture(instance))
        return fail(hwnd, TEXT("The picture could not be loaded"));
    if (IDirectDraw_CreatePalette(g_dd, DDPCAPS_8BIT | DDPCAPS_ALLOW256, g_colours, &g_palette, NULL) != DD_OK
        || IDirectDrawSurface_SetPalette(g_front, g_palette) != DD_OK)
        return fail(hwnd, TEXT("The palette could not be set"));
    /* Index 0 around the picture's rings lets the background through. */
    key.dwColorSpaceLowValue = key.dwColorSpaceHighValue = 0;
    /* The key stays with the surface, and draw_frame's BltFast uses it through
       DDBLTFAST_SRCCOLORKEY. */
    IDirectDrawSurface_SetColorKey(g_picture, DDCKEY_SRCBLT, &key);
    return TRUE;
}

/* Each pointer is tested because a failed start may have made only some of the objects. The
   DirectDraw object goes last, as it is still needed to restore the display mode. */
static void stop_directdraw(void)
{
    if (g_picture)
        IDirectDrawSurface_Release(g_picture);
    if (g_front)
        IDirectDrawSurface_Release(g_front); /* the back buffer goes with it */
    if (g_palette)
        IDirectDrawPalette_Release(g_palette);
    if (g_dd) {
        IDirectDraw_RestoreDisplayMode(g_dd);
        IDirectDraw_Release(g_dd);
    }
    g_picture = g_front = g_back = NULL;
    g_palette = NULL;
    g_dd = NULL;
}

/* The colours of entries 16..239 move one place along at each tick. */
static void cycle_palette(void)
{
    /* Entry 16 is saved before the move overwrites it and returns as entry 239, so no colour is
       lost and 224 ticks bring back the starting order. */
    PALETTEENTRY first = g_colours[FIRST_CYCLING];
    MoveMemory(&g_colours[FIRST_CYCLING], &g_colours[FIRST_CYCLING + 1], (CYCLING - 1) * sizeof(PALETTEENTRY));
    g_colours[FIRST_CYCLING + CYCLING - 1] = first;
    IDirectDrawPalette_SetEntries(g_palette, 0, FIRST_CYCLING, CYCLING, &g_colours[FIRST_CYCLING]);
}

static void draw_frame(void)
{
    DDBLTFX fx;
    RECT whole = { 0, 0, 0, 0 };
    /* The picture must be narrower than 640 and lower than 420 pixels: at either limit a span is 0
       and the modulo below divides by zero. */
    int span_x = SCREEN_WIDTH - g_picture_width, span_y = SCREEN_HEIGHT - 60 - g_picture_height;
    /* Each position runs over twice its span and the second half is folded back. With a picture
       240 wide, span_x is 400; frame 150 gives 450, which becomes 800 - 450 = 350. */
    int x = (int)(g_frames * 3 % (2 * span_x)), y = (int)(g_frames * 2 % (2 * span_y));
    TCHAR text[64];
    HDC dc;

    if (x > span_x) /* to and fro */
        x = 2 * span_x - x;
    if (y > span_y)
        y = 2 * span_y - y;
    ZeroMemory(&fx, sizeof fx);
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 3; /* a dark grey of the fixed entries */
    /* After a flip the back buffer holds an older picture, so the whole of it is cleared first. */
    IDirectDrawSurface_Blt(g_back, NULL, NULL, NULL, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    whole.right = g_picture_width;
    whole.bottom = g_picture_height;
    /* BltFast does not clip, so the picture must lie wholly on the surface; the spans keep its
       bottom edge at or above row 460. */
    IDirectDrawSurface_BltFast(g_back, x, 40 + y, g_picture, &whole, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT);

    /* The DC must be released before the flip, as the surface stays locked while it is held. */
    if (IDirectDrawSurface_GetDC(g_back, &dc) == DD_OK) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        TextOut(dc, 8, 8, text, wsprintf(text, TEXT("Tide  frame %lu"), (unsigned long)g_frames));
        /* 42 is the length of the string and must change with it. */
        TextOut(dc, 8, SCREEN_HEIGHT - 24, TEXT("Space: stop or start the tide    F12: quit"), 42);
        IDirectDrawSurface_ReleaseDC(g_back, dc);
    }
    IDirectDrawSurface_Flip(g_front, NULL, DDFLIP_WAIT);
    ++g_frames;
}

static void on_key_down(HWND hwnd, UINT vk, BOOL down, int repeat, UINT flags)
{
    (void)down;
    (void)repeat;
    (void)flags;
    if (vk == VK_F12 || vk == VK_ESCAPE)
        PostMessage(hwnd, WM_CLOSE, 0, 0);
    else if (vk == VK_SPACE)
        g_flowing = !g_flowing;
}

static void on_timer(HWND hwnd, UINT id)
{
    (void)hwnd;
    /* g_palette is NULL once stop_directdraw has run. */
    if (id == TIMER_TIDE && g_flowing && g_palette)
        cycle_palette();
}

static void on_destroy(HWND hwnd)
{
    KillTimer(hwnd, TIMER_TIDE);
    stop_directdraw();
    PostQuitMessage(0);
}

static BOOL on_set_cursor(HWND hwnd, HWND under, UINT hit, UINT mouse_message)
{
    (void)hwnd;
    (void)under;
    (void)hit;
    (void)mouse_message;
    SetCursor(NULL); /* a full-screen demo shows no pointer */
    return TRUE;
}

static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    /* HANDLE_MSG expands to a case that returns the handler's result, so other messages, WM_CLOSE
       among them, reach DefWindowProc, which answers WM_CLOSE by destroying the window. */
    switch (message) {
        HANDLE_MSG(hwnd, WM_KEYDOWN, on_key_down);
        HANDLE_MSG(hwnd, WM_TIMER, on_timer);
        HANDLE_MSG(hwnd, WM_SETCURSOR, on_set_cursor);
        HANDLE_MSG(hwnd, WM_DESTROY, on_destroy);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show)
{
    WNDCLASS wc;
    HWND hwnd;
    MSG msg;

    (void)previous;
    (void)command_line;
    ZeroMemory(&wc, sizeof wc);
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.hbrBackground = GetStockBrush(BLACK_BRUSH);
    wc.lpszClassName = TEXT("Tide");
    if (!RegisterClass(&wc))
        return 1;
    hwnd = CreateWindowEx(WS_EX_TOPMOST, TEXT("Tide"), TEXT("Tide"), WS_POPUP, 0, 0,
                          GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), NULL, NULL, instance, NULL);
    if (!hwnd)
        return 1;
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);
    if (!start_directdraw(hwnd, instance))
        return 1;
    /* Asks for a tick every 40 ms, at best 25 palette steps a second, independent of the frame
       rate. */
    SetTimer(hwnd, TIMER_TIDE, 40, NULL);

    for (;;) {
        if (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                break;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        } else if (g_front) {
            draw_frame();
        } else {
            /* With the surfaces gone there is nothing to draw, so the loop sleeps until a message
               comes instead of spinning. */
            WaitMessage();
        }
    }
    return (int)msg.wParam;
}
