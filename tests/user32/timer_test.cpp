// Timers: WM_TIMER comes last of all, at most once per timer however late, on the virtual
// clock; a timer's procedure is called in place of the window's.
#include "runtime/display.h"
#include "user32_fixture.h"

#include <mmsystem.h>

using namespace user32test;

namespace {

class Timers : public User32Test {};

// A timer procedure is given no pointer of the caller's own, so its calls are recorded in this
// static list. It outlives each test, and a test that reads it must clear it first.
std::vector<std::pair<UINT_PTR, DWORD>>& proc_calls()
{
    static std::vector<std::pair<UINT_PTR, DWORD>> calls;
    return calls;
}

void CALLBACK on_timer(HWND, UINT message, UINT_PTR id, DWORD time)
{
    EXPECT_EQ(message, static_cast<UINT>(WM_TIMER));
    proc_calls().push_back({ id, time });
}

TEST_F(Timers, ComeLastAndCoalesceHoweverLate)
{
    HWND hwnd = shown_window();
    ASSERT_EQ(SetTimer(hwnd, 7, 100, nullptr), 7u);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)); // not due yet

    // Five periods late: one message, and the next one a whole period after it was taken.
    rt::wait_until_ms(rt::now_ms() + 500);
    // The posted message and the invalidation come after the timer fell due, yet both must be
    // delivered before it.
    PostMessageA(hwnd, WM_USER, 0, 0);
    InvalidateRect(hwnd, nullptr, TRUE);
    std::vector<UINT> order;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        order.push_back(msg.message);
        if (msg.message == WM_TIMER) {
            EXPECT_EQ(msg.hwnd, hwnd);
            EXPECT_EQ(msg.wParam, 7u);
            EXPECT_EQ(msg.lParam, 0);
        }
        // Dispatching is what ends the loop: PM_REMOVE does not take WM_PAINT away, and it would
        // keep coming back until the window validates its update region.
        DispatchMessageA(&msg);
    }
    // Adding 0u makes the constants unsigned, like the UINT elements they are compared with.
    EXPECT_THAT(order, testing::ElementsAre(WM_USER + 0u, WM_PAINT + 0u, WM_TIMER + 0u));
    // The new period counts from when the late message was taken, so nothing is due after 99 ms,
    // and the one further millisecond completes the 100.
    rt::wait_until_ms(rt::now_ms() + 99);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    rt::wait_until_ms(rt::now_ms() + 1);
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE)); // stays until removed
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));

    EXPECT_TRUE(KillTimer(hwnd, 7));
    rt::wait_until_ms(rt::now_ms() + 1000);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // The timer is already gone, so killing it again fails and sets the error.
    EXPECT_FALSE(KillTimer(hwnd, 7));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Timers, GetMessageWaitsForTheNextTimerOnTheVirtualClock)
{
    HWND hwnd = shown_window();
    SetTimer(hwnd, 1, 250, nullptr);
    SetTimer(hwnd, 2, 5, nullptr); // below the minimum: 10 ms
    uint64_t start = rt::now_ms();
    MSG msg;
    // Nothing else moves the clock here: GetMessageA itself advances it to the nearest due time,
    // 10 ms from the start.
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_EQ(rt::now_ms() - start, 10u);
    // Otherwise this timer would fire again at 20 ms, long before the one at 250.
    KillTimer(hwnd, 2);
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(rt::now_ms() - start, 250u);
    EXPECT_EQ(msg.time, static_cast<DWORD>(rt::now_ms()));
}

TEST_F(Timers, ProceduresAndThreadTimers)
{
    proc_calls().clear();
    HWND hwnd = shown_window();
    // Without a window the id passed in is not used for a new timer; the one returned must be kept
    // to replace or kill it.
    UINT_PTR thread_timer = SetTimer(nullptr, 0, 20, on_timer);
    ASSERT_NE(thread_timer, 0u);
    EXPECT_NE(SetTimer(nullptr, 0, 20, on_timer), thread_timer); // each a new one
    EXPECT_EQ(SetTimer(nullptr, thread_timer, 40, on_timer), thread_timer); // replaced
    SetTimer(hwnd, 3, 30, on_timer);
    rt::wait_until_ms(rt::now_ms() + 40);
    pump();
    // At 40 ms three timers are due: the replaced one (40), the second thread timer (20) and the
    // window's (30). The 20 ms one is two periods late but still calls once.
    ASSERT_EQ(proc_calls().size(), 3u);
    for (auto& [id, time] : proc_calls())
        EXPECT_EQ(time, static_cast<DWORD>(rt::now_ms()));
    EXPECT_EQ(of(WM_TIMER).size(), 0u); // the procedure, not the window, heard them

    // A WM_TIMER posted with a procedure no timer was given is an ordinary message.
    PostMessageA(hwnd, WM_TIMER, 99, reinterpret_cast<LPARAM>(&on_timer));
    // Cleared after the three earlier calls, so that anything recorded now could only come from
    // this pump.
    proc_calls().clear();
    pump();
    EXPECT_TRUE(proc_calls().empty());
    EXPECT_EQ(of(WM_TIMER, hwnd).size(), 1u);
}

TEST_F(Timers, GoWithTheirWindowAndRefuseStrangers)
{
    HWND hwnd = shown_window();
    SetTimer(hwnd, 1, 10, nullptr);
    DestroyWindow(hwnd);
    rt::wait_until_ms(rt::now_ms() + 100);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    // A destroyed window's handle is refused with 0, which is never a valid timer id.
    EXPECT_EQ(SetTimer(hwnd, 1, 10, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// Exact equality works because these clocks share the virtual time, which Sleep moves by just the
// amount asked. At 1000000 counts a second, 1500 ms are 1500000 counts.
TEST_F(Timers, ClocksAgree)
{
    LARGE_INTEGER frequency, count;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 1000000);
    DWORD tick = GetTickCount();
    ASSERT_TRUE(QueryPerformanceCounter(&count));
    EXPECT_EQ(timeGetTime(), tick);
    Sleep(1500);
    LARGE_INTEGER later;
    QueryPerformanceCounter(&later);
    EXPECT_EQ(later.QuadPart - count.QuadPart, 1500000);
    EXPECT_EQ(GetTickCount() - tick, 1500u);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
    EXPECT_EQ(timeBeginPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
    EXPECT_EQ(timeEndPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
}

}
