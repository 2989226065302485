// What a handle value says about itself: its table's kind and its slot.
#include "runtime/rt.h"

namespace rt {

// There is no default label, so a compiler can warn when a new kind lacks a case. Values outside
// the enumeration, such as the 0 from kind_of_handle, end at "handle".
const char* handle_kind_name(HandleKind kind)
{
    switch (kind) {
    case HandleKind::Window: return "hwnd";
    case HandleKind::Dc: return "hdc";
    case HandleKind::Bitmap: return "hbitmap";
    case HandleKind::Brush: return "hbrush";
    case HandleKind::Pen: return "hpen";
    case HandleKind::Font: return "hfont";
    case HandleKind::Menu: return "hmenu";
    case HandleKind::Region: return "hrgn";
    case HandleKind::Palette: return "hpalette";
    case HandleKind::Cursor: return "hcursor";
    case HandleKind::Icon: return "hicon";
    }
    return "handle";
}

// Bits 24 to 30 hold the kind and the low 16 bits the slot: 0x05000003 splits into kind number 5
// and slot 3. An unknown kind or slot 0 gives kind 0.
HandleKind kind_of_handle(const void* handle)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    // Widened first, because shifting a 32-bit uintptr_t by 32 would be undefined.
    if (uint64_t(value) >> 32)
        return static_cast<HandleKind>(0);
    unsigned kind = (value >> 24) & 0x7F;
    if (kind < static_cast<unsigned>(HandleKind::Window) || kind > static_cast<unsigned>(HandleKind::Icon)
        || (value & 0xFFFF) == 0)
        return static_cast<HandleKind>(0);
    return static_cast<HandleKind>(kind);
}

// Does not check the kind; call kind_of_handle first.
int slot_of_handle(const void* handle) { return static_cast<int>(reinterpret_cast<uintptr_t>(handle) & 0xFFFF); }

}
