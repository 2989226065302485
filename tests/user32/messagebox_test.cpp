// MessageBoxA: its text and caption, its buttons and how each is answered, its owner and
// its failures.
#include "user32/user32_fixture.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace user32test;

// The id under which the box's text control is found with GetDlgItem.
constexpr int k_text_id = 0xFFFF;

// The using-declarations make the input helpers public. The lambdas in the answer table are not
// members and reach them through a MessageBoxTest reference.
class MessageBoxTest : public ModalTest {
public:
    using User32Test::alt_key;
    using User32Test::key;

    // Clicks the middle of the control in screen coordinates, so the tests don't depend on how the
    // box lays out its buttons.
    void click_on(HWND control)
    {
        RECT r {};
        GetWindowRect(control, &r);
        click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

protected:
    // The buffer starts zeroed, so a window without text gives an empty string; longer texts are
    // cut at 255 characters.
    std::string text_of(HWND hwnd)
    {
        char text[256] {};
        GetWindowTextA(hwnd, text, sizeof text);
        return text;
    }
};

// One row gives the buttons, what the user does and the id that MessageBoxA must return.
struct AnswerCase {
    const char* name;
    UINT type;
    // The box is passed along so that a click can look up its button; the keyboard rows ignore it.
    std::function<void(MessageBoxTest&, HWND box)> input; // at the first idle
    int expected;
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class MessageBoxAnswers : public MessageBoxTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(MessageBoxAnswers, AsTheUserChose)
{
    // MessageBoxA doesn't return until the box is answered, so the input has to be arranged
    // beforehand and is queued from inside its loop.
    on_idle = [this](HWND box) { GetParam().input(*this, box); };
    EXPECT_EQ(MessageBoxA(owner, "Question?", "Caption", GetParam().type), GetParam().expected);
}

// Escape answers OK when that is the only button, Cancel when there is one, and nothing for Yes
// and No, where k_left_open is expected. With Yes, No and Cancel, Tab moves from the default Yes
// to No, and Space presses it. A letter works alone or with Alt.
INSTANTIATE_TEST_SUITE_P(Cases, MessageBoxAnswers, testing::Values(
    AnswerCase { "ok_by_return", MB_OK, [](MessageBoxTest& t, HWND) { t.key(VK_RETURN); }, IDOK },
    AnswerCase { "ok_by_space", MB_OK, [](MessageBoxTest& t, HWND) { t.key(VK_SPACE, ' '); }, IDOK },
    AnswerCase { "ok_by_escape_when_it_is_alone", MB_OK, [](MessageBoxTest& t, HWND) { t.key(VK_ESCAPE); }, IDOK },
    AnswerCase { "ok_by_a_click", MB_OK, [](MessageBoxTest& t, HWND box) { t.click_on(GetDlgItem(box, IDOK)); }, IDOK },
    AnswerCase { "cancel_by_escape", MB_OKCANCEL, [](MessageBoxTest& t, HWND) { t.key(VK_ESCAPE); }, IDCANCEL },
    AnswerCase { "cancel_by_a_click", MB_OKCANCEL,
                 [](MessageBoxTest& t, HWND box) { t.click_on(GetDlgItem(box, IDCANCEL)); }, IDCANCEL },
    AnswerCase { "second_default_button", MB_OKCANCEL | MB_DEFBUTTON2,
                 [](MessageBoxTest& t, HWND) { t.key(VK_RETURN); }, IDCANCEL },
    AnswerCase { "tab_then_space", MB_YESNOCANCEL,
                 [](MessageBoxTest& t, HWND) { t.key(VK_TAB); t.key(VK_SPACE, ' '); }, IDNO },
    AnswerCase { "no_by_its_letter", MB_YESNO, [](MessageBoxTest& t, HWND) { t.key('N', 'n'); }, IDNO },
    AnswerCase { "escape_cannot_answer_yes_or_no", MB_YESNO, [](MessageBoxTest& t, HWND) { t.key(VK_ESCAPE); },
                 k_left_open },
    AnswerCase { "retry", MB_RETRYCANCEL, [](MessageBoxTest& t, HWND) { t.key(VK_RETURN); }, IDRETRY },
    AnswerCase { "ignore_by_alt_and_its_letter", MB_ABORTRETRYIGNORE,
                 [](MessageBoxTest& t, HWND) { t.alt_key('I'); }, IDIGNORE }),
    [](const auto& row) { return std::string(row.param.name); });

// `caption` is what the call is given, `shown` what the box's title must read.
struct CaptionCase {
    const char* name;
    const char* caption;
    const char* shown;
};

void PrintTo(const CaptionCase& c, std::ostream* out) { *out << c.name; }

class MessageBoxCaptions : public MessageBoxTest, public testing::WithParamInterface<CaptionCase> {};

TEST_P(MessageBoxCaptions, ShowTextAndCaption)
{
    std::string caption, text;
    // The handler only reads the two texts while the box exists; it queues no answer, and the
    // result of the call isn't checked.
    on_idle = [&](HWND box) {
        caption = text_of(box);
        text = text_of(GetDlgItem(box, k_text_id));
    };
    // \xED is one byte, an accented i in code page 1252, and must come back from the text control
    // unchanged.
    MessageBoxA(owner, "!CreateSurface \xED Glugga", GetParam().caption, MB_OK);
    EXPECT_EQ(caption, GetParam().shown);
    EXPECT_EQ(text, "!CreateSurface \xED Glugga");
}

// An empty caption and a null one are different cases: the first stays empty, the second becomes
// "Error".
INSTANTIATE_TEST_SUITE_P(Cases, MessageBoxCaptions, testing::Values(
    CaptionCase { "given", "CDDirectDrawHolderVilla", "CDDirectDrawHolderVilla" },
    CaptionCase { "empty_stays_empty", "", "" },
    CaptionCase { "null_reads_error", nullptr, "Error" }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(MessageBoxTest, TheTraceShowsTheCallWithItsTextInUtf8)
{
    w32test::capture_trace(true);
    on_idle = [this](HWND) { key(VK_RETURN); };
    MessageBoxA(owner, "!CreateSurface \xED Glugga", "CDDirectDrawHolderVilla", MB_OK);
    w32test::capture_trace(false);
    std::string expected = "MessageBoxA(";
    rt::format_arg(expected, owner);
    // The trace is UTF-8, so the single byte \xED turns into the two bytes \xC3\xAD. The final 1
    // is IDOK.
    expected += ",\"!CreateSurface \xC3\xAD Glugga\",\"CDDirectDrawHolderVilla\",0x0) = 1";
    EXPECT_EQ(w32test::trace_lines_starting("MessageBoxA("), (std::vector<std::string> { expected }));
    // The box makes windows of its own, but these must not show up in the trace as if the program
    // had created them.
    EXPECT_TRUE(w32test::trace_lines_starting("CreateWindowExA(").empty());
}

TEST_F(MessageBoxTest, DisablesItsOwnerAndReactivatesItAfter)
{
    // Starts as true, the opposite of what is expected, so the test also fails if the handler
    // never runs.
    bool owner_enabled = true;
    HWND active = nullptr;
    on_idle = [&](HWND box) {
        owner_enabled = IsWindowEnabled(owner) != FALSE;
        active = GetActiveWindow();
        EXPECT_EQ(active, box);
        key(VK_RETURN);
    };
    EXPECT_EQ(MessageBoxA(owner, "Text", "Caption", MB_OK), IDOK);
    EXPECT_FALSE(owner_enabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    // Once the box is closed the owner must be enabled and active again, or the user would be left
    // with a window that takes no input.
    EXPECT_EQ(GetActiveWindow(), owner);
}

TEST_F(MessageBoxTest, GrowsWithItsTextAndStaysCentred)
{
    // Opens a box with the given text and returns its rectangle, taken while it is up. The handler
    // refers to this call's own `r`, so every measurement installs a new one.
    auto measure = [&](const char* text) {
        RECT r {};
        on_idle = [&](HWND box) { GetWindowRect(box, &r); };
        MessageBoxA(owner, text, "", MB_OK);
        return r;
    };
    RECT narrow = measure("Short");
    RECT wide = measure("A much longer message that needs a wider box to fit on its line");
    RECT tall = measure("Line one\nLine two\nLine three");
    EXPECT_GT(wide.right - wide.left, narrow.right - narrow.left);
    EXPECT_GT(tall.bottom - tall.top, narrow.bottom - narrow.top);
    const int screen = GetSystemMetrics(SM_CXSCREEN);
    // left + right is twice the box's centre, so it should equal the screen width. One pixel is
    // allowed for rounding: a box 101 wide on a 640 screen starts at 269 and ends at 370, a sum of
    // 639.
    EXPECT_LE(std::abs((wide.left + wide.right) - screen), 1);
}

TEST_F(MessageBoxTest, LongTextWrapsWithinTheScreen)
{
    std::string text;
    // 60 times 5 characters make 300 without a line break, far more than a single line across the
    // screen should hold.
    for (int i = 0; i < 60; ++i)
        text += "word ";
    RECT r {};
    on_idle = [&](HWND box) { GetWindowRect(box, &r); };
    MessageBoxA(owner, text.c_str(), "Caption", MB_OK);
    EXPECT_LT(r.right - r.left, GetSystemMetrics(SM_CXSCREEN));
    // A box that is too wide and still centred would start left of the screen.
    EXPECT_GE(r.left, 0);
}

// Each row makes its own failing call, since the ways to fail differ in more than the arguments.
struct FailCase {
    const char* name;
    std::function<int(HWND owner)> call;
    DWORD error;
};

void PrintTo(const FailCase& c, std::ostream* out) { *out << c.name; }

class MessageBoxFailures : public MessageBoxTest, public testing::WithParamInterface<FailCase> {};

TEST_P(MessageBoxFailures, AnswerZero)
{
    // Clears the last error first, so a value left from earlier can't pass for the expected one.
    SetLastError(0);
    EXPECT_EQ(GetParam().call(owner), 0);
    EXPECT_EQ(GetLastError(), GetParam().error);
    // A call that fails must not leave the owner disabled, as there is no box whose closing would
    // enable it again.
    EXPECT_TRUE(IsWindowEnabled(owner));
}

// The rows cover a forced failure, an owner that is no window and a button type that the call
// doesn't know. None queues any input, because the call is expected to return without waiting for
// an answer.
INSTANTIATE_TEST_SUITE_P(Cases, MessageBoxFailures, testing::Values(
    FailCase { "injected_fault",
               [](HWND owner) {
                   w32test::inject_fault("MessageBoxA");
                   return MessageBoxA(owner, "Text", "Caption", MB_OK);
               },
               ERROR_NOT_ENOUGH_MEMORY },
    FailCase { "owner_that_is_no_window",
               [](HWND) {
                   // Creating a window and destroying it gives a handle that was real once but no
                   // longer names a window.
                   HWND gone = CreateWindowExA(0, "Recorder", "", WS_POPUP, 0, 0, 9, 9, nullptr, nullptr, nullptr, nullptr);
                   DestroyWindow(gone);
                   return MessageBoxA(gone, "Text", "Caption", MB_OK);
               },
               ERROR_INVALID_WINDOW_HANDLE },
    FailCase { "unknown_buttons", [](HWND owner) { return MessageBoxA(owner, "Text", "Caption", 0x7); }, 1438 }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(MessageBoxTest, WorksWithoutAnOwner)
{
    // No owner hears of the idle loop, so the answer must be queued up front.
    key(VK_RETURN);
    // Return picks the default first button. With Cancel also present, IDOK shows that the key was
    // answered and the box wasn't merely closed.
    EXPECT_EQ(MessageBoxA(nullptr, "Text", "Caption", MB_OKCANCEL), IDOK);
}

}
