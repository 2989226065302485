/*
 * Parses binary menu and dialog templates into plain structures. A Reader holds the bytes and one
 * advancing position, and the parsers pull fields through it strictly in layout order, so moving a
 * read shifts everything after it. A failed read makes each caller return false in turn, up to the
 * public function. Results are built in locals and moved to the output only on success, so a
 * refused template leaves the output cleared.
 */
#include "user32/templates.h"

#include "runtime/rt.h"

#include <cstdint>

namespace user32 {

namespace {

constexpr unsigned k_mf_popup = 0x0010;
constexpr unsigned k_mf_end = 0x0080;
constexpr unsigned k_ds_setfont = 0x0040;
// Real menus are two or three levels deep; the cap keeps a hostile template from
// recursing until the stack runs out.
constexpr int k_max_menu_depth = 32;

// Little-endian reads that fail instead of running past the end. Offsets are from the
// start of the template, which is also what DWORD alignment is measured from.
class Reader {
public:
    // Null data gets size 0, so reads fail instead of touching the pointer.
    Reader(const unsigned char* data, size_t size) : m_data(data), m_size(data ? size : 0) {}

    bool u8(uint8_t& value)
    {
        if (m_size - m_pos < 1)
            return false;
        value = m_data[m_pos++];
        return true;
    }

    bool u16(uint16_t& value)
    {
        // Comparing what is left, rather than m_pos + 2 with the size, cannot overflow.
        if (m_size - m_pos < 2)
            return false;
        value = static_cast<uint16_t>(m_data[m_pos] | m_data[m_pos + 1] << 8);
        m_pos += 2;
        return true;
    }

    bool s16(short& value)
    {
        uint16_t raw;
        if (!u16(raw))
            return false;
        // Keeps the bit pattern, so 0xFFFF becomes -1; dialog coordinates may be negative.
        value = static_cast<short>(raw);
        return true;
    }

    bool u32(unsigned& value)
    {
        uint16_t low, high;
        // The low word comes first: bytes 78 56 34 12 give 0x5678, then 0x1234, and so 0x12345678.
        // A failure on the high word has already consumed the low one, so callers give up rather
        // than retry.
        if (!u16(low) || !u16(high))
            return false;
        value = static_cast<unsigned>(low) | static_cast<unsigned>(high) << 16;
        return true;
    }

    // Consumes the terminating zero but does not store it. Text that runs to the end of the data
    // without one is a failure.
    bool string(std::u16string& out)
    {
        out.clear();
        for (;;) {
            uint16_t c;
            if (!u16(c))
                return false;
            if (c == 0)
                return true;
            out.push_back(static_cast<char16_t>(c));
        }
    }

    // A name or an ordinal: 0x0000 for none, 0xFFFF followed by the ordinal, or a string.
    enum class Kind { None, Ordinal, Name };
    // The first word is either a marker or already the first character, so for a name it is put
    // back in front of the rest. FF FF 82 00 gives ordinal 0x0082, while the words 'O', 'K', 0
    // give the name "OK".
    bool name_or_ordinal(Kind& kind, uint16_t& ordinal, std::u16string& name)
    {
        name.clear();
        ordinal = 0;
        uint16_t first;
        if (!u16(first))
            return false;
        if (first == 0) {
            kind = Kind::None;
            return true;
        }
        if (first == 0xFFFF) {
            kind = Kind::Ordinal;
            return u16(ordinal);
        }
        kind = Kind::Name;
        name.push_back(static_cast<char16_t>(first));
        std::u16string rest;
        if (!string(rest))
            return false;
        name += rest;
        return true;
    }

    bool bytes(size_t count, std::vector<unsigned char>& out)
    {
        if (m_size - m_pos < count)
            return false;
        out.assign(m_data + m_pos, m_data + m_pos + count);
        m_pos += count;
        return true;
    }

    bool align(size_t boundary)
    {
        // Rounds up: with boundary 4, position 18 becomes 20 and 20 stays 20. Landing exactly on
        // the end is allowed; the next read of a byte then fails.
        size_t aligned = (m_pos + boundary - 1) / boundary * boundary;
        if (aligned > m_size)
            return false;
        m_pos = aligned;
        return true;
    }

    bool seek(size_t pos)
    {
        if (pos > m_size)
            return false;
        m_pos = pos;
        return true;
    }

    size_t pos() const { return m_pos; }

private:
    const unsigned char* m_data;
    size_t m_size;
    // Never exceeds m_size, as each method checks before moving it. The unsigned subtractions
    // above depend on this, since they would wrap to a huge remainder otherwise.
    size_t m_pos = 0;
};

// Reads the items of one level until one carries the end flag, calling itself for each pop-up. The
// outermost level has depth 1, so 32 levels are accepted and a 33rd is refused.
bool parse_menu_level(Reader& reader, int depth, std::vector<MenuItemTemplate>& out)
{
    if (depth > k_max_menu_depth)
        return false;
    for (;;) {
        MenuItemTemplate item {};
        uint16_t option;
        if (!reader.u16(option))
            return false;
        // A pop-up has no id word; reading one would swallow the start of its text. Its id stays 0
        // from the initialisation.
        if (!(option & k_mf_popup)) {
            uint16_t id;
            if (!reader.u16(id))
                return false;
            item.id = id;
        }
        if (!reader.string(item.text))
            return false;
        item.flags = option & ~k_mf_end;
        // The children follow the pop-up's text directly, so the recursion leaves the reader at
        // the next item of this level. The end flag of a nested item closes only the nested level;
        // with option 0x0090 the children are read first and then this level ends too.
        if ((option & k_mf_popup) && !parse_menu_level(reader, depth + 1, item.children))
            return false;
        out.push_back(std::move(item));
        if (option & k_mf_end)
            return true;
    }
}

std::u16string ordinal_name(uint16_t ordinal)
{
    std::u16string name = u"#";
    for (char c : std::to_string(ordinal))
        name.push_back(static_cast<char16_t>(c));
    return name;
}

// Flattens the three forms into one string: none gives an empty string, a name is kept, and
// ordinal 0x0064 becomes "#100".
bool read_name(Reader& reader, std::u16string& out)
{
    Reader::Kind kind;
    uint16_t ordinal;
    if (!reader.name_or_ordinal(kind, ordinal, out))
        return false;
    if (kind == Reader::Kind::Ordinal)
        out = ordinal_name(ordinal);
    return true;
}

const char* predefined_class_name(uint16_t ordinal)
{
    switch (ordinal) {
    case 0x0080: return "Button";
    case 0x0081: return "Edit";
    case 0x0082: return "Static";
    case 0x0083: return "ListBox";
    case 0x0084: return "ScrollBar";
    case 0x0085: return "ComboBox";
    default: return nullptr;
    }
}

bool parse_dialog_item(Reader& reader, bool extended, DialogItemTemplate& item)
{
    // Each item starts on a DWORD boundary, but the font name or creation data before it can end
    // anywhere, so the padding is skipped first.
    if (!reader.align(4))
        return false;
    // The two formats order the style words differently, and the extended one has a help id in
    // front, which is read only to step over it. Further down the id is a DWORD in the extended
    // form and a WORD in the other.
    if (extended) {
        unsigned help_id;
        if (!reader.u32(help_id) || !reader.u32(item.ex_style) || !reader.u32(item.style))
            return false;
    } else if (!reader.u32(item.style) || !reader.u32(item.ex_style)) {
        return false;
    }
    if (!reader.s16(item.x) || !reader.s16(item.y) || !reader.s16(item.cx) || !reader.s16(item.cy))
        return false;
    if (extended) {
        if (!reader.u32(item.id))
            return false;
    } else {
        uint16_t id;
        if (!reader.u16(id))
            return false;
        item.id = id;
    }

    Reader::Kind kind;
    std::u16string name;
    if (!reader.name_or_ordinal(kind, item.class_ordinal, name))
        return false;
    if (kind == Reader::Kind::None)
        return false; // A control must say what it is.
    if (kind == Reader::Kind::Ordinal) {
        const char* predefined = predefined_class_name(item.class_ordinal);
        // An ordinal outside the six known classes refuses the whole template, not just this
        // control.
        if (!predefined)
            return false;
        item.class_name = predefined;
    } else {
        // Class names reach the ANSI side of USER; one outside the code page cannot name a
        // class the program registered.
        item.class_name = to_cp1252(name);
    }

    if (!reader.name_or_ordinal(kind, item.text_ordinal, item.text))
        return false;
    item.text_is_ordinal = kind == Reader::Kind::Ordinal;

    // DLGTEMPLATE counts its size word in the creation data; DLGTEMPLATEEX does not, and
    // puts the data at the next WORD boundary, where it already is.
    uint16_t count;
    if (!reader.u16(count))
        return false;
    size_t data_size = count;
    if (!extended && count != 0) {
        // A count that includes its own word cannot be 1. A count of 6 leaves 4 bytes of data, and
        // 0 means none.
        if (count < 2)
            return false;
        data_size = count - 2;
    }
    return reader.bytes(data_size, item.creation_data);
}

}

std::string to_cp1252(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        // A negative result marks a character with no code page equivalent. The output has exactly
        // one byte per UTF-16 unit.
        int byte = rt::cp1252_from_unicode(c);
        out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    }
    return out;
}

bool parse_menu_template(const unsigned char* data, size_t size, std::vector<MenuItemTemplate>& out)
{
    out.clear();
    Reader reader(data, size);
    uint16_t version, offset;
    if (!reader.u16(version) || !reader.u16(offset))
        return false;
    // The offset counts from the end of the two header words, so 0 puts the first item at byte 4.
    // An offset past the end fails in seek.
    if (version != 0 || !reader.seek(reader.pos() + offset))
        return false;
    std::vector<MenuItemTemplate> items;
    if (!parse_menu_level(reader, 1, items))
        return false;
    out = std::move(items);
    return true;
}

bool parse_dialog_template(const unsigned char* data, size_t size, DialogTemplate& out)
{
    out = DialogTemplate {};
    DialogTemplate dialog {};
    Reader reader(data, size);

    uint16_t first, second;
    if (!reader.u16(first) || !reader.u16(second))
        return false;
    // Both formats begin with four bytes that tell them apart: 1 and 0xFFFF mark the extended one,
    // anything else is the style of a plain template.
    dialog.extended = first == 1 && second == 0xFFFF;
    uint16_t count;
    if (dialog.extended) {
        unsigned help_id;
        if (!reader.u32(help_id) || !reader.u32(dialog.ex_style) || !reader.u32(dialog.style))
            return false;
    } else {
        // The words already read are the style, low half first: 0x00C0 and 0x80C8 make 0x80C800C0.
        dialog.style = static_cast<unsigned>(first) | static_cast<unsigned>(second) << 16;
        if (!reader.u32(dialog.ex_style))
            return false;
    }
    if (!reader.u16(count))
        return false;
    if (!reader.s16(dialog.x) || !reader.s16(dialog.y) || !reader.s16(dialog.cx) || !reader.s16(dialog.cy))
        return false;
    if (!read_name(reader, dialog.menu) || !read_name(reader, dialog.class_name))
        return false;
    if (!reader.string(dialog.caption))
        return false;

    // The font fields exist only when this bit is set; reading them without it would take the
    // first item's bytes as a font. The charset byte is read to keep the position right and then
    // dropped.
    if (dialog.style & k_ds_setfont) {
        if (!reader.u16(dialog.point_size))
            return false;
        if (dialog.extended) {
            uint8_t italic, charset;
            if (!reader.u16(dialog.weight) || !reader.u8(italic) || !reader.u8(charset))
                return false;
            dialog.italic = italic != 0;
        }
        if (!reader.string(dialog.font_name))
            return false;
    }

    // The count comes from the header and is not trusted for allocation: items are appended one by
    // one, and a count larger than the data holds ends in a failed read.
    for (uint16_t i = 0; i < count; ++i) {
        DialogItemTemplate item {};
        if (!parse_dialog_item(reader, dialog.extended, item))
            return false;
        dialog.items.push_back(std::move(item));
    }
    out = std::move(dialog);
    return true;
}

}
