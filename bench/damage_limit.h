/* The damage limit's drawing, in plain C (damage_limit.c). */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct dl_canvas {
    uint8_t* bits;
    ptrdiff_t pitch;
    int width, height, bytes; /* bytes per pixel */
};

struct dl_rect {
    int left, top, right, bottom;
};

/* Writes r of dst (inside it) as the scene's background there: fill, with the logo at (lx, ly)
 * keyed on key over it. */
void dl_background(const struct dl_canvas* dst, const struct dl_rect* r, uint32_t fill,
                   const struct dl_canvas* logo, int lx, int ly, uint32_t key);

/* Copies from of src to dst at (dx, dy), rows by memcpy. */
void dl_copy(const struct dl_canvas* dst, int dx, int dy, const struct dl_canvas* src, const struct dl_rect* from);

#ifdef __cplusplus
}
#endif
