// The kernel tables. Each format's set is filled once; set_scalar_only rewrites the tables in
// place, so callers that hold a reference switch with them.
#include "pixels/blit_common.h"

#include <array>

namespace px {

namespace {

constexpr std::array<Format, 5> s_formats = {
    Format::Index8, Format::Rgb555, Format::Rgb565, Format::Rgb888, Format::Xrgb8888,
};

bool s_scalar_only = false;

KernelSet make_scalar_set(Format f)
{
    KernelSet set = scalar_blits(f);
    for (Format src : s_formats)
        set.convert_from[int(src)] = scalar_converter(f, src);
    return set;
}

// The place faster kernels will be chosen by what the processor offers; until there are
// any, every format runs the scalar set.
KernelSet make_fastest_set(Format f)
{
    return make_scalar_set(f);
}

std::array<KernelSet, 5>& scalar_table()
{
    static std::array<KernelSet, 5> s_table = [] {
        std::array<KernelSet, 5> table {};
        for (Format f : s_formats)
            table[size_t(f)] = make_scalar_set(f);
        return table;
    }();
    return s_table;
}

void fill_active(std::array<KernelSet, 5>& table)
{
    for (Format f : s_formats)
        table[size_t(f)] = s_scalar_only ? scalar_table()[size_t(f)] : make_fastest_set(f);
}

std::array<KernelSet, 5>& active_table()
{
    static std::array<KernelSet, 5> s_table = [] {
        std::array<KernelSet, 5> table {};
        fill_active(table);
        return table;
    }();
    return s_table;
}

}

const KernelSet& kernels(Format f)
{
    return active_table()[size_t(f)];
}

const KernelSet& scalar_kernels(Format f)
{
    return scalar_table()[size_t(f)];
}

void set_scalar_only(bool on)
{
    s_scalar_only = on;
    fill_active(active_table());
}

bool scalar_only()
{
    return s_scalar_only;
}

void fill(const Canvas& dst, Rect r, uint32_t raw)
{
    kernels(dst.format).fill(dst, r, raw);
}

void copy(const Canvas& dst, int dx, int dy, const Canvas& src, Rect s)
{
    kernels(dst.format).copy(dst, dx, dy, src, s);
}

void copy_keyed(const Canvas& dst, int dx, int dy, const Canvas& src, Rect s, uint32_t key)
{
    kernels(dst.format).copy_keyed(dst, dx, dy, src, s, key);
}

void stretch(const Canvas& dst, Rect d, const Canvas& src, Rect s, const uint32_t* key)
{
    kernels(dst.format).stretch(dst, d, src, s, key);
}

void convert(const Canvas& dst, int dx, int dy, const Canvas& src, Rect s)
{
    kernels(dst.format).convert_from[size_t(src.format)](dst, dx, dy, src, s);
}

}
