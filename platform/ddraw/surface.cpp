// Surfaces: creation, description, locking, device contexts, colour keys, loss and restore,
// clippers and the attachments of a flip chain. Blits and flips are in blt.cpp.
#include "ddraw/ddraw_internal.h"

#include "gdi32/gdi_internal.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace ddraw {

namespace {

// Whitelist for create_surface: a bit outside it answers DDERR_INVALIDCAPS. DDSCAPS_VISIBLE,
// DDSCAPS_FRONTBUFFER and DDSCAPS_BACKBUFFER are not in it, because create_surface sets those
// itself and a program may not ask for them.
constexpr DWORD kCreatableCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_OFFSCREENPLAIN
    | DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM | DDSCAPS_WRITEONLY | DDSCAPS_OWNDC;
// Any of these answers DDERR_INVALIDPARAMS. Pixels come from allocate or from the screen, so a
// caller's own pointer or pitch has no place here; the two blit colour keys are accepted.
constexpr DWORD kUnsupportedDescFlags = DDSD_PITCH | DDSD_LPSURFACE | DDSD_LINEARSIZE | DDSD_ZBUFFERBITDEPTH
    | DDSD_ALPHABITDEPTH | DDSD_MIPMAPCOUNT | DDSD_REFRESHRATE | DDSD_CKDESTOVERLAY | DDSD_CKSRCOVERLAY;
constexpr DWORD kMaxBackBuffers = 8;
// Checked while the sizes are still DWORDs, so the later casts to int cannot turn negative and
// pitch times height stays within ptrdiff_t.
constexpr int kMaxSide = 16384;
constexpr ptrdiff_t kMaxBytes = ptrdiff_t(256) << 20;

// Where the canvas of a lost surface points while the memory it viewed is gone: one pixel
// that a DC still held on the surface may scribble on harmlessly.
px::Canvas lost_canvas(px::Format format)
{
    // Static, so the address outlives every surface, and all lost canvases share it.
    alignas(8) static uint8_t s_pixel[8];
    px::Canvas canvas;
    canvas.bits = s_pixel;
    // Room for one pixel of up to four bytes.
    canvas.pitch = 4;
    canvas.width = 1;
    canvas.height = 1;
    canvas.format = format;
    canvas.palette = &rt::display().palette();
    return canvas;
}

// The request picks only the error code; allocate takes the pixels from the same place for both
// kinds.
HRESULT out_of_memory(bool system_memory) { return system_memory ? DDERR_OUTOFMEMORY : DDERR_OUTOFVIDEOMEMORY; }

}

// A back buffer starts with no references, since its front keeps it alive and GetAttachedSurface
// counts the first one. Other surfaces start with the one handed to their creator. Nothing is
// registered yet, so until register_self runs a failed creation may simply delete the object.
Surface::Surface(DirectDraw* owner, Role role, DWORD caps, int width, int height, px::Format format)
    : m_owner(owner), m_role(role), m_caps(caps), m_width(width), m_height(height), m_format(format),
      m_refs(role == Role::BackBuffer ? 0 : 1), m_kernels(&px::kernels(format))
{
    // Gives the canvas a valid pixel until allocate or view_screen supplies the real one.
    m_buffer.canvas = lost_canvas(format);
}

// Also runs from reset_all, which deletes live objects in no fixed order. The clipper, palette and
// kept blit sources may be gone by then, so this must not call let_go on them or paint anything.
Surface::~Surface()
{
    if (m_describes) {
        std::vector<Surface*>& describers = shared().describers;
        // m_describes is true exactly while this surface is in the list, so find succeeds; erasing
        // the end iterator would be undefined.
        describers.erase(std::find(describers.begin(), describers.end(), this));
    }
    // The DC was created on the address of m_buffer.canvas, so it must not outlive this object.
    if (m_dc)
        gdi::delete_canvas_dc(m_dc);
}

// From here on the registry and the owner's list know the surface, so it must end through die and
// bury, no longer through a plain delete. Call it once creation can no longer fail.
void Surface::register_self()
{
    // The text is built when asked for, so it shows the count of that moment.
    adopt("surface", [this] { return "IDirectDrawSurface refcount " + std::to_string(m_refs); },
          { static_cast<IDirectDrawSurface*>(this) });
    if (m_owner)
        m_owner->add_surface(this);
}

// Gives the surface memory of its own, at creation or when restore_chain finds a back buffer that
// was viewing the screen. Everything that described the old pixels is replaced with it: canvas,
// promised fill and stamp.
HRESULT Surface::allocate(bool system_memory)
{
    // Readers that keep blits from this surface draw them now, while the old pixels still exist.
    before_change();
    ptrdiff_t pitch = px::aligned_pitch(m_width, m_format);
    if (!m_buffer.memory.allocate(static_cast<size_t>(pitch) * static_cast<size_t>(m_height))) {
        free_memory();
        return out_of_memory(system_memory);
    }
    px::Canvas& c = m_buffer.canvas;
    c.bits = m_buffer.memory.data();
    c.pitch = pitch;
    c.width = m_width;
    c.height = m_height;
    c.format = m_format;
    // A surface on the screen takes the display's colours even with a palette attached; elsewhere
    // the attached palette's own colours apply.
    c.palette = m_palette && !shows_screen() ? &m_palette->colors() : &rt::display().palette();
    m_buffer.screen_view = false;
    m_buffer.pending = {};
    // The new stamp makes any remembered present of the old pixels fail its comparison in
    // repeats_shown.
    m_buffer.stamp = new_stamp();
    // Holds the stamp of this allocation, while the other changes in this file advance only the
    // stamp itself.
    m_buffer.identity = m_buffer.stamp;
    return DD_OK;
}

// Released surfaces are kept as zombies; their pixels go back at once.
void Surface::free_memory()
{
    // This call may still write kept blits into the surface's memory, and the next may still read
    // that memory for other surfaces' kept blits. Both must therefore come before the release.
    stop_describing();
    before_change();
    m_buffer.memory.release();
    // stop_describing ends only the tracking; a plain fill can still be promised, and its memory
    // is gone now.
    m_buffer.pending = {};
}

// Drops any memory of its own and makes the canvas the display's screen. The size is not checked
// here: create_surface takes it from the mode, and restore_chain compares it first.
void Surface::view_screen()
{
    free_memory();
    m_buffer.canvas = rt::display().gdi_screen();
    m_buffer.screen_view = true;
    m_buffer.stamp = new_stamp();
    // repeats_shown compares the display's foreign writes, so no present may count on what it left
    // on the screen before this.
    rt::display().note_foreign_write();
}

// The order of calls is the order of the flip chain that GetAttachedSurface walks. No reference is
// counted: the front ends its back buffers in die.
void Surface::attach_back_buffer(Surface* back)
{
    back->m_front = this;
    m_back_buffers.push_back(back);
}

// For example, a key of {5, 9} is stored as {5, 5}, and GetColorKey reports it that way.
void Surface::set_colour_key(DWORD which, const DDCOLORKEY& key)
{
    // One colour, not a range: the low value stands for both.
    DDCOLORKEY single { key.dwColorSpaceLowValue, key.dwColorSpaceLowValue };
    if (which == DDCKEY_SRCBLT) {
        m_src_key = single;
        m_has_src_key = true;
        // The runs are built for the source key, so a new one makes them stale. A destination key
        // does not enter into them.
        m_runs.clear();
    } else {
        m_dest_key = single;
        m_has_dest_key = true;
    }
}

// Tells a DC the program still holds that the canvas under it has changed; without a DC there is
// nothing to do.
void Surface::retarget_dc()
{
    if (m_dc)
        gdi::retarget_canvas_dc(m_dc, &m_buffer.canvas, POINT { 0, 0 }, {});
}

// Called for every surface on a mode change, and by orphan. The object stays usable for calls that
// need no pixels, and a lock or DC still open can be closed normally.
void Surface::lose()
{
    // The display memory behind a view is gone already when the mode changed: what it was
    // promised goes with it. Other memory is still there, so what this surface keeps and what
    // others keep of it are written out.
    if (m_buffer.screen_view)
        m_buffer.pending = {};
    // Comes after the reset above, so a view of the screen has nothing left to write into display
    // memory that is gone.
    untrack();
    // Must precede the new stamp: paint_from asserts that a kept blit's source still has the stamp
    // it was kept with.
    before_change();
    m_lost = true;
    m_buffer.stamp = new_stamp();
    // The next present may not rely on the last one and has to be written in full.
    m_shown.valid = false;
    rt::display().note_foreign_write();
    // Only the canvas is swapped. screen_view stays true, which is how restore_chain later
    // recognises a back buffer that needs memory of its own.
    if (m_buffer.screen_view) {
        m_buffer.canvas = lost_canvas(m_format);
        retarget_dc();
    }
}

// Cuts the surface off from its DirectDraw object while the program may still hold it. Restore
// then answers DDERR_INVALIDOBJECT for good, and with no owner die skips remove_surface.
void Surface::orphan()
{
    // Compared by address: the display refers to the canvas inside this object.
    if (&rt::display().front() == &m_buffer.canvas)
        rt::display().set_front(nullptr);
    lose();
    m_orphan = true;
    m_owner = nullptr;
}

// Ends a surface: gives back all it holds on others, empties it and hands it to bury as a zombie.
// A front takes its back buffers along first, even those the program still has references to.
void Surface::die()
{
    if (m_role == Role::Front)
        for (Surface* back : m_back_buffers)
            back->die();
    // They are zombies now, and bury deletes the oldest as newer ones arrive, so these pointers
    // must not be kept.
    m_back_buffers.clear();
    if (&rt::display().front() == &m_buffer.canvas)
        rt::display().set_front(nullptr);
    // Deleted here, not left to the destructor, which for a zombie may run much later.
    if (m_dc) {
        gdi::delete_canvas_dc(m_dc);
        m_dc = nullptr;
    }
    if (m_clipper) {
        m_clipper->let_go();
        m_clipper = nullptr;
    }
    if (m_palette) {
        // The flag tells the palette whether this holder was on the screen, as it was told in
        // hold.
        m_palette->let_go(shows_screen());
        m_palette = nullptr;
    }
    // Otherwise a mode change would reach a zombie through the owner's list.
    if (m_owner)
        m_owner->remove_surface(this);
    m_owner = nullptr;
    m_front = nullptr;
    // A back buffer can die with references outstanding; they no longer count.
    m_refs = 0;
    free_memory();
    // The memory was just released, so the canvas must not keep pointing at it.
    m_buffer.canvas = lost_canvas(m_format);
    m_buffer.screen_view = false;
    // The swap gives the capacity back too, where clear would keep it for as long as the zombie is
    // kept.
    std::vector<RECT>().swap(m_clip);
    m_shown = {};
    // Has to stay last: bury may delete zombies, so no member is touched after it.
    bury();
}

// Shared body of the unsupported methods. The name goes to both the trace and the misuse report,
// and a released surface is still reported as misuse, not as unsupported.
HRESULT Surface::not_offered(const char* name)
{
    rt::CallTrace call(name, Self { this });

    if (released())
        return call.hresult(misuse(name));
    return call.hresult(DDERR_UNSUPPORTED);
}

// Clears the whole structure before filling it, so callers check dwSize first and add their own
// members afterwards.
void Surface::fill_desc(DDSURFACEDESC& desc) const
{
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof(DDSURFACEDESC);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc.dwWidth = static_cast<DWORD>(m_width);
    desc.dwHeight = static_cast<DWORD>(m_height);
    desc.lPitch = static_cast<LONG>(px::aligned_pitch(m_width, m_format));
    desc.ddsCaps.dwCaps = m_caps;
    fill_pixel_format(m_format, desc.ddpfPixelFormat);
    if (m_role == Role::Front) {
        desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc.dwBackBufferCount = static_cast<DWORD>(m_back_buffers.size());
    }
    if (m_has_src_key) {
        desc.dwFlags |= DDSD_CKSRCBLT;
        desc.ddckCKSrcBlt = m_src_key;
    }
    if (m_has_dest_key) {
        desc.dwFlags |= DDSD_CKDESTBLT;
        desc.ddckCKDestBlt = m_dest_key;
    }
}

// ---------------------------------------------------------------------------------------
// Creation

HRESULT create_surface(DirectDraw& owner, const DDSURFACEDESC& request, bool fault, Surface** out)
{
    // All checks come before anything is made, and out is written only on success. A requested
    // fault is answered after most of the checks, as a shortage of memory, so a bad request
    // normally gets its own error.
    DWORD flags = request.dwFlags;
    DWORD caps = request.ddsCaps.dwCaps;
    if (!(flags & DDSD_CAPS) || (flags & kUnsupportedDescFlags))
        return DDERR_INVALIDPARAMS;
    // Naming neither kind of memory is allowed and counts as video memory below.
    if ((caps & ~kCreatableCaps) || ((caps & DDSCAPS_SYSTEMMEMORY) && (caps & DDSCAPS_VIDEOMEMORY)))
        return DDERR_INVALIDCAPS;
    bool system_memory = caps & DDSCAPS_SYSTEMMEMORY;
    DWORD kept_caps = caps & (DDSCAPS_WRITEONLY | DDSCAPS_OWNDC);
    DWORD memory_caps = system_memory ? DDSCAPS_SYSTEMMEMORY : DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;

    if (caps & DDSCAPS_PRIMARYSURFACE) {
        // The primary is the screen: its size and format are the display mode's.
        if (flags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT))
            return DDERR_INVALIDPARAMS;
        if (caps & (DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY))
            return DDERR_INVALIDCAPS;
        bool flip = caps & DDSCAPS_FLIP;
        // FLIP and COMPLEX must come together or not at all.
        if (flip != bool(caps & DDSCAPS_COMPLEX))
            return DDERR_INVALIDCAPS;
        DWORD count = flags & DDSD_BACKBUFFERCOUNT ? request.dwBackBufferCount : 0;
        // A flip chain needs 1 to 8 back buffers: FLIP without a count leaves count at 0 and
        // fails. A plain primary may not set the count flag at all, not even with a count of 0.
        if (flip ? (count == 0 || count > kMaxBackBuffers) : bool(flags & DDSD_BACKBUFFERCOUNT))
            return DDERR_INVALIDPARAMS;
        if (owner.primary())
            return DDERR_PRIMARYSURFACEALREADYEXISTS;
        if (flip && !owner.exclusive())
            return DDERR_NOEXCLUSIVEMODE;
        if (fault)
            return DDERR_OUTOFVIDEOMEMORY;

        const rt::ModeInfo& mode = rt::display().mode();
        DWORD visible = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VISIBLE | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM | kept_caps;
        auto* front = new Surface(&owner, flip ? Role::Front : Role::Primary,
                                  flip ? visible | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_FRONTBUFFER : visible,
                                  mode.width, mode.height, mode.format());
        front->view_screen();
        for (DWORD i = 0; i < count; ++i) {
            DWORD back_caps = DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM | kept_caps;
            // Only the first back buffer carries this bit. With two of them, asking the front for
            // DDSCAPS_BACKBUFFER finds the first, but asking the first fails, since the second
            // lacks the bit.
            if (i == 0)
                back_caps |= DDSCAPS_BACKBUFFER;
            auto* back = new Surface(&owner, Role::BackBuffer, back_caps, mode.width, mode.height, mode.format());
            // Attached before its memory is asked for, so the cleanup below deletes this one too
            // when allocate fails.
            front->attach_back_buffer(back);
            if (back->allocate(false) != DD_OK) {
                // Plain deletes are right here: neither the registry nor the owner has heard of
                // these surfaces yet.
                for (Surface* made : front->m_back_buffers)
                    delete made;
                delete front;
                return DDERR_OUTOFVIDEOMEMORY;
            }
        }
        // Reached only when the whole chain has its memory, so the program and the mode listener
        // never find half a chain.
        front->register_self();
        for (Surface* back : front->m_back_buffers)
            back->register_self();
        owner.set_primary(front);
        *out = front;
        return DD_OK;
    }

    if (caps & (DDSCAPS_FLIP | DDSCAPS_COMPLEX))
        return DDERR_INVALIDCAPS;
    if (flags & DDSD_BACKBUFFERCOUNT)
        return DDERR_INVALIDPARAMS;
    if ((flags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT) || request.dwWidth == 0
        || request.dwHeight == 0)
        return DDERR_INVALIDPARAMS;
    // The display's format is the default, replaced only when the request brings a pixel format
    // that is understood.
    px::Format format = rt::display().mode().format();
    if ((flags & DDSD_PIXELFORMAT) && !format_from_pixel_format(request.ddpfPixelFormat, format))
        return DDERR_INVALIDPIXELFORMAT;
    // A size above the limit counts as a lack of memory, not as a bad parameter.
    if (request.dwWidth > DWORD(kMaxSide) || request.dwHeight > DWORD(kMaxSide))
        return out_of_memory(system_memory);
    int width = static_cast<int>(request.dwWidth);
    int height = static_cast<int>(request.dwHeight);
    // The limit itself passes: a pitch of 16384 bytes times 16384 rows is exactly 268435456. With
    // twice that pitch the request is refused.
    if (px::aligned_pitch(width, format) * height > kMaxBytes || fault)
        return out_of_memory(system_memory);

    auto* surface = new Surface(&owner, Role::OffScreen, DDSCAPS_OFFSCREENPLAIN | memory_caps | kept_caps, width,
                                height, format);
    // On failure the surface has not been registered, so it can be deleted directly.
    if (HRESULT hr = surface->allocate(system_memory); hr != DD_OK) {
        delete surface;
        return hr;
    }
    if (flags & DDSD_CKSRCBLT)
        surface->set_colour_key(DDCKEY_SRCBLT, request.ddckCKSrcBlt);
    if (flags & DDSD_CKDESTBLT)
        surface->set_colour_key(DDCKEY_DESTBLT, request.ddckCKDestBlt);
    surface->register_self();
    *out = surface;
    return DD_OK;
}

// ---------------------------------------------------------------------------------------
// IUnknown

HRESULT Surface::QueryInterface(REFIID riid, LPVOID* object)
{
    // The trace object comes first in every method, so refused calls are recorded too, and each
    // return passes its result through it.
    rt::CallTrace call("IDirectDrawSurface::QueryInterface", Self { this }, &riid, object);

    if (released())
        return call.hresult(misuse("IDirectDrawSurface::QueryInterface"));
    if (!object)
        return call.hresult(DDERR_INVALIDPARAMS);
    *object = nullptr;
    // Only the two named interfaces are known; IID_IDirectDrawSurface2 is refused like any other.
    // The caller's pointer is already null by now.
    if (call.fault_requested() || (riid != IID_IUnknown && riid != IID_IDirectDrawSurface))
        return call.hresult(E_NOINTERFACE);
    ++m_refs;
    *object = static_cast<IDirectDrawSurface*>(this);
    return call.hresult(DD_OK);
}

ULONG Surface::AddRef()
{
    rt::CallTrace call("IDirectDrawSurface::AddRef", Self { this });

    ULONG count = 0;
    if (released())
        misuse("IDirectDrawSurface::AddRef");
    else
        count = ++m_refs;
    call.result(rt::Dec { count });
    return count;
}

// A back buffer whose count reaches 0 stays alive with its chain, and GetAttachedSurface can raise
// the count again.
ULONG Surface::Release()
{
    rt::CallTrace call("IDirectDrawSurface::Release", Self { this });

    ULONG count = 0;
    if (released()) {
        misuse("IDirectDrawSurface::Release");
    } else {
        count = --m_refs;
        // Back buffers go with their front; the program's references to them are extra.
        if (count == 0 && m_role != Role::BackBuffer)
            die();
    }
    call.result(rt::Dec { count });
    return count;
}

// ---------------------------------------------------------------------------------------
// Description

HRESULT Surface::GetSurfaceDesc(LPDDSURFACEDESC desc)
{
    rt::CallTrace call("IDirectDrawSurface::GetSurfaceDesc", Self { this }, desc);

    if (released())
        return call.hresult(misuse("IDirectDrawSurface::GetSurfaceDesc"));
    // fill_desc writes the full structure, so one declared with another size is refused before
    // anything is written. A lost surface still answers.
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC) || call.fault_requested())
        return call.hresult(DDERR_INVALIDPARAMS);
    fill_desc(*desc);
    return call.hresult(DD_OK);
}

HRESULT Surface::GetCaps(LPDDSCAPS caps)
{
    rt::CallTrace call("IDirectDrawSurface::GetCaps", Self { this }, caps);

    if (released())
        return call.hresult(misuse("IDirectDrawSurface::GetCaps"));
    if (!caps || call.fault_requested())
        return call.hresult(DDERR_INVALIDPARAMS);
    caps->dwCaps = m_caps;
    return call.hresult(DD_OK);
}

HRESULT Surface::GetPixelFormat(LPDDPIXELFORMAT format)
{
    rt::CallTrace call("IDirectDrawSurface::GetPixelFormat", Self { this }, format);

    if (released())
        return call.hresult(misuse("IDirectDrawSurface::GetPixelFormat"));
    if (!format || call.fault_requested())
        return call.hresult(DDERR_INVALIDPARAMS);
    fill_pixel_format(m_format, *format);
    return call.hresult(DD_OK);
}

// With a front F and back buffers A and B, F gives A, A gives B and B gives F.
HRESULT Surface::GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* surface)
{
    rt::CallTrace call("IDirectDrawSurface::GetAttachedSurface", Self { this }, caps, surface);

    if (released())
        return call.hresult(misuse("IDirectDrawSurface::GetAttachedSurface"));
    if (!caps || !surface)
        return call.hresult(DDERR_INVALIDPARAMS);
    *surface = nullptr;
    if (call.fault_requested())
        return call.hresult(DDERR_NOTFOUND);
    // A flip chain is a ring: each buffer has the next one attached, the last has the front.
    Surface* front = chain_front();
    if (!front || front->m_back_buffers.empty())
        return call.hresult(DDERR_NOTFOUND);
    Surface* next = nullptr;
    if (this == front) {
        next = front->m_back_buffers.front();
    } else {
        auto& chain = front->m_back_buffers;
        for (size_t i = 0; i < chain.size(); ++i)
            if (chain[i] == this)
                next = i + 1 < chain.size() ? chain[i + 1] : front;
    }
    // Every requested bit must be present in the next buffer; a request with no bits accepts
    // whichever it is. The search does not go on past the neighbour.
    if (!next || (next->m_caps & caps->dwCaps) != caps->dwCaps)
        return call.hresult(DDERR_NOTFOUND);
    // This reference belongs to the caller, who gives it back with Release.
    ++next->m_refs;
    *surface = next;
    return call.hresult(DD_OK);
}

// ---------------------------------------------------------------------------------------
// Memory

HRESULT Surface::Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event)
{
    rt::CallTrace call("IDirectDrawSurface::Lock", Self { this }, rect, desc, flags, event);

    if (released())
        return call.hresult(misuse("IDirectDrawSurface::Lock"));
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC))
        return call.hresult(DDERR_INVALIDPARAMS);
    if (m_lost || call.fault_requested())
        return call.hresult(DDERR_SURFACELOST);
    if (busy())
        return call.hresult(DDERR_SURFACEBUSY);
    RECT area = rect ? *rect : bounds();
    // Right and bottom are exclusive: on a 640 by 480 surface {0, 0, 640, 480} passes, {0, 0, 641,
    // 480} does not, and an empty rectangle is refused as well.
    if (area.left < 0 || area.top < 0 || area.right > m_width || area.bottom > m_height || rect_empty(area))
        return call.hresult(DDERR_INVALIDRECT);

    // The order matters. Readers first draw what they keep of the old pixels, because settle gives
    // the surface a new stamp; settle then writes the promised fill, so the program finds real
    // pixels behind the pointer.
    before_change();
    settle();
    // Writes through the pointer cannot be seen, so the contents count as changed from now on.
    m_buffer.stamp = new_stamp();
    rt::display().note_foreign_write();
    // Clears desc, so the address, its flag and the real pitch have to be set after it.
    fill_desc(*desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    desc->lPitch = static_cast<LONG>(m_buffer.canvas.pitch);
    // At two bytes per pixel, a rectangle starting at left 10, top 20 gives the start of row 20
    // plus 20 bytes.
    m_lock_address = m_buffer.canvas.row(area.top) + area.left * px::bytes_per_pixel(m_format);
    m_lock_rect = area;
    desc->lpSurface = m_lock_address;
    m_locked = true;
    return call.hresult(DD_OK);
}

// Ends the lock even when the answer is DDERR_SURFACELOST.
HRESULT Surface::Unlock(LPVOID data)
{
    rt::CallTrace call("IDirectDrawSurface::Unlock", Self { this }, data);

    if (released())
        return call.hresult(misuse("IDirectDrawSurface::Unlock"));
    if (!m_locked)
        return call.hresult(DDERR_NOTLOCKED);
    // Null is accepted; any other value must be the address Lock returned, not merely one inside
    // the surface.
    if (data && data != m_lock_address)
        return call.hresult(DDERR_INVALIDPARAMS);
    m_locked = false;
    m_lock_address = nullptr;
    // The program wrote after Lock took its stamp, so anything noted in between must not match the
    // finished pixels.
    m_buffer.stamp = new_stamp();
    rt::display().note_foreign_write();
    rt::display().note_write(m_buffer.canvas, to_px(m_lock_rect));
    if (visible())
        rt::display().note_change();
    // The memory of a surface lost while it was locked is not what the program wrote into.
    // The switch is consulted even for a lost surface, so that a fault asked for there is
    // taken (and traced as such) although the answer would be the same.
    bool fault = call.fault_requested();
    return call.hresult(m_lost || fault ? DDERR_SURFACELOST : DD_OK);
}

// One DC at a time, and not while locked. The loss and state checks come before the fault switch,
// so those errors take precedence over a requested fault.
HRESULT Surface::GetDC(HDC* dc)
{
    rt::CallTrace call("IDirectDrawSurface::GetDC", Self { this }, dc);

    if (released())
        return call.hresult(misuse("IDirectDrawSurface::GetDC"));
    if (!dc)
        return call.hresult(DDERR_INVALIDPARAMS);
    *dc = nullptr;
    if (m_lost)
        return call.hresult(DDERR_SURFACELOST);
    if (m_dc)
        return call.hresult(DDERR_DCALREADYCREATED);
    if (m_locked)
        return call.hresult(DDERR_LOCKEDSURFACES);
    if (call.fault_requested())
        return call.hresult(DDERR_CANTCREATEDC);
    // As in Lock: readers first, then this surface's own fill, so that GDI draws on real pixels.
    before_change();
    settle();
    m_buffer.stamp = new_stamp();
    // The DC gets the canvas's address, not memory of its own, which is why retarget_dc has to
    // follow each change of the canvas.
    HDC made = gdi::create_canvas_dc(&m_buffer.canvas, POINT { 0, 0 }, {}, gdi::CanvasOwner::Surface);
    if (!made)
        return call.hresult(DDERR_CANTCREATEDC);
    m_dc = made;
    *dc = made;
    return call.hresult(DD_OK);
}

// The DC is gone after this even when the answer is DDERR_SURFACELOST, so the program need not
// release it again.
HRESULT Surface::ReleaseDC(HDC dc)
{
    rt::CallTrace call("IDirectDrawSurface::ReleaseDC", Self { this }, dc);

    if (released())
        return call.hresult(misuse("IDirectDrawSurface::ReleaseDC"));
    if (!m_dc)
        return call.hresult(DDERR_NODC);
    if (dc != m_dc)
        return call.hresult(DDERR_INVALIDPARAMS);
    gdi::delete_canvas_dc(m_dc);
    m_dc = nullptr;
    if (visible())
        rt::display().note_change();
    // The switch is consulted even for a lost surface, so that a fault asked for there is
    // taken (and traced as such) although the answer would be the same.
    bool fault = call.fault_requested();
    return call.hresult(m_lost || fault ? DDERR_SURFACELOST : DD_OK);
}

// ---------------------------------------------------------------------------------------
// Loss

HRESULT Surface::IsLost()
{
    rt::CallTrace call("IDirectDrawSurface::IsLost", Self { this });

    if (released())
        return call.hresult(misuse("IDirectDrawSurface::IsLost"));
    // The switch is consulted even for a lost surface, so that a fault asked for there is
    // taken (and traced as such) although the answer would be the same.
    bool fault = call.fault_requested();
    return call.hresult(m_lost || fault ? DDERR_SURFACELOST : DD_OK);
}

HRESULT Surface::Restore()
{
    rt::CallTrace call("IDirectDrawSurface::Restore", Self { this });

    if (released())
        return call.hresult(misuse("IDirectDrawSurface::Restore"));
    if (m_orphan)
        return call.hresult(DDERR_INVALIDOBJECT);
    // Asked before the check for loss, so a requested fault is answered even on a surface that was
    // never lost.
    if (call.fault_requested())
        return call.hresult(DDERR_WRONGMODE);
    if (!m_lost)
        return call.hresult(DD_OK);
    // Off-screen memory survives a mode change here; what it holds counts as undefined.
    if (m_role == Role::OffScreen) {
        m_lost = false;
        return call.hresult(DD_OK);
    }
    // Restoring one buffer restores the whole chain, since its buffers share the display mode.
    return call.hresult(chain_front()->restore_chain());
}

// Runs on the front. Everything that can fail comes first and the lost flags are cleared last, so
// after an error the chain is still lost and Restore can be called again. Back buffers that
// already got memory are then skipped, as allocate cleared their screen_view.
HRESULT Surface::restore_chain()
{
    // The surfaces keep the size and format they were created with, so only a return to that mode
    // lets them come back.
    const rt::ModeInfo& mode = rt::display().mode();
    if (mode.width != m_width || mode.height != m_height || mode.format() != m_format)
        return DDERR_WRONGMODE;
    for (Surface* back : m_back_buffers)
        if (back->m_buffer.screen_view)
            if (HRESULT hr = back->allocate(false); hr != DD_OK)
                return hr;
    // Whichever buffer viewed the screen before the loss, the front views it now; memory the front
    // had is freed.
    view_screen();
    m_lost = false;
    // A DC held through the loss still points at the one-pixel canvas or the old memory and has to
    // be moved to the new canvas.
    retarget_dc();
    for (Surface* back : m_back_buffers) {
        back->m_lost = false;
        back->retarget_dc();
    }
    return DD_OK;
}

// ---------------------------------------------------------------------------------------
// Colour keys

HRESULT Surface::SetColorKey(DWORD flags, LPDDCOLORKEY key)
{
    rt::CallTrace call("IDirectDrawSurface::SetColorKey", Self { this }, flags, key);

    if (released())
        return call.hresult(misuse("IDirectDrawSurface::SetColorKey"));
    // What remains must be exactly one key; naming source and destination together is a bad
    // parameter.
    DWORD which = flags & ~DDCKEY_COLORSPACE;
    if (which == DDCKEY_SRCOVERLAY || which == DDCKEY_DESTOVERLAY)
        return call.hresult(DDERR_NOTAOVERLAYSURFACE);
    if (which != DDCKEY_SRCBLT && which != DDCKEY_DESTBLT)
        return call.hresult(DDERR_INVALIDPARAMS);
    if (m_lost)
        return call.hresult(DDERR_SURFACELOST);
    if (call.fault_requested())
        return call.hresult(DDERR_GENERIC);
    // A null key removes the key.
    if (!key) {
        (which == DDCKEY_SRCBLT ? m_has_src_key : m_has_dest_key) = false;
        m_runs.clear();
        return call.hresult(DD_OK);
    }
    // The kernels key on one colour; a true range cannot be honoured.
    if ((flags & DDCKEY_COLORSPACE) && key->dwColorSpaceLowValue != key->dwColorSpaceHighValue)
        return call.hresult(DDERR_NOCOLORKEYHW);
    set_colour_key(which, *key);
    return call.hresult(DD_OK);
}

HRESULT Surface::GetColorKey(DWORD flags, LPDDCOLORKEY key)
{
    rt::CallTrace call("IDirectDrawSurface::GetColorKey", Self { this }, flags, key);

    if (released())
        return call.hresult(misuse("IDirectDrawSurface::GetColorKey"));
    // The flags must match exactly here, so DDCKEY_COLORSPACE, which SetColorKey accepts, is
    // refused.
    if (!key || (flags != DDCKEY_SRCBLT && flags != DDCKEY_DESTBLT))
        return call.hresult(DDERR_INVALIDPARAMS);
    bool source = flags == DDCKEY_SRCBLT;
    if (!(source ? m_has_src_key : m_has_dest_key) || call.fault_requested())
        return call.hresult(DDERR_NOCOLORKEY);
    *key = source ? m_src_key : m_dest_key;
    return call.hresult(DD_OK);
}

// ---------------------------------------------------------------------------------------
// Clipper and palette

HRESULT Surface::SetClipper(LPDIRECTDRAWCLIPPER clipper)
{
    rt::CallTrace call("IDirectDrawSurface::SetClipper", Self { this }, static_cast<const void*>(clipper));

    if (released())
        return call.hresult(misuse("IDirectDrawSurface::SetClipper"));
    if (call.fault_requested())
        return call.hresult(DDERR_INVALIDPARAMS);
    if (!clipper) {
        if (!m_clipper)
            return call.hresult(DDERR_NOCLIPPERATTACHED);
        m_clipper->let_go();
        m_clipper = nullptr;
        return call.hresult(DD_OK);
    }
    // The pointer is looked up in the registry, so one that is not a known clipper is refused
    // without being used.
    Clipper* object = find_clipper(clipper);
    if (!object)
        return call.hresult(DDERR_INVALIDPARAMS);
    // Zombies are still found by the lookup, which lets this be reported as misuse instead of an
    // unknown pointer.
    if (object->dead())
        return call.hresult(misuse("IDirectDrawSurface::SetClipper"));
    // Setting the same clipper again must not count it twice. The new one is held before the old
    // one is let go, and while held, the program's releases cannot take the surface's reference.
    if (object != m_clipper) {
        object->hold();
        if (m_clipper)
            m_clipper->let_go();
        m_clipper = object;
    }
    return call.hresult(DD_OK);
}

HRESULT Surface::GetClipper(LPDIRECTDRAWCLIPPER* clipper)
{
    rt::CallTrace call("IDirectDrawSurface::GetClipper", Self { this }, clipper);

    if (released())
        return call.hresult(misuse("IDirectDrawSurface::GetClipper"));
    if (!clipper)
        return call.hresult(DDERR_INVALIDPARAMS);
    *clipper = nullptr;
    if (!m_clipper || call.fault_requested())
        return call.hresult(DDERR_NOCLIPPERATTACHED);
    // The caller gets a reference of its own, apart from the one the surface holds.
    m_clipper->AddRef();
    *clipper = m_clipper;
    return call.hresult(DD_OK);
}

HRESULT Surface::SetPalette(LPDIRECTDRAWPALETTE palette)
{
    rt::CallTrace call("IDirectDrawSurface::SetPalette", Self { this }, static_cast<const void*>(palette));

    if (released())
        return call.hresult(misuse("IDirectDrawSurface::SetPalette"));
    if (call.fault_requested())
        return call.hresult(palette ? DDERR_INVALIDPARAMS : DDERR_NOPALETTEATTACHED);
    // Taken once, so that hold and let_go are told the same thing within this call.
    const bool screen = shows_screen();
    if (!palette) {
        // Detaching leaves the colours on the screen as they are.
        if (m_palette) {
            m_palette->let_go(screen);
            m_palette = nullptr;
            // The canvas must stop pointing at the colours of a palette that may be destroyed once
            // it is let go.
            m_buffer.canvas.palette = &rt::display().palette();
        }
        return call.hresult(DD_OK);
    }
    Palette* object = find_palette(palette);
    if (!object)
        return call.hresult(DDERR_INVALIDPARAMS);
    if (object->dead())
        return call.hresult(misuse("IDirectDrawSurface::SetPalette"));
    // Only 8-bit pixels are indices into a palette.
    if (m_format != px::Format::Index8)
        return call.hresult(DDERR_INVALIDPIXELFORMAT);
    if (object != m_palette) {
        object->hold(screen);
        if (m_palette)
            m_palette->let_go(screen);
        m_palette = object;
    }
    // On the screen the canvas keeps the display's colours, and without memory it is left alone;
    // allocate makes the same choice when memory arrives later.
    if (!screen && m_buffer.memory.data())
        m_buffer.canvas.palette = &m_palette->colors();
    return call.hresult(DD_OK);
}

HRESULT Surface::GetPalette(LPDIRECTDRAWPALETTE* palette)
{
    rt::CallTrace call("IDirectDrawSurface::GetPalette", Self { this }, palette);

    if (released())
        return call.hresult(misuse("IDirectDrawSurface::GetPalette"));
    if (!palette)
        return call.hresult(DDERR_INVALIDPARAMS);
    *palette = nullptr;
    if (!m_palette || call.fault_requested())
        return call.hresult(DDERR_NOPALETTEATTACHED);
    m_palette->AddRef();
    *palette = m_palette;
    return call.hresult(DD_OK);
}

// ---------------------------------------------------------------------------------------
// What this platform does not offer.

HRESULT Surface::Initialize(LPDIRECTDRAW, LPDDSURFACEDESC)
{
    // A surface is complete when create_surface returns it, so there is never anything left to
    // initialize.
    rt::CallTrace call("IDirectDrawSurface::Initialize", Self { this });

    if (released())
        return call.hresult(misuse("IDirectDrawSurface::Initialize"));
    return call.hresult(DDERR_ALREADYINITIALIZED);
}

// Like the methods after it, this ignores its arguments and leaves any output untouched; only the
// trace and the answer matter.
HRESULT Surface::AddAttachedSurface(LPDIRECTDRAWSURFACE)
{
    return not_offered("IDirectDrawSurface::AddAttachedSurface");
}
HRESULT Surface::AddOverlayDirtyRect(LPRECT) { return not_offered("IDirectDrawSurface::AddOverlayDirtyRect"); }
HRESULT Surface::BltBatch(LPDDBLTBATCH, DWORD, DWORD) { return not_offered("IDirectDrawSurface::BltBatch"); }
HRESULT Surface::DeleteAttachedSurface(DWORD, LPDIRECTDRAWSURFACE)
{
    return not_offered("IDirectDrawSurface::DeleteAttachedSurface");
}
HRESULT Surface::EnumAttachedSurfaces(LPVOID, LPDDENUMSURFACESCALLBACK)
{
    return not_offered("IDirectDrawSurface::EnumAttachedSurfaces");
}
HRESULT Surface::EnumOverlayZOrders(DWORD, LPVOID, LPDDENUMSURFACESCALLBACK)
{
    return not_offered("IDirectDrawSurface::EnumOverlayZOrders");
}
HRESULT Surface::GetBltStatus(DWORD) { return not_offered("IDirectDrawSurface::GetBltStatus"); }
HRESULT Surface::GetFlipStatus(DWORD) { return not_offered("IDirectDrawSurface::GetFlipStatus"); }
HRESULT Surface::GetOverlayPosition(LPLONG, LPLONG) { return not_offered("IDirectDrawSurface::GetOverlayPosition"); }
HRESULT Surface::SetOverlayPosition(LONG, LONG) { return not_offered("IDirectDrawSurface::SetOverlayPosition"); }
HRESULT Surface::UpdateOverlay(LPRECT, LPDIRECTDRAWSURFACE, LPRECT, DWORD, LPDDOVERLAYFX)
{
    return not_offered("IDirectDrawSurface::UpdateOverlay");
}
HRESULT Surface::UpdateOverlayDisplay(DWORD) { return not_offered("IDirectDrawSurface::UpdateOverlayDisplay"); }
HRESULT Surface::UpdateOverlayZOrder(DWORD, LPDIRECTDRAWSURFACE)
{
    return not_offered("IDirectDrawSurface::UpdateOverlayZOrder");
}

}
