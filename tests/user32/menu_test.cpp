// Menus: the calls on menu objects, and the menu loop entered from the keyboard and with the
// mouse, with the notifications the owner gets and the command it is sent at the end.
#include "user32_fixture.h"

using namespace user32test;
using testing::ElementsAre;

namespace {

// A menu template (MENUITEMTEMPLATEHEADER version 0) written item by item.
class MenuTemplate {
public:
    // The header is two zero words: version 0 and an offset of 0, which puts the first item
    // straight after the header.
    MenuTemplate() { m_words = { 0, 0 }; }
    // A pop-up entry is flags and text with no id word. What is added next becomes its content,
    // until an entry carries MF_END; after that the chain is back at this level. `last` therefore
    // ends the list the pop-up itself stands in, not the list inside it.
    MenuTemplate& popup(const char16_t* text, bool last = false)
    {
        m_words.push_back(static_cast<uint16_t>(MF_POPUP | (last ? MF_END : 0)));
        add_text(text);
        return *this;
    }
    // A plain entry is flags, id, text, in that order. `last` closes the innermost open list, so
    // exactly one item per pop-up must have it, the final one.
    MenuTemplate& item(const char16_t* text, uint16_t id, UINT flags = 0, bool last = false)
    {
        m_words.push_back(static_cast<uint16_t>(flags | (last ? MF_END : 0)));
        m_words.push_back(id);
        add_text(text);
        return *this;
    }
    // A separator has no flags, id 0 and an empty text; once loaded it reads back as MF_SEPARATOR.
    MenuTemplate& separator() { return item(u"", 0); }
    // The pointer stays good only while this object lives and nothing more is added, since a push
    // may move the vector's storage.
    const void* data() const { return m_words.data(); }

private:
    // Each UTF-16 unit takes one word, and the closing zero is written even for an empty text,
    // because the reader finds the next entry by it.
    void add_text(const char16_t* text)
    {
        for (; *text; ++text)
            m_words.push_back(*text);
        m_words.push_back(0);
    }
    std::vector<uint16_t> m_words;
};

// Only these messages are kept by menu_names. Painting, hit tests and key messages would otherwise
// get into the expected sequences.
const std::vector<UINT> k_menu_messages = { WM_SYSCOMMAND, WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP,
                                            WM_MENUSELECT, WM_ENTERIDLE, WM_EXITMENULOOP, WM_COMMAND };

class Menus : public User32Test {
public:
    // A pop-up window at the top-left of the screen with `menu` as its menu bar.
    HWND window_with(HMENU menu)
    {
        HWND hwnd = create(WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, menu);
        // Painting now and then clearing the records leaves a test with only the messages its own
        // input causes.
        UpdateWindow(hwnd);
        records().clear();
        return hwnd;
    }
    // Loads menu 102 from the test executable's own resources. Each call gives a new menu, which
    // goes away with the window it is attached to or must be destroyed by the test.
    HMENU program_menu() { return LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(102)); }
    // File (Open, separator, Exit grayed, Save) and Help (About).
    HMENU two_menus()
    {
        // Save carries `last`, which closes File, so Help lands beside File on the bar. Help is
        // `last` on the bar and About is `last` in Help. The flag words show it: File is MF_POPUP
        // (0x10), Help is MF_POPUP | MF_END (0x90).
        MenuTemplate t;
        t.popup(u"&File")
            .item(u"&Open", 100)
            .separator()
            .item(u"E&xit", 101, MF_GRAYED)
            .item(u"&Save", 102, 0, true)
            .popup(u"&Help", true)
            .item(u"&About", 200, 0, true);
        return LoadMenuIndirectA(t.data());
    }
    // Unlike of(), which picks out one message, this keeps the order in which different messages
    // reached the window.
    std::vector<std::string> menu_names(HWND hwnd)
    {
        std::vector<std::string> out;
        for (const Record& r : records())
            if (r.hwnd == hwnd && std::find(k_menu_messages.begin(), k_menu_messages.end(), r.message) != k_menu_messages.end())
                out.push_back(message_name(r.message));
        return out;
    }
    // What WM_MENUSELECT said, as "item flags" in hexadecimal.
    std::vector<std::pair<UINT, UINT>> selections(HWND hwnd)
    {
        std::vector<std::pair<UINT, UINT>> out;
        // The low word is the command id for an item but the position for an entry that opens a
        // pop-up: 200 is About, 1 is Help on the bar. When the menu closes the pair is 0 and
        // 0xFFFF.
        for (const Record& r : of(WM_MENUSELECT, hwnd))
            out.push_back({ LOWORD(r.wparam), HIWORD(r.wparam) });
        return out;
    }
    // The whole wparam is kept. A menu command has a high word of 0, so the value equals the
    // item's id.
    std::vector<WPARAM> commands(HWND hwnd)
    {
        std::vector<WPARAM> out;
        for (const Record& r : of(WM_COMMAND, hwnd))
            out.push_back(r.wparam);
        return out;
    }
};

TEST_F(Menus, CallsOnMenusReportTheirItems)
{
    HMENU menu = two_menus();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 2);
    HMENU file = GetSubMenu(menu, 0);
    // The separator counts as an item: Open, separator, Exit, Save. That is why Save is at
    // position 3 below.
    EXPECT_EQ(GetMenuItemCount(file), 4);
    EXPECT_EQ(GetMenuItemID(menu, 0), static_cast<UINT>(-1)); // a pop-up has no command
    EXPECT_EQ(GetMenuItemID(file, 3), 102u);
    // For an entry that opens a pop-up, the high byte of the state holds the number of items in
    // it: 4 << 8 with MF_POPUP gives 0x410.
    EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION), (4u << 8) | MF_POPUP);
    EXPECT_EQ(GetMenuState(menu, 101, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED)); // found inside the pop-up
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(GetMenuState(menu, 999, MF_BYCOMMAND), static_cast<UINT>(-1));
    // EnableMenuItem answers with the state before the change, so Exit reports grayed here
    // although it has just been enabled.
    EXPECT_EQ(EnableMenuItem(menu, 101, MF_BYCOMMAND | MF_ENABLED), static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(EnableMenuItem(file, 0, MF_BYPOSITION | MF_GRAYED), static_cast<UINT>(MF_ENABLED));
    EXPECT_EQ(GetMenuState(file, 0, MF_BYPOSITION), static_cast<UINT>(MF_GRAYED));
    char text[8];
    EXPECT_EQ(GetMenuStringA(menu, 102, text, sizeof text, MF_BYCOMMAND), 5);
    EXPECT_STREQ(text, "&Save");
    // With no buffer the call only measures: "&File" is 5 characters, the zero not counted.
    EXPECT_EQ(GetMenuStringA(menu, 0, nullptr, 0, MF_BYPOSITION), 5);
    // A size of 3 leaves room for two characters and the terminating zero, so the text is cut to
    // "&F" and 2 is returned.
    EXPECT_EQ(GetMenuStringA(menu, 0, text, 3, MF_BYPOSITION), 2);
    EXPECT_STREQ(text, "&F");

    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_EQ(GetMenuItemCount(file), -1); // its pop-ups go with it
    EXPECT_FALSE(DestroyMenu(menu));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
    EXPECT_EQ(LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(999)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // The fault makes LoadMenuA fail although resource 102 exists, unlike the missing resource 999
    // above.
    w32test::inject_fault("LoadMenuA");
    EXPECT_EQ(program_menu(), nullptr);
}

TEST_F(Menus, ABarTooNarrowForItsItemsWraps)
{
    // At 40 pixels File and Help don't fit side by side, so the bar takes two rows. The pop-up
    // window sits at 0,0 without a caption, which makes the client origin's y equal to the bar's
    // height.
    HWND hwnd = create(WS_POPUP | WS_VISIBLE, 0, 0, 40, 100, nullptr, two_menus());
    POINT origin {};
    ClientToScreen(hwnd, &origin);
    EXPECT_EQ(origin.y, 2 * GetSystemMetrics(SM_CYMENU));
    SetWindowPos(hwnd, nullptr, 0, 0, 400, 100, SWP_NOMOVE | SWP_NOZORDER);
    // ClientToScreen adds to the point it is given, so the point must go back to zero before the
    // second measurement.
    origin = {};
    ClientToScreen(hwnd, &origin);
    EXPECT_EQ(origin.y, GetSystemMetrics(SM_CYMENU));
}

TEST_F(Menus, F10DownReturnChoosesTheFirstCommand)
{
    HMENU menu = program_menu();
    HWND hwnd = window_with(menu);
    SetFocus(hwnd);
    // The two pauses let the menu loop run out of input, and each shows up as one WM_ENTERIDLE in
    // the sequence below.
    key(VK_F10);
    pause();
    key(VK_DOWN);
    pause();
    key(VK_RETURN);
    pump();
    // F10 gives the first five, up to the first idle; Down opens the pop-up and highlights its
    // first item; Return clears the selection and leaves the loop. WM_COMMAND comes after
    // WM_EXITMENULOOP, so the owner handles the command with the menu already closed.
    EXPECT_THAT(menu_names(hwnd), ElementsAre("WM_SYSCOMMAND", "WM_ENTERMENULOOP", "WM_INITMENU", "WM_MENUSELECT",
                                              "WM_ENTERIDLE", "WM_INITMENUPOPUP", "WM_MENUSELECT", "WM_ENTERIDLE",
                                              "WM_MENUSELECT", "WM_EXITMENULOOP", "WM_COMMAND"));
    // The system uses the low four bits of a WM_SYSCOMMAND wparam itself, so they are masked off
    // before comparing.
    EXPECT_EQ(of(WM_SYSCOMMAND, hwnd).at(0).wparam & 0xFFF0, static_cast<WPARAM>(SC_KEYMENU));
    EXPECT_EQ(of(WM_INITMENU, hwnd).at(0).wparam, reinterpret_cast<WPARAM>(menu));
    EXPECT_EQ(of(WM_INITMENUPOPUP, hwnd).at(0).wparam, reinterpret_cast<WPARAM>(GetSubMenu(menu, 0)));
    EXPECT_THAT(selections(hwnd), ElementsAre(std::pair { 0u, UINT(MF_POPUP | MF_HILITE) }, std::pair { 40003u, UINT(MF_HILITE) },
                                              std::pair { 0u, 0xFFFFu }));
    std::vector<Record> select = of(WM_MENUSELECT, hwnd);
    // The lparam is the menu that holds the selected entry: first the bar, then the pop-up, and
    // null when the menu closes.
    EXPECT_EQ(select[0].lparam, reinterpret_cast<LPARAM>(menu));
    EXPECT_EQ(select[1].lparam, reinterpret_cast<LPARAM>(GetSubMenu(menu, 0)));
    EXPECT_EQ(select[2].lparam, 0);
    EXPECT_EQ(of(WM_ENTERIDLE, hwnd).at(0).wparam, static_cast<WPARAM>(MSGF_MENU));
    EXPECT_THAT(commands(hwnd), ElementsAre(40003u));
    // A null lparam marks the command as coming from a menu; a control would put its window handle
    // here.
    EXPECT_EQ(of(WM_COMMAND, hwnd).at(0).lparam, 0);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Menus, ArrowsMoveAlongTheBarAndEscapeBacksOutOneLevel)
{
    HWND hwnd = window_with(two_menus());
    SetFocus(hwnd);
    key(VK_F10);
    key(VK_RIGHT);  // Help
    key(VK_DOWN);   // its pop-up, About highlighted
    key(VK_ESCAPE); // back to the bar
    key(VK_LEFT);   // File
    key(VK_RETURN); // its pop-up, Open highlighted
    key(VK_DOWN);   // past the separator to Exit, grayed
    key(VK_RETURN); // a grayed item is not chosen
    key(VK_DOWN);   // Save
    key(VK_RETURN);
    pump();
    // Escape back to the bar, the skipped separator and Return on the grayed item add no entry of
    // their own. The grayed Exit is still highlighted and reported, and the menu stays open so
    // that Save can be reached.
    EXPECT_THAT(selections(hwnd), ElementsAre(std::pair { 0u, UINT(MF_POPUP | MF_HILITE) },
                                              std::pair { 1u, UINT(MF_POPUP | MF_HILITE) }, std::pair { 200u, UINT(MF_HILITE) },
                                              std::pair { 0u, UINT(MF_POPUP | MF_HILITE) }, std::pair { 100u, UINT(MF_HILITE) },
                                              std::pair { 101u, UINT(MF_GRAYED | MF_HILITE) }, std::pair { 102u, UINT(MF_HILITE) },
                                              std::pair { 0u, 0xFFFFu }));
    EXPECT_THAT(commands(hwnd), ElementsAre(102u));
}

TEST_F(Menus, AltAndAMnemonicOpenThePopupAndEscapeTwiceLeaves)
{
    HWND hwnd = window_with(two_menus());
    SetFocus(hwnd);
    // Alt+H opens Help straight from the window, and A then picks About by its mnemonic without
    // Return.
    alt_key('H');
    key('A');
    pump();
    EXPECT_THAT(commands(hwnd), ElementsAre(200u));

    records().clear();
    alt_key('F');
    // The first Escape closes the pop-up and the second leaves the bar. With only one, Q would go
    // to the menu instead of the window.
    key(VK_ESCAPE);
    key(VK_ESCAPE);
    key('Q'); // typed after the menu closed: an ordinary key again
    pump();
    EXPECT_TRUE(commands(hwnd).empty());
    EXPECT_EQ(of(WM_EXITMENULOOP, hwnd).size(), 1u);
    EXPECT_EQ(of(WM_KEYDOWN, hwnd).back().wparam, static_cast<WPARAM>('Q'));
}

TEST_F(Menus, AClickOnTheBarOpensThePopupAndAClickOnAnItemChoosesIt)
{
    HWND hwnd = window_with(program_menu());
    // What the screen shows each time the menu waits for input.
    std::vector<std::vector<COLORREF>> shown;
    // The handler only samples pixels and returns false, so the default handling of each message
    // still runs.
    handler() = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message == WM_ENTERIDLE)
            shown.push_back({ pixel(2, 9), pixel(8, 30), pixel(8, 48) }); // bar item, first and second items
        return false;
    };
    click(10, 9);
    pause();
    queue(mouse_event(host::EventKind::MouseMove, 30, 50)); // over Set Resolution
    pause();
    click(30, 50);
    pump();
    EXPECT_EQ(of(WM_NCLBUTTONDOWN, hwnd).at(0).wparam, static_cast<WPARAM>(HTMENU));
    EXPECT_EQ(of(WM_SYSCOMMAND, hwnd).at(0).wparam & 0xFFF0, static_cast<WPARAM>(SC_MOUSEMENU));
    const COLORREF lit = GetSysColor(COLOR_HIGHLIGHT), plain = GetSysColor(COLOR_MENU);
    // Two samples match the two pauses; the last click closes the menu before it waits again.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_THAT(shown[0], ElementsAre(lit, plain, plain)); // opened, nothing chosen yet
    EXPECT_THAT(shown[1], ElementsAre(lit, plain, lit));   // the item under the pointer lit
    // Mouse selections also carry MF_MOUSESELECT. Clicking the item already under the pointer adds
    // no second entry for 40001.
    EXPECT_THAT(selections(hwnd), ElementsAre(std::pair { 0u, UINT(MF_POPUP | MF_HILITE | MF_MOUSESELECT) },
                                              std::pair { 40001u, UINT(MF_HILITE | MF_MOUSESELECT) },
                                              std::pair { 0u, 0xFFFFu }));
    EXPECT_THAT(commands(hwnd), ElementsAre(40001u));
    EXPECT_EQ(pixel(2, 9), plain);
    EXPECT_EQ(WindowFromPoint(POINT { 30, 50 }), hwnd); // the pop-up is gone
}

TEST_F(Menus, AClickOutsideClosesTheMenuWithoutACommand)
{
    HWND hwnd = window_with(program_menu());
    click(10, 9);
    // The point is outside the menu but inside the 400 by 300 owner, so a click that was passed on
    // would be recorded as WM_LBUTTONDOWN.
    click(300, 200);
    key('Q');
    pump();
    EXPECT_TRUE(commands(hwnd).empty());
    EXPECT_EQ(of(WM_EXITMENULOOP, hwnd).size(), 1u);
    EXPECT_TRUE(of(WM_LBUTTONDOWN, hwnd).empty()); // the closing click is not passed on
    EXPECT_EQ(of(WM_KEYDOWN, hwnd).size(), 1u);
}

TEST_F(Menus, TrackPopupMenuCanReturnTheCommand)
{
    // The window has no menu bar, so this menu belongs to no window and the test destroys it at
    // the end.
    HMENU menu = program_menu();
    HWND hwnd = window_with(nullptr);
    // TrackPopupMenu runs its own loop and returns only when the menu closes, so the keys must be
    // queued before the call. The first Down reaches 40003, the second 40001.
    key(VK_DOWN);
    key(VK_DOWN);
    key(VK_RETURN);
    EXPECT_EQ(TrackPopupMenu(GetSubMenu(menu, 0), TPM_RETURNCMD, 50, 50, 0, hwnd, nullptr), 40001);
    key(VK_ESCAPE);
    // Leaving with Escape returns 0, the same value as for no choice.
    EXPECT_EQ(TrackPopupMenu(GetSubMenu(menu, 0), TPM_RETURNCMD, 50, 50, 0, hwnd, nullptr), 0);
    pump();
    EXPECT_TRUE(commands(hwnd).empty()); // with TPM_RETURNCMD nothing is sent
    EXPECT_THAT(menu_names(hwnd), testing::Contains("WM_INITMENUPOPUP"));

    key(VK_DOWN);
    key(VK_RETURN);
    // Without TPM_RETURNCMD the result only says that the call worked; the choice reaches the
    // owner as WM_COMMAND.
    EXPECT_TRUE(TrackPopupMenu(GetSubMenu(menu, 0), 0, 50, 50, 0, hwnd, nullptr));
    pump();
    EXPECT_THAT(commands(hwnd), ElementsAre(40003u));
    DestroyMenu(menu);
}

}
