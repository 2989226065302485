// The two configuration dialogs opened from the Operations menu: the DirectDraw device
// chooser (IDD_DEVICE) and the display-mode chooser (IDD_MODE). Each list entry owns the
// heap copy attached to it as item data, freed when the entry is deleted.
#pragma once

#include <windows.h>
#include <ddraw.h>

// On OK: the device is released and created again on the chosen one, in windowed
// presentation. Left only through OK.
INT_PTR CALLBACK DeviceDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Adds one device to the combo box named by lpContext; item data is a copy of its GUID,
// or 0 for the primary display driver.
BOOL CALLBACK DDEnumCallback(GUID* lpGUID, LPSTR lpDriverDescription, LPSTR lpDriverName, LPVOID lpContext);

// Flips to the GDI surface when it opens; on OK switches to full-screen presentation in the
// chosen mode. Left only through OK.
INT_PTR CALLBACK ModeDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Adds one mode, as "WIDTHxHEIGHTxBITSxREFRESH", to the list box named by lpContext; item
// data is a copy of its whole DDSURFACEDESC.
HRESULT CALLBACK ModeEnumCallback(LPDDSURFACEDESC lpDDSD, LPVOID lpContext);
