/* Compiled with -fsyntax-only as C11 and as C++20, for 32 and 64 bits: the helpers that pack
   and unpack words, colours, languages and results give the documented values in both
   languages (constexpr functions in C++, macros in C). */
#include <windows.h>
#include <ddraw.h>

#ifdef __cplusplus
#define CHECK(condition) static_assert(condition, #condition)
#else
#define CHECK(condition) _Static_assert(condition, #condition)
#endif

/* Halves of words and double words, also of values wider than 32 bits or negative. */
CHECK(LOWORD(0x12345678) == 0x5678);
CHECK(HIWORD(0x12345678) == 0x1234);
CHECK(LOWORD(-2) == 0xFFFE);
CHECK(HIWORD(-1) == 0xFFFF);
CHECK(LOBYTE(0x1234) == 0x34);
CHECK(HIBYTE(0x1234) == 0x12);
CHECK(HIBYTE(0x123456) == 0x34);

/* Packing masks each part to its width. */
CHECK(MAKEWORD(0x34, 0x12) == 0x1234);
CHECK(MAKEWORD(0x1FF, 0x100) == 0x00FF);
CHECK(MAKELONG(0x5678, 0x1234) == 0x12345678);
CHECK(MAKELONG(0x15678, 0) == 0x5678);
CHECK(MAKELONG(0xFFFF, 0xFFFF) == -1);
CHECK((DWORD)MAKEWPARAM(1, 0x8000) == 0x80000001u);
CHECK((DWORD)MAKELPARAM(-1, -1) == 0xFFFFFFFFu);
CHECK((DWORD)MAKELRESULT(2, 3) == 0x00030002u);

/* Coordinates survive the trip through a message parameter, signs included. */
CHECK(GET_X_LPARAM(MAKELPARAM(-3, 7)) == -3);
CHECK(GET_Y_LPARAM(MAKELPARAM(-3, 7)) == 7);
CHECK(GET_Y_LPARAM(MAKELPARAM(0, -32768)) == -32768);

/* Colours: red in the low byte; a palette entry is marked in the high byte. */
CHECK(RGB(1, 2, 3) == 0x00030201u);
CHECK(RGB(255, 255, 255) == 0x00FFFFFFu);
CHECK(RGB(0x1FF, 0, 0x100) == 0x000000FFu);
CHECK(GetRValue(RGB(10, 20, 30)) == 10);
CHECK(GetGValue(RGB(10, 20, 30)) == 20);
CHECK(GetBValue(RGB(10, 20, 30)) == 30);
CHECK(GetBValue(PALETTEINDEX(7)) == 0);
CHECK(PALETTEINDEX(7) == 0x01000007u);
CHECK(PALETTERGB(1, 2, 0x103) == 0x02030201u);

/* Languages. */
CHECK(MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT) == 0x0409);
CHECK(MAKELANGID(LANG_ICELANDIC, SUBLANG_DEFAULT) == 0x040F);
CHECK(MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT) == 0x0800);
CHECK(PRIMARYLANGID(0x0409) == LANG_ENGLISH);
CHECK(SUBLANGID(0x0409) == SUBLANG_DEFAULT);
CHECK(SUBLANGID(0xFC00) == 0x3F);

/* Results. */
CHECK(MAKE_HRESULT(SEVERITY_ERROR, 7, 14) == E_OUTOFMEMORY);
CHECK(MAKE_HRESULT(SEVERITY_SUCCESS, 0, 1) == S_FALSE);
CHECK(DDERR_ALREADYINITIALIZED == (HRESULT)0x88760005u);
CHECK(DDERR_SURFACELOST == (HRESULT)0x887601C2u);
CHECK(DDERR_DCALREADYCREATED == (HRESULT)0x8876026Cu);
CHECK(FAILED(DDERR_WASSTILLDRAWING));
CHECK(SUCCEEDED(DD_OK));
