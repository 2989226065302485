/*
 * Feeds menu and dialog templates to the two parsers, which turn raw bytes into vectors of items
 * or a DialogTemplate and return whether the bytes were well formed. The program's linked
 * templates are parsed first, whole and cut at every shorter length. Handwritten byte arrays then
 * pin down single fields, and a table of broken ones must be refused. Buffers are sized exactly
 * where truncation matters, so that a memory checker can notice a read past the end.
 */
#include "user32/templates.h"
#include "w32/resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using Bytes = std::vector<unsigned char>;

// The templates the resource compiler made for the program, as the program is linked.
TEST(ProgramTemplates, EachParsesWholeAndNoTruncationOfItDoes)
{
    // Without a fixed count an empty table would let the loops below pass without testing
    // anything.
    ASSERT_EQ(w32::g_resource_table.count, 3u);
    for (unsigned i = 0; i < w32::g_resource_table.count; ++i) {
        const w32::ResourceEntry& entry = w32::g_resource_table.entries[i];
        SCOPED_TRACE(testing::Message() << "resource " << entry.type << "/" << entry.id);
        // A copy of exactly the prefix, so a read past its end is a read past the buffer.
        for (unsigned size = 0; size <= entry.size; ++size) {
            Bytes prefix(entry.data, entry.data + size);
            bool ok;
            if (entry.type == w32::k_resource_type_menu) {
                std::vector<user32::MenuItemTemplate> menu;
                ok = user32::parse_menu_template(prefix.data(), prefix.size(), menu);
                // The output has to agree with the result: a failure part of the way through must
                // not leave the items read so far in it.
                EXPECT_EQ(menu.empty(), !ok);
            } else {
                user32::DialogTemplate dialog;
                ok = user32::parse_dialog_template(prefix.data(), prefix.size(), dialog);
                EXPECT_EQ(dialog.items.empty(), !ok);
            }
            // Only the full length may parse, so a template that lost even its last byte is
            // refused.
            EXPECT_EQ(ok, size == entry.size) << "size " << size << " of " << entry.size;
        }
    }
}

TEST(ProgramTemplates, ModeDialogReadsBackItsControls)
{
    const w32::ResourceEntry* entry = w32::find_resource(w32::k_resource_type_dialog, 103, 0x040F);
    ASSERT_NE(entry, nullptr);
    user32::DialogTemplate dialog;
    ASSERT_TRUE(user32::parse_dialog_template(entry->data, entry->size, dialog));
    EXPECT_EQ(dialog.caption, u"Veldu Upplausn");
    ASSERT_EQ(dialog.items.size(), 2u);
    // Control class names come back as narrow strings, while captions and texts stay UTF-16.
    EXPECT_EQ(dialog.items[0].class_name, "Button");
    EXPECT_EQ(dialog.items[0].text, u"OK");
    EXPECT_EQ(dialog.items[1].class_name, "ListBox");
    EXPECT_EQ(dialog.items[1].id, 1001u);
}

// The item's fields hold different values where it matters, so a field read at the wrong offset or
// width shows up. Multi-byte values are little-endian: the style bytes 40 00 C0 80 read as
// 0x80C00040.
TEST(DialogTemplate, ReadsEveryFieldOfTheExtendedFormat)
{
    // DS_SETFONT (0x40) in the style is what makes the font fields follow the caption. Without
    // that bit the item would be looked for right after the caption.
    const Bytes data = {
        0x01, 0x00, 0xFF, 0xFF,             // DLGTEMPLATEEX
        0x09, 0x00, 0x00, 0x00,             // help id
        0x00, 0x01, 0x00, 0x00,             // WS_EX_WINDOWEDGE
        0x40, 0x00, 0xC0, 0x80,             // WS_POPUP | WS_CAPTION | DS_SETFONT
        0x01, 0x00,                         // one item
        0xFB, 0xFF, 0x02, 0x00, 0x64, 0x00, 0x32, 0x00, // x -5, y 2, 100 x 50
        0xFF, 0xFF, 0x66, 0x00,             // menu 102 by ordinal
        'K', 0, 0, 0,                       // class "K"
        'C', 0, 'a', 0, 'p', 0, 0, 0,       // caption
        0x0A, 0x00, 0x90, 0x01, 0x01, 0x00, // 10 point, weight 400, italic, charset 0
        'F', 0, 0, 0,                       // typeface "F"; the item starts at 52, already aligned
        0x00, 0x00, 0x00, 0x00,             // help id
        0x00, 0x00, 0x00, 0x00,             // extended style
        0x00, 0x00, 0x00, 0x50,             // WS_CHILD | WS_VISIBLE
        0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00,
        0x70, 0x11, 0x01, 0x00,             // id 70000
        'M', 0, 'y', 0, 0xE9, 0, 0, 0,      // class "My\u00E9"
        0xFF, 0xFF, 0x64, 0x00,             // text: ordinal 100
        0x03, 0x00, 0xAA, 0xBB, 0xCC,       // three bytes of creation data
    };
    user32::DialogTemplate d;
    ASSERT_TRUE(user32::parse_dialog_template(data.data(), data.size(), d));
    EXPECT_TRUE(d.extended);
    EXPECT_EQ(d.style, 0x80C00040u);
    EXPECT_EQ(d.ex_style, 0x100u);
    // The coordinates are signed 16-bit words: 0xFFFB is -5, not 65531.
    EXPECT_EQ(d.x, -5);
    EXPECT_EQ(d.cx, 100);
    // A menu given by ordinal is returned as text, a "#" and the decimal number, so one string
    // field serves both forms.
    EXPECT_EQ(d.menu, u"#102");
    EXPECT_EQ(d.class_name, u"K");
    EXPECT_EQ(d.caption, u"Cap");
    EXPECT_EQ(d.point_size, 10);
    EXPECT_EQ(d.weight, 400);
    EXPECT_TRUE(d.italic);
    EXPECT_EQ(d.font_name, u"F");
    ASSERT_EQ(d.items.size(), 1u);
    const user32::DialogItemTemplate& item = d.items[0];
    EXPECT_EQ(item.style, 0x50000000u);
    EXPECT_EQ(item.cy, 4);
    // 70000 is 0x11170 and does not fit in 16 bits, so this fails if the id is read as a word, as
    // in the standard format.
    EXPECT_EQ(item.id, 70000u);
    // The ordinal stays 0 because the class was given by name.
    EXPECT_EQ(item.class_ordinal, 0);
    // The UTF-16 unit 0x00E9 becomes the single byte 0xE9.
    EXPECT_EQ(item.class_name, "My\xE9");
    EXPECT_TRUE(item.text_is_ordinal);
    EXPECT_EQ(item.text_ordinal, 100);
    // In the extended format the size word counts only the bytes after it: 3 means AA, BB and CC.
    EXPECT_EQ(item.creation_data, (Bytes { 0xAA, 0xBB, 0xCC }));
}

// The smallest DLGTEMPLATE with one button whose creation data field is the given bytes.
Bytes dialog_with_creation_data(const Bytes& creation)
{
    // The header takes 24 bytes and the item's fixed fields 18 more, which puts the class marker
    // at 42, the class ordinal at 44 and the creation data at 48. The malformed cases patch these
    // offsets directly, so a change of layout here must be carried over to them.
    Bytes data = {
        0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, // WS_POPUP, one item
        0, 0, 0, 0, 10, 0, 10, 0,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                         // no menu, class or caption
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,             // item at 24: style, ex style
        0, 0, 0, 0, 5, 0, 5, 0, 0x07, 0x00,                         // rectangle, id 7
        0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00,                         // button, no text
    };
    for (unsigned char byte : creation)
        data.push_back(byte);
    return data;
}

TEST(DialogTemplate, CreationDataOfTheStandardFormatCountsItsSizeWord)
{
    user32::DialogTemplate d;
    // The size word 4 includes its own two bytes, which leaves 4 - 2 = 2 bytes of data.
    const Bytes data = dialog_with_creation_data({ 0x04, 0x00, 0x11, 0x22 });
    ASSERT_TRUE(user32::parse_dialog_template(data.data(), data.size(), d));
    EXPECT_FALSE(d.extended);
    ASSERT_EQ(d.items.size(), 1u);
    EXPECT_EQ(d.items[0].class_name, "Button");
    EXPECT_EQ(d.items[0].id, 7u);
    EXPECT_EQ(d.items[0].creation_data, (Bytes { 0x11, 0x22 }));
}

// A pop-up (0x10) has no id word, so its text follows the flags at once and its children follow
// the text. The end flag (0x80) closes the list the item is in: "c" ends B's list and "B" was
// already the last of A's, so the separator after "c" belongs to the top level again.
TEST(MenuTemplate, ReadsNestedPopupsAndSeparators)
{
    const Bytes data = {
        0x00, 0x00, 0x02, 0x00, 0xEE, 0xEE, // header with two bytes to skip
        0x10, 0x00, 'A', 0, 0, 0,           // pop-up "A"
        0x90, 0x00, 'B', 0, 0, 0,           //   last: pop-up "B"
        0x89, 0x00, 0x05, 0x00, 'c', 0, 0, 0, //     last: checked, grayed "c", 5
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // separator
        0x80, 0x00, 0x06, 0x00, 'd', 0, 0, 0, // last: "d", 6
    };
    std::vector<user32::MenuItemTemplate> menu;
    ASSERT_TRUE(user32::parse_menu_template(data.data(), data.size(), menu));
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[0].text, u"A");
    EXPECT_EQ(menu[0].flags, 0x10u);
    ASSERT_EQ(menu[0].children.size(), 1u);
    EXPECT_EQ(menu[0].children[0].text, u"B");
    EXPECT_EQ(menu[0].children[0].flags, 0x10u); // MF_END is not kept
    ASSERT_EQ(menu[0].children[0].children.size(), 1u);
    // 0x89 without the end flag 0x80 leaves 0x09, checked and grayed.
    EXPECT_EQ(menu[0].children[0].children[0].flags, 0x09u);
    EXPECT_EQ(menu[0].children[0].children[0].id, 5u);
    EXPECT_EQ(menu[1].text, u"");
    EXPECT_EQ(menu[1].id, 0u);
    EXPECT_EQ(menu[1].flags, 0u);
    EXPECT_EQ(menu[2].text, u"d");
    EXPECT_EQ(menu[2].id, 6u);
}

// Builds a chain of pop-ups, each the last and only item of its list, around one plain item with
// id 1. Each level costs four bytes, a flags word and an empty text, so a small template can ask
// for very deep nesting.
Bytes nested_menu(int depth)
{
    Bytes data = { 0x00, 0x00, 0x00, 0x00 };
    for (int i = 0; i < depth; ++i)
        data.insert(data.end(), { 0x90, 0x00, 0x00, 0x00 }); // last pop-up, no text
    data.insert(data.end(), { 0x80, 0x00, 0x01, 0x00, 0x00, 0x00 });
    return data;
}

// Eight levels must work and 100000 must not; the exact limit between them is left open.
TEST(MenuTemplate, NestingIsCapped)
{
    std::vector<user32::MenuItemTemplate> menu;
    const Bytes shallow = nested_menu(8);
    EXPECT_TRUE(user32::parse_menu_template(shallow.data(), shallow.size(), menu));
    const Bytes deep = nested_menu(100000);
    EXPECT_FALSE(user32::parse_menu_template(deep.data(), deep.size(), menu));
    // The vector still held the shallow menu before the second call, so this also shows that a
    // failed parse clears old contents.
    EXPECT_TRUE(menu.empty());
}

// The menu flag chooses which of the two parsers gets the bytes.
struct MalformedCase {
    const char* name;
    bool menu;
    Bytes data;
};

void PrintTo(const MalformedCase& c, std::ostream* out) { *out << c.name; }

class Malformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(Malformed, IsRefused)
{
    const MalformedCase& c = GetParam();
    // Exactly sized, so a read past the end is one past the allocation.
    std::unique_ptr<unsigned char[]> data(new unsigned char[c.data.size()]);
    // The vector's own buffer may have spare capacity, which would hide a short overrun; this copy
    // has none.
    std::memcpy(data.get(), c.data.data(), c.data.size());
    if (c.menu) {
        std::vector<user32::MenuItemTemplate> menu;
        EXPECT_FALSE(user32::parse_menu_template(data.get(), c.data.size(), menu));
    } else {
        user32::DialogTemplate dialog;
        EXPECT_FALSE(user32::parse_dialog_template(data.get(), c.data.size(), dialog));
    }
}

// Most rows break a single rule. menu_offset_past_end skips 64 bytes in a template of 10.
// menu_empty_popup ends where the first child should start. dialog_font_missing sets DS_SETFONT
// but stops after the caption. A size word of 1 would leave 1 - 2 = -1 bytes of creation data, and
// one of 8 promises 6 more bytes where a single one follows.
INSTANTIATE_TEST_SUITE_P(Templates, Malformed, testing::Values(
    MalformedCase { "menu_extended_version", true, { 0x01, 0x00, 0x04, 0x00, 0, 0, 0, 0, 0x80, 0x00, 0x01, 0x00, 0, 0 } },
    MalformedCase { "menu_offset_past_end", true, { 0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0x01, 0x00, 0, 0 } },
    MalformedCase { "menu_without_end", true, { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 'a', 0, 0, 0 } },
    MalformedCase { "menu_text_unterminated", true, { 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x01, 0x00, 'a', 0 } },
    MalformedCase { "menu_empty_popup", true, { 0x00, 0x00, 0x00, 0x00, 0x90, 0x00, 'a', 0, 0, 0 } },
    MalformedCase { "dialog_header_only", false, { 0x00, 0x00, 0x00, 0x80, 0x00, 0x00 } },
    MalformedCase { "dialog_missing_item", false, [] {
        Bytes d = dialog_with_creation_data({ 0x00, 0x00 });
        d.resize(24); // the header says one item, but the template ends before it
        return d;
    }() },
    MalformedCase { "dialog_caption_unterminated", false, { 0x00, 0x00, 0x00, 0x80, 0, 0, 0, 0, 0, 0,
                                                            0, 0, 0, 0, 10, 0, 10, 0, 0, 0, 0, 0, 'a', 0 } },
    MalformedCase { "dialog_font_missing", false, { 0x40, 0x00, 0x00, 0x80, 0, 0, 0, 0, 0, 0,
                                                    0, 0, 0, 0, 10, 0, 10, 0, 0, 0, 0, 0, 0, 0 } },
    MalformedCase { "item_size_word_counts_less_than_itself", false, dialog_with_creation_data({ 0x01, 0x00 }) },
    MalformedCase { "item_creation_data_past_end", false, dialog_with_creation_data({ 0x08, 0x00, 0x11 }) },
    MalformedCase { "item_without_class", false, [] {
        // A class field of 0x0000 is an empty name, which no control can be created from.
        Bytes d = dialog_with_creation_data({ 0x00, 0x00 });
        d[42] = 0x00; d[43] = 0x00; // class field 0x0000 instead of 0xFFFF
        return d;
    }() },
    MalformedCase { "item_unknown_class_ordinal", false, [] {
        Bytes d = dialog_with_creation_data({ 0x00, 0x00 });
        d[44] = 0x90; // ordinal 0x0090 is no predefined class
        return d;
    }() }),
    [](const auto& row) { return std::string(row.param.name); });

// The size of 64 claims that there is data, so the pointer itself has to be checked, not just the
// length.
TEST(Templates, NullDataIsRefused)
{
    std::vector<user32::MenuItemTemplate> menu;
    user32::DialogTemplate dialog;
    EXPECT_FALSE(user32::parse_menu_template(nullptr, 64, menu));
    EXPECT_FALSE(user32::parse_dialog_template(nullptr, 64, dialog));
}

}
