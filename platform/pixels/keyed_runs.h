// The opaque spans of a colour-keyed canvas, row by row, with a packed copy of their pixels,
// as run-length sprites keep them: a keyed copy from the canvas then moves whole spans from
// that copy and never looks at a key-coloured pixel. Made once for a canvas and a key;
// whoever owns the canvas drops them when it is written, since the copy would go stale.
#pragma once

#include "pixels/canvas.h"
#include "pixels/kernels.h"

#include <cstdint>
#include <vector>

namespace px {

class KeyedRuns {
public:
    // The spans of every pixel of src whose colour bits differ from key's.
    void build(const Canvas& src, uint32_t key);
    void clear()
    {
        m_valid = false;
        m_placed_pitch = 0;
    }
    // Made for this canvas (its memory, size and format) keyed on this colour.
    bool usable(const Canvas& src, uint32_t key) const;

    // As KernelSet::copy_keyed, from the canvas the runs were made of; dst is not that canvas.
    // Through the set kernels() holds for the format.
    void copy(const Canvas& dst, int dx, int dy, const Canvas& src, Rect s) const;
    // The spans and their bytes, for KernelSet::copy_spans.
    PackedSpans packed() const;
    // As KernelSet::stretch_part with the key, from the canvas the runs were made of.
    void stretch_part(const Canvas& dst, Rect d, Rect part, const Canvas& src, Rect s) const;

private:
    // Makes m_placed for destinations of this pitch, unless their offsets overflow 32 bits.
    void place(ptrdiff_t pitch) const;
    const OpaqueSpan* row_begin(int y) const { return m_spans.data() + m_rows[size_t(y)]; }
    const OpaqueSpan* row_end(int y) const { return m_spans.data() + m_rows[size_t(y) + 1]; }

    bool m_valid = false;
    Format m_format = Format::Xrgb8888;
    uint32_t m_key = 0;
    const uint8_t* m_bits = nullptr;
    ptrdiff_t m_pitch = 0;
    int m_width = 0, m_height = 0;
    std::vector<uint32_t> m_rows; // height + 1 indexes into m_spans: where each row's spans start
    std::vector<OpaqueSpan> m_spans;
    std::vector<size_t> m_row_bytes; // where each row's pixels start in m_bytes
    std::vector<uint8_t> m_bytes;
    // Each span's offset in a destination of the last pitch copied to (0: none yet).
    mutable std::vector<int32_t> m_placed;
    mutable ptrdiff_t m_placed_pitch = 0;
};

}
