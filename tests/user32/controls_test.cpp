// The standard controls made directly with CreateWindowExA: the answers of list boxes and
// combo boxes to their messages, their sorting, WM_DELETEITEM for every entry with data,
// selection by keyboard and mouse with its notifications, the list box's scroll bar, typing
// into an edit field and clicking buttons.
#include "user32/user32_fixture.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace user32test;

// Runs real controls as children of one visible parent and judges them by their answers, their
// texts and the messages they send that parent. A fixture installs a handler that stores
// WM_COMMAND and WM_DELETEITEM from the parent in two vectors, which the tests clear just before
// the step they measure. Tests shared by list boxes and combo boxes take a kind and pick the
// matching message number through one helper. Input goes in as keys, clicks or queued events, and
// has to be pumped before selection, text or notifications are read.
constexpr int k_id = 1001;

enum class Kind { List, Combo };

const char* kind_name(Kind kind) { return kind == Kind::List ? "list" : "combo"; }
void PrintTo(Kind kind, std::ostream* out) { *out << kind_name(kind); }

struct Notification {
    int id;
    int code;
};

class ControlsTest : public User32Test {
protected:
    // The base set-up comes first and the parent next, because make() creates its controls inside
    // `parent` and the handler compares window handles with it.
    void SetUp() override
    {
        User32Test::SetUp();
        parent = shown_window(20, 20, 400, 300);
        // Returning false after noting a WM_COMMAND leaves that message to its usual handling,
        // while WM_DELETEITEM is claimed with TRUE as its answer.
        handler() = [this](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
            if (hwnd != parent)
                return false;
            // The low word of wParam holds the control's id and the high word the notification
            // code.
            if (message == WM_COMMAND)
                notifications.push_back({ LOWORD(wparam), HIWORD(wparam) });
            if (message == WM_DELETEITEM) {
                EXPECT_EQ(wparam, static_cast<WPARAM>(k_id));
                // The structure is copied because the pointer in lParam belongs to the sender and
                // is good only while the message is being handled.
                deleted.push_back(*reinterpret_cast<const DELETEITEMSTRUCT*>(lparam));
                result = TRUE;
                return true;
            }
            return false;
        };
    }

    HWND make(const char* class_name, DWORD style, int x, int y, int width, int height, const char* text = "")
    {
        // For a child window the menu parameter carries the control id instead, which is how k_id
        // comes back in WM_COMMAND and WM_DELETEITEM.
        HWND hwnd = CreateWindowExA(0, class_name, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
                                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(k_id)), nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr) << class_name;
        return hwnd;
    }

    // Both kinds sort, so an entry's index depends on its text and not on when it was added. A
    // test that needs entries in the order given calls make() without the sort style. The 120
    // pixels of the combo box cover its field and its dropped list together.
    HWND make_list(Kind kind, DWORD style = 0)
    {
        if (kind == Kind::List)
            return make("ListBox", LBS_SORT | LBS_NOTIFY | style, 10, 10, 150, 100);
        return make("ComboBox", CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | style, 10, 10, 150, 120);
    }

    // The LB_ and CB_ messages have different numbers but take the same parameters in the pairs
    // used here. LB_ERR and CB_ERR are both -1, so one expected value serves both kinds.
    static UINT msg(Kind kind, UINT list_message, UINT combo_message)
    {
        return kind == Kind::List ? list_message : combo_message;
    }

    // Returns the index at which the control put the text, which holds only until another
    // insertion or deletion moves the entry. With `data` 0 no SETITEMDATA message is sent at all,
    // and DeleteItems uses that to get an entry without data.
    static int add(Kind kind, HWND control, const char* text, ULONG_PTR data = 0)
    {
        int index = static_cast<int>(
            SendMessageA(control, msg(kind, LB_ADDSTRING, CB_ADDSTRING), 0, reinterpret_cast<LPARAM>(text)));
        if (data)
            SendMessageA(control, msg(kind, LB_SETITEMDATA, CB_SETITEMDATA), static_cast<WPARAM>(index),
                         static_cast<LPARAM>(data));
        return index;
    }

    static std::vector<std::string> entries(Kind kind, HWND control)
    {
        std::vector<std::string> out;
        int count = static_cast<int>(SendMessageA(control, msg(kind, LB_GETCOUNT, CB_GETCOUNT), 0, 0));
        for (int i = 0; i < count; ++i) {
            // LB_GETTEXT and CB_GETLBTEXT are told no buffer size, so a test text must stay below
            // 128 characters. Clearing the buffer on each pass makes a failed read show up as an
            // empty string and not as the entry before it.
            char text[128] {};
            SendMessageA(control, msg(kind, LB_GETTEXT, CB_GETLBTEXT), static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(text));
            out.push_back(text);
        }
        return out;
    }

    // Keeps the order of arrival, so comparing the result with a full list checks the sequence and
    // also that nothing else was sent.
    std::vector<int> codes() const
    {
        std::vector<int> out;
        for (const Notification& n : notifications)
            out.push_back(n.code);
        return out;
    }

    // Suits tests where other notifications may come in between. Each comparison adds 1 or 0.
    int count_of(int code) const
    {
        int n = 0;
        for (const Notification& note : notifications)
            n += note.code == code;
        return n;
    }

    static POINT centre_of(const RECT& r) { return { (r.left + r.right) / 2, (r.top + r.bottom) / 2 }; }

    // The screen centre of entry `index` of a list box.
    static POINT entry_on_screen(HWND list, int index)
    {
        // LB_GETITEMRECT answers in the list's client coordinates, while click() is used with
        // screen coordinates, hence the conversion. The rectangle follows the current scroll
        // position, so the entry has to be in view for a click there to reach it.
        RECT r {};
        SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        POINT p = centre_of(r);
        ClientToScreen(list, &p);
        return p;
    }

    HWND parent = nullptr;
    std::vector<Notification> notifications;
    // Holds copies whose `hwndItem` may name a window that is already gone, so it is fit for
    // comparing but not for sending messages.
    std::vector<DELETEITEMSTRUCT> deleted;
};

// ---------------------------------------------------------------------------------------
// Answers to messages, the same for both kinds over the same three sorted entries:
// 0 "1024x768x16x0" (data 20), 1 "640x480x16x0" (data 30), 2 "640x480x8x0" (data 10).

struct AnswerCase {
    const char* name;
    // msg() chooses between these two by the kind under test.
    UINT list_message, combo_message;
    // An index for most messages; for the find and select-string messages it is the entry after
    // which the search starts.
    WPARAM wparam;
    // Goes out as lParam, so a null pointer becomes 0 for messages that take no text.
    const char* text;
    LRESULT expected;
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

// Combining 2 kinds with 25 cases gives 50 tests, each with a control of its own, so no case sees
// what another one selected, inserted or deleted.
class ListAnswers : public ControlsTest, public testing::WithParamInterface<std::tuple<Kind, AnswerCase>> {};

TEST_P(ListAnswers, AsDocumented)
{
    const auto& [kind, c] = GetParam();
    HWND control = make_list(kind);
    // Added out of order on purpose. This entry goes in at index 0 and is pushed to 2 by the next
    // two, and its data 10 has to travel with it.
    add(kind, control, "640x480x8x0", 10);
    add(kind, control, "1024x768x16x0", 20);
    add(kind, control, "640x480x16x0", 30);
    LRESULT answer = SendMessageA(control, msg(kind, c.list_message, c.combo_message), c.wparam,
                                  reinterpret_cast<LPARAM>(c.text));
    EXPECT_EQ(answer, c.expected);
}

// The value -1 plays several parts below: an index that is never valid, a search start before the
// first entry, a request to clear the selection, and a request to insert at the end.
constexpr WPARAM k_err_index = static_cast<WPARAM>(-1);

// A search starts after the given index and wraps: "640" from 1 finds 2, while from 2 it goes on
// to 0, which does not match, and then finds 1. "640x480x1" selects 1 because entry 2 goes on with
// an 8. Clearing the selection answers LB_ERR even though it works, so that answer alone does not
// mean failure. Inserting by index ignores the sort style, which is why "zzz" stays at 0.
INSTANTIATE_TEST_SUITE_P(Cases, ListAnswers, testing::Combine(testing::Values(Kind::List, Kind::Combo), testing::Values(
    AnswerCase { "count", LB_GETCOUNT, CB_GETCOUNT, 0, nullptr, 3 },
    AnswerCase { "data_of_the_first", LB_GETITEMDATA, CB_GETITEMDATA, 0, nullptr, 20 },
    AnswerCase { "data_past_the_end", LB_GETITEMDATA, CB_GETITEMDATA, 3, nullptr, LB_ERR },
    AnswerCase { "data_at_the_error_index", LB_GETITEMDATA, CB_GETITEMDATA, k_err_index, nullptr, LB_ERR },
    AnswerCase { "set_data_past_the_end", LB_SETITEMDATA, CB_SETITEMDATA, 7, nullptr, LB_ERR },
    AnswerCase { "text_length", LB_GETTEXTLEN, CB_GETLBTEXTLEN, 2, nullptr, 11 },
    AnswerCase { "text_length_past_the_end", LB_GETTEXTLEN, CB_GETLBTEXTLEN, 3, nullptr, LB_ERR },
    AnswerCase { "find_a_prefix", LB_FINDSTRING, CB_FINDSTRING, k_err_index, "640", 1 },
    AnswerCase { "find_after_the_start", LB_FINDSTRING, CB_FINDSTRING, 1, "640", 2 },
    AnswerCase { "find_wraps_round", LB_FINDSTRING, CB_FINDSTRING, 2, "640", 1 },
    AnswerCase { "find_ignores_case", LB_FINDSTRING, CB_FINDSTRING, k_err_index, "1024X", 0 },
    AnswerCase { "find_nothing", LB_FINDSTRING, CB_FINDSTRING, k_err_index, "800", LB_ERR },
    AnswerCase { "exact_ignores_case", LB_FINDSTRINGEXACT, CB_FINDSTRINGEXACT, k_err_index, "640X480X8X0", 2 },
    AnswerCase { "exact_needs_the_whole_text", LB_FINDSTRINGEXACT, CB_FINDSTRINGEXACT, k_err_index, "640", LB_ERR },
    AnswerCase { "select_a_string", LB_SELECTSTRING, CB_SELECTSTRING, k_err_index, "640x480x1", 1 },
    AnswerCase { "select_no_string", LB_SELECTSTRING, CB_SELECTSTRING, k_err_index, "9", LB_ERR },
    AnswerCase { "set_selection", LB_SETCURSEL, CB_SETCURSEL, 2, nullptr, 2 },
    AnswerCase { "clear_selection", LB_SETCURSEL, CB_SETCURSEL, k_err_index, nullptr, LB_ERR },
    AnswerCase { "select_past_the_end", LB_SETCURSEL, CB_SETCURSEL, 3, nullptr, LB_ERR },
    AnswerCase { "no_selection_yet", LB_GETCURSEL, CB_GETCURSEL, 0, nullptr, LB_ERR },
    AnswerCase { "delete_past_the_end", LB_DELETESTRING, CB_DELETESTRING, 3, nullptr, LB_ERR },
    AnswerCase { "delete_answers_the_count_left", LB_DELETESTRING, CB_DELETESTRING, 0, nullptr, 2 },
    AnswerCase { "insert_past_the_end", LB_INSERTSTRING, CB_INSERTSTRING, 4, "x", LB_ERR },
    AnswerCase { "insert_at_the_end", LB_INSERTSTRING, CB_INSERTSTRING, k_err_index, "a", 3 },
    AnswerCase { "insert_unsorted_in_place", LB_INSERTSTRING, CB_INSERTSTRING, 0, "zzz", 0 })),
    [](const auto& row) {
        // Gives names such as list_count or combo_count. The framework accepts only letters,
        // digits and underscores here and needs each name to be unique, so the `name` of a case
        // must follow the same rules.
        return std::string(kind_name(std::get<0>(row.param))) + "_" + std::get<1>(row.param).name;
    });

class ListKinds : public ControlsTest, public testing::WithParamInterface<Kind> {};

TEST_P(ListKinds, SelectingPastTheEndClearsTheSelection)
{
    const Kind kind = GetParam();
    HWND control = make_list(kind);
    add(kind, control, "a");
    add(kind, control, "b");
    SendMessageA(control, msg(kind, LB_SETCURSEL, CB_SETCURSEL), 1, 0);
    // With two entries, index 5 does not exist. The call fails and also drops the selection of
    // entry 1, so a caller cannot count on a refused index leaving things as they were.
    EXPECT_EQ(SendMessageA(control, msg(kind, LB_SETCURSEL, CB_SETCURSEL), 5, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(control, msg(kind, LB_GETCURSEL, CB_GETCURSEL), 0, 0), LB_ERR);
}

TEST_P(ListKinds, DeletingTheSelectedEntryLeavesNoneAndLaterOnesMoveUp)
{
    const Kind kind = GetParam();
    HWND control = make_list(kind);
    for (const char* text : { "a", "b", "c" })
        add(kind, control, text);
    // The selection belongs to the entry and not to the number. Entry "c" is selected at 2,
    // deleting "a" moves it to 1, and deleting index 1 then removes "c" itself and leaves no
    // selection.
    SendMessageA(control, msg(kind, LB_SETCURSEL, CB_SETCURSEL), 2, 0);
    SendMessageA(control, msg(kind, LB_DELETESTRING, CB_DELETESTRING), 0, 0);
    EXPECT_EQ(SendMessageA(control, msg(kind, LB_GETCURSEL, CB_GETCURSEL), 0, 0), 1);
    SendMessageA(control, msg(kind, LB_DELETESTRING, CB_DELETESTRING), 1, 0);
    EXPECT_EQ(SendMessageA(control, msg(kind, LB_GETCURSEL, CB_GETCURSEL), 0, 0), LB_ERR);
}

TEST_P(ListKinds, TextIsCopiedWithItsTerminator)
{
    const Kind kind = GetParam();
    HWND control = make_list(kind);
    add(kind, control, "Primary Display Driver");
    char text[64];
    // Filling the buffer with '#' exposes a missing terminator, since the string comparison would
    // then run on into the filler. The answer 22 counts the characters without that terminator.
    std::fill(std::begin(text), std::end(text), '#');
    EXPECT_EQ(SendMessageA(control, msg(kind, LB_GETTEXT, CB_GETLBTEXT), 0, reinterpret_cast<LPARAM>(text)), 22);
    EXPECT_STREQ(text, "Primary Display Driver");
    EXPECT_EQ(SendMessageA(control, msg(kind, LB_GETTEXT, CB_GETLBTEXT), 1, reinterpret_cast<LPARAM>(text)), LB_ERR);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ListKinds, testing::Values(Kind::List, Kind::Combo),
                         [](const auto& row) { return std::string(kind_name(row.param)); });

// ---------------------------------------------------------------------------------------
// Sorting.

struct SortCase {
    const char* name;
    // The order of insertion matters, because entries that compare as equal are expected to stay
    // in it.
    std::vector<const char*> added;
    std::vector<std::string> sorted;
};

void PrintTo(const SortCase& c, std::ostream* out) { *out << c.name; }

class ListSorting : public ControlsTest, public testing::WithParamInterface<std::tuple<Kind, SortCase>> {};

TEST_P(ListSorting, KeepsTheEntriesInTheirOrder)
{
    const auto& [kind, c] = GetParam();
    HWND control = make_list(kind);
    for (const char* text : c.added) {
        // Each index is checked straight after its insertion, before a later one can shift it. The
        // comparison minds case, so it tells "ALPHA" from an equal-ranking "Alpha".
        int index = add(kind, control, text);
        // Stops the test here, since a negative index turned into a WPARAM would make the read
        // that follows meaningless.
        ASSERT_GE(index, 0);
        char got[128] {};
        SendMessageA(control, msg(kind, LB_GETTEXT, CB_GETLBTEXT), static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(got));
        EXPECT_STREQ(got, text) << "the index of " << text;
    }
    EXPECT_EQ(entries(kind, control), c.sorted);
}

// Comparison goes character by character without regard to case, so "1024" comes before "320" and
// "x16" before "x8". Hyphens and accents count only when the rest is equal: "co-op" ranks as
// "coop", after "cook" and before "cop", and goes ahead of "coop" although it was added later. The
// literal "\xE9" is kept apart from the "a" behind it because a hex escape would otherwise take
// that letter as another digit.
INSTANTIATE_TEST_SUITE_P(Cases, ListSorting, testing::Combine(testing::Values(Kind::List, Kind::Combo), testing::Values(
    SortCase { "modes_by_text_not_number", { "640x480x8x0", "1024x768x16x0", "640x480x16x0", "320x200x32x0" },
               { "1024x768x16x0", "320x200x32x0", "640x480x16x0", "640x480x8x0" } },
    SortCase { "case_counts_for_nothing_and_equals_keep_their_order", { "beta", "Alpha", "alpha2", "ALPHA" },
               { "Alpha", "ALPHA", "alpha2", "beta" } },
    SortCase { "symbols_then_digits_then_letters", { "b", "2", "_x", "a" }, { "_x", "2", "a", "b" } },
    SortCase { "hyphens_only_break_ties", { "coop", "cop", "co-op", "cook" }, { "cook", "co-op", "coop", "cop" } },
    SortCase { "accents_only_break_ties", { "\xE9" "a", "eb", "ea" }, { "ea", "\xE9" "a", "eb" } },
    SortCase { "devices", { "Software Rasterizer", "Primary Display Driver" },
               { "Primary Display Driver", "Software Rasterizer" } })),
    [](const auto& row) {
        return std::string(kind_name(std::get<0>(row.param))) + "_" + std::get<1>(row.param).name;
    });

// ---------------------------------------------------------------------------------------
// WM_DELETEITEM.

enum class Removal { DestroyControl, DestroyParent, ResetContent, DeleteEach };

const char* removal_name(Removal removal)
{
    // DeleteEach is reached through the default branch, which also gives the function a value to
    // return on every path. A new Removal needs a case of its own here, or two tests would get the
    // same name.
    switch (removal) {
    case Removal::DestroyControl: return "destroy_control";
    case Removal::DestroyParent: return "destroy_parent";
    case Removal::ResetContent: return "reset_content";
    default: return "delete_each";
    }
}

void PrintTo(Removal removal, std::ostream* out) { *out << removal_name(removal); }

class DeleteItems : public ControlsTest, public testing::WithParamInterface<std::tuple<Kind, Removal>> {};

TEST_P(DeleteItems, ReportEveryEntryWithDataExactlyOnce)
{
    const auto& [kind, removal] = GetParam();
    HWND control = make_list(kind);
    // The three entries end up as a, b, c. Only b and c carry data, so two reports are expected
    // and the entry with data 0 must pass silently, wherever it stands in the list.
    add(kind, control, "b", 0xB0);
    add(kind, control, "a", 0);
    add(kind, control, "c", 0xC0);
    switch (removal) {
    case Removal::DestroyControl: DestroyWindow(control); break;
    // The control is destroyed along with its parent here, and its reports still have to reach the
    // parent's handler on the way.
    case Removal::DestroyParent: DestroyWindow(parent); break;
    case Removal::ResetContent: SendMessageA(control, msg(kind, LB_RESETCONTENT, CB_RESETCONTENT), 0, 0); break;
    case Removal::DeleteEach:
        // Deleting index 0 answers the number of entries left, here 2, 1 and then 0, which ends
        // the loop. An error is negative and would end it too.
        while (SendMessageA(control, msg(kind, LB_DELETESTRING, CB_DELETESTRING), 0, 0) > 0) {
        }
        break;
    }
    // After a reset or single deletions the control is still alive. Destroying it now brings out
    // any entry reported a second time, which would break the count of two below.
    if (IsWindow(control))
        DestroyWindow(control); // nothing is left to report
    ASSERT_EQ(deleted.size(), 2u);
    std::vector<ULONG_PTR> data;
    for (const DELETEITEMSTRUCT& d : deleted) {
        EXPECT_EQ(d.CtlType, static_cast<UINT>(kind == Kind::List ? ODT_LISTBOX : ODT_COMBOBOX));
        EXPECT_EQ(d.CtlID, static_cast<UINT>(k_id));
        EXPECT_EQ(d.hwndItem, control);
        data.push_back(d.itemData);
    }
    // The order in which entries are reported is left open, so the data are sorted before they are
    // compared.
    std::sort(data.begin(), data.end());
    EXPECT_EQ(data, (std::vector<ULONG_PTR> { 0xB0, 0xC0 }));
}

INSTANTIATE_TEST_SUITE_P(Cases, DeleteItems,
    testing::Combine(testing::Values(Kind::List, Kind::Combo),
                     testing::Values(Removal::DestroyControl, Removal::DestroyParent, Removal::ResetContent,
                                     Removal::DeleteEach)),
    [](const auto& row) {
        return std::string(kind_name(std::get<0>(row.param))) + "_" + removal_name(std::get<1>(row.param));
    });

// ---------------------------------------------------------------------------------------
// List box selection by keyboard and mouse.

struct ListKeyCase {
    const char* name;
    // Virtual key codes, each with the character passed to key() beside it, which is 0 throughout
    // these cases.
    std::vector<std::pair<unsigned, char32_t>> keys;
    int selection;
    int changes; // LBN_SELCHANGE notifications
};

void PrintTo(const ListKeyCase& c, std::ostream* out) { *out << c.name; }

class ListBoxKeys : public ControlsTest, public testing::WithParamInterface<ListKeyCase> {};

TEST_P(ListBoxKeys, MoveTheSelectionAndReportIt)
{
    // There is no sort style, no border and no rounding to whole entries, so the height set below
    // holds exactly five entries and the indexes follow the order of adding. LBS_NOTIFY is needed
    // for selection changes to be reported.
    HWND list = make("ListBox", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 10, 10, 150, 100);
    // The entry height has to be asked of a living control, which is why the list is made at a
    // provisional size and resized afterwards.
    const int height = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    MoveWindow(list, 10, 10, 150, 5 * height, TRUE); // a page of five entries
    for (const char* text : { "a", "b", "c", "d", "e", "f", "g", "h" })
        add(Kind::List, list, text);
    SetFocus(list);
    // Drops what taking the focus has reported, so that only the keys count.
    notifications.clear();
    for (auto [vk, ch] : GetParam().keys)
        key(vk, ch);
    pump();
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), GetParam().selection);
    EXPECT_EQ(count_of(LBN_SELCHANGE), GetParam().changes);
}

// A change is reported only when the selection really moves: Up at entry 0 adds nothing to the one
// change made by Home, and Page Down at entry 7 adds nothing to the one made by End. A page down
// moves by 5 - 1 entries, from 0 to 4, so the last entry of the old page stays visible.
INSTANTIATE_TEST_SUITE_P(Cases, ListBoxKeys, testing::Values(
    ListKeyCase { "down_from_nothing_selects_the_first", { { VK_DOWN, 0 } }, 0, 1 },
    ListKeyCase { "down_twice", { { VK_DOWN, 0 }, { VK_DOWN, 0 } }, 1, 2 },
    ListKeyCase { "end", { { VK_END, 0 } }, 7, 1 },
    ListKeyCase { "end_then_home", { { VK_END, 0 }, { VK_HOME, 0 } }, 0, 2 },
    ListKeyCase { "up_at_the_top_changes_nothing", { { VK_HOME, 0 }, { VK_UP, 0 } }, 0, 1 },
    ListKeyCase { "page_down_moves_a_page_less_one", { { VK_HOME, 0 }, { VK_NEXT, 0 } }, 4, 2 },
    ListKeyCase { "page_down_stops_at_the_end", { { VK_END, 0 }, { VK_NEXT, 0 } }, 7, 1 },
    ListKeyCase { "a_letter_finds_its_entry", { { 'D', 0 } }, 3, 1 }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ControlsTest, ListBoxKeepsTheSelectionInView)
{
    HWND list = make("ListBox", LBS_NOINTEGRALHEIGHT | WS_VSCROLL, 10, 10, 150, 100);
    const int height = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    MoveWindow(list, 10, 10, 150, 5 * height, TRUE);
    for (int i = 0; i < 30; ++i)
        add(Kind::List, list, ("item " + std::to_string(100 + i)).c_str());
    // The list scrolls just far enough. With five entries in view, 18 becomes the last one shown
    // and the top is 18 - 4 = 14; entry 2 lies above that and becomes the top itself.
    SendMessageA(list, LB_SETCURSEL, 18, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 14);
    SendMessageA(list, LB_SETCURSEL, 2, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 2);
    // Index 29 exists, so the call succeeds, but the top is held at 30 - 5 = 25. Index 30 is past
    // the end and is refused.
    EXPECT_EQ(SendMessageA(list, LB_SETTOPINDEX, 29, 0), LB_OKAY);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 25); // the last page is full
    EXPECT_EQ(SendMessageA(list, LB_SETTOPINDEX, 30, 0), LB_ERR);
}

TEST_F(ControlsTest, ClicksSelectAndADoubleClickIsReported)
{
    HWND list = make("ListBox", LBS_NOTIFY, 10, 10, 150, 100);
    for (const char* text : { "a", "b", "c" })
        add(Kind::List, list, text);
    POINT second = entry_on_screen(list, 1);
    click(second.x, second.y);
    pump();
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(GetFocus(), list);
    // The click gives the list the focus before it changes the selection, and the exact comparison
    // fixes that order.
    EXPECT_EQ(codes(), (std::vector<int> { LBN_SETFOCUS, LBN_SELCHANGE }));

    notifications.clear();
    POINT third = entry_on_screen(list, 2);
    // Two clicks on the same point form a double click. The first one selects entry 2; the second
    // finds it already selected, so it reports LBN_DBLCLK without another LBN_SELCHANGE.
    click(third.x, third.y);
    click(third.x, third.y);
    pump();
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(codes(), (std::vector<int> { LBN_SELCHANGE, LBN_DBLCLK }));

    notifications.clear();
    RECT r {};
    GetWindowRect(list, &r);
    // Three entries do not fill a list 100 pixels high, so this point hits empty space, where a
    // click must neither move nor clear the selection.
    click(r.left + 20, r.bottom - 5); // below the entries
    pump();
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(count_of(LBN_SELCHANGE), 0);
}

// ---------------------------------------------------------------------------------------
// The list box's scroll bar.

class ListBoxScroll : public ControlsTest {
protected:
    void SetUp() override
    {
        // Creates `parent`, which make() needs.
        ControlsTest::SetUp();
        list = make("ListBox", LBS_NOINTEGRALHEIGHT | WS_VSCROLL, 10, 10, 150, 100);
        height = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
        MoveWindow(list, 10, 10, 150, 5 * height, TRUE);
        for (int i = 0; i < 30; ++i)
            add(Kind::List, list, ("item " + std::to_string(100 + i)).c_str());
        // Taken after the resize, since the clicks on the bar are worked out from these screen
        // coordinates.
        GetWindowRect(list, &frame);
    }
    LRESULT top() const { return SendMessageA(list, LB_GETTOPINDEX, 0, 0); }
    // The middle of the bar's width. The list has no border, so the bar reaches right up to the
    // edge of the window.
    int bar_x() const { return frame.right - GetSystemMetrics(SM_CXVSCROLL) / 2; }

    HWND list = nullptr;
    int height = 0;
    RECT frame {};
};

// The list switches its own WS_VSCROLL bit off when everything fits, so the style tells whether
// the bar is shown and not what was asked for at creation.
TEST_F(ListBoxScroll, ShowsOnlyWhenTheEntriesDoNotFit)
{
    EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    add(Kind::List, list, "one");
    EXPECT_FALSE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(ListBoxScroll, ArrowsAndTrackScroll)
{
    // One arrow click moves the top by one entry and a click on the track by a page of five: 0 to
    // 1, then 6, then back to 5. The thumb is still near the top at the second click, so the point
    // just above the down arrow lies below it.
    click(bar_x(), frame.bottom - 3); // the down arrow
    pump();
    EXPECT_EQ(top(), 1);
    click(bar_x(), frame.bottom - GetSystemMetrics(SM_CYVSCROLL) - 3); // the track below the thumb
    pump();
    EXPECT_EQ(top(), 6);
    click(bar_x(), frame.top + 3); // the up arrow
    pump();
    EXPECT_EQ(top(), 5);
}

TEST_F(ListBoxScroll, TheThumbDrags)
{
    const int arrow = GetSystemMetrics(SM_CYVSCROLL);
    // At position 0 the thumb sits right under the up arrow, so a point 2 pixels past that arrow
    // takes hold of it.
    queue(mouse_event(host::EventKind::MouseMove, bar_x(), frame.top + arrow + 2));
    queue(mouse_event(host::EventKind::MouseDown, bar_x(), frame.top + arrow + 2));
    // The pointer leaves the window by 40 pixels. The drag has to go on through the mouse capture
    // and stop at the last position, 30 - 5 = 25, and letting go has to give the capture back.
    queue(mouse_event(host::EventKind::MouseMove, bar_x(), frame.bottom + 40));
    queue(mouse_event(host::EventKind::MouseUp, bar_x(), frame.bottom + 40));
    pump();
    EXPECT_EQ(top(), 25);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ListBoxScroll, TheWheelScrollsThreeEntriesANotch)
{
    // The wheel distance is the signed high word of wParam, hence the cast of -120. A negative
    // value scrolls down by three entries, and the positive one brings the list back to 0.
    SendMessageA(list, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(top(), 3);
    SendMessageA(list, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(top(), 0);
}

// ---------------------------------------------------------------------------------------
// The combo box by keyboard and mouse.

class ComboBoxInput : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        combo = make("ComboBox", CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 10, 10, 150, 120);
        // Sorting gives Alpha 0, Beta 1 and Gamma 2, the indexes that the tests below rely on.
        for (const char* text : { "Gamma", "Alpha", "Beta" })
            add(Kind::Combo, combo, text);
        // Covers the closed field only. The dropped list has a rectangle of its own, which
        // dropped_entry() asks for.
        GetWindowRect(combo, &frame);
    }
    std::string text() const
    {
        char buffer[64] {};
        GetWindowTextA(combo, buffer, sizeof buffer);
        return buffer;
    }
    LRESULT selection() const { return SendMessageA(combo, CB_GETCURSEL, 0, 0); }
    bool dropped() const { return SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) != FALSE; }
    // A point 8 pixels in from the right edge, halfway down the closed field.
    POINT button() const { return { frame.right - 8, (frame.top + frame.bottom) / 2 }; }
    // Turns an index into a screen point by skipping a border of 1 pixel and `index` rows, then
    // going half a row further. With rows of 13 pixels, entry 2 would be 1 + 26 + 6 = 33 below the
    // top. It counts from the first row shown, so it holds only while the list is not scrolled.
    POINT dropped_entry(int index) const
    {
        RECT r {};
        SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&r));
        const int height = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
        return { r.left + 20, r.top + 1 + index * height + height / 2 };
    }

    HWND combo = nullptr;
    RECT frame {};
};

TEST_F(ComboBoxInput, AHeightGivenIsFieldAndListTogether)
{
    // Field and list together must come to at most the height asked for and fall short of it by
    // less than one entry. Were an entry 13 pixels high, 120 would allow totals from 108 to 120.
    auto check = [&](int asked) {
        RECT window {}, list {};
        GetWindowRect(combo, &window);
        SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&list));
        const int entry = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
        EXPECT_LT(window.bottom - window.top, 2 * entry) << asked;
        EXPECT_EQ(list.top, window.bottom) << asked;
        EXPECT_LE(list.bottom - window.top, asked) << asked;
        EXPECT_GT(list.bottom - window.top, asked - entry) << asked; // the list holds whole entries
    };
    check(120);
    RECT before = frame;
    // The extra height goes to the list alone, so the closed field has to keep its size from
    // set-up.
    MoveWindow(combo, 10, 10, 150, 200, TRUE);
    GetWindowRect(combo, &frame);
    EXPECT_EQ(frame.bottom - frame.top, before.bottom - before.top);
    check(200);
}

TEST_F(ComboBoxInput, ArrowsChangeTheSelectionWhileClosed)
{
    SetFocus(combo);
    notifications.clear();
    // The first Down goes from no selection to Alpha and the second to Beta, each with its own
    // notification. The edit text changes because of the selection and not by typing, so no
    // CBN_EDITCHANGE may come.
    key(VK_DOWN);
    key(VK_DOWN);
    pump();
    EXPECT_EQ(selection(), 1);
    EXPECT_EQ(text(), "Beta");
    EXPECT_FALSE(dropped());
    EXPECT_EQ(count_of(CBN_SELCHANGE), 2);
    EXPECT_EQ(count_of(CBN_EDITCHANGE), 0);
}

TEST_F(ComboBoxInput, F4OpensAndEscapeCloses)
{
    SetFocus(combo);
    notifications.clear();
    key(VK_F4);
    pump();
    EXPECT_TRUE(dropped());
    key(VK_ESCAPE);
    pump();
    EXPECT_FALSE(dropped());
    // Escape reports the cancelled choice before the closing of the list, so a program knows the
    // outcome when CBN_CLOSEUP arrives.
    EXPECT_EQ(codes(), (std::vector<int> { CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP }));
}

TEST_F(ComboBoxInput, AltDownOpensAndReturnTakesTheChoice)
{
    SetFocus(combo);
    notifications.clear();
    // Alt+Down only opens the list and leaves the selection alone. The two plain Downs then select
    // 0 and 1, and Return confirms the second.
    alt_key(VK_DOWN);
    key(VK_DOWN);
    key(VK_DOWN);
    key(VK_RETURN);
    pump();
    EXPECT_FALSE(dropped());
    EXPECT_EQ(selection(), 1);
    EXPECT_EQ(text(), "Beta");
    EXPECT_EQ(codes(), (std::vector<int> { CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP }));
}

TEST_F(ComboBoxInput, AClickOnTheButtonOpensAndAClickOnAnEntryChoosesIt)
{
    POINT b = button();
    click(b.x, b.y);
    pump();
    // Later clicks mean something only over an open list, so the test stops if it did not open.
    ASSERT_TRUE(dropped());
    EXPECT_EQ(GetFocus(), GetWindow(combo, GW_CHILD)); // the edit field
    // Leaves out what opening the list and taking the focus reported, so the comparison below
    // covers the choice alone.
    notifications.clear();
    POINT entry = dropped_entry(2);
    click(entry.x, entry.y);
    pump();
    EXPECT_FALSE(dropped());
    EXPECT_EQ(selection(), 2);
    EXPECT_EQ(text(), "Gamma");
    EXPECT_EQ(codes(), (std::vector<int> { CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP }));
}

TEST_F(ComboBoxInput, AClickOutsideClosesWithoutAChoice)
{
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    POINT b = button();
    click(b.x, b.y);
    pump();
    ASSERT_TRUE(dropped());
    // To the right of the combo, which is 150 wide, and below the 120 pixels of its field and
    // list.
    click(frame.left + 300, frame.top + 200);
    pump();
    EXPECT_FALSE(dropped());
    EXPECT_EQ(selection(), 0);
    EXPECT_EQ(count_of(CBN_SELCHANGE), 0);
    EXPECT_EQ(count_of(CBN_SELENDCANCEL), 1);
}

TEST_F(ComboBoxInput, SettingTheSelectionShowsItsTextOrClearsIt)
{
    SendMessageA(combo, CB_SETCURSEL, 2, 0);
    EXPECT_EQ(text(), "Gamma");
    // Index -1 removes the selection and the text shown for it.
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(count_of(CBN_SELCHANGE), 0); // messages are not user input
}

// ---------------------------------------------------------------------------------------
// The edit field.

struct EditCase {
    const char* name;
    const char* initial;
    std::vector<unsigned> keys; // with Shift held for those above 0xFFFF
    const char* expected;
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

// One bit above the 16 bits of a key code, so it can be combined with a key and masked off again:
// 'A' with Shift is 0x10041.
constexpr unsigned k_shift = 0x10000;

class EditTyping : public ControlsTest, public testing::WithParamInterface<EditCase> {};

TEST_P(EditTyping, EditsTheText)
{
    HWND edit = make("Edit", ES_AUTOHSCROLL, 10, 10, 150, 20, GetParam().initial);
    SetFocus(edit);
    // A start of -1 removes any selection. The 99 that follows is past the end of these short
    // texts and is cut back to their length, so typing continues the initial text.
    SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    SendMessageA(edit, EM_SETSEL, 99, 99); // the caret at the end
    for (unsigned k : GetParam().keys) {
        // Shift goes down and up around this one key only, so a later key in the same case is
        // typed without it, as "Ab" shows.
        if (k & k_shift)
            queue(key_event(host::EventKind::KeyDown, VK_SHIFT));
        key(k & 0xFFFF);
        if (k & k_shift)
            queue(key_event(host::EventKind::KeyUp, VK_SHIFT));
    }
    pump();
    char text[64] {};
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, GetParam().expected);
}

// The caret starts behind the text. In "ab" one Left puts it between the letters, so X gives
// "axb". Shift+Home selects from the end back to the start, so Z replaces all of "abc". Without
// Shift the letter keys type small letters.
INSTANTIATE_TEST_SUITE_P(Cases, EditTyping, testing::Values(
    EditCase { "typing", "", { 'A', 'B', 'C' }, "abc" },
    EditCase { "shift_types_capitals", "", { 'A' | k_shift, 'B' }, "Ab" },
    EditCase { "backspace", "abc", { VK_BACK }, "ab" },
    EditCase { "left_then_insert", "ab", { VK_LEFT, 'X' }, "axb" },
    EditCase { "home_then_delete", "abc", { VK_HOME, VK_DELETE }, "bc" },
    EditCase { "shift_home_selects_and_typing_replaces", "abc", { VK_HOME | k_shift, 'Z' }, "z" },
    EditCase { "backspace_at_the_start_does_nothing", "ab", { VK_HOME, VK_BACK }, "ab" }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ControlsTest, EditReportsChangesAndSelectsAllOnRequest)
{
    HWND edit = make("Edit", ES_AUTOHSCROLL, 10, 10, 150, 20, "old");
    SetFocus(edit);
    // The range from 0 to -1 stands for the whole text and reads back as 0 to 3 for "old". The
    // variables start at 9 so that an answer which was never written is noticed.
    SendMessageA(edit, EM_SETSEL, 0, -1);
    DWORD from = 9, to = 9;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 3u);
    notifications.clear();
    key('N');
    pump();
    char text[16] {};
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "n");
    // Replacing the selection by a typed letter counts as one change, with EN_UPDATE ahead of
    // EN_CHANGE.
    EXPECT_EQ(codes(), (std::vector<int> { EN_UPDATE, EN_CHANGE }));
}

// ---------------------------------------------------------------------------------------
// Buttons.

TEST_F(ControlsTest, AButtonClicksOnReleaseInsideOnly)
{
    HWND button = make("Button", BS_PUSHBUTTON, 10, 10, 75, 23, "OK");
    RECT r {};
    GetWindowRect(button, &r);
    POINT inside = centre_of(r);
    click(inside.x, inside.y);
    pump();
    EXPECT_EQ(codes(), (std::vector<int> { BN_CLICKED }));

    notifications.clear();
    // Pressed inside but let go 30 pixels to the right of the button, so no click may be reported.
    // The capture taken by the press must still be released.
    queue(mouse_event(host::EventKind::MouseDown, inside.x, inside.y));
    queue(mouse_event(host::EventKind::MouseMove, r.right + 30, inside.y));
    queue(mouse_event(host::EventKind::MouseUp, r.right + 30, inside.y));
    pump();
    EXPECT_TRUE(notifications.empty());
    EXPECT_EQ(GetCapture(), nullptr);

    // Taking the focus reports nothing here, as the button lacks BS_NOTIFY; the one BN_CLICKED
    // comes from the space bar.
    SetFocus(button);
    key(VK_SPACE);
    pump();
    EXPECT_EQ(codes(), (std::vector<int> { BN_CLICKED }));
}

TEST_F(ControlsTest, TheStyleOfAPushButtonSaysWhetherItIsTheDefault)
{
    HWND button = make("Button", BS_PUSHBUTTON, 10, 10, 75, 23, "OK");
    EXPECT_EQ(SendMessageA(button, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
    // BM_SETSTYLE changes the kind of button, and the dialog code follows it. The window styles
    // have to survive, so WS_VISIBLE is checked afterwards.
    SendMessageA(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(SendMessageA(button, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    EXPECT_TRUE(GetWindowLongA(button, GWL_STYLE) & WS_VISIBLE);
}

}

namespace {

// A control that paints in its own font puts the old one back while its DC still exists, so
// painting leaves no error behind for the program to find.
TEST_F(ControlsTest, PaintingInAFontLeavesNoErrorBehind)
{
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    for (const char* class_name : { "ListBox", "Edit" }) {
        HWND control = make(class_name, 0, 10, 10, 150, 60, "text");
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // Gives the list box an entry to draw; the edit field has had its text since creation.
        SendMessageA(control, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("entry"));
        InvalidateRect(control, nullptr, TRUE);
        // Cleared right before the forced painting and read right after it, so an error left by
        // the set-up calls cannot be mistaken for one from painting.
        SetLastError(0);
        UpdateWindow(control);
        EXPECT_EQ(GetLastError(), 0u) << class_name;
        // WM_SETFONT leaves the font with the caller, so each control using it is destroyed before
        // the font is deleted after the loop.
        DestroyWindow(control);
    }
    DeleteObject(font);
}

}
