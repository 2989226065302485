// Any bytes given to the menu and dialog template readers must be refused or read into a
// template that means one thing: never a crash, a read past the end, or deep recursion. An
// accepted template is also checked for the promises of templates.h, for not depending on
// bytes after its end, and for coming back the same when written out and read again.
#include "template_writer.h"

#include <cstdint>

namespace {

constexpr int max_menu_depth = 32;

void check_menu_items(const std::vector<user32::MenuItemTemplate>& items)
{
    for (const user32::MenuItemTemplate& item : items) {
        if (item.flags & fuzz::mf_end)
            __builtin_trap();
        if ((item.flags & fuzz::mf_popup) ? (item.id != 0 || item.children.empty()) : !item.children.empty())
            __builtin_trap();
        check_menu_items(item.children);
    }
}

void check_menu(const uint8_t* data, size_t size)
{
    std::vector<user32::MenuItemTemplate> items;
    if (!user32::parse_menu_template(data, size, items)) {
        if (!items.empty())
            __builtin_trap();
        return;
    }
    if (items.empty() || fuzz::menu_depth(items) > max_menu_depth)
        __builtin_trap();
    check_menu_items(items);

    fuzz::Bytes longer(data, data + size);
    longer.insert(longer.end(), { 0xFF, 0xFF, 0x00, 0x00 });
    std::vector<user32::MenuItemTemplate> again;
    if (!user32::parse_menu_template(longer.data(), longer.size(), again) || !fuzz::same_menu(items, again))
        __builtin_trap();

    fuzz::Bytes written = fuzz::write_menu_template(items);
    if (!user32::parse_menu_template(written.data(), written.size(), again) || !fuzz::same_menu(items, again))
        __builtin_trap();
}

void check_dialog(const uint8_t* data, size_t size)
{
    user32::DialogTemplate dialog {};
    if (!user32::parse_dialog_template(data, size, dialog)) {
        if (!dialog.items.empty() || dialog.style != 0 || !dialog.caption.empty())
            __builtin_trap();
        return;
    }
    if (!(dialog.style & fuzz::ds_setfont) && (dialog.point_size || !dialog.font_name.empty()))
        __builtin_trap();
    if (!dialog.extended && (dialog.weight || dialog.italic))
        __builtin_trap();
    for (const user32::DialogItemTemplate& item : dialog.items)
        if (item.class_name.empty() || (item.class_ordinal && (item.class_ordinal < 0x80 || item.class_ordinal > 0x85)))
            __builtin_trap();

    fuzz::Bytes longer(data, data + size);
    longer.insert(longer.end(), { 0xFF, 0xFF, 0x00, 0x00 });
    user32::DialogTemplate again {};
    if (!user32::parse_dialog_template(longer.data(), longer.size(), again) || !fuzz::same_dialog(dialog, again))
        __builtin_trap();

    fuzz::Bytes written = fuzz::write_dialog_template(dialog);
    if (!user32::parse_dialog_template(written.data(), written.size(), again) || !fuzz::same_dialog(dialog, again))
        __builtin_trap();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    check_menu(data, size);
    check_dialog(data, size);
    return 0;
}
