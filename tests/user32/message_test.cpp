// The queue and the pump: posted messages and their filters, WM_QUIT, generated WM_PAINT,
// and input from the host turned into keyboard and mouse messages.
#include "runtime/rt.h"
#include "user32/pump.h"
#include "user32_fixture.h"

using namespace user32test;
using testing::ElementsAre;

namespace {

// Posts messages or queues host events, then checks either what PeekMessageA and GetMessageA hand
// back or, after pump, what the window procedures recorded. Host events become messages only as
// the queue is read, so key and button state move along with the messages taken out. The handler()
// hook runs in the window procedure: returning true answers the message with its result, returning
// false lets the usual handling go on. Window creation and activation leave records of their own,
// so several tests clear records() between setting up and acting.
class Messages : public User32Test {};

TEST_F(Messages, PeekFiltersByWindowAndRange)
{
    // Both windows stay hidden, so no WM_PAINT is generated to show up in the final drain.
    HWND a = create(WS_POPUP, 0, 0, 10, 10);
    HWND b = create(WS_POPUP, 0, 0, 10, 10);
    PostMessageA(a, WM_USER + 1, 0, 0);
    PostMessageA(b, WM_USER + 2, 0, 0);
    PostMessageA(a, WM_USER + 3, 0, 0);
    PostMessageA(nullptr, WM_USER + 4, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2u);
    // PM_NOREMOVE leaves WM_USER + 3 in the queue, so it must turn up again in the drain below,
    // after the older WM_USER + 1.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 3, WM_USER + 3, PM_NOREMOVE));
    EXPECT_EQ(msg.hwnd, a);
    ASSERT_TRUE(PeekMessageA(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE)); // thread messages only
    EXPECT_EQ(msg.message, WM_USER + 4u);
    EXPECT_EQ(msg.hwnd, nullptr);
    std::vector<UINT> rest;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        rest.push_back(msg.message);
    EXPECT_THAT(rest, ElementsAre(WM_USER + 1u, WM_USER + 3u));
    // FALSE is also the answer for an empty queue, so only the last error tells a bad window
    // handle from having nothing to read.
    EXPECT_FALSE(PeekMessageA(&msg, reinterpret_cast<HWND>(0x999), 0, 0, PM_REMOVE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Messages, QuitComesOnceThePostedMessagesAreGone)
{
    HWND a = create(WS_POPUP, 0, 0, 10, 10);
    // Quit is asked for before WM_USER is posted, yet must come after it: it is held back until no
    // posted message is left.
    PostQuitMessage(3);
    PostMessageA(a, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 0u);
    // WM_QUIT comes whatever the range asks for, and stays when not removed.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_QUIT + 0u);
    EXPECT_EQ(msg.wParam, 3u);
    // GetMessageA answers 0 for WM_QUIT and takes it out, so the peek that follows finds nothing
    // and the queue can be used again.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));

    PostMessageA(a, WM_USER + 1, 0, 0);
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_USER + 1u);
    // An error answers -1, which is neither the 0 of WM_QUIT nor TRUE. A loop that tests only for
    // nonzero would run on after it.
    EXPECT_EQ(GetMessageA(nullptr, nullptr, 0, 0), -1);
    EXPECT_EQ(GetMessageA(&msg, reinterpret_cast<HWND>(0x999), 0, 0), -1);
}

TEST_F(Messages, PaintComesWhenNothingElseWaitsUntilTheWindowIsValid)
{
    HWND hwnd = shown_window();
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    InvalidateRect(hwnd, nullptr, TRUE);
    // Posted after the invalidation but delivered first, because WM_PAINT is made only when
    // nothing else is waiting.
    PostMessageA(hwnd, WM_USER, 0, 0);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 0u);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_PAINT + 0u);
    EXPECT_EQ(msg.hwnd, hwnd);

    // A procedure that does not validate keeps getting WM_PAINT.
    handler() = [](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
        // Answering true here means nothing validates the window, so its update region outlives
        // the dispatch and the next peek makes WM_PAINT again.
        result = 0;
        return message == WM_PAINT;
    };
    DispatchMessageA(&msg);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_PAINT + 0u);
    // The hook has to go before the second dispatch so that the usual handling can validate the
    // window. WM_ERASEBKGND follows WM_PAINT because InvalidateRect was called with TRUE for
    // erasing.
    handler() = nullptr;
    records().clear();
    DispatchMessageA(&msg);
    EXPECT_THAT(names(hwnd), ElementsAre("WM_PAINT", "WM_ERASEBKGND"));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Messages, SentMessagesArriveAtOnceAndDispatchCallsTheProcedure)
{
    HWND hwnd = create(WS_POPUP, 0, 0, 10, 10);
    handler() = [](HWND, UINT message, WPARAM wparam, LPARAM, LRESULT& result) {
        // Doubling wParam shows that the procedure's own result comes back through both routes: 21
        // gives 42 when sent, 5 gives 10 when dispatched.
        result = static_cast<LRESULT>(wparam * 2);
        return message == WM_USER;
    };
    EXPECT_EQ(SendMessageA(hwnd, WM_USER, 21, 0), 42);
    // This message is filled in by hand and never queued; dispatching needs only the window, the
    // message and its parameters.
    MSG msg { hwnd, WM_USER, 5, 0, 0, {} };
    EXPECT_EQ(DispatchMessageA(&msg), 10);
    EXPECT_EQ(SendMessageA(reinterpret_cast<HWND>(0x999), WM_USER, 1, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Messages, TheHostIsAskedOnlyWhenTheInputQueueIsEmpty)
{
    HWND hwnd = shown_window();
    // Queues two host events, the press and the release. The first peek turns just the press into
    // a message and leaves the release with the host.
    key('A');
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_KEYDOWN + 0u);
    EXPECT_EQ(msg.hwnd, hwnd);
    // The key-down was only looked at, so it still sits in the input queue. A peek for WM_KEYUP
    // that matches nothing must then leave the poll count alone and one event with the host.
    int polls = m_host->polls;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_KEYUP, WM_KEYUP, PM_REMOVE)); // not taken from the host yet
    EXPECT_EQ(m_host->polls, polls);
    EXPECT_EQ(m_host->events.size(), 1u);
    // Taking the key-down empties the input queue, so the peek after this one may ask the host
    // again and gets the release.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_KEYDOWN + 0u);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_KEYUP + 0u);
    EXPECT_TRUE(m_host->events.empty());
    int empty = user32::consecutive_empty_polls();
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(user32::consecutive_empty_polls(), empty + 1);
}

// The events are the whole history, modifiers included, while the expected values describe only
// the last key-down and its translation.
struct KeyCase {
    const char* name;
    std::vector<host::Event> events;
    UINT message;    // of the last key-down
    WPARAM vk;
    // Bits 0-15 hold the repeat count, 16-23 the scan code, 24 the extended flag, 29 the Alt
    // context and 30 the previous state. For the extended arrow, scan code 0x48 gives 0x00480000,
    // the flag adds 0x01000000 and one press adds 1: 0x01480001.
    LPARAM lparam;
    UINT char_message;
    WPARAM ch;       // what TranslateMessage makes of it; 0 for nothing
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class Keys : public User32Test, public testing::WithParamInterface<KeyCase> {};

TEST_P(Keys, ReachTheFocusWindowAndTranslate)
{
    const KeyCase& c = GetParam();
    HWND hwnd = shown_window();
    for (const host::Event& e : c.events)
        queue(e);
    MSG msg, down {};
    for (;;) {
        // An empty peek ends the loop only when the host has no events left, since an event may be
        // used up without making a message.
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (m_host->events.empty())
                break;
            continue;
        }
        // Each key-down replaces the one before, so a leading Shift, Control or Alt press is
        // overwritten by the key under test.
        if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)
            down = msg;
    }
    EXPECT_EQ(down.hwnd, hwnd);
    EXPECT_EQ(down.message, c.message);
    EXPECT_EQ(down.wParam, c.vk);
    EXPECT_EQ(down.lParam, c.lparam);
    // No case releases its modifiers, so they still count as held here. The character is posted to
    // the queue, which the loop has already emptied.
    TranslateMessage(&down);
    if (c.ch) {
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, c.char_message);
        EXPECT_EQ(msg.wParam, c.ch);
    } else {
        // The range takes in WM_CHAR, WM_SYSCHAR and the codes between them, so a character of
        // either kind would be caught.
        EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_CHAR, WM_SYSCHAR, PM_REMOVE));
    }
}

// With ch left at 0 the character has to come from the virtual key and the modifiers; otherwise
// the host's own character is used, converted to the ANSI code page.
host::Event down(unsigned vk, char32_t ch = 0, unsigned scan = 0, bool extended = false)
{
    host::Event e = key_event(host::EventKind::KeyDown, vk, ch, scan);
    e.extended = extended;
    return e;
}

// Control with C gives 3, the low five bits of 0x43. The second press of "repeat" finds the key
// already down, which sets bit 30: 0x40000001. Alt sets bit 29, 0x20000000, but F10 is a system
// key without it, so its lParam is just 1. U+20AC becomes 0x80, its place in code page 1252.
INSTANTIATE_TEST_SUITE_P(Cases, Keys, testing::Values(
    KeyCase { "letter", { down('A', 0, 0x1E) }, WM_KEYDOWN, 'A', 0x001E0001, WM_CHAR, 'a' },
    KeyCase { "shifted_letter", { down(VK_SHIFT), down('A') }, WM_KEYDOWN, 'A', 1, WM_CHAR, 'A' },
    KeyCase { "shifted_digit", { down(VK_SHIFT), down('1') }, WM_KEYDOWN, '1', 1, WM_CHAR, '!' },
    KeyCase { "host_character", { down('E', U'\u00e9') }, WM_KEYDOWN, 'E', 1, WM_CHAR, 0xE9 },
    KeyCase { "host_character_of_high_code_page", { down('E', U'\u20ac') }, WM_KEYDOWN, 'E', 1, WM_CHAR, 0x80 },
    KeyCase { "extended_arrow", { down(VK_UP, 0, 0x48, true) }, WM_KEYDOWN, VK_UP, 0x01480001, 0, 0 },
    KeyCase { "repeat", { down(VK_SPACE), down(VK_SPACE) }, WM_KEYDOWN, VK_SPACE, 0x40000001, WM_CHAR, ' ' },
    KeyCase { "return", { down(VK_RETURN) }, WM_KEYDOWN, VK_RETURN, 1, WM_CHAR, '\r' },
    KeyCase { "control_letter", { down(VK_CONTROL), down('C') }, WM_KEYDOWN, 'C', 1, WM_CHAR, 3 },
    KeyCase { "alt_letter", { down(VK_MENU), down('X') }, WM_SYSKEYDOWN, 'X', 0x20000001, WM_SYSCHAR, 'x' },
    KeyCase { "alt_alone", { down(VK_MENU) }, WM_SYSKEYDOWN, VK_MENU, 0x20000001, 0, 0 },
    KeyCase { "f10", { down(VK_F10) }, WM_SYSKEYDOWN, VK_F10, 1, 0, 0 },
    KeyCase { "left_shift_counts_as_shift", { down(VK_LSHIFT), down('B') }, WM_KEYDOWN, 'B', 1, WM_CHAR, 'B' }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Messages, KeyUpCarriesThePreviousStateAndTransitionBits)
{
    shown_window();
    // Alt is never released, so F4's release is also a system key. Its lParam adds up as
    // 0x80000000 + 0x40000000 + 0x20000000 + 0x003E0000 + 1.
    queue(key_event(host::EventKind::KeyDown, VK_MENU));
    queue(key_event(host::EventKind::KeyDown, VK_F4, 0, 0x3E));
    queue(key_event(host::EventKind::KeyUp, VK_F4, 0, 0x3E));
    MSG msg;
    std::vector<std::pair<UINT, uint32_t>> seen;
    for (int i = 0; i < 3 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
        seen.push_back({ msg.message, static_cast<uint32_t>(msg.lParam) });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].first, WM_SYSKEYUP + 0u);
    EXPECT_EQ(seen[2].second, 0xE03E0001u); // transition, previous state, Alt context, scan code, one press
    EXPECT_LT(GetKeyState(VK_MENU), 0);
    // Only the high bit means held; the low bit is a toggle that one press may leave set, so it is
    // masked away.
    EXPECT_EQ(GetKeyState(VK_F4) & 0x8000, 0);
}

TEST_F(Messages, WithoutFocusKeysGoToTheActiveWindowAsSystemKeys)
{
    handler() = [](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
        // The default handling of WM_ACTIVATE is what gives the window the focus. Swallowing the
        // message leaves the window active with no focus anywhere.
        result = 0;
        return message == WM_ACTIVATE; // the program's window procedure does this too
    };
    HWND hwnd = create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    ASSERT_EQ(GetActiveWindow(), hwnd);
    EXPECT_EQ(GetFocus(), nullptr);
    key(VK_ESCAPE);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, hwnd);
    EXPECT_EQ(msg.message, WM_SYSKEYDOWN + 0u);
    // Bit 29 stays clear because Alt is not down, which is how a receiver tells this from a real
    // Alt combination.
    EXPECT_EQ(msg.lParam & (1 << 29), 0);
}

TEST_F(Messages, ClicksBecomeClientOrNonClientMessagesOfTheWindowUnderThem)
{
    HWND hwnd = shown_window(100, 100, 300, 200);
    POINT origin {};
    // Starting from the client origin makes the first click land on client point (10, 20) whatever
    // the sizes of the border and caption.
    ClientToScreen(hwnd, &origin);
    click(origin.x + 10, origin.y + 20);
    click(150, 105); // on the caption
    pump();
    std::vector<Record> down = of(WM_LBUTTONDOWN, hwnd);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].lparam, MAKELPARAM(10, 20));
    EXPECT_EQ(down[0].wparam, static_cast<WPARAM>(MK_LBUTTON));
    // The button is already up when WM_LBUTTONUP is made, so MK_LBUTTON is no longer in wParam.
    EXPECT_EQ(of(WM_LBUTTONUP, hwnd).at(0).wparam, 0u);
    std::vector<Record> nc = of(WM_NCLBUTTONDOWN, hwnd);
    ASSERT_EQ(nc.size(), 1u);
    EXPECT_EQ(nc[0].wparam, static_cast<WPARAM>(HTCAPTION));
    // Non-client messages carry screen coordinates and a hit-test code, unlike the client
    // coordinates and key flags checked above.
    EXPECT_EQ(nc[0].lparam, MAKELPARAM(150, 105));
    POINT cursor;
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 150);
}

TEST_F(Messages, TheWheelGoesToTheFocusWindowAndUpToTheParentOfAChildThatLeavesIt)
{
    HWND hwnd = shown_window(100, 100, 300, 200);
    HWND child = create(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, hwnd);
    HWND other = shown_window(500, 100, 200, 200); // under the pointer, but not the focus
    // Showing the other window made it active, so activation and focus are moved back before the
    // wheel turns.
    SetActiveWindow(hwnd);
    SetFocus(child);
    records().clear();
    queue(mouse_event(host::EventKind::MouseMove, 600, 150));
    queue(key_event(host::EventKind::KeyDown, VK_SHIFT));
    host::Event turn;
    turn.kind = host::EventKind::MouseWheel;
    // Two notches towards the user are -2 * 120 = -240, carried in the high word of wParam, with
    // the held Shift in the low word.
    turn.wheel = -2 * WHEEL_DELTA;
    queue(turn);
    pump();
    std::vector<Record> at_child = of(WM_MOUSEWHEEL, child);
    ASSERT_EQ(at_child.size(), 1u);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(at_child[0].wparam), -240);
    EXPECT_EQ(GET_KEYSTATE_WPARAM(at_child[0].wparam), MK_SHIFT);
    EXPECT_EQ(at_child[0].lparam, MAKELPARAM(600, 150)); // screen coordinates
    // The child's default handling passes the wheel to its parent, so the same wParam arrives
    // there a second time.
    std::vector<Record> at_parent = of(WM_MOUSEWHEEL, hwnd);
    ASSERT_EQ(at_parent.size(), 1u);
    EXPECT_EQ(at_parent[0].wparam, at_child[0].wparam);
    EXPECT_TRUE(of(WM_MOUSEWHEEL, other).empty());
}

TEST_F(Messages, TheTraceNamesMessagesAndTheFilterKeepsOnlyTheCallsItMatches)
{
    HWND hwnd = shown_window();
    // The first pattern lets PostMessageA, SendMessageA and PeekMessageA through, the second takes
    // the peek out again, and DefWindowProcA matches neither.
    rt::set_trace_filter({ "*Message*", "!Peek*" });
    w32test::capture_trace(true);
    PostMessageA(hwnd, WM_USER + 5, 1, 2);
    SendMessageA(hwnd, LB_GETCURSEL, 0, 0);
    MSG msg;
    PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE);
    DefWindowProcA(hwnd, WM_PAINT, 0, 0);
    w32test::capture_trace(false);
    // An empty filter lets every call through again; the second capture proves it with the
    // DefWindowProcA call that was dropped before.
    rt::set_trace_filter({});
    std::string window;
    // The handle's name is asked for rather than written out, so the expected lines don't depend
    // on how many windows came before.
    rt::format_arg(window, hwnd);
    EXPECT_THAT(w32test::trace_lines_starting(""),
                ElementsAre("PostMessageA(" + window + ",0x405,0x1,0x2) = 1",
                            "SendMessageA(" + window + ",LB_GETCURSEL,0x0,0x0) = 0"));
    w32test::capture_trace(true);
    DefWindowProcA(hwnd, WM_PAINT, 0, 0);
    w32test::capture_trace(false);
    EXPECT_EQ(w32test::trace_lines_starting("").back(), "DefWindowProcA(" + window + ",WM_PAINT,0x0,0x0) = 0");
}

TEST_F(Messages, ClickOnAnInactiveWindowActivatesItFirst)
{
    HWND back = shown_window(0, 0, 200, 200);
    HWND front = shown_window(300, 0, 200, 200);
    ASSERT_EQ(GetActiveWindow(), front);
    click(50, 100);
    pump();
    // Hit-testing, cursor, painting and position messages are left out, so the check covers only
    // the order of activation, focus and click.
    EXPECT_THAT(names(back, { WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEMOVE, WM_NCPAINT, WM_ERASEBKGND, WM_PAINT,
                              WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED }),
                ElementsAre("WM_MOUSEACTIVATE", "WM_NCACTIVATE", "WM_ACTIVATE", "WM_SETFOCUS", "WM_LBUTTONDOWN",
                            "WM_LBUTTONUP"));
    // The low word holds how the window was activated; the high word is the minimized flag.
    EXPECT_EQ(LOWORD(of(WM_ACTIVATE, back).at(0).wparam), WA_CLICKACTIVE);
    EXPECT_EQ(GetActiveWindow(), back);
}

TEST_F(Messages, DisabledWindowsGetNoInputAndCaptureTakesItAll)
{
    HWND left = shown_window(0, 0, 200, 200);
    HWND right = shown_window(300, 0, 200, 200);
    EnableWindow(left, FALSE);
    records().clear();
    click(50, 100);
    key('A');
    pump();
    EXPECT_TRUE(of(WM_LBUTTONDOWN).empty());
    EXPECT_TRUE(of(WM_KEYDOWN, left).empty());

    EnableWindow(left, TRUE);
    SetActiveWindow(left);
    // With the capture set, a click at x 350, which lies over the right window, goes to the left
    // one. Its coordinates are still relative to the left window's client area, so they fall
    // beyond its width.
    SetCapture(left);
    records().clear();
    click(350, 100);
    pump();
    EXPECT_TRUE(of(WM_LBUTTONDOWN, right).empty());
    ASSERT_EQ(of(WM_LBUTTONDOWN, left).size(), 1u);
    POINT origin {};
    ClientToScreen(left, &origin);
    EXPECT_EQ(of(WM_LBUTTONDOWN, left)[0].lparam, MAKELPARAM(350 - origin.x, 100 - origin.y));
}

TEST_F(Messages, HostCloseAsksTheTopLevelWindowToClose)
{
    HWND hwnd = shown_window();
    handler() = [](HWND h, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message == WM_DESTROY)
            PostQuitMessage(7);
        (void)h;
        // Returning false lets the usual handling run: WM_CLOSE destroys the window, WM_DESTROY
        // then posts the quit code, and pump returns that 7.
        return false;
    };
    host::Event close;
    close.kind = host::EventKind::Close;
    queue(close);
    EXPECT_EQ(pump(), 7);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(of(WM_CLOSE).size(), 1u);
}


// Polling without drawing, as the program does while it is inactive, waits for the host a
// little once the polls have run empty for a while, and a frame's time once that has gone on;
// a frame presented in between resets that.
TEST_F(Messages, EmptyPollsWithoutFramesWaitForTheHost)
{
    shown_window();
    MSG msg {};
    // Messages left over from showing the window are drained first, so that the peeks counted
    // below come back empty.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        ;
    int before = m_host->idle_waits;
    for (int i = 0; i < 200; ++i) {
        // A frame before each peek keeps restarting the count of empty polls, so it never gets
        // long enough to wait.
        host::count_frame();
        PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    }
    EXPECT_EQ(m_host->idle_waits, before) << "a drawing program never waits";
    for (int i = 0; i < 200; ++i)
        PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    EXPECT_GT(m_host->idle_waits, before);
    EXPECT_LT(m_host->idle_waits, before + 200) << "the first polls of a run answer at once";
    // Taken after 200 empty polls; the next 400 carry the same spell to 600, far enough for the
    // longer wait.
    int short_wait = m_host->last_wait_ms;
    for (int i = 0; i < 400; ++i)
        PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    EXPECT_GT(m_host->last_wait_ms, short_wait) << "a long spell of polls waits longer";
    host::count_frame();
    // The same 200 polls as in the first spell, so the last wait must match short_wait exactly if
    // the frame really reset the count.
    for (int i = 0; i < 200; ++i)
        PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    EXPECT_EQ(m_host->last_wait_ms, short_wait) << "a frame starts the spell again";
}

}
