// Calls counted by name, and the faults W32_FAULTS (or a test) asks for by name and occurrence.
#include "runtime/rt.h"
#include "runtime/shared.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <unordered_map>

namespace rt {

namespace {

// Every call that W32_FAULTS can make fail, sorted. Other names are refused, so that a typo
// does not quietly inject nothing; a call that consults the switch but is missing here says
// so on standard error the first time it does.
const char* const k_can_fail[] = {
    "BeginPaint", "BitBlt", "CreateCompatibleBitmap", "CreateCompatibleDC", "CreateDIBSection",
    "CreateDialogParamA", "CreateFontA", "CreateFontIndirectA", "CreatePalette", "CreatePen",
    "CreateSolidBrush", "CreateWindowExA", "DeleteDC", "DeleteObject", "DialogBoxIndirectParamA",
    "DialogBoxParamA", "DirectDrawCreate", "DirectDrawCreateClipper", "DirectDrawEnumerateA",
    "DrawEdge", "DrawFocusRect", "DrawTextA", "EndPaint", "ExtTextOutA", "FillRect",
    "FindResourceA", "FindResourceExA", "FrameRect", "GdiFlush", "GetBkColor", "GetBkMode", "GetDC",
    "GetDeviceCaps", "GetObjectA", "GetObjectType", "GetPixel", "GetStockObject", "GetTextColor",
    "GetTextExtentPoint32A", "GetTextMetricsA", "GetWindowDC", "IDirectDraw2::Compact",
    "IDirectDraw2::CreateClipper", "IDirectDraw2::CreatePalette", "IDirectDraw2::CreateSurface",
    "IDirectDraw2::EnumDisplayModes", "IDirectDraw2::FlipToGDISurface",
    "IDirectDraw2::GetAvailableVidMem", "IDirectDraw2::GetCaps", "IDirectDraw2::GetDisplayMode",
    "IDirectDraw2::GetFourCCCodes", "IDirectDraw2::GetGDISurface",
    "IDirectDraw2::GetMonitorFrequency", "IDirectDraw2::QueryInterface",
    "IDirectDraw2::RestoreDisplayMode", "IDirectDraw2::SetCooperativeLevel",
    "IDirectDraw2::SetDisplayMode", "IDirectDraw2::WaitForVerticalBlank", "IDirectDraw::Compact",
    "IDirectDraw::CreateClipper", "IDirectDraw::CreatePalette", "IDirectDraw::CreateSurface",
    "IDirectDraw::EnumDisplayModes", "IDirectDraw::FlipToGDISurface", "IDirectDraw::GetCaps",
    "IDirectDraw::GetDisplayMode", "IDirectDraw::GetFourCCCodes", "IDirectDraw::GetGDISurface",
    "IDirectDraw::GetMonitorFrequency", "IDirectDraw::QueryInterface",
    "IDirectDraw::RestoreDisplayMode", "IDirectDraw::SetCooperativeLevel",
    "IDirectDraw::SetDisplayMode", "IDirectDraw::WaitForVerticalBlank",
    "IDirectDrawClipper::GetClipList", "IDirectDrawClipper::GetHWnd",
    "IDirectDrawClipper::IsClipListChanged", "IDirectDrawClipper::QueryInterface",
    "IDirectDrawClipper::SetClipList", "IDirectDrawClipper::SetHWnd",
    "IDirectDrawPalette::GetEntries", "IDirectDrawPalette::QueryInterface",
    "IDirectDrawPalette::SetEntries", "IDirectDrawSurface::Blt", "IDirectDrawSurface::BltFast",
    "IDirectDrawSurface::Flip", "IDirectDrawSurface::GetAttachedSurface",
    "IDirectDrawSurface::GetCaps", "IDirectDrawSurface::GetClipper",
    "IDirectDrawSurface::GetColorKey", "IDirectDrawSurface::GetDC",
    "IDirectDrawSurface::GetPalette", "IDirectDrawSurface::GetPixelFormat",
    "IDirectDrawSurface::GetSurfaceDesc", "IDirectDrawSurface::IsLost", "IDirectDrawSurface::Lock",
    "IDirectDrawSurface::QueryInterface", "IDirectDrawSurface::ReleaseDC",
    "IDirectDrawSurface::Restore", "IDirectDrawSurface::SetClipper",
    "IDirectDrawSurface::SetColorKey", "IDirectDrawSurface::SetPalette",
    "IDirectDrawSurface::Unlock", "LineTo", "LoadBitmapA", "LoadCursorA", "LoadIconA", "LoadImageA",
    "LoadMenuA", "LoadMenuIndirectA", "LoadResource", "MessageBoxA", "MoveToEx", "PatBlt",
    "PostMessageA", "Rectangle", "RegisterClassA", "RegisterClassExA", "SelectObject", "SetBkColor",
    "SetBkMode", "SetDIBitsToDevice", "SetPixel", "SetTextAlign", "SetTextColor", "SetTimer",
    "SetWindowTextA", "StretchBlt", "TextOutA", "TrackPopupMenu",
};

bool listed(std::string_view name)
{
    // The search needs the table in byte order as string_view's < sees it, or a listed name may
    // not be found. That is why "IDirectDraw2::" entries stand before "IDirectDraw::" ones: '2' is
    // 0x32 and ':' is 0x3A.
    return std::binary_search(std::begin(k_can_fail), std::end(k_can_fail), name,
                              [](std::string_view a, std::string_view b) { return a < b; });
}

// Allocated once and never freed, like every table of the runtime: calls made from the
// program's static destructors are still counted.
struct Counters {
    // Call counters by name, found through the address of the name literal so that counting
    // a call allocates nothing once the name has been seen.
    std::map<std::string, int, std::less<>> counts;
    // Keyed by the literal's address, not its text, so two literals with equal text may have two
    // entries here that point at the same int in counts. The pointers stay good because map nodes
    // do not move and nothing erases from counts.
    std::unordered_map<const char*, int*> count_by_literal;

    // A fault together with the count its name had reached when it was added, so that its
    // occurrence is numbered from that moment and not from the start of the run.
    struct ActiveFault {
        FaultSpec wanted;
        int base;
    };
    std::vector<ActiveFault> faults;
    // Counts kept by internal_fault, apart from counts, so calls_made does not report them.
    std::map<std::string, int, std::less<>> internal_counts;
};

Counters* s_counters = nullptr;

Counters& counters()
{
    if (!s_counters) [[unlikely]]
        s_counters = new Counters();
    return *s_counters;
}

}

namespace detail {

RecentName recent_names[2 * k_recent_sets];
bool any_fault = false;
const char* recent_checked[2 * k_recent_sets];

// The name goes first in its set, and the one it displaces second.
int* counter_for(const char* name)
{
    RecentName* set = &recent_names[recent_set(name)];
    Counters& s = counters();
    auto found = s.count_by_literal.find(name);
    int* counter = nullptr;
    if (found != s.count_by_literal.end()) {
        counter = found->second;
    } else {
        auto [it, inserted] = s.counts.try_emplace(name, 0);
        counter = &it->second;
        s.count_by_literal.emplace(name, counter);
    }
    set[1] = set[0];
    set[0] = { name, counter };
    return counter;
}

// Occurrence 0 matches each call of that name. Otherwise only one call matches: with base 5 and
// occurrence 2, the call counted as number 7.
bool fault_wanted(const char* name, int occurrence)
{
    for (const Counters::ActiveFault& fault : counters().faults)
        if (fault.wanted.name == name && (fault.wanted.occurrence == 0 || fault.wanted.occurrence == occurrence - fault.base))
            return true;
    return false;
}

}

bool internal_fault(const char* name)
{
    Counters& s = counters();
    if (!detail::any_fault)
        return false;
    int n = ++s.internal_counts[name];
    return detail::fault_wanted(name, n);
}

// Looks up by text, so the caller's string need not be the literal that was counted. A name not
// counted yet gives 0 and is not inserted.
int calls_made(const std::string& name)
{
    Counters& s = counters();
    auto found = s.counts.find(name);
    return found == s.counts.end() ? 0 : found->second;
}

// The counts are set to zero in place because count_by_literal points into them; erasing the
// entries would leave those pointers dangling. Nothing points into internal_counts, so that map
// can be emptied.
void reset_trace_counters()
{
    Counters& s = counters();
    for (auto& [name, count] : s.counts)
        count = 0;
    s.internal_counts.clear();
}

void add_fault(const FaultSpec& fault)
{
    Counters& s = counters();
    auto found = s.counts.find(fault.name);
    int base = found == s.counts.end() ? 0 : found->second;
    auto internal = s.internal_counts.find(fault.name);
    if (internal != s.internal_counts.end())
        base = std::max(base, internal->second);
    s.faults.push_back({ fault, base });
    detail::any_fault = true;
}

void clear_faults()
{
    counters().faults.clear();
    detail::any_fault = false;
}

bool can_fail(std::string_view name) { return listed(name); }

// The views refer to string literals, so they stay valid for the whole run, and they come in the
// table's sorted order.
std::vector<std::string_view> calls_that_can_fail() { return { std::begin(k_can_fail), std::end(k_can_fail) }; }

// Called by a call that consults its fault switch, when its name is not the last one checked
// in its slot.
void detail::check_can_fail(const char* name)
{
    const char** set = &detail::recent_checked[detail::recent_set(name)];
    set[1] = set[0];
    set[0] = name;
    static auto* s_checked = new std::unordered_map<const char*, bool>();
    auto [it, first] = s_checked->try_emplace(name, true);
    if (first && !listed(name))
        std::fprintf(stderr, "w32: internal: %s can fail but W32_FAULTS does not list it\n", name);
}

}
