// The opaque spans of a colour-keyed canvas, row by row, as run-length sprites keep them: a
// keyed copy from the canvas then moves whole spans and never looks at a key-coloured pixel.
// Made once for a canvas and a key; whoever owns the canvas drops them when it is written.
#pragma once

#include "pixels/canvas.h"

#include <cstdint>
#include <vector>

namespace px {

class KeyedRuns {
public:
    // The spans of every pixel of src whose colour bits differ from key's.
    void build(const Canvas& src, uint32_t key);
    void clear() { m_valid = false; }
    // Made for a canvas of this format keyed on this colour.
    bool usable(Format format, uint32_t key) const;

    // As KernelSet::copy_keyed, from the canvas the runs were made of; dst is not that canvas.
    void copy(const Canvas& dst, int dx, int dy, const Canvas& src, Rect s) const;
    // As KernelSet::stretch_part with the key, from the canvas the runs were made of.
    void stretch_part(const Canvas& dst, Rect d, Rect part, const Canvas& src, Rect s) const;

private:
    struct Span {
        uint16_t x;
        uint16_t length;
    };
    const Span* row_begin(int y) const { return m_spans.data() + m_rows[size_t(y)]; }
    const Span* row_end(int y) const { return m_spans.data() + m_rows[size_t(y) + 1]; }

    bool m_valid = false;
    Format m_format = Format::Xrgb8888;
    uint32_t m_key = 0;
    std::vector<uint32_t> m_rows; // height + 1 indexes into m_spans: where each row's spans start
    std::vector<Span> m_spans;
};

}
