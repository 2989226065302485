// The application shell: the window class, the window, the message and frame loop, and the
// window procedure.
#include <windows.h>
#include <ddraw.h>

#include "resource.h"

#include "skelvane.h"
#include "../dialogs/dialogs.h"
#include "../display/ddholder.h"

HWND g_hWnd = NULL;
HINSTANCE g_hInstance = NULL;
BOOL g_bActive = FALSE;

ATOM RegisterSkelvaneClass(HINSTANCE hInstance)
{
    // The resources hold no icon, so both icon loads give NULL and the system's icon is shown.
    WNDCLASSEXA wc;
    ZeroMemory(&wc, sizeof(wc));
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = WndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIconA(hInstance, "SkelvaneProc");
    wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszMenuName = MAKEINTRESOURCE(IDR_MAINMENU);
    wc.lpszClassName = "SkelvaneProc";
    wc.hIconSm = LoadIconA(hInstance, "SkelvaneProc");
    return RegisterClassExA(&wc);
}

HWND CreateSkelvaneWindow(HINSTANCE hInstance)
{
    int cxScreen = GetSystemMetrics(SM_CXSCREEN);
    int cyScreen = GetSystemMetrics(SM_CYSCREEN);
    // The class's menu applies, as no menu handle is given.
    return CreateWindowExA(0, "SkelvaneProc", "Skelvane", WS_POPUP, 0, 0, cxScreen, cyScreen, NULL, NULL,
                           hInstance, NULL);
}

void StartDirectDraw()
{
    // The size and depth matter only to full-screen presentation.
    g_DDHolder.Initialize(NULL, g_hWnd);
    g_DDHolder.SetupMode(800, 600, 16, FALSE);
}

BOOL RunLoopOnce(LPMSG lpMsg)
{
    if (PeekMessageA(lpMsg, NULL, 0, 0, PM_REMOVE)) {
        if (lpMsg->message == WM_QUIT)
            return FALSE;
        TranslateMessage(lpMsg);
        DispatchMessageA(lpMsg);
        return TRUE;
    }
    // Every waiting message goes before the next frame, so a steady stream of messages
    // holds rendering off. A failed frame is simply followed by the next one.
    if (g_bActive) {
        g_DDHolder.ClearBackBuffer();
        DrawScene();
        g_DDHolder.Present();
    }
    return TRUE;
}

int RunMessageLoop()
{
    MSG msg;
    ZeroMemory(&msg, sizeof(msg));
    while (RunLoopOnce(&msg))
        ;
    return (int)msg.wParam;
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd)
{
    (void)hPrevInstance;
    (void)lpCmdLine;

    RegisterSkelvaneClass(hInstance);
    g_hWnd = CreateSkelvaneWindow(hInstance);
    // Without a window nothing could ever end the loop, so the program ends here.
    if (g_hWnd == NULL)
        return 1;
    ShowWindow(g_hWnd, nShowCmd);
    UpdateWindow(g_hWnd);

    StartDirectDraw();
    CreateScene();
    return RunMessageLoop();
}

LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_CREATE:
        g_hWnd = hWnd;
        if (lParam != 0)
            g_hInstance = ((LPCREATESTRUCTA)lParam)->hInstance;
        return 0;

    case WM_DESTROY:
        // The sprites' surfaces go before the device that made them.
        DeleteScene();
        g_DDHolder.ReleaseAll();
        PostQuitMessage(0);
        return 0;

    case WM_SIZE: {
        // The window's rectangle on the screen, not the client size in lParam: in windowed
        // presentation the back buffer is screen-sized and this is the part of it that shows.
        RECT rc = { 0, 0, 0, 0 };
        GetWindowRect(hWnd, &rc);
        g_DDHolder.SetScreenRect(rc.left, rc.top, rc.right, rc.bottom);
        return 1;
    }

    case WM_ACTIVATE:
        // The high word is the minimized state: a minimized window renders nothing.
        g_bActive = (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0) ? TRUE : FALSE;
        return 0;

    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case ID_SET_DEVICE:
            DialogBoxParamA(g_hInstance, MAKEINTRESOURCE(IDD_DEVICE), hWnd, DeviceDlgProc, 0);
            return 0;
        case ID_SET_RESOLUTION:
            DialogBoxParamA(g_hInstance, MAKEINTRESOURCE(IDD_MODE), hWnd, ModeDlgProc, 0);
            return 0;
        }
        break;

    case WM_KEYDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
        return 0;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}
