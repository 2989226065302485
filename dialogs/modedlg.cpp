// The display-mode chooser.
#include <windows.h>
#include <ddraw.h>

#include <new>

#include "resource.h"

#include "dialogs.h"
#include "../display/ddholder.h"

HRESULT CALLBACK ModeEnumCallback(LPDDSURFACEDESC lpDDSD, LPVOID lpContext)
{
    if (lpDDSD == NULL)
        return DDENUMRET_OK;
    HWND hList = (HWND)lpContext;

    // Four numbers of at most eleven characters each fit many times over.
    char szText[300];
    wsprintfA(szText, "%dx%dx%dx%d", lpDDSD->dwWidth, lpDDSD->dwHeight, lpDDSD->ddpfPixelFormat.dwRGBBitCount,
              lpDDSD->dwRefreshRate);

    // LBS_SORT: the index is the entry's place in the order of the texts, which is not the
    // numeric one.
    LRESULT nIndex = SendMessageA(hList, LB_ADDSTRING, 0, (LPARAM)szText);
    if (nIndex < 0)
        return DDENUMRET_OK;

    // The whole record is kept, sizeof(DDSURFACEDESC) bytes (108 on 32-bit Windows).
    LPDDSURFACEDESC pCopy = new (std::nothrow) DDSURFACEDESC;
    if (pCopy == NULL) {
        // An entry without its mode could not be set, so it is not offered.
        SendMessageA(hList, LB_DELETESTRING, (WPARAM)nIndex, 0);
        return DDENUMRET_OK;
    }
    *pCopy = *lpDDSD;
    SendMessageA(hList, LB_SETITEMDATA, (WPARAM)nIndex, (LPARAM)pCopy);
    return DDENUMRET_OK;
}

INT_PTR CALLBACK ModeDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_INITDIALOG:
        // GDI draws the dialog, so in full-screen presentation the GDI surface must be the
        // visible one while it is open.
        g_DDHolder.FlipToGDI();
        // Without a DirectDraw object, or when the enumeration fails, the list stays empty.
        g_DDHolder.EnumModes(ModeEnumCallback, GetDlgItem(hDlg, IDC_MODELIST));
        // The nineteenth entry in the order of the texts; with fewer nothing is selected.
        SendMessageA(GetDlgItem(hDlg, IDC_MODELIST), LB_SETCURSEL, 18, 0);
        return TRUE;

    case WM_COMMAND:
        // IDCANCEL (Escape) is not taken, and a double click (LBN_DBLCLK from the list) only
        // selects: OK is the only way out.
        if (LOWORD(wParam) != IDOK)
            return FALSE;
        {
            HWND hList = GetDlgItem(hDlg, IDC_MODELIST);
            LRESULT nIndex = SendMessageA(hList, LB_GETCURSEL, 0, 0);
            LRESULT lData = SendMessageA(hList, LB_GETITEMDATA, (WPARAM)nIndex, 0);
            // Nothing selected: the dialog closes and the presentation stays as it was. The
            // refresh rate in the entry's text is not passed on.
            if (nIndex != LB_ERR && lData != LB_ERR && lData != 0) {
                LPDDSURFACEDESC lpMode = (LPDDSURFACEDESC)lData;
                g_DDHolder.SetupMode(lpMode->dwWidth, lpMode->dwHeight, lpMode->ddpfPixelFormat.dwRGBBitCount, TRUE);
            }
            EndDialog(hDlg, 0);
        }
        return TRUE;

    case WM_DELETEITEM: {
        LPDELETEITEMSTRUCT lpDIS = (LPDELETEITEMSTRUCT)lParam;
        if (lpDIS != NULL && lpDIS->itemData != 0)
            delete (LPDDSURFACEDESC)lpDIS->itemData;
        return TRUE;
    }
    }
    return FALSE;
}
