// Readers of the documented binary menu and dialog templates (as LoadMenuIndirect and
// CreateDialogIndirectParam take them) into plain structures. A template may come from
// anywhere, so every read is checked against its size: a malformed or truncated template is
// refused, never read past its end.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace user32 {

// Template text as the ANSI side of USER keeps it, in code page 1252; a character the code
// page lacks becomes '?'.
std::string to_cp1252(const std::u16string& text);

// One item of a standard menu template (MENUITEMTEMPLATEHEADER version 0). flags holds the
// item's MF_ option bits without MF_END, which only marks the last item of a level. A pop-up
// has MF_POPUP, id 0 and its items in children. An item with no text, id 0 and no MF_POPUP is
// a separator, which is how the compiler writes MENUITEM SEPARATOR.
struct MenuItemTemplate {
    std::u16string text;
    unsigned id;
    unsigned flags;
    std::vector<MenuItemTemplate> children;
};

// Extended menu templates (version 1) are refused, as are menus nested more deeply than
// any real menu would be, and empty levels (they have no item to carry MF_END).
bool parse_menu_template(const unsigned char* data, size_t size, std::vector<MenuItemTemplate>& out);

// One control of a dialog template. A predefined class given by ordinal (0x0080 button to
// 0x0085 combo box) keeps the ordinal and also gets its class name ("Button", "Edit",
// "Static", "ListBox", "ScrollBar", "ComboBox"), so windows can be made by name; a class
// given by name has ordinal 0 and its name in code page 1252. A text given by ordinal (an
// icon id of a static control, say) sets text_is_ordinal. creation_data holds the bytes that
// follow the item's size word, without that word.
struct DialogItemTemplate {
    unsigned style, ex_style;
    short x, y, cx, cy;
    unsigned id;
    unsigned short class_ordinal;
    std::string class_name;
    std::u16string text;
    unsigned short text_ordinal;
    bool text_is_ordinal;
    std::vector<unsigned char> creation_data;
};

// A dialog template, DLGTEMPLATE or DLGTEMPLATEEX (extended). A menu or class given by
// ordinal reads as "#" and its decimal value, the form resource names take for integer ids.
// The font fields are set only when the style has DS_SETFONT; a DLGTEMPLATE has no weight
// or italic flag and leaves them 0 and false.
struct DialogTemplate {
    unsigned style, ex_style;
    short x, y, cx, cy;
    std::u16string menu, class_name, caption;
    unsigned short point_size;
    unsigned short weight;
    bool italic;
    std::u16string font_name;
    std::vector<DialogItemTemplate> items;
    bool extended;
};

bool parse_dialog_template(const unsigned char* data, size_t size, DialogTemplate& out);

}
