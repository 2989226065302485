// Activation and focus: who hears what when activation moves, minimising, modal windows that
// take activation from their disabled owner, and the host window's own activation.
#include "user32_fixture.h"

using namespace user32test;
using testing::ElementsAre;

namespace {

// Turns the recorded messages into short lists, so the tests can compare whole sequences. A
// missing, extra or misplaced message then fails the match.
class Activation : public User32Test {
public:
    // WM_ACTIVATE as "state minimized" pairs, in order, for one window.
    std::vector<std::pair<int, int>> activations(HWND hwnd)
    {
        std::vector<std::pair<int, int>> out;
        for (const Record& r : of(WM_ACTIVATE, hwnd))
            out.push_back({ LOWORD(r.wparam), HIWORD(r.wparam) });
        return out;
    }
    // Keeps just the five messages about activation and focus for one window, in the order they
    // were recorded, so painting or sizing messages between them do not disturb the comparison.
    std::vector<std::string> focus_and_activation(HWND hwnd)
    {
        std::vector<std::string> out;
        for (const Record& r : records())
            if (r.hwnd == hwnd
                && (r.message == WM_NCACTIVATE || r.message == WM_ACTIVATE || r.message == WM_SETFOCUS
                    || r.message == WM_KILLFOCUS || r.message == WM_ACTIVATEAPP))
                out.push_back(message_name(r.message));
        return out;
    }
    host::Event event(host::EventKind kind)
    {
        host::Event e;
        e.kind = kind;
        return e;
    }
};

// The window shown last is active, so the call returns second. For each window the focus message
// comes after the activation messages, and the lparam of WM_ACTIVATE names the other window.
TEST_F(Activation, MovingActivationTellsBothWindows)
{
    HWND first = shown_window(0, 0, 100, 100);
    HWND second = shown_window(200, 0, 100, 100);
    EXPECT_EQ(SetActiveWindow(first), second);
    EXPECT_THAT(focus_and_activation(second), ElementsAre("WM_NCACTIVATE", "WM_ACTIVATE", "WM_KILLFOCUS"));
    EXPECT_THAT(focus_and_activation(first), ElementsAre("WM_NCACTIVATE", "WM_ACTIVATE", "WM_SETFOCUS"));
    EXPECT_EQ(of(WM_ACTIVATE, second).at(0).lparam, reinterpret_cast<LPARAM>(first));
    EXPECT_EQ(of(WM_ACTIVATE, first).at(0).lparam, reinterpret_cast<LPARAM>(second));
    EXPECT_EQ(GetFocus(), first);
    EXPECT_EQ(GetWindow(first, GW_HWNDFIRST), first); // raised to the top
}

// With no other window to take over, the minimised one stays active, so the state is WA_ACTIVE
// with 1 in the high word, but it loses the focus.
TEST_F(Activation, MinimizingTheOnlyWindowSaysSoInTheHighWord)
{
    HWND hwnd = shown_window(10, 20, 300, 200);
    EXPECT_TRUE(ShowWindow(hwnd, SW_MINIMIZE));
    EXPECT_TRUE(IsIconic(hwnd));
    EXPECT_THAT(activations(hwnd), ElementsAre(std::pair { WA_ACTIVE, 1 }));
    ASSERT_EQ(of(WM_SIZE, hwnd).size(), 1u);
    EXPECT_EQ(of(WM_SIZE, hwnd)[0].wparam, static_cast<WPARAM>(SIZE_MINIMIZED));
    EXPECT_EQ(GetFocus(), nullptr);

    // Cleared so that the lists below hold what restoring sends and nothing from minimising.
    records().clear();
    ShowWindow(hwnd, SW_RESTORE);
    EXPECT_FALSE(IsIconic(hwnd));
    EXPECT_THAT(activations(hwnd), ElementsAre(std::pair { WA_ACTIVE, 0 }));
    EXPECT_EQ(of(WM_SIZE, hwnd).at(0).wparam, static_cast<WPARAM>(SIZE_RESTORED));
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, 10);
    // The old position is back: top 20 plus height 200 is 220.
    EXPECT_EQ(r.bottom, 220);
}

// Here another window can take over, so the minimised one is told WA_INACTIVE, unlike in the case
// with a single window.
TEST_F(Activation, MinimizingHandsActivationToTheNextWindow)
{
    HWND other = shown_window(0, 0, 100, 100);
    HWND hwnd = shown_window(200, 0, 100, 100);
    ShowWindow(hwnd, SW_MINIMIZE);
    EXPECT_THAT(activations(hwnd), ElementsAre(std::pair { WA_INACTIVE, 1 }));
    EXPECT_EQ(GetActiveWindow(), other);
}

TEST_F(Activation, ADisabledOwnerLosesActivationToItsModalWindow)
{
    HWND owner = shown_window(0, 0, 400, 300);
    EnableWindow(owner, FALSE);
    // Disabling takes the focus at once, but the owner is told of losing activation later, when
    // the modal window is shown.
    EXPECT_EQ(GetFocus(), nullptr);
    HWND modal = create(WS_POPUP | WS_CAPTION, 50, 50, 100, 100, owner);
    records().clear();
    ShowWindow(modal, SW_SHOWNORMAL);
    EXPECT_THAT(activations(owner), ElementsAre(std::pair { WA_INACTIVE, 0 }));
    EXPECT_EQ(GetActiveWindow(), modal);

    // Neither a call nor a click gives the disabled owner activation back.
    records().clear();
    SetActiveWindow(owner);
    // The point lies inside the owner, which covers 400 by 300, and outside the modal window,
    // which ends at 150, 150. No window may receive the button message.
    click(300, 250);
    pump();
    EXPECT_EQ(GetActiveWindow(), modal);
    EXPECT_TRUE(activations(owner).empty());
    EXPECT_TRUE(of(WM_LBUTTONDOWN).empty());

    // Closing the modal window after enabling the owner, as EndDialog does, activates the owner.
    EnableWindow(owner, TRUE);
    // The owner has to be enabled by now: a disabled window cannot take activation, as the steps
    // above show.
    DestroyWindow(modal);
    EXPECT_THAT(activations(owner), ElementsAre(std::pair { WA_ACTIVE, 0 }));
    EXPECT_EQ(GetActiveWindow(), owner);
}

// The order is not the same both ways. On deactivation WM_ACTIVATEAPP follows the window's own
// messages, and on activation it comes first. In between there is no active window, yet the same
// window gets activation back.
TEST_F(Activation, TheHostWindowsActivationReachesTheActiveWindow)
{
    HWND hwnd = shown_window();
    queue(event(host::EventKind::Deactivate));
    pump();
    EXPECT_THAT(focus_and_activation(hwnd), ElementsAre("WM_NCACTIVATE", "WM_ACTIVATE", "WM_ACTIVATEAPP", "WM_KILLFOCUS"));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    records().clear();
    queue(event(host::EventKind::Activate));
    pump();
    EXPECT_THAT(focus_and_activation(hwnd), ElementsAre("WM_ACTIVATEAPP", "WM_NCACTIVATE", "WM_ACTIVATE", "WM_SETFOCUS"));
    EXPECT_EQ(GetActiveWindow(), hwnd);

    // Minimising through the host must give the same pairs as ShowWindow does for a single window.
    records().clear();
    queue(event(host::EventKind::Minimize));
    pump();
    EXPECT_TRUE(IsIconic(hwnd));
    EXPECT_THAT(activations(hwnd), ElementsAre(std::pair { WA_ACTIVE, 1 }));
    records().clear();
    queue(event(host::EventKind::Restore));
    pump();
    EXPECT_FALSE(IsIconic(hwnd));
    EXPECT_THAT(activations(hwnd), ElementsAre(std::pair { WA_ACTIVE, 0 }));
}

}
