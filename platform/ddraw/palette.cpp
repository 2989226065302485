// Palettes of 8-bit surfaces: 256 colours that the screen shows its pixels in while the
// palette is attached to it.
#include "ddraw/ddraw_internal.h"

#include "runtime/display.h"

namespace ddraw {

namespace {

// Creates palettes, keeps their colours as packed 32-bit values and copies them to the display
// while a screen surface uses them. create_palette checks the request before it builds the object,
// whose constructor registers it through adopt. hold and let_go keep m_screens in step with
// attachments to shown surfaces, and show does nothing unless that count is positive. SetEntries
// changes the stored colours first and then calls show, so the screen follows at once.
constexpr DWORD kEntries = 256;
constexpr DWORD kKnownCaps = DDPCAPS_8BIT | DDPCAPS_8BITENTRIES | DDPCAPS_INITIALIZE | DDPCAPS_PRIMARYSURFACE
    | DDPCAPS_ALLOW256 | DDPCAPS_VSYNC;

// Red 0x12, green 0x34 and blue 0x56 give 0x123456. The entry's peFlags are dropped.
uint32_t color_of(const PALETTEENTRY& e)
{
    return uint32_t { e.peRed } << 16 | uint32_t { e.peGreen } << 8 | e.peBlue;
}

}

// Reads 256 entries without a check, so the caller must supply a full table.
Palette::Palette(DWORD caps, const PALETTEENTRY* entries) : m_caps(caps)
{
    // The lambda reads m_refs when it is called, so the description shows the current count and
    // not the one at creation.
    adopt("palette", [this] { return "IDirectDrawPalette refcount " + std::to_string(m_refs); },
          { static_cast<IDirectDrawPalette*>(this) });
    m_colors.count = kEntries;
    for (DWORD i = 0; i < kEntries; ++i)
        m_colors.colors[i] = color_of(entries[i]);
    // Without DDPCAPS_ALLOW256 the first and last entries stay the system's black and white.
    if (!(caps & DDPCAPS_ALLOW256)) {
        m_colors.colors[0] = 0x000000;
        m_colors.colors[255] = 0xFFFFFF;
    }
}

// The result pointer is cleared as soon as it is known to exist, so every later failure leaves it
// null.
HRESULT create_palette(rt::CallTrace& call, DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* palette,
                       IUnknown* outer)
{
    if (!palette)
        return DDERR_INVALIDPARAMS;
    *palette = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // The smaller depths pass this mask to get a more exact answer below: DDPCAPS_4BIT alone ends
    // as DDERR_UNSUPPORTED, but together with DDPCAPS_8BIT as DDERR_INVALIDPARAMS.
    if (!entries || (flags & ~(kKnownCaps | DDPCAPS_1BIT | DDPCAPS_2BIT | DDPCAPS_4BIT)))
        return DDERR_INVALIDPARAMS;
    // Only the palettes of 8-bit modes: smaller ones index nothing this display has.
    if (!(flags & DDPCAPS_8BIT))
        return DDERR_UNSUPPORTED;
    if (flags & (DDPCAPS_1BIT | DDPCAPS_2BIT | DDPCAPS_4BIT | DDPCAPS_8BITENTRIES))
        return DDERR_INVALIDPARAMS;
    if (call.fault_requested())
        return DDERR_OUTOFMEMORY;
    *palette = new Palette(flags, entries);
    return DD_OK;
}

void Palette::hold(bool shown)
{
    Attachable::hold();
    // The count has to rise before show, which returns early while m_screens is 0.
    if (shown) {
        ++m_screens;
        show();
    }
}

// The flag must match the one passed to hold, or m_screens drifts. The display keeps the colours
// it was last given.
void Palette::let_go(bool shown)
{
    if (shown)
        --m_screens;
    Attachable::let_go();
}

void Palette::die()
{
    m_refs = 0;
    bury();
}

void Palette::show() const
{
    if (m_screens <= 0)
        return;
    rt::Display& display = rt::display();
    display.palette() = m_colors;
    display.damage_whole();
    // Pixels already presented now look different, so a present that compares the foreign write
    // count no longer takes the screen for unchanged.
    display.note_foreign_write();
    display.note_change();
}

HRESULT Palette::QueryInterface(REFIID riid, LPVOID* object)
{
    return query("IDirectDrawPalette::QueryInterface", riid, object, IID_IDirectDrawPalette, static_cast<IDirectDrawPalette*>(this));
}

ULONG Palette::AddRef() { return add_ref("IDirectDrawPalette::AddRef"); }

ULONG Palette::Release() { return release("IDirectDrawPalette::Release"); }

// DDPCAPS_PRIMARYSURFACE is added while the palette is shown, on top of the flags it was created
// with.
HRESULT Palette::GetCaps(LPDWORD caps)
{
    rt::CallTrace call("IDirectDrawPalette::GetCaps", Self { this }, caps);

    if (m_dead)
        return call.hresult(misuse("IDirectDrawPalette::GetCaps"));
    if (!caps)
        return call.hresult(DDERR_INVALIDPARAMS);
    *caps = m_caps | (m_screens > 0 ? DDPCAPS_PRIMARYSURFACE : 0);
    return call.hresult(DD_OK);
}

HRESULT Palette::GetEntries(DWORD flags, DWORD base, DWORD count, LPPALETTEENTRY entries)
{
    rt::CallTrace call("IDirectDrawPalette::GetEntries", Self { this }, flags, rt::Dec { base }, rt::Dec { count },
                       static_cast<const void*>(entries));

    if (m_dead)
        return call.hresult(misuse("IDirectDrawPalette::GetEntries"));
    // Comparing count with what remains after base avoids the overflow that base + count could
    // have. Base 250 allows 6 entries and refuses 7; a count of 0 succeeds.
    if (flags != 0 || !entries || base >= kEntries || count > kEntries - base || call.fault_requested())
        return call.hresult(DDERR_INVALIDPARAMS);
    for (DWORD i = 0; i < count; ++i) {
        uint32_t c = m_colors.colors[base + i];
        entries[i] = PALETTEENTRY { static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c), 0 };
    }
    return call.hresult(DD_OK);
}

// The constructor has already filled the palette, so the arguments are ignored and a live object
// always refuses.
HRESULT Palette::Initialize(LPDIRECTDRAW, DWORD, LPPALETTEENTRY)
{
    rt::CallTrace call("IDirectDrawPalette::Initialize", Self { this });

    if (m_dead)
        return call.hresult(misuse("IDirectDrawPalette::Initialize"));
    return call.hresult(DDERR_ALREADYINITIALIZED);
}

HRESULT Palette::SetEntries(DWORD flags, DWORD start, DWORD count, LPPALETTEENTRY entries)
{
    rt::CallTrace call("IDirectDrawPalette::SetEntries", Self { this }, flags, rt::Dec { start }, rt::Dec { count },
                       static_cast<const void*>(entries));

    if (m_dead)
        return call.hresult(misuse("IDirectDrawPalette::SetEntries"));
    if (flags != 0 || !entries || start >= kEntries || count > kEntries - start || call.fault_requested())
        return call.hresult(DDERR_INVALIDPARAMS);
    const bool all = m_caps & DDPCAPS_ALLOW256;
    // Without DDPCAPS_ALLOW256 the two reserved entries are skipped silently and the call still
    // succeeds: start 0 with count 2 changes entry 1 alone.
    for (DWORD i = 0; i < count; ++i)
        if (all || (start + i != 0 && start + i != kEntries - 1))
            m_colors.colors[start + i] = color_of(entries[i]);
    // Called once after the loop, so the display gets the whole range in one update.
    show();
    return call.hresult(DD_OK);
}

}
