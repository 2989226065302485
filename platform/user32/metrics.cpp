// System metrics and system colours, in the classic look of the mid-1990s desktop.
#include "runtime/display.h"
#include "runtime/rt.h"
#include "user32/paint.h"

#include <windows.h>

namespace {

// Answers queries for system metrics, colours and colour brushes from fixed values, apart from the
// screen sizes, which follow the current display mode. Colours come from one table, and
// GetSysColorBrush makes a brush from it on first use and caches it under the same index.
// release_system_brushes empties that cache, after which brushes are made again on demand.
constexpr int k_color_count = COLOR_INFOBK + 1;

// Indexed directly by the COLOR_* value, so the entries must stay in that numeric order. A missing
// entry would shift those after it and leave the last one zero, which is black.
const COLORREF k_colors[k_color_count] = {
    RGB(192, 192, 192), // COLOR_SCROLLBAR
    RGB(0, 128, 128),   // COLOR_BACKGROUND
    RGB(0, 0, 128),     // COLOR_ACTIVECAPTION
    RGB(128, 128, 128), // COLOR_INACTIVECAPTION
    RGB(192, 192, 192), // COLOR_MENU
    RGB(255, 255, 255), // COLOR_WINDOW
    RGB(0, 0, 0),       // COLOR_WINDOWFRAME
    RGB(0, 0, 0),       // COLOR_MENUTEXT
    RGB(0, 0, 0),       // COLOR_WINDOWTEXT
    RGB(255, 255, 255), // COLOR_CAPTIONTEXT
    RGB(192, 192, 192), // COLOR_ACTIVEBORDER
    RGB(192, 192, 192), // COLOR_INACTIVEBORDER
    RGB(128, 128, 128), // COLOR_APPWORKSPACE
    RGB(0, 0, 128),     // COLOR_HIGHLIGHT
    RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192), // COLOR_BTNFACE
    RGB(128, 128, 128), // COLOR_BTNSHADOW
    RGB(128, 128, 128), // COLOR_GRAYTEXT
    RGB(0, 0, 0),       // COLOR_BTNTEXT
    RGB(192, 192, 192), // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
    RGB(0, 0, 0),       // COLOR_3DDKSHADOW
    RGB(192, 192, 192), // COLOR_3DLIGHT
    RGB(0, 0, 0),       // COLOR_INFOTEXT
    RGB(255, 255, 225), // COLOR_INFOBK
};

// Zero-initialised: null means not made yet. The cache owns these brushes.
HBRUSH s_brushes[k_color_count];

}

namespace user32 {

// Clearing each slot after the delete lets a later GetSysColorBrush create a new brush instead of
// handing out a dead handle.
void release_system_brushes()
{
    for (HBRUSH& brush : s_brushes)
        if (brush) {
            DeleteObject(brush);
            brush = nullptr;
        }
}

}

int WINAPI GetSystemMetrics(int index)
{
    rt::CallTrace call("GetSystemMetrics", index);

    // Read on each call, so a change of display mode shows in the next answer.
    const rt::ModeInfo& mode = rt::display().mode();
    switch (index) {
    case SM_CXSCREEN: return call.result(mode.width);
    case SM_CYSCREEN: return call.result(mode.height);
    case SM_CXFULLSCREEN: return call.result(mode.width);
    // The screen height less one 19-pixel caption: 480 gives 461.
    case SM_CYFULLSCREEN: return call.result(mode.height - 19);
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return call.result(16);
    // Frame layout, painting and AdjustWindowRectEx all take the caption height from here, so a
    // change moves all three together.
    case SM_CYCAPTION: return call.result(19);
    case SM_CYMENU: return call.result(19);
    case SM_CXBORDER:
    case SM_CYBORDER: return call.result(1);
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return call.result(3);
    case SM_CXFRAME:
    case SM_CYFRAME: return call.result(4);
    case SM_CXEDGE:
    case SM_CYEDGE: return call.result(2);
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return call.result(32);
    case SM_CXSMICON:
    case SM_CYSMICON: return call.result(16);
    case SM_CYSMCAPTION: return call.result(15);
    case SM_CXSIZE:
    case SM_CYSIZE:
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE: return call.result(18);
    case SM_CXMIN: return call.result(112);
    case SM_CYMIN: return call.result(27);
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return call.result(4);
    case SM_CMOUSEBUTTONS: return call.result(3);
    // An unknown index gives 0 and sets no error.
    default: return call.result(0);
    }
}

DWORD WINAPI GetSysColor(int index)
{
    rt::CallTrace call("GetSysColor", index);

    // The 0 for a bad index is also the value of black, so a caller cannot tell the two apart.
    if (index < 0 || index >= k_color_count)
        return call.result(DWORD(0));
    return call.result(k_colors[index]);
}

HBRUSH WINAPI GetSysColorBrush(int index)
{
    rt::CallTrace call("GetSysColorBrush", index);

    if (index < 0 || index >= k_color_count)
        return call.result(HBRUSH(nullptr));
    // A reference, so a brush made below lands in the cache itself.
    HBRUSH& brush = s_brushes[index];
    // A test's reset frees every GDI object; a brush gone that way is made again. Looking
    // at a stale handle must not leave its error behind for the caller to find.
    DWORD error = rt::last_error();
    // The null test comes first and spares GetObjectType an empty handle. If creation fails, null
    // is stored and returned, and the next call tries again.
    if (!brush || GetObjectType(brush) != OBJ_BRUSH)
        brush = CreateSolidBrush(k_colors[index]);
    rt::set_last_error(error);
    return call.result(brush);
}
