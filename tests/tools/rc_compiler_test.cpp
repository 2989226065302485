/*
 * Compiles Windows resource scripts and compares the outcome with bytes, styles and error texts
 * worked out by hand. The in-memory cases put scripts and the files they include into a map, give
 * the compiler a reader over that map, and check either the raw bytes or what the user32 parsers
 * read back from them. Parameter tables drive the style and error cases, with generated scripts
 * for extreme nesting. Another group compiles the program's own script from disk and holds it
 * against the resource table linked in. The last group runs the built command-line tool in a
 * temporary directory and looks at its exit code, its stderr and the file it leaves.
 */
#include "rc/rc_compiler.h"
#include "user32/templates.h"
#include "w32/resources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <tuple>

#include <sys/wait.h>

namespace {

using Bytes = std::vector<unsigned char>;

// A 2x1 BMP file of 24 bits a pixel: 14 bytes of file header, then what a resource keeps.
std::string tiny_bmp()
{
    // The sizes depend on one another: 14 + 40 + 8 = 62 is the file length in the third byte, and
    // 14 + 40 = 54 is where the pixels start. Two pixels of three bytes take 6, padded to 8
    // because BMP rows end on a DWORD. A change to the row must also change the 62 and the 8 in
    // the info header.
    const unsigned char file[] = {
        'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                     // file header
        40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0, // info header
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        1, 2, 3, 4, 5, 6, 0, 0,                                               // one row
    };
    // The length is passed because the data holds zero bytes; built from the pointer alone, the
    // string would stop after 'B', 'M', 62.
    return std::string(reinterpret_cast<const char*>(file), sizeof file);
}

// Scripts held in memory: "test.rc" is the one compiled, the others are there to include.
class RcScript : public testing::Test {
protected:
    // Keyed by the full path the compiler asks for, so an include named "a.bmp" inside art/more.rc
    // needs the key "art/a.bmp". Tests fill it before they call compile().
    std::map<std::string, std::string> files;

    // The returned function holds this fixture by pointer and looks in the map at the time of the
    // call, so it sees files added after it was made and must not outlive the test.
    rc::ReadFile reader()
    {
        return [this](const std::string& path, std::string& contents) {
            // Looked up with find, since operator[] would add an empty file for a missing path and
            // turn "cannot open" errors into successes.
            auto it = files.find(path);
            if (it == files.end())
                return false;
            contents = it->second;
            return true;
        };
    }

    // Stores the text under path and compiles that path, so the directory in path decides where
    // quoted includes are looked up. A failed compile is recorded with its error text but does not
    // stop the test, which goes on with whatever came back.
    std::vector<rc::Resource> compile(const std::string& text, const std::string& path = "test.rc")
    {
        files[path] = text;
        std::vector<rc::Resource> resources;
        rc::Error error;
        EXPECT_TRUE(rc::compile_rc(path, reader(), resources, error)) << error.text();
        return resources;
    }

    // The bytes of a script that must hold exactly one resource. With none or several, the test
    // fails and gets empty data, so that resources[0] is not touched on an empty list.
    Bytes only(const std::string& text)
    {
        std::vector<rc::Resource> resources = compile(text);
        if (resources.size() != 1) {
            ADD_FAILURE() << resources.size() << " resources";
            return {};
        }
        return resources[0].data;
    }

    // Compiles a script of one dialog and reads it back with the user32 parser. Tests built on it
    // need the writer and the parser to agree; the byte tests below pin the format itself.
    user32::DialogTemplate dialog(const std::string& text)
    {
        Bytes data = only(text);
        user32::DialogTemplate parsed {};
        // A failed parse does not end the test, so callers that index into the items check their
        // number first.
        EXPECT_TRUE(user32::parse_dialog_template(data.data(), data.size(), parsed));
        return parsed;
    }
};

// Compares the whole template byte for byte, so flags, ids, text ends and the order of items are
// checked together.
TEST_F(RcScript, MenuIsTheStandardTemplate)
{
    Bytes data = only(R"(
1 MENU
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM "Open", 100
        MENUITEM SEPARATOR
        MENUITEM "Exit", 101, GRAYED
    END
    MENUITEM "Help", 102, HELP
END
)");
    // Words are little-endian, so 0x80, 0x40 is 0x4080, which is 0x4000 for HELP plus 0x80 for the
    // last item. A pop-up has no id word: its text comes right after its flags. "&File" carries no
    // 0x80 because "Help" follows it on the same level, while "Exit" ends the inner level and gets
    // 0x01 | 0x80 = 0x81.
    const Bytes expected = {
        0x00, 0x00, 0x00, 0x00,                               // version 0, no extra header
        0x10, 0x00, '&', 0, 'F', 0, 'i', 0, 'l', 0, 'e', 0, 0, 0, // MF_POPUP "&File"
        0x00, 0x00, 100, 0, 'O', 0, 'p', 0, 'e', 0, 'n', 0, 0, 0, // "Open", 100
        0x00, 0x00, 0, 0, 0, 0,                               // separator: no id, no text
        0x81, 0x00, 101, 0, 'E', 0, 'x', 0, 'i', 0, 't', 0, 0, 0, // MF_GRAYED | MF_END: last of the pop-up
        0x80, 0x40, 102, 0, 'H', 0, 'e', 0, 'l', 0, 'p', 0, 0, 0, // MF_HELP | MF_END: last of the menu
    };
    EXPECT_EQ(data, expected);
}

// Covers path lookup, naming and output order together. Names come out in capitals whether the
// script quotes them or not, and a numbered resource has an empty name.
TEST_F(RcScript, BitmapsKeepTheirFileWithoutItsHeaderAndGoByNameOrNumber)
{
    files["art/a.bmp"] = tiny_bmp();
    files["art/more.rc"] = "Logo BITMAP DISCARDABLE \"a.bmp\"\n"; // beside the script that names it
    // The script order is Logo, 7, "Sky", but the result is 7, LOGO, SKY: type 2 comes before type
    // 4, and within type 2 the number comes before the name. Both bitmap statements reach the same
    // file, one by a path beside art/more.rc and one by a path from test.rc.
    std::vector<rc::Resource> resources = compile("#include \"art/more.rc\"\n7 BITMAP \"art/a.bmp\"\n\"Sky\" MENU BEGIN MENUITEM \"a\", 1 END\n");
    ASSERT_EQ(resources.size(), 3u);
    const std::string file = tiny_bmp();
    // Skips the 14 bytes of file header, leaving 62 - 14 = 48 bytes of info header and pixels.
    const Bytes dib(file.begin() + 14, file.end());
    EXPECT_EQ(std::tie(resources[0].type, resources[0].id, resources[0].name), std::make_tuple(2, 7, std::string()));
    EXPECT_EQ(resources[0].data, dib);
    EXPECT_EQ(std::tie(resources[1].type, resources[1].name), std::make_tuple(2, std::string("LOGO")));
    EXPECT_EQ(resources[1].data, dib);
    EXPECT_EQ(std::tie(resources[2].type, resources[2].name), std::make_tuple(4, std::string("SKY")));
}

// Pins the plain DLGTEMPLATE layout, including both ways to name a class: LTEXT stores an ordinal
// after 0xFFFF, while "MyClass" is stored as text.
TEST_F(RcScript, DialogIsDlgTemplateWithAlignedItems)
{
    Bytes data = only(R"(
7 DIALOG 10, 20, 100, 50
STYLE WS_POPUP | DS_MODALFRAME
CAPTION "Hi"
FONT 9, "Tahoma"
BEGIN
    LTEXT "Name", IDC_STATIC, 5, 6, 30, 8
    CONTROL "", 1234, "MyClass", WS_TABSTOP, 40, 5, 50, 12, WS_EX_CLIENTEDGE
END
)");
    // The header takes 28 bytes and the font 2 + 14, which gives offset 44, already a multiple of
    // 4, so no padding goes before the first item. That item is 18 bytes of fixed fields, 4 of
    // class, 10 of text and 2 of creation data: 44 + 34 = 78, padded to 80. Nothing is padded
    // after the last item, so the data ends at 118. The id -1 of IDC_STATIC becomes 0xFFFF in its
    // 16-bit field.
    const Bytes expected = {
        0xC0, 0x00, 0x00, 0x80,             // WS_POPUP | DS_MODALFRAME | DS_SETFONT (from FONT)
        0x00, 0x00, 0x00, 0x00,             // no extended style
        0x02, 0x00,                         // two items
        10, 0, 20, 0, 100, 0, 50, 0,        // x, y, cx, cy
        0x00, 0x00,                         // no menu
        0x00, 0x00,                         // the standard dialog class
        'H', 0, 'i', 0, 0, 0,               // caption
        9, 0, 'T', 0, 'a', 0, 'h', 0, 'o', 0, 'm', 0, 'a', 0, 0, 0, // 9 point "Tahoma"
        // offset 44: first item
        0x00, 0x00, 0x02, 0x50,             // WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT
        0x00, 0x00, 0x00, 0x00,
        5, 0, 6, 0, 30, 0, 8, 0,
        0xFF, 0xFF,                         // IDC_STATIC
        0xFF, 0xFF, 0x82, 0x00,             // static, by ordinal
        'N', 0, 'a', 0, 'm', 0, 'e', 0, 0, 0,
        0x00, 0x00,                         // no creation data
        0x00, 0x00,                         // padding to a DWORD
        // offset 80: second item
        0x00, 0x00, 0x01, 0x50,             // WS_CHILD | WS_VISIBLE | WS_TABSTOP
        0x00, 0x02, 0x00, 0x00,             // WS_EX_CLIENTEDGE
        40, 0, 5, 0, 50, 0, 12, 0,
        0xD2, 0x04,                         // 1234
        'M', 0, 'y', 0, 'C', 0, 'l', 0, 'a', 0, 's', 0, 's', 0, 0, 0, // a class by name
        0x00, 0x00,                         // no text
        0x00, 0x00,                         // no creation data
    };
    EXPECT_EQ(data, expected);
}

// The extended layout differs in ways a reader must know: help ids are present, the extended style
// comes before the style, the font has weight, italic and charset, and item ids are DWORDs. The id
// 70000 is above 65535, so a 16-bit field would cut it down.
TEST_F(RcScript, DialogExIsDlgTemplateEx)
{
    Bytes data = only(R"(
8 DIALOGEX 0, 0, 60, 40, 77
STYLE DS_SHELLFONT | WS_POPUP
EXSTYLE WS_EX_TOOLWINDOW
FONT 8, "MS Shell Dlg", FW_BOLD, 1, ANSI_CHARSET
BEGIN
    PUSHBUTTON "Go", 70000, 2, 3, 20, 10, NOT WS_TABSTOP, WS_EX_STATICEDGE, 55
END
)");
    // Fixed fields take 26 bytes, the three empty names 6 and the font numbers 6, which makes 38.
    // "MS Shell Dlg" with its end is 13 characters, or 26 bytes, so the item starts at 64 and
    // needs no padding. FW_BOLD is 700, or 0x02BC, stored as 0xBC, 0x02, and 70000 is 0x00011170.
    const Bytes expected = {
        0x01, 0x00, 0xFF, 0xFF,             // version 1, extended signature
        77, 0, 0, 0,                        // help id
        0x80, 0x00, 0x00, 0x00,             // WS_EX_TOOLWINDOW
        0x48, 0x00, 0x00, 0x80,             // WS_POPUP | DS_SHELLFONT
        0x01, 0x00,
        0, 0, 0, 0, 60, 0, 40, 0,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // no menu, standard class, no caption
        8, 0, 0xBC, 0x02, 1, 0,             // 8 point, FW_BOLD, italic, ANSI_CHARSET
        'M', 0, 'S', 0, ' ', 0, 'S', 0, 'h', 0, 'e', 0, 'l', 0, 'l', 0, ' ', 0, 'D', 0, 'l', 0, 'g', 0, 0, 0,
        // offset 64: the item
        55, 0, 0, 0,                        // help id
        0x00, 0x00, 0x02, 0x00,             // WS_EX_STATICEDGE
        0x00, 0x00, 0x00, 0x50,             // WS_CHILD | WS_VISIBLE, its default WS_TABSTOP removed
        2, 0, 3, 0, 20, 0, 10, 0,
        0x70, 0x11, 0x01, 0x00,             // 70000: a DWORD id
        0xFF, 0xFF, 0x80, 0x00,             // button
        'G', 0, 'o', 0, 0, 0,
        0x00, 0x00,
    };
    EXPECT_EQ(data, expected);
}

// One control statement and what it must compile to. The name becomes part of the test's name, so
// it must be unique in the table and made of letters, digits and underscores. The statement is a
// whole line as it would stand between BEGIN and END.
struct StyleCase {
    const char* name;
    const char* statement;
    unsigned style;
    unsigned short class_ordinal;
};

class ControlStyle : public RcScript, public testing::WithParamInterface<StyleCase> {};

// Wraps the statement in a minimal dialog, so the style can come from nothing but the statement
// and its defaults.
TEST_P(ControlStyle, IsTheDefaultWithTheScriptsChanges)
{
    const StyleCase& c = GetParam();
    user32::DialogTemplate parsed = dialog(std::string("1 DIALOG 0, 0, 10, 10\nBEGIN\n") + c.statement + "\nEND\n");
    // Ends the test here if the item is missing, since the next lines index items[0].
    ASSERT_EQ(parsed.items.size(), 1u);
    EXPECT_EQ(parsed.items[0].style, c.style) << std::hex << parsed.items[0].style;
    EXPECT_EQ(parsed.items[0].class_ordinal, c.class_ordinal);
}

// Defaults are merged with the script's styles, and NOT takes bits out. EDITTEXT starts with
// border and tab stop, 0x50810000; ES_AUTOHSCROLL adds 0x80 and NOT WS_BORDER removes 0x00800000,
// giving 0x50010080. LISTBOX starts at 0x50800001, and sort 0x2, no integral height 0x100, scroll
// bar 0x200000 and tab stop 0x10000 make 0x50A10103. CONTROL adds just child and visible: in the
// expression case (1 << 2) + 0x80 is 0x84, and the border and 0x50000000 make 0x50800084.
INSTANTIATE_TEST_SUITE_P(Statements, ControlStyle, testing::Values(
    StyleCase { "pushbutton", R"(PUSHBUTTON "a", 5, 0, 0, 9, 9)", 0x50010000, 0x80 },
    StyleCase { "defpushbutton", R"(DEFPUSHBUTTON "a", 5, 0, 0, 9, 9)", 0x50010001, 0x80 },
    StyleCase { "defpushbutton_not_tabstop", R"(DEFPUSHBUTTON "a", 5, 0, 0, 9, 9, NOT WS_TABSTOP)", 0x50000001, 0x80 },
    StyleCase { "groupbox", R"(GROUPBOX "a", 5, 0, 0, 9, 9)", 0x50000007, 0x80 },
    StyleCase { "ltext", R"(LTEXT "a", 5, 0, 0, 9, 9)", 0x50020000, 0x82 },
    StyleCase { "ctext", R"(CTEXT "a", 5, 0, 0, 9, 9)", 0x50020001, 0x82 },
    StyleCase { "rtext_nogroup", R"(RTEXT "a", 5, 0, 0, 9, 9, SS_NOPREFIX | NOT WS_GROUP)", 0x50000082, 0x82 },
    StyleCase { "edittext", R"(EDITTEXT 5, 0, 0, 9, 9, ES_AUTOHSCROLL | NOT WS_BORDER)", 0x50010080, 0x81 },
    StyleCase { "listbox", R"(LISTBOX 5, 0, 0, 9, 9)", 0x50800001, 0x83 },
    StyleCase { "listbox_styled", R"(LISTBOX 5, 0, 0, 9, 9, LBS_SORT | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP)", 0x50A10103, 0x83 },
    StyleCase { "combobox", R"(COMBOBOX 5, 0, 0, 9, 9)", 0x50010001, 0x85 },
    // Naming a combo box type replaces CBS_SIMPLE instead of merging into CBS_DROPDOWNLIST.
    StyleCase { "combobox_dropdown", R"(COMBOBOX 5, 0, 0, 9, 9, CBS_DROPDOWN | CBS_SORT | WS_VSCROLL)", 0x50210102, 0x85 },
    StyleCase { "control_adds_child_visible", R"(CONTROL "", 5, "ListBox", LBS_SORT, 0, 0, 9, 9)", 0x50000002, 0x83 },
    StyleCase { "control_not_visible", R"(CONTROL "", 5, BUTTON, WS_TABSTOP | NOT WS_VISIBLE, 0, 0, 9, 9)", 0x40010000, 0x80 },
    StyleCase { "control_expression", R"(CONTROL "", 5, "edit", (1 << 2) + 0x80 | WS_BORDER, 0, 0, 9, 9)", 0x50800084, 0x81 }),
    [](const auto& row) { return std::string(row.param.name); });

// Statements that stand between the DIALOG line and BEGIN, possibly none, and the dialog style
// they must lead to. The name follows the same rules as in StyleCase.
struct DialogStyleCase {
    const char* name;
    const char* statements;
    unsigned style;
};

class DialogStyle : public RcScript, public testing::WithParamInterface<DialogStyleCase> {};

// The dialog has no items, which the compiler accepts for dialogs, though an empty menu is an
// error.
TEST_P(DialogStyle, FollowsStyleCaptionAndFont)
{
    const DialogStyleCase& c = GetParam();
    user32::DialogTemplate parsed = dialog(std::string("1 DIALOG 0, 0, 10, 10\n") + c.statements + "\nBEGIN\nEND\n");
    EXPECT_EQ(parsed.style, c.style) << std::hex << parsed.style;
}

// Without STYLE the default is pop-up, border and system menu, 0x80880000, and CAPTION adds
// 0x00400000 to complete WS_CAPTION, giving 0x80C80000. Once STYLE is given, CAPTION adds nothing,
// but FONT still sets DS_SETFONT, 0x40, because that bit tells a reader of the template that font
// data follows.
INSTANTIATE_TEST_SUITE_P(Statements, DialogStyle, testing::Values(
    DialogStyleCase { "default", "", 0x80880000 },
    DialogStyleCase { "default_with_caption", "CAPTION \"x\"", 0x80C80000 },
    DialogStyleCase { "style_is_exact", "STYLE WS_POPUP\nCAPTION \"x\"", 0x80000000 },
    DialogStyleCase { "font_sets_ds_setfont", "STYLE WS_CHILD\nFONT 8, \"x\"", 0x40000040 }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(RcScript, TextsAreCodePage1252WithRcEscapes)
{
    // The two high bytes are written as escapes so that the encoding of this source does not
    // matter. Byte 0x80 must become the euro sign U+20AC, which tells code page 1252 from Latin-1,
    // where it is a control character. A doubled quote gives one quote, and the script's backslash
    // and t become a tab.
    user32::DialogTemplate parsed = dialog("1 DIALOG 0, 0, 10, 10\nCAPTION \"\x80 \xED \"\"q\"\" a\\tb\"\nBEGIN\nEND\n");
    EXPECT_EQ(parsed.caption, u"\u20AC \u00ED \"q\" a\tb");
}

// A LANGUAGE line on its own holds from there on, while one inside a resource holds for that
// resource alone: menu 3 is German again after the French menu and the neutral dialog.
TEST_F(RcScript, LanguageAppliesToLaterResourcesOrToOne)
{
    std::vector<rc::Resource> resources = compile(R"(
LANGUAGE LANG_GERMAN, SUBLANG_GERMAN
1 MENU BEGIN MENUITEM "a", 1 END
1 MENU LANGUAGE LANG_FRENCH, SUBLANG_FRENCH BEGIN MENUITEM "b", 1 END
2 DIALOG 0, 0, 1, 1 LANGUAGE LANG_NEUTRAL, SUBLANG_NEUTRAL BEGIN END
3 MENU BEGIN MENUITEM "c", 1 END
)");
    std::vector<std::tuple<int, int, int>> keys;
    for (const rc::Resource& r : resources)
        keys.emplace_back(r.type, r.id, r.language);
    // A language id is the sublanguage shifted left by 10 plus the language, so German is (1 <<
    // 10) | 0x07 = 0x0407. Two menus share the id 1 without being duplicates because their
    // languages differ. The list is ordered by type, id and language, so dialog 2 comes last
    // although the script has it before menu 3.
    const std::vector<std::tuple<int, int, int>> expected = {
        { 4, 1, 0x0407 }, { 4, 1, 0x040C }, { 4, 3, 0x0407 }, { 5, 2, 0x0000 },
    };
    EXPECT_EQ(keys, expected);
}

// Runs a script in a subdirectory through includes, guards, macros, comments and conditions. That
// it compiles at all shows that the C declaration in the header is passed over and that
// <windows.h> needs no entry in the map.
TEST_F(RcScript, PreprocessesLikeAWindowsScript)
{
    // Found as "proj/ids.h" because the script is "proj/app.rc". The guard makes the second
    // include empty, and CMD_BASE goes on over a line end, so its value is 0x100 * 2 = 0x200.
    files["proj/ids.h"] = R"(
#ifndef IDS_H
#define IDS_H
#define IDM_FIRST 20
#define CMD_BASE \
    (0x100 * 2)
int a_c_declaration_that_is_ignored(void);
#endif
)";
    // USE_SECOND is not defined, so the #else branch gives menu 20. The next #if is true, and its
    // menu gets the id 20 + 1 = 21 from an expression. The item ids are 0x200 + 2 = 0x202 and
    // 0x200 | 0x10 = 0x210. The slashes inside the string must stay text, while those after the
    // brace start a comment.
    std::vector<rc::Resource> resources = compile(R"(
#include "ids.h"
#include "ids.h"
#include <windows.h>
/* A comment
   over lines, with "quotes" */
#ifdef USE_SECOND
IDM_SECOND MENU { MENUITEM "x", 1 }
#else
IDM_FIRST MENU { MENUITEM "y // not a comment", CMD_BASE + 2 } // braces for BEGIN and END
#endif
#if defined(IDM_FIRST) && IDM_FIRST > 10 && !defined NOPE
IDM_FIRST + 1 MENU BEGIN MENUITEM "z", (CMD_BASE | 0x10) END
#endif
)", "proj/app.rc");
    ASSERT_EQ(resources.size(), 2u);
    std::vector<user32::MenuItemTemplate> first, second;
    ASSERT_TRUE(user32::parse_menu_template(resources[0].data.data(), resources[0].data.size(), first));
    ASSERT_TRUE(user32::parse_menu_template(resources[1].data.data(), resources[1].data.size(), second));
    EXPECT_EQ(resources[0].id, 20);
    EXPECT_EQ(first.at(0).text, u"y // not a comment");
    EXPECT_EQ(first.at(0).id, 0x202u);
    EXPECT_EQ(resources[1].id, 21);
    EXPECT_EQ(second.at(0).id, 0x210u);
}

// A script that must fail, with the start and a part of its error text. Matching a part leaves the
// rest of the message free to change.
struct ErrorCase {
    const char* name;
    const char* script;
    const char* where; // file:line
    const char* message_part;
};

class RcError : public RcScript, public testing::WithParamInterface<ErrorCase> {};

constexpr int k_deep = 40000; // past what any stack holds in recursion

// Cases hold pointers, so generated scripts are kept for the life of the tests.
const char* kept(std::string text)
{
    // Holds the strings through pointers because the vector moves its elements when it grows. A
    // short string keeps its characters inside the object, so moving the object itself would leave
    // earlier c_str() results dangling.
    static std::vector<std::unique_ptr<std::string>> s_texts;
    s_texts.push_back(std::make_unique<std::string>(std::move(text)));
    return s_texts.back()->c_str();
}

// head, then `times` times open, middle, as many times close, then end. Times as many
// tokens as fit in one line's expansion.
const char* deep(const char* head, const char* open, const char* middle, const char* close, const char* end,
                 int times = k_deep)
{
    // The pieces are joined as they are, so any spaces between tokens belong in the arguments.
    // With open "(", middle "1", close ")" and times 2, the text is ((1)). An empty close leaves a
    // run of prefix operators.
    std::string text = head;
    for (int i = 0; i < times; ++i)
        text += open;
    text += middle;
    for (int i = 0; i < times; ++i)
        text += close;
    return kept(text + end);
}

// M1 is M0, M2 is M1 and so on, and the last is used in an #if on line k_deep + 2.
const char* macro_chain()
{
    std::string text = "#define M0 1\n";
    for (int i = 1; i <= k_deep; ++i)
        text += "#define M" + std::to_string(i) + " M" + std::to_string(i - 1) + "\n";
    return kept(text + "#if M" + std::to_string(k_deep) + "\n#endif\n");
}

// Puts the same small set of helper files beside each script, so a case can include or name them
// without setup of its own. The position must stand at the very start of the error text, followed
// by a colon and a space.
TEST_P(RcError, StopsWithFileLineAndMessage)
{
    const ErrorCase& c = GetParam();
    files["test.rc"] = c.script;
    files["bad.h"] = "#define GOOD 1\n#define BAD (1 +\n#if\n";
    files["loop.rc"] = "#include \"loop.rc\"\n";
    // The bad name sits in the header, but the error must point to the script line that uses the
    // macro, as nothing is wrong until it is expanded.
    files["ids.h"] = "#define BAD_STYLE WS_POPUP | WS_BOGUS\n";
    files["a.bmp"] = tiny_bmp();
    std::vector<rc::Resource> resources;
    rc::Error error;
    ASSERT_FALSE(rc::compile_rc("test.rc", reader(), resources, error));
    // A failure hands back nothing, even when earlier resources were fine: in the duplicate case
    // the first menu is correct and still must not appear.
    EXPECT_TRUE(resources.empty());
    const std::string text = error.text();
    // Searching backwards from position 0 can match at the start alone, so this is a test for a
    // prefix.
    EXPECT_EQ(text.rfind(std::string(c.where) + ": ", 0), 0u) << text;
    EXPECT_NE(text.find(c.message_part), std::string::npos) << text;
}

// An unclosed construct is reported where it opens: missing_end names the line of BEGIN, not the
// end of the file. In expansion_bomb each macro doubles the one before, so B9 reaches A0 2^19 =
// 524288 times and yields no token at all; a limit on output alone would not stop it. A nested
// conditional costs four tokens a level, so that case uses 24000 levels, 96001 tokens, where 40000
// would make 160001 and could meet the size limit before the depth limit.
INSTANTIATE_TEST_SUITE_P(Scripts, RcError, testing::Values(
    ErrorCase { "missing_comma", "1 MENU\nBEGIN\n  MENUITEM \"a\" 5\nEND\n", "test.rc:3", "expected ','" },
    ErrorCase { "unknown_identifier", "1 DIALOG 0, 0, 9, 9\nSTYLE WS_POPUP | WS_BOGUS\nBEGIN\nEND\n", "test.rc:2", "unknown identifier 'WS_BOGUS'" },
    ErrorCase { "empty_name", "\"\" MENU BEGIN MENUITEM \"a\", 1 END\n", "test.rc:1", "must not be empty" },
    ErrorCase { "duplicate_name", "pic BITMAP \"a.bmp\"\n\"PIC\" BITMAP \"a.bmp\"\n", "test.rc:2", "bitmap named PIC" },
    ErrorCase { "missing_bitmap", "\n1 BITMAP \"nothere.bmp\"\n", "test.rc:2", "cannot read bitmap file nothere.bmp" },
    ErrorCase { "not_a_bitmap", "1 BITMAP \"bad.h\"\n", "test.rc:1", "is not a BMP file" },
    ErrorCase { "unquoted_bitmap", "1 BITMAP a\n", "test.rc:1", "file name in quotes" },
    ErrorCase { "unsupported_type", "1 ICON \"a.ico\"\n", "test.rc:1", "ICON is not supported" },
    ErrorCase { "unclosed_string", "1 MENU BEGIN\nMENUITEM \"a, 1\nEND\n", "test.rc:2", "string is not closed" },
    ErrorCase { "unclosed_comment", "\n/* never closed\n1 MENU BEGIN MENUITEM \"a\", 1 END\n", "test.rc:2", "comment is not closed" },
    ErrorCase { "missing_end", "1 MENU\nBEGIN\n  MENUITEM \"a\", 1\n", "test.rc:2", "BEGIN without END" },
    ErrorCase { "empty_menu", "1 MENU\nBEGIN\nEND\n", "test.rc:3", "at least one item" },
    ErrorCase { "missing_include", "\n#include \"nothere.h\"\n", "test.rc:2", "cannot open include file 'nothere.h'" },
    ErrorCase { "error_in_header", "#include \"bad.h\"\n", "bad.h:3", "#if needs an expression" },
    ErrorCase { "macro_from_header", "#include \"ids.h\"\n1 DIALOG 0, 0, 9, 9\nSTYLE BAD_STYLE\nBEGIN\nEND\n", "test.rc:3", "unknown identifier 'WS_BOGUS'" },
    ErrorCase { "stray_endif", "\n#endif\n", "test.rc:2", "#endif without #if" },
    ErrorCase { "include_loop", "#include \"loop.rc\"\n", "loop.rc:1", "nested too deeply" },
    ErrorCase { "unterminated_if", "#if 1\n1 MENU BEGIN MENUITEM \"a\", 1 END\n", "test.rc:1", "#if without #endif" },
    ErrorCase { "duplicate", "1 MENU BEGIN MENUITEM \"a\", 1 END\n\n1 MENU BEGIN MENUITEM \"b\", 1 END\n", "test.rc:3", "already defined" },
    ErrorCase { "coordinate_range", "1 DIALOG 0, 0, 40000, 9\nBEGIN\nEND\n", "test.rc:1", "out of range" },
    ErrorCase { "setfont_without_font", "1 DIALOG 0, 0, 9, 9\nSTYLE DS_SETFONT\nBEGIN\nEND\n", "test.rc:1", "no FONT statement" },
    ErrorCase { "function_macro", "#define ID(x) x\n1 MENU BEGIN MENUITEM \"a\", ID(1) END\n", "test.rc:2", "function-like macro 'ID'" },
    ErrorCase { "expansion_bomb",
                "#define A0\n#define A1 A0 A0\n#define A2 A1 A1\n#define A3 A2 A2\n#define A4 A3 A3\n"
                "#define A5 A4 A4\n#define A6 A5 A5\n#define A7 A6 A6\n#define A8 A7 A7\n#define A9 A8 A8\n"
                "#define B0 A9 A9\n#define B1 B0 B0\n#define B2 B1 B1\n#define B3 B2 B2\n#define B4 B3 B3\n"
                "#define B5 B4 B4\n#define B6 B5 B5\n#define B7 B6 B6\n#define B8 B7 B7\n#define B9 B8 B8\n"
                "B9\n", "test.rc:21", "macro expansion is too large" },
    ErrorCase { "nested_parentheses", deep("\n#if ", "(", "1", ")", "\n#endif\n"), "test.rc:2", "expression nested too deeply" },
    ErrorCase { "nested_unary_operators", deep("#if ", "-!", "~1", "", "\n#endif\n"), "test.rc:1", "expression nested too deeply" },
    ErrorCase { "nested_conditionals", deep("#if ", "1 ? ", "1", " : 0", "\n#endif\n", 24000), "test.rc:1", "expression nested too deeply" },
    ErrorCase { "nested_in_a_statement", deep("1 MENU BEGIN MENUITEM \"a\", ", "(", "1", ")", " END\n"), "test.rc:1", "expression nested too deeply" },
    ErrorCase { "macro_chain", macro_chain(), "test.rc:40002", "macros nested too deeply" },
    ErrorCase { "byte_outside_string", "1 MENU BEGIN MENUITEM \"a\", 1 \xED END\n", "test.rc:1", "unexpected byte 0xED" },
    ErrorCase { "division_by_zero", "1 MENU BEGIN MENUITEM \"a\", 1 / 0 END\n", "test.rc:1", "division by zero" },
    ErrorCase { "unknown_control", "1 DIALOG 0, 0, 9, 9\nBEGIN\n  SLIDER 1, 0, 0, 9, 9\nEND\n", "test.rc:3", "expected a control statement" },
    ErrorCase { "ex_font_in_dialog", "1 DIALOG 0, 0, 9, 9\nFONT 8, \"x\", 700\nBEGIN\nEND\n", "test.rc:2", "need DIALOGEX" },
    ErrorCase { "code_page", "#pragma code_page(65001)\n", "test.rc:1", "code page 65001 is not supported" },
    ErrorCase { "unknown_directive", "#frobnicate\n", "test.rc:1", "unknown directive #frobnicate" },
    ErrorCase { "error_directive", "#ifndef X\n#error X is needed\n#endif\n", "test.rc:2", "#error X is needed" }),
    [](const auto& row) { return std::string(row.param.name); });

// The script the program is built from, against the values its code and tests rely on.
class ProgramScript : public testing::Test {
protected:
    // Compiles afresh for each test, from the source tree and with the reader for real files. If
    // that fails, the fatal assertion keeps the test body from running on an empty list.
    void SetUp() override
    {
        rc::Error error;
        ASSERT_TRUE(rc::compile_rc(SKELVANE_SOURCE_DIR "/res/skelvane.rc", rc::read_file_from_disk, resources, error))
            << error.text();
    }

    // Returns the first resource with this type and number, whatever its language. The reference
    // points into resources, so it holds as long as that vector is unchanged.
    const rc::Resource& find(unsigned short type, unsigned short id)
    {
        for (const rc::Resource& r : resources)
            if (r.type == type && r.id == id)
                return r;
        ADD_FAILURE() << "no resource " << type << "/" << id;
        // Static, so that the reference stays valid after the return. The test has already failed
        // by then, and the caller goes on with an empty resource.
        static const rc::Resource s_none {};
        return s_none;
    }

    // Type 5 is a dialog. Both of the program's dialogs must be in the plain format, not the
    // extended one.
    user32::DialogTemplate dialog(unsigned short id)
    {
        const rc::Resource& r = find(5, id);
        user32::DialogTemplate parsed {};
        EXPECT_TRUE(user32::parse_dialog_template(r.data.data(), r.data.size(), parsed));
        EXPECT_FALSE(parsed.extended);
        return parsed;
    }

    std::vector<rc::Resource> resources;
};

TEST_F(ProgramScript, HoldsTheMenuAndTwoDialogsInIcelandic)
{
    ASSERT_EQ(resources.size(), 3u);
    // 0x040F is Icelandic: language 0x0F with sublanguage 1 << 10.
    for (const rc::Resource& r : resources)
        EXPECT_EQ(r.language, 0x040F);
    EXPECT_EQ(find(4, 102).type, 4);
    EXPECT_EQ(find(5, 101).type, 5);
    EXPECT_EQ(find(5, 103).type, 5);
}

TEST_F(ProgramScript, MenuIsOperationsWithTwoCommands)
{
    const rc::Resource& r = find(4, 102);
    std::vector<user32::MenuItemTemplate> menu;
    ASSERT_TRUE(user32::parse_menu_template(r.data.data(), r.data.size(), menu));
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].text, u"Operations");
    // The pop-up is the last item on its level, which the stored bytes mark with 0x80, as in the
    // menu test above. The parsed flags are compared without that bit because the list of children
    // already tells where a level ends.
    EXPECT_EQ(menu[0].flags, 0x10u); // MF_POPUP alone
    ASSERT_EQ(menu[0].children.size(), 2u);
    EXPECT_EQ(menu[0].children[0].text, u"Set Device");
    EXPECT_EQ(menu[0].children[0].id, 40003u);
    EXPECT_EQ(menu[0].children[0].flags, 0u);
    EXPECT_EQ(menu[0].children[1].text, u"Set Resolution");
    EXPECT_EQ(menu[0].children[1].id, 40001u);
    EXPECT_EQ(menu[0].children[1].flags, 0u);
    EXPECT_TRUE(menu[0].children[1].children.empty());
}

// The expected fields of one dialog item. The tests fill it by position, so a change in the order
// of the members must be made in their tables too.
struct ItemExpectation {
    unsigned id;
    unsigned short class_ordinal;
    std::u16string text;
    short x, y, cx, cy;
    unsigned style;
};

// Compares a parsed dialog field by field. What both dialogs share is fixed here: position 0, 0,
// no extended style, menu or class name, and 8 point MS Sans Serif.
void expect_dialog(const user32::DialogTemplate& d, unsigned style, short cx, short cy, const std::u16string& caption,
                   const std::vector<ItemExpectation>& items)
{
    EXPECT_EQ(d.style, style) << std::hex << d.style;
    EXPECT_EQ(d.ex_style, 0u);
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.y, 0);
    EXPECT_EQ(d.cx, cx);
    EXPECT_EQ(d.cy, cy);
    EXPECT_EQ(d.caption, caption);
    EXPECT_EQ(d.menu, u"");
    EXPECT_EQ(d.class_name, u"");
    EXPECT_EQ(d.point_size, 8);
    EXPECT_EQ(d.font_name, u"MS Sans Serif");
    // Must come before the loop, which indexes both lists with the same i. Items are compared in
    // script order, which is also the tab order of a dialog.
    ASSERT_EQ(d.items.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        const user32::DialogItemTemplate& item = d.items[i];
        EXPECT_EQ(item.id, items[i].id);
        EXPECT_EQ(item.class_ordinal, items[i].class_ordinal);
        EXPECT_FALSE(item.text_is_ordinal);
        EXPECT_EQ(item.text, items[i].text);
        EXPECT_EQ(item.x, items[i].x);
        EXPECT_EQ(item.y, items[i].y);
        EXPECT_EQ(item.cx, items[i].cx);
        EXPECT_EQ(item.cy, items[i].cy);
        EXPECT_EQ(item.style, items[i].style) << std::hex << item.style;
        EXPECT_EQ(item.ex_style, 0u);
        EXPECT_TRUE(item.creation_data.empty());
    }
}

// 0x80C800C0 is pop-up, caption, system menu, modal frame and DS_SETFONT. The combo box has the
// same style as the combobox_dropdown case above, 0x50210102.
TEST_F(ProgramScript, DeviceDialogMatchesItsLayout)
{
    expect_dialog(dialog(101), 0x80C800C0, 177, 95, u"DirectDraw Device Choosing", {
        { 1, 0x80, u"OK", 64, 75, 50, 14, 0x50010001 },
        { 1000, 0x85, u"", 13, 5, 150, 85, 0x50210102 },
    });
}

// The style differs from the device dialog by 0x00080000, so this one has no system menu. The list
// box style is that of listbox_styled.
TEST_F(ProgramScript, ModeDialogMatchesItsLayout)
{
    expect_dialog(dialog(103), 0x80C000C0, 186, 95, u"Veldu Upplausn", {
        { 1, 0x80, u"OK", 67, 74, 50, 14, 0x50010001 },
        { 1001, 0x83, u"", 13, 5, 160, 60, 0x50A10103 },
    });
}

// Ties the script on disk to the table built into this binary. If the script changes and the table
// is not generated again, the counts or the bytes differ. Entries are compared by index, so the
// order must agree too.
TEST_F(ProgramScript, IsWhatTheProgramIsLinkedWith)
{
    ASSERT_EQ(w32::g_resource_table.count, resources.size());
    for (size_t i = 0; i < resources.size(); ++i) {
        const w32::ResourceEntry& entry = w32::g_resource_table.entries[i];
        EXPECT_EQ(entry.type, resources[i].type);
        EXPECT_EQ(entry.id, resources[i].id);
        EXPECT_EQ(entry.language, resources[i].language);
        EXPECT_EQ(Bytes(entry.data, entry.data + entry.size), resources[i].data);
    }
}

// The tool itself, as the build runs it.
class RcTool : public testing::Test {
protected:
    // Skips the test when the tool has not been built. In that case dir stays empty, which
    // TearDown checks before it removes anything.
    void SetUp() override
    {
        tool = SKELVANE_BINARY_DIR "/skelvane-rc";
        if (!std::filesystem::exists(tool))
            GTEST_SKIP() << "no " << tool;
        std::string pattern = (std::filesystem::temp_directory_path() / "skelvane-rc-test-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters in place, so pattern must be a
        // changeable buffer and is copied to dir afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }

    void TearDown() override
    {
        if (!dir.empty())
            std::filesystem::remove_all(dir);
    }

    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the tool starts.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir + "/" + name) << text; }

    // A missing file reads as an empty string, so a test that cares about the difference must ask
    // whether the file exists.
    std::string read(const std::string& name)
    {
        std::ifstream in(dir + "/" + name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Runs the tool through the shell and keeps its error output in the file "stderr", replaced on
    // each run. The paths are not quoted, so the names given here must hold no spaces.
    int run(const std::string& input, const std::string& output)
    {
        const std::string command = tool + " " + dir + "/" + input + " " + dir + "/" + output + " 2>" + dir + "/stderr";
        const int status = std::system(command.c_str());
        // Gives -1 when the process did not exit normally, so a crash cannot pass for the exit
        // code 1 of a script error.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string tool, dir;
};

TEST_F(RcTool, WritesTheTableSource)
{
    write("a.rc", "5 MENU BEGIN MENUITEM \"a\", 1 END\n");
    ASSERT_EQ(run("a.rc", "out.cpp"), 0);
    const std::string source = read("out.cpp");
    EXPECT_NE(source.find("#include \"w32/resources.h\""), std::string::npos);
    // Type 4, id 5 and language 0, with the id and language also in the array's name, and nullptr
    // because this resource has a number and no name.
    EXPECT_NE(source.find("{ 4, 5, 0x0000, s_menu_5_0000, sizeof s_menu_5_0000, nullptr }"), std::string::npos) << source;
    EXPECT_NE(source.find("const ResourceTable g_resource_table"), std::string::npos);
    EXPECT_EQ(read("stderr"), "");
}

TEST_F(RcTool, SyntaxErrorExitsWithOneAndLeavesNoOutput)
{
    write("a.rc", "5 MENU\nBEGIN\n  MENUITEM \"a\" 1\nEND\n");
    // An output from an earlier run must go when the script has an error; left in place, a build
    // could take the old table for a current one.
    write("out.cpp", "stale");
    EXPECT_EQ(run("a.rc", "out.cpp"), 1);
    EXPECT_EQ(read("stderr"), dir + "/a.rc:3: expected ',' before the item's id but found '1'\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.cpp"));
}

}
