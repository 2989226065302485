/* The damage limit: the least a frame of the scene can cost, as a plain C program written for
 * this one scene would draw it. Only the pixels that differ from what the target shows are
 * written: where the orbiter was and no longer is, the background (the clear with the logo
 * keyed over it), read from the logo itself; where it is now, the orbiter. Built with -O3
 * -march=native, so the compiler vectorises what it can. */
#include "damage_limit.h"

#include <string.h>

static inline uint32_t load_pixel(const uint8_t* p, int bytes)
{
    switch (bytes) {
    case 1: return p[0];
    case 2: { uint16_t v; memcpy(&v, p, 2); return v; }
    case 3: return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16;
    default: { uint32_t v; memcpy(&v, p, 4); return v; }
    }
}

static inline void store_pixel(uint8_t* p, int bytes, uint32_t v)
{
    switch (bytes) {
    case 1: p[0] = (uint8_t)v; break;
    case 2: { uint16_t w = (uint16_t)v; memcpy(p, &w, 2); break; }
    case 3: p[0] = (uint8_t)v; p[1] = (uint8_t)(v >> 8); p[2] = (uint8_t)(v >> 16); break;
    default: memcpy(p, &v, 4); break;
    }
}

/* One row of background from x0 to x1 (screen columns) at screen row y. */
static inline void background_row(const struct dl_canvas* dst, int y, int x0, int x1, uint32_t fill,
                                  const struct dl_canvas* logo, int lx, int ly, uint32_t key, int bytes)
{
    uint8_t* row = dst->bits + (ptrdiff_t)y * dst->pitch;
    int ky = y - ly;
    int k0 = x0, k1 = x0; /* the columns over the logo */
    if (ky >= 0 && ky < logo->height) {
        k0 = x0 > lx ? x0 : lx;
        k1 = x1 < lx + logo->width ? x1 : lx + logo->width;
        if (k1 < k0)
            k0 = k1 = x0;
    }
    for (int x = x0; x < k0; ++x)
        store_pixel(row + (ptrdiff_t)x * bytes, bytes, fill);
    if (k1 > k0) {
        const uint8_t* from = logo->bits + (ptrdiff_t)ky * logo->pitch;
        for (int x = k0; x < k1; ++x) {
            uint32_t v = load_pixel(from + (ptrdiff_t)(x - lx) * bytes, bytes);
            store_pixel(row + (ptrdiff_t)x * bytes, bytes, v == key ? fill : v);
        }
    }
    for (int x = k1 > k0 ? k1 : x0; x < x1; ++x)
        store_pixel(row + (ptrdiff_t)x * bytes, bytes, fill);
}

static inline void background(const struct dl_canvas* dst, const struct dl_rect* r, uint32_t fill,
                              const struct dl_canvas* logo, int lx, int ly, uint32_t key, int bytes)
{
    for (int y = r->top; y < r->bottom; ++y)
        background_row(dst, y, r->left, r->right, fill, logo, lx, ly, key, bytes);
}

void dl_background(const struct dl_canvas* dst, const struct dl_rect* r, uint32_t fill,
                   const struct dl_canvas* logo, int lx, int ly, uint32_t key)
{
    /* Constant pixel sizes, so each case is compiled and vectorised on its own. */
    switch (dst->bytes) {
    case 1: background(dst, r, fill, logo, lx, ly, key, 1); break;
    case 2: background(dst, r, fill, logo, lx, ly, key, 2); break;
    case 3: background(dst, r, fill, logo, lx, ly, key, 3); break;
    default: background(dst, r, fill, logo, lx, ly, key, 4); break;
    }
}

void dl_copy(const struct dl_canvas* dst, int dx, int dy, const struct dl_canvas* src, const struct dl_rect* from)
{
    size_t bytes = (size_t)(from->right - from->left) * (size_t)dst->bytes;
    for (int y = from->top; y < from->bottom; ++y)
        memcpy(dst->bits + (ptrdiff_t)(dy + y - from->top) * dst->pitch + (ptrdiff_t)dx * dst->bytes,
               src->bits + (ptrdiff_t)y * src->pitch + (ptrdiff_t)from->left * src->bytes, bytes);
}
