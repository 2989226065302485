// What the dialog manager and the controls share: their registration, colours from the
// parent, notifications, measuring, the order of sorted lists and the classic 3-D parts.
#include "user32/controls.h"

#include "user32/window.h"

#include <algorithm>
#include <cstring>

namespace user32 {

namespace {

// Fields not set here stay zero, so the classes name no background brush, icon or menu.
// CS_GLOBALCLASS is added for each class.
WNDCLASSEXA system_class(const char* name, WNDPROC proc, UINT style, int window_extra, LPCSTR cursor)
{
    WNDCLASSEXA wc {};
    wc.cbSize = sizeof wc;
    wc.style = style | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = window_extra;
    wc.hCursor = LoadCursorA(nullptr, cursor);
    wc.lpszClassName = name;
    return wc;
}

}

void register_control_classes()
{
    static bool s_registered = false;
    if (s_registered)
        return;
    // The flag goes up before the first registration, so a call that comes back here while the
    // classes are being registered returns at once instead of starting over.
    s_registered = true;
    // The dialog class keeps the documented DWLP_ slots in its extra bytes, so that programs
    // can read and write them with GetWindowLongPtrA.
    register_system_class(system_class("#32770", dialog_class_proc, CS_DBLCLKS | CS_SAVEBITS,
                                       DLGWINDOWEXTRA, IDC_ARROW));
    register_system_class(system_class("Button", button_proc, CS_DBLCLKS, 0, IDC_ARROW));
    register_system_class(system_class("ComboBox", combobox_proc, CS_DBLCLKS, 0, IDC_ARROW));
    // Shares its procedure with "ListBox"; the class differs only in its name and CS_SAVEBITS.
    register_system_class(system_class("ComboLBox", listbox_proc, CS_DBLCLKS | CS_SAVEBITS, 0, IDC_ARROW));
    register_system_class(system_class("Edit", edit_proc, CS_DBLCLKS, 0, IDC_IBEAM));
    register_system_class(system_class("ListBox", listbox_proc, CS_DBLCLKS, 0, IDC_ARROW));
    register_system_class(system_class("Static", static_proc, 0, 0, IDC_ARROW));
}

// ---------------------------------------------------------------------------------------

HBRUSH control_colors(HWND parent, HWND reported, HDC dc, UINT message)
{
    // Only these two messages stand for window colours; any other, WM_CTLCOLORSTATIC for example,
    // gets the 3-D face and button text.
    const bool window_like = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
    const int background = window_like ? COLOR_WINDOW : COLOR_3DFACE;
    // The defaults go on the DC before the message is sent, so whatever the parent leaves alone
    // keeps its default.
    SetTextColor(dc, GetSysColor(window_like ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(background));
    SetBkMode(dc, OPAQUE);
    LRESULT brush = 0;
    if (parent)
        brush = SendMessageA(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(reported));
    // A zero answer replaces only the brush: text or background colours the parent set on the DC
    // still hold. The fallback is a system brush, which callers must not delete.
    return brush ? reinterpret_cast<HBRUSH>(brush) : GetSysColorBrush(background);
}

HBRUSH control_colors(HWND control, HDC dc, UINT message)
{
    return control_colors(GetParent(control), control, dc, message);
}

void notify_parent(HWND control, WORD code)
{
    HWND parent = GetParent(control);
    if (!parent)
        return;
    // MAKEWPARAM keeps the low 16 bits of the id, so -1 arrives as 0xFFFF. The send is
    // synchronous, and the parent's handler may have changed or destroyed the control by the time
    // it returns.
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(control_id(control), code), reinterpret_cast<LPARAM>(control));
}

void send_delete_item(HWND parent, UINT type, HWND control, UINT index, ULONG_PTR data)
{
    // Zero data counts as no data, so such an entry goes without a message.
    if (!parent || !data)
        return;
    DELETEITEMSTRUCT item {};
    item.CtlType = type;
    item.CtlID = static_cast<UINT>(control_id(control));
    item.itemID = index;
    item.hwndItem = control;
    item.itemData = data;
    SendMessageA(parent, WM_DELETEITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

// A null font selects nothing and leaves m_previous null, so the DC keeps its current font and
// restore() has nothing to do.
FontSelection::FontSelection(HDC dc, HFONT font)
    : m_dc(dc), m_previous(font ? SelectObject(dc, font) : nullptr)
{
}

FontSelection::~FontSelection() { restore(); }

void FontSelection::restore()
{
    if (m_previous)
        SelectObject(m_dc, m_previous);
    // Clearing this makes a second call harmless: after an early restore() the destructor no
    // longer touches a DC that may have ended.
    m_previous = nullptr;
}

int font_height(HFONT font)
{
    HDC dc = GetDC(nullptr);
    // 13 is the answer whenever measuring fails, so callers get a positive height in every case.
    if (!dc)
        return 13;
    TEXTMETRICA metrics {};
    int height = 13;
    {
        // The inner block ends the selection, putting the old font back before the DC is released.
        FontSelection selection(dc, font);
        if (GetTextMetricsA(dc, &metrics) && metrics.tmHeight > 0)
            height = metrics.tmHeight;
    }
    ReleaseDC(nullptr, dc);
    return height;
}

// The length rules, not a terminator, so the start of a longer text can be measured. Failure gives
// 0, like an empty text.
int text_width(HFONT font, const char* text, int length)
{
    if (length <= 0)
        return 0;
    HDC dc = GetDC(nullptr);
    if (!dc)
        return 0;
    SIZE size {};
    {
        FontSelection selection(dc, font);
        if (!GetTextExtentPoint32A(dc, text, length, &size))
            size.cx = 0;
    }
    ReleaseDC(nullptr, dc);
    return size.cx;
}

std::string window_text(HWND hwnd)
{
    LRESULT length = SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0)
        return {};
    // One character more than the length, because WM_GETTEXT counts the terminator in the buffer
    // size: a text of 5 needs 6.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    LRESULT copied = SendMessageA(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    // The text may have changed between the two messages, so the copied count decides, held to
    // 0..length. This also cuts off the terminator.
    text.resize(static_cast<size_t>(std::clamp<LRESULT>(copied, 0, length)));
    return text;
}

DWORD window_style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

int control_id(HWND hwnd) { return static_cast<int>(GetWindowLongPtrA(hwnd, GWLP_ID)); }

// ---------------------------------------------------------------------------------------
// Sorted lists.

unsigned char fold_case(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c + 32);
    // 0xD7 is the multiplication sign; adding 32 would turn it into the division sign, 0xF7.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<unsigned char>(c + 32);
    // These pairs do not lie 32 apart, so they are listed singly.
    switch (c) {
    case 0x8A: return 0x9A; // Š
    case 0x8C: return 0x9C; // Œ
    case 0x8E: return 0x9E; // Ž
    case 0x9F: return 0xFF; // Ÿ
    default: return c;
    }
}

unsigned char upper_case(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - 32);
    // 0xFF stays out of the range because 32 less is 0xDF, ß, and not its capital; the switch maps
    // it to 0x9F.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<unsigned char>(c - 32);
    switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
    }
}

namespace {

struct SortWeight {
    int primary;   // 0: skipped in the first two passes
    int accent;
};

// The bands cannot overlap: symbols take at most 1000 + 255, digits 2000 to 2009, and letters
// start at 3000.
constexpr int k_symbols = 1000;
constexpr int k_digits = 2000;
constexpr int k_letters = 3000;

// Steps of two leave a gap after each letter: a is 3000, b is 3002, z is 3050, and þ takes 3051.
int letter(char base) { return k_letters + (base - 'a') * 2; }

SortWeight sort_weight(unsigned char raw)
{
    // Folding first makes case vanish from the weights and lets the table below list lower-case
    // forms only.
    unsigned char c = fold_case(raw);
    if (c == '-' || c == '\'' || c == 0xAD)
        return { 0, 0 };
    if (c >= '0' && c <= '9')
        return { k_digits + (c - '0'), 0 };
    if (c >= 'a' && c <= 'z')
        return { letter(static_cast<char>(c)), 0 };
    // Letters of code page 1252 beyond ASCII count as their base letter, with the accent
    // deciding only later; þ is a letter of its own after z.
    struct Accented {
        unsigned char c;
        char base;
        int accent;
    };
    // The accent numbers matter only between characters with the same base. Each entry stands for
    // one character, so æ counts as a single a, not as two letters.
    static constexpr Accented k_accented[] = {
        { 0xE0, 'a', 1 }, { 0xE1, 'a', 2 }, { 0xE2, 'a', 3 }, { 0xE3, 'a', 4 }, { 0xE4, 'a', 5 },
        { 0xE5, 'a', 6 }, { 0xE6, 'a', 7 }, { 0xAA, 'a', 8 }, { 0xE7, 'c', 1 }, { 0xF0, 'd', 1 },
        { 0xE8, 'e', 1 }, { 0xE9, 'e', 2 }, { 0xEA, 'e', 3 }, { 0xEB, 'e', 4 }, { 0x83, 'f', 1 },
        { 0xEC, 'i', 1 }, { 0xED, 'i', 2 }, { 0xEE, 'i', 3 }, { 0xEF, 'i', 4 }, { 0xF1, 'n', 1 },
        { 0xF2, 'o', 1 }, { 0xF3, 'o', 2 }, { 0xF4, 'o', 3 }, { 0xF5, 'o', 4 }, { 0xF6, 'o', 5 },
        { 0xF8, 'o', 6 }, { 0x9C, 'o', 7 }, { 0xBA, 'o', 8 }, { 0xDF, 's', 1 }, { 0x9A, 's', 2 },
        { 0xF9, 'u', 1 }, { 0xFA, 'u', 2 }, { 0xFB, 'u', 3 }, { 0xFC, 'u', 4 }, { 0xFD, 'y', 1 },
        { 0xFF, 'y', 2 }, { 0x9E, 'z', 1 },
    };
    if (c == 0xFE)
        return { letter('z') + 1, 0 };
    for (const Accented& a : k_accented)
        if (a.c == c)
            return { letter(a.base), a.accent };
    // Superscript digits rank as their digit with an accent: 0xB2 - 0xB0 gives 2, while 0xB9 lies
    // elsewhere and needs its own case.
    if (c == 0xB9 || c == 0xB2 || c == 0xB3)
        return { k_digits + (c == 0xB9 ? 1 : c - 0xB0), 1 };
    return { k_symbols + c, 0 };
}

int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// One pass over both texts: `weight` gives a character's weight in this pass, 0 to skip it.
template <class Weight>
int compare_pass(const std::string& a, const std::string& b, Weight weight)
{
    // The indices advance separately, since skipped characters may stand at different places: in
    // "co-op" and "coop" the second o is compared at 3 and 2.
    size_t i = 0, j = 0;
    for (;;) {
        while (i < a.size() && weight(static_cast<unsigned char>(a[i])) == 0)
            ++i;
        while (j < b.size() && weight(static_cast<unsigned char>(b[j])) == 0)
            ++j;
        // The text that runs out first sorts first, "ab" before "abc" (0 - 1 = -1); both at their
        // end gives 0.
        if (i == a.size() || j == b.size())
            return sign(int(i < a.size()) - int(j < b.size()));
        int wa = weight(static_cast<unsigned char>(a[i]));
        int wb = weight(static_cast<unsigned char>(b[j]));
        if (wa != wb)
            return sign(wa - wb);
        ++i;
        ++j;
    }
}

}

int compare_list_text(const std::string& a, const std::string& b)
{
    if (int r = compare_pass(a, b, [](unsigned char c) { return sort_weight(c).primary; }))
        return r;
    // Accents, over the same characters; +1 keeps unaccented ones from being skipped.
    if (int r = compare_pass(a, b, [](unsigned char c) {
            SortWeight w = sort_weight(c);
            return w.primary ? w.accent + 1 : 0;
        }))
        return r;
    // Last, the hyphens and apostrophes, as characters lighter than any other.
    return compare_pass(a, b, [](unsigned char c) {
        SortWeight w = sort_weight(c);
        // Times 16 leaves room for accent + 1, at most 9, so the primary weight still dominates.
        // Ordinary characters weigh at least 16001, the skipped ones at most 16: in "co-op" the
        // hyphen's 14 meets the 48449 of o, so it sorts before "coop".
        return w.primary ? w.primary * 16 + w.accent + 1 : 1 + fold_case(c) % 16;
    });
}

bool has_prefix_nocase(const std::string& text, const char* prefix)
{
    // An empty prefix matches every text. Unlike in the sort order, accents and hyphens count here
    // as characters of their own.
    size_t length = std::strlen(prefix);
    if (length > text.size())
        return false;
    for (size_t i = 0; i < length; ++i)
        if (fold_case(static_cast<unsigned char>(text[i])) != fold_case(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

int ItemList::add(std::string text, bool sorted)
{
    if (!sorted)
        return insert(-1, std::move(text));
    // The first entry that sorts after the new one; equal entries keep their order.
    int low = 0, high = count();
    // Entries before low sort no later than the text, entries from high on sort after it; this
    // presumes a list already in order. Adding "b" to a, b, c: middle 1 is equal, so low becomes
    // 2; middle 2 is greater, so high becomes 2, and the entry goes in at 2.
    while (low < high) {
        int middle = (low + high) / 2;
        if (compare_list_text(text, at(middle).text) < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return insert(low, std::move(text));
}

int ItemList::insert(int index, std::string text)
{
    if (index == -1)
        index = count();
    // An index equal to count() is allowed and appends.
    if (index < 0 || index > count())
        return LB_ERR;
    m_items.insert(m_items.begin() + index, ListItem { std::move(text), 0 });
    // Keeps the same entry selected when it moves down. An index is never negative here, so a
    // selection of -1 stays -1.
    if (selection >= index)
        ++selection;
    // The count already includes the new entry, so the first one put into an empty list leaves the
    // caret at 0.
    if (caret >= index && count() > 1)
        ++caret;
    return index;
}

ListItem ItemList::take(int index)
{
    // The index must be valid; it is not checked here.
    ListItem item = std::move(m_items[static_cast<size_t>(index)]);
    m_items.erase(m_items.begin() + index);
    if (selection == index)
        selection = -1;
    else if (selection > index)
        --selection;
    if (caret > index)
        --caret;
    // A caret on the removed entry now stands on the one that followed, or is pulled back: with
    // three entries, taking 2 moves it from 2 to 1. The inner max keeps the upper bound at 0 for
    // an empty list.
    caret = std::clamp(caret, 0, std::max(0, count() - 1));
    top = std::clamp(top, 0, std::max(0, count() - 1));
    return item;
}

std::vector<ListItem> ItemList::take_all()
{
    std::vector<ListItem> items = std::move(m_items);
    m_items.clear();
    selection = -1;
    caret = 0;
    top = 0;
    return items;
}

int ItemList::find(int start, const char* text, bool exact) const
{
    const int n = count();
    if (!text || n == 0)
        return LB_ERR;
    if (start < 0 || start >= n)
        start = -1;
    const std::string wanted = text;
    // Counting from 1 to n tries the start entry last: with 3 entries and start 1 the order is 2,
    // 0, 1. A start of -1 gives 0, 1, 2.
    for (int k = 1; k <= n; ++k) {
        int i = (start + k) % n;
        const std::string& candidate = at(i).text;
        // An exact match means equal in the sort order, so case is ignored but accents still
        // count.
        if (exact ? compare_list_text(candidate, wanted) == 0 : has_prefix_nocase(candidate, text))
            return i;
    }
    return LB_ERR;
}

int ItemList::find_initial(int start, unsigned char c) const
{
    // A zero character makes an empty prefix, which matches the entry right after start.
    const char prefix[2] = { static_cast<char>(c), 0 };
    return find(start, prefix, false);
}

LRESULT ItemList::set_data(int index, ULONG_PTR data)
{
    if (!valid(index))
        return LB_ERR;
    at(index).data = data;
    return TRUE;
}

LRESULT ItemList::data_of(int index) const
{
    // Data with all bits set reads the same as LB_ERR.
    return valid(index) ? static_cast<LRESULT>(at(index).data) : LB_ERR;
}

LRESULT ItemList::copy_text(int index, char* buffer) const
{
    if (!valid(index) || !buffer)
        return LB_ERR;
    const std::string& text = at(index).text;
    // The buffer must hold text_length(index) + 1 characters: "abc" writes four and answers 3.
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<LRESULT>(text.size());
}

LRESULT ItemList::text_length(int index) const
{
    return valid(index) ? static_cast<LRESULT>(at(index).text.size()) : LB_ERR;
}

void send_delete_items(HWND parent, UINT type, HWND control, const std::vector<ListItem>& gone)
{
    // Entries without data are passed over but still numbered: data of 0 and 7 gives one message,
    // with index 1.
    for (size_t i = 0; i < gone.size(); ++i)
        send_delete_item(parent, type, control, static_cast<UINT>(i), gone[i].data);
}

// ---------------------------------------------------------------------------------------
// 3-D parts.

void fill_rect(HDC dc, const RECT& rect, int sys_color)
{
    // Empty or inverted rectangles draw nothing, which ring() and inset() rely on for very small
    // parts.
    if (rect.right > rect.left && rect.bottom > rect.top)
        FillRect(dc, &rect, GetSysColorBrush(sys_color));
}

COLORREF mark_selection(HDC dc, const RECT& rect)
{
    fill_rect(dc, rect, COLOR_HIGHLIGHT);
    // The caller must set the returned colour back when the selected text is drawn.
    return SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
}

namespace {

// One ring of 1-pixel lines: top and left in one colour, bottom and right in another.
void ring(HDC dc, const RECT& r, int top_left, int bottom_right)
{
    // The top-right and bottom-left corners go to the bottom_right colour, and no pixel is painted
    // twice. For 0,0,10,10 the top line covers x 0 to 8, the left one y 1 to 8, the bottom one x 0
    // to 9 and the right one y 0 to 8.
    fill_rect(dc, { r.left, r.top, r.right - 1, r.top + 1 }, top_left);
    fill_rect(dc, { r.left, r.top + 1, r.left + 1, r.bottom - 1 }, top_left);
    fill_rect(dc, { r.left, r.bottom - 1, r.right, r.bottom }, bottom_right);
    fill_rect(dc, { r.right - 1, r.top, r.right, r.bottom - 1 }, bottom_right);
}

RECT inset(RECT r, int by) { return { r.left + by, r.top + by, r.right - by, r.bottom - by }; }

}

void draw_push_frame(HDC dc, RECT rect, bool pressed)
{
    // The face is filled first, as the rings are painted over its edge.
    fill_rect(dc, rect, COLOR_3DFACE);
    if (pressed) {
        ring(dc, rect, COLOR_3DSHADOW, COLOR_3DSHADOW);
        return;
    }
    ring(dc, rect, COLOR_3DHILIGHT, COLOR_3DDKSHADOW);
    ring(dc, inset(rect, 1), COLOR_3DLIGHT, COLOR_3DSHADOW);
}

void draw_raised_box(HDC dc, RECT rect)
{
    fill_rect(dc, rect, COLOR_3DFACE);
    // The two light colours are swapped against draw_push_frame; the dark ones are the same.
    ring(dc, rect, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
    ring(dc, inset(rect, 1), COLOR_3DHILIGHT, COLOR_3DSHADOW);
}

void draw_sunken_edge(HDC dc, RECT rect)
{
    // Only the edge is drawn; the inside keeps what it had.
    ring(dc, rect, COLOR_3DSHADOW, COLOR_3DHILIGHT);
    ring(dc, inset(rect, 1), COLOR_3DDKSHADOW, COLOR_3DLIGHT);
}

void draw_embossed_text(HDC dc, const char* text, RECT rect, UINT format)
{
    // Transparent mode is needed, or the background of the second drawing would wipe out the
    // highlight copy beneath it.
    int mode = SetBkMode(dc, TRANSPARENT);
    COLORREF color = SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
    RECT shifted = rect;
    OffsetRect(&shifted, 1, 1);
    DrawTextA(dc, text, -1, &shifted, format);
    SetTextColor(dc, GetSysColor(COLOR_3DSHADOW));
    DrawTextA(dc, text, -1, &rect, format);
    SetTextColor(dc, color);
    SetBkMode(dc, mode);
}

}
