// Compiled with -m32 -fsyntax-only: the records must have the sizes and member offsets that
// 32-bit Windows gives them, because the program fills them field by field and the sizes are
// written into dwSize members.
#include <windows.h>
#include <ddraw.h>

#define CHECK_SIZE(type, size) static_assert(sizeof(type) == (size), #type " size")
// __builtin_offsetof yields a compile-time constant, so a moved member stops the build with a
// message such as "MSG.pt offset".
#define CHECK_OFFSET(type, member, offset) \
    static_assert(__builtin_offsetof(type, member) == (offset), #type "." #member " offset")

// Handles and pointers are four bytes wide only here; at eight bytes, records holding them, such
// as MSG, would grow and shift their later members.
static_assert(sizeof(void*) == 4, "compile with -m32");

CHECK_SIZE(RECT, 16);
CHECK_SIZE(POINT, 8);
CHECK_SIZE(GUID, 16);
// Four 4-byte members put time at 16, and the 8-byte pt at 20 ends the record at 28.
CHECK_SIZE(MSG, 28);
CHECK_OFFSET(MSG, time, 16);
CHECK_OFFSET(MSG, pt, 20);
CHECK_SIZE(WNDCLASSEXA, 48);
CHECK_OFFSET(WNDCLASSEXA, lpszMenuName, 36);
CHECK_OFFSET(WNDCLASSEXA, hIconSm, 44);
CHECK_SIZE(CREATESTRUCTA, 48);
CHECK_OFFSET(CREATESTRUCTA, hInstance, 4);
CHECK_OFFSET(CREATESTRUCTA, style, 32);
CHECK_SIZE(PAINTSTRUCT, 64);
CHECK_SIZE(DELETEITEMSTRUCT, 20);
CHECK_OFFSET(DELETEITEMSTRUCT, itemData, 16);
// The members add up to 18 bytes, which holds only with 2-byte packing; aligning the DWORDs
// naturally would round the size up to 20.
CHECK_SIZE(DLGTEMPLATE, 18);
CHECK_SIZE(DLGITEMTEMPLATE, 18);
CHECK_SIZE(BITMAP, 24);
// Also packed: 2 + 4 + 2 + 2 + 4 = 14, where natural alignment would insert two bytes after
// bfType.
CHECK_SIZE(BITMAPFILEHEADER, 14);
CHECK_SIZE(BITMAPCOREHEADER, 12);
CHECK_SIZE(BITMAPINFOHEADER, 40);
CHECK_SIZE(DIBSECTION, 84);
// Eleven LONGs and nine single bytes make 53, then three bytes of tail padding restore 4-byte
// alignment.
CHECK_SIZE(TEXTMETRICA, 53 + 3);
CHECK_SIZE(LOGFONTA, 60);

CHECK_SIZE(DDCOLORKEY, 8);
CHECK_SIZE(DDSCAPS, 4);
CHECK_SIZE(DDPIXELFORMAT, 32);
CHECK_OFFSET(DDPIXELFORMAT, dwRGBBitCount, 12);
CHECK_OFFSET(DDPIXELFORMAT, dwRBitMask, 16);
CHECK_OFFSET(DDPIXELFORMAT, dwRGBAlphaBitMask, 28);
CHECK_SIZE(DDSURFACEDESC, 108);
CHECK_OFFSET(DDSURFACEDESC, dwHeight, 8);
CHECK_OFFSET(DDSURFACEDESC, dwWidth, 12);
CHECK_OFFSET(DDSURFACEDESC, lPitch, 16);
CHECK_OFFSET(DDSURFACEDESC, dwBackBufferCount, 20);
CHECK_OFFSET(DDSURFACEDESC, dwRefreshRate, 24);
CHECK_OFFSET(DDSURFACEDESC, lpSurface, 36);
// Four 8-byte colour keys run from here to 72, where the 32-byte pixel format starts, leaving
// ddsCaps at 104.
CHECK_OFFSET(DDSURFACEDESC, ddckCKDestOverlay, 40);
CHECK_OFFSET(DDSURFACEDESC, ddckCKSrcBlt, 64);
CHECK_OFFSET(DDSURFACEDESC, ddpfPixelFormat, 72);
CHECK_OFFSET(DDSURFACEDESC, ddsCaps, 104);
CHECK_SIZE(DDBLTFX, 100);
CHECK_OFFSET(DDBLTFX, dwROP, 8);
CHECK_OFFSET(DDBLTFX, dwZDestConst, 40);
CHECK_OFFSET(DDBLTFX, dwFillColor, 80);
CHECK_OFFSET(DDBLTFX, ddckDestColorkey, 84);
CHECK_OFFSET(DDBLTFX, ddckSrcColorkey, 92);

static_assert(DDERR_SURFACELOST == (HRESULT)0x887601C2, "DDERR_SURFACELOST");
static_assert(DDERR_INVALIDPARAMS == (HRESULT)0x80070057, "DDERR_INVALIDPARAMS");
// 0x10 | 0x4 | 0x1.
static_assert((DDSCL_EXCLUSIVE | DDSCL_NOWINDOWCHANGES | DDSCL_FULLSCREEN) == 0x15, "cooperative level");
static_assert((DDBLT_COLORFILL | DDBLT_WAIT) == 0x1000400, "fill flags");
static_assert((DDBLT_WAIT | DDBLT_KEYSRC) == 0x01008000, "keyed blit flags");
static_assert((DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX) == 0x218, "flip chain caps");
static_assert((LR_CREATEDIBSECTION | LR_LOADFROMFILE) == 0x2010, "LoadImage flags");
static_assert((DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU) == 0x80C800C0, "device dialog");
static_assert((WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_SORT) == 0x50210102, "combo");
static_assert((WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT |
               LBS_NOINTEGRALHEIGHT) == 0x50A10103, "list");

// Built for the browser's wasm32 (cmake/wasm_tests.cmake), this also runs: under node, on the
// target itself.
#if defined(__EMSCRIPTEN__)
#include <cstdio>

// The assertions have already held once this compiles, so running it repeats no check.
int main()
{
    std::printf("wasm32: the records have their 32-bit Windows layout (DDSURFACEDESC %zu bytes, DDBLTFX %zu)\n",
                sizeof(DDSURFACEDESC), sizeof(DDBLTFX));
    return 0;
}
#endif
