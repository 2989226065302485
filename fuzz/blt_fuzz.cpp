// IDirectDrawSurface::Blt on random surfaces and rectangles, through the API as the program
// calls it: every result must be the one the rules below give, pixel for pixel, with nothing
// written outside the destination's pixels (the row padding seen through Lock stays as it
// was; the sanitizer watches the memory around each surface).
//
// The rules, written out here as plainly as they can be:
// - The destination rectangle (the whole surface when NULL) must not be inverted, and must
//   lie inside the surface unless a clipper cuts it, and even then have a width and height
//   that fit in an int; the source rectangle must not be inverted and must lie inside the
//   source. Else DDERR_INVALIDRECT, and nothing changes.
//   Source and destination of other formats give DDERR_INVALIDPIXELFORMAT.
// - An empty rectangle draws nothing and succeeds. A clipper without a clip list gives
//   DDERR_NOCLIPLIST.
// - Every destination pixel inside the surface, the rectangle and (with a clipper) one of
//   the clip rectangles takes: the fill value's low bits; or the source pixel at the same
//   offset; or, when the sizes differ, the source pixel at the offset scaled down in exact
//   integer arithmetic. A keyed blit leaves out source pixels whose colour bits equal the
//   key's. The source is read as it was before the blit, also when it is the destination.
#include <ddraw.h>
#include <windows.h>

#include "ddraw_support.h"
#include "pixels/kernels.h"
#include "w32/test.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using fuzz::k_formats;

enum class Op { Fill, Copy, KeySrc, KeyOverride };

struct Memory {
    std::vector<uint8_t> bytes; // pitch * height, as Lock shows them
    ptrdiff_t pitch = 0;
    int width = 0, height = 0;
    px::Format format {};

    px::Canvas canvas() const
    {
        return { const_cast<uint8_t*>(bytes.data()), pitch, width, height, format, nullptr };
    }
};

[[noreturn]] void fail(const char* what) { fuzz::fail("blt_fuzz", what); }

// Fills the surface's memory, padding included, from the input, and returns what it holds.
Memory paint(IDirectDrawSurface* surface, px::Format format, FuzzedDataProvider& input)
{
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
        fail("Lock of a new surface failed");
    Memory memory;
    memory.pitch = desc.lPitch;
    memory.width = static_cast<int>(desc.dwWidth);
    memory.height = static_cast<int>(desc.dwHeight);
    memory.format = format;
    if (memory.pitch < memory.width * px::bytes_per_pixel(format) || memory.pitch % 4)
        fail("Lock gave a pitch too small or unaligned");
    memory.bytes.resize(static_cast<size_t>(memory.pitch) * memory.height);
    // A seeded pattern, so short inputs still give varied pictures; a few values repeat
    // often, so colour keys match.
    uint32_t state = input.ConsumeIntegral<uint32_t>() | 1;
    uint8_t palette[4];
    for (uint8_t& entry : palette)
        entry = input.ConsumeIntegral<uint8_t>();
    for (uint8_t& byte : memory.bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = (state >> 28) < 12 ? palette[state & 3] : static_cast<uint8_t>(state >> 8);
    }
    std::memcpy(desc.lpSurface, memory.bytes.data(), memory.bytes.size());
    if (surface->Unlock(nullptr) != DD_OK)
        fail("Unlock failed");
    return memory;
}

Memory contents(IDirectDrawSurface* surface, const Memory& like)
{
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
        fail("Lock after the blit failed");
    Memory memory = like;
    std::memcpy(memory.bytes.data(), desc.lpSurface, memory.bytes.size());
    surface->Unlock(nullptr);
    return memory;
}

RECT random_rect(FuzzedDataProvider& input, int width, int height)
{
    switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0: { // inside, possibly empty
        LONG l = input.ConsumeIntegralInRange(0, width), r = input.ConsumeIntegralInRange(0, width);
        LONG t = input.ConsumeIntegralInRange(0, height), b = input.ConsumeIntegralInRange(0, height);
        return { std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b) };
    }
    case 1: // anything near the surface: outside, inverted, empty
        return { input.ConsumeIntegralInRange(-70, 140), input.ConsumeIntegralInRange(-70, 140),
                 input.ConsumeIntegralInRange(-70, 140), input.ConsumeIntegralInRange(-70, 140) };
    case 2: // far outside
        return { input.ConsumeIntegral<int32_t>(), input.ConsumeIntegral<int32_t>(), input.ConsumeIntegral<int32_t>(),
                 input.ConsumeIntegral<int32_t>() };
    default: { // inside and nonempty
        LONG l = input.ConsumeIntegralInRange(0, width - 1), t = input.ConsumeIntegralInRange(0, height - 1);
        return { l, t, input.ConsumeIntegralInRange(l + 1, width), input.ConsumeIntegralInRange(t + 1, height) };
    }
    }
}

bool inverted(const RECT& r) { return r.left > r.right || r.top > r.bottom; }
bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
bool inside(const RECT& r, int width, int height)
{
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height;
}
bool contains(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

struct Case {
    Op op = Op::Copy;
    bool same_surface = false;
    bool use_clipper = false;
    bool clip_list_set = false;
    std::vector<RECT> clip;
    bool dest_null = false, src_null = false;
    RECT dest {}, src {};
    uint32_t fill = 0;
    uint32_t key = 0;
    bool source_has_key = false;
};

// What the rules above say Blt answers, and the destination it leaves.
HRESULT expected_blit(const Case& c, const Memory& source, Memory& dest)
{
    bool fill = c.op == Op::Fill;
    if (!fill && source.format != dest.format)
        return DDERR_INVALIDPIXELFORMAT;
    RECT d = c.dest_null ? RECT { 0, 0, dest.width, dest.height } : c.dest;
    if (inverted(d) || (!c.use_clipper && !inside(d, dest.width, dest.height)))
        return DDERR_INVALIDRECT;
    if (int64_t { d.right } - d.left > INT32_MAX || int64_t { d.bottom } - d.top > INT32_MAX)
        return DDERR_INVALIDRECT;
    RECT s = c.src_null ? RECT { 0, 0, source.width, source.height } : c.src;
    if (!fill && (inverted(s) || !inside(s, source.width, source.height)))
        return DDERR_INVALIDRECT;
    if (empty(d) || (!fill && empty(s)))
        return DD_OK;
    if (c.use_clipper && !c.clip_list_set)
        return DDERR_NOCLIPLIST;

    const px::Canvas from = source.canvas();
    const px::Canvas to = dest.canvas();
    const uint32_t colour_bits = px::color_mask(dest.format);
    const bool keyed = c.op == Op::KeyOverride || (c.op == Op::KeySrc && c.source_has_key);
    const int64_t dw = int64_t { d.right } - d.left, dh = int64_t { d.bottom } - d.top;
    const int64_t sw = int64_t { s.right } - s.left, sh = int64_t { s.bottom } - s.top;
    for (int y = std::max<LONG>(d.top, 0); y < std::min<LONG>(d.bottom, dest.height); ++y)
        for (int x = std::max<LONG>(d.left, 0); x < std::min<LONG>(d.right, dest.width); ++x) {
            bool visible = !c.use_clipper;
            for (const RECT& r : c.clip)
                visible |= contains(r, x, y);
            if (!visible)
                continue;
            if (fill) {
                px::write_pixel(to, x, y, c.fill);
                continue;
            }
            int sx = static_cast<int>(s.left + (int64_t { x } - d.left) * sw / dw);
            int sy = static_cast<int>(s.top + (int64_t { y } - d.top) * sh / dh);
            auto keyed_out = [&](uint32_t pixel) { return keyed && (pixel & colour_bits) == (c.key & colour_bits); };
            uint32_t pixel = px::read_pixel(from, sx, sy);
            if (!keyed_out(pixel))
                px::write_pixel(to, x, y, pixel);
        }
    return DD_OK;
}

void describe(const Case& c, const Memory& dest, const Memory& source, HRESULT got, HRESULT expected)
{
    auto rect = [](const RECT& r) {
        static char text[4][64];
        static int next = 0;
        char* out = text[next++ % 4];
        std::snprintf(out, 64, "(%ld,%ld,%ld,%ld)", long(r.left), long(r.top), long(r.right), long(r.bottom));
        return out;
    };
    std::fprintf(stderr, "op %d, dest %dx%d format %d, source %dx%d format %d%s\n", int(c.op), dest.width,
                 dest.height, int(dest.format), source.width, source.height, int(source.format),
                 c.same_surface ? " (same surface)" : "");
    std::fprintf(stderr, "dest rect %s, source rect %s, fill %08x, key %08x%s\n",
                 c.dest_null ? "NULL" : rect(c.dest), c.src_null ? "NULL" : rect(c.src), unsigned(c.fill),
                 unsigned(c.key), c.source_has_key ? " (source keyed)" : "");
    if (c.use_clipper) {
        std::fprintf(stderr, "clipper%s:", c.clip_list_set ? "" : " without a list");
        for (const RECT& r : c.clip)
            std::fprintf(stderr, " %s", rect(r));
        std::fprintf(stderr, "\n");
    }
    std::fprintf(stderr, "Blt gave %08x, expected %08x\n", unsigned(got), unsigned(expected));
}

// Every pixel as the rule says, and the row padding untouched.
bool same(const Memory& got, const Memory& expected, const char* which)
{
    if (got.bytes == expected.bytes)
        return true;
    const size_t row_bytes = static_cast<size_t>(got.width) * px::bytes_per_pixel(got.format);
    for (int y = 0; y < got.height; ++y) {
        for (size_t i = row_bytes; i < static_cast<size_t>(got.pitch); ++i) {
            size_t at = static_cast<size_t>(y) * got.pitch + i;
            if (got.bytes[at] != expected.bytes[at]) {
                std::fprintf(stderr, "%s: padding byte %zu of row %d was written\n", which, i, y);
                return false;
            }
        }
        for (int x = 0; x < got.width; ++x) {
            uint32_t value = px::read_pixel(got.canvas(), x, y), wanted = px::read_pixel(expected.canvas(), x, y);
            if (value == wanted)
                continue;
            std::fprintf(stderr, "%s: pixel (%d,%d) is %08x, expected %08x\n", which, x, y, unsigned(value),
                         unsigned(wanted));
            return false;
        }
    }
    return true;
}

struct Objects {
    IDirectDraw* dd = nullptr;
    IDirectDrawSurface* dest = nullptr;
    IDirectDrawSurface* source = nullptr;
    IDirectDrawClipper* clipper = nullptr;

    ~Objects()
    {
        if (clipper)
            clipper->Release();
        if (source)
            source->Release();
        if (dest)
            dest->Release();
        if (dd)
            dd->Release();
    }
};

IDirectDrawSurface* make_surface(IDirectDraw* dd, int width, int height, px::Format format)
{
    IDirectDrawSurface* surface = fuzz::make_surface(dd, width, height, format);
    if (!surface)
        fail("CreateSurface failed");
    return surface;
}

void run_case(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    Objects objects;
    if (DirectDrawCreate(nullptr, &objects.dd, nullptr) != DD_OK)
        fail("DirectDrawCreate failed");
    objects.dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);

    Case c;
    c.op = static_cast<Op>(input.ConsumeIntegralInRange(0, 3));
    px::Format dest_format = k_formats[input.ConsumeIntegralInRange(0, 4)];
    int dest_width = input.ConsumeIntegralInRange(1, 64), dest_height = input.ConsumeIntegralInRange(1, 64);
    objects.dest = make_surface(objects.dd, dest_width, dest_height, dest_format);
    Memory dest = paint(objects.dest, dest_format, input);

    Memory source = dest;
    IDirectDrawSurface* source_surface = objects.dest;
    c.same_surface = c.op != Op::Fill && input.ConsumeIntegralInRange(0, 3) == 0;
    if (c.op != Op::Fill && !c.same_surface) {
        // Now and then a source of another format, which must be refused.
        px::Format source_format = input.ConsumeIntegralInRange(0, 15) == 0 ? k_formats[input.ConsumeIntegralInRange(0, 4)]
                                                                             : dest_format;
        int width = input.ConsumeIntegralInRange(1, 64), height = input.ConsumeIntegralInRange(1, 64);
        objects.source = make_surface(objects.dd, width, height, source_format);
        source = paint(objects.source, source_format, input);
        source_surface = objects.source;
    }

    c.key = input.ConsumeIntegral<uint32_t>();
    if (input.ConsumeBool()) {
        // Keys are mostly a colour the source holds, so that they leave pixels out.
        if (input.ConsumeBool()) {
            int x = input.ConsumeIntegralInRange(0, source.width - 1), y = input.ConsumeIntegralInRange(0, source.height - 1);
            c.key = px::read_pixel(source.canvas(), x, y) | (c.key & ~px::color_mask(source.format));
        }
    }
    if (c.op == Op::KeySrc && input.ConsumeIntegralInRange(0, 7) != 0) {
        DDCOLORKEY key { c.key, c.key };
        if (source_surface->SetColorKey(DDCKEY_SRCBLT, &key) != DD_OK)
            fail("SetColorKey failed");
        c.source_has_key = true;
    }

    c.use_clipper = input.ConsumeIntegralInRange(0, 3) == 0;
    if (c.use_clipper) {
        if (objects.dd->CreateClipper(0, &objects.clipper, nullptr) != DD_OK)
            fail("CreateClipper failed");
        if (input.ConsumeIntegralInRange(0, 7) != 0) {
            // Each clip rectangle is a blit of its own, so with a source that is the
            // destination a later one may read what an earlier one wrote: such a blit gets
            // one rectangle at most.
            int count = input.ConsumeIntegralInRange(0, c.same_surface ? 1 : 4);
            std::vector<uint8_t> region(sizeof(RGNDATAHEADER) + count * sizeof(RECT));
            auto* list = reinterpret_cast<RGNDATA*>(region.data());
            list->rdh.dwSize = sizeof(RGNDATAHEADER);
            list->rdh.iType = RDH_RECTANGLES;
            list->rdh.nCount = static_cast<DWORD>(count);
            for (int i = 0; i < count; ++i) {
                RECT r = random_rect(input, dest_width, dest_height);
                if (inverted(r))
                    r = { std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                          std::max(r.top, r.bottom) };
                c.clip.push_back(r);
            }
            if (count)
                std::memcpy(list->Buffer, c.clip.data(), count * sizeof(RECT));
            if (objects.clipper->SetClipList(list, 0) != DD_OK)
                fail("SetClipList refused a list of ordered rectangles");
            c.clip_list_set = true;
        }
        if (objects.dest->SetClipper(objects.clipper) != DD_OK)
            fail("SetClipper failed");
    }

    c.dest_null = input.ConsumeIntegralInRange(0, 9) == 0;
    c.dest = random_rect(input, dest_width, dest_height);
    c.src_null = input.ConsumeIntegralInRange(0, 9) == 0;
    if (input.ConsumeBool() && !c.dest_null) {
        // The same size as the destination somewhere in the source: a plain copy.
        LONG x = input.ConsumeIntegralInRange(-4, source.width), y = input.ConsumeIntegralInRange(-4, source.height);
        auto size = [](LONG from, LONG to) { return static_cast<LONG>(std::clamp<int64_t>(int64_t { to } - from, -100, 100)); };
        c.src = { x, y, x + size(c.dest.left, c.dest.right), y + size(c.dest.top, c.dest.bottom) };
    } else {
        c.src = random_rect(input, source.width, source.height);
    }
    c.fill = input.ConsumeIntegral<uint32_t>();

    DDBLTFX fx;
    std::memset(&fx, 0, sizeof fx);
    fx.dwSize = sizeof fx;
    fx.dwFillColor = c.fill;
    fx.ddckSrcColorkey = { c.key, c.key };
    DWORD flags = DDBLT_WAIT;
    switch (c.op) {
    case Op::Fill: flags |= DDBLT_COLORFILL; break;
    case Op::Copy: break;
    case Op::KeySrc: flags |= DDBLT_KEYSRC; break;
    case Op::KeyOverride: flags |= DDBLT_KEYSRCOVERRIDE; break;
    }
    bool pass_fx = c.op == Op::Fill || c.op == Op::KeyOverride || input.ConsumeBool();

    Memory expected = dest;
    HRESULT expected_hr = expected_blit(c, source, expected);
    // BLT_FUZZ_SHOW=1 prints each case before the blit, for a crash inside it.
    static const bool show = std::getenv("BLT_FUZZ_SHOW") != nullptr;
    if (show)
        describe(c, dest, source, 0, expected_hr);
    RECT dest_rect = c.dest, src_rect = c.src;
    HRESULT hr = objects.dest->Blt(c.dest_null ? nullptr : &dest_rect, c.op == Op::Fill ? nullptr : source_surface,
                                   c.src_null ? nullptr : &src_rect, flags, pass_fx ? &fx : nullptr);
    if (std::memcmp(&dest_rect, &c.dest, sizeof(RECT)) || std::memcmp(&src_rect, &c.src, sizeof(RECT))) {
        describe(c, dest, source, hr, expected_hr);
        fail("Blt changed a rectangle it was given");
    }
    if (hr != expected_hr) {
        describe(c, dest, source, hr, expected_hr);
        fail("Blt gave another result");
    }
    if (!same(contents(objects.dest, dest), expected, "destination")) {
        describe(c, dest, source, hr, expected_hr);
        fail("the destination differs from the rule");
    }
    if (objects.source && !same(contents(objects.source, source), source, "source")) {
        describe(c, dest, source, hr, expected_hr);
        fail("the source was changed");
    }
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    w32test::reset_platform();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    run_case(data, size);
    // Released interfaces are kept a while to catch late calls through them; a reset frees
    // them, so that each input leaves the heap as it found it and leak checks stay quiet.
    w32test::reset_platform();
    return 0;
}
