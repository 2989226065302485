// The multimedia timer calls of the kernel's multimedia library: the millisecond clock
// programs of the era time their frames with.
#pragma once

#include <windows.h>

typedef UINT MMRESULT;

#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO 97

W32_EXTERN_C_BEGIN

DWORD WINAPI timeGetTime(void);
MMRESULT WINAPI timeBeginPeriod(UINT period);
MMRESULT WINAPI timeEndPeriod(UINT period);

W32_EXTERN_C_END
