// The DirectDraw object: one object with two interfaces, IDirectDraw and IDirectDraw2, each
// with its own reference count; the object goes when the last of them is released.
#include "ddraw/ddraw_internal.h"

#include "w32/host.h"

#include <cstring>

namespace ddraw {

namespace {

// The flags set_cooperative_level accepts; a call with a bit outside this set fails and changes
// nothing. Accepting a flag means that it is stored in m_level with the rest.
constexpr DWORD kLevelFlags = DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_NOWINDOWCHANGES | DDSCL_NORMAL
    | DDSCL_EXCLUSIVE | DDSCL_ALLOWMODEX | DDSCL_MULTITHREADED | DDSCL_FPUSETUP;
// 64 << 20 is 67,108,864 bytes. Total and free are reported as this same figure, so creating
// surfaces does not lower the free amount.
constexpr DWORD kVideoMemory = 64u << 20; // what GetCaps and GetAvailableVidMem report

// Declared ahead because Face holds a pointer to the object while the object holds its faces by
// value. The bodies of Face's methods therefore stand below the full class.
class DirectDrawObject;

// Interface `Interface` of the object; Version 1 or 2 picks the names in the trace.
template <class Interface, int Version>
class Face : public Interface {
public:
    // The face keeps a plain pointer and takes no reference; it is a member of the object it
    // points to, so the two share one lifetime.
    explicit Face(DirectDrawObject* object) : m_object(object) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Compact() override;
    HRESULT STDMETHODCALLTYPE CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) override;
    HRESULT STDMETHODCALLTYPE CreatePalette(DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* palette,
                                            IUnknown* outer) override;
    HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface,
                                            IUnknown* outer) override;
    HRESULT STDMETHODCALLTYPE DuplicateSurface(LPDIRECTDRAWSURFACE surface, LPDIRECTDRAWSURFACE* copy) override;
    HRESULT STDMETHODCALLTYPE EnumDisplayModes(DWORD flags, LPDDSURFACEDESC match, LPVOID context,
                                               LPDDENUMMODESCALLBACK callback) override;
    HRESULT STDMETHODCALLTYPE EnumSurfaces(DWORD flags, LPDDSURFACEDESC match, LPVOID context,
                                           LPDDENUMSURFACESCALLBACK callback) override;
    HRESULT STDMETHODCALLTYPE FlipToGDISurface() override;
    HRESULT STDMETHODCALLTYPE GetCaps(LPDDCAPS driverCaps, LPDDCAPS helCaps) override;
    HRESULT STDMETHODCALLTYPE GetDisplayMode(LPDDSURFACEDESC desc) override;
    HRESULT STDMETHODCALLTYPE GetFourCCCodes(LPDWORD count, LPDWORD codes) override;
    HRESULT STDMETHODCALLTYPE GetGDISurface(LPDIRECTDRAWSURFACE* surface) override;
    HRESULT STDMETHODCALLTYPE GetMonitorFrequency(LPDWORD frequency) override;
    HRESULT STDMETHODCALLTYPE GetScanLine(LPDWORD line) override;
    HRESULT STDMETHODCALLTYPE GetVerticalBlankStatus(LPBOOL inBlank) override;
    HRESULT STDMETHODCALLTYPE Initialize(GUID* guid) override;
    HRESULT STDMETHODCALLTYPE RestoreDisplayMode() override;
    HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND hwnd, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE WaitForVerticalBlank(DWORD flags, HANDLE event) override;

protected:
    DirectDrawObject* m_object;
};

// SetDisplayMode is left out of Face because the two interfaces declare it with different
// parameters; each final class supplies its own.
class FaceV1 final : public Face<IDirectDraw, 1> {
public:
    using Face::Face;
    HRESULT STDMETHODCALLTYPE SetDisplayMode(DWORD width, DWORD height, DWORD bpp) override;
};

class FaceV2 final : public Face<IDirectDraw2, 2> {
public:
    using Face::Face;
    HRESULT STDMETHODCALLTYPE SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD refreshRate,
                                             DWORD flags) override;
    HRESULT STDMETHODCALLTYPE GetAvailableVidMem(LPDDSCAPS caps, LPDWORD total, LPDWORD free) override;
};

// The object itself. Every method takes the index of the interface it was called through
// (0: IDirectDraw, 1: IDirectDraw2) and the name to trace.
class DirectDrawObject final : public DirectDraw {
public:
    // The faces store `this` while the object is still being built, which is fine as long as their
    // constructors do not call through it.
    explicit DirectDrawObject(const rt::DeviceInfo& device) : DirectDraw(device), m_v1(this), m_v2(this) {}

    // The pointer handed to the program is the address of the member face, not of the object, so
    // it must not be cast back to DirectDrawObject.
    IDirectDraw* v1() { return &m_v1; }

    HRESULT query_interface(const char* name, int face, REFIID riid, LPVOID* out);
    ULONG add_ref(const char* name, int face);
    ULONG release(const char* name, int face);
    HRESULT compact(const char* name, int face);
    HRESULT create_clipper(const char* name, int face, DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer);
    HRESULT create_palette(const char* name, int face, DWORD flags, LPPALETTEENTRY entries,
                           LPDIRECTDRAWPALETTE* palette, IUnknown* outer);
    HRESULT create_surface(const char* name, int face, LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface,
                           IUnknown* outer);
    HRESULT enum_display_modes(const char* name, int face, DWORD flags, LPDDSURFACEDESC match, LPVOID context,
                               LPDDENUMMODESCALLBACK callback);
    HRESULT flip_to_gdi_surface(const char* name, int face);
    HRESULT get_caps(const char* name, int face, LPDDCAPS driver_caps, LPDDCAPS hel_caps);
    HRESULT get_display_mode(const char* name, int face, LPDDSURFACEDESC desc);
    HRESULT get_four_cc_codes(const char* name, int face, LPDWORD count, LPDWORD codes);
    HRESULT get_gdi_surface(const char* name, int face, LPDIRECTDRAWSURFACE* surface);
    HRESULT get_monitor_frequency(const char* name, int face, LPDWORD frequency);
    HRESULT restore_display_mode(const char* name, int face);
    HRESULT set_cooperative_level(const char* name, int face, HWND hwnd, DWORD flags);
    HRESULT set_display_mode(const char* name, int face, DWORD width, DWORD height, DWORD bits, DWORD refresh,
                             DWORD flags);
    HRESULT wait_for_vertical_blank(const char* name, int face, DWORD flags, HANDLE event);
    HRESULT get_available_vid_mem(const char* name, int face, LPDDSCAPS caps, LPDWORD total, LPDWORD free);
    // The methods this platform does not offer: traced, and answered DDERR_UNSUPPORTED.
    HRESULT unsupported(const char* name, int face);

private:
    // Non-zero (DDERR_INVALIDOBJECT) when the call came through a released interface.
    HRESULT check(const char* name, int face) const
    {
        // Both tests are needed: while IDirectDraw2 keeps the object alive, a call through an
        // IDirectDraw whose count has dropped to 0 is still refused. Methods call this first,
        // before they touch arguments or state.
        return m_dead || m_refs[face] == 0 ? misuse(name) : DD_OK;
    }
    void die();
    void register_self();
    void undo_display_mode();
    void cover_screen();

    FaceV1 m_v1;
    FaceV2 m_v2;
    // Indexed by face. Zero means that the interface is not held; create_directdraw raises the
    // first entry to 1 and query_interface can raise either one from 0.
    ULONG m_refs[2] = { 0, 0 };

    // create_directdraw needs the private m_refs and register_self to finish a new object.
    friend IDirectDraw* ddraw::create_directdraw(const rt::DeviceInfo& device);
};

// Records the count in the trace and passes it on, so that add_ref and release can trace and
// return in one statement.
ULONG traced_count(rt::CallTrace& call, ULONG count)
{
    call.result(rt::Dec { static_cast<int64_t>(count) });
    return count;
}

// ---------------------------------------------------------------------------------------
// IUnknown

HRESULT DirectDrawObject::query_interface(const char* name, int face, REFIID riid, LPVOID* out)
{
    rt::CallTrace call(name, Self { this }, &riid, out);

    if (HRESULT hr = check(name, face))
        return call.hresult(hr);
    if (!out)
        return call.hresult(DDERR_INVALIDPARAMS);
    *out = nullptr;
    // The out pointer is already null here, so a requested fault looks to the program like an
    // ordinary refusal. The other methods likewise ask for a fault after their own checks and
    // answer with an error code.
    if (call.fault_requested())
        return call.hresult(E_NOINTERFACE);
    // IUnknown is answered with IDirectDraw, always the same pointer, as COM's identity rule wants.
    if (riid == IID_IUnknown || riid == IID_IDirectDraw) {
        // The count raised belongs to the interface handed out, not to the one the call came
        // through. An IDirectDraw released to 0 becomes usable again when it is queried through a
        // live IDirectDraw2.
        ++m_refs[0];
        *out = static_cast<IDirectDraw*>(&m_v1);
    } else if (riid == IID_IDirectDraw2) {
        ++m_refs[1];
        *out = static_cast<IDirectDraw2*>(&m_v2);
    } else {
        return call.hresult(E_NOINTERFACE);
    }
    return call.hresult(DD_OK);
}

ULONG DirectDrawObject::add_ref(const char* name, int face)
{
    rt::CallTrace call(name, Self { this });

    if (check(name, face))
        return traced_count(call, 0);
    return traced_count(call, ++m_refs[face]);
}

// Returns what is left on this interface, not on the object. After a create and a query for
// IDirectDraw2 the counts are 1 and 1; releasing IDirectDraw returns 0, yet the object lives until
// IDirectDraw2 is released too.
ULONG DirectDrawObject::release(const char* name, int face)
{
    rt::CallTrace call(name, Self { this });

    if (check(name, face))
        return traced_count(call, 0);
    // Held in a local so that nothing is read from the object once die has run. The check above
    // keeps the unsigned count from being lowered below 0.
    ULONG left = --m_refs[face];
    if (m_refs[0] == 0 && m_refs[1] == 0)
        die();
    return traced_count(call, left);
}

void DirectDrawObject::register_self()
{
    // The lambda builds its text from the counts at the time it is called, listing just the
    // interfaces still held, for example "IDirectDraw refcount 1, IDirectDraw2 refcount 2". It
    // captures `this`, so it must not be called after the object's memory is gone.
    adopt("directdraw", [this] {
        std::string text;
        static const char* const names[2] = { "IDirectDraw", "IDirectDraw2" };
        for (int i = 0; i < 2; ++i)
            if (m_refs[i]) {
                if (!text.empty())
                    text += ", ";
                text += std::string(names[i]) + " refcount " + std::to_string(m_refs[i]);
            }
        return text;
    }, { static_cast<IDirectDraw*>(&m_v1), static_cast<IDirectDraw2*>(&m_v2) });
}

// Puts the desktop mode back if this object made the last mode change; otherwise the screen
// belongs to another object's setting, or to none, and is left alone. Called by
// restore_display_mode and by die.
void DirectDrawObject::undo_display_mode()
{
    Shared& s = shared();
    if (s.mode_owner != this)
        return;
    // Ownership is given up even when the screen already shows the desktop mode and no switch
    // follows.
    s.mode_owner = nullptr;
    const rt::ModeInfo& desktop = rt::machine().desktop;
    const rt::ModeInfo& now = rt::display().mode();
    // Setting the same mode again is skipped, along with its effects on the mode listeners and the
    // window.
    if (now.width == desktop.width && now.height == desktop.height && now.format() == desktop.format()
        && now.refresh == desktop.refresh)
        return;
    rt::display().set_mode(desktop);
    cover_screen();
}

// Resizes the window to the current display mode, so it has to run after set_mode.
// DDSCL_NOWINDOWCHANGES opts out, and IsWindow is asked again because the program may have
// destroyed the window since it set the level.
void DirectDrawObject::cover_screen()
{
    // A full-screen window covers the screen whatever its mode; its procedure hears of a new
    // size through WM_SIZE.
    if (!(m_level & DDSCL_FULLSCREEN) || (m_level & DDSCL_NOWINDOWCHANGES) || !m_window || !IsWindow(m_window))
        return;
    const rt::ModeInfo& mode = rt::display().mode();
    // Position and size change, but the window keeps its place in the stacking order and is not
    // activated.
    SetWindowPos(m_window, nullptr, 0, 0, mode.width, mode.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Runs once both counts are 0. Surfaces are orphaned first, then the object leaves the shared
// state, then the desktop mode returns, and bury comes last because the steps before it still use
// the members.
void DirectDrawObject::die()
{
    Shared& s = shared();
    // The surfaces go with their maker; the program's references to them stay valid objects
    // that answer DDERR_SURFACELOST, and show as leaks if they are never released.
    std::vector<Surface*> surfaces = m_surfaces;
    // The loop walks a copy, so it does not depend on m_surfaces staying unchanged while a surface
    // is orphaned.
    for (Surface* surface : surfaces)
        surface->orphan();
    m_surfaces.clear();
    m_primary = nullptr;
    // Without this the shared state would keep a pointer to a dead object, and other objects would
    // be refused exclusive mode from then on.
    if (s.exclusive == this)
        s.exclusive = nullptr;
    for (size_t i = 0; i < s.objects.size(); ++i)
        if (s.objects[i] == this) {
            s.objects.erase(s.objects.begin() + static_cast<ptrdiff_t>(i));
            break;
        }
    // May move the window and so run the program's window procedure. Both counts are already 0, so
    // a call it makes through either old interface is refused by check.
    undo_display_mode();
    bury();
}

// ---------------------------------------------------------------------------------------
// IDirectDraw and IDirectDraw2

HRESULT DirectDrawObject::compact(const char* name, int face)
{
    rt::CallTrace call(name, Self { this });

    if (HRESULT hr = check(name, face))
        return call.hresult(hr);
    // Nothing is compacted: the method answers whether this object has exclusive mode. A fault is
    // asked for only when the call would otherwise succeed.
    if (!exclusive() || call.fault_requested())
        return call.hresult(DDERR_NOEXCLUSIVEMODE);
    return call.hresult(DD_OK);
}

HRESULT DirectDrawObject::create_clipper(const char* name, int face, DWORD flags, LPDIRECTDRAWCLIPPER* clipper,
                                IUnknown* outer)
{
    rt::CallTrace call(name, Self { this }, flags, clipper, outer);

    if (HRESULT hr = check(name, face))
        return call.hresult(hr);
    // The qualification is needed, since the member of the same name hides the free function;
    // create_palette and create_surface do the same. The arguments go on unchecked, and the helper
    // gets the trace as well.
    return call.hresult(ddraw::create_clipper(call, flags, clipper, outer));
}

HRESULT DirectDrawObject::create_palette(const char* name, int face, DWORD flags, LPPALETTEENTRY entries,
                                         LPDIRECTDRAWPALETTE* palette, IUnknown* outer)
{
    rt::CallTrace call(name, Self { this }, flags, static_cast<const void*>(entries), palette, outer);

    if (HRESULT hr = check(name, face))
        return call.hresult(hr);
    return call.hresult(ddraw::create_palette(call, flags, entries, palette, outer));
}

HRESULT DirectDrawObject::create_surface(const char* name, int face, LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface,
                                IUnknown* outer)
{
    rt::CallTrace call(name, Self { this }, desc, surface, outer);

    if (HRESULT hr = check(name, face))
        return call.hresult(hr);
    if (!desc || !surface)
        return call.hresult(DDERR_INVALIDPARAMS);
    *surface = nullptr;
    if (outer)
        return call.hresult(CLASS_E_NOAGGREGATION);
    if (desc->dwSize != sizeof(DDSURFACEDESC))
        return call.hresult(DDERR_INVALIDPARAMS);
    // An accepted level contains DDSCL_NORMAL or DDSCL_EXCLUSIVE and so is not zero; 0 means that
    // set_cooperative_level has not yet succeeded on this object.
    if (m_level == 0)
        return call.hresult(DDERR_NOCOOPERATIVELEVELSET);

    Surface* made = nullptr;
    // The fault request is passed down as a plain bool, and the caller's pointer is filled only on
    // DD_OK, so it stays null after a failure.
    HRESULT hr = ddraw::create_surface(*this, *desc, call.fault_requested(), &made);
    if (hr == DD_OK)
        *surface = made;
    return call.hresult(hr);
}

HRESULT DirectDrawObject::enum_display_modes(const char* name, int face, DWORD flags, LPDDSURFACEDESC match, LPVOID context,
                                    LPDDENUMMODESCALLBACK callback)
{
    rt::CallTrace call(name, Self { this }, flags, match, context, reinterpret_cast<const void*>(callback));

    if (HRESULT hr = check(name, face))
        return call.hresult(hr);
    // DDEDM_STANDARDVGAMODES is accepted but does not alter the list; DDEDM_REFRESHRATES is the
    // flag that does.
    if (!callback || (flags & ~(DDEDM_REFRESHRATES | DDEDM_STANDARDVGAMODES)) != 0)
        return call.hresult(DDERR_INVALIDPARAMS);
    if (match && match->dwSize != sizeof(DDSURFACEDESC))
        return call.hresult(DDERR_INVALIDPARAMS);
    if (call.fault_requested())
        return call.hresult(DDERR_INVALIDPARAMS);

    bool with_refresh = flags & DDEDM_REFRESHRATES;
    // Also a copy, so a callback that overwrites the program's descriptor cannot change the filter
    // midway. After this point `match` is only tested for null.
    DDSURFACEDESC wanted {};
    if (match)
        wanted = *match;
    // A copy: the callback may do anything, including releasing this object.
    std::vector<rt::ModeInfo> modes = m_device.modes;
    for (size_t i = 0; i < modes.size(); ++i) {
        const rt::ModeInfo& mode = modes[i];
        DWORD refresh = with_refresh ? static_cast<DWORD>(mode.refresh) : 0;
        bool repeated = false;
        // Without rates, modes that differ in refresh alone count as one: 640x480x8 at 60 and at
        // 75 give a single entry, the first. With rates both are reported. Looking back over the
        // earlier modes keeps the list order.
        for (size_t j = 0; j < i && !repeated; ++j)
            repeated = modes[j].width == mode.width && modes[j].height == mode.height && modes[j].bits == mode.bits
                && (!with_refresh || modes[j].refresh == mode.refresh);
        if (repeated)
            continue;
        // A field of the descriptor filters only if its flag is set. For the pixel format just the
        // bit count is compared, not the masks.
        if (match) {
            if ((wanted.dwFlags & DDSD_WIDTH) && wanted.dwWidth != static_cast<DWORD>(mode.width))
                continue;
            if ((wanted.dwFlags & DDSD_HEIGHT) && wanted.dwHeight != static_cast<DWORD>(mode.height))
                continue;
            if ((wanted.dwFlags & DDSD_PIXELFORMAT)
                && wanted.ddpfPixelFormat.dwRGBBitCount != static_cast<DWORD>(mode.bits))
                continue;
            if ((wanted.dwFlags & DDSD_REFRESHRATE) && wanted.dwRefreshRate != static_cast<DWORD>(mode.refresh))
                continue;
        }
        // Filled anew for each callback, so what the program writes into one descriptor does not
        // reach the next.
        DDSURFACEDESC desc;
        describe_mode(mode, refresh, desc);
        HRESULT more;
        {
            rt::ProgramCall program;
            // The object may be gone when this returns; the rest of the loop uses locals alone.
            more = callback(&desc, context);
        }
        if (more == DDENUMRET_CANCEL)
            break;
    }
    return call.hresult(DD_OK);
}

HRESULT DirectDrawObject::flip_to_gdi_surface(const char* name, int face)
{
    rt::CallTrace call(name, Self { this });

    if (HRESULT hr = check(name, face))
        return call.hresult(hr);
    if (call.fault_requested())
        return call.hresult(DDERR_NOTFOUND);
    // A primary that is not in the front role, or that is lost, is left as it is; the display is
    // still told to show no front surface.
    if (m_primary && m_primary->role() == Role::Front && !m_primary->lost())
        m_primary->turn_to_screen();
    rt::display().set_front(nullptr);
    return call.hresult(DD_OK);
}

HRESULT DirectDrawObject::get_caps(const char* name, int face, LPDDCAPS driver_caps, LPDDCAPS hel_caps)
{
    rt::CallTrace call(name, Self { this }, driver_caps, hel_caps);

    if (HRESULT hr = check(name, face))
        return call.hresult(hr);
    // Either pointer may be null but not both, and both sizes are checked before anything is
    // written, so a bad second structure leaves the first untouched.
    if ((!driver_caps && !hel_caps) || (driver_caps && driver_caps->dwSize != sizeof(DDCAPS))
        || (hel_caps && hel_caps->dwSize != sizeof(DDCAPS)) || call.fault_requested())
        return call.hresult(DDERR_INVALIDPARAMS);

    DDCAPS caps;
    std::memset(&caps, 0, sizeof caps);
    caps.dwSize = sizeof(DDCAPS);
    caps.dwCaps = DDCAPS_BLT | DDCAPS_BLTCOLORFILL | DDCAPS_BLTSTRETCH | DDCAPS_COLORKEY | DDCAPS_CANCLIP
        | DDCAPS_CANCLIPSTRETCHED | DDCAPS_CANBLTSYSMEM | DDCAPS_PALETTE;
    caps.dwCKeyCaps = DDCKEYCAPS_SRCBLT;
    caps.dwFXCaps = DDFXCAPS_BLTSHRINKX | DDFXCAPS_BLTSHRINKY | DDFXCAPS_BLTSTRETCHX | DDFXCAPS_BLTSTRETCHY;
    caps.dwPalCaps = DDPCAPS_8BIT;
    caps.dwVidMemTotal = kVideoMemory;
    caps.dwVidMemFree = kVideoMemory;
    caps.ddsCaps.dwCaps = DDSCAPS_BACKBUFFER | DDSCAPS_COMPLEX | DDSCAPS_FLIP | DDSCAPS_FRONTBUFFER
        | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_PRIMARYSURFACE | DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY
        | DDSCAPS_VISIBLE;
    // Driver and emulation layer are described by the same capabilities, so a program sees no
    // difference between them.
    if (driver_caps)
        *driver_caps = caps;
    if (hel_caps)
        *hel_caps = caps;
    return call.hresult(DD_OK);
}

HRESULT DirectDrawObject::get_display_mode(const char* name, int face, LPDDSURFACEDESC desc)
{
    rt::CallTrace call(name, Self { this }, desc);

    if (HRESULT hr = check(name, face))
        return call.hresult(hr);
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC))
        return call.hresult(DDERR_INVALIDPARAMS);
    if (call.fault_requested())
        return call.hresult(DDERR_UNSUPPORTEDMODE);
    const rt::ModeInfo& mode = rt::display().mode();
    // The rate is passed as configured, so a mode listed with 0 reports 0 here, while
    // get_monitor_frequency reports 60 for it.
    describe_mode(mode, static_cast<DWORD>(mode.refresh), *desc);
    return call.hresult(DD_OK);
}

HRESULT DirectDrawObject::get_four_cc_codes(const char* name, int face, LPDWORD count, LPDWORD codes)
{
    rt::CallTrace call(name, Self { this }, count, codes);

    if (HRESULT hr = check(name, face))
        return call.hresult(hr);
    // No codes are offered: the count is set to 0, and the codes array is neither checked nor
    // written.
    if (!count || call.fault_requested())
        return call.hresult(DDERR_INVALIDPARAMS);
    *count = 0;
    return call.hresult(DD_OK);
}

HRESULT DirectDrawObject::get_gdi_surface(const char* name, int face, LPDIRECTDRAWSURFACE* surface)
{
    rt::CallTrace call(name, Self { this }, surface);

    if (HRESULT hr = check(name, face))
        return call.hresult(hr);
    if (!surface)
        return call.hresult(DDERR_INVALIDPARAMS);
    *surface = nullptr;
    if (!m_primary || call.fault_requested())
        return call.hresult(DDERR_NOTFOUND);
    // The buffer holding the display memory is the GDI surface, whichever role it has now.
    Surface* gdi = m_primary;
    for (Surface* candidate : m_surfaces)
        if (candidate->canvas().bits == rt::display().gdi_screen().bits)
            gdi = candidate;
    // The caller receives a reference of its own and must release it.
    gdi->AddRef();
    *surface = gdi;
    return call.hresult(DD_OK);
}

HRESULT DirectDrawObject::get_monitor_frequency(const char* name, int face, LPDWORD frequency)
{
    rt::CallTrace call(name, Self { this }, frequency);

    if (HRESULT hr = check(name, face))
        return call.hresult(hr);
    if (!frequency)
        return call.hresult(DDERR_INVALIDPARAMS);
    if (call.fault_requested())
        return call.hresult(DDERR_UNSUPPORTED);
    *frequency = static_cast<DWORD>(refresh_of(rt::display().mode()));
    return call.hresult(DD_OK);
}

HRESULT DirectDrawObject::restore_display_mode(const char* name, int face)
{
    rt::CallTrace call(name, Self { this });

    if (HRESULT hr = check(name, face))
        return call.hresult(hr);
    Shared& s = shared();
    // Refused only when another object has exclusive mode; with no exclusive object the call is
    // allowed.
    if ((s.exclusive && s.exclusive != this) || call.fault_requested())
        return call.hresult(DDERR_NOEXCLUSIVEMODE);
    // An object that did not set the current mode gets DD_OK and the screen stays as it is.
    if (s.mode_owner == this)
        undo_display_mode();
    return call.hresult(DD_OK);
}

HRESULT DirectDrawObject::set_cooperative_level(const char* name, int face, HWND hwnd, DWORD flags)
{
    rt::CallTrace call(name, Self { this }, hwnd, flags);

    if (HRESULT hr = check(name, face))
        return call.hresult(hr);
    // Converted to bool so that the flags can be compared with each other; their raw bits differ.
    bool want_exclusive = flags & DDSCL_EXCLUSIVE;
    bool normal = flags & DDSCL_NORMAL;
    bool fullscreen = flags & DDSCL_FULLSCREEN;
    // Exactly one of normal and exclusive must be given, and exclusive and full screen must come
    // together. DDSCL_NORMAL alone passes, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN passes, but
    // DDSCL_EXCLUSIVE alone, or 0, is refused.
    if ((flags & ~kLevelFlags) != 0 || normal == want_exclusive || want_exclusive != fullscreen)
        return call.hresult(DDERR_INVALIDPARAMS);
    if ((flags & DDSCL_ALLOWMODEX) && !want_exclusive)
        return call.hresult(DDERR_INVALIDPARAMS);
    // A normal level may come without a window; an exclusive one needs a live window.
    if ((hwnd && !IsWindow(hwnd)) || (want_exclusive && !hwnd))
        return call.hresult(DDERR_INVALIDPARAMS);
    Shared& s = shared();
    // One object at a time may be exclusive; the present holder may set the level again.
    if (want_exclusive && s.exclusive && s.exclusive != this)
        return call.hresult(DDERR_EXCLUSIVEMODEALREADYSET);
    if (call.fault_requested())
        return call.hresult(want_exclusive ? DDERR_EXCLUSIVEMODEALREADYSET : DDERR_INVALIDPARAMS);

    // State changes only from here on, after the last possible failure, so a refused call keeps
    // the former level and window.
    m_level = flags;
    m_window = hwnd;
    // Going back to normal frees exclusive mode for others, but the display mode and its owner
    // stay until the mode is restored or the object dies.
    if (want_exclusive)
        s.exclusive = this;
    else if (s.exclusive == this)
        s.exclusive = nullptr;
    return call.hresult(DD_OK);
}

HRESULT DirectDrawObject::set_display_mode(const char* name, int face, DWORD width, DWORD height, DWORD bits, DWORD refresh,
                                  DWORD flags)
{
    rt::CallTrace call(name, Self { this }, rt::Dec { width }, rt::Dec { height }, rt::Dec { bits },
                       rt::Dec { refresh }, flags);

    if (HRESULT hr = check(name, face))
        return call.hresult(hr);
    if ((flags & ~DDSDM_STANDARDVGAMODE) != 0)
        return call.hresult(DDERR_INVALIDPARAMS);
    if (!exclusive())
        return call.hresult(DDERR_NOEXCLUSIVEMODE);
    // The search covers the modes of this object's own device; a refresh of 0 leaves the rate
    // open.
    const rt::ModeInfo* mode = find_mode(m_device, width, height, bits, refresh);
    if (!mode)
        return call.hresult(DDERR_INVALIDMODE);
    if (call.fault_requested())
        return call.hresult(DDERR_UNSUPPORTEDMODE);

    // Every surface is lost through the mode listener, this object's own included.
    if (!rt::display().set_mode(*mode))
        return call.hresult(DDERR_UNSUPPORTEDMODE);
    // Recorded after set_mode has succeeded, so a failed switch does not make this object
    // answerable for restoring the desktop.
    shared().mode_owner = this;
    // A flip time worked out under the old mode must not hold back the first flip in the new one.
    shared().flip_ready_ms = 0;
    // Last, because it reads the new mode and may run the window procedure, which should find the
    // ownership already recorded.
    cover_screen();
    return call.hresult(DD_OK);
}

HRESULT DirectDrawObject::wait_for_vertical_blank(const char* name, int face, DWORD flags, HANDLE event)
{
    rt::CallTrace call(name, Self { this }, flags, event);

    if (HRESULT hr = check(name, face))
        return call.hresult(hr);
    // Compared as whole values, not as bits, so a combination of flags is refused too. The event
    // form gets a different code, unsupported, from plain bad input.
    if (flags != DDWAITVB_BLOCKBEGIN && flags != DDWAITVB_BLOCKEND)
        return call.hresult(flags == DDWAITVB_BLOCKBEGINEVENT ? DDERR_UNSUPPORTED : DDERR_INVALIDPARAMS);
    if (call.fault_requested())
        return call.hresult(DDERR_UNSUPPORTED);
    // Both the begin and the end form wait for the same moment, the next blank. The calling thread
    // does not return until then.
    rt::wait_until_ms(next_vertical_blank_ms(rt::now_ms()));
    return call.hresult(DD_OK);
}

HRESULT DirectDrawObject::get_available_vid_mem(const char* name, int face, LPDDSCAPS caps, LPDWORD total, LPDWORD free)
{
    rt::CallTrace call(name, Self { this }, caps, total, free);

    if (HRESULT hr = check(name, face))
        return call.hresult(hr);
    if (!caps || call.fault_requested())
        return call.hresult(DDERR_INVALIDPARAMS);
    // System memory is not video memory, so asking for it is an error; the other capability bits
    // do not affect the figures.
    if (caps->dwCaps & DDSCAPS_SYSTEMMEMORY)
        return call.hresult(DDERR_INVALIDCAPS);
    // Each output is optional, and a call with neither still succeeds.
    if (total)
        *total = kVideoMemory;
    if (free)
        *free = kVideoMemory;
    return call.hresult(DD_OK);
}

// Still goes through check, so a call on a released interface gets that error and not
// DDERR_UNSUPPORTED.
HRESULT DirectDrawObject::unsupported(const char* name, int face)
{
    rt::CallTrace call(name, Self { this });

    if (HRESULT hr = check(name, face))
        return call.hresult(hr);
    return call.hresult(DDERR_UNSUPPORTED);
}

// ---------------------------------------------------------------------------------------
// The interfaces forward to the object with their own names.

#define DD_NAME(method) (Version == 1 ? "IDirectDraw::" method : "IDirectDraw2::" method)
// Turns the interface version into the index for m_refs: 1 becomes 0 and 2 becomes 1. DD_NAME
// joins string literals, so its argument must be a literal. Both macros use the template's Version
// and work only inside Face.
#define DD_FACE (Version - 1)

template <class I, int Version>
HRESULT Face<I, Version>::QueryInterface(REFIID riid, LPVOID* out)
{
    return m_object->query_interface(DD_NAME("QueryInterface"), DD_FACE, riid, out);
}
template <class I, int Version>
ULONG Face<I, Version>::AddRef()
{
    return m_object->add_ref(DD_NAME("AddRef"), DD_FACE);
}
template <class I, int Version>
ULONG Face<I, Version>::Release()
{
    return m_object->release(DD_NAME("Release"), DD_FACE);
}
template <class I, int Version>
HRESULT Face<I, Version>::Compact()
{
    return m_object->compact(DD_NAME("Compact"), DD_FACE);
}
template <class I, int Version>
HRESULT Face<I, Version>::CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer)
{
    return m_object->create_clipper(DD_NAME("CreateClipper"), DD_FACE, flags, clipper, outer);
}
template <class I, int Version>
HRESULT Face<I, Version>::CreatePalette(DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* palette,
                                        IUnknown* outer)
{
    return m_object->create_palette(DD_NAME("CreatePalette"), DD_FACE, flags, entries, palette, outer);
}
template <class I, int Version>
HRESULT Face<I, Version>::CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface, IUnknown* outer)
{
    return m_object->create_surface(DD_NAME("CreateSurface"), DD_FACE, desc, surface, outer);
}
template <class I, int Version>
HRESULT Face<I, Version>::DuplicateSurface(LPDIRECTDRAWSURFACE, LPDIRECTDRAWSURFACE* copy)
{
    // Cleared before the object is asked, so the program finds null here whatever error follows.
    if (copy)
        *copy = nullptr;
    return m_object->unsupported(DD_NAME("DuplicateSurface"), DD_FACE);
}
template <class I, int Version>
HRESULT Face<I, Version>::EnumDisplayModes(DWORD flags, LPDDSURFACEDESC match, LPVOID context,
                                           LPDDENUMMODESCALLBACK callback)
{
    return m_object->enum_display_modes(DD_NAME("EnumDisplayModes"), DD_FACE, flags, match, context, callback);
}
template <class I, int Version>
HRESULT Face<I, Version>::EnumSurfaces(DWORD, LPDDSURFACEDESC, LPVOID, LPDDENUMSURFACESCALLBACK)
{
    return m_object->unsupported(DD_NAME("EnumSurfaces"), DD_FACE);
}
template <class I, int Version>
HRESULT Face<I, Version>::FlipToGDISurface()
{
    return m_object->flip_to_gdi_surface(DD_NAME("FlipToGDISurface"), DD_FACE);
}
template <class I, int Version>
HRESULT Face<I, Version>::GetCaps(LPDDCAPS driver_caps, LPDDCAPS hel_caps)
{
    return m_object->get_caps(DD_NAME("GetCaps"), DD_FACE, driver_caps, hel_caps);
}
template <class I, int Version>
HRESULT Face<I, Version>::GetDisplayMode(LPDDSURFACEDESC desc)
{
    return m_object->get_display_mode(DD_NAME("GetDisplayMode"), DD_FACE, desc);
}
template <class I, int Version>
HRESULT Face<I, Version>::GetFourCCCodes(LPDWORD count, LPDWORD codes)
{
    return m_object->get_four_cc_codes(DD_NAME("GetFourCCCodes"), DD_FACE, count, codes);
}
template <class I, int Version>
HRESULT Face<I, Version>::GetGDISurface(LPDIRECTDRAWSURFACE* surface)
{
    return m_object->get_gdi_surface(DD_NAME("GetGDISurface"), DD_FACE, surface);
}
template <class I, int Version>
HRESULT Face<I, Version>::GetMonitorFrequency(LPDWORD frequency)
{
    return m_object->get_monitor_frequency(DD_NAME("GetMonitorFrequency"), DD_FACE, frequency);
}
template <class I, int Version>
HRESULT Face<I, Version>::GetScanLine(LPDWORD)
{
    return m_object->unsupported(DD_NAME("GetScanLine"), DD_FACE);
}
template <class I, int Version>
HRESULT Face<I, Version>::GetVerticalBlankStatus(LPBOOL)
{
    return m_object->unsupported(DD_NAME("GetVerticalBlankStatus"), DD_FACE);
}
template <class I, int Version>
HRESULT Face<I, Version>::Initialize(GUID*)
{
    // Objects come from DirectDrawCreate already initialised.
    rt::CallTrace call(DD_NAME("Initialize"), Self { m_object });
    return call.hresult(DDERR_ALREADYINITIALIZED);
}
template <class I, int Version>
HRESULT Face<I, Version>::RestoreDisplayMode()
{
    return m_object->restore_display_mode(DD_NAME("RestoreDisplayMode"), DD_FACE);
}
template <class I, int Version>
HRESULT Face<I, Version>::SetCooperativeLevel(HWND hwnd, DWORD flags)
{
    return m_object->set_cooperative_level(DD_NAME("SetCooperativeLevel"), DD_FACE, hwnd, flags);
}
template <class I, int Version>
HRESULT Face<I, Version>::WaitForVerticalBlank(DWORD flags, HANDLE event)
{
    return m_object->wait_for_vertical_blank(DD_NAME("WaitForVerticalBlank"), DD_FACE, flags, event);
}

HRESULT FaceV1::SetDisplayMode(DWORD width, DWORD height, DWORD bpp)
{
    // This interface has no refresh or flags to pass: refresh 0 accepts the first mode of the size
    // and depth, and flags 0 passes the flag test.
    return m_object->set_display_mode("IDirectDraw::SetDisplayMode", 0, width, height, bpp, 0, 0);
}

HRESULT FaceV2::SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD refresh, DWORD flags)
{
    return m_object->set_display_mode("IDirectDraw2::SetDisplayMode", 1, width, height, bpp, refresh, flags);
}

HRESULT FaceV2::GetAvailableVidMem(LPDDSCAPS caps, LPDWORD total, LPDWORD free)
{
    // The literal 1 is this interface's index in m_refs; as FaceV2 is no template, the macros
    // cannot supply it.
    return m_object->get_available_vid_mem("IDirectDraw2::GetAvailableVidMem", 1, caps, total, free);
}

#undef DD_NAME
#undef DD_FACE

}

// ---------------------------------------------------------------------------------------

void DirectDraw::add_surface(Surface* surface)
{
    // The slot is the index the surface is about to take, so it must be read before push_back. It
    // lets remove_surface find the entry without a search.
    surface->set_owner_slot(m_surfaces.size());
    m_surfaces.push_back(surface);
}

void DirectDraw::remove_surface(Surface* surface)
{
    size_t slot = surface->owner_slot();
    // The slot is trusted only if the entry there is this surface. After die has cleared the list
    // the size is 0, so a late removal finds nothing and does no harm to the list.
    if (slot < m_surfaces.size() && m_surfaces[slot] == surface) {
        // The last entry fills the gap and learns its new slot. Removing A from A, B, C moves C to
        // slot 0 and leaves C, B, so the order is not kept. If the surface is itself the last, it
        // is assigned to itself and then popped.
        m_surfaces[slot] = m_surfaces.back();
        m_surfaces[slot]->set_owner_slot(slot);
        m_surfaces.pop_back();
    }
    // Outside the test above, so that m_primary is cleared even if the surface was not in the
    // list.
    if (m_primary == surface)
        m_primary = nullptr;
}

IDirectDraw* create_directdraw(const rt::DeviceInfo& device)
{
    auto* object = new DirectDrawObject(device);
    // The program's first reference, counted on IDirectDraw, the interface returned below. At 0,
    // check would refuse the very first call.
    object->m_refs[0] = 1;
    object->register_self();
    // The shared list holds a plain pointer, which die takes out again.
    shared().objects.push_back(object);
    return object->v1();
}

}
