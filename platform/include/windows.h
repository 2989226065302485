// The Win32 API as the program sees it: the types, constants, records and functions of USER,
// GDI and the kernel that a small DirectDraw program uses, with their documented values and
// 32-bit layouts. Declarations only; the platform layer implements them.
//
// The header includes no system header so that it can also be compiled with -m32 on a
// machine without 32-bit C libraries, which is how the record layouts are checked.
#pragma once

#ifdef __cplusplus
// In C++ this prefix switches off name mangling for a single declaration. C has no mangling, so
// there it becomes a plain extern and the same source line compiles in both languages.
#define W32_EXTERN_C extern "C"
// Opens the block that gives the function prototypes their C linkage. It holds an unclosed brace,
// so W32_EXTERN_C_END must follow in the same header. In C both expand to nothing, because extern
// "C" is not C syntax.
#define W32_EXTERN_C_BEGIN extern "C" {
#define W32_EXTERN_C_END }
#else
#define W32_EXTERN_C extern
#define W32_EXTERN_C_BEGIN
#define W32_EXTERN_C_END
#endif

// The calling conventions of 32-bit Windows mean nothing to this ABI.
#define WINAPI
#define WINAPIV
#define APIENTRY
#define CALLBACK
#define STDMETHODCALLTYPE
#define PASCAL
#define FAR
#define NEAR
// Unlike the calling-convention words above, this one has to keep its meaning: dropping const
// would change the types of the pointers declared with it.
#define CONST const
#define VOID void

#ifndef NULL
#ifdef __cplusplus
// C++ does not convert void* to other pointer types implicitly, so the C form below would make an
// assignment such as HWND h = NULL an error. The literal 0 converts to any pointer type.
#define NULL 0
#else
#define NULL ((void*)0)
#endif
#endif

// BOOL is a plain int, so a result is best tested against FALSE and not against TRUE: a call may
// report success with a nonzero value other than 1, and GetMessage can also return -1 for an
// error.
#define FALSE 0
#define TRUE 1
// Counts characters with the terminating NUL included, so a buffer of this size holds a path of at
// most 259 characters.
#define MAX_PATH 260

/* Basic types. DWORD and LONG are 32 bits on every target; the _PTR types follow pointers. */
typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
// Built on unsigned int and not on unsigned long, because long grows to 8 bytes on 64-bit Unix
// targets. Arithmetic therefore wraps at 32 bits on every target: 0xFFFFFFFF + 1 gives 0.
typedef unsigned int DWORD;
typedef unsigned int UINT;
typedef int INT;
// An int for the same reason as DWORD. Records such as POINT, RECT and BITMAPINFOHEADER depend on
// it being 4 bytes wide.
typedef int LONG;
typedef unsigned int ULONG;
typedef short SHORT;
typedef unsigned short USHORT;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef float FLOAT;
typedef long long LONGLONG;
typedef unsigned long long ULONGLONG;
#ifdef __cplusplus
// Two bytes wide, where wchar_t takes four on most Unix targets. An L"..." literal therefore does
// not match this type there, while a u"..." literal does.
typedef char16_t WCHAR;
#else
typedef unsigned short WCHAR;
#endif
// long is as wide as a pointer both with -m32 (4 bytes) and on 64-bit Unix (8 bytes), so an
// integer of these types can carry a pointer and give it back whole. A target with 32-bit long and
// 64-bit pointers would break that.
typedef long INT_PTR, LONG_PTR;
typedef unsigned long UINT_PTR, ULONG_PTR, DWORD_PTR, SIZE_T;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BOOL* LPBOOL;
typedef BYTE* LPBYTE;
typedef WORD* LPWORD;
typedef DWORD* LPDWORD;
typedef LONG* LPLONG;
typedef int* LPINT;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
// Signed on purpose: the top bit of a result marks failure, so a failed HRESULT is a negative
// number, which is what SUCCEEDED and FAILED test.
typedef LONG HRESULT;
// Message parameters follow the pointer width, since many messages pass the address of a record in
// them. WPARAM is unsigned and LPARAM signed, which matters when a 32-bit value is widened into
// them.
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef WORD ATOM;
// Laid out as 0x00BBGGRR, with red in the lowest byte. The top byte tells the kind of colour: 0
// for a plain RGB triple, 1 for PALETTEINDEX and 2 for PALETTERGB.
typedef DWORD COLORREF;
typedef DWORD* LPCOLORREF;
typedef WORD LANGID;

/* A handle type of its own for each kind, so that one kind does not pass for another. */
#define DECLARE_HANDLE(name) typedef struct name##_opaque { int never_read; } *name
// An untyped pointer, so the typed handles below convert to it without a cast. The way back needs
// an explicit cast in C++, for example from the HANDLE of LoadImageA to an HBITMAP.
typedef void* HANDLE;
// Expands to a pointer to a struct named HWND_opaque. Each kind gets its own struct type, so
// passing an HMENU where an HWND is expected does not compile in C++. The struct exists for its
// type alone; a handle's value need not be a readable address.
DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HINSTANCE);
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HICON);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HBITMAP);
DECLARE_HANDLE(HFONT);
DECLARE_HANDLE(HPEN);
DECLARE_HANDLE(HRGN);
DECLARE_HANDLE(HPALETTE);
DECLARE_HANDLE(HRSRC);
// The same type as HINSTANCE, so the two can be exchanged without a cast. HCURSOR and HICON are
// paired in the same way below.
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
// Untyped so that SelectObject and DeleteObject accept pens, brushes, fonts and bitmaps alike. C++
// code must cast what SelectObject returns before keeping it in a typed handle.
typedef HANDLE HGDIOBJ;
typedef HANDLE HGLOBAL;

/* Words, bytes and colours: constexpr functions in C++, macros of the same meaning in C.
   Every value is taken as 32 bits, as on the system the program was written for. */
#ifdef __cplusplus
constexpr WORD LOWORD(DWORD value) { return static_cast<WORD>(value & 0xFFFFu); }
// The argument becomes a DWORD before the shift, so the upper half of a 64-bit WPARAM or LPARAM is
// dropped first. For 0x00050003 the result is 5, and LOWORD gives 3.
constexpr WORD HIWORD(DWORD value) { return static_cast<WORD>(value >> 16); }
constexpr BYTE LOBYTE(DWORD value) { return static_cast<BYTE>(value & 0xFFu); }
constexpr BYTE HIBYTE(DWORD value) { return static_cast<BYTE>((value >> 8) & 0xFFu); }
// Shifts bind tighter than |, so the high byte is moved before the two are joined: MAKEWORD(0x34,
// 0x12) gives 0x1234. The masks keep excess bits of one half out of the other.
constexpr WORD MAKEWORD(DWORD low, DWORD high) { return static_cast<WORD>((low & 0xFFu) | (high & 0xFFu) << 8); }
// The result is signed, so a high word of 0x8000 or more gives a negative number: MAKELONG(0,
// 0x8000) is -2147483648. The next three functions allow for this when they widen it.
constexpr LONG MAKELONG(DWORD low, DWORD high) { return static_cast<LONG>((low & 0xFFFFu) | (high & 0xFFFFu) << 16); }
// The cast to DWORD comes before the widening to pointer size, which prevents sign extension.
// MAKEWPARAM(0, 0x8000) stays 0x80000000 on a 64-bit target; widening the LONG directly would give
// 0xFFFFFFFF80000000.
constexpr WPARAM MAKEWPARAM(DWORD low, DWORD high) { return static_cast<DWORD>(MAKELONG(low, high)); }
// Negative coordinates survive the packing: MAKELPARAM(-1, -1) masks each argument to 0xFFFF and
// gives 0xFFFFFFFF, from which GET_X_LPARAM and GET_Y_LPARAM read -1 again.
constexpr LPARAM MAKELPARAM(DWORD low, DWORD high) { return static_cast<DWORD>(MAKELONG(low, high)); }
constexpr LRESULT MAKELRESULT(DWORD low, DWORD high) { return static_cast<DWORD>(MAKELONG(low, high)); }
constexpr COLORREF RGB(DWORD red, DWORD green, DWORD blue)
{
    // RGB(255, 128, 0) gives 0x000080FF. Each channel is masked and not clamped, so 256 becomes 0
    // and does not spill into the next channel.
    return (red & 0xFFu) | (green & 0xFFu) << 8 | (blue & 0xFFu) << 16;
}
constexpr BYTE GetRValue(COLORREF color) { return LOBYTE(color); }
constexpr BYTE GetGValue(COLORREF color) { return LOBYTE(color >> 8); }
// The byte mask also removes the kind byte above blue, so these three readers work on a PALETTERGB
// value as well. On a PALETTEINDEX value they return pieces of the index and not a colour.
constexpr BYTE GetBValue(COLORREF color) { return LOBYTE(color >> 16); }
/* The colour of a palette entry rather than of an RGB triple. */
constexpr COLORREF PALETTEINDEX(DWORD index) { return 0x01000000u | (index & 0xFFFFu); }
/* An RGB triple that draws as the nearest entry of the DC's logical palette. */
constexpr COLORREF PALETTERGB(DWORD red, DWORD green, DWORD blue) { return 0x02000000u | RGB(red, green, blue); }
#else
// A macro parameter has no type, so each argument is cast to DWORD explicitly, where the C++
// functions get that conversion from their parameter type. The result cast gives the expression
// the same type as in C++.
#define LOWORD(value) ((WORD)((DWORD)(value) & 0xFFFFu))
#define HIWORD(value) ((WORD)((DWORD)(value) >> 16))
#define LOBYTE(value) ((BYTE)((DWORD)(value) & 0xFFu))
#define HIBYTE(value) ((BYTE)(((DWORD)(value) >> 8) & 0xFFu))
#define MAKEWORD(low, high) ((WORD)(((DWORD)(low) & 0xFFu) | ((DWORD)(high) & 0xFFu) << 8))
#define MAKELONG(low, high) ((LONG)(((DWORD)(low) & 0xFFFFu) | ((DWORD)(high) & 0xFFFFu) << 16))
#define MAKEWPARAM(low, high) ((WPARAM)(DWORD)MAKELONG(low, high))
#define MAKELPARAM(low, high) ((LPARAM)(DWORD)MAKELONG(low, high))
#define MAKELRESULT(low, high) ((LRESULT)(DWORD)MAKELONG(low, high))
#define RGB(red, green, blue) \
    ((COLORREF)(((DWORD)(red) & 0xFFu) | ((DWORD)(green) & 0xFFu) << 8 | ((DWORD)(blue) & 0xFFu) << 16))
#define GetRValue(color) LOBYTE(color)
#define GetGValue(color) LOBYTE((DWORD)(color) >> 8)
#define GetBValue(color) LOBYTE((DWORD)(color) >> 16)
#define PALETTEINDEX(index) ((COLORREF)(0x01000000u | ((DWORD)(index) & 0xFFFFu)))
#define PALETTERGB(red, green, blue) ((COLORREF)(0x02000000u | RGB(red, green, blue)))
#endif
// The cast through short restores the sign. A low word of 0xFFFB reads as -5, where LOWORD alone
// would give 65531. Negative client coordinates occur while the mouse is captured and moves left
// of or above the window.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
// The error result of colour calls such as GetPixel. Its top byte is 0xFF, so RGB, which leaves
// that byte zero, cannot produce it.
#define CLR_INVALID 0xFFFFFFFF

// These four use compiler builtins, so the header needs no string.h for a declaration of memset or
// memcpy.
#define ZeroMemory(p, n) __builtin_memset((p), 0, (n))
// The argument order differs from memset: the length comes second and the fill value last, and the
// macro swaps them.
#define FillMemory(p, n, v) __builtin_memset((p), (v), (n))
// The two blocks must not overlap, as with memcpy. MoveMemory below allows an overlap.
#define CopyMemory(d, s, n) __builtin_memcpy((d), (s), (n))
#define MoveMemory(d, s, n) __builtin_memmove((d), (s), (n))

/* Resource names: a number below 0x10000 travels in the pointer itself. Macros in both
   languages, since no cast between numbers and pointers is a constant expression in C++. */
#define W32_NUMBERED_NAME(number) ((LPSTR)(ULONG_PTR)(WORD)(number))
// Has to be asked before a resource or class name is read as text. A name made by
// MAKEINTRESOURCEA(101) is a pointer whose value is 101, with no string behind it, so reading
// through it would be an invalid access.
#define IS_INTRESOURCE(name) ((ULONG_PTR)(name) < 0x10000u)
#define MAKEINTRESOURCEA(number) W32_NUMBERED_NAME(number)
// Lets the ATOM that class registration returns stand in for the class name in later calls.
#define MAKEINTATOM(atom) W32_NUMBERED_NAME(atom)

// MAKEINTRESOURCE is defined only near the end of this header. That works because a macro body is
// expanded where it is used and not where it is defined, so these names are usable once the whole
// header has been read.
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)

/* Languages: ten bits of primary language under six bits of dialect. */
#ifdef __cplusplus
constexpr LANGID MAKELANGID(DWORD primary, DWORD sub)
{
    // For LANG_ENGLISH (9) and SUBLANG_ENGLISH_US (1) this is 1 << 10 | 9 = 0x0409; with
    // SUBLANG_ENGLISH_UK (2) it is 0x0809.
    return static_cast<LANGID>((sub & 0x3Fu) << 10 | (primary & 0x3FFu));
}
constexpr WORD PRIMARYLANGID(LANGID language) { return language & 0x3FFu; }
// LANGID has 16 bits, so shifting out the ten primary bits leaves just the six of the dialect:
// 0x0409 >> 10 is 1. The C macro below has to mask to 16 bits first, since its argument may be
// wider.
constexpr WORD SUBLANGID(LANGID language) { return language >> 10; }
#else
#define MAKELANGID(primary, sub) ((LANGID)(((DWORD)(sub) & 0x3Fu) << 10 | ((DWORD)(primary) & 0x3FFu)))
#define PRIMARYLANGID(language) ((WORD)((DWORD)(language) & 0x3FFu))
#define SUBLANGID(language) ((WORD)(((DWORD)(language) & 0xFFFFu) >> 10))
#endif
#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define LANG_ICELANDIC 0x0f
#define LANG_INVARIANT 0x7f
#define LANG_DANISH 0x06
#define LANG_GERMAN 0x07
#define LANG_SPANISH 0x0a
#define LANG_FINNISH 0x0b
#define LANG_FRENCH 0x0c
#define LANG_ITALIAN 0x10
#define LANG_DUTCH 0x13
#define LANG_NORWEGIAN 0x14
#define LANG_SWEDISH 0x1d
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_SYS_DEFAULT 0x02
// Dialect numbers have a meaning only together with their primary language. US English, German and
// French all use 1 here, the same value as SUBLANG_DEFAULT, so a bare dialect number does not
// identify a language.
#define SUBLANG_ENGLISH_US 0x01
#define SUBLANG_ENGLISH_UK 0x02
#define SUBLANG_GERMAN 0x01
#define SUBLANG_FRENCH 0x01

/* Results. */
#define S_OK ((HRESULT)0)
// A success code, although its name suggests otherwise: SUCCEEDED(S_FALSE) is true. Code that must
// tell it from S_OK has to compare with S_OK directly.
#define S_FALSE ((HRESULT)1)
#define SEVERITY_SUCCESS 0
#define SEVERITY_ERROR 1
/* Results are constants of case labels in both languages, so they stay macros. */
#define MAKE_HRESULT(severity, facility, code) \
    ((HRESULT)((DWORD)(severity) << 31 | (DWORD)(facility) << 16 | (DWORD)(code)))
// The cast to HRESULT is what makes the test work on a raw constant. 0x80004005 is an unsigned
// literal and so never below zero, but as a 32-bit signed value it is negative and counts as a
// failure.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
// The cast gives the error constants the signed type of the results they are compared with, which
// avoids mixed signed and unsigned comparisons and lets them serve as case labels in a switch over
// an HRESULT.
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define E_ABORT ((HRESULT)0x80004004)
#define E_FAIL ((HRESULT)0x80004005)
#define E_UNEXPECTED ((HRESULT)0x8000FFFF)
// Packs a kernel error code into a result: severity 1, facility 7 and code 14, which is
// ERROR_OUTOFMEMORY. In the same way E_INVALIDARG holds 0x57 = 87, ERROR_INVALID_PARAMETER.
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0)

/* Error codes of GetLastError. */
#define ERROR_SUCCESS 0
#define NO_ERROR 0
#define ERROR_INVALID_FUNCTION 1
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_BAD_FORMAT 11
#define ERROR_INVALID_DATA 13
#define ERROR_OUTOFMEMORY 14
#define ERROR_INVALID_PARAMETER 87
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_NOACCESS 998
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_INVALID_FLAGS 1004
#define ERROR_INVALID_WINDOW_HANDLE 1400
#define ERROR_INVALID_MENU_HANDLE 1401
#define ERROR_INVALID_CURSOR_HANDLE 1402
#define ERROR_INVALID_ICON_HANDLE 1414
#define ERROR_TLW_WITH_WSCHILD 1406
#define ERROR_CANNOT_FIND_WND_CLASS 1407
#define ERROR_WINDOW_OF_OTHER_THREAD 1408
#define ERROR_CLASS_ALREADY_EXISTS 1410
#define ERROR_CLASS_DOES_NOT_EXIST 1411
#define ERROR_CLASS_HAS_WINDOWS 1412
#define ERROR_INVALID_INDEX 1413
#define ERROR_CONTROL_ID_NOT_FOUND 1421
#define ERROR_NOT_CHILD_WINDOW 1442
#define ERROR_DC_NOT_FOUND 1425
#define ERROR_INVALID_DWP_HANDLE 1403
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814
#define ERROR_RESOURCE_LANG_NOT_FOUND 1815

/* Records. */
typedef struct tagPOINT { LONG x; LONG y; } POINT, *PPOINT, *LPPOINT;
typedef struct tagSIZE { LONG cx; LONG cy; } SIZE, *PSIZE, *LPSIZE;
// The right and bottom edges lie just outside the area, so width is right - left. The rectangle 0,
// 0, 640, 480 covers x from 0 to 639 and y from 0 to 479, and two rectangles that share an edge do
// not overlap.
typedef struct tagRECT { LONG left; LONG top; LONG right; LONG bottom; } RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;

// The members add up to 16 bytes (4 + 2 + 2 + 8) with no padding between them. The bytewise
// comparison that C uses for IsEqualGUID relies on that.
typedef struct _GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID, *LPGUID;
typedef GUID IID;
typedef IID* LPIID;
#ifdef __cplusplus
// A reference in C++ but a pointer in C, so a C++ caller passes the GUID itself and a C caller
// passes its address. IsEqualGUID follows the same split in its arguments.
#define REFGUID const GUID&
#define REFIID const IID&
#define REFCLSID const IID&
inline bool operator==(const GUID& a, const GUID& b)
{
    // The leading fields are compared first, so most differing identifiers are told apart without
    // entering the loop. Arrays have no == of their own that compares contents, hence the loop
    // over Data4.
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
#define IsEqualGUID(a, b) ((a) == (b))
#else
#define REFGUID const GUID*
#define REFIID const IID*
#define REFCLSID const IID*
#define IsEqualGUID(a, b) (__builtin_memcmp((a), (b), sizeof(GUID)) == 0)
#endif
#define IsEqualIID IsEqualGUID

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// A dialog procedure answers whether it handled the message, and does not pass unhandled ones to
// DefDlgProc itself. Returning FALSE leaves the default handling to the dialog manager, whereas a
// WNDPROC calls DefWindowProc.
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// One queue entry as PeekMessage and GetMessage fill it in. hwnd is null for a message posted to
// the thread and not to a window, and pt is the cursor position in screen coordinates. The record
// takes 28 bytes with 32-bit pointers.
typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *PMSG, *LPMSG;

typedef VOID(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
#define USER_TIMER_MINIMUM 0x0000000A
// The longest timer period in milliseconds, about 24.8 days. The minimum above is 10 ms.
#define USER_TIMER_MAXIMUM 0x7FFFFFFF

// Three views of the same 8 bytes. QuadPart equals HighPart * 2^32 + LowPart, so LowPart 0 with
// HighPart 1 reads as 4294967296. Having LowPart first fits a little-endian machine alone.
typedef union _LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    };
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

// The class description for RegisterClass. lpszClassName may be an atom in place of a string, and
// lpszMenuName a numbered resource, so both need the IS_INTRESOURCE test before they are read as
// text.
typedef struct tagWNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    // Takes either a real brush or a system colour number plus one, cast to HBRUSH. The added one
    // keeps COLOR_SCROLLBAR, which is 0, apart from a null brush, which means that the class
    // paints no background.
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASSA, *LPWNDCLASSA;

typedef struct tagWNDCLASSEXA {
    // The caller sets this to sizeof(WNDCLASSEXA) before the call, since it is how the receiver
    // recognises the record. WNDCLASSA has no such field, nor the small icon at the end.
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
} WNDCLASSEXA, *LPWNDCLASSEXA;

// The arguments of CreateWindowEx, handed to the window procedure through lParam of WM_NCCREATE
// and WM_CREATE. Sizes and positions run in reverse order (cy, cx, y, x), so a positional
// initialiser must not copy the order of the call.
typedef struct tagCREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTA, *LPCREATESTRUCTA;

// Filled by BeginPaint and given back unchanged to EndPaint. rcPaint is the part to redraw, in
// client coordinates, and a nonzero fErase says the background has still to be erased by the
// painter.
typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;

// Travels in lParam of WM_WINDOWPOSCHANGING, where the window procedure may still change the
// values, and of WM_WINDOWPOSCHANGED, where they are final. flags holds SWP_ bits, so x, y, cx and
// cy count only when the matching NOMOVE or NOSIZE bit is clear.
typedef struct tagWINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
} WINDOWPOS, *LPWINDOWPOS;

// Comes with WM_GETMINMAXINFO already holding the defaults, so a handler changes just the limits
// it cares about. The track sizes bound what the user can reach by dragging the border.
typedef struct tagMINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
} MINMAXINFO, *LPMINMAXINFO;

typedef struct tagNCCALCSIZE_PARAMS {
    // For WM_NCCALCSIZE with a nonzero wParam, the first rectangle enters as the proposed window
    // rectangle and must leave as the client rectangle. With wParam zero, lParam points to a
    // single RECT instead.
    RECT rgrc[3];
    WINDOWPOS* lppos;
} NCCALCSIZE_PARAMS, *LPNCCALCSIZE_PARAMS;

typedef struct tagDELETEITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    HWND hwndItem;
    ULONG_PTR itemData;
} DELETEITEMSTRUCT, *LPDELETEITEMSTRUCT;

typedef struct tagDRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
} DRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;

typedef struct tagMEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
} MEASUREITEMSTRUCT, *LPMEASUREITEMSTRUCT;

/* Dialog templates are WORD-aligned records. */
#pragma pack(push, 2)
typedef struct {
    // With 2-byte packing the header takes 18 bytes (4 + 4 + 2 + 4 * 2). Natural alignment would
    // round it up to 20 and shift the menu, class and title data that follow it in the resource.
    DWORD style;
    DWORD dwExtendedStyle;
    // The number of DLGITEMTEMPLATE records that follow the variable-length part of the header.
    WORD cdit;
    short x;
    short y;
    // Positions and sizes are in dialog units, which scale with the dialog's font, and not in
    // pixels. MapDialogRect does the conversion.
    short cx;
    short cy;
} DLGTEMPLATE, *LPDLGTEMPLATEA;
typedef const DLGTEMPLATE* LPCDLGTEMPLATEA;
typedef struct {
    // Also 18 bytes once packed. In the resource each item starts on a DWORD boundary, so a reader
    // has to round its position up to a multiple of 4 before each item and cannot step by the size
    // of this record.
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    WORD id;
} DLGITEMTEMPLATE, *LPDLGITEMTEMPLATEA;
#pragma pack(pop)

/* GDI records. */
typedef struct tagRGBQUAD {
    // Blue comes first, the reverse of a COLORREF. Read as a little-endian DWORD the entry is
    // 0x00RRGGBB, so a COLORREF cannot be copied into it without swapping red and blue.
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

typedef struct tagRGBTRIPLE {
    BYTE rgbtBlue;
    BYTE rgbtGreen;
    BYTE rgbtRed;
} RGBTRIPLE;

typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    // The distance in bytes from one row to the next, which can exceed the bytes the pixels need.
    // Code that walks a bitmap has to step by this and not by width times pixel size.
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

#pragma pack(push, 2)
// Takes 14 bytes in the file (2 + 4 + 2 + 2 + 4). Without the 2-byte packing bfSize would move to
// offset 4 and the record would grow to 16 bytes, so everything read from a .bmp file after bfType
// would be misplaced.
typedef struct tagBITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    // Measured from the start of the file and not from the end of the headers. The colour table
    // lies in between, so this offset is the dependable way to the pixels.
    DWORD bfOffBits;
} BITMAPFILEHEADER, *LPBITMAPFILEHEADER;
#pragma pack(pop)

// The older 12-byte header, with 16-bit dimensions and a colour table of RGBTRIPLE entries. The
// leading size field tells it from BITMAPINFOHEADER, which is 40 bytes, so a reader must check the
// size before using any other field.
typedef struct tagBITMAPCOREHEADER {
    DWORD bcSize;
    WORD bcWidth;
    WORD bcHeight;
    WORD bcPlanes;
    WORD bcBitCount;
} BITMAPCOREHEADER;

typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    // The sign gives the row order: positive means the bottom row comes first in memory, negative
    // means the top row does. The real height is the absolute value.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    // May be 0 for BI_RGB, where the size follows from the dimensions. Rows are padded to whole
    // DWORDs: 5 pixels of 24 bits need 15 bytes and occupy 16.
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    // Zero stands for the full table of the bit depth, so an 8-bit image with 0 here has 256
    // entries and not none.
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // The first entry of a table that continues past the end of the record, so the caller
    // allocates the space for the rest. With 256 colours that is 40 + 256 * 4 = 1064 bytes;
    // sizeof(BITMAPINFO) covers one entry.
    RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO;

typedef struct tagDIBSECTION {
    // As the first member it sits at offset 0, so a buffer that GetObject fills for a DIB section
    // can be read as a plain BITMAP too.
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
} DIBSECTION, *LPDIBSECTION;

typedef struct tagTEXTMETRICA {
    // The height of a character cell, equal to tmAscent + tmDescent. tmExternalLeading is not part
    // of it and is added between lines.
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICA, *LPTEXTMETRICA;

#define LF_FACESIZE 32
typedef struct tagLOGFONTA {
    // A positive value asks for the height of the whole cell, a negative one for the height of the
    // characters without internal leading, and 0 for a default size.
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    // The terminating NUL needs one of the 32 places, so a face name has at most 31 characters.
    CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *LPLOGFONTA;

typedef struct tagLOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
} LOGBRUSH, *LPLOGBRUSH;

typedef struct tagLOGPEN {
    UINT lopnStyle;
    // A POINT, although a pen has one width: x holds it and y is not used.
    POINT lopnWidth;
    COLORREF lopnColor;
} LOGPEN, *LPLOGPEN;

// Red comes first here while RGBQUAD starts with blue, so converting between a logical palette and
// a DIB colour table has to go channel by channel and not by a block copy.
typedef struct tagPALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
} PALETTEENTRY, *LPPALETTEENTRY;
typedef struct tagLOGPALETTE {
    WORD palVersion; /* 0x300 */
    WORD palNumEntries;
    // Extends past the record like bmiColors does. A palette of 256 entries needs 4 + 256 * 4 =
    // 1028 bytes, with palNumEntries set to match.
    PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *LPLOGPALETTE;

typedef struct _RGNDATAHEADER {
    DWORD dwSize;
    DWORD iType;
    DWORD nCount;
    DWORD nRgnSize;
    RECT rcBound;
} RGNDATAHEADER;

typedef struct _RGNDATA {
    RGNDATAHEADER rdh;
    // Holds nCount RECT records one after the other when iType is RDH_RECTANGLES. The data starts
    // after the 32-byte header, and a buffer must be allocated for both parts together.
    char Buffer[1];
} RGNDATA, *LPRGNDATA;
#define RDH_RECTANGLES 1

/* Window messages. */
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
// Does not reach a window procedure: GetMessage returns 0 when it takes this message from the
// queue, which ends the usual message loop. PostQuitMessage is the way to raise it.
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
// The first and last messages of a window's life frame the others: WM_NCCREATE comes before
// WM_CREATE, and WM_NCDESTROY after WM_DESTROY. Data attached to a window is therefore safest to
// release in WM_NCDESTROY.
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
// The FIRST and LAST names bound a range for the filter arguments of PeekMessage and GetMessage.
// They are not messages of their own, so WM_KEYFIRST equals WM_KEYDOWN, and WM_MOUSEFIRST equals
// WM_MOUSEMOVE.
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0108
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_MENUCHAR 0x0120
#define WM_ENTERIDLE 0x0121
// The seven WM_CTLCOLOR messages pass a control's DC in wParam and the control in lParam. The
// handler may set colours in that DC and returns the background brush, which it goes on owning.
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSELAST 0x020A
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_CAPTURECHANGED 0x0215
// Numbers from here up are private to a window class, so the same value can mean different things
// to different windows. Dialogs use the first two for DM_GETDEFID and DM_SETDEFID.
#define WM_USER 0x0400

/* WM_ACTIVATE, WM_SIZE, WM_SHOWWINDOW. */
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define SIZE_MAXSHOW 3
#define SIZE_MAXHIDE 4

/* Hit-test codes of WM_NCHITTEST. */
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTGROWBOX 4
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTMINBUTTON 8
#define HTMAXBUTTON 9
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
#define HTCLOSE 20

/* Results of WM_MOUSEACTIVATE. */
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

/* WM_SYSCOMMAND. */
#define SC_SIZE 0xF000
// The system uses the low four bits of a WM_SYSCOMMAND wParam for itself, so a handler masks with
// 0xFFF0 before comparing: 0xF012 & 0xFFF0 gives 0xF010, SC_MOVE.
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120

/* Mouse key states in wParam. */
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

/* WM_MOUSEWHEEL: the distance turned, a multiple of WHEEL_DELTA per notch (positive away from
   the user), in the high word of wParam; the key state in its low word. */
#define WHEEL_DELTA 120
// The cast to short keeps the direction: a wParam of 0xFF880000 has the high word 0xFF88, which
// reads as -120, one notch towards the user.
#define GET_WHEEL_DELTA_WPARAM(wp) ((short)HIWORD(wp))
#define GET_KEYSTATE_WPARAM(wp) (LOWORD(wp))

/* Virtual keys. Letters and digits are their ASCII capitals. */
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
// The function keys are numbered without gaps, so key Fn is VK_F1 + n - 1: for F12 that is 0x70 +
// 11 = 0x7B.
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
// F10 activates the menu bar, so it arrives as WM_SYSKEYDOWN and not as WM_KEYDOWN, even without
// Alt.
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
// The sided codes are for GetKeyState and GetAsyncKeyState. Key messages carry the unsided
// VK_SHIFT, VK_CONTROL and VK_MENU in wParam.
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE

/* Window styles. */
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Two bits, WS_BORDER and WS_DLGFRAME together. A test for a title bar must therefore compare
// (style & WS_CAPTION) with WS_CAPTION; a nonzero result alone is also true for a window with just
// a border.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// Shares its bit with WS_GROUP, as WS_MAXIMIZEBOX does with WS_TABSTOP. The box meaning applies to
// windows with a title bar and the other to controls in a dialog, so the bit cannot be read
// without knowing the kind of window.
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_TILED WS_OVERLAPPED
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
#define WS_OVERLAPPEDWINDOW \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD
#define WS_TILEDWINDOW (WS_OVERLAPPEDWINDOW)

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_MDICHILD 0x00000040L
#define WS_EX_RIGHT 0x00001000L
// Several extended styles are 0 because they name the default. They cannot be tested with &; the
// opposite style has to be found absent, here WS_EX_RIGHT.
#define WS_EX_LEFT 0x00000000L
#define WS_EX_RTLREADING 0x00002000L
#define WS_EX_LTRREADING 0x00000000L
#define WS_EX_LEFTSCROLLBAR 0x00004000L
#define WS_EX_RIGHTSCROLLBAR 0x00000000L
#define WS_EX_OVERLAPPEDWINDOW (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE)
#define WS_EX_PALETTEWINDOW (WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST)
#define WS_EX_LAYERED 0x00080000L
#define WS_EX_NOINHERITLAYOUT 0x00100000L
#define WS_EX_LAYOUTRTL 0x00400000L
#define WS_EX_COMPOSITED 0x02000000L
#define WS_EX_NOACTIVATE 0x08000000L

/* Class styles. */
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS 0x4000

// The most negative int, which no sensible coordinate uses. As x or width in CreateWindowEx it
// leaves the choice of position or size to the system, for overlapped windows.
#define CW_USEDEFAULT ((int)0x80000000)
#define HWND_DESKTOP ((HWND)0)
#define HWND_TOP ((HWND)0)
// These small values are markers for the insertAfter argument of SetWindowPos and not windows.
// HWND_TOP has the same value as a null handle.
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)
#define HWND_MESSAGE ((HWND)-3)

/* ShowWindow. */
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

/* SetWindowPos. */
#define SWP_NOSIZE 0x0001
// The NO flags each switch off one part of the call. With flags 0, SetWindowPos moves, resizes,
// reorders and activates the window all at once, so a caller that wants one effect must suppress
// the others.
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
// Makes the frame be worked out again through WM_NCCALCSIZE even if the size stays the same. It is
// needed after a frame style is changed with SetWindowLong, which by itself leaves the old frame
// in place.
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOOWNERZORDER 0x0200

/* GetWindow. */
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

/* Window and dialog longs. */
#define GWL_WNDPROC (-4)
// Negative indexes select the window's built-in values. Indexes from 0 up are byte offsets into
// the extra bytes that the class asked for in cbWndExtra.
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
// The same slots for the LongPtr calls. On a 64-bit target a pointer does not fit the LONG of
// GetWindowLongA, so pointers have to go through GetWindowLongPtrA and SetWindowLongPtrA.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWLP_USERDATA (-21)
#define DWLP_MSGRESULT 0
// The offsets are built from type sizes so that the slots do not overlap at either pointer width:
// 0, 4 and 8 with 32-bit pointers, 0, 8 and 16 with 64-bit ones.
#define DWLP_DLGPROC (DWLP_MSGRESULT + (int)sizeof(LRESULT))
#define DWLP_USER (DWLP_DLGPROC + (int)sizeof(DLGPROC))
#define DWL_MSGRESULT DWLP_MSGRESULT
#define DWL_DLGPROC DWLP_DLGPROC
#define DWL_USER DWLP_USER
// The cbWndExtra that a private dialog class must ask for at least. It covers the three slots
// above at both widths, the last of which ends at byte 12 or 24; a class adds its own bytes after
// these 30.
#define DLGWINDOWEXTRA 30

/* PeekMessage. */
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

/* Message boxes and dialog results. */
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
// The type argument packs several numbers into separate fields. MB_YESNO | MB_ICONQUESTION |
// MB_DEFBUTTON2 is 0x124: this mask gives 4, MB_ICONMASK gives 0x20 and MB_DEFMASK gives 0x100.
// The button sets are numbers and not bits, so they are compared after masking.
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0L
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFMASK 0x00000F00L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L
#define IDOK 1
// Also what a dialog receives in WM_COMMAND when the user presses Escape, even if it has no button
// with this number.
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
// Shared by controls that are never looked up. The template stores it in a WORD as 0xFFFF, and
// GetDlgItem cannot tell several such controls apart.
#define IDC_STATIC (-1)

/* System metrics. */
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CMOUSEBUTTONS 43
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXMENUSIZE 54
#define SM_CYMENUSIZE 55
// Fixed frames use these metrics, sizeable windows SM_CXFRAME and SM_CYFRAME. The style decides
// which applies, so AdjustWindowRectEx is the simpler way to a window size.
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME

/* Cursors and icons of the system. */
#define IDC_ARROW MAKEINTRESOURCE(32512)
// System cursors and icons are loaded with a null instance. With the program's own instance the
// number would be looked up among the program's resources.
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
#define IDI_WINLOGO MAKEINTRESOURCE(32517)

/* System colours. */
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_DESKTOP COLOR_BACKGROUND
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_BTNHILIGHT COLOR_BTNHIGHLIGHT

/* Dialog styles and codes. */
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_3DLOOK 0x04L
#define DS_FIXEDSYS 0x08L
#define DS_NOFAILCREATE 0x10L
#define DS_LOCALEDIT 0x20L
// Says that the template carries a point size and a face name after the title. A parser has to
// test this bit, or it would read the font data as the start of the first control.
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
// Found in the high word of the DM_GETDEFID result when the dialog has a default button, whose
// number is then in the low word. It distinguishes that answer from a plain 0.
#define DC_HASDEFID 0x534B
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000
#define MSGF_DIALOGBOX 0
#define MSGF_MESSAGEBOX 1
#define MSGF_MENU 2

/* Owner-drawn control types of DELETEITEMSTRUCT and friends. */
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5

/* Buttons. */
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_USERBUTTON 0x00000008L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_OWNERDRAW 0x0000000BL
// The button kinds are numbers in the low four bits and cannot be tested bit by bit:
// BS_AUTOCHECKBOX (3) contains the bits of BS_DEFPUSHBUTTON (1) and BS_CHECKBOX (2). Mask first,
// then compare.
#define BS_TYPEMASK 0x0000000FL
#define BS_LEFTTEXT 0x00000020L
#define BS_TEXT 0x00000000L
#define BS_FLAT 0x00008000L
#define BS_PUSHBOX 0x0000000AL
#define BS_RIGHTBUTTON 0x00000020L
#define BS_ICON 0x00000040L
#define BS_BITMAP 0x00000080L
#define BS_LEFT 0x00000100L
#define BS_RIGHT 0x00000200L
// Equals BS_LEFT | BS_RIGHT, just as BS_VCENTER is BS_TOP | BS_BOTTOM. A test for BS_LEFT alone
// must mask both bits, or it would also accept centred buttons.
#define BS_CENTER 0x00000300L
#define BS_TOP 0x00000400L
#define BS_BOTTOM 0x00000800L
#define BS_VCENTER 0x00000C00L
#define BS_PUSHLIKE 0x00001000L
#define BS_MULTILINE 0x00002000L
#define BS_NOTIFY 0x00004000L
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008
// Notification codes arrive in the high word of wParam of WM_COMMAND, with the control's number in
// the low word and its window in lParam. This one is 0, the same high word that a menu command
// has; lParam is null for the menu.
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5

/* Edit controls. */
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L
#define ES_NUMBER 0x2000L
#define ES_OEMCONVERT 0x0400L
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_REPLACESEL 0x00C2
#define EM_LIMITTEXT 0x00C5
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400

/* Static controls. */
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_BLACKRECT 0x00000004L
#define SS_SIMPLE 0x0000000BL
#define SS_LEFTNOWORDWRAP 0x0000000CL
#define SS_NOPREFIX 0x00000080L
#define SS_GRAYRECT 0x00000005L
#define SS_WHITERECT 0x00000006L
#define SS_BLACKFRAME 0x00000007L
#define SS_GRAYFRAME 0x00000008L
#define SS_WHITEFRAME 0x00000009L
#define SS_USERITEM 0x0000000AL
#define SS_OWNERDRAW 0x0000000DL
#define SS_BITMAP 0x0000000EL
#define SS_ENHMETAFILE 0x0000000FL
#define SS_ETCHEDHORZ 0x00000010L
#define SS_ETCHEDVERT 0x00000011L
#define SS_ETCHEDFRAME 0x00000012L
#define SS_TYPEMASK 0x0000001FL
#define SS_REALSIZECONTROL 0x00000040L
#define SS_NOTIFY 0x00000100L
#define SS_CENTERIMAGE 0x00000200L
#define SS_RIGHTJUST 0x00000400L
#define SS_REALSIZEIMAGE 0x00000800L
#define SS_SUNKEN 0x00001000L
#define SS_EDITCONTROL 0x00002000L
#define SS_ENDELLIPSIS 0x00004000L
#define SS_PATHELLIPSIS 0x00008000L
// Both bits of SS_ELLIPSISMASK set, so the three ellipsis styles are values of one field.
// SS_WORDELLIPSIS & SS_ENDELLIPSIS is nonzero although the styles differ.
#define SS_WORDELLIPSIS 0x0000C000L
#define SS_ELLIPSISMASK 0x0000C000L

/* List boxes. */
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOREDRAW 0x0004L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
#define LBS_HASSTRINGS 0x0040L
#define LBS_USETABSTOPS 0x0080L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_MULTICOLUMN 0x0200L
#define LBS_WANTKEYBOARDINPUT 0x0400L
#define LBS_EXTENDEDSEL 0x0800L
#define LBS_DISABLENOSCROLL 0x1000L
#define LBS_NODATA 0x2000L
#define LBS_NOSEL 0x4000L
#define LBS_COMBOBOX 0x8000L
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)
#define LB_OKAY 0
// List box messages return this for a bad index and for "nothing selected". The result is
// therefore to be kept in a signed type and checked before it is used as an index.
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_SELITEMRANGEEX 0x0183
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185
// An index of -1 clears the selection, and the message then returns LB_ERR although nothing went
// wrong.
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C
#define LB_DIR 0x018D
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRING 0x018F
#define LB_GETSELCOUNT 0x0190
#define LB_GETSELITEMS 0x0191
#define LB_SETTABSTOPS 0x0192
#define LB_GETHORIZONTALEXTENT 0x0193
#define LB_SETHORIZONTALEXTENT 0x0194
#define LB_SETCOLUMNWIDTH 0x0195
#define LB_ADDFILE 0x0196
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMRECT 0x0198
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_SELITEMRANGE 0x019B
#define LB_SETANCHORINDEX 0x019C
#define LB_GETANCHORINDEX 0x019D
#define LB_SETCARETINDEX 0x019E
#define LB_GETCARETINDEX 0x019F
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1
#define LB_FINDSTRINGEXACT 0x01A2

/* Combo boxes. */
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
// The kinds of combo box are the numbers 1 to 3 in the low two bits. This one has the bits of both
// CBS_SIMPLE and CBS_DROPDOWN, so the field has to be masked with 3 and compared.
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_OWNERDRAWVARIABLE 0x0020L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_OEMCONVERT 0x0080L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L
#define CBS_NOINTEGRALHEIGHT 0x0400L
#define CBS_DISABLENOSCROLL 0x0800L
#define CBS_UPPERCASE 0x2000L
#define CBS_LOWERCASE 0x4000L
#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10
#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_DIR 0x0145
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDCONTROLRECT 0x0152
#define CB_SETITEMHEIGHT 0x0153
#define CB_GETITEMHEIGHT 0x0154
#define CB_SETEXTENDEDUI 0x0155
#define CB_GETEXTENDEDUI 0x0156
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158

/* Scroll bars. */
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3
#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
// For the two thumb codes the position comes in the high word of wParam and so has just 16 bits.
// THUMBTRACK repeats while the thumb is dragged and THUMBPOSITION comes once on release.
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#define SB_ENDSCROLL 8

/* Menus. */
#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
// Being 0, this is what a menu call assumes when neither flag is given: the item argument is a
// command number, and it becomes a position only with MF_BYPOSITION.
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
#define MF_OWNERDRAW 0x00000100L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_HILITE 0x00000080L
#define MF_UNHILITE 0x00000000L
// Marks the last item of a level in a menu template. It has the same value as MF_HILITE, so its
// meaning depends on whether the flags come from a template or from a live menu.
#define MF_END 0x00000080L
#define MF_SYSMENU 0x00002000L
#define MF_MOUSESELECT 0x00008000L
#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L

/* GDI: stock objects, object kinds, raster operations, modes. */
#define WHITE_BRUSH 0
// Objects from GetStockObject belong to the system. They need no DeleteObject and can be selected
// into a DC at any time.
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19

#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC 10

#define SRCCOPY 0x00CC0020
// The byte in bits 16 to 23 is the truth table of the operation, with 0xF0 for the pattern, 0xCC
// for the source and 0xAA for the destination. SRCPAINT is CC | AA = EE, SRCAND is CC & AA = 88,
// SRCINVERT is CC ^ AA = 66 and PATINVERT is F0 ^ AA = 5A.
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
#define PATCOPY 0x00F00021
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062

#define TRANSPARENT 1
#define OPAQUE 2

#define BI_RGB 0
#define BI_RLE8 1
#define BI_RLE4 2
#define BI_BITFIELDS 3
#define BI_JPEG 4
#define BI_PNG 5
#define DIB_RGB_COLORS 0
// The colour table then holds 16-bit indexes into the DC's logical palette in place of RGBQUAD
// entries, so its size in bytes changes with this argument.
#define DIB_PAL_COLORS 1

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5
// Brush styles for LOGBRUSH, which share the BS_ prefix with the button styles above but have
// nothing to do with them.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define FW_EXTRALIGHT 200
#define FW_EXTRABOLD 800
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define NONANTIALIASED_QUALITY 3
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30

#define TA_TOP 0
#define TA_LEFT 0
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_RIGHT 2
// Text alignment consists of two numeric fields. TA_CENTER (6) contains the bit of TA_RIGHT (2),
// and TA_BASELINE (24) that of TA_BOTTOM (8), so a reader masks with 6 or 24 and compares.
#define TA_CENTER 6
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
// Vertical centring and DT_BOTTOM take effect just together with DT_SINGLELINE.
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
// Measures without drawing: DrawText changes the rectangle to fit the text. With several lines the
// width given is kept and the height grows, so the caller sets the width first.
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_END_ELLIPSIS 0x00008000

#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define BDR_OUTER (BDR_RAISEDOUTER | BDR_SUNKENOUTER)
#define BDR_INNER (BDR_RAISEDINNER | BDR_SUNKENINNER)
// Each named edge joins one outer and one inner line: raised is 1 | 4 = 5, sunken 2 | 8 = 10,
// etched 2 | 4 = 6 and bump 1 | 8 = 9.
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
// Makes DrawEdge shrink the caller's rectangle to what lies inside the edge, which is why that
// function takes a pointer to a rectangle it can write.
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000

#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define RASTERCAPS 38
#define LOGPIXELSX 88
// Dots per logical inch, used to turn a point size into a font height: 12 points at 96 dots are
// -MulDiv(12, 96, 72) = -16.
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define RC_BITBLT 0x0001
#define RC_BITMAP64 0x0008
#define RC_DI_BITMAP 0x0080
#define RC_DIBTODEV 0x0200
// Says that the device works with a palette. SIZEPALETTE has a meaning only when this bit is set
// in RASTERCAPS.
#define RC_PALETTE 0x0100
#define RC_STRETCHBLT 0x0800
#define GDI_ERROR 0xFFFFFFFFL
#define HGDI_ERROR ((HANDLE)-1)

/* Images. */
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
#define LR_COLOR 0x00000002
#define LR_COPYRETURNORG 0x00000004
#define LR_COPYDELETEORG 0x00000008
#define LR_LOADFROMFILE 0x00000010
#define LR_LOADTRANSPARENT 0x00000020
#define LR_DEFAULTSIZE 0x00000040
#define LR_VGACOLOR 0x00000080
#define LR_LOADMAP3DCOLORS 0x00001000
#define LR_CREATEDIBSECTION 0x00002000
#define LR_SHARED 0x00008000

// From here to W32_EXTERN_C_END the prototypes have C linkage. A source that defines one of these
// functions in C++ has to see this declaration first, or its definition gets a mangled name and
// does not link.
W32_EXTERN_C_BEGIN

/* The entry point the program provides. */
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);

/* Kernel. */
void WINAPI SetLastError(DWORD error);
// To be read directly after the call that failed, since a later API call may replace the value.
DWORD WINAPI GetLastError(void);
HMODULE WINAPI GetModuleHandleA(LPCSTR name);
// Returns the length without the NUL. A result equal to size means that the path was cut short.
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR path, DWORD size);
// Wraps to 0 after about 49.7 days. Differences stay right if taken as unsigned: from 0xFFFFFFF0
// to 0x10 is 0x20, or 32 ms. Comparing two readings with < fails across the wrap.
DWORD WINAPI GetTickCount(void);
void WINAPI Sleep(DWORD milliseconds);
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency);
void WINAPI OutputDebugStringA(LPCSTR text);
// Multiplies in 64 bits and rounds to the nearest result, so a large product does not overflow on
// the way. A zero denominator gives -1.
int WINAPI MulDiv(int number, int numerator, int denominator);
/* Strings of the ANSI code page; a null pointer reads as an empty string. */
int WINAPI lstrlenA(LPCSTR text);
LPSTR WINAPI lstrcpyA(LPSTR to, LPCSTR from);
// size counts the terminating NUL, so at most size - 1 characters are copied and the result is
// terminated, unlike with strncpy.
LPSTR WINAPI lstrcpynA(LPSTR to, LPCSTR from, int size);
LPSTR WINAPI lstrcatA(LPSTR to, LPCSTR from);
int WINAPI lstrcmpA(LPCSTR a, LPCSTR b);
int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b);
HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
// Takes the type before the name, the reverse of FindResourceA above. Both are LPCSTR, so the
// compiler does not notice a swap.
HRSRC WINAPI FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language);
// A resource is read in steps: find it, load it, then lock it to get the address. SizeofResource
// takes the HRSRC from the first step and not the loaded handle.
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
LPVOID WINAPI LockResource(HGLOBAL data);
DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);

/* Window classes and windows. */
ATOM WINAPI RegisterClassA(const WNDCLASSA* wc);
ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc);
BOOL WINAPI UnregisterClassA(LPCSTR name, HINSTANCE instance);
BOOL WINAPI GetClassInfoExA(HINSTANCE instance, LPCSTR name, LPWNDCLASSEXA wc);
// Calls the window procedure with WM_NCCREATE and WM_CREATE before it returns, so a variable meant
// to receive the handle is not yet set while those messages run. For a WS_CHILD window the menu
// argument carries the control's number.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param);
// A macro and not a function, so it has no address to take. It supplies 0 for the extended style.
#define CreateWindowA(c, n, s, x, y, w, h, p, m, i, param) \
    CreateWindowExA(0, c, n, s, x, y, w, h, p, m, i, param)
BOOL WINAPI DestroyWindow(HWND hwnd);
// Returns whether the window was visible before, and not whether the call succeeded.
BOOL WINAPI ShowWindow(HWND hwnd, int command);
BOOL WINAPI UpdateWindow(HWND hwnd);
BOOL WINAPI IsWindow(HWND hwnd);
BOOL WINAPI IsWindowVisible(HWND hwnd);
BOOL WINAPI IsWindowEnabled(HWND hwnd);
BOOL WINAPI IsIconic(HWND hwnd);
BOOL WINAPI IsChild(HWND parent, HWND hwnd);
BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable);
HWND WINAPI GetParent(HWND hwnd);
HWND WINAPI GetWindow(HWND hwnd, UINT command);
HWND WINAPI GetDesktopWindow(void);
HWND WINAPI WindowFromPoint(POINT point);
HWND WINAPI ChildWindowFromPoint(HWND parent, POINT point);
BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect);
BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect);
BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point);
BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point);
// A RECT can be converted as two points by passing its address with count 2. A null window stands
// for the screen.
int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
// Goes from the wanted client rectangle to the window rectangle, so left and top usually become
// negative for a client area at 0, 0. The size to ask for is then right - left by bottom - top.
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
HWND WINAPI SetFocus(HWND hwnd);
HWND WINAPI GetFocus(void);
HWND WINAPI SetActiveWindow(HWND hwnd);
HWND WINAPI GetActiveWindow(void);
BOOL WINAPI SetForegroundWindow(HWND hwnd);
HWND WINAPI GetForegroundWindow(void);
HWND WINAPI SetCapture(HWND hwnd);
BOOL WINAPI ReleaseCapture(void);
HWND WINAPI GetCapture(void);
LONG WINAPI GetWindowLongA(HWND hwnd, int index);
LONG WINAPI SetWindowLongA(HWND hwnd, int index, LONG value);
LONG_PTR WINAPI GetWindowLongPtrA(HWND hwnd, int index);
// Returns the previous value, which may itself be 0. To tell that from a failure, set the last
// error to 0 before the call and read it afterwards.
LONG_PTR WINAPI SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
int WINAPI GetWindowTextA(HWND hwnd, LPSTR text, int size);
int WINAPI GetWindowTextLengthA(HWND hwnd);
BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text);
int WINAPI GetDlgCtrlID(HWND hwnd);

/* Painting. */
BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect);
BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
// Belongs to the handling of WM_PAINT and marks the update region as valid. A handler that neither
// calls it nor validates in another way is sent WM_PAINT again and again.
HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
HDC WINAPI GetDC(HWND hwnd);
HDC WINAPI GetWindowDC(HWND hwnd);
// Each DC from GetDC or GetWindowDC is given back here with the same window. DCs from
// CreateCompatibleDC go to DeleteDC instead.
int WINAPI ReleaseDC(HWND hwnd, HDC dc);
BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
#define RDW_INVALIDATE 0x0001
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_UPDATENOW 0x0100
#define RDW_ALLCHILDREN 0x0080

/* Messages. */
BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove);
// Gives a positive value for a message, 0 for WM_QUIT and -1 for an error, so a loop should test
// for > 0 and not for a nonzero result. It waits while the queue is empty, unlike PeekMessageA.
BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last);
// Has to run before the message is dispatched: it posts the WM_CHAR that belongs to a key press
// and leaves the message itself as it is.
BOOL WINAPI TranslateMessage(const MSG* msg);
LRESULT WINAPI DispatchMessageA(const MSG* msg);
LRESULT WINAPI SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Returns before the message is handled, so its parameters must not point to data on the caller's
// stack. SendMessageA returns after the handling and has no such limit.
BOOL WINAPI PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int exitCode);
BOOL WINAPI WaitMessage(void);
UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id);
LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Used to pass messages on to the procedure that a subclassing window replaced through
// GWLP_WNDPROC.
LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
DWORD WINAPI GetMessageTime(void);
// The sign tells whether the key is down, so test for < 0; the lowest bit is the toggle state of
// keys such as Caps Lock. It reflects the messages read so far, while GetAsyncKeyState asks for
// the state at the moment of the call.
short WINAPI GetKeyState(int key);
short WINAPI GetAsyncKeyState(int key);
BOOL WINAPI GetCursorPos(LPPOINT point);
BOOL WINAPI MessageBeep(UINT type);

/* Menus. */
HMENU WINAPI LoadMenuA(HINSTANCE instance, LPCSTR name);
HMENU WINAPI LoadMenuIndirectA(const void* menuTemplate);
HMENU WINAPI GetMenu(HWND hwnd);
BOOL WINAPI SetMenu(HWND hwnd, HMENU menu);
BOOL WINAPI DestroyMenu(HMENU menu);
HMENU WINAPI GetSubMenu(HMENU menu, int position);
int WINAPI GetMenuItemCount(HMENU menu);
// Returns (UINT)-1 for an item that opens a submenu, since such an item has no command number.
UINT WINAPI GetMenuItemID(HMENU menu, int position);
int WINAPI GetMenuStringA(HMENU menu, UINT item, LPSTR text, int size, UINT flags);
UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags);
UINT WINAPI EnableMenuItem(HMENU menu, UINT item, UINT enable);
BOOL WINAPI DrawMenuBar(HWND hwnd);
BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND hwnd, const RECT* rect);

/* Dialogs and message boxes. */
INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param);
INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialog, HWND owner,
                                       DLGPROC proc, LPARAM param);
#define DialogBoxA(i, n, o, p) DialogBoxParamA(i, n, o, p, 0)
HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param);
// Ends a modal dialog: the result becomes the return value of the DialogBox call. A modeless
// dialog from CreateDialogParamA is closed with DestroyWindow instead.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);
HWND WINAPI GetDlgItem(HWND dialog, int id);
LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size);
BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
// Gives a modeless dialog its keyboard handling in the program's own loop. If it returns nonzero
// the message is already processed and must not be translated or dispatched again.
BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg);
LRESULT WINAPI DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect);
LONG WINAPI GetDialogBaseUnits(void);
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

/* Resources of USER. */
HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name);
HCURSOR WINAPI SetCursor(HCURSOR cursor);
// Changes a counter and returns its new value; the cursor shows while it is 0 or more. Calls with
// FALSE and TRUE must therefore balance, or the cursor stays hidden.
int WINAPI ShowCursor(BOOL show);
HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags);
HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name);

/* Metrics, colours and rectangles. */
int WINAPI GetSystemMetrics(int index);
DWORD WINAPI GetSysColor(int index);
// The brush belongs to the system and is not to be deleted by the caller.
HBRUSH WINAPI GetSysColorBrush(int index);
BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL WINAPI SetRectEmpty(LPRECT rect);
BOOL WINAPI CopyRect(LPRECT dst, const RECT* src);
BOOL WINAPI IsRectEmpty(const RECT* rect);
// Left and top count as inside, right and bottom do not: for 0, 0, 10, 10 the point 9, 9 is inside
// and 10, 9 is outside.
BOOL WINAPI PtInRect(const RECT* rect, POINT point);
BOOL WINAPI IntersectRect(LPRECT dst, const RECT* a, const RECT* b);
BOOL WINAPI UnionRect(LPRECT dst, const RECT* a, const RECT* b);
BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy);
BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy);
BOOL WINAPI EqualRect(const RECT* a, const RECT* b);
int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int WINAPI FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
// Draws by exclusive or, so a second call with the same rectangle removes the focus frame again.
BOOL WINAPI DrawFocusRect(HDC dc, const RECT* rect);
BOOL WINAPI DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags);
int WINAPI DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format);

/* Formatted text. wsprintfA writes at most 1024 characters, the terminating NUL included. */
int WINAPIV wsprintfA(LPSTR buffer, LPCSTR format, ...);
int WINAPI wvsprintfA(LPSTR buffer, LPCSTR format, __builtin_va_list args);

/* GDI. */
HGDIOBJ WINAPI GetStockObject(int object);
// With a null buffer it returns the number of bytes needed.
int WINAPI GetObjectA(HANDLE object, int size, LPVOID buffer);
DWORD WINAPI GetObjectType(HGDIOBJ object);
// Returns the object that was selected before. Callers keep it and select it again before they
// delete their own object or the DC, because an object should not be deleted while a DC holds it.
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
BOOL WINAPI DeleteObject(HGDIOBJ object);
// A new memory DC starts with a monochrome bitmap of one pixel, so a bitmap must be selected into
// it before drawing shows any result.
HDC WINAPI CreateCompatibleDC(HDC dc);
BOOL WINAPI DeleteDC(HDC dc);
// Takes its colour format from the DC. Given a fresh memory DC, it makes a monochrome bitmap, so
// the window's or screen's DC is the one to pass.
HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height);
HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette);
HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL background);
UINT WINAPI RealizePalette(HDC dc);
UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries);
UINT WINAPI SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
UINT WINAPI GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors);
UINT WINAPI SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors);
// Puts the address of the pixels in *bits. For a null section that memory belongs to the bitmap
// and goes away with DeleteObject, so the pointer must not be used after that.
HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                HANDLE section, DWORD offset);
BOOL WINAPI BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop);
BOOL WINAPI StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy,
                       int swidth, int sheight, DWORD rop);
BOOL WINAPI PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
COLORREF WINAPI GetPixel(HDC dc, int x, int y);
COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF color);
HBRUSH WINAPI CreateSolidBrush(COLORREF color);
HPEN WINAPI CreatePen(int style, int width, COLORREF color);
HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight,
                         DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                         DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                         DWORD pitchAndFamily, LPCSTR face);
HFONT WINAPI CreateFontIndirectA(const LOGFONTA* font);
COLORREF WINAPI SetTextColor(HDC dc, COLORREF color);
COLORREF WINAPI GetTextColor(HDC dc);
COLORREF WINAPI SetBkColor(HDC dc, COLORREF color);
COLORREF WINAPI GetBkColor(HDC dc);
int WINAPI SetBkMode(HDC dc, int mode);
int WINAPI GetBkMode(HDC dc);
UINT WINAPI SetTextAlign(HDC dc, UINT align);
BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
BOOL WINAPI ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text,
                        UINT length, const INT* dx);
BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE size);
BOOL WINAPI GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics);
BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous);
// Draws up to the end point but not the end point itself, and makes it the new current position,
// so a chain of calls continues without drawing a joint twice.
BOOL WINAPI LineTo(HDC dc, int x, int y);
int WINAPI GetDeviceCaps(HDC dc, int index);
// Finishes pending drawing. Needed before a program touches the pixels of a DIB section directly
// after GDI calls have drawn into it.
BOOL WINAPI GdiFlush(void);
int WINAPI SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int sx, int sy,
                             UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info,
                             UINT usage);

// Closes the brace opened by W32_EXTERN_C_BEGIN. The typedefs and macros after it have no linkage
// that would depend on it.
W32_EXTERN_C_END

/* The ANSI build: every call and record with an A form is also reachable by its plain
   name. The wide forms are not offered, so a build that asks for them stops here. */
#ifdef UNICODE
#error "This platform offers the ANSI forms of the API only: build without UNICODE."
#endif
typedef char TCHAR;
typedef LPSTR LPTSTR;
typedef LPCSTR LPCTSTR;
// Leaves the literal as it is, with no L prefix, because TCHAR is char in this build.
#define TEXT(text) text

/* ANSI names: made by tools/ansi/names.cmake from the A forms above. */
#define CallWindowProc CallWindowProcA
#define CreateDialogParam CreateDialogParamA
#define CreateFont CreateFontA
#define CreateFontIndirect CreateFontIndirectA
// Resolves in two steps: CreateWindow becomes CreateWindowA, which is itself a macro and then
// turns into a CreateWindowExA call.
#define CreateWindow CreateWindowA
#define CreateWindowEx CreateWindowExA
#define DefDlgProc DefDlgProcA
#define DefWindowProc DefWindowProcA
#define DialogBox DialogBoxA
#define DialogBoxIndirectParam DialogBoxIndirectParamA
#define DialogBoxParam DialogBoxParamA
#define DispatchMessage DispatchMessageA
#define DrawText DrawTextA
#define ExtTextOut ExtTextOutA
#define FindResource FindResourceA
#define FindResourceEx FindResourceExA
#define GetClassInfoEx GetClassInfoExA
#define GetDlgItemText GetDlgItemTextA
#define GetMenuString GetMenuStringA
#define GetMessage GetMessageA
#define GetModuleFileName GetModuleFileNameA
#define GetModuleHandle GetModuleHandleA
// A macro of this kind replaces the word wherever it appears after the include, members and
// methods of other classes included. Code that declares a GetObject or LoadImage of its own must
// see the same macros in all its sources, or the names will differ between them.
#define GetObject GetObjectA
#define GetTextExtentPoint32 GetTextExtentPoint32A
#define GetTextMetrics GetTextMetricsA
#define GetWindowLong GetWindowLongA
#define GetWindowLongPtr GetWindowLongPtrA
#define GetWindowText GetWindowTextA
#define GetWindowTextLength GetWindowTextLengthA
#define IsDialogMessage IsDialogMessageA
#define LoadBitmap LoadBitmapA
#define LoadCursor LoadCursorA
#define LoadIcon LoadIconA
#define LoadImage LoadImageA
#define LoadMenu LoadMenuA
#define LoadMenuIndirect LoadMenuIndirectA
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#define MessageBox MessageBoxA
#define OutputDebugString OutputDebugStringA
#define PeekMessage PeekMessageA
#define PostMessage PostMessageA
#define RegisterClass RegisterClassA
#define RegisterClassEx RegisterClassExA
#define SendDlgItemMessage SendDlgItemMessageA
#define SendMessage SendMessageA
#define SetDlgItemText SetDlgItemTextA
#define SetWindowLong SetWindowLongA
#define SetWindowLongPtr SetWindowLongPtrA
#define SetWindowText SetWindowTextA
#define TextOut TextOutA
#define UnregisterClass UnregisterClassA
#define lstrcat lstrcatA
#define lstrcmp lstrcmpA
#define lstrcmpi lstrcmpiA
#define lstrcpy lstrcpyA
#define lstrcpyn lstrcpynA
#define lstrlen lstrlenA
#define wsprintf wsprintfA
#define wvsprintf wvsprintfA
// The record names are typedefs and not macros, so they obey scope and do not rewrite the same
// word elsewhere.
typedef CREATESTRUCTA CREATESTRUCT;
typedef LOGFONTA LOGFONT;
typedef LPCDLGTEMPLATEA LPCDLGTEMPLATE;
typedef LPCREATESTRUCTA LPCREATESTRUCT;
typedef LPDLGITEMTEMPLATEA LPDLGITEMTEMPLATE;
typedef LPDLGTEMPLATEA LPDLGTEMPLATE;
typedef LPLOGFONTA LPLOGFONT;
typedef LPTEXTMETRICA LPTEXTMETRIC;
typedef LPWNDCLASSA LPWNDCLASS;
typedef LPWNDCLASSEXA LPWNDCLASSEX;
typedef TEXTMETRICA TEXTMETRIC;
typedef WNDCLASSA WNDCLASS;
typedef WNDCLASSEXA WNDCLASSEX;
/* End of ANSI names. */
