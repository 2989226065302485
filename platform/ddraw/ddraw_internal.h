// DirectDraw inside the platform: the objects behind the COM interfaces of ddraw.h and what
// the files of this module share. Nothing outside platform/ddraw includes this.
#pragma once

#include <ddraw.h>

#include "pixels/canvas.h"
#include "pixels/keyed_runs.h"
#include "pixels/kernels.h"
#include "runtime/display.h"
#include "runtime/rt.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Trace formatters for the records of DirectDraw; argument-dependent lookup finds them from
// rt::CallTrace, so they live in the global namespace with the records.
void format_arg(std::string& out, const DDSURFACEDESC* desc);
void format_arg(std::string& out, const DDBLTFX* fx);
void format_arg(std::string& out, const DDSCAPS* caps);
void format_arg(std::string& out, const DDCOLORKEY* key);

namespace ddraw {

class Clipper;
class Palette;
class DirectDraw;
class Surface;

// ---------------------------------------------------------------------------------------
// Lifetime. Every COM object is an Object. When its last reference goes it frees what is
// heavy and stays behind as a "zombie", so that a call through a released interface is
// recognised and answered DDERR_INVALIDOBJECT instead of touching freed memory. Only the
// newest zombies are kept (kMaxZombies); older ones are freed for good. A zombie surface is
// about half a kilobyte: the newest 1,024 cover some 170 device or mode switches of the demo
// for about 0.5 MiB.

constexpr size_t kMaxZombies = 1024;

class Object {
public:
    virtual ~Object() = default;
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return m_name; }
    bool dead() const { return m_dead; }
    // The surface this object is, if it is one: a blit asks it of its source on every call.
    virtual Surface* as_surface() { return nullptr; }

protected:
    // Registers the object for the trace and the leak report, under the interface pointers
    // the program is given, so that find_object() knows them.
    void adopt(const char* kind, std::function<std::string()> describe, std::initializer_list<const void*> faces);
    // The last reference went: the object leaves the leak report and becomes a zombie.
    void bury();
    // Reports a call through a released interface and gives the answer such calls get.
    HRESULT misuse(const char* call) const;

    std::string m_name;
    const void* m_key = nullptr; // the pointer the leak report knows the object by
    std::vector<const void*> m_faces; // the interface pointers find_object() knows it by
    bool m_dead = false;
};

// The object behind an interface pointer of ours, live or zombie; null for anything else.
Object* find_object(const void* face);
Surface* find_surface(const void* face);
Clipper* find_clipper(const void* face);
Palette* find_palette(const void* face);

// `this` of a COM method in the trace: the object's name, which zombies keep too.
struct Self {
    const Object* object;
};
void format_arg(std::string& out, const Self& self);

// An object that surfaces attach (clippers, palettes). A surface holds a reference of its
// own, counted apart from the program's, so that a program that releases more often than it
// took a reference is caught even while a surface still holds the object.
class Attachable : public Object {
public:
    void hold()
    {
        ++m_refs;
        ++m_holders;
    }
    void let_go()
    {
        --m_holders;
        if (--m_refs == 0)
            die();
    }

protected:
    // The bodies of the IUnknown methods, under the interface's own names in the trace:
    // `own` is the interface's IID and `face` the pointer QueryInterface hands out.
    HRESULT query(const char* name, REFIID riid, LPVOID* object, const IID& own, void* face);
    ULONG add_ref(const char* name);
    ULONG release(const char* name);
    // The last reference went.
    virtual void die() = 0;

    ULONG m_refs = 1;
    ULONG m_holders = 0;
};

// ---------------------------------------------------------------------------------------
// State shared by every DirectDraw object of the process.

struct Shared {
    std::vector<DirectDraw*> objects;   // live DirectDraw objects
    DirectDraw* exclusive = nullptr;    // the object holding the exclusive level, if any
    DirectDraw* mode_owner = nullptr;   // the object whose SetDisplayMode is in force
    uint64_t flip_ready_ms = 0;         // before this, a present still waits for its vertical blank
    // Surfaces that have kept blits of others over a pending fill (some may keep none now):
    // whoever changes is looked up here, not among every surface there is.
    std::vector<Surface*> describers;
};
Shared& shared();

// ---------------------------------------------------------------------------------------
// Devices, modes and pixel formats (devices.cpp).

int refresh_of(const rt::ModeInfo& mode); // Hz, 60 for the adapter default
// Vertical blanks of the emulated display fall on the milliseconds ceil(k * 1000 / rate),
// rate as rt::Display::vertical_blank_rate says; the first one after `now_ms`.
uint64_t next_vertical_blank_ms(uint64_t now_ms);
// The listed mode of the device, or null. refresh 0 takes the first mode of that size and depth.
const rt::ModeInfo* find_mode(const rt::DeviceInfo& device, DWORD width, DWORD height, DWORD bits, DWORD refresh);
void fill_pixel_format(px::Format format, DDPIXELFORMAT& pf);
// False for a pixel format that no surface of ours can have.
bool format_from_pixel_format(const DDPIXELFORMAT& pf, px::Format& format);
// A display mode as EnumDisplayModes and GetDisplayMode describe it.
void describe_mode(const rt::ModeInfo& mode, DWORD refresh, DDSURFACEDESC& desc);

// ---------------------------------------------------------------------------------------
// The DirectDraw object (directdraw.cpp). The interfaces themselves are private to that file;
// this is what surfaces need of their maker.

class DirectDraw : public Object {
public:
    const rt::DeviceInfo& device() const { return m_device; }
    DWORD cooperative_level() const { return m_level; }
    bool exclusive() const { return shared().exclusive == this; }

    // The surfaces this object made and that are still alive, back buffers included, in no
    // particular order.
    const std::vector<Surface*>& surfaces() const { return m_surfaces; }
    void add_surface(Surface* surface);
    void remove_surface(Surface* surface);
    Surface* primary() const { return m_primary; }
    void set_primary(Surface* surface) { m_primary = surface; }

protected:
    explicit DirectDraw(const rt::DeviceInfo& device) : m_device(device) {}

    rt::DeviceInfo m_device;
    DWORD m_level = 0; // 0 until SetCooperativeLevel
    HWND m_window = nullptr;
    Surface* m_primary = nullptr;
    std::vector<Surface*> m_surfaces;
};

// Makes a DirectDraw object for the device; its IDirectDraw interface has one reference.
IDirectDraw* create_directdraw(const rt::DeviceInfo& device);

// ---------------------------------------------------------------------------------------
// Surfaces (surface.cpp, blt.cpp, pending_fill.cpp).

enum class Role : uint8_t {
    Primary,    // the visible screen, no flip chain
    Front,      // the visible buffer of a flip chain
    BackBuffer, // a buffer of a flip chain behind the front
    OffScreen,
};

// Where a pending fill's memory is real: the union of a few rectangles, which may overlap.
// Sprites each add one; when all are taken, a new one merges with the one it grows least.
struct DrawnRects {
    static constexpr int kMax = 4;
    RECT rects[kMax] {};
    int count = 0;
};

// A blit as the surface it drew on keeps it: enough to draw it again anywhere from its source,
// and to tell whether another blit drew the same pixels (same source memory, by its stamp).
struct KeptBlit {
    Surface* source = nullptr;
    uint64_t source_stamp = 0;
    RECT dest {};        // the whole destination; a stretch steps from it
    RECT part {};        // what of it was drawn
    RECT source_rect {};
    bool keyed = false;
    uint32_t key = 0;
};

// Pixel memory of a surface. The buffers of a flip chain trade these on every flip, so that
// the interfaces keep their roles while the memory behind them moves.
struct Buffer {
    px::Canvas canvas;
    px::ZeroedBytes memory; // empty when the canvas is a view of the display memory
    bool screen_view = false;
    // A colour fill that has not been written yet, as a display chip's fast clear keeps it,
    // and while `tracked`, the blits drawn over it since, kept as calls: inside `area` the
    // buffer reads as `colour` with `blits` drawn over it in order. Untracked, it reads as
    // `colour` except in `drawn`, whose memory is real.
    //
    // The memory is real in `drawn` (after a flip, that is all of `area`); tracked, it holds
    // `colour` with `written` drawn over it there. So when a frame repeats the last one's
    // blits over the same fill, nothing needs writing, and where it differs, only the
    // rectangles of the blits that differ do (realize). Copies from the buffer read the
    // description without writing it; anything that hands out the memory writes it first.
    struct PendingFill {
        bool active = false;
        uint32_t colour = 0;
        RECT area {};
        DrawnRects drawn; // inside area
        bool tracked = false;
        std::vector<KeptBlit> blits;
        std::vector<KeptBlit> written;
    } pending;
    // Names the memory for the display, which follows what each buffer of a flip chain holds.
    uint64_t identity = 0;
    // The display's count of foreign writes when a flip put this buffer in front.
    uint64_t shown_writes = 0;
    // Changes whenever memory outside what `pending` accounts for may have changed; unique
    // over the process, so buffers that trade places on a flip are not mistaken for another.
    uint64_t stamp = 0;
};
// Every flip trades buffers: member by member, the lists change hands without being moved
// out and back. A member added to Buffer is traded there too.
void swap_buffers(Buffer& a, Buffer& b) noexcept;
uint64_t new_stamp();

// A description keeps at most this many blits; a frame with more is drawn as it comes.
constexpr size_t kMaxKeptBlits = 256;

// Where two lists of kept blits may draw differently: index by index, the parts of the blits
// that differ, merged into a few rectangles (a pixel that no differing blit touches has the
// same blits drawn on it, in the same order, in both).
struct Damage {
    static constexpr int kMax = 8;
    RECT rects[kMax]; // the first `count` hold damage; left unset, as every present makes one
    int count = 0;
};
void damage_between(const std::vector<KeptBlit>& a, const std::vector<KeptBlit>& b, Damage& out);

// Validates a CreateSurface request (dwSize already checked) and makes the surface or chain.
HRESULT create_surface(DirectDraw& owner, const DDSURFACEDESC& request, bool fault, Surface** out);

class Surface final : public IDirectDrawSurface, public Object {
public:
    Surface(DirectDraw* owner, Role role, DWORD caps, int width, int height, px::Format format);
    ~Surface() override;
    Surface* as_surface() override { return this; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, LPVOID* object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IDirectDrawSurface
    HRESULT STDMETHODCALLTYPE AddAttachedSurface(LPDIRECTDRAWSURFACE surface) override;
    HRESULT STDMETHODCALLTYPE AddOverlayDirtyRect(LPRECT rect) override;
    HRESULT STDMETHODCALLTYPE Blt(LPRECT destRect, LPDIRECTDRAWSURFACE src, LPRECT srcRect, DWORD flags,
                                  LPDDBLTFX fx) override;
    HRESULT STDMETHODCALLTYPE BltBatch(LPDDBLTBATCH batch, DWORD count, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE src, LPRECT srcRect,
                                      DWORD trans) override;
    HRESULT STDMETHODCALLTYPE DeleteAttachedSurface(DWORD flags, LPDIRECTDRAWSURFACE surface) override;
    HRESULT STDMETHODCALLTYPE EnumAttachedSurfaces(LPVOID context, LPDDENUMSURFACESCALLBACK callback) override;
    HRESULT STDMETHODCALLTYPE EnumOverlayZOrders(DWORD flags, LPVOID context,
                                                 LPDDENUMSURFACESCALLBACK callback) override;
    HRESULT STDMETHODCALLTYPE Flip(LPDIRECTDRAWSURFACE target, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* surface) override;
    HRESULT STDMETHODCALLTYPE GetBltStatus(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE GetCaps(LPDDSCAPS caps) override;
    HRESULT STDMETHODCALLTYPE GetClipper(LPDIRECTDRAWCLIPPER* clipper) override;
    HRESULT STDMETHODCALLTYPE GetColorKey(DWORD flags, LPDDCOLORKEY key) override;
    HRESULT STDMETHODCALLTYPE GetDC(HDC* dc) override;
    HRESULT STDMETHODCALLTYPE GetFlipStatus(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE GetOverlayPosition(LPLONG x, LPLONG y) override;
    HRESULT STDMETHODCALLTYPE GetPalette(LPDIRECTDRAWPALETTE* palette) override;
    HRESULT STDMETHODCALLTYPE GetPixelFormat(LPDDPIXELFORMAT format) override;
    HRESULT STDMETHODCALLTYPE GetSurfaceDesc(LPDDSURFACEDESC desc) override;
    HRESULT STDMETHODCALLTYPE Initialize(LPDIRECTDRAW dd, LPDDSURFACEDESC desc) override;
    HRESULT STDMETHODCALLTYPE IsLost() override;
    HRESULT STDMETHODCALLTYPE Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) override;
    HRESULT STDMETHODCALLTYPE ReleaseDC(HDC dc) override;
    HRESULT STDMETHODCALLTYPE Restore() override;
    HRESULT STDMETHODCALLTYPE SetClipper(LPDIRECTDRAWCLIPPER clipper) override;
    HRESULT STDMETHODCALLTYPE SetColorKey(DWORD flags, LPDDCOLORKEY key) override;
    HRESULT STDMETHODCALLTYPE SetOverlayPosition(LONG x, LONG y) override;
    HRESULT STDMETHODCALLTYPE SetPalette(LPDIRECTDRAWPALETTE palette) override;
    HRESULT STDMETHODCALLTYPE Unlock(LPVOID data) override;
    HRESULT STDMETHODCALLTYPE UpdateOverlay(LPRECT srcRect, LPDIRECTDRAWSURFACE dest, LPRECT destRect, DWORD flags,
                                            LPDDOVERLAYFX fx) override;
    HRESULT STDMETHODCALLTYPE UpdateOverlayDisplay(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE UpdateOverlayZOrder(DWORD flags, LPDIRECTDRAWSURFACE reference) override;

    // Inside the platform.
    void register_self();
    HRESULT allocate(bool system_memory); // own memory of the surface's size, zeroed
    void view_screen();                   // the canvas becomes the display memory
    void free_memory();                   // gives the pixel memory back, capacity included
    void attach_back_buffer(Surface* back);
    void set_colour_key(DWORD which, const DDCOLORKEY& key);

    // The display mode changed: the memory of the old mode is gone.
    void lose();
    // The DirectDraw object that made the surface went: it stays lost for good.
    void orphan();
    // Turns a flip chain until the display memory is its front buffer again, without waiting
    // for a vertical blank: FlipToGDISurface.
    void turn_to_screen();

    // Where the surface sits in its owner's list of surfaces, so that leaving it costs the
    // same however many surfaces the owner has.
    size_t owner_slot() const { return m_owner_slot; }
    void set_owner_slot(size_t slot) { m_owner_slot = slot; }

    Role role() const { return m_role; }
    bool visible() const { return m_role == Role::Primary || m_role == Role::Front; }
    bool lost() const { return m_lost; }
    const px::Canvas& canvas() const { return m_buffer.canvas; }
    ULONG references() const { return m_refs; }

private:
    // A call through an interface whose references the program has all given back.
    bool released() const { return m_dead || m_refs == 0; }
    HRESULT not_offered(const char* name);
    void die();
    void retarget_dc();
    bool busy() const { return m_locked || m_dc; }
    Surface* chain_front() { return m_role == Role::BackBuffer ? m_front : this; }
    HRESULT restore_chain();
    void fill_desc(DDSURFACEDESC& desc) const;
    RECT bounds() const { return { 0, 0, m_width, m_height }; }

    // blt.cpp
    // Blt and BltFast set every member: cleared whole first, the request would cost a small
    // blit a good part of its time in the string store the compiler clears it with.
    struct BlitRequest {
        RECT dest;
        Surface* source; // null for a colour fill
        RECT source_rect;
        uint32_t fill;
        bool keyed;
        uint32_t key;
        bool clip; // through the clipper, if one is attached
    };
    HRESULT check_source(const char* name, LPDIRECTDRAWSURFACE face, Surface*& source) const;
    // move_pixels, and a frame for the host when the surface is on screen.
    HRESULT blit(const BlitRequest& request);
    HRESULT move_pixels(const BlitRequest& request);
    void move_parts(const BlitRequest& request, bool stretched, bool pending_source);
    void present();
    // A blit onto the screen waits, as a flip does, for the vertical blank after the last present.
    void wait_for_vertical_blank();

    // pending_fill.cpp. Pending fills: only surfaces that nobody watches directly keep one.
    size_t bytes_of(const RECT& r) const; // what writing r of this surface writes
    // The display memory behind a back buffer defers too, unless a DC opened on the screen
    // while it was in front may still draw into it.
    bool defers_fills() const
    {
        return !visible() && (!m_buffer.screen_view || rt::display().open_canvas_dcs() == 0);
    }
    void start_fill(uint32_t colour, const RECT& area);
    void settle();                        // writes the pending fill out and forgets it
    void make_real(const RECT& part);     // writes it where part is about to be drawn
    void copy_from(const RECT& part, const Surface& src, const RECT& from, const uint32_t* key);
    // A plain copy onto the screen from a surface with a tracked fill: when it repeats the
    // last one (same source, rectangles, clip, fill, and no one else wrote the screen), only
    // where the blits drawn then and now differ is written.
    bool repeats_shown(const RECT& d, const Surface& src, const RECT& s) const;
    void remember_shown(const RECT& d, const Surface& src, const RECT& s, bool repeated);
    void write_changes(const RECT& d, const Surface& src, const RECT& s);

    // Blits kept as calls over a tracked fill (pending_fill.cpp too).
    // Keeps the blit of part instead of drawing it, when its source holds still until it
    // changes (every change of a surface comes through before_change).
    bool keep_blit(const BlitRequest& request, const RECT& part);
    void realize();       // writes the memory where it differs from the description
    void untrack();       // realizes, then keeps the memory as it is instead of the blits
    void show_whole();    // makes the whole memory real, keeping the description: a flip
    // Draws what this surface's description shows in piece (inside the fill's area) onto dst
    // at piece + (dx, dy): the fill (unless dst holds it there already), then each blit,
    // from their sources. Under an opaque blit nothing drawn before it is drawn.
    void paint(const px::Canvas& dst, const RECT& piece, int dx, int dy, bool fill) const;
    // The same from blit `first` on, over everything in piece.
    void paint_from(const px::Canvas& dst, const RECT& piece, int dx, int dy, bool fill, size_t first) const;
    // This surface's memory is about to change: surfaces that keep blits from it write them
    // out, and its keyed runs go.
    void before_change();
    void stop_describing();              // leaves shared().describers, keeping no blits
    // The screen's own surface: its palette is the display's.
    bool shows_screen() const { return m_role == Role::Primary || m_role == Role::Front; }
    // Keyed copies and stretches from this surface, through its runs when the key is its own.
    void copy_keyed_from(const px::Canvas& dst, int dx, int dy, const px::Rect& from, uint32_t key) const;
    void stretch_from(const px::Canvas& dst, const RECT& d, const RECT& part, const RECT& s,
                      const uint32_t* key) const;
    bool runs_for(const px::Canvas& dst, uint32_t key) const; // made now if need be

    friend HRESULT create_surface(DirectDraw& owner, const DDSURFACEDESC& request, bool fault, Surface** out);

    DirectDraw* m_owner;
    size_t m_owner_slot = 0;
    Role m_role;
    DWORD m_caps;
    int m_width;
    int m_height;
    px::Format m_format;
    ULONG m_refs = 1;
    Buffer m_buffer;
    const px::KernelSet* m_kernels;
    bool m_lost = false;
    bool m_orphan = false;
    bool m_locked = false;
    uint8_t* m_lock_address = nullptr;
    RECT m_lock_rect {};
    HDC m_dc = nullptr;
    bool m_has_src_key = false;
    bool m_has_dest_key = false;
    DDCOLORKEY m_src_key {};
    DDCOLORKEY m_dest_key {};
    Clipper* m_clipper = nullptr;
    Palette* m_palette = nullptr;
    Surface* m_front = nullptr;           // back buffers: the front of their chain
    std::vector<Surface*> m_back_buffers; // fronts: the chain behind them, in flip order
    std::vector<RECT> m_clip;             // scratch for clipped blits, kept to reuse its memory
    mutable px::KeyedRuns m_runs;         // the opaque spans under the source key, once used
    bool m_describes = false;             // listed in shared().describers
    struct Shown {
        bool valid = false;
        uint64_t foreign_writes = 0; // the display's count once this was shown
        const Surface* source = nullptr;
        uint64_t source_stamp = 0;
        RECT dest {};
        RECT source_rect {};
        uint32_t colour = 0;
        RECT area {};
        std::vector<KeptBlit> blits;
        std::vector<RECT> clip;
    } m_shown; // screen surfaces: what their last present left there
};

// ---------------------------------------------------------------------------------------
// Clippers (clipper.cpp).

class Clipper final : public IDirectDrawClipper, public Attachable {
public:
    Clipper();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, LPVOID* object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetClipList(LPRECT rect, LPRGNDATA clipList, LPDWORD size) override;
    HRESULT STDMETHODCALLTYPE GetHWnd(HWND* hwnd) override;
    HRESULT STDMETHODCALLTYPE Initialize(LPDIRECTDRAW dd, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE IsClipListChanged(BOOL* changed) override;
    HRESULT STDMETHODCALLTYPE SetClipList(LPRGNDATA clipList, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE SetHWnd(DWORD flags, HWND hwnd) override;

    // The rectangles blits are limited to, in the coordinates of the surface the clipper is
    // attached to (screen coordinates for a window). False when the clipper has neither a
    // window nor a clip list.
    bool clip_rects(std::vector<RECT>& out) const;

private:
    void die() override;

    HWND m_window = nullptr;
    bool m_has_list = false;
    std::vector<RECT> m_list;
    std::vector<RECT> m_last_seen; // what IsClipListChanged compares with
};

// A palette of 256 colours. Attached to the primary surface (or the front of its flip
// chain) it is the display's palette, so SetEntries changes what every 8-bit pixel on the
// screen shows; attached to an off-screen surface it gives that surface's DCs their colours.
class Palette final : public IDirectDrawPalette, public Attachable {
public:
    Palette(DWORD caps, const PALETTEENTRY* entries);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, LPVOID* object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetCaps(LPDWORD caps) override;
    HRESULT STDMETHODCALLTYPE GetEntries(DWORD flags, DWORD base, DWORD count, LPPALETTEENTRY entries) override;
    HRESULT STDMETHODCALLTYPE Initialize(LPDIRECTDRAW dd, DWORD flags, LPPALETTEENTRY entries) override;
    HRESULT STDMETHODCALLTYPE SetEntries(DWORD flags, DWORD start, DWORD count, LPPALETTEENTRY entries) override;

    // A surface takes or gives back its reference; `shown` says it is the screen's surface.
    void hold(bool shown);
    void let_go(bool shown);
    const px::Palette& colors() const { return m_colors; }

private:
    void die() override;
    // Puts the colours on the display when the palette is the screen's.
    void show() const;

    int m_screens = 0; // how many of its holders are the screen's surface
    DWORD m_caps = 0;
    px::Palette m_colors {};
};

HRESULT create_palette(rt::CallTrace& call, DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* palette,
                       IUnknown* outer);

// What DirectDrawCreateClipper and IDirectDraw::CreateClipper both do once their caller is
// checked: check the request and make the clipper into *clipper. `call` is the caller's own.
HRESULT create_clipper(rt::CallTrace& call, DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer);

// ---------------------------------------------------------------------------------------
// Rectangles.

inline bool rect_empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline RECT intersect(const RECT& a, const RECT& b)
{
    RECT r { a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
             a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom };
    if (rect_empty(r))
        r = { 0, 0, 0, 0 };
    return r;
}
inline px::Rect to_px(const RECT& r) { return { r.left, r.top, r.right, r.bottom }; }
// A caller's rectangle has usually just been written a field at a time. Read a field at a
// time, each load takes its value straight from its store; one wide load would instead wait
// for all four stores to reach the cache. (Relaxed atomic loads are never merged.)
inline RECT read_rect(const RECT& r)
{
    return { __atomic_load_n(&r.left, __ATOMIC_RELAXED), __atomic_load_n(&r.top, __ATOMIC_RELAXED),
             __atomic_load_n(&r.right, __ATOMIC_RELAXED), __atomic_load_n(&r.bottom, __ATOMIC_RELAXED) };
}
inline bool contains(const RECT& outer, const RECT& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right
        && inner.bottom <= outer.bottom;
}

}
