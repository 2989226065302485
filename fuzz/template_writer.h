// Writes parsed menu and dialog templates back as the documented bytes, and compares parsed
// templates field by field. The fuzz targets use them to check that what a reader accepts
// means exactly one thing: writing it out again and reading that gives the same template.
#pragma once

#include "user32/templates.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

using Bytes = std::vector<unsigned char>;

// Tested by the writer to choose an item's layout, and by the menu fuzz target to check that only
// such items have children.
constexpr unsigned mf_popup = 0x0010;
// Added by put_menu_level from an item's position; parsed flags are expected not to carry it, and
// the menu fuzz target traps if they do.
constexpr unsigned mf_end = 0x0080;
constexpr unsigned ds_setfont = 0x0040;

// Low byte first, and bits above the low 16 are dropped: 0x1234 goes out as 34 12.
inline void put16(Bytes& out, unsigned value)
{
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

inline void put32(Bytes& out, unsigned value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

inline void put_string(Bytes& out, const std::u16string& text)
{
    for (char16_t c : text)
        put16(out, c);
    put16(out, 0);
}

// Padding is counted from the start of the buffer, so the template must begin at its first byte: a
// size of 30 grows to 32, and 32 stays.
inline void align4(Bytes& out)
{
    while (out.size() % 4)
        out.push_back(0);
}

// The readers give an ordinal menu or class as "#" and its decimal value; that form goes
// back as the ordinal, anything else as a string.
inline void put_name(Bytes& out, const std::u16string& name)
{
    if (name.empty()) {
        put16(out, 0);
        return;
    }
    // At most five digits are taken, so value cannot overflow. A leading zero is not the decimal
    // form of an ordinal, so "#0" and "#007" go out as strings.
    if (name.size() >= 2 && name.size() <= 6 && name[0] == u'#' && name[1] != u'0') {
        unsigned value = 0;
        bool digits = true;
        for (size_t i = 1; i < name.size(); ++i) {
            if (name[i] < u'0' || name[i] > u'9')
                digits = false;
            else
                value = value * 10 + (name[i] - u'0');
        }
        // "#65535" still fits the word after the 0xFFFF mark; "#65536" does not and is written as
        // text.
        if (digits && value <= 0xFFFF) {
            put16(out, 0xFFFF);
            put16(out, value);
            return;
        }
    }
    put_string(out, name);
}

inline std::u16string from_cp1252(const std::string& text)
{
    // Only bytes 0x80 to 0x9F need the table; all others equal their Unicode code points. The five
    // bytes without a character, such as 0x81, map to themselves.
    static constexpr char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    std::u16string out;
    for (char c : text) {
        // Plain char may be signed, which would make high bytes negative and break both the range
        // test and the table index.
        auto byte = static_cast<unsigned char>(c);
        out.push_back(byte >= 0x80 && byte < 0xA0 ? high[byte - 0x80] : static_cast<char16_t>(byte));
    }
    return out;
}

inline void put_menu_level(Bytes& out, const std::vector<user32::MenuItemTemplate>& items)
{
    for (size_t i = 0; i < items.size(); ++i) {
        const user32::MenuItemTemplate& item = items[i];
        // Each level marks its own last item, so a popup that ends its level carries the mark as
        // well as the last of its children.
        put16(out, item.flags | (i + 1 == items.size() ? mf_end : 0));
        // A popup has no id word; its children follow its text instead. A nonzero id on a popup
        // would be lost here and show up in same_menu.
        if (!(item.flags & mf_popup))
            put16(out, item.id);
        put_string(out, item.text);
        if (item.flags & mf_popup)
            put_menu_level(out, item.children);
    }
}

inline Bytes write_menu_template(const std::vector<user32::MenuItemTemplate>& items)
{
    Bytes out;
    put16(out, 0); // versionNumber
    put16(out, 0); // offset: the items follow at once
    put_menu_level(out, items);
    return out;
}

inline Bytes write_dialog_template(const user32::DialogTemplate& dialog)
{
    Bytes out;
    // The two forms hold the style words in opposite order: extended has ex_style first, plain has
    // style first.
    if (dialog.extended) {
        put16(out, 1);      // dlgVer
        put16(out, 0xFFFF); // signature
        put32(out, 0);      // helpID
        put32(out, dialog.ex_style);
        put32(out, dialog.style);
    } else {
        put32(out, dialog.style);
        put32(out, dialog.ex_style);
    }
    put16(out, static_cast<unsigned>(dialog.items.size()));
    // The casts keep the low 16 bits, so a coordinate of -1 goes out as 0xFFFF.
    put16(out, static_cast<unsigned short>(dialog.x));
    put16(out, static_cast<unsigned short>(dialog.y));
    put16(out, static_cast<unsigned short>(dialog.cx));
    put16(out, static_cast<unsigned short>(dialog.cy));
    put_name(out, dialog.menu);
    put_name(out, dialog.class_name);
    put_string(out, dialog.caption);
    // The font fields are present only with this style bit; without it the items follow the
    // caption directly.
    if (dialog.style & ds_setfont) {
        put16(out, dialog.point_size);
        if (dialog.extended) {
            put16(out, dialog.weight);
            out.push_back(dialog.italic ? 1 : 0);
            out.push_back(1); // charset: DEFAULT_CHARSET, not kept by the reader
        }
        put_string(out, dialog.font_name);
    }
    for (const user32::DialogItemTemplate& item : dialog.items) {
        // Padding goes before each item, not after, so it also makes up for odd-sized creation
        // data of the item before, and nothing trails the last one.
        align4(out);
        if (dialog.extended) {
            put32(out, 0); // helpID
            put32(out, item.ex_style);
            put32(out, item.style);
        } else {
            put32(out, item.style);
            put32(out, item.ex_style);
        }
        put16(out, static_cast<unsigned short>(item.x));
        put16(out, static_cast<unsigned short>(item.y));
        put16(out, static_cast<unsigned short>(item.cx));
        put16(out, static_cast<unsigned short>(item.cy));
        if (dialog.extended)
            put32(out, item.id);
        else
            put16(out, item.id);
        // A nonzero ordinal wins and class_name is not written. same_item still compares the name,
        // so reading the ordinal back must yield the same one.
        if (item.class_ordinal) {
            put16(out, 0xFFFF);
            put16(out, item.class_ordinal);
        } else {
            put_string(out, from_cp1252(item.class_name));
        }
        // A separate flag decides, not the ordinal's value, so ordinal 0 differs from empty text.
        if (item.text_is_ordinal) {
            put16(out, 0xFFFF);
            put16(out, item.text_ordinal);
        } else {
            put_string(out, item.text);
        }
        size_t data = item.creation_data.size();
        // In the plain form the count includes its own two bytes: 5 bytes of data give 7, against
        // 5 in the extended form. No data is 0 in both.
        put16(out, static_cast<unsigned>(dialog.extended || data == 0 ? data : data + 2));
        out.insert(out.end(), item.creation_data.begin(), item.creation_data.end());
    }
    return out;
}

inline bool same_menu(const std::vector<user32::MenuItemTemplate>& a, const std::vector<user32::MenuItemTemplate>& b)
{
    // Equal sizes must be established first, as the loop indexes both lists by a's size.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].text != b[i].text || a[i].id != b[i].id || a[i].flags != b[i].flags
            || !same_menu(a[i].children, b[i].children))
            return false;
    return true;
}

inline bool same_item(const user32::DialogItemTemplate& a, const user32::DialogItemTemplate& b)
{
    return a.style == b.style && a.ex_style == b.ex_style && a.x == b.x && a.y == b.y
        && a.cx == b.cx && a.cy == b.cy && a.id == b.id && a.class_ordinal == b.class_ordinal
        && a.class_name == b.class_name && a.text == b.text && a.text_ordinal == b.text_ordinal
        && a.text_is_ordinal == b.text_is_ordinal && a.creation_data == b.creation_data;
}

inline bool same_dialog(const user32::DialogTemplate& a, const user32::DialogTemplate& b)
{
    if (a.style != b.style || a.ex_style != b.ex_style || a.x != b.x || a.y != b.y || a.cx != b.cx
        || a.cy != b.cy || a.menu != b.menu || a.class_name != b.class_name || a.caption != b.caption
        || a.point_size != b.point_size || a.weight != b.weight || a.italic != b.italic
        || a.font_name != b.font_name || a.extended != b.extended || a.items.size() != b.items.size())
        return false;
    for (size_t i = 0; i < a.items.size(); ++i)
        if (!same_item(a.items[i], b.items[i]))
            return false;
    return true;
}

// An empty list has depth 0 and a flat one 1; a popup holding one plain item gives 2. It recurses
// once per level itself.
inline int menu_depth(const std::vector<user32::MenuItemTemplate>& items)
{
    int deepest = 0;
    for (const user32::MenuItemTemplate& item : items)
        deepest = std::max(deepest, menu_depth(item.children));
    return items.empty() ? 0 : deepest + 1;
}

}
