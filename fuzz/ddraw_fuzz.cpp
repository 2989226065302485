// DirectDraw as a hostile program would call it: random surface descriptors, cooperative
// levels and display modes, Blt with any flags and DDBLTFX fields, BltFast, Flip, Lock with a
// rectangle, clip lists, colour keys, palettes and DCs, in any order, on a window or none.
// Never a crash, an access outside a surface's memory (every byte a lock hands out is
// written), or a misuse report, since every call goes through a live interface. Where the
// result is defined it is checked:
// - a created surface describes itself with a positive size and a pitch that holds a row;
// - Lock of a rectangle inside the surface points at that rectangle's first pixel in the
//   memory Lock of the whole surface shows, with the same pitch; other rectangles are
//   refused with DDERR_INVALIDRECT;
// - BltFast between two off-screen surfaces of one format without a clipper, with valid
//   flags and a source rectangle inside the source, succeeds exactly when the copy fits in
//   the destination and then copies the pixels as they were (without those equal to the
//   source's key when keyed), changing nothing else.
#include "ddraw_support.h"
#include "w32/test.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Prefixes the reason with this target's name and stops the process, so a broken rule ends the run
// on the input that broke it. Since it never returns, format_of needs no return value after
// calling it.
[[noreturn]] void fail(const char* what) { fuzz::fail("ddraw_fuzz", what); }

// One entry of World::surfaces, standing for one reference that must be released exactly once. The
// flag does not limit what may be called on the surface; it only tells blt_fast whether the result
// can be predicted.
struct Held {
    IDirectDrawSurface* surface;
    bool offscreen; // made with DDSCAPS_OFFSCREENPLAIN alone, in one of k_formats
};

// The state one input builds up, shared by all steps. Each pointer in the three lists carries one
// reference, which run gives back at the end unless a step has released the surface and removed
// its entry. The input is held by reference and must outlive this object.
struct World {
    explicit World(FuzzedDataProvider& in) : input(in) {}
    FuzzedDataProvider& input;
    HWND window = nullptr;
    IDirectDraw* dd = nullptr;
    std::vector<Held> surfaces;
    std::vector<IDirectDrawClipper*> clippers;
    std::vector<IDirectDrawPalette*> palettes;

    // The pointer leads into the vector, so it holds only until the next push_back or erase. Two
    // calls may return the same entry, which is how a surface comes to be copied onto itself.
    Held* any_surface()
    {
        if (surfaces.empty())
            return nullptr;
        return &surfaces[input.ConsumeIntegralInRange<size_t>(0, surfaces.size() - 1)];
    }
};

// The list must not be empty, since size() - 1 would wrap around. The input selects an index, so
// reordering or extending a list changes what saved inputs do.
template <class T>
T pick(FuzzedDataProvider& input, std::initializer_list<T> values)
{
    return values.begin()[input.ConsumeIntegralInRange<size_t>(0, values.size() - 1)];
}

// One time in eight the whole value is arbitrary, to reach undefined bits; otherwise each known
// flag is set or left out by its own coin toss. Once the input is used up, both draws give their
// minimum and the result is 0.
DWORD some_flags(FuzzedDataProvider& input, std::initializer_list<DWORD> known)
{
    if (input.ConsumeIntegralInRange(0, 7) == 0)
        return input.ConsumeIntegral<DWORD>();
    DWORD flags = 0;
    for (DWORD flag : known)
        if (input.ConsumeBool())
            flags |= flag;
    return flags;
}

// One rectangle in six has arbitrary corners. The rest stay near the surface: for a width of 70,
// left lies in -2..72 and right in left - 2..72, so inside, empty, inverted and slightly
// overhanging rectangles all occur often.
RECT some_rect(FuzzedDataProvider& input, int width, int height)
{
    if (input.ConsumeIntegralInRange(0, 5) == 0)
        return { input.ConsumeIntegral<int32_t>(), input.ConsumeIntegral<int32_t>(), input.ConsumeIntegral<int32_t>(),
                 input.ConsumeIntegral<int32_t>() };
    LONG l = input.ConsumeIntegralInRange(-2, width + 2), t = input.ConsumeIntegralInRange(-2, height + 2);
    return { l, t, input.ConsumeIntegralInRange(l - 2, width + 2), input.ConsumeIntegralInRange(t - 2, height + 2) };
}

DDSURFACEDESC describe(IDirectDrawSurface* surface)
{
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    if (surface->GetSurfaceDesc(&desc) != DD_OK)
        fail("GetSurfaceDesc of a live surface failed");
    return desc;
}

// Bit count alone cannot separate Rgb555 from Rgb565, as both take 16 bits, so the green mask
// decides: five bits against six. For Index8 the mask is ignored, because a palette format has no
// colour masks.
px::Format format_of(const DDSURFACEDESC& desc)
{
    for (px::Format format : fuzz::k_formats) {
        DDPIXELFORMAT pf = fuzz::pixel_format(format);
        if (pf.dwRGBBitCount == desc.ddpfPixelFormat.dwRGBBitCount &&
            (format == px::Format::Index8 || pf.dwGBitMask == desc.ddpfPixelFormat.dwGBitMask))
            return format;
    }
    fail("a surface of a format the platform does not make");
}

// The surface's pixels as Lock shows them, or empty when it cannot be locked now.
std::vector<uint8_t> snapshot(IDirectDrawSurface* surface)
{
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
        return {};
    const uint8_t* memory = static_cast<const uint8_t*>(desc.lpSurface);
    // Copied before Unlock, as the pointer is good only while the lock is held. The copy spans
    // pitch times height, so the padding after each row is part of every later comparison.
    std::vector<uint8_t> bytes(memory, memory + size_t(desc.lPitch) * desc.dwHeight);
    surface->Unlock(nullptr);
    return bytes;
}

// Half the calls describe a plain off-screen surface with few ways to go wrong, which keeps
// blt_fast supplied with surfaces it can check. The other half draw flags, caps and the remaining
// fields at random. A refusal is an accepted outcome; only a success is checked.
void create_surface(World& w)
{
    FuzzedDataProvider& in = w.input;
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = in.ConsumeIntegralInRange(0, 7) ? sizeof desc : in.ConsumeIntegral<DWORD>();
    bool plain = in.ConsumeBool();
    if (plain) {
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (in.ConsumeBool() ? DDSD_PIXELFORMAT : 0);
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    } else {
        desc.dwFlags = some_flags(in, { DDSD_CAPS, DDSD_WIDTH, DDSD_HEIGHT, DDSD_PITCH, DDSD_BACKBUFFERCOUNT,
                                        DDSD_LPSURFACE, DDSD_PIXELFORMAT, DDSD_CKSRCBLT, DDSD_CKDESTBLT });
        desc.ddsCaps.dwCaps = some_flags(in, { DDSCAPS_PRIMARYSURFACE, DDSCAPS_OFFSCREENPLAIN, DDSCAPS_FLIP,
                                               DDSCAPS_COMPLEX, DDSCAPS_BACKBUFFER, DDSCAPS_SYSTEMMEMORY,
                                               DDSCAPS_VIDEOMEMORY, DDSCAPS_TEXTURE, DDSCAPS_PALETTE,
                                               DDSCAPS_OWNDC });
        desc.dwBackBufferCount = in.ConsumeIntegralInRange(0, 5) ? in.ConsumeIntegralInRange(0, 3) : in.ConsumeIntegral<DWORD>();
        desc.lPitch = in.ConsumeIntegral<int32_t>();
        desc.ddckCKSrcBlt = { in.ConsumeIntegral<DWORD>(), in.ConsumeIntegral<DWORD>() };
    }
    // One descriptor in ten takes any 32-bit width and height. The others stay within 0..70, where
    // zero still tests refusal and the small sizes keep the repeated snapshots cheap.
    bool huge = in.ConsumeIntegralInRange(0, 9) == 0;
    desc.dwWidth = huge ? in.ConsumeIntegral<DWORD>() : in.ConsumeIntegralInRange(0, 70);
    desc.dwHeight = huge ? in.ConsumeIntegral<DWORD>() : in.ConsumeIntegralInRange(0, 70);
    const bool standard_format = in.ConsumeIntegralInRange(0, 3) != 0;
    if (standard_format) {
        desc.ddpfPixelFormat = fuzz::pixel_format(fuzz::k_formats[in.ConsumeIntegralInRange(0, 4)]);
    } else {
        desc.ddpfPixelFormat.dwSize = in.ConsumeBool() ? sizeof(DDPIXELFORMAT) : in.ConsumeIntegral<DWORD>();
        desc.ddpfPixelFormat.dwFlags = some_flags(in, { DDPF_RGB, DDPF_PALETTEINDEXED8, DDPF_ALPHAPIXELS });
        desc.ddpfPixelFormat.dwRGBBitCount = pick<DWORD>(in, { 0, 1, 4, 8, 15, 16, 24, 32, 64 });
        desc.ddpfPixelFormat.dwRBitMask = in.ConsumeIntegral<DWORD>();
        desc.ddpfPixelFormat.dwGBitMask = in.ConsumeIntegral<DWORD>();
        desc.ddpfPixelFormat.dwBBitMask = in.ConsumeIntegral<DWORD>();
    }
    uint8_t caller_memory[64];
    desc.lpSurface = caller_memory; // never used: only the platform's own memory is handed out

    IDirectDrawSurface* surface = nullptr;
    if (w.dd->CreateSurface(&desc, &surface, nullptr) != DD_OK)
        return;
    if (!surface)
        fail("CreateSurface succeeded without a surface");
    DDSURFACEDESC made = describe(surface);
    // The casts to int turn a size above 0x7FFFFFFF negative, so it is caught along with zero. A
    // row must fit in the pitch: a 24-bit surface 3 pixels wide needs at least 9 bytes.
    if (int(made.dwWidth) <= 0 || int(made.dwHeight) <= 0 ||
        made.lPitch < LONG(made.dwWidth * made.ddpfPixelFormat.dwRGBBitCount / 8))
        fail("a created surface describes a size or pitch that cannot be");
    // The list takes over the reference from CreateSurface. DDSD_PIXELFORMAT is part of the
    // condition because without it the descriptor does not request the format filled in above.
    w.surfaces.push_back({ surface, plain && standard_format && (desc.dwFlags & DDSD_PIXELFORMAT) });
}

void lock(World& w, Held& held)
{
    FuzzedDataProvider& in = w.input;
    DDSURFACEDESC whole = describe(held.surface);
    // Only whether this is empty matters here: an empty snapshot means the surface cannot be
    // locked at the moment, so a refusal further down proves nothing.
    std::vector<uint8_t> before = snapshot(held.surface);
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = in.ConsumeIntegralInRange(0, 9) ? sizeof desc : in.ConsumeIntegral<DWORD>();
    bool whole_rect = in.ConsumeBool();
    RECT rect = some_rect(in, whole.dwWidth, whole.dwHeight);
    DWORD flags = some_flags(in, { DDLOCK_WAIT, DDLOCK_READONLY, DDLOCK_WRITEONLY, DDLOCK_NOSYSLOCK });

    // Where the whole surface starts, to check where the rectangle's lock points.
    uint8_t* base = nullptr;
    if (!before.empty()) {
        DDSURFACEDESC all;
        std::memset(&all, 0, sizeof all);
        all.dwSize = sizeof all;
        // Unlocked again before the lock under test, so that the two never overlap and a refusal
        // cannot be blamed on this one.
        held.surface->Lock(nullptr, &all, DDLOCK_WAIT, nullptr);
        base = static_cast<uint8_t*>(all.lpSurface);
        held.surface->Unlock(nullptr);
    }
    HRESULT hr = held.surface->Lock(whole_rect ? nullptr : &rect, &desc, flags, nullptr);
    if (hr != DD_OK) {
        // Edges are half-open: right may equal the width, while a rectangle with left equal to
        // right is empty and counts as outside.
        const bool inside = whole_rect || (rect.left >= 0 && rect.top >= 0 && rect.left < rect.right &&
                                            rect.top < rect.bottom && rect.right <= LONG(whole.dwWidth) &&
                                            rect.bottom <= LONG(whole.dwHeight));
        // A refusal is judged only when the surface was lockable and the descriptor had its proper
        // size, since a wrong dwSize is a reason of its own to refuse. The random flags are no
        // excuse for refusing a rectangle inside.
        if (!before.empty() && desc.dwSize == sizeof desc && (inside || hr != DDERR_INVALIDRECT))
            fail(inside ? "Lock refused a rectangle inside the surface" : "Lock refused a rectangle outside with another error");
        return;
    }
    RECT area = whole_rect ? RECT { 0, 0, LONG(whole.dwWidth), LONG(whole.dwHeight) } : rect;
    if (area.left < 0 || area.top < 0 || area.right > LONG(whole.dwWidth) || area.bottom > LONG(whole.dwHeight) ||
        area.left >= area.right || area.top >= area.bottom)
        fail("Lock gave a rectangle that does not lie inside the surface");
    const int bytes = int(whole.ddpfPixelFormat.dwRGBBitCount / 8);
    uint8_t* first = static_cast<uint8_t*>(desc.lpSurface);
    // With a pitch of 64 and 2 bytes per pixel, a rectangle at left 3, top 2 must start 2 * 64 + 3
    // * 2 = 134 bytes after the base. The address is not compared when the earlier whole lock was
    // impossible.
    if (desc.lPitch != whole.lPitch || (base && first != base + area.top * desc.lPitch + area.left * bytes))
        fail("Lock of a rectangle points elsewhere than its first pixel");
    uint8_t value = in.ConsumeIntegral<uint8_t>();
    // Writes the rectangle row by row, stepping by the pitch, so that the address sanitizer
    // notices if the memory handed out is shorter than promised. The check above has made both
    // extents positive.
    for (LONG y = 0; y < area.bottom - area.top; ++y)
        std::memset(first + y * desc.lPitch, value, size_t(area.right - area.left) * bytes);
    held.surface->Unlock(in.ConsumeBool() ? nullptr : desc.lpSurface);
}

// BltFast where its result is defined, against the plain rule (see the top).
void blt_fast(World& w, Held& to, Held& from)
{
    FuzzedDataProvider& in = w.input;
    DDSURFACEDESC dest = describe(to.surface), source = describe(from.surface);
    // Four times in five the position lies between 0 and two past the edge, so copies that just
    // fit and copies that just miss are both common.
    DWORD x = in.ConsumeIntegralInRange(0, 4) ? in.ConsumeIntegralInRange<DWORD>(0, dest.dwWidth + 2) : in.ConsumeIntegral<DWORD>();
    DWORD y = in.ConsumeIntegralInRange(0, 4) ? in.ConsumeIntegralInRange<DWORD>(0, dest.dwHeight + 2) : in.ConsumeIntegral<DWORD>();
    bool whole = in.ConsumeIntegralInRange(0, 3) == 0;
    RECT rect = some_rect(in, source.dwWidth, source.dwHeight);
    DWORD trans = some_flags(in, { DDBLTFAST_SRCCOLORKEY, DDBLTFAST_DESTCOLORKEY, DDBLTFAST_WAIT });
    IDirectDrawClipper* clipper = nullptr;
    to.surface->GetClipper(&clipper);
    // GetClipper added a reference, which goes back at once. From here on the pointer is only
    // tested for null, never called through.
    if (clipper)
        clipper->Release();
    DDCOLORKEY key {};
    // When the flag is set but the source has no key to read, the expected result is an unkeyed
    // copy.
    bool keyed = (trans & DDBLTFAST_SRCCOLORKEY) && from.surface->GetColorKey(DDCKEY_SRCBLT, &key) == DD_OK;

    // Both snapshots must precede the BltFast call, as they are the only record of the pixels it
    // starts from.
    std::vector<uint8_t> dest_before = snapshot(to.surface), source_before = snapshot(from.surface);
    bool defined = to.offscreen && from.offscreen && !clipper && !(trans & ~(DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT)) &&
                   format_of(dest) == format_of(source) && !dest_before.empty() && !source_before.empty();
    RECT s = whole ? RECT { 0, 0, LONG(source.dwWidth), LONG(source.dwHeight) } : rect;
    // Unlike in lock, an empty rectangle passes here: it must succeed wherever its position fits,
    // and change nothing.
    defined = defined && s.left >= 0 && s.top >= 0 && s.left <= s.right && s.top <= s.bottom &&
              s.right <= LONG(source.dwWidth) && s.bottom <= LONG(source.dwHeight);

    // The call is made even when its result is not defined, so those cases are still exercised for
    // crashes and stray accesses.
    HRESULT hr = to.surface->BltFast(x, y, from.surface, whole ? nullptr : &rect, trans);
    if (!defined)
        return;
    const int64_t cw = s.right - s.left, ch = s.bottom - s.top;
    // The sums are 64-bit because x may be any DWORD: 0xFFFFFFFF plus a width of 2 would wrap to 1
    // in 32 bits and seem to fit.
    const bool fits = int64_t { x } + cw <= dest.dwWidth && int64_t { y } + ch <= dest.dwHeight;
    if (hr != (fits ? DD_OK : DDERR_INVALIDRECT))
        fail(fits ? "BltFast refused a copy that fits" : "BltFast took a copy that does not fit");
    const px::Format format = format_of(dest);
    // Starting from the old destination means that keyed-out pixels, everything around the copy,
    // the row padding and a refused copy are all expected to stay as they were.
    std::vector<uint8_t> expected = dest_before;
    if (fits) {
        px::Canvas out { expected.data(), dest.lPitch, int(dest.dwWidth), int(dest.dwHeight), format, nullptr };
        // Pixels are read from the snapshot, not from the picture being built. When a surface is
        // copied onto itself with overlap, the expected result is therefore that of reading the
        // whole source first.
        px::Canvas in_ { source_before.data(), source.lPitch, int(source.dwWidth), int(source.dwHeight), format, nullptr };
        const uint32_t bits = px::color_mask(format);
        for (int64_t row = 0; row < ch; ++row)
            for (int64_t column = 0; column < cw; ++column) {
                uint32_t pixel = px::read_pixel(in_, int(s.left + column), int(s.top + row));
                // Only bits in the format's colour mask count when comparing with the key, and
                // only the low key value is used. The pixel is written as it was read, without the
                // mask.
                if (!keyed || (pixel & bits) != (key.dwColorSpaceLowValue & bits))
                    px::write_pixel(out, int(x + column), int(y + row), pixel);
            }
    }
    if (snapshot(to.surface) != expected)
        fail("BltFast left other pixels than the plain copy");
    // Skipped when both are one surface, where the copy itself changes the source.
    if (to.surface != from.surface && snapshot(from.surface) != source_before)
        fail("BltFast changed its source");
}

// The result is not examined: any mix of flags, rectangles and DDBLTFX is tried for crashes and
// stray accesses only. The source may be missing or the destination itself, and the DDBLTFX
// pointer may be null even when a flag calls for it.
void blt(World& w, Held& to)
{
    FuzzedDataProvider& in = w.input;
    DDSURFACEDESC dest = describe(to.surface);
    Held* from = in.ConsumeBool() ? w.any_surface() : nullptr;
    // Without a source, the destination's size stands in, so that a source rectangle can still be
    // drawn and passed.
    DDSURFACEDESC source = from ? describe(from->surface) : dest;
    RECT d = some_rect(in, dest.dwWidth, dest.dwHeight), s = some_rect(in, source.dwWidth, source.dwHeight);
    DWORD flags = some_flags(in, { DDBLT_COLORFILL, DDBLT_KEYSRC, DDBLT_KEYSRCOVERRIDE, DDBLT_KEYDEST,
                                   DDBLT_KEYDESTOVERRIDE, DDBLT_ROP, DDBLT_DDFX, DDBLT_WAIT, DDBLT_ASYNC,
                                   DDBLT_DEPTHFILL, DDBLT_ROTATIONANGLE, DDBLT_ZBUFFER });
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof fx);
    fx.dwSize = in.ConsumeIntegralInRange(0, 7) ? sizeof fx : in.ConsumeIntegral<DWORD>();
    fx.dwFillColor = in.ConsumeIntegral<DWORD>();
    fx.dwROP = pick<DWORD>(in, { SRCCOPY, BLACKNESS, WHITENESS, PATCOPY, 0, 0xFFFFFFFF });
    fx.dwDDFX = in.ConsumeIntegral<DWORD>();
    fx.dwRotationAngle = in.ConsumeIntegral<DWORD>();
    fx.ddckSrcColorkey = { in.ConsumeIntegral<DWORD>(), in.ConsumeIntegral<DWORD>() };
    fx.ddckDestColorkey = { in.ConsumeIntegral<DWORD>(), in.ConsumeIntegral<DWORD>() };
    to.surface->Blt(in.ConsumeBool() ? nullptr : &d, from ? from->surface : nullptr, in.ConsumeBool() ? nullptr : &s,
                    flags, in.ConsumeIntegralInRange(0, 5) ? &fx : nullptr);
}

void set_clipper(World& w, Held& held)
{
    FuzzedDataProvider& in = w.input;
    IDirectDrawClipper* clipper = nullptr;
    if (w.dd->CreateClipper(0, &clipper, nullptr) != DD_OK || !clipper)
        return;
    // This reference is kept until the run ends, so the clipper outlives being replaced on the
    // surface or the surface's release.
    w.clippers.push_back(clipper);
    if (in.ConsumeBool() && w.window) {
        clipper->SetHWnd(0, w.window);
    } else if (in.ConsumeIntegralInRange(0, 5)) {
        int count = in.ConsumeIntegralInRange(0, 8);
        // SetClipList gets no buffer size and must rely on nCount, so the buffer always holds as
        // many rectangles as nCount says. For 3 rectangles that is 32 + 3 * 16 = 80 bytes. The
        // other header fields may be false.
        std::vector<uint8_t> region(sizeof(RGNDATAHEADER) + count * sizeof(RECT));
        auto* list = reinterpret_cast<RGNDATA*>(region.data());
        list->rdh.dwSize = in.ConsumeIntegralInRange(0, 5) ? sizeof(RGNDATAHEADER) : in.ConsumeIntegral<DWORD>();
        list->rdh.iType = in.ConsumeIntegralInRange(0, 5) ? RDH_RECTANGLES : in.ConsumeIntegral<DWORD>();
        list->rdh.nCount = DWORD(count);
        list->rdh.nRgnSize = in.ConsumeIntegral<DWORD>();
        list->rdh.rcBound = some_rect(in, 80, 80);
        DDSURFACEDESC desc = describe(held.surface);
        for (int i = 0; i < count; ++i) {
            RECT r = some_rect(in, desc.dwWidth, desc.dwHeight);
            std::memcpy(list->Buffer + i * sizeof(RECT), &r, sizeof r);
        }
        clipper->SetClipList(list, in.ConsumeIntegralInRange(0, 7) ? 0 : in.ConsumeIntegral<DWORD>());
    }
    held.surface->SetClipper(in.ConsumeIntegralInRange(0, 7) ? clipper : nullptr);
}

void with_attached(World& w, Held& held)
{
    FuzzedDataProvider& in = w.input;
    DDSCAPS caps { some_flags(in, { DDSCAPS_BACKBUFFER, DDSCAPS_FLIP, DDSCAPS_FRONTBUFFER, DDSCAPS_PRIMARYSURFACE }) };
    IDirectDrawSurface* attached = nullptr;
    if (held.surface->GetAttachedSurface(&caps, &attached) != DD_OK || !attached)
        return;
    // Used at once and given back: the chain's front owns it.
    w.surfaces.push_back({ attached, false });
    // The push may have moved the vector's entries, so `held` must not be used from here on.
    // Neither blt nor lock adds or removes entries, which keeps `back` valid through the call.
    Held& back = w.surfaces.back();
    if (in.ConsumeBool())
        blt(w, back);
    else
        lock(w, back);
    // Removed before the release, or run would release the same reference a second time at the
    // end.
    w.surfaces.pop_back();
    attached->Release();
}

void step(World& w)
{
    FuzzedDataProvider& in = w.input;
    int action = in.ConsumeIntegralInRange(0, 15);
    if (action == 0 || w.surfaces.empty())
        return create_surface(w);
    // This reference into the vector dies when case 8 erases or case 9 adds an entry; nothing
    // after the switch may use it.
    Held& held = *w.any_surface();
    switch (action) {
    case 1: lock(w, held); break;
    case 2: blt(w, held); break;
    case 3: blt_fast(w, held, *w.any_surface()); break;
    case 4: held.surface->Flip(in.ConsumeBool() ? nullptr : w.any_surface()->surface, some_flags(in, { DDFLIP_WAIT, DDFLIP_EVEN })); break;
    case 5: {
        DDCOLORKEY key { in.ConsumeIntegral<DWORD>(), in.ConsumeIntegral<DWORD>() };
        held.surface->SetColorKey(some_flags(in, { DDCKEY_SRCBLT, DDCKEY_DESTBLT, DDCKEY_COLORSPACE }),
                                  in.ConsumeIntegralInRange(0, 7) ? &key : nullptr);
        break;
    }
    case 6: set_clipper(w, held); break;
    case 7: {
        HDC dc = nullptr;
        if (held.surface->GetDC(&dc) == DD_OK) {
            RECT r = some_rect(in, 80, 80);
            // Stock objects 0 to 4 are the brushes from white to black, so the cast to HBRUSH
            // holds. The DC is released within the step, so no later step meets a surface whose DC
            // is still out.
            FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(in.ConsumeIntegralInRange(0, 4))));
            TextOutA(dc, in.ConsumeIntegralInRange(-20, 80), in.ConsumeIntegralInRange(-20, 80), "Fuzz", 4);
            held.surface->ReleaseDC(dc);
        }
        break;
    }
    case 8: {
        // Searches by address, not by surface pointer, to get the iterator that erase needs. It is
        // always found, because `held` is itself an element of the vector.
        auto at = std::find_if(w.surfaces.begin(), w.surfaces.end(), [&](const Held& h) { return &h == &held; });
        at->surface->Release();
        w.surfaces.erase(at);
        break;
    }
    case 9: with_attached(w, held); break;
    case 10: {
        DWORD flags = some_flags(in, { DDSCL_NORMAL, DDSCL_EXCLUSIVE, DDSCL_FULLSCREEN, DDSCL_ALLOWMODEX,
                                       DDSCL_ALLOWREBOOT, DDSCL_NOWINDOWCHANGES });
        w.dd->SetCooperativeLevel(in.ConsumeBool() ? w.window : nullptr, flags);
        break;
    }
    case 11: {
        DWORD width = pick<DWORD>(in, { 320, 640, 800, 1024, 0, 1, 100000 }), height = pick<DWORD>(in, { 200, 240, 480, 600, 768, 0 });
        w.dd->SetDisplayMode(width, height, pick<DWORD>(in, { 8, 16, 24, 32, 0, 15 }));
        break;
    }
    case 12: {
        PALETTEENTRY entries[256];
        for (PALETTEENTRY& e : entries)
            e = { in.ConsumeIntegral<BYTE>(), in.ConsumeIntegral<BYTE>(), in.ConsumeIntegral<BYTE>(), 0 };
        IDirectDrawPalette* palette = nullptr;
        DWORD flags = some_flags(in, { DDPCAPS_8BIT, DDPCAPS_ALLOW256, 0x2u /* 4 bits */, 0x8u /* initialize */ });
        if (w.dd->CreatePalette(flags, entries, &palette, nullptr) == DD_OK && palette) {
            w.palettes.push_back(palette);
            held.surface->SetPalette(palette);
            // The start may lie past the palette's end, up to 300, which the palette must cope
            // with. The count is kept to 0..256 by the remainder (300 becomes 43), so `entries` is
            // never read beyond its 256 elements.
            palette->SetEntries(0, in.ConsumeIntegralInRange(0, 300), in.ConsumeIntegralInRange(0, 300) % 257, entries);
        }
        break;
    }
    case 13:
        if (held.surface->IsLost() != DD_OK)
            held.surface->Restore();
        break;
    case 14: {
        DDPIXELFORMAT pf;
        std::memset(&pf, 0, sizeof pf);
        pf.dwSize = in.ConsumeBool() ? sizeof pf : 0;
        held.surface->GetPixelFormat(&pf);
        DDSCAPS caps;
        held.surface->GetCaps(&caps);
        break;
    }
    // The pair leaves the reference count as it was, so the entry in the list still stands for one
    // reference.
    default: held.surface->AddRef(); held.surface->Release(); break;
    }
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Plays one input from an optional window to the last release. Steps stop at 64 or when the input
// is used up, which bounds the time one input takes. Failed calls inside a step do not end the
// run.
void run(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    World w(input);
    if (input.ConsumeBool()) {
        WNDCLASSA wc {};
        wc.lpfnWndProc = window_proc;
        wc.lpszClassName = "ddraw_fuzz";
        RegisterClassA(&wc);
        w.window = CreateWindowExA(0, "ddraw_fuzz", "ddraw_fuzz", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 240,
                                   nullptr, nullptr, nullptr, nullptr);
    }
    if (DirectDrawCreate(nullptr, &w.dd, nullptr) != DD_OK)
        fail("DirectDrawCreate failed");
    w.dd->SetCooperativeLevel(w.window, DDSCL_NORMAL);
    for (int steps = 0; steps < 64 && input.remaining_bytes() > 0; ++steps)
        step(w);
    // Gives back every reference still held in the lists, and the DirectDraw object after all that
    // was made from it.
    for (Held& held : w.surfaces)
        held.surface->Release();
    for (IDirectDrawClipper* clipper : w.clippers)
        clipper->Release();
    for (IDirectDrawPalette* palette : w.palettes)
        palette->Release();
    w.dd->Release();
    // Asked after the last release, so the releases above are covered as well as the steps.
    if (rt::strict_violations())
        fail("a call through a live interface was reported as a misuse");
}

}

// Runs once before the first input, so that it starts from a reset platform just as the later ones
// do.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    w32test::reset_platform();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    run(data, size);
    // run leaves its window and window class behind, and perhaps a changed display mode. Resetting
    // between inputs keeps one from affecting the next, so a failing input can be reproduced
    // alone.
    w32test::reset_platform();
    return 0;
}
