#include "pixels/canvas.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace px {

int bits_per_pixel(Format format)
{
    switch (format) {
    case Format::Index8: return 8;
    case Format::Rgb555: return 16;
    case Format::Rgb565: return 16;
    case Format::Rgb888: return 24;
    case Format::Xrgb8888: return 32;
    }
    return 32;
}

int bytes_per_pixel(Format format)
{
    return bits_per_pixel(format) / 8;
}

Masks masks_of(Format format)
{
    switch (format) {
    case Format::Index8: return { 0, 0, 0 };
    case Format::Rgb555: return { 0x7C00, 0x03E0, 0x001F };
    case Format::Rgb565: return { 0xF800, 0x07E0, 0x001F };
    case Format::Rgb888: return { 0xFF0000, 0x00FF00, 0x0000FF };
    case Format::Xrgb8888: return { 0xFF0000, 0x00FF00, 0x0000FF };
    }
    return { 0, 0, 0 };
}

namespace {

Palette make_default_palette()
{
    Palette pal {};
    // The static colours every palettised Windows display reserves, first ten and last ten.
    constexpr std::array<uint32_t, 10> low = {
        0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
        0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0,
    };
    constexpr std::array<uint32_t, 10> high = {
        0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
        0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
    };
    for (int i = 0; i < 10; ++i) {
        pal.colors[i] = low[i];
        pal.colors[246 + i] = high[i];
    }
    // The cube sits at 10 + 36r + 6g + b, so a colour's index can be computed from its levels.
    int index = 10;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                pal.colors[index++] = uint32_t(r * 51) << 16 | uint32_t(g * 51) << 8 | uint32_t(b * 51);
    // Twenty greys strictly between black and white, none of them a level of the cube, fill
    // 226..245 so grey pictures get more than the cube's six steps.
    for (int i = 1; i <= 20; ++i) {
        uint32_t v = uint32_t(i * 255 / 21);
        pal.colors[index++] = v << 16 | v << 8 | v;
    }
    pal.count = 256;
    return pal;
}

}

const Palette& default_palette()
{
    static const Palette s_palette = make_default_palette();
    return s_palette;
}

ptrdiff_t aligned_pitch(int width, Format format)
{
    ptrdiff_t bytes = ptrdiff_t(width > 0 ? width : 0) * bytes_per_pixel(format);
    ptrdiff_t pitch = (bytes + 3) & ~ptrdiff_t(3);
    return pitch < 4 ? 4 : pitch;
}

ZeroedBytes& ZeroedBytes::operator=(ZeroedBytes&& other) noexcept
{
    if (this != &other) {
        release();
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_mapped, other.m_mapped);
    }
    return *this;
}

// Blocks from this size on are mapped on their own: the C library would hand a large block
// that was freed before out again from its heap, written over with zeroes and kept resident
// after the next free, where a mapping of its own starts as untouched zero pages and goes
// back to the system whole.
constexpr size_t kMappedFrom = size_t(64) << 10;
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kHugeFrom = kHugePage;

bool ZeroedBytes::allocate(size_t bytes)
{
    release();
    if (bytes >= kMappedFrom) {
        // Large blocks lie on whole huge pages, and ask for them: a screen erased whole at
        // start then faults in a few pages instead of thousands. The last one is whole too,
        // though the block ends inside it: its 4 KiB pages alone would cost several times the
        // clearing of the huge one, and what it adds is never more than one huge page per
        // block of at least one, and only once something is written there.
#if defined(MADV_HUGEPAGE)
        const bool huge = bytes >= kHugeFrom;
#else
        const bool huge = false;
#endif
        const size_t page = huge ? kHugePage : size_t(sysconf(_SC_PAGESIZE));
        if (bytes > SIZE_MAX - 2 * page)
            return false;
        const size_t mapped = (bytes + page - 1) / page * page;
        const size_t slack = huge ? kHugePage : 0;
        void* p = mmap(nullptr, mapped + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return false;
        auto* start = static_cast<uint8_t*>(p);
        if (slack) {
            auto* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(start) + slack - 1) & ~(slack - 1));
            if (aligned > start)
                munmap(start, size_t(aligned - start));
            if (start + slack > aligned)
                munmap(aligned + mapped, size_t(start + slack - aligned));
#if defined(MADV_HUGEPAGE)
            madvise(aligned, mapped, MADV_HUGEPAGE);
#endif
            start = aligned;
        }
        m_data = start;
        m_mapped = mapped;
    } else {
        m_data = static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1));
        if (!m_data)
            return false;
    }
    m_size = bytes;
    return true;
}

void ZeroedBytes::release()
{
    if (m_mapped)
        munmap(m_data, m_mapped);
    else
        std::free(m_data);
    m_data = nullptr;
    m_size = 0;
    m_mapped = 0;
}

}
