/*
 * Measures how fast one scene is drawn in memory by several methods, in frames or blits per
 * second. A measuring function first builds its screens, converts the two sprites to the mode's
 * depth and prepares the key or spans, all untimed; it then gives rate() a lambda that draws frame
 * i. logo_at and orbiter_at give the methods the same positions, and sdl_format and px_format must
 * agree on the pixel layout for the results to be comparable. Buffers and surfaces are local to
 * one call, so measurements share only the two bitmaps held by Assets, which must have loaded
 * before any function is called.
 */
#include "peers.h"

#include "damage_limit.h"
#include "stored_limit.h"

#include "pixels/kernels.h"
#include "pixels/keyed_runs.h"

#include <SDL.h>
#include <pixman.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace bench {

namespace {

// The processor time this thread has used: on a shared machine, time spent waiting for a
// processor is not the frame's.
double thread_seconds()
{
    // Only differences between two readings from the same thread mean anything, so the start and
    // the end must be read on the thread that draws.
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Calls frame(i) for i = 0, 1, ... until `seconds` of processor time have passed (at least 20
// times, after 5 untimed ones that warm the caches) and answers calls per second.
template <typename Frame>
double rate(double seconds, Frame&& frame)
{
    // These calls also absorb work that is put off until first use, such as SDL encoding an RLE
    // sprite on its first blit. The timed loop starts again from frame 0.
    for (int i = 0; i < 5; ++i)
        frame(i);
    double start = thread_seconds();
    int count = 0;
    double elapsed = 0;
    // The clock is read once per ten calls, so that reading it weighs little even on a very short
    // frame. The count is therefore a multiple of ten, and with seconds = 0 exactly 20 calls are
    // timed.
    while (count < 20 || elapsed < seconds) {
        for (int i = 0; i < 10; ++i)
            frame(count++);
        elapsed = thread_seconds() - start;
    }
    // Divides by the time really used, not by the time asked for, so running over in the last ten
    // calls does not skew the rate.
    return count / elapsed;
}

struct Point {
    int x, y;
};

// Where the program puts its sprites, by the same arithmetic.
Point logo_at(const Mode& mode)
{
    // At 640x480 this is (190, 95). In a low mode it goes negative, (30, -45) at 320x200, so
    // callers that draw there need clipping.
    return { mode.width / 2 - 130, mode.height / 2 - 145 };
}

Point orbiter_at(const Mode& mode, int frame)
{
    // A frame number below zero works too: damage_limit_fps asks for frames -1 and -2, and since %
    // keeps the sign these give angles 0 and -1, which cos and sin accept.
    int angle = (frame + 1) % 360;
    // 360 steps of this factor make 6.28, just short of a full turn. The path repeats exactly
    // anyway, because the angle is reduced modulo 360 before it is multiplied.
    double a = angle * 0.017444444444444446;
    int xb = mode.width / 2 - 87, yb = mode.height / 2 - 35;
    // Subtracting a product with -200 adds, so angle 0 lies 200 pixels to the right of the centre
    // position. The cast drops the fraction: at 640x480 frame 89 has angle 90 and gives (233,
    // 404), since 205 + 199.99994 is cut to 404.
    return { int(xb - std::cos(a) * -200.0), int(yb - std::sin(a) * -200.0) };
}

// Pixel memory on a 64-byte boundary, as the platform's surfaces are.
struct Memory {
    // Memory from aligned_alloc must go back through free, hence the deleter. The pointer also
    // makes Memory movable but not copyable, and a move leaves the block where it is, so addresses
    // taken earlier stay valid.
    std::unique_ptr<uint8_t, decltype(&std::free)> bytes { nullptr, &std::free };
    explicit Memory(size_t size)
    {
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up: 100 bytes become 128.
        bytes.reset(static_cast<uint8_t*>(std::aligned_alloc(64, (size + 63) / 64 * 64)));
        // Besides giving a black start, this touches the pages now, so that their first-use faults
        // do not fall into the timed frames.
        std::memset(bytes.get(), 0, size);
    }
    uint8_t* get() const { return bytes.get(); }
};

Uint32 sdl_format(int bits)
{
    // SDL names its 24-bit formats by byte order in memory, so BGR24 has blue first. That is how
    // pixman's r8g8b8 lies on a little-endian machine, and pixman_scene_fps relies on it when it
    // wraps an SDL surface's pixels. A depth other than 32, 24 or 16 counts as 8.
    return bits == 32 ? SDL_PIXELFORMAT_RGB888
        : bits == 24  ? SDL_PIXELFORMAT_BGR24
        : bits == 16  ? SDL_PIXELFORMAT_RGB565
                      : SDL_PIXELFORMAT_INDEX8;
}

px::Format px_format(int bits)
{
    // Must pick the same case as sdl_format for each depth, or the two sides would be moving
    // different pixels.
    return bits == 32 ? px::Format::Xrgb8888
        : bits == 24  ? px::Format::Rgb888
        : bits == 16  ? px::Format::Rgb565
                      : px::Format::Index8;
}

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// Takes ownership of s. A null s is fine here, as unique_ptr does not call its deleter for null,
// so a failed SDL call shows up as an empty pointer.
SurfacePtr surface(SDL_Surface* s)
{
    return SurfacePtr(s, &SDL_FreeSurface);
}

// A screen-like SDL surface of the mode; 8-bit ones get the platform's default palette, so
// both sides draw the same indices.
SurfacePtr sdl_screen(const Mode& mode)
{
    SurfacePtr s = surface(SDL_CreateRGBSurfaceWithFormat(0, mode.width, mode.height, mode.bits, sdl_format(mode.bits)));
    if (s && mode.bits == 8) {
        SDL_Color colors[256];
        const px::Palette& pal = px::default_palette();
        // The palette entry is packed with red in bits 16 to 23, and each cast keeps the low eight
        // bits: 0xFF8000 becomes red 255, green 128, blue 0.
        for (int i = 0; i < 256; ++i)
            colors[i] = { Uint8(pal.colors[i] >> 16), Uint8(pal.colors[i] >> 8), Uint8(pal.colors[i]), 255 };
        // Has to happen before the sprites are converted to this surface's format, because the
        // conversion picks their indices from the palette found there.
        SDL_SetPaletteColors(s->format->palette, colors, 0, 256);
    }
    return s;
}

// A bitmap as a canvas of our own in the mode's format, through the same conversion the
// platform uses when it loads a bitmap into a surface.
struct Picture {
    // Owns the pixels that canvas.bits points to, so a canvas taken from a Picture must not
    // outlive it.
    Memory memory;
    px::Canvas canvas;

    Picture(SDL_Surface* bmp, px::Format format)
        : memory(size_t(px::aligned_pitch(bmp->w, format)) * size_t(bmp->h))
    {
        // Goes through 32-bit first, so that px::convert is given one source format whatever depth
        // the bitmap file has.
        SurfacePtr rgb = surface(SDL_ConvertSurfaceFormat(bmp, SDL_PIXELFORMAT_RGB888, 0));
        // Only a view of rgb's pixels. It is needed just until the convert below has written them
        // into memory, and rgb is freed when the constructor ends.
        px::Canvas source;
        source.bits = static_cast<uint8_t*>(rgb->pixels);
        source.pitch = rgb->pitch;
        source.width = rgb->w;
        source.height = rgb->h;
        source.format = px::Format::Xrgb8888;
        canvas.bits = memory.get();
        // The same pitch that sized memory above; the two must stay equal or the last rows would
        // run past the block.
        canvas.pitch = px::aligned_pitch(bmp->w, format);
        canvas.width = bmp->w;
        canvas.height = bmp->h;
        canvas.format = format;
        px::convert(canvas, 0, 0, source, source.bounds());
    }
};

// The part of a w x h sprite at p that lies on the screen.
bool clip(const Mode& mode, Point p, int w, int h, px::Rect& from, Point& to)
{
    // from is in the sprite's own coordinates and to in the screen's. For a 260x290 sprite at (30,
    // -45) on 320x200, top is 45 and bottom is 200 + 45 = 245, so from is {0, 45, 260, 245} and to
    // is (30, 0).
    int left = p.x < 0 ? -p.x : 0, top = p.y < 0 ? -p.y : 0;
    int right = p.x + w > mode.width ? mode.width - p.x : w;
    int bottom = p.y + h > mode.height ? mode.height - p.y : h;
    // Nothing is visible. from and to are left as they were, so the caller must not use them after
    // false.
    if (right <= left || bottom <= top)
        return false;
    from = { left, top, right, bottom };
    to = { p.x + left, p.y + top };
    return true;
}

}

Assets::Assets(const std::string& folder, std::string& error)
{
    m_logo = SDL_LoadBMP((folder + "/dx.bmp").c_str());
    m_orbiter = SDL_LoadBMP((folder + "/tarnovel.bmp").c_str());
    // error is written only on failure, so the caller passes it in empty and tests it afterwards.
    // A bitmap that did load is still held and is freed by the destructor.
    if (!m_logo || !m_orbiter)
        error = std::string("cannot load the bitmaps in ") + folder + ": " + SDL_GetError();
}

Assets::~Assets()
{
    // SDL_FreeSurface does nothing on null, so this also serves after a failed load.
    SDL_FreeSurface(m_logo);
    SDL_FreeSurface(m_orbiter);
}

double sdl_scene_fps(const Mode& mode, const Assets& assets, double seconds)
{
    SurfacePtr back = sdl_screen(mode), primary = sdl_screen(mode);
    // Converting to the back buffer's format beforehand lets the timed blits copy pixels without
    // changing their format.
    SurfacePtr logo = surface(SDL_ConvertSurface(assets.logo(), back->format, 0));
    SurfacePtr orbiter = surface(SDL_ConvertSurface(assets.orbiter(), back->format, 0));
    // The key must be a pixel value of the converted logo, so white is mapped through that
    // surface's own format, giving 0xFFFF in a 16-bit mode.
    SDL_SetColorKey(logo.get(), SDL_TRUE, SDL_MapRGB(logo->format, 255, 255, 255));
    SDL_SetSurfaceRLE(logo.get(), 1);
    Point at = logo_at(mode);
    return rate(seconds, [&](int i) {
        SDL_FillRect(back.get(), nullptr, 0);
        // Made anew in each frame because SDL_BlitSurface writes the clipped rectangle back into
        // it. At 320x200 y would turn from -45 into 0, and a rectangle kept across frames would
        // draw the logo's top at row 0 from the second frame on. The zero width and height are
        // ignored.
        SDL_Rect logo_rect { at.x, at.y, 0, 0 };
        SDL_BlitSurface(logo.get(), nullptr, back.get(), &logo_rect);
        Point o = orbiter_at(mode, i);
        SDL_Rect orbiter_rect { o.x, o.y, 0, 0 };
        SDL_BlitSurface(orbiter.get(), nullptr, back.get(), &orbiter_rect);
        SDL_BlitSurface(back.get(), nullptr, primary.get(), nullptr);
    });
}

double pixman_scene_fps(const Mode& mode, const Assets& assets, double seconds)
{
    // The choice of format below has no indexed case, and depth 8 would fall through to r5g6b5.
    if (mode.bits == 8)
        return 0;
    pixman_format_code_t format = mode.bits == 32 ? PIXMAN_x8r8g8b8 : mode.bits == 24 ? PIXMAN_r8g8b8 : PIXMAN_r5g6b5;
    // In bytes, as pixman_image_create_bits takes it, and a multiple of four is required there.
    // pixman_fill counts its stride in 32-bit words instead, hence the division by four in the
    // frame: 2560 bytes are 640 words.
    int stride = int(px::aligned_pitch(mode.width, px_format(mode.bits)));
    // pixman does not own bits that are passed to it. Declared before the images, these blocks are
    // destroyed after them; the same order holds for logo_rgb and orbiter_px below.
    Memory back_bits(size_t(stride) * size_t(mode.height)), primary_bits(size_t(stride) * size_t(mode.height));
    auto image = [](pixman_image_t* i) { return std::unique_ptr<pixman_image_t, decltype(&pixman_image_unref)>(i, &pixman_image_unref); };
    auto back = image(pixman_image_create_bits(format, mode.width, mode.height,
                                               reinterpret_cast<uint32_t*>(back_bits.get()), stride));
    auto primary = image(pixman_image_create_bits(format, mode.width, mode.height,
                                                  reinterpret_cast<uint32_t*>(primary_bits.get()), stride));

    // The key as alpha: white pixels of the logo become transparent in an a8r8g8b8 copy.
    SurfacePtr logo_rgb = surface(SDL_ConvertSurfaceFormat(assets.logo(), SDL_PIXELFORMAT_ARGB8888, 0));
    for (int y = 0; y < logo_rgb->h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(logo_rgb->pixels) + y * logo_rgb->pitch);
        // A keyed pixel becomes 0 as a whole, not just in its alpha. pixman's colours are
        // premultiplied, and OVER adds the source colour to what is left of the destination, so
        // 0x00FFFFFF would still paint white. The other pixels get alpha 255 and replace the
        // destination.
        for (int x = 0; x < logo_rgb->w; ++x)
            row[x] = (row[x] & 0xFFFFFF) == 0xFFFFFF ? 0 : (row[x] | 0xFF000000);
    }
    auto logo = image(pixman_image_create_bits(PIXMAN_a8r8g8b8, logo_rgb->w, logo_rgb->h,
                                               static_cast<uint32_t*>(logo_rgb->pixels), logo_rgb->pitch));
    // The orbiter is opaque and has no key, so it is kept in the screen's own format, where SRC is
    // a plain copy.
    SurfacePtr orbiter_px = surface(SDL_ConvertSurfaceFormat(assets.orbiter(), sdl_format(mode.bits), 0));
    auto orbiter = image(pixman_image_create_bits(format, orbiter_px->w, orbiter_px->h,
                                                  static_cast<uint32_t*>(orbiter_px->pixels), orbiter_px->pitch));
    Point at = logo_at(mode);
    return rate(seconds, [&](int i) {
        if (mode.bits == 24) { // pixman_fill has no 24-bit path
            pixman_color_t black {};
            pixman_rectangle16_t all { 0, 0, uint16_t(mode.width), uint16_t(mode.height) };
            pixman_image_fill_rectangles(PIXMAN_OP_SRC, back.get(), &black, 1, &all);
        } else {
            pixman_fill(reinterpret_cast<uint32_t*>(back_bits.get()), stride / 4, mode.bits, 0, 0, mode.width,
                        mode.height, 0);
        }
        // Positions may be negative or reach past the edge, since pixman clips a composite to the
        // destination image. That is why clip() is not used here.
        pixman_image_composite32(PIXMAN_OP_OVER, logo.get(), nullptr, back.get(), 0, 0, 0, 0, at.x, at.y,
                                 logo_rgb->w, logo_rgb->h);
        Point o = orbiter_at(mode, i);
        pixman_image_composite32(PIXMAN_OP_SRC, orbiter.get(), nullptr, back.get(), 0, 0, 0, 0, o.x, o.y,
                                 orbiter_px->w, orbiter_px->h);
        pixman_image_composite32(PIXMAN_OP_SRC, back.get(), nullptr, primary.get(), 0, 0, 0, 0, 0, 0,
                                 mode.width, mode.height);
    });
}

double kernels_scene_fps(const Mode& mode, const Assets& assets, double seconds)
{
    px::Format format = px_format(mode.bits);
    // Returns a view without ownership, so the Memory passed in must outlive the canvas.
    auto screen = [&](Memory& memory) {
        px::Canvas c;
        c.bits = memory.get();
        c.pitch = px::aligned_pitch(mode.width, format);
        c.width = mode.width;
        c.height = mode.height;
        c.format = format;
        return c;
    };
    size_t bytes = size_t(px::aligned_pitch(mode.width, format)) * size_t(mode.height);
    Memory back_bits(bytes), primary_bits(bytes);
    px::Canvas back = screen(back_bits), primary = screen(primary_bits);
    Picture logo(assets.logo(), format), orbiter(assets.orbiter(), format);
    uint32_t key = px::from_colorref(format, nullptr, 0xFFFFFF);
    const px::KernelSet& set = px::kernels(format);
    // The logo's keyed blit as a surface does it: through its opaque spans, made once, as
    // SDL2 keeps its RLE sprite.
    px::KeyedRuns runs;
    runs.build(logo.canvas, key);
    return rate(seconds, [&](int i) {
        set.fill(back, back.bounds(), 0);
        // Shared by both sprites: each successful clip overwrites the two just before the copy
        // that uses them, so a clip and its copy must stay together.
        px::Rect from;
        Point to;
        if (clip(mode, logo_at(mode), logo.canvas.width, logo.canvas.height, from, to))
            runs.copy(back, to.x, to.y, logo.canvas, from);
        if (clip(mode, orbiter_at(mode, i), orbiter.canvas.width, orbiter.canvas.height, from, to))
            set.copy(back, to.x, to.y, orbiter.canvas, from);
        // Runs over the whole back buffer whatever the sprites changed, and is the present of this
        // scene.
        set.copy(primary, 0, 0, back, back.bounds());
    });
}

double limit_fps(const Mode& mode, const Assets& assets, double seconds)
{
    // bytes below counts whole rows with their padding, so the clear and the present each become a
    // single call over one block.
    px::Format format = px_format(mode.bits);
    ptrdiff_t pitch = px::aligned_pitch(mode.width, format);
    size_t bytes = size_t(pitch) * size_t(mode.height);
    Memory back(bytes), primary(bytes);
    Picture logo(assets.logo(), format), orbiter(assets.orbiter(), format);
    const int bpp = px::bytes_per_pixel(format);
    // The sprites' rows as plain copies: the bytes the scene moves, without a key.
    auto copy_rows = [&](const px::Canvas& from, Point at) {
        px::Rect r;
        Point to;
        if (!clip(mode, at, from.width, from.height, r, to))
            return;
        // y counts the sprite's rows, while the target row is shifted by the clipped top: at
        // 320x200 the logo's row 45 lands on screen row 0.
        for (int y = r.top; y < r.bottom; ++y)
            std::memcpy(back.get() + ptrdiff_t(to.y + y - r.top) * pitch + ptrdiff_t(to.x) * bpp,
                        from.row(y) + ptrdiff_t(r.left) * bpp, size_t(r.width()) * size_t(bpp));
    };
    Point at = logo_at(mode);
    return rate(seconds, [&](int i) {
        std::memset(back.get(), 0, bytes);
        copy_rows(logo.canvas, at);
        copy_rows(orbiter.canvas, orbiter_at(mode, i));
        std::memcpy(primary.get(), back.get(), bytes);
        // Keeps the compiler from dropping stores nobody reads.
        asm volatile("" : : "r"(back.get()), "r"(primary.get()) : "memory");
    });
}

double sdl_keyed_blits_per_second(const Mode& mode, const Assets& assets, Rle rle, double seconds)
{
    // The back buffer is not cleared between blits. Each one writes the same opaque pixels to the
    // same place, so only the blit itself is timed.
    SurfacePtr back = sdl_screen(mode);
    SurfacePtr logo = surface(SDL_ConvertSurface(assets.logo(), back->format, 0));
    SDL_SetColorKey(logo.get(), SDL_TRUE, SDL_MapRGB(logo->format, 255, 255, 255));
    SDL_SetSurfaceRLE(logo.get(), rle == Rle::Yes ? 1 : 0);
    Point at = logo_at(mode);
    return rate(seconds, [&](int) {
        // Reset for each blit because SDL writes the clipped position back into it.
        SDL_Rect r { at.x, at.y, 0, 0 };
        SDL_BlitSurface(logo.get(), nullptr, back.get(), &r);
    });
}

double kernels_keyed_blits_per_second(const Mode& mode, const Assets& assets, double seconds)
{
    px::Format format = px_format(mode.bits);
    size_t bytes = size_t(px::aligned_pitch(mode.width, format)) * size_t(mode.height);
    Memory back_bits(bytes);
    px::Canvas back;
    back.bits = back_bits.get();
    back.pitch = px::aligned_pitch(mode.width, format);
    back.width = mode.width;
    back.height = mode.height;
    back.format = format;
    Picture logo(assets.logo(), format);
    uint32_t key = px::from_colorref(format, nullptr, 0xFFFFFF);
    const px::KernelSet& set = px::kernels(format);
    Point at = logo_at(mode);
    // The key is compared anew on each call, unlike in runs_keyed_blits_per_second, where the
    // spans are found beforehand. The difference between the two results is what preparing the
    // spans saves.
    return rate(seconds, [&](int) { set.copy_keyed(back, at.x, at.y, logo.canvas, logo.canvas.bounds(), key); });
}

double runs_keyed_blits_per_second(const Mode& mode, const Assets& assets, double seconds)
{
    px::Format format = px_format(mode.bits);
    size_t bytes = size_t(px::aligned_pitch(mode.width, format)) * size_t(mode.height);
    Memory back_bits(bytes);
    px::Canvas back;
    back.bits = back_bits.get();
    back.pitch = px::aligned_pitch(mode.width, format);
    back.width = mode.width;
    back.height = mode.height;
    back.format = format;
    Picture logo(assets.logo(), format);
    uint32_t key = px::from_colorref(format, nullptr, 0xFFFFFF);
    px::KeyedRuns runs;
    runs.build(logo.canvas, key); // once, as a surface makes them on its first keyed blit
    Point at = logo_at(mode);
    return rate(seconds, [&](int) { runs.copy(back, at.x, at.y, logo.canvas, logo.canvas.bounds()); });
}

namespace {

// The logo's opaque spans in the mode's format, placed for the back buffer's pitch once.
std::vector<sl_span> logo_spans(const Picture& logo, px::Format format, ptrdiff_t pitch)
{
    const int bpp = px::bytes_per_pixel(format), width = logo.canvas.width;
    // Key and pixel are both reduced to the colour bits before they are compared, so the unused
    // bits of a pixel cannot make a white one count as opaque.
    const uint32_t key = px::from_colorref(format, nullptr, 0xFFFFFF) & px::color_mask(format);
    std::vector<sl_span> spans;
    for (int y = 0; y < logo.canvas.height; ++y)
        for (int x = 0; x < width;) {
            auto keyed = [&](int at) { return (px::read_pixel(logo.canvas, at, y) & px::color_mask(format)) == key; };
            int start = x;
            while (x < width && !keyed(x))
                ++x;
            // The opaque run is empty when a row begins with keyed pixels. The offset uses the
            // screen's pitch, not the logo's, and is relative to the logo's top left corner: on
            // row 0 at 32 bits, pixels 2 to 4 give offset 8 and 12 bytes.
            if (x > start)
                spans.push_back({ ptrdiff_t(y) * pitch + ptrdiff_t(start) * bpp, size_t(x - start) * size_t(bpp) });
            while (x < width && keyed(x))
                ++x;
        }
    return spans;
}

// Rate of moving the logo's opaque spans onto a back buffer of the mode at the logo's place:
// `prepare(spans)` makes, untimed, what `move(first)` does each time, the spans placed from
// `first`.
template <class Prepare>
double logo_spans_per_second(const Mode& mode, const Assets& assets, double seconds, Prepare prepare)
{
    px::Format format = px_format(mode.bits);
    ptrdiff_t pitch = px::aligned_pitch(mode.width, format);
    Memory back(size_t(pitch) * size_t(mode.height));
    Picture logo(assets.logo(), format);
    // The type is left to auto because each prepare returns a lambda of its own, which may be
    // movable only. Calling it directly also avoids the indirection of a std::function in the
    // timed loop.
    auto move = prepare(logo_spans(logo, format, pitch));
    Point at = logo_at(mode);
    // Screen address of the logo's top left pixel. The spans are written from here by plain
    // offsets without clipping, so the mode has to hold the whole logo, as 640x480 does with its
    // corner at (190, 95).
    uint8_t* first = back.get() + ptrdiff_t(at.y) * pitch + ptrdiff_t(at.x) * px::bytes_per_pixel(format);
    return rate(seconds, [&](int) {
        move(first);
        asm volatile("" : : "r"(first) : "memory");
    });
}

}

double spans_stored_per_second(const Mode& mode, const Assets& assets, double seconds)
{
    // The lambda owns the spans, so the data pointer it passes stays valid for as long as rate
    // keeps calling it. The byte stored makes no difference to the work, as it only fills a
    // pattern ahead of the stores.
    return logo_spans_per_second(mode, assets, seconds, [](std::vector<sl_span> spans) {
        return [spans = std::move(spans)](uint8_t* first) { sl_store_spans(first, spans.data(), spans.size(), 0x5A); };
    });
}

double spans_copied_per_second(const Mode& mode, const Assets& assets, CopiedFrom from, double seconds)
{
    return logo_spans_per_second(mode, assets, seconds, [from](std::vector<sl_span> spans) {
        // Must be summed before the spans are moved into the lambda below. With a block of exactly
        // this size, sl_copy_spans_from reads it once from front to back and does not wrap; with
        // the small block it goes back to the start whenever the next span would not fit.
        size_t packed = 0;
        for (const sl_span& span : spans)
            packed += span.bytes;
        // Less than any first-level data cache holds, and more than the longest span; or a
        // packed copy of every span's pixels.
        const size_t block_bytes = from == CopiedFrom::FirstLevelCache ? size_t(16) << 10 : packed;
        Memory block(block_bytes);
        // The contents are a pattern (0, 131, 6, ...) and not the logo's pixels, as only the cost
        // of reading them counts. Writing them also brings the block into memory before timing.
        for (size_t i = 0; i < block_bytes; ++i)
            block.get()[i] = uint8_t(i * 131);
        // Moving the block hands over its pointer without copying the bytes, which keeps the
        // alignment. block_bytes is captured separately because Memory does not store its size.
        return [spans = std::move(spans), block = std::move(block), block_bytes](uint8_t* first) {
            sl_copy_spans_from(first, spans.data(), spans.size(), block.get(), block_bytes);
        };
    });
}

namespace {

// The result points at the same pixels and owns nothing. The C side gets the bytes per pixel in
// place of the format.
dl_canvas dl_of(const px::Canvas& c)
{
    return { c.bits, c.pitch, c.width, c.height, px::bytes_per_pixel(c.format) };
}

dl_rect dl_of(const px::Rect& r) { return { r.left, r.top, r.right, r.bottom }; }

// The orbiter's rectangle on the screen in a frame, cut to the screen (empty when off it).
px::Rect orbiter_rect(const Mode& mode, int frame, int w, int h)
{
    Point p = orbiter_at(mode, frame);
    px::Rect r { p.x, p.y, p.x + w, p.y + h };
    r.left = r.left < 0 ? 0 : r.left;
    r.top = r.top < 0 ? 0 : r.top;
    r.right = r.right > mode.width ? mode.width : r.right;
    r.bottom = r.bottom > mode.height ? mode.height : r.bottom;
    // Clamping can cross the edges over: with left at 330 and a 320 wide screen, right becomes
    // 320. Such a rectangle is set to zeros, so that empty() and outside() treat it as nothing.
    if (r.right <= r.left || r.bottom <= r.top)
        r = {};
    return r;
}

// What of r lies outside hole, as at most four bands; returns how many.
int outside(const px::Rect& r, const px::Rect& hole, px::Rect out[4])
{
    px::Rect cut { std::max(r.left, hole.left), std::max(r.top, hole.top), std::min(r.right, hole.right),
                   std::min(r.bottom, hole.bottom) };
    if (r.empty())
        return 0;
    // No overlap, which includes an empty hole: r is returned whole, so an orbiter that has left
    // the screen still has its old place erased.
    if (cut.right <= cut.left || cut.bottom <= cut.top) {
        out[0] = r;
        return 1;
    }
    int n = 0;
    // The top and bottom bands take r's full width, the side bands only the height of the overlap,
    // so no pixel is in two bands. For r {0, 0, 100, 50} and hole {3, 2, 103, 52} they are {0, 0,
    // 100, 2} and {0, 2, 3, 50}, 344 pixels in place of 5000.
    if (r.top < cut.top)
        out[n++] = { r.left, r.top, r.right, cut.top };
    if (cut.bottom < r.bottom)
        out[n++] = { r.left, cut.bottom, r.right, r.bottom };
    if (r.left < cut.left)
        out[n++] = { r.left, cut.top, cut.left, cut.bottom };
    if (cut.right < r.right)
        out[n++] = { cut.right, cut.top, r.right, cut.bottom };
    return n;
}

}

double damage_limit_fps(const Mode& mode, const Assets& assets, Present present, double seconds)
{
    px::Format format = px_format(mode.bits);
    size_t bytes = size_t(px::aligned_pitch(mode.width, format)) * size_t(mode.height);
    Memory first(bytes), second(bytes);
    auto canvas = [&](Memory& memory) {
        px::Canvas c;
        c.bits = memory.get();
        c.pitch = px::aligned_pitch(mode.width, format);
        c.width = mode.width;
        c.height = mode.height;
        c.format = format;
        return dl_of(c);
    };
    // With Present::Window just the first buffer is drawn to in the timed frames.
    dl_canvas buffers[2] = { canvas(first), canvas(second) };
    Picture logo_picture(assets.logo(), format), orbiter_picture(assets.orbiter(), format);
    dl_canvas logo = dl_of(logo_picture.canvas), orbiter = dl_of(orbiter_picture.canvas);
    uint32_t key = px::from_colorref(format, nullptr, 0xFFFFFF);
    Point at = logo_at(mode);
    // Both buffers start as the background; frame i's orbiter was drawn into buffer i % 2
    // (a flip chain) or into the one screen.
    dl_rect whole { 0, 0, mode.width, mode.height };
    for (dl_canvas& b : buffers)
        dl_background(&b, &whole, 0, &logo, at.x, at.y, key);
    const int back = present == Present::Flip ? 2 : 1; // how many frames ago the target held its frame
    return rate(seconds, [&](int i) {
        const dl_canvas& target = buffers[present == Present::Flip ? i % 2 : 0];
        // For the first frames i - back is negative, which orbiter_at allows.
        px::Rect was = orbiter_rect(mode, i - back, orbiter.width, orbiter.height);
        px::Rect now = orbiter_rect(mode, i, orbiter.width, orbiter.height);
        px::Rect bands[4];
        // Restores only what the new orbiter will not cover, so a pixel is not written as
        // background and then again as orbiter. The logo needs no redraw of its own, since
        // dl_background lays it over the fill inside each band.
        for (int b = 0, n = outside(was, now, bands); b < n; ++b) {
            dl_rect r = dl_of(bands[b]);
            dl_background(&target, &r, 0, &logo, at.x, at.y, key);
        }
        if (!now.empty()) {
            // The visible rectangle is moved from screen to orbiter coordinates by taking away the
            // unclipped position: with p.x at -20, now.left is 0 and from.left is 20.
            Point p = orbiter_at(mode, i);
            dl_rect from { now.left - p.x, now.top - p.y, now.right - p.x, now.bottom - p.y };
            dl_copy(&target, now.left, now.top, &orbiter, &from);
        }
        asm volatile("" : : "r"(target.bits) : "memory");
    });
}

double sdl_sprites_fps(const Mode& mode, const Assets& assets, double seconds)
{
    SurfacePtr back = sdl_screen(mode), primary = sdl_screen(mode);
    SurfacePtr logo = surface(SDL_ConvertSurface(assets.logo(), back->format, 0));
    SurfacePtr orbiter = surface(SDL_ConvertSurface(assets.orbiter(), back->format, 0));
    SDL_SetColorKey(logo.get(), SDL_TRUE, SDL_MapRGB(logo->format, 255, 255, 255));
    SDL_SetSurfaceRLE(logo.get(), 1);
    Point at = logo_at(mode);
    // The timed frames do not clear the whole screen, so both surfaces are made black once here.
    SDL_FillRect(back.get(), nullptr, 0);
    SDL_FillRect(primary.get(), nullptr, 0);
    return rate(seconds, [&](int i) {
        Point was = orbiter_at(mode, i - 1), now = orbiter_at(mode, i);
        SDL_Rect erase { was.x, was.y, orbiter->w, orbiter->h };
        // The order matters: the erase may cut into the logo, so the logo is redrawn after it, and
        // the orbiter comes last because it passes over the logo.
        SDL_FillRect(back.get(), &erase, 0);
        SDL_Rect logo_rect { at.x, at.y, 0, 0 };
        SDL_BlitSurface(logo.get(), nullptr, back.get(), &logo_rect);
        SDL_Rect orbiter_rect { now.x, now.y, 0, 0 };
        SDL_BlitSurface(orbiter.get(), nullptr, back.get(), &orbiter_rect);
        // The present: the rectangles drawn, as SDL_UpdateWindowSurfaceRects would take them.
        SDL_Rect dirty[3] = { { was.x, was.y, orbiter->w, orbiter->h }, { at.x, at.y, logo->w, logo->h },
                              { now.x, now.y, orbiter->w, orbiter->h } };
        // The three rectangles may overlap, and the shared pixels are then copied more than once.
        // Source and target start equal so that pixels keep their place; the target is a separate
        // copy because SDL writes the clipped result into it.
        for (SDL_Rect& r : dirty) {
            SDL_Rect to = r;
            SDL_BlitSurface(back.get(), &r, primary.get(), &to);
        }
    });
}

}
