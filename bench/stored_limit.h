/* The keyed logo's limits, its spans stored or copied at their best, in plain C (stored_limit.c). */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* An opaque span: where its first byte lies from the sprite's first pixel, and its bytes. */
struct sl_span {
    ptrdiff_t offset;
    size_t bytes;
};

/* Sets every byte of each span, placed from first, to value. */
void sl_store_spans(uint8_t* first, const struct sl_span* spans, size_t count, uint8_t value);

/* Copies each span, placed from first, from the next bytes of block, starting over at its
 * start where a span would run past its end; no span may be longer than block_bytes. */
void sl_copy_spans_from(uint8_t* first, const struct sl_span* spans, size_t count, const uint8_t* block,
                        size_t block_bytes);

#ifdef __cplusplus
}
#endif
