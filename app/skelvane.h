// The application shell and the demonstration scene: the globals, the window procedure, the
// steps of WinMain and the scene's three hooks.
#pragma once

#include <windows.h>

class CDDSurfaceHolder;

// The main window (from WM_CREATE, then from CreateWindowExA), the module instance (from
// WM_CREATE) and whether the window is active and not minimized (WM_ACTIVATE alone).
extern HWND g_hWnd;
extern HINSTANCE g_hInstance;
extern BOOL g_bActive;

LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Start-up, in the order WinMain takes it: the class "SkelvaneProc" with the Operations
// menu; the borderless popup window as large as the screen, not yet shown (NULL when it
// cannot be made, and WinMain then ends with exit code 1); the device in windowed
// presentation. A failed device start leaves the window running without pictures.
ATOM RegisterSkelvaneClass(HINSTANCE hInstance);
HWND CreateSkelvaneWindow(HINSTANCE hInstance);
void StartDirectDraw();

// One turn of the loop: removes and dispatches one waiting message, or, when none waits and
// the window is active, renders one frame. FALSE once WM_QUIT was taken, which stays in *lpMsg.
BOOL RunLoopOnce(LPMSG lpMsg);
// Turns until WM_QUIT and returns its wParam. It never waits, also while inactive.
int RunMessageLoop();

// The scene: the logo from "dx.bmp" near the screen's centre, keyed on white, and the
// orbiter from "tarnovel.bmp" one step further round its circle on every rendered frame.
extern CDDSurfaceHolder* g_pLogo;
extern CDDSurfaceHolder* g_pOrbiter;
extern int g_nAngle;

void CreateScene();
void DrawScene();
void DeleteScene();
