// The dialog manager: modal dialogs from templates built here and from the program's
// resources, their focus, keyboard navigation, the ways out (Return, Escape, the close box,
// EndDialog), the owner's state around them and the failures of the calls.
#include "user32/user32_fixture.h"

#include "user32/nonclient.h"
#include "user32/window.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace user32test;

// Runs modal dialogs from opening to result: a test builds a template in memory or names a
// resource, queues input or sets an idle callback, and makes the call, which returns once the
// dialog is over. Tests steer the one dialog procedure through a shared Script, set before the
// call and read after it. The fixture clears that Script first, so callbacks that hold references
// to a finished test's locals cannot run in the next one. What is true only while the dialog is up
// is read inside the callbacks. The parameterised suites run one body over a table of cases.
constexpr WORD k_button = 0x0080, k_edit = 0x0081, k_static = 0x0082;
constexpr int k_name_label = 100, k_name_field = 101;

// A DLGTEMPLATE in memory, laid out as the documented records say.
class TemplateBuilder {
public:
    // Writes the header in record order: style, extended style, item count, place and size, menu,
    // class, caption, then the font that DS_SETFONT promises. The records are read in sequence, so
    // a field left out or moved would shift everything after it. The style bit is added here
    // because the point size and face name are written for every template.
    TemplateBuilder(DWORD style, short cx, short cy, const char* caption, short x = 0, short y = 0)
    {
        dword(style | DS_SETFONT);
        dword(0);
        // Two DWORDs came before, so this is word 4. item() raises the count in place, which keeps
        // it equal to the number of records appended.
        m_count_at = m_words.size();
        m_words.push_back(0);
        for (short v : { x, y, cx, cy })
            m_words.push_back(static_cast<WORD>(v));
        m_words.push_back(0); // no menu
        m_words.push_back(0); // the standard dialog class
        string(caption);
        m_words.push_back(8);
        string("MS Sans Serif");
    }
    // Appends one control record and counts it in the header. The order of the calls becomes the
    // dialog's tab and group order.
    TemplateBuilder& item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD class_ordinal,
                          const char* text)
    {
        // Each item has to start on a DWORD boundary, counted from the start of the template. For
        // name_dialog() the fixed header takes 11 words, the caption 5, the point size 1 and the
        // face name 14, together 31, so one zero word goes in and the first item starts at word
        // 32.
        if (m_words.size() % 2)
            m_words.push_back(0); // DWORD alignment
        dword(style | WS_CHILD | WS_VISIBLE);
        dword(0);
        for (short v : { x, y, cx, cy })
            m_words.push_back(static_cast<WORD>(v));
        m_words.push_back(id);
        // 0xFFFF says that the next word is the ordinal of a predefined class and not the first
        // character of a class name.
        m_words.push_back(0xFFFF);
        m_words.push_back(class_ordinal);
        string(text);
        m_words.push_back(0); // no creation data
        ++m_words[m_count_at];
        return *this;
    }
    // The pointer leads into the vector, so it holds only while the builder lives and no further
    // item() call makes the vector grow.
    LPCDLGTEMPLATEA get() const { return reinterpret_cast<LPCDLGTEMPLATEA>(m_words.data()); }

private:
    // Low word first, which is how a DWORD lies in memory on a little-endian machine.
    void dword(DWORD v)
    {
        m_words.push_back(LOWORD(v));
        m_words.push_back(HIWORD(v));
    }
    // Widens each byte to 16 bits, as template strings are wide even for the A calls. The cast to
    // unsigned char prevents sign extension: 0xFD becomes 0x00FD and not 0xFFFD.
    void string(const char* text)
    {
        for (const char* p = text; *p; ++p)
            m_words.push_back(static_cast<unsigned char>(*p));
        m_words.push_back(0);
    }
    std::vector<WORD> m_words;
    size_t m_count_at = 0;
};

// OK (default), a label, an edit field and Cancel, in that order.
TemplateBuilder name_dialog(DWORD extra_style = WS_SYSMENU)
{
    TemplateBuilder t(DS_MODALFRAME | WS_POPUP | WS_CAPTION | extra_style, 140, 80, "Name");
    t.item(BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 10, 60, 50, 14, IDOK, k_button, "OK");
    // The label is no tab stop, and it stands right before the edit field because its mnemonic
    // hands the focus to the control that follows.
    t.item(SS_LEFT | WS_GROUP, 10, 10, 36, 8, k_name_label, k_static, "&Name:");
    t.item(WS_BORDER | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, 50, 8, 80, 12, k_name_field, k_edit, "");
    t.item(BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 70, 60, 50, 14, IDCANCEL, k_button, "&Cancel");
    return t;
}

// What the dialog procedure of a test does and saw.
struct Script {
    // The reply to WM_INITDIALOG: TRUE lets the dialog manager focus its default control, FALSE
    // leaves the focus where on_init put it.
    BOOL init_answer = TRUE;
    std::function<void(HWND)> on_init;
    bool end_on_command = true; // EndDialog with the id of IDOK and IDCANCEL
    // Asked first for every message, WM_INITDIALOG and WM_COMMAND included. True makes the last
    // argument the procedure's result; false passes the message on to the built-in handling.
    std::function<bool(HWND, UINT, WPARAM, LPARAM, INT_PTR&)> answer; // for other messages
    HWND default_focus = nullptr;
    int default_focus_id = 0;
    // Ids from WM_COMMAND in order of arrival, without those that answer took.
    std::vector<int> commands;
};

// A dialog procedure is a plain function pointer and can capture nothing, so it reaches the test's
// settings through this one static object.
Script& script()
{
    static Script s_script;
    return s_script;
}

INT_PTR CALLBACK test_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    Script& s = script();
    INT_PTR answer = 0;
    if (s.answer && s.answer(dialog, message, wparam, lparam, answer))
        return answer;
    switch (message) {
    case WM_INITDIALOG:
        s.default_focus = reinterpret_cast<HWND>(wparam);
        s.default_focus_id = GetDlgCtrlID(s.default_focus);
        if (s.on_init)
            s.on_init(dialog);
        return s.init_answer;
    case WM_COMMAND:
        // Recorded before the decision to end, so a command that leaves the dialog open is listed
        // too. The low word is the id; the notification code in the high word is dropped.
        s.commands.push_back(LOWORD(wparam));
        if (s.end_on_command && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
            // EndDialog stores the result and marks the dialog as finished; the modal loop takes
            // it down after this procedure has returned.
            EndDialog(dialog, LOWORD(wparam));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// Adds the Script reset, a Shift+Tab gesture and a launcher to the modal fixture. The
// using-declarations make the key helpers public, since the case tables call them from lambdas
// outside the class.
class DialogTest : public ModalTest {
public:
    using User32Test::alt_key;
    using User32Test::key;

    // Shift has to go down before Tab and up after it, so that Tab arrives while Shift is held and
    // the walk goes backwards. Without the release, later keys would count as shifted too.
    void shift_tab()
    {
        queue(key_event(host::EventKind::KeyDown, VK_SHIFT));
        key(VK_TAB);
        queue(key_event(host::EventKind::KeyUp, VK_SHIFT));
    }

protected:
    void SetUp() override
    {
        ModalTest::SetUp();
        script() = Script {};
    }

    // Does not return while the dialog is up, so input and callbacks must be in place before the
    // call. The result is the value given to EndDialog, or k_left_open where a test lets nothing
    // end the dialog.
    INT_PTR run(const TemplateBuilder& t)
    {
        return DialogBoxIndirectParamA(GetModuleHandleA(nullptr), t.get(), owner, test_dialog_proc, 42);
    }
};

TEST_F(DialogTest, DisablesTheOwnerWhileUpAndGivesItBackBeforeTheDialogGoes)
{
    HWND seen = nullptr;
    // Starts as true so that the test also fails if the callback is never reached. The state has
    // to be sampled inside it, as the owner is enabled again by the time run() returns.
    bool owner_enabled_inside = true;
    on_idle = [&](HWND dialog) {
        seen = dialog;
        owner_enabled_inside = IsWindowEnabled(owner) != FALSE;
        EXPECT_TRUE(IsWindowVisible(dialog));
        EXPECT_EQ(GetActiveWindow(), dialog);
        // 1234 is no button's id, so the result can only have come from this call.
        EndDialog(dialog, 1234);
    };
    EXPECT_EQ(run(name_dialog()), 1234);
    ASSERT_NE(seen, nullptr);
    EXPECT_FALSE(owner_enabled_inside);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_EQ(idle_reasons.front(), static_cast<UINT>(MSGF_DIALOGBOX));
}

// The id comes from the wparam of WM_INITDIALOG, the focus from the later idle moment. With the
// default TRUE answer both must be the OK button, the template's first tab stop.
TEST_F(DialogTest, InitDialogTrueFocusesTheFirstTabStop)
{
    HWND focus = nullptr;
    on_idle = [&](HWND) { focus = GetFocus(); };
    run(name_dialog());
    EXPECT_EQ(script().default_focus_id, IDOK);
    EXPECT_EQ(focus, script().default_focus);
}

TEST_F(DialogTest, InitDialogFalseKeepsTheFocusTheProcedureSet)
{
    // FALSE is what protects the SetFocus call below; after TRUE the dialog manager would move the
    // focus to OK.
    script().init_answer = FALSE;
    script().on_init = [](HWND dialog) { SetFocus(GetDlgItem(dialog, k_name_field)); };
    int focused_id = 0;
    on_idle = [&](HWND) { focused_id = GetDlgCtrlID(GetFocus()); };
    run(name_dialog());
    EXPECT_EQ(focused_id, k_name_field);
}

// From OK, four steps forward give the field, Cancel, OK and the field again, and three steps back
// give Cancel, the field and OK. The label is in neither list, as it has no WS_TABSTOP.
TEST_F(DialogTest, TabOrderFollowsTheTemplateAndSkipsWhatIsNoTabStop)
{
    std::vector<int> forward, backward;
    on_idle = [&](HWND dialog) {
        HWND h = GetDlgItem(dialog, IDOK);
        for (int i = 0; i < 4; ++i) {
            h = GetNextDlgTabItem(dialog, h, FALSE);
            forward.push_back(GetDlgCtrlID(h));
        }
        h = GetDlgItem(dialog, IDOK);
        for (int i = 0; i < 3; ++i) {
            h = GetNextDlgTabItem(dialog, h, TRUE);
            backward.push_back(GetDlgCtrlID(h));
        }
    };
    run(name_dialog());
    EXPECT_EQ(forward, (std::vector<int> { k_name_field, IDCANCEL, IDOK, k_name_field }));
    EXPECT_EQ(backward, (std::vector<int> { IDCANCEL, k_name_field, IDOK }));
}

// input takes the fixture as an argument because the table is built before any fixture exists.
// expected is a button id, or k_left_open when the keys must not end the dialog.
struct KeyCase {
    const char* name;
    std::function<void(DialogTest&)> input;
    INT_PTR expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of raw bytes.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class DialogKeys : public DialogTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(DialogKeys, EndTheDialogAsDocumented)
{
    // The keys are queued before the dialog exists and read by its message loop.
    GetParam().input(*this);
    EXPECT_EQ(run(name_dialog()), GetParam().expected);
}

// The focus starts on OK, so one Tab reaches the field and two reach Cancel, while Shift+Tab gets
// to Cancel in a single step. Return in the field falls back on the default button. A C typed
// there without Alt is text and not Cancel's mnemonic, so nothing ends that dialog.
INSTANTIATE_TEST_SUITE_P(Cases, DialogKeys, testing::Values(
    KeyCase { "return_presses_the_default_button", [](DialogTest& t) { t.key(VK_RETURN); }, IDOK },
    KeyCase { "escape_sends_cancel", [](DialogTest& t) { t.key(VK_ESCAPE); }, IDCANCEL },
    KeyCase { "return_on_a_focused_button_presses_it",
              [](DialogTest& t) { t.key(VK_TAB); t.key(VK_TAB); t.key(VK_RETURN); }, IDCANCEL },
    KeyCase { "return_in_the_edit_field_presses_the_default",
              [](DialogTest& t) { t.key(VK_TAB); t.key('A', 'a'); t.key(VK_RETURN); }, IDOK },
    KeyCase { "shift_tab_wraps_to_the_last_tab_stop",
              [](DialogTest& t) { t.shift_tab(); t.key(VK_RETURN); }, IDCANCEL },
    KeyCase { "space_clicks_the_focused_button", [](DialogTest& t) { t.key(VK_SPACE, ' '); }, IDOK },
    KeyCase { "alt_and_a_mnemonic_clicks_its_button", [](DialogTest& t) { t.alt_key('C'); }, IDCANCEL },
    KeyCase { "letters_typed_in_the_field_stay_there",
              [](DialogTest& t) { t.key(VK_TAB); t.key('C', 'c'); }, k_left_open }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(DialogTest, MnemonicOfALabelFocusesTheFieldAfterIt)
{
    alt_key('N');
    int focused_id = 0;
    // The focus must be read while the dialog is up, so the hook looks at it when a WM_COMMAND
    // arrives, then returns false to let the usual handling end the dialog.
    script().answer = [&](HWND, UINT message, WPARAM, LPARAM, INT_PTR&) {
        if (message == WM_COMMAND)
            focused_id = GetDlgCtrlID(GetFocus());
        return false;
    };
    key(VK_RETURN);
    EXPECT_EQ(run(name_dialog()), IDOK);
    EXPECT_EQ(focused_id, k_name_field);
}

// The focus starts on 201. The keys lead to 202, 203, round to 201 and, with Up, back to 203,
// which ends as the only button checked. The group runs from the control with WS_GROUP up to the
// next one that has it.
TEST_F(DialogTest, ArrowsWalkAGroupAndCheckItsRadioButtons)
{
    TemplateBuilder t(DS_MODALFRAME | WS_POPUP | WS_CAPTION, 120, 70, "Depth");
    t.item(BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 10, 10, 60, 10, 201, k_button, "&8 bits");
    t.item(BS_AUTORADIOBUTTON, 10, 22, 60, 10, 202, k_button, "1&6 bits");
    t.item(BS_AUTORADIOBUTTON, 10, 34, 60, 10, 203, k_button, "&32 bits");
    t.item(BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 10, 50, 50, 14, IDOK, k_button, "OK");
    for (unsigned vk : { VK_DOWN, VK_DOWN, VK_DOWN, VK_UP })
        key(vk); // the third Down wraps round the group, which OK does not belong to
    std::vector<LRESULT> checks;
    int focus_id = 0;
    on_idle = [&](HWND dialog) {
        for (int id : { 201, 202, 203 })
            checks.push_back(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
        focus_id = GetDlgCtrlID(GetFocus());
    };
    run(t);
    EXPECT_EQ(checks, (std::vector<LRESULT> { BST_UNCHECKED, BST_UNCHECKED, BST_CHECKED }));
    EXPECT_EQ(focus_id, 203);
}

struct DefIdCase {
    const char* name;
    INT_PTR answer; // what the procedure returns after setting DWLP_MSGRESULT
    INT_PTR expected;
};

void PrintTo(const DefIdCase& c, std::ostream* out) { *out << c.name; }

class DialogDefaultId : public DialogTest, public testing::WithParamInterface<DefIdCase> {};

// The focus is put in the edit field because Return on a push button would press that button
// whatever the default is. IDCANCEL then shows that the procedure's answer was used, IDOK that the
// template's default was.
TEST_P(DialogDefaultId, ReturnGoesToTheIdTheProcedureAnswers)
{
    const INT_PTR answer = GetParam().answer;
    script().answer = [answer](HWND dialog, UINT message, WPARAM, LPARAM, INT_PTR& result) {
        if (message != DM_GETDEFID)
            return false;
        // The low word is the id, the high word the mark that there is one. It is stored in every
        // case, so the false rows prove that it is ignored unless the procedure claims the
        // message.
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, MAKELONG(IDCANCEL, DC_HASDEFID));
        // Of 0x7fff00000001 the low 32 bits are 1, so the message counts as handled; of
        // 0x7fff00000000 they are 0.
        result = answer;
        return true;
    };
    script().init_answer = FALSE;
    script().on_init = [](HWND dialog) { SetFocus(GetDlgItem(dialog, k_name_field)); };
    key(VK_RETURN);
    EXPECT_EQ(run(name_dialog()), GetParam().expected);
}

// A BOOL procedure of 32-bit Windows leaves garbage above bit 31, so only the low half counts.
INSTANTIATE_TEST_SUITE_P(Cases, DialogDefaultId, testing::Values(
    DefIdCase { "handled_reads_msgresult", TRUE, IDCANCEL },
    DefIdCase { "unhandled_takes_the_templates_default", FALSE, IDOK },
    DefIdCase { "false_with_high_garbage_is_false", static_cast<INT_PTR>(0x7fff'0000'0000LL), IDOK },
    DefIdCase { "true_with_high_garbage_is_true", static_cast<INT_PTR>(0x7fff'0000'0001LL), IDCANCEL }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(DialogTest, TheCloseBoxSendsCancel)
{
    on_idle = [&](HWND dialog) {
        user32::Window* window = user32::find_window(dialog);
        ASSERT_NE(window, nullptr);
        RECT close = user32::close_button_rect(*window);
        RECT frame {};
        GetWindowRect(dialog, &frame);
        // The button's rectangle is relative to the window's corner, so the window's screen
        // position is added to hit its middle. A button from 230 to 246 in a window at 100 would
        // give x = 100 + 238 = 338.
        click(frame.left + (close.left + close.right) / 2, frame.top + (close.top + close.bottom) / 2);
    };
    EXPECT_EQ(run(name_dialog()), IDCANCEL);
}

TEST_F(DialogTest, CancelAnsweredFalseLeavesTheDialogOpen)
{
    // The procedure now records the command and returns FALSE without calling EndDialog, so Escape
    // alone must not close the dialog.
    script().end_on_command = false;
    key(VK_ESCAPE);
    EXPECT_EQ(run(name_dialog()), k_left_open);
    EXPECT_EQ(script().commands, (std::vector<int> { IDCANCEL }));
}

// The result is set before the dialog is shown. No idle moment may be recorded, yet 5 has to come
// back and the owner has to be usable.
TEST_F(DialogTest, EndDialogDuringInitDialogNeverShowsTheDialog)
{
    script().on_init = [](HWND dialog) { EndDialog(dialog, 5); };
    EXPECT_EQ(run(name_dialog()), 5);
    EXPECT_TRUE(idle_reasons.empty());
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(DialogTest, DialogUnitsComeFromTheFont)
{
    // mapped starts as the template's size in dialog units and is converted in place. That size
    // describes the client area, so it is compared with the client rectangle and not with the
    // window, which has a frame and a caption as well.
    RECT client {}, mapped { 0, 0, 140, 80 };
    LONG units = 0;
    on_idle = [&](HWND dialog) {
        GetClientRect(dialog, &client);
        MapDialogRect(dialog, &mapped);
        units = GetDialogBaseUnits();
    };
    run(name_dialog());
    EXPECT_EQ(client.right, mapped.right);
    EXPECT_EQ(client.bottom, mapped.bottom);
    EXPECT_GT(mapped.right, 140);  // an average character is wider than 4 pixels
    // The low word is the width of an average character, the high word its height.
    EXPECT_GT(LOWORD(units), 0);
    EXPECT_GT(HIWORD(units), LOWORD(units));
}

// Where a dialog's window opens, from the template's place in dialog units.
struct PlaceCase {
    const char* name;
    // With 0 the place is measured from the owner's client area, with DS_ABSALIGN from the
    // screen's corner, and with DS_CENTER it is ignored.
    DWORD style;
    short x, y;
    // The expected top left corner, from the owner's client origin, the template's place in
    // pixels, the window's size and the screen's.
    POINT (*expected)(POINT client, POINT place, SIZE window, SIZE screen);
};

void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }

class DialogPlacement : public DialogTest, public testing::WithParamInterface<PlaceCase> {};

TEST_P(DialogPlacement, OpensWhereTheTemplateSaysAndOnTheScreen)
{
    const PlaceCase& c = GetParam();
    // MapDialogRect works on rectangles, so the point goes in as an empty one with equal corners,
    // of which only left and top are used.
    RECT window {}, place { c.x, c.y, c.x, c.y };
    on_idle = [&](HWND dialog) {
        GetWindowRect(dialog, &window);
        MapDialogRect(dialog, &place);
    };
    TemplateBuilder t(DS_MODALFRAME | WS_POPUP | WS_CAPTION | c.style, 140, 80, "Placed", c.x, c.y);
    t.item(BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 60, 50, 14, IDOK, k_button, "OK");
    run(t);
    // The owner's client origin in screen coordinates, to match what GetWindowRect reports.
    POINT client { 0, 0 };
    ClientToScreen(owner, &client);
    const SIZE size { window.right - window.left, window.bottom - window.top };
    const POINT expected = c.expected(client, { place.left, place.top }, size,
                                      { GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) });
    EXPECT_EQ(window.left, expected.x);
    EXPECT_EQ(window.top, expected.y);
}

// The edge cases ask for a place beyond the screen, and the window must be moved back until it
// touches the edge. Centring halves both sizes separately, which shows with odd ones: a screen of
// 640 and a window of 251 give 320 - 125 = 195, where (640 - 251) / 2 would give 194.
INSTANTIATE_TEST_SUITE_P(Cases, DialogPlacement, testing::Values(
    PlaceCase { "from_the_owners_client_area", 0, 10, 8,
                [](POINT client, POINT place, SIZE, SIZE) { return POINT { client.x + place.x, client.y + place.y }; } },
    PlaceCase { "on_the_screen_with_absalign", DS_ABSALIGN, 10, 8,
                [](POINT, POINT place, SIZE, SIZE) { return place; } },
    PlaceCase { "kept_inside_the_right_and_bottom_edges", 0, 400, 300,
                [](POINT, POINT, SIZE window, SIZE screen) { return POINT { screen.cx - window.cx, screen.cy - window.cy }; } },
    PlaceCase { "kept_inside_the_left_and_top_edges", DS_ABSALIGN, -50, -40,
                [](POINT, POINT, SIZE, SIZE) { return POINT { 0, 0 }; } },
    PlaceCase { "centred_on_the_screen", DS_CENTER, 10, 8,
                [](POINT, POINT, SIZE window, SIZE screen) {
                    return POINT { screen.cx / 2 - window.cx / 2, screen.cy / 2 - window.cy / 2 };
                } }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(DialogTest, ItemCallsFindAndTalkToControls)
{
    // A starting text that differs from the result shows whether the call wrote to the buffer. The
    // count of 3 expected below leaves out the ending zero.
    char text[32] = "unchanged";
    UINT copied = 0;
    LRESULT length = 0;
    on_idle = [&](HWND dialog) {
        EXPECT_TRUE(SetDlgItemTextA(dialog, k_name_field, "Ada"));
        copied = GetDlgItemTextA(dialog, k_name_field, text, sizeof text);
        length = SendDlgItemMessageA(dialog, k_name_field, WM_GETTEXTLENGTH, 0, 0);
        EXPECT_EQ(GetDlgItem(dialog, 555), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
    };
    run(name_dialog());
    EXPECT_EQ(copied, 3u);
    EXPECT_STREQ(text, "Ada");
    EXPECT_EQ(length, 3);
}

struct FailureCase {
    const char* name;
    // Does its own preparation, such as arming a fault, and returns the result as an INT_PTR so
    // that handles, counts and BOOLs fit one table.
    std::function<INT_PTR(HWND owner)> call;
    INT_PTR expected;
    DWORD error;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class DialogFailures : public DialogTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(DialogFailures, FailAsDocumented)
{
    // Clears what earlier calls left, so that the error checked below belongs to this case.
    SetLastError(0);
    EXPECT_EQ(GetParam().call(owner), GetParam().expected);
    EXPECT_EQ(GetLastError(), GetParam().error);
    // A failed call must not leave the owner disabled, or the user could not get back to it.
    EXPECT_TRUE(IsWindowEnabled(owner));
}

// Gives a handle that was valid a moment ago and names no window now. Use it at once, since a
// window created later may get the same value.
HWND stale_window()
{
    HWND hwnd = CreateWindowExA(0, "Recorder", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(hwnd);
    return hwnd;
}

// DialogBoxParamA tells two failures apart: -1 when there is no dialog to show, 0 when the owner
// is no window. CreateDialogParamA returns a null handle, hence 0 in its rows.
INSTANTIATE_TEST_SUITE_P(Cases, DialogFailures, testing::Values(
    FailureCase { "missing_template",
                  [](HWND owner) { return DialogBoxParamA(nullptr, MAKEINTRESOURCE(999), owner, test_dialog_proc, 0); },
                  -1, ERROR_RESOURCE_NAME_NOT_FOUND },
    FailureCase { "named_template",
                  [](HWND owner) { return DialogBoxParamA(nullptr, "NOSUCH", owner, test_dialog_proc, 0); },
                  -1, ERROR_RESOURCE_NAME_NOT_FOUND },
    FailureCase { "owner_that_is_no_window",
                  [](HWND) { return DialogBoxParamA(nullptr, MAKEINTRESOURCE(103), stale_window(), test_dialog_proc, 0); },
                  0, ERROR_INVALID_WINDOW_HANDLE },
    FailureCase { "injected_fault",
                  [](HWND owner) {
                      // Armed right before the call, under the name of the function that is to
                      // fail. Template 103 exists, so a missing resource cannot be the cause.
                      w32test::inject_fault("DialogBoxParamA");
                      return DialogBoxParamA(nullptr, MAKEINTRESOURCE(103), owner, test_dialog_proc, 0);
                  },
                  -1, ERROR_NOT_ENOUGH_MEMORY },
    FailureCase { "create_dialog_without_template",
                  [](HWND owner) {
                      return reinterpret_cast<INT_PTR>(
                          CreateDialogParamA(nullptr, MAKEINTRESOURCE(998), owner, test_dialog_proc, 0));
                  },
                  0, ERROR_RESOURCE_NAME_NOT_FOUND },
    FailureCase { "create_dialog_fault",
                  [](HWND owner) {
                      w32test::inject_fault("CreateDialogParamA");
                      return reinterpret_cast<INT_PTR>(
                          CreateDialogParamA(nullptr, MAKEINTRESOURCE(103), owner, test_dialog_proc, 0));
                  },
                  0, ERROR_NOT_ENOUGH_MEMORY },
    FailureCase { "item_text_of_no_window",
                  [](HWND) {
                      char text[8] = "kept";
                      return INT_PTR(GetDlgItemTextA(stale_window(), 1, text, sizeof text));
                  },
                  0, ERROR_INVALID_WINDOW_HANDLE },
    FailureCase { "item_message_to_a_missing_id",
                  [](HWND owner) { return INT_PTR(SendDlgItemMessageA(owner, 555, WM_GETTEXTLENGTH, 0, 0)); },
                  0, ERROR_CONTROL_ID_NOT_FOUND },
    FailureCase { "item_text_set_on_a_missing_id",
                  [](HWND owner) { return INT_PTR(SetDlgItemTextA(owner, 555, "x")); },
                  FALSE, ERROR_CONTROL_ID_NOT_FOUND },
    FailureCase { "tab_walk_from_a_destroyed_control",
                  [](HWND owner) { return reinterpret_cast<INT_PTR>(GetNextDlgTabItem(owner, stale_window(), FALSE)); },
                  0, ERROR_INVALID_WINDOW_HANDLE },
    FailureCase { "group_walk_from_a_window_outside",
                  [](HWND owner) {
                      // A live window that is no child of the owner: the handle itself is good, so
                      // the error names the parameter and not the handle.
                      HWND outside = CreateWindowExA(0, "Recorder", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                                     nullptr, nullptr);
                      return reinterpret_cast<INT_PTR>(GetNextDlgGroupItem(owner, outside, FALSE));
                  },
                  0, ERROR_INVALID_PARAMETER },
    FailureCase { "end_dialog_of_no_dialog", [](HWND owner) { return INT_PTR(EndDialog(owner, 1)); }, FALSE,
                  ERROR_INVALID_WINDOW_HANDLE }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(DialogTest, TheProgramsModeDialogComesFromItsResource)
{
    std::string list_class, caption;
    RECT client {}, mapped { 0, 0, 186, 95 };
    int focus_id = 0;
    on_idle = [&](HWND dialog) {
        list_class = user32::class_name_of(GetDlgItem(dialog, 1001));
        char text[64] {};
        GetWindowTextA(dialog, text, sizeof text);
        caption = text;
        GetClientRect(dialog, &client);
        MapDialogRect(dialog, &mapped);
        focus_id = GetDlgCtrlID(GetFocus());
    };
    // Neither input nor callback ends the dialog, hence k_left_open. The focus is on OK because
    // the procedure answers TRUE by default.
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(103), owner, test_dialog_proc, 0), k_left_open);
    EXPECT_EQ(focus_id, IDOK);
    EXPECT_EQ(list_class, "ListBox");
    EXPECT_EQ(caption, "Veldu Upplausn");
    EXPECT_EQ(client.right, mapped.right);
    EXPECT_EQ(client.bottom, mapped.bottom);
}

TEST_F(DialogTest, TheDeviceDialogsComboIsAsHighAsItsField)
{
    // Only the heights of mapped matter: 5 and 90 lie 85 units apart. With characters 13 pixels
    // high they would become 8 and 146, so 138 pixels.
    RECT combo {}, dropped {}, mapped { 0, 5, 0, 90 };
    on_idle = [&](HWND dialog) {
        HWND box = GetDlgItem(dialog, 1000);
        GetWindowRect(box, &combo);
        SendMessageA(box, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
        MapDialogRect(dialog, &mapped);
    };
    DialogBoxParamA(nullptr, MAKEINTRESOURCE(101), owner, test_dialog_proc, 0);
    const int field = combo.bottom - combo.top;
    // The closed combo covers its field alone, so its height stays far below that of field and
    // list together.
    EXPECT_GT(field, 12);
    EXPECT_LT(field, 30);
    // Field and list share the 85 dialog units of the template, the list in whole entries.
    EXPECT_EQ(dropped.top, combo.bottom);
    EXPECT_LE(dropped.bottom - combo.top, mapped.bottom - mapped.top);
    // Room for part of an entry is given up, so the total may fall short of the template's height,
    // but by fewer than 14 pixels.
    EXPECT_GT(dropped.bottom - combo.top, mapped.bottom - mapped.top - 14);
}

TEST_F(DialogTest, TheTraceShowsTheProgramsCallsOnly)
{
    w32test::capture_trace(true);
    // Makes the one GetDlgItem and the one SendMessageA call that the trace must show below.
    script().on_init = [](HWND dialog) { SendMessageA(GetDlgItem(dialog, 1001), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("640x480x8x0")); };
    key(VK_RETURN);
    DialogBoxParamA(nullptr, MAKEINTRESOURCE(103), owner, test_dialog_proc, 0);
    w32test::capture_trace(false);
    std::string expected = "DialogBoxParamA(NULL,103,";
    // The owner's handle is not known in advance, so it is written into the expected line at run
    // time. The 1 at the end is IDOK, from the queued Return.
    rt::format_arg(expected, owner);
    expected += ",&,0) = 1";
    EXPECT_EQ(w32test::trace_lines_starting("DialogBoxParamA("), (std::vector<std::string> { expected }));
    ASSERT_EQ(w32test::trace_lines_starting("GetDlgItem(").size(), 1u);
    EXPECT_EQ(w32test::trace_lines_starting("SendMessageA(").size(), 1u);
    EXPECT_EQ(w32test::trace_lines_starting("EndDialog(").size(), 1u);
    // The dialog manager creates windows and reads messages on its own account; such inner calls
    // must not look as if the program had made them.
    EXPECT_TRUE(w32test::trace_lines_starting("CreateWindowExA(").empty());
    EXPECT_TRUE(w32test::trace_lines_starting("PeekMessageA(").empty());
}

}
