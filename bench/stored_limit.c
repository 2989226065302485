/* The least a keyed blit of the logo can cost where the destination's writes set it: each
 * opaque span stored at its place, without a call per span (a call costs more than the bytes
 * of most of the logo's spans), and nothing read or its pixels read from a block that stays
 * in the first-level cache, the cheapest reads a copy can have. Built with -O3 -march=native:
 * the stores are the widest vectors this machine has, aligned to them within a long span, and
 * overlapping pairs of the widest that fit below that, as a copy of the spans at its best
 * would store. */
#include "stored_limit.h"

#include <string.h>

typedef uint8_t v64 __attribute__((vector_size(64)));
typedef uint8_t v32 __attribute__((vector_size(32)));
typedef uint8_t v16 __attribute__((vector_size(16)));

/* n bytes from `from` (at least sizeof(type) of them) to p, as two moves that may overlap. */
#define PAIR(type, p, from, n)                                                                   \
    do {                                                                                         \
        type first_, last_;                                                                      \
        memcpy(&first_, (from), sizeof(type));                                                   \
        memcpy(&last_, (from) + (n) - sizeof(type), sizeof(type));                               \
        memcpy((p), &first_, sizeof(type));                                                      \
        memcpy((p) + (n) - sizeof(type), &last_, sizeof(type));                                  \
    } while (0)

/* A span's n bytes from `from`, which for the stores alone is the pattern itself, a long span
 * reading it at step 0 only. */
static inline void move_span(uint8_t* p, const uint8_t* from, size_t n, int stores_only)
{
    if (n >= 64) {
        v64 head, tail;
        memcpy(&head, from, 64);
        memcpy(&tail, stores_only ? from : from + n - 64, 64);
        memcpy(p, &head, 64);
        for (size_t i = 64 - ((uintptr_t)p & 63); i + 64 < n; i += 64) {
            v64 v;
            memcpy(&v, stores_only ? from : from + i, 64);
            *(v64*)(p + i) = v;
        }
        memcpy(p + n - 64, &tail, 64);
    } else if (n >= 32) {
        PAIR(v32, p, from, n);
    } else if (n >= 16) {
        PAIR(v16, p, from, n);
    } else if (n >= 8) {
        PAIR(uint64_t, p, from, n);
    } else if (n >= 4) {
        PAIR(uint32_t, p, from, n);
    } else if (n >= 2) {
        PAIR(uint16_t, p, from, n);
    } else if (n) {
        p[0] = from[0];
    }
}

void sl_store_spans(uint8_t* first, const struct sl_span* spans, size_t count, uint8_t value)
{
    uint8_t pattern[64];
    memset(pattern, value, sizeof pattern);
    for (size_t i = 0; i < count; ++i)
        move_span(first + spans[i].offset, pattern, spans[i].bytes, 1);
}

void sl_copy_spans_from(uint8_t* first, const struct sl_span* spans, size_t count, const uint8_t* block,
                        size_t block_bytes)
{
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        if (at + spans[i].bytes > block_bytes)
            at = 0;
        move_span(first + spans[i].offset, block + at, spans[i].bytes, 0);
        at += spans[i].bytes;
    }
}
