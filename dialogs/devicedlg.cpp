// The DirectDraw device chooser.
#include <windows.h>
#include <ddraw.h>

#include <new>

#include "resource.h"

#include "dialogs.h"
#include "../app/skelvane.h"
#include "../display/ddholder.h"

BOOL CALLBACK DDEnumCallback(GUID* lpGUID, LPSTR lpDriverDescription, LPSTR lpDriverName, LPVOID lpContext)
{
    (void)lpDriverName;
    HWND hCombo = (HWND)lpContext;

    // CBS_SORT: the index is the entry's place in alphabetical order.
    LRESULT nIndex = SendMessageA(hCombo, CB_ADDSTRING, 0, (LPARAM)lpDriverDescription);
    if (nIndex < 0)
        return DDENUMRET_OK;

    // The primary display driver has no GUID; its entry keeps item data 0.
    if (lpGUID != NULL) {
        GUID* pCopy = new (std::nothrow) GUID;
        if (pCopy == NULL) {
            // Item data 0 would quietly stand for the primary driver, so a device whose GUID
            // cannot be kept is not offered at all.
            SendMessageA(hCombo, CB_DELETESTRING, (WPARAM)nIndex, 0);
            return DDENUMRET_OK;
        }
        *pCopy = *lpGUID;
        SendMessageA(hCombo, CB_SETITEMDATA, (WPARAM)nIndex, (LPARAM)pCopy);
    }
    return DDENUMRET_OK;
}

INT_PTR CALLBACK DeviceDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_INITDIALOG:
        // A failed or empty enumeration leaves the list empty, and OK takes the default device.
        DirectDrawEnumerateA(DDEnumCallback, GetDlgItem(hDlg, IDC_DEVICELIST));
        // The second entry in alphabetical order; with fewer than two nothing is selected.
        SendMessageA(GetDlgItem(hDlg, IDC_DEVICELIST), CB_SETCURSEL, 1, 0);
        return TRUE;

    case WM_COMMAND:
        // Escape and the close box send IDCANCEL, which is not taken: OK is the only way out.
        if (LOWORD(wParam) != IDOK)
            return FALSE;
        {
            HWND hCombo = GetDlgItem(hDlg, IDC_DEVICELIST);
            LRESULT nIndex = SendMessageA(hCombo, CB_GETCURSEL, 0, 0);
            LRESULT lData = SendMessageA(hCombo, CB_GETITEMDATA, (WPARAM)nIndex, 0);
            // With nothing selected the combo box answers CB_ERR, which is no GUID: the
            // default device is taken instead.
            if (nIndex == CB_ERR || lData == CB_ERR)
                lData = 0;

            // Also when the chosen device is the current one, and always back to windowed
            // presentation. The sprites stay and reload on the new device when next drawn.
            g_DDHolder.ReleaseAll();
            if (!g_DDHolder.Initialize((GUID*)lData, g_hWnd))
                MessageBoxA(hDlg, "Unable to initialize directdraw", "", MB_OK);
            g_DDHolder.SetupMode(800, 600, 16, FALSE);
            EndDialog(hDlg, 0);
        }
        return TRUE;

    case WM_DELETEITEM: {
        LPDELETEITEMSTRUCT lpDIS = (LPDELETEITEMSTRUCT)lParam;
        if (lpDIS != NULL && lpDIS->itemData != 0)
            delete (GUID*)lpDIS->itemData;
        return TRUE;
    }
    }
    return FALSE;
}
