// The statements of a resource script, from the preprocessed tokens to binary templates.

#include "preprocessor.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <tuple>

namespace rc {

namespace {

// Resource type numbers as Windows defines them. DIALOG and DIALOGEX share k_rt_dialog, so the two
// cannot use the same name or id in one language.
constexpr unsigned short k_rt_bitmap = 2;
constexpr unsigned short k_rt_menu = 4;
constexpr unsigned short k_rt_dialog = 5;

// These bits overlap: k_ws_caption (0x00C00000) contains k_ws_border (0x00800000), so a NOT term
// that clears the caption bits takes the border with it.
constexpr uint32_t k_ws_popup = 0x80000000;
constexpr uint32_t k_ws_child = 0x40000000;
constexpr uint32_t k_ws_visible = 0x10000000;
constexpr uint32_t k_ws_caption = 0x00C00000;
constexpr uint32_t k_ws_border = 0x00800000;
constexpr uint32_t k_ws_sysmenu = 0x00080000;
constexpr uint32_t k_ws_group = 0x00020000;
constexpr uint32_t k_ws_tabstop = 0x00010000;
constexpr uint32_t k_ds_setfont = 0x0040;
// The low two bits of a combo box style hold one number from 1 to 3 for its type, so they have to
// be replaced as a unit and not merged with OR.
constexpr uint32_t k_cbs_type_mask = 0x0003;

constexpr uint16_t k_mf_popup = 0x0010;
// Marks the last item of a menu level. The template stores no item count, so a reader depends on
// this bit to find where a level stops.
constexpr uint16_t k_mf_end = 0x0080;

// Bounds the recursion of menu_items, and through it that of write_menu_items, so a deeply nested
// script ends in an error message and not in an exhausted stack.
constexpr int k_max_menu_depth = 32;

// A name or an ordinal as templates store them; absent writes as an empty name.
struct NameOrOrdinal {
    // Selects which of the other two members counts. The default, false with an empty name, is
    // written as a single zero word, which is how a template says "no menu" or "standard class".
    bool is_ordinal = false;
    uint16_t ordinal = 0;
    std::u16string name;
};

// Builds a template in memory, low byte first whatever the host's byte order: u16(0x1234) appends
// 0x34, then 0x12. The wider writes are made of the narrower ones, so u8 is the one place where
// the buffer grows.
class Writer {
public:
    void u8(unsigned value) { m_bytes.push_back(static_cast<unsigned char>(value)); }
    void u16(unsigned value)
    {
        u8(value & 0xFF);
        u8(value >> 8 & 0xFF);
    }
    void u32(uint32_t value)
    {
        u16(value & 0xFFFF);
        u16(value >> 16);
    }
    // Writes UTF-16 units followed by a zero word, with no length in front. Empty text therefore
    // still takes two bytes.
    void string(const std::u16string& text)
    {
        for (char16_t c : text)
            u16(c);
        u16(0);
    }
    void name_or_ordinal(const NameOrOrdinal& value)
    {
        // The 0xFFFF word tells a reader that a number follows and not text. Class 0x0080, for
        // example, becomes the bytes FF FF 80 00.
        if (value.is_ordinal) {
            u16(0xFFFF);
            u16(value.ordinal);
        } else {
            string(value.name);
        }
    }
    // Pads with zeros up to a multiple of four, counted from the start of the template; a size of
    // 30 gets two bytes, a size of 32 none.
    void align4()
    {
        while (m_bytes.size() % 4)
            u8(0);
    }
    // Moves the buffer out without copying it, so this is the last call to make on a writer.
    std::vector<unsigned char> take() { return std::move(m_bytes); }

private:
    std::vector<unsigned char> m_bytes;
};

// One line of a menu. A pop-up is recognised by k_mf_popup in its flags and owns its children; a
// separator keeps all the defaults: no text, id 0, flags 0.
struct MenuItem {
    std::u16string text;
    uint16_t id = 0;
    uint16_t flags = 0;
    std::vector<MenuItem> children;
};

struct Control {
    // The id is kept in 32 bits because a DIALOGEX stores it that way. For a plain DIALOG,
    // control_id has already reduced it to 16 bits.
    uint32_t style = 0, ex_style = 0, help_id = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t id = 0;
    NameOrOrdinal class_id, text;
};

struct Dialog {
    bool extended = false;
    uint32_t style = 0, ex_style = 0, help_id = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    NameOrOrdinal menu, class_id;
    std::u16string caption;
    // Set by a FONT statement. By the time the dialog is written it agrees with the DS_SETFONT bit
    // in the style, and write_dialog tests that bit to decide whether the font fields follow.
    bool has_font = false;
    uint16_t point_size = 0, weight = 0;
    uint8_t italic = 0, charset = 1; // DEFAULT_CHARSET unless the script says otherwise
    std::u16string font_name;
    std::vector<Control> controls;
};

// The shorthand control statements and what each implies. Every control is also WS_CHILD
// and WS_VISIBLE.
struct ControlKind {
    const char* keyword;
    uint16_t class_ordinal;
    uint32_t default_style;
    // Tells the parser whether a quoted text and a comma stand before the id. Edit, list and combo
    // boxes have none, so their statements begin with the id.
    bool has_text;
};

constexpr ControlKind k_control_kinds[] = {
    { "PUSHBUTTON", 0x0080, 0x0000 | k_ws_tabstop, true },
    { "DEFPUSHBUTTON", 0x0080, 0x0001 | k_ws_tabstop, true },
    { "GROUPBOX", 0x0080, 0x0007, true },
    { "LTEXT", 0x0082, 0x0000 | k_ws_group, true },
    { "RTEXT", 0x0082, 0x0002 | k_ws_group, true },
    { "CTEXT", 0x0082, 0x0001 | k_ws_group, true },
    { "EDITTEXT", 0x0081, 0x0000 | k_ws_border | k_ws_tabstop, false },
    { "LISTBOX", 0x0083, 0x0001 | k_ws_border, false },
    { "COMBOBOX", 0x0085, 0x0001 | k_ws_tabstop, false },
};

// Words accepted after a resource type and then dropped: nothing of them reaches the output.
const char* const k_memory_options[] = {
    "PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE", "DISCARDABLE", "PURE", "IMPURE", "SHARED", "NONSHARED",
};

// Known resource types that are refused by name, so that the message can say "not supported" where
// an unknown word gets "expected a resource type".
const char* const k_unsupported_types[] = {
    "ACCELERATORS", "CURSOR", "DLGINCLUDE", "DLGINIT", "FONT", "HTML", "ICON", "MENUEX",
    "MESSAGETABLE", "PLUGPLAY", "RCDATA", "STRINGTABLE", "TEXTINCLUDE", "TOOLBAR", "VERSIONINFO", "VXD",
};

struct MenuOption {
    const char* keyword;
    uint16_t flag;
};

constexpr MenuOption k_menu_options[] = {
    { "GRAYED", 0x0001 }, { "INACTIVE", 0x0002 }, { "CHECKED", 0x0008 },
    { "MENUBARBREAK", 0x0020 }, { "MENUBREAK", 0x0040 }, { "HELP", 0x4000 },
};

// The predefined classes a CONTROL statement may name; they are stored as ordinals.
std::optional<uint16_t> predefined_class(const std::u16string& name)
{
    static const std::pair<const char*, uint16_t> k_classes[] = {
        { "button", 0x0080 }, { "edit", 0x0081 }, { "static", 0x0082 },
        { "listbox", 0x0083 }, { "scrollbar", 0x0084 }, { "combobox", 0x0085 },
    };
    std::string key;
    for (char16_t c : name) {
        // No predefined class name has a character beyond ASCII, so the search can stop here. It
        // also keeps the narrowing to char below from turning a wide character into a letter that
        // happens to match.
        if (c >= 0x80)
            return std::nullopt;
        key.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    for (const auto& [class_name, ordinal] : k_classes)
        if (key == class_name)
            return ordinal;
    return std::nullopt;
}

// Compares without regard to case, but uppercases just the script's text, so the keyword passed in
// must be written in capitals.
bool same_keyword(const std::string& text, const char* keyword)
{
    size_t i = 0;
    for (; i < text.size() && keyword[i]; ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != keyword[i])
            return false;
    // Both strings must end together. Without this test "MENUEX" would match "MENU" after four
    // letters, and "DIALOG" would match "DIALOGEX" after six.
    return i == text.size() && keyword[i] == '\0';
}

// A recursive-descent parser that reads the token list once from front to back. The methods share
// m_pos as their cursor: the keyword and punctuator tests move it on a match and leave it alone
// otherwise, so alternatives can be tried one after another. Errors leave by exception through
// fail, so no method returns a half-read result.
class Parser {
public:
    // Keeps references and copies nothing, so the preprocessed source and the read function must
    // outlive the parser.
    Parser(const Preprocessed& source, const ReadFile& read_file)
        : m_tokens(source.tokens), m_files(source.files), m_read_file(read_file)
    {
    }

    std::vector<Resource> run()
    {
        std::vector<Resource> resources;
        while (peek().kind != TokenKind::End) {
            if (keyword("LANGUAGE")) {
                // A LANGUAGE statement at the top level holds for the resources after it, until
                // the next one.
                m_language = language();
                continue;
            }
            resources.push_back(resource());
            const Resource& added = resources.back();
            for (size_t i = 0; i + 1 < resources.size(); ++i) {
                const Resource& r = resources[i];
                // The same id may appear again under another type or another language; only a
                // match in all four fields is a duplicate. Names were uppercased when read, so
                // "Logo" and "LOGO" collide here.
                if (r.type == added.type && r.id == added.id && r.name == added.name && r.language == added.language)
                    fail(m_resource_start, "a " + type_name(added.type) + " "
                                               + (added.name.empty() ? "with id " + std::to_string(added.id)
                                                                     : "named " + added.name)
                                               + " and this language is already defined");
            }
        }
        // The duplicate check has made the four sort keys unique together, so the resulting order
        // does not depend on the order in the script, even though std::sort is not stable.
        // Numbered resources have an empty name and come before named ones of their type.
        std::sort(resources.begin(), resources.end(), [](const Resource& a, const Resource& b) {
            return std::tie(a.type, a.name, a.id, a.language) < std::tie(b.type, b.name, b.id, b.language);
        });
        return resources;
    }

private:
    // --- Tokens -------------------------------------------------------------------------

    const Token& peek(size_t ahead = 0) const
    {
        // Looking past the end gives the last token again. The loops here rely on that token being
        // End, and on the list never being empty.
        return m_tokens[std::min(m_pos + ahead, m_tokens.size() - 1)];
    }

    const Token& next()
    {
        // The reference points into the token list and not at the cursor, so it stays valid after
        // the step. Callers use this to read a token, or to blame it in a message, after moving
        // past it.
        const Token& token = peek();
        if (m_pos + 1 < m_tokens.size())
            ++m_pos;
        return token;
    }

    [[noreturn]] void fail(const Token& at, const std::string& message) const
    {
        // A token carries its file as an index into m_files, so an error inside an included script
        // is reported under that script's own path.
        throw CompileError(m_files.at(at.file), at.line, message);
    }

    static bool is_keyword(const Token& token, const char* word)
    {
        return token.kind == TokenKind::Identifier && same_keyword(token.text, word);
    }

    bool keyword(const char* word)
    {
        if (!is_keyword(peek(), word))
            return false;
        next();
        return true;
    }

    bool punctuator(const char* text)
    {
        if (peek().kind != TokenKind::Punctuator || peek().text != text)
            return false;
        next();
        return true;
    }

    void expect_comma(const char* what)
    {
        if (!punctuator(","))
            fail(peek(), std::string("expected ',' before ") + what + " but found " + describe(peek()));
    }

    // Looks without consuming, as at_end does; the caller steps over the token itself. BEGIN and
    // "{" are interchangeable, and nothing requires the closing form to match the opening one.
    bool at_begin() const
    {
        return is_keyword(peek(), "BEGIN") || (peek().kind == TokenKind::Punctuator && peek().text == "{");
    }

    bool at_end() const
    {
        // The End token does not count as an end here, so a loop on this test must check for End
        // itself to report a missing END.
        return is_keyword(peek(), "END") || (peek().kind == TokenKind::Punctuator && peek().text == "}");
    }

    void expect_begin(const char* what)
    {
        if (!at_begin())
            fail(peek(), std::string("expected BEGIN of ") + what + " but found " + describe(peek()));
        next();
    }

    // --- Values -------------------------------------------------------------------------

    int64_t number(const char* what, int64_t low, int64_t high)
    {
        const Token& start = peek();
        // Catches a value that is plainly absent before evaluate sees it, so the message can name
        // what was expected, such as "expected width but found" and the token.
        if (start.kind == TokenKind::End || start.kind == TokenKind::String
            || (start.kind == TokenKind::Punctuator && start.text == ","))
            fail(start, std::string("expected ") + what + " but found " + describe(start));
        // evaluate moves m_pos past the expression it reads. The start reference keeps the first
        // token, so a range error points at the beginning of the value.
        const int64_t value = evaluate(m_tokens, m_pos, m_files, UnknownIdentifier::Error);
        if (value < low || value > high)
            fail(start, std::string(what) + " " + std::to_string(value) + " is out of range ("
                            + std::to_string(low) + " to " + std::to_string(high) + ")");
        return value;
    }

    int16_t coordinate(const char* what) { return static_cast<int16_t>(number(what, -32768, 32767)); }
    // Accepts both signed and unsigned spellings of a 32-bit value: -1 and 0xFFFFFFFF give the
    // same bits, as the conversion wraps modulo 2^32.
    uint32_t dword(const char* what) { return static_cast<uint32_t>(number(what, INT32_MIN, UINT32_MAX)); }

    std::u16string string(const char* what)
    {
        const Token& token = peek();
        if (token.kind != TokenKind::String)
            fail(token, std::string("expected ") + what + " in quotes but found " + describe(token));
        next();
        return token.string;
    }

    // A style: terms joined by '|', each of them set, or cleared when NOT stands before it.
    struct StyleTerm {
        // True when NOT stood before the term. The terms are kept as a list and not folded at
        // once, because their meaning depends on the default style they are later applied to.
        bool clear;
        uint32_t bits;
    };

    std::vector<StyleTerm> style_terms(const char* what)
    {
        std::vector<StyleTerm> terms;
        do {
            const bool clear = keyword("NOT");
            const Token& start = peek();
            if (start.kind == TokenKind::End || start.kind == TokenKind::String
                || (start.kind == TokenKind::Punctuator && start.text == ","))
                fail(start, std::string("expected ") + what + " but found " + describe(start));
            // The precedence argument makes evaluate stop before a '|', which this loop takes
            // itself. That is what lets NOT stand before any term and not just before the first.
            const int64_t value = evaluate(m_tokens, m_pos, m_files, UnknownIdentifier::Error,
                                           k_precedence_bitwise_or);
            if (value < INT32_MIN || value > UINT32_MAX)
                fail(start, std::string(what) + " does not fit in 32 bits");
            terms.push_back({ clear, static_cast<uint32_t>(value) });
        } while (punctuator("|"));
        return terms;
    }

    // Works from left to right, so a later term wins over an earlier one. An EDITTEXT starts at
    // 0x50810000; "NOT WS_BORDER" clears 0x00800000 and leaves 0x50010000.
    static uint32_t apply(uint32_t style, const std::vector<StyleTerm>& terms)
    {
        for (const StyleTerm& term : terms)
            style = term.clear ? style & ~term.bits : style | term.bits;
        return style;
    }

    uint16_t language()
    {
        const int64_t primary = number("primary language", 0, 0x3FF);
        expect_comma("the sublanguage");
        const int64_t sub = number("sublanguage", 0, 0x3F);
        // Packs a Windows LANGID: the primary language in the low ten bits, the sublanguage in the
        // six above. Primary 9 with sublanguage 1 gives 0x0409, and the two range checks guarantee
        // that the result fits in 16 bits.
        return static_cast<uint16_t>(sub << 10 | primary);
    }

    void skip_memory_options()
    {
        // Goes over the list again until a pass finds nothing, so the order in the script does not
        // matter. For "PURE PRELOAD" the first pass takes PURE, the second PRELOAD, and the third
        // ends the loop.
        for (bool found = true; found;) {
            found = false;
            for (const char* option : k_memory_options)
                if (keyword(option))
                    found = true;
        }
    }

    // --- Resources ----------------------------------------------------------------------

    static std::string type_name(unsigned short type)
    {
        return type == k_rt_bitmap ? "bitmap" : type == k_rt_menu ? "menu" : "dialog";
    }

    // A resource's name: a number, or a word or quoted string that the program looks up by
    // name, case ignored, as FindResource does.
    void resource_name(Resource& resource)
    {
        const Token& name = peek();
        // A STRINGTABLE starts with its type, so without this test the word would be taken as a
        // resource name and the error would fall on the token after it.
        if (is_keyword(name, "STRINGTABLE")) // the one resource written without a name
            fail(name, "resource type STRINGTABLE is not supported");
        if (name.kind == TokenKind::String || name.kind == TokenKind::Identifier) {
            std::u16string text = name.kind == TokenKind::String
                ? name.string
                : std::u16string(name.text.begin(), name.text.end());
            if (text.empty())
                fail(name, "a resource name must not be empty");
            for (char16_t c : text) {
                int byte = cp1252_from_utf16(c);
                if (byte <= 0)
                    fail(name, "resource name " + describe(name) + " has a character outside code page 1252");
                // Folds a to z to capitals by subtracting 32, so 0x61 becomes 0x41. The duplicate
                // check and the final sort then compare stored names directly.
                if (byte >= 'a' && byte <= 'z')
                    byte -= 'a' - 'A';
                resource.name.push_back(static_cast<char>(byte));
            }
            next();
            return;
        }
        // Zero is excluded because a Resource with id 0 is one that has a name.
        resource.id = static_cast<uint16_t>(number("resource id", 1, 65535));
    }

    Resource resource()
    {
        // Kept as a member because some errors show up only after the whole resource has been
        // read, such as a duplicate or a missing FONT, and should still point at its first line.
        m_resource_start = peek();
        Resource resource {};
        resource_name(resource);
        // Starts from the language in force. The menu and dialog parsers get this field by
        // reference, so a LANGUAGE statement inside a resource changes that resource alone and
        // leaves m_language as it was.
        resource.language = m_language;

        const Token& type = peek();
        if (keyword("MENU")) {
            resource.type = k_rt_menu;
            resource.data = menu(resource.language);
        } else if (keyword("DIALOG")) {
            resource.type = k_rt_dialog;
            resource.data = dialog(false, resource.language);
        } else if (keyword("DIALOGEX")) {
            resource.type = k_rt_dialog;
            resource.data = dialog(true, resource.language);
        } else if (keyword("BITMAP")) {
            resource.type = k_rt_bitmap;
            resource.data = bitmap();
        } else {
            for (const char* unsupported : k_unsupported_types)
                if (is_keyword(type, unsupported))
                    fail(type, "resource type " + type.text + " is not supported");
            // fail does not return, so a resource that reaches the return below has had its type
            // and data set by one of the branches.
            fail(type, "expected a resource type (BITMAP, MENU, DIALOG or DIALOGEX) but found " + describe(type));
        }
        return resource;
    }

    // --- Bitmaps ------------------------------------------------------------------------

    // A bitmap resource holds its file without the 14-byte file header: the info header,
    // the colour table and the pixels, as CF_DIB does.
    std::vector<unsigned char> bitmap()
    {
        skip_memory_options();
        const Token& token = peek();
        if (token.kind != TokenKind::String)
            fail(token, "expected the bitmap's file name in quotes but found " + describe(token));
        next();
        std::string name;
        for (char16_t c : token.string) {
            int byte = cp1252_from_utf16(c);
            if (byte <= 0)
                fail(token, "bitmap file name " + token.text + " has a character outside code page 1252");
            name.push_back(static_cast<char>(byte));
        }
        // A relative name is resolved against the directory of the script that holds the
        // statement, which for an included script may differ from that of the main one.
        std::filesystem::path path(name);
        if (path.is_relative())
            path = std::filesystem::path(m_files.at(token.file)).parent_path() / path;
        std::string contents;
        if (!m_read_file(path.string(), contents))
            fail(token, "cannot read bitmap file " + path.string());
        constexpr size_t k_file_header = 14, k_core_header = 12, k_max_bytes = 64u << 20;
        if (contents.size() > k_max_bytes)
            fail(token, "bitmap file " + path.string() + " is larger than 64 MB");
        // Guarantees at least 26 bytes, which makes the reads of bytes 14 to 17 valid and keeps
        // the subtraction in the header check below from going under zero.
        if (contents.size() < k_file_header + k_core_header || contents[0] != 'B' || contents[1] != 'M')
            fail(token, "bitmap file " + path.string() + " is not a BMP file");
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(contents.data());
        // The info header's first field is its own size, stored low byte first. The top byte is
        // widened to unsigned before the shift, since 0x80 << 24 does not fit in a signed int.
        uint32_t header_size = bytes[14] | bytes[15] << 8 | bytes[16] << 16 | uint32_t { bytes[17] } << 24;
        if (header_size < k_core_header || header_size > contents.size() - k_file_header)
            fail(token, "bitmap file " + path.string() + " has a broken header");
        return std::vector<unsigned char>(contents.begin() + k_file_header, contents.end());
    }

    // Statements that may stand between a resource's header and its BEGIN.
    bool common_statement(uint16_t& language)
    {
        if (keyword("LANGUAGE")) {
            language = this->language();
            return true;
        }
        if (keyword("CHARACTERISTICS") || keyword("VERSION")) {
            // The value is checked and then dropped: CHARACTERISTICS and VERSION have no effect on
            // the output.
            dword("value");
            return true;
        }
        return false;
    }

    // --- Menus --------------------------------------------------------------------------

    std::vector<unsigned char> menu(uint16_t& language)
    {
        skip_memory_options();
        while (common_statement(language)) {
        }
        // Remembered so that a menu that is never closed is reported at its BEGIN and not at the
        // end of the script.
        const Token& begin = peek();
        expect_begin("the menu");
        std::vector<MenuItem> items = menu_items(1, begin);
        Writer writer;
        writer.u16(0); // version
        writer.u16(0); // offset of the items after the header
        write_menu_items(writer, items);
        return writer.take();
    }

    // Reads the items up to and including the matching END, calling itself for each pop-up. The
    // outermost level has depth 1, so 32 levels are accepted and a 33rd is refused.
    std::vector<MenuItem> menu_items(int depth, const Token& begin)
    {
        if (depth > k_max_menu_depth)
            fail(begin, "menus are nested too deeply");
        std::vector<MenuItem> items;
        while (!at_end()) {
            const Token& statement = peek();
            MenuItem item;
            if (keyword("MENUITEM")) {
                // A separator is an item without text or id, as the template format has it.
                if (!keyword("SEPARATOR")) {
                    item.text = string("the item's text");
                    expect_comma("the item's id");
                    // Negative ids are stored as their 16-bit pattern: -1 becomes 0xFFFF.
                    item.id = static_cast<uint16_t>(number("menu item id", -32768, 65535));
                    item.flags = menu_options();
                }
            } else if (keyword("POPUP")) {
                item.text = string("the pop-up's text");
                // A pop-up takes no id in the script, and write_menu_items leaves the field out of
                // the template as well.
                item.flags = menu_options() | k_mf_popup;
                const Token& inner = peek();
                expect_begin("the pop-up");
                item.children = menu_items(depth + 1, inner);
            } else if (statement.kind == TokenKind::End) {
                fail(begin, "BEGIN without END");
            } else {
                fail(statement, "expected MENUITEM, POPUP or END but found " + describe(statement));
            }
            items.push_back(std::move(item));
        }
        // An empty level could not be written, since it would have no item to carry the end mark.
        if (items.empty())
            fail(peek(), "a menu or pop-up needs at least one item");
        next(); // END
        return items;
    }

    // Collects options with or without commas between them, so ", GRAYED, CHECKED" and "GRAYED
    // CHECKED" both give 0x0009. A word that is no option ends the list, but after a comma it is
    // an error.
    uint16_t menu_options()
    {
        uint16_t flags = 0;
        for (;;) {
            const bool comma = peek().kind == TokenKind::Punctuator && peek().text == ",";
            // Looks past the comma without taking it, so that nothing is consumed until an option
            // is known to follow.
            const Token& candidate = peek(comma ? 1 : 0);
            const MenuOption* found = nullptr;
            for (const MenuOption& option : k_menu_options)
                if (is_keyword(candidate, option.keyword))
                    found = &option;
            if (!found) {
                if (comma)
                    fail(candidate, "expected a menu option but found " + describe(candidate));
                return flags;
            }
            if (comma)
                next();
            next();
            flags |= found->flag;
        }
    }

    static void write_menu_items(Writer& writer, const std::vector<MenuItem>& items)
    {
        for (size_t i = 0; i < items.size(); ++i) {
            const MenuItem& item = items[i];
            // The end mark depends on the position and is added here, not while parsing. A pop-up
            // that comes last in its level has at least 0x0010 | 0x0080 = 0x0090.
            writer.u16(item.flags | (i + 1 == items.size() ? k_mf_end : 0));
            // An item with an id has flags, id and text; a pop-up has flags and text, with its
            // children directly after it. A reader tells the two layouts apart by the pop-up flag.
            if (!(item.flags & k_mf_popup))
                writer.u16(item.id);
            writer.string(item.text);
            if (item.flags & k_mf_popup)
                write_menu_items(writer, item.children);
        }
    }

    // --- Dialogs ------------------------------------------------------------------------

    std::vector<unsigned char> dialog(bool extended, uint16_t& language)
    {
        Dialog d;
        d.extended = extended;
        skip_memory_options();
        d.x = coordinate("x");
        expect_comma("y");
        d.y = coordinate("y");
        expect_comma("the width");
        d.cx = coordinate("width");
        expect_comma("the height");
        d.cy = coordinate("height");
        if (extended && punctuator(","))
            d.help_id = dword("help id");

        bool has_style = false;
        bool has_caption = false;
        // The statements may come in any order, and a repeated STYLE replaces the earlier one. At
        // the end of the script no branch matches and the last one fails, so the loop cannot run
        // on.
        while (!at_begin()) {
            const Token& statement = peek();
            if (common_statement(language))
                continue;
            if (keyword("STYLE")) {
                // Starting from zero, a NOT term can only take back bits that an earlier term of
                // the same statement has set.
                d.style = apply(0, style_terms("style"));
                has_style = true;
            } else if (keyword("EXSTYLE")) {
                d.ex_style = apply(0, style_terms("extended style"));
            } else if (keyword("CAPTION")) {
                d.caption = string("the caption");
                has_caption = true;
            } else if (keyword("FONT")) {
                font(d);
            } else if (keyword("CLASS")) {
                d.class_id = name_or_ordinal("the class");
            } else if (keyword("MENU")) {
                if (peek().kind == TokenKind::String || peek().kind == TokenKind::Identifier)
                    fail(peek(), "the dialog's menu must be a number; named resources are not supported");
                d.menu.is_ordinal = true;
                // Zero is refused because no menu is expressed by leaving the statement out.
                d.menu.ordinal = static_cast<uint16_t>(number("menu id", 1, 65535));
            } else {
                fail(statement, "expected BEGIN or a dialog statement but found " + describe(statement));
            }
        }
        const Token& begin = next();

        // Without STYLE a dialog gets the default pop-up style; a STYLE statement is taken
        // exactly, so what the script says is what the dialog gets.
        if (!has_style)
            d.style = k_ws_popup | k_ws_border | k_ws_sysmenu | (has_caption ? k_ws_caption : 0);
        // Brings the style bit into line with the font fields. A reader expects a font after the
        // caption exactly when the bit is set, so a mismatch would make it misread everything that
        // follows.
        if (d.has_font)
            d.style |= k_ds_setfont;
        else if (d.style & k_ds_setfont)
            fail(m_resource_start, "the dialog's style has DS_SETFONT but there is no FONT statement");

        while (!at_end()) {
            if (peek().kind == TokenKind::End)
                fail(begin, "BEGIN without END");
            // The template counts its controls in 16 bits. The test comes before the push, so the
            // 65535th control is accepted and the next one refused.
            if (d.controls.size() == 0xFFFF)
                fail(peek(), "a dialog holds at most 65535 controls");
            d.controls.push_back(control(extended));
        }
        next(); // END
        return write_dialog(d);
    }

    void font(Dialog& d)
    {
        // Reads the size and typeface, then up to three optional values that only the extended
        // template has room for. Those left out keep the defaults of Dialog: weight 0, not italic,
        // character set 1.
        d.has_font = true;
        d.point_size = static_cast<uint16_t>(number("point size", 0, 65535));
        expect_comma("the typeface");
        d.font_name = string("the typeface");
        if (peek().kind != TokenKind::Punctuator || peek().text != ",")
            return;
        if (!d.extended)
            fail(peek(), "a FONT's weight, italic flag and character set need DIALOGEX");
        next();
        d.weight = static_cast<uint16_t>(number("font weight", 0, 65535));
        if (punctuator(","))
            d.italic = static_cast<uint8_t>(number("italic flag", 0, 255));
        if (punctuator(","))
            d.charset = static_cast<uint8_t>(number("character set", 0, 255));
    }

    NameOrOrdinal name_or_ordinal(const char* what)
    {
        NameOrOrdinal value;
        if (peek().kind == TokenKind::String) {
            value.name = string(what);
            if (value.name.empty())
                fail(peek(), std::string(what) + " must not be empty");
            return value;
        }
        // An ordinal starts at 1, and an empty name is refused above, so a value that was given
        // can be told from one that was left out.
        value.is_ordinal = true;
        value.ordinal = static_cast<uint16_t>(number(what, 1, 65535));
        return value;
    }

    // Reads one statement in either of two forms. CONTROL spells out class and style before the
    // rectangle; a shorthand keyword takes both from k_control_kinds and allows a style after the
    // rectangle.
    Control control(bool extended)
    {
        const Token& statement = peek();
        Control c;
        if (keyword("CONTROL")) {
            if (peek().kind == TokenKind::String) {
                c.text.name = string("the control's text");
            } else {
                c.text.is_ordinal = true;
                c.text.ordinal = static_cast<uint16_t>(number("the control's text", 0, 65535));
            }
            expect_comma("the control's id");
            c.id = control_id(extended);
            expect_comma("the control's class");
            c.class_id = control_class();
            expect_comma("the control's style");
            // The two default bits make 0x50000000, and the script's terms are applied on top, so
            // "NOT WS_VISIBLE" gives a hidden control with 0x40000000.
            c.style = apply(k_ws_child | k_ws_visible, style_terms("the control's style"));
            control_rectangle(c);
            control_tail(c, extended);
            return c;
        }
        for (const ControlKind& kind : k_control_kinds) {
            if (!keyword(kind.keyword))
                continue;
            if (kind.has_text) {
                c.text.name = string("the control's text");
                expect_comma("the control's id");
            }
            c.id = control_id(extended);
            c.class_id.is_ordinal = true;
            c.class_id.ordinal = kind.class_ordinal;
            c.style = k_ws_child | k_ws_visible | kind.default_style;
            control_rectangle(c);
            if (punctuator(",")) {
                std::vector<StyleTerm> terms = style_terms("the control's style");
                // A combo box's type is one value in the low bits, not flags: naming one
                // replaces the CBS_SIMPLE it would otherwise have.
                if (kind.class_ordinal == 0x0085
                    && std::any_of(terms.begin(), terms.end(), [](const StyleTerm& t) {
                           // A cleared term does not count as naming a type. With "CBS_DROPDOWN"
                           // (2) the default 1 has to go first, as 1 | 2 would give 3, which is
                           // CBS_DROPDOWNLIST.
                           return !t.clear && (t.bits & k_cbs_type_mask);
                       }))
                    c.style &= ~k_cbs_type_mask;
                c.style = apply(c.style, terms);
                control_tail(c, extended);
            }
            return c;
        }
        if (statement.kind == TokenKind::End)
            fail(statement, "BEGIN without END");
        fail(statement, "expected a control statement or END but found " + describe(statement));
    }

    uint32_t control_id(bool extended)
    {
        if (extended)
            return dword("control id");
        // The script's usual -1 for a static control becomes 0xFFFF here, while in a DIALOGEX it
        // becomes 0xFFFFFFFF.
        return static_cast<uint16_t>(number("control id", -32768, 65535));
    }

    NameOrOrdinal control_class()
    {
        NameOrOrdinal value;
        const Token& token = peek();
        std::u16string name;
        if (token.kind == TokenKind::String) {
            name = string("the class");
        } else if (token.kind == TokenKind::Identifier) {
            // The predefined classes may also stand unquoted.
            for (char c : token.text)
                name.push_back(static_cast<char16_t>(c));
            // An unquoted word is accepted only when it names a predefined class; a class
            // registered by the program has to be quoted.
            if (!predefined_class(name))
                fail(token, "unknown identifier '" + token.text + "'");
            next();
        } else {
            value.is_ordinal = true;
            value.ordinal = static_cast<uint16_t>(number("class", 1, 65535));
            return value;
        }
        if (name.empty())
            fail(token, "the control's class must not be empty");
        // Quoted names pass through here too, so "Button" and BUTTON both end up as ordinal
        // 0x0080.
        if (auto ordinal = predefined_class(name)) {
            value.is_ordinal = true;
            value.ordinal = *ordinal;
        } else {
            value.name = name;
        }
        return value;
    }

    void control_rectangle(Control& c)
    {
        expect_comma("x");
        c.x = coordinate("x");
        expect_comma("y");
        c.y = coordinate("y");
        expect_comma("the width");
        c.cx = coordinate("width");
        expect_comma("the height");
        c.cy = coordinate("height");
    }

    // The optional extended style and, in a DIALOGEX, help id that end a control statement.
    void control_tail(Control& c, bool extended)
    {
        if (!punctuator(","))
            return;
        // The extended style has no default bits, so it starts from zero. The help id can be given
        // only after it, because the values are told apart by position.
        c.ex_style = apply(0, style_terms("the control's extended style"));
        if (punctuator(",")) {
            if (!extended)
                fail(peek(), "a control's help id needs DIALOGEX");
            c.help_id = dword("help id");
        }
    }

    // Lays the dialog out in the order Windows reads it, with no padding except before each
    // control. The two formats differ in their header, in the order of the style fields and in the
    // width of a control's id.
    static std::vector<unsigned char> write_dialog(const Dialog& d)
    {
        Writer w;
        if (d.extended) {
            w.u16(1);      // version
            w.u16(0xFFFF); // marks the extended format
            w.u32(d.help_id);
            w.u32(d.ex_style);
            w.u32(d.style);
        } else {
            w.u32(d.style);
            w.u32(d.ex_style);
        }
        w.u16(static_cast<unsigned>(d.controls.size()));
        for (int16_t v : { d.x, d.y, d.cx, d.cy })
            w.u16(static_cast<uint16_t>(v));
        w.name_or_ordinal(d.menu);
        w.name_or_ordinal(d.class_id);
        w.string(d.caption);
        if (d.style & k_ds_setfont) {
            w.u16(d.point_size);
            if (d.extended) {
                w.u16(d.weight);
                w.u8(d.italic);
                w.u8(d.charset);
            }
            w.string(d.font_name);
        }
        for (const Control& c : d.controls) {
            // Every control must start on a multiple of four. A plain dialog without menu, class
            // or font and with the caption "Hey" takes 18 + 2 + 2 + 8 = 30 bytes, so two zeros
            // come before its first control.
            w.align4();
            if (d.extended) {
                w.u32(c.help_id);
                w.u32(c.ex_style);
                w.u32(c.style);
            } else {
                w.u32(c.style);
                w.u32(c.ex_style);
            }
            for (int16_t v : { c.x, c.y, c.cx, c.cy })
                w.u16(static_cast<uint16_t>(v));
            if (d.extended)
                w.u32(c.id);
            else
                w.u16(c.id);
            // The order matters: the class comes before the text, although in the script the text
            // stands first.
            w.name_or_ordinal(c.class_id);
            w.name_or_ordinal(c.text);
            w.u16(0); // no creation data
        }
        return w.take();
    }

    const std::vector<Token>& m_tokens;
    const std::vector<std::string>& m_files;
    const ReadFile& m_read_file;
    size_t m_pos = 0;
    // Zero, the neutral language, applies until the script has a LANGUAGE statement.
    uint16_t m_language = 0;
    Token m_resource_start;
};

}

// Reads a whole file and leaves contents untouched on failure. An empty file counts as success and
// gives an empty string.
bool read_file_from_disk(const std::string& path, std::string& contents)
{
    std::error_code error;
    // This overload reports trouble through the error code and does not throw. Testing for a
    // regular file also turns away directories, which some platforms let a stream open.
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    // Binary mode keeps line-end translation from altering the bytes of a bitmap.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad())
        return false;
    contents = buffer.str();
    return true;
}

// Runs preprocessing and parsing as one step. On success out holds the sorted resources and error
// is left alone; on failure out is empty and error has the file, line and message. Exceptions
// other than CompileError, such as running out of memory, pass on to the caller.
bool compile_rc(const std::string& path, const ReadFile& read_file, std::vector<Resource>& out, Error& error)
{
    out.clear();
    try {
        // Must stay alive while the parser runs, because the parser refers to its token and file
        // lists.
        Preprocessed source = preprocess(path, read_file);
        Parser parser(source, read_file);
        out = parser.run();
        return true;
    } catch (const CompileError& e) {
        error = Error { e.file, e.line, e.what() };
        out.clear();
        return false;
    }
}

}
