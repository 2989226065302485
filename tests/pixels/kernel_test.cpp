// Every kernel against a per-pixel reference built from read_pixel and write_pixel, on
// random cases: widths 0..67, odd offsets, padded pitches, unaligned starts, guard bytes, and
// source and destination in one canvas.
#include "pixel_memory.h"
#include "pixels/cpu_targets.h"
#include "pixels/isa.h"
#include "pixels/keyed_runs.h"

#include <gtest/gtest.h>
#if defined(PX_TEST_LIBHWY)
#include <hwy/targets.h>
#endif

#include <memory>
#include <optional>

namespace {

using px::Canvas;
using px::Format;
using px::Rect;
using test::PixelMemory;

// The reference kernels. Each reads all the source it needs before writing anything, which
// is the meaning the kernels give to overlapping source and destination.
std::vector<uint32_t> read_rect(const Canvas& c, Rect r)
{
    std::vector<uint32_t> pixels;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            pixels.push_back(px::read_pixel(c, x, y));
    return pixels;
}

void reference_fill(const Canvas& dst, Rect r, uint32_t raw)
{
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            px::write_pixel(dst, x, y, raw);
}

// The part of the stretch of s onto d that lies in part (inside d and dst; d may reach past dst).
void reference_stretch_part(const Canvas& dst, Rect d, Rect part, const Canvas& src, Rect s, const uint32_t* key)
{
    if (part.empty() || s.empty())
        return;
    std::vector<uint32_t> pixels = read_rect(src, s);
    uint32_t mask = px::color_mask(src.format);
    for (int y = part.top; y < part.bottom; ++y) {
        for (int x = part.left; x < part.right; ++x) {
            int sx = (x - d.left) * s.width() / d.width();
            int sy = (y - d.top) * s.height() / d.height();
            uint32_t v = pixels[size_t(sy * s.width() + sx)];
            if (!key || (v & mask) != (*key & mask))
                px::write_pixel(dst, x, y, v);
        }
    }
}

void reference_stretch(const Canvas& dst, Rect d, const Canvas& src, Rect s, const uint32_t* key)
{
    reference_stretch_part(dst, d, d, src, s, key);
}

void reference_copy_keyed(const Canvas& dst, int dx, int dy, const Canvas& src, Rect s,
                          const uint32_t* key)
{
    reference_stretch(dst, { dx, dy, dx + s.width(), dy + s.height() }, src, s, key);
}

bool same_palette(const Canvas& a, const Canvas& b)
{
    const px::Palette& pa = a.palette ? *a.palette : px::default_palette();
    const px::Palette& pb = b.palette ? *b.palette : px::default_palette();
    return pa.count == pb.count
        && std::equal(pa.colors, pa.colors + pa.count, pb.colors);
}

void reference_convert(const Canvas& dst, int dx, int dy, const Canvas& src, Rect s)
{
    if (dst.format == src.format && (dst.format != Format::Index8 || same_palette(dst, src))) {
        reference_copy_keyed(dst, dx, dy, src, s, nullptr);
        return;
    }
    std::vector<uint32_t> pixels = read_rect(src, s);
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            uint32_t c = px::to_colorref(src.format, src.palette, pixels[size_t(y * s.width() + x)]);
            px::write_pixel(dst, dx + x, dy + y, px::from_colorref(dst.format, dst.palette, c));
        }
    }
}

std::unique_ptr<px::Palette> random_palette(std::mt19937& rng)
{
    auto pal = std::make_unique<px::Palette>();
    for (uint32_t& c : pal->colors)
        c = rng() & 0xFFFFFF;
    pal->count = 256;
    return pal;
}

// One random blit: a destination, a source (its own memory or the destination's), a source
// rectangle, a destination rectangle (the source's size unless stretching), a fill value and
// a key that many source pixels match, some of them only in their colour bits.
class RandomBlit {
public:
    enum class Shape { SameSize, Stretch };

    // Widths up to max_width, so vector loops run several steps and end in every phase.
    RandomBlit(uint32_t seed, Format dst_format, Format src_format, Shape shape,
               int max_width = 67)
        : m_rng(seed), m_src_palette(random_palette(m_rng)), m_dst_palette(random_palette(m_rng))
    {
        int sw = pick(0, max_width), sh = pick(0, 6);
        int dw = sw, dh = sh;
        if (shape == Shape::Stretch) {
            dw = pick(0, max_width);
            dh = pick(0, 9);
        }
        const px::Palette* src_pal = pick_palette(m_src_palette.get());
        const px::Palette* dst_pal = pick(0, 2) == 0 ? src_pal : pick_palette(m_dst_palette.get());
        m_shared = dst_format == src_format && pick(0, 2) == 0;
        if (m_shared) {
            // Both rectangles in one canvas, close enough together to overlap often.
            int width = std::max(sw, dw) + pick(0, 9), height = std::max(sh, dh) + pick(0, 4);
            m_dst.emplace(dst_format, width, height, m_rng, dst_pal);
            m_dst->canvas.palette = src_pal;
            m_s = place(sw, sh, width, height);
            m_d = place(dw, dh, width, height);
        } else {
            int sx = pick(0, 5), sy = pick(0, 3), dx = pick(0, 5), dy = pick(0, 3);
            m_src.emplace(src_format, sx + sw + pick(0, 3), sy + sh + pick(0, 2), m_rng, src_pal);
            m_dst.emplace(dst_format, dx + dw + pick(0, 3), dy + dh + pick(0, 2), m_rng, dst_pal);
            m_s = { sx, sy, sx + sw, sy + sh };
            m_d = { dx, dy, dx + dw, dy + dh };
        }
        // Values with every byte alike often, as fills take a shorter way for them.
        m_raw = pick(0, 2) == 0 ? (m_rng() & 0xFF) * 0x01010101u : m_rng();
        m_key = m_rng();
        seed_key(src_format);
    }

    PixelMemory destination() const { return *m_dst; }
    // The source as seen by a kernel writing into `target`, a copy of destination().
    const Canvas& source_for(const PixelMemory& target) const
    {
        return m_shared ? target.canvas : m_src->canvas;
    }
    Rect s() const { return m_s; }
    Rect d() const { return m_d; }
    uint32_t raw() const { return m_raw; }
    uint32_t key() const { return m_key; }

    std::string describe() const
    {
        return std::string(m_shared ? "shared " : "") + test::name_of(source_for(*m_dst).format)
            + " " + test::describe(m_s) + " -> " + test::name_of(m_dst->canvas.format) + " "
            + test::describe(m_d) + " pitch " + std::to_string(m_dst->canvas.pitch);
    }

private:
    int pick(int low, int high) { return low + int(m_rng() % uint32_t(high - low + 1)); }

    const px::Palette* pick_palette(const px::Palette* random)
    {
        return pick(0, 1) ? random : nullptr;
    }

    Rect place(int w, int h, int width, int height)
    {
        int x = pick(0, width - w), y = pick(0, height - h);
        return { x, y, x + w, y + h };
    }

    // Rewrites some source pixels to the key, some to the key with its unused bits flipped,
    // which must still count as the key, and some to the key with one colour bit flipped,
    // which must not: pixel by pixel, or in runs as a sprite has them, long enough that whole
    // vector steps are all key or all opaque.
    void seed_key(Format format)
    {
        const Canvas& src = source_for(*m_dst);
        uint32_t unused = format == Format::Rgb555 ? 0x8000 : format == Format::Xrgb8888 ? 0xFF000000 : 0;
        uint32_t colour = px::color_mask(format);
        bool runs = pick(0, 1) == 1;
        int choice = 0, left = 0;
        for (int y = m_s.top; y < m_s.bottom; ++y) {
            for (int x = m_s.left; x < m_s.right; ++x) {
                if (left-- <= 0) {
                    choice = pick(0, 4);
                    left = runs ? pick(0, 47) : 0;
                }
                if (choice == 0)
                    px::write_pixel(src, x, y, m_key);
                else if (choice == 1)
                    px::write_pixel(src, x, y, m_key ^ unused);
                else if (choice == 2) {
                    int bit;
                    do
                        bit = pick(0, 31);
                    while (!(colour >> bit & 1));
                    px::write_pixel(src, x, y, m_key ^ (1u << bit));
                }
            }
        }
    }

    std::mt19937 m_rng;
    std::unique_ptr<px::Palette> m_src_palette, m_dst_palette;
    bool m_shared = false;
    std::optional<PixelMemory> m_src, m_dst;
    Rect m_s {}, m_d {};
    uint32_t m_raw = 0, m_key = 0;
};

constexpr uint32_t s_seeds = 300;

// A destination reaching a few pixels past b.d() on every side, past the canvas too, so that
// b.d() is a part of it starting at any phase of the stretch: what a clip list cuts out.
Rect around(const RandomBlit& b)
{
    uint32_t r = b.raw() ^ b.key();
    Rect d = b.d();
    return { d.left - int(r % 7), d.top - int(r >> 3 & 3), d.right + int(r >> 5 & 7), d.bottom + int(r >> 8 & 3) };
}

// The sets to check against the reference: the one in use and the scalar one, once each if
// they are the same. Every instruction set's own kernels are held against the scalar ones
// below.
std::vector<const px::KernelSet*> sets_of(Format f)
{
    std::vector<const px::KernelSet*> sets { &px::scalar_kernels(f) };
    if (px::kernels(f).fill != sets[0]->fill || px::kernels(f).copy_keyed != sets[0]->copy_keyed
        || px::kernels(f).stretch != sets[0]->stretch || px::kernels(f).copy != sets[0]->copy)
        sets.push_back(&px::kernels(f));
    return sets;
}

class Kernels : public testing::TestWithParam<Format> {
protected:
    // Runs `kernel` and `reference` on copies of one case and compares all their memory.
    template <typename Kernel, typename Reference>
    void check(RandomBlit::Shape shape, Kernel kernel, Reference reference)
    {
        for (uint32_t seed = 1; seed <= s_seeds; ++seed) {
            RandomBlit blit(seed, GetParam(), GetParam(), shape);
            PixelMemory expected = blit.destination();
            reference(expected.canvas, blit.source_for(expected), blit);
            PixelMemory actual = blit.destination();
            kernel(actual.canvas, blit.source_for(actual), blit);
            ASSERT_EQ(actual.diff(expected), "") << "seed " << seed << ": " << blit.describe();
        }
    }
};

TEST_P(Kernels, FillMatchesReference)
{
    for (const px::KernelSet* set : sets_of(GetParam()))
        check(RandomBlit::Shape::Stretch,
              [&](const Canvas& dst, const Canvas&, const RandomBlit& b) { set->fill(dst, b.d(), b.raw()); },
              [](const Canvas& dst, const Canvas&, const RandomBlit& b) { reference_fill(dst, b.d(), b.raw()); });
}

TEST_P(Kernels, CopyMatchesReference)
{
    for (const px::KernelSet* set : sets_of(GetParam()))
        check(RandomBlit::Shape::SameSize,
              [&](const Canvas& dst, const Canvas& src, const RandomBlit& b) {
                  set->copy(dst, b.d().left, b.d().top, src, b.s());
              },
              [](const Canvas& dst, const Canvas& src, const RandomBlit& b) {
                  reference_copy_keyed(dst, b.d().left, b.d().top, src, b.s(), nullptr);
              });
}

TEST_P(Kernels, KeyedCopyMatchesReference)
{
    for (const px::KernelSet* set : sets_of(GetParam()))
        check(RandomBlit::Shape::SameSize,
              [&](const Canvas& dst, const Canvas& src, const RandomBlit& b) {
                  set->copy_keyed(dst, b.d().left, b.d().top, src, b.s(), b.key());
              },
              [](const Canvas& dst, const Canvas& src, const RandomBlit& b) {
                  uint32_t key = b.key();
                  reference_copy_keyed(dst, b.d().left, b.d().top, src, b.s(), &key);
              });
}

// Whole, and as a part of a larger destination (stretch_part), with and without a key.
TEST_P(Kernels, StretchMatchesReference)
{
    for (const px::KernelSet* set : sets_of(GetParam())) {
        for (bool part : { false, true }) {
            for (bool keyed : { false, true }) {
                SCOPED_TRACE(std::string(part ? "part" : "whole") + (keyed ? ", keyed" : ", opaque"));
                check(RandomBlit::Shape::Stretch,
                      [&](const Canvas& dst, const Canvas& src, const RandomBlit& b) {
                          uint32_t key = b.key();
                          if (part)
                              set->stretch_part(dst, around(b), b.d(), src, b.s(), keyed ? &key : nullptr);
                          else
                              set->stretch(dst, b.d(), src, b.s(), keyed ? &key : nullptr);
                      },
                      [&](const Canvas& dst, const Canvas& src, const RandomBlit& b) {
                          uint32_t key = b.key();
                          reference_stretch_part(dst, part ? around(b) : b.d(), b.d(), src, b.s(),
                                                 keyed ? &key : nullptr);
                      });
            }
        }
    }
}

TEST_P(Kernels, StretchAtEqualSizeIsCopy)
{
    check(RandomBlit::Shape::SameSize,
          [](const Canvas& dst, const Canvas& src, const RandomBlit& b) {
              px::stretch(dst, b.d(), src, b.s(), nullptr);
          },
          [](const Canvas& dst, const Canvas& src, const RandomBlit& b) {
              px::copy(dst, b.d().left, b.d().top, src, b.s());
          });
}

// Whole rectangles moved by one step in every direction within one canvas, as a scroll does.
TEST_P(Kernels, OverlappingCopyReadsSourceBeforeWriting)
{
    const int steps[][2] = { { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 }, { 3, 2 }, { -2, -3 }, { 2, -1 }, { -1, 2 } };
    std::mt19937 rng(7);
    for (auto [dx, dy] : steps) {
        SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy));
        PixelMemory start(GetParam(), 21, 9, rng);
        Rect s { 3, 3, 18, 6 };
        PixelMemory expected = start;
        reference_copy_keyed(expected.canvas, s.left + dx, s.top + dy, expected.canvas, s, nullptr);
        PixelMemory actual = start;
        px::copy(actual.canvas, s.left + dx, s.top + dy, actual.canvas, s);
        EXPECT_EQ(actual.diff(expected), "");
    }
}

// Run-length keyed copies, whole, stretched and as a part of a larger stretch, from runs made
// once of the whole source. They never copy within one canvas, so shared cases are left out.
TEST_P(Kernels, KeyedRunsMatchReference)
{
    enum Kind { Copy, Stretch, StretchPart };
    for (Kind kind : { Copy, Stretch, StretchPart }) {
        SCOPED_TRACE(kind == Copy ? "copy" : kind == Stretch ? "stretch" : "part of a stretch");
        check(kind == Copy ? RandomBlit::Shape::SameSize : RandomBlit::Shape::Stretch,
              [&](const Canvas& dst, const Canvas& src, const RandomBlit& b) {
                  uint32_t key = b.key();
                  if (src.bits == dst.bits) {
                      reference_stretch_part(dst, kind == StretchPart ? around(b) : b.d(), b.d(), src, b.s(), &key);
                      return;
                  }
                  px::KeyedRuns runs;
                  runs.build(src, key);
                  ASSERT_TRUE(runs.usable(src, key));
                  if (kind == Copy)
                      runs.copy(dst, b.d().left, b.d().top, src, b.s());
                  else
                      runs.stretch_part(dst, kind == StretchPart ? around(b) : b.d(), b.d(), src, b.s());
              },
              [&](const Canvas& dst, const Canvas& src, const RandomBlit& b) {
                  uint32_t key = b.key();
                  reference_stretch_part(dst, kind == StretchPart ? around(b) : b.d(), b.d(), src, b.s(), &key);
              });
    }
}

// Sprites are mostly long spans, which the random blits above, keyed at every other pixel,
// seldom have: rows of opaque and keyed spans of 1 to 150 pixels, copied whole or in part.
TEST_P(Kernels, KeyedRunsCopyLongSpansAsTheReference)
{
    std::mt19937 rng(7);
    auto pick = [&](int low, int high) { return low + int(rng() % uint32_t(high - low + 1)); };
    for (int round = 0; round < 40; ++round) {
        PixelMemory src(GetParam(), pick(1, 300), pick(1, 8), rng);
        uint32_t key = rng();
        for (int y = 0; y < src.canvas.height; ++y)
            for (int x = 0; x < src.canvas.width;) {
                bool keyed = pick(0, 1) == 0;
                for (int end = std::min(src.canvas.width, x + pick(1, 150)); x < end; ++x)
                    if (keyed)
                        px::write_pixel(src.canvas, x, y, key);
            }
        px::KeyedRuns runs;
        runs.build(src.canvas, key);
        for (int part = 0; part < 5; ++part) {
            int l = pick(0, src.canvas.width - 1), t = pick(0, src.canvas.height - 1);
            Rect s { l, t, pick(l, src.canvas.width), pick(t, src.canvas.height) };
            // Whole rows take the spans' places worked out for the destination's pitch.
            if (part < 2)
                s = { 0, t, src.canvas.width, pick(t, src.canvas.height) };
            PixelMemory expected(GetParam(), s.width() + pick(0, 9), s.height() + pick(0, 3), rng);
            int dx = pick(0, expected.canvas.width - s.width()), dy = pick(0, expected.canvas.height - s.height());
            PixelMemory before = expected;
            reference_copy_keyed(expected.canvas, dx, dy, src.canvas, s, &key);
            PixelMemory actual = before;
            runs.copy(actual.canvas, dx, dy, src.canvas, s);
            ASSERT_EQ(actual.diff(expected), "") << "round " << round << ", part " << part;
            // Every set's own moves of the packed spans, whose sizes step at each vector width.
            for (px::Isa isa : px::runnable_isas()) {
                PixelMemory through = before;
                px::kernels_for(isa, GetParam()).copy_spans(through.canvas, dx, dy, runs.packed(), s);
                ASSERT_EQ(through.diff(expected), "") << px::name_of(isa) << ", round " << round << ", part " << part;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, Kernels, testing::ValuesIn(test::all_formats),
                         [](const auto& row) { return std::string(test::name_of(row.param)); });

struct FormatPair {
    Format dst, src;
};

std::vector<FormatPair> all_pairs()
{
    std::vector<FormatPair> pairs;
    for (Format d : test::all_formats)
        for (Format s : test::all_formats)
            pairs.push_back({ d, s });
    return pairs;
}

std::string name_of(const FormatPair& p)
{
    return std::string(test::name_of(p.src)) + "_to_" + test::name_of(p.dst);
}

class Convert : public testing::TestWithParam<FormatPair> {};

TEST_P(Convert, MatchesReference)
{
    FormatPair pair = GetParam();
    for (const px::KernelSet* set : { &px::scalar_kernels(pair.dst), &px::kernels(pair.dst) }) {
        for (uint32_t seed = 1; seed <= s_seeds; ++seed) {
            RandomBlit blit(seed, pair.dst, pair.src, RandomBlit::Shape::SameSize);
            PixelMemory expected = blit.destination();
            reference_convert(expected.canvas, blit.d().left, blit.d().top, blit.source_for(expected), blit.s());
            PixelMemory actual = blit.destination();
            set->convert_from[int(pair.src)](actual.canvas, blit.d().left, blit.d().top,
                                              blit.source_for(actual), blit.s());
            ASSERT_EQ(actual.diff(expected), "") << "seed " << seed << ": " << blit.describe();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, Convert, testing::ValuesIn(all_pairs()),
                         [](const auto& row) { return name_of(row.param); });

// Converting into a format at least as precise and back gives every colour back.
class ConvertRoundTrip : public testing::TestWithParam<FormatPair> {};

TEST_P(ConvertRoundTrip, KeepsEveryColour)
{
    FormatPair pair = GetParam(); // src is where the pixels start, dst where they visit
    std::mt19937 rng(11);
    PixelMemory start(pair.src, 67, 5, rng);
    PixelMemory visit(pair.dst, 70, 6, rng);
    PixelMemory back = start;
    Rect all = start.canvas.bounds();
    px::convert(visit.canvas, 2, 1, start.canvas, all);
    px::convert(back.canvas, 0, 0, visit.canvas, { 2, 1, 2 + all.width(), 1 + all.height() });
    for (int y = 0; y < all.height(); ++y)
        for (int x = 0; x < all.width(); ++x)
            ASSERT_EQ(px::to_colorref(pair.src, nullptr, px::read_pixel(back.canvas, x, y)),
                      px::to_colorref(pair.src, nullptr, px::read_pixel(start.canvas, x, y)))
                << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Lossless, ConvertRoundTrip, testing::Values(
    FormatPair { Format::Rgb565, Format::Rgb555 }, FormatPair { Format::Rgb888, Format::Rgb555 },
    FormatPair { Format::Xrgb8888, Format::Rgb555 }, FormatPair { Format::Rgb888, Format::Rgb565 },
    FormatPair { Format::Xrgb8888, Format::Rgb565 }, FormatPair { Format::Xrgb8888, Format::Rgb888 },
    FormatPair { Format::Rgb888, Format::Xrgb8888 }, FormatPair { Format::Rgb888, Format::Index8 },
    FormatPair { Format::Xrgb8888, Format::Index8 }),
    [](const auto& row) { return name_of(row.param); });

TEST(Convert, RemapsBetweenPalettesByColour)
{
    // The same colours in reverse order: every index maps to 255 minus itself.
    px::Palette forward = px::default_palette(), reverse {};
    for (int i = 0; i < 256; ++i)
        forward.colors[i] = uint32_t(i) * 0x010203u & 0xFFFFFF;
    for (int i = 0; i < 256; ++i)
        reverse.colors[255 - i] = forward.colors[i];
    std::mt19937 rng(3);
    PixelMemory src(Format::Index8, 256, 1, rng, &forward), dst(Format::Index8, 256, 1, rng, &reverse);
    for (int x = 0; x < 256; ++x)
        px::write_pixel(src.canvas, x, 0, uint32_t(x));
    px::convert(dst.canvas, 0, 0, src.canvas, src.canvas.bounds());
    for (int x = 0; x < 256; ++x)
        ASSERT_EQ(px::read_pixel(dst.canvas, x, 0), uint32_t(255 - x)) << x;
}

TEST(Stretch, SamplesByTheDocumentedRule)
{
    struct Row { int from, to; std::vector<uint32_t> columns; };
    const Row rows[] = {
        { 3, 5, { 0, 0, 1, 1, 2 } },
        { 5, 3, { 0, 1, 3 } },
        { 2, 4, { 0, 0, 1, 1 } },
        { 4, 1, { 0 } },
        { 1, 3, { 0, 0, 0 } },
    };
    std::mt19937 rng(5);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.from) + " -> " + std::to_string(row.to));
        PixelMemory src(Format::Xrgb8888, row.from, row.from, rng), dst(Format::Xrgb8888, row.to, row.to, rng);
        for (int y = 0; y < row.from; ++y)
            for (int x = 0; x < row.from; ++x)
                px::write_pixel(src.canvas, x, y, uint32_t(y * 16 + x));
        px::stretch(dst.canvas, dst.canvas.bounds(), src.canvas, src.canvas.bounds(), nullptr);
        for (int y = 0; y < row.to; ++y)
            for (int x = 0; x < row.to; ++x)
                EXPECT_EQ(px::read_pixel(dst.canvas, x, y), row.columns[size_t(y)] * 16 + row.columns[size_t(x)]);
    }
}

TEST(KernelSets, FollowTheScalarSwitch)
{
    const px::KernelSet& held = px::kernels(Format::Rgb565);
    px::set_scalar_only(true);
    EXPECT_TRUE(px::scalar_only());
    for (Format f : test::all_formats) {
        EXPECT_EQ(px::kernels(f).fill, px::scalar_kernels(f).fill);
        EXPECT_EQ(px::kernels(f).stretch, px::scalar_kernels(f).stretch);
    }
    EXPECT_EQ(held.copy_keyed, px::scalar_kernels(Format::Rgb565).copy_keyed);
    px::set_scalar_only(false);
    EXPECT_FALSE(px::scalar_only());
    EXPECT_EQ(&held, &px::kernels(Format::Rgb565));
}

// The names W32_ISA takes: every set this processor runs by its own name, the fastest for an
// empty one. Other names are refused with the list of those it runs, and the set in use stays.
TEST(KernelSets, AreChosenByName)
{
    const px::Isa before = px::active_isa();
    std::string error;
    for (px::Isa isa : px::runnable_isas()) {
        SCOPED_TRACE(px::name_of(isa));
        ASSERT_TRUE(px::select_isa(px::name_of(isa), error)) << error;
        EXPECT_EQ(px::active_isa(), isa);
        EXPECT_EQ(px::kernels(Format::Rgb888).copy_keyed, px::kernels_for(isa, Format::Rgb888).copy_keyed);
    }
    for (const char* name : { "sse2", "AVX2", "avx2 ", "scalar,avx2", "emu", "\x1b" }) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(px::select_isa(name, error));
        EXPECT_NE(error.find("scalar"), std::string::npos) << error;
        EXPECT_EQ(error.find('\x1b'), std::string::npos) << error;
        EXPECT_EQ(px::active_isa(), px::runnable_isas().back());
    }
    ASSERT_TRUE(px::select_isa("", error));
    EXPECT_EQ(px::active_isa(), px::runnable_isas().front());
    ASSERT_TRUE(px::select_isa(px::name_of(before), error));
}

#if defined(PX_TEST_LIBHWY)
// The platform asks the processor itself which sets it runs; libhwy's own answer is the
// reference, and a set chosen that the processor lacks would fault on its first kernel.
TEST(KernelSets, RunWhatLibhwyFindsTheProcessorRuns)
{
    EXPECT_EQ(px::processor_targets(), hwy::SupportedTargets());
}
#endif

// Every kernel of every instruction set the processor runs against the scalar kernel, the
// oracle, on wider random cases, once with cached stores and once with streaming ones.
struct FastCase {
    px::Isa isa;
    Format dst, src;
};

std::string name_of(const FastCase& c)
{
    std::string name = std::string(px::name_of(c.isa)) + "_" + test::name_of(c.dst);
    return c.src == c.dst ? name : name + "_from_" + test::name_of(c.src);
}

// Every vector set this processor runs, compiled for it or not; none in a build without them.
std::vector<px::Isa> vector_isas()
{
    std::vector<px::Isa> isas = px::runnable_isas();
    isas.pop_back(); // the scalar set, the oracle itself
    return isas;
}

class FastKernels : public testing::TestWithParam<FastCase> {
protected:
    void SetUp() override { m_fast = px::kernels_for(GetParam().isa, GetParam().dst); }

    void TearDown() override
    {
        px::set_streaming_threshold(0);
        px::set_library_threshold(0);
    }

    // Runs `op` through the fast set and through the scalar set on copies of each case.
    template <typename Op>
    void check(RandomBlit::Shape shape, Op op)
    {
        const px::KernelSet& oracle = px::scalar_kernels(GetParam().dst);
        for (size_t threshold : { size_t(0), size_t(1) }) {
            px::set_streaming_threshold(threshold);
            SCOPED_TRACE(threshold ? "streaming" : "cached");
            for (uint32_t seed = 1; seed <= s_seeds; ++seed) {
                RandomBlit blit(seed, GetParam().dst, GetParam().src, shape, 200);
                PixelMemory expected = blit.destination();
                op(oracle, expected.canvas, blit.source_for(expected), blit);
                PixelMemory actual = blit.destination();
                op(m_fast, actual.canvas, blit.source_for(actual), blit);
                ASSERT_EQ(actual.diff(expected), "") << "seed " << seed << ": " << blit.describe();
            }
        }
    }

    px::KernelSet m_fast {};
};

TEST_P(FastKernels, FillMatchesScalar)
{
    check(RandomBlit::Shape::Stretch,
          [](const px::KernelSet& set, const Canvas& dst, const Canvas&, const RandomBlit& b) {
              set.fill(dst, b.d(), b.raw());
          });
}

TEST_P(FastKernels, CopyMatchesScalar)
{
    check(RandomBlit::Shape::SameSize,
          [](const px::KernelSet& set, const Canvas& dst, const Canvas& src, const RandomBlit& b) {
              set.copy(dst, b.d().left, b.d().top, src, b.s());
          });
}

TEST_P(FastKernels, KeyedCopyMatchesScalar)
{
    check(RandomBlit::Shape::SameSize,
          [](const px::KernelSet& set, const Canvas& dst, const Canvas& src, const RandomBlit& b) {
              set.copy_keyed(dst, b.d().left, b.d().top, src, b.s(), b.key());
          });
}

// Whole canvases whose rows lie back to back, which a keyed copy may take as one row: the
// random cases above, with padded pitches and parts of canvases, seldom have them. Widths
// whose steps end inside a row and starts at every phase of a vector.
TEST_P(FastKernels, KeyedCopyOfBackToBackRowsMatchesScalar)
{
    const Format f = GetParam().dst;
    const px::KernelSet& oracle = px::scalar_kernels(f);
    std::mt19937 rng(11);
    auto pick = [&](int low, int high) { return low + int(rng() % uint32_t(high - low + 1)); };
    auto unpadded = [&](int width, int height) {
        for (;;) {
            PixelMemory m(f, width, height, rng);
            if (m.canvas.pitch == ptrdiff_t(width) * px::bytes_per_pixel(f))
                return m;
        }
    };
    for (size_t threshold : { size_t(0), size_t(1) }) {
        px::set_streaming_threshold(threshold);
        for (int width : { 4, 20, 64, 84, 136, 200 }) {
            for (int height : { 1, 2, 5 }) {
                SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + (threshold ? ", streaming" : ""));
                PixelMemory src = unpadded(width, height);
                uint32_t key = rng();
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width;) {
                        bool keyed = pick(0, 1) == 0;
                        for (int end = std::min(width, x + pick(1, 70)); x < end; ++x)
                            if (keyed)
                                px::write_pixel(src.canvas, x, y, key);
                    }
                PixelMemory expected = unpadded(width, height);
                PixelMemory actual = expected;
                oracle.copy_keyed(expected.canvas, 0, 0, src.canvas, src.canvas.bounds(), key);
                m_fast.copy_keyed(actual.canvas, 0, 0, src.canvas, src.canvas.bounds(), key);
                ASSERT_EQ(actual.diff(expected), "");
            }
        }
    }
}

// Spans of one or two pixels, the random blits being keyed at every other pixel, from runs of
// the whole source; the cases in one canvas, which runs never serve, take the keyed copy.
TEST_P(FastKernels, SpanCopyMatchesScalar)
{
    check(RandomBlit::Shape::SameSize,
          [](const px::KernelSet& set, const Canvas& dst, const Canvas& src, const RandomBlit& b) {
              if (src.bits == dst.bits) {
                  set.copy_keyed(dst, b.d().left, b.d().top, src, b.s(), b.key());
                  return;
              }
              px::KeyedRuns runs;
              runs.build(src, b.key());
              set.copy_spans(dst, b.d().left, b.d().top, runs.packed(), b.s());
          });
}

TEST_P(FastKernels, StretchMatchesScalar)
{
    for (bool part : { false, true }) {
        for (bool keyed : { false, true }) {
            SCOPED_TRACE(std::string(part ? "part" : "whole") + (keyed ? ", keyed" : ", opaque"));
            check(RandomBlit::Shape::Stretch,
                  [&](const px::KernelSet& set, const Canvas& dst, const Canvas& src, const RandomBlit& b) {
                      uint32_t key = b.key();
                      if (part)
                          set.stretch_part(dst, around(b), b.d(), src, b.s(), keyed ? &key : nullptr);
                      else
                          set.stretch(dst, b.d(), src, b.s(), keyed ? &key : nullptr);
                  });
        }
    }
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FastKernels);
INSTANTIATE_TEST_SUITE_P(Sets, FastKernels, testing::ValuesIn([] {
    std::vector<FastCase> cases;
    for (px::Isa isa : vector_isas())
        for (Format f : test::all_formats)
            cases.push_back({ isa, f, f });
    return cases;
}()), [](const auto& row) { return name_of(row.param); });

class FastConvert : public FastKernels {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FastConvert);

TEST_P(FastConvert, MatchesScalar)
{
    check(RandomBlit::Shape::SameSize,
          [](const px::KernelSet& set, const Canvas& dst, const Canvas& src, const RandomBlit& b) {
              set.convert_from[int(src.format)](dst, b.d().left, b.d().top, src, b.s());
          });
}

INSTANTIATE_TEST_SUITE_P(Pairs, FastConvert, testing::ValuesIn([] {
    std::vector<FastCase> cases;
    for (px::Isa isa : vector_isas())
        for (FormatPair pair : all_pairs())
            cases.push_back({ isa, pair.dst, pair.src });
    return cases;
}()), [](const auto& row) { return name_of(row.param); });

// Long rows that lie back to back, as whole screens do, are filled and copied as one run,
// by the vector steps, streaming, or past a size by the C library.
TEST_P(FastKernels, WholeCanvasRunsMatchScalar)
{
    std::mt19937 rng(17);
    const px::KernelSet& oracle = px::scalar_kernels(GetParam().dst);
    struct Way {
        const char* name;
        size_t streaming, library;
    };
    for (const Way& way : { Way { "cached", 0, SIZE_MAX }, Way { "streaming", 1, SIZE_MAX }, Way { "by the library", 0, 1 } }) {
        px::set_streaming_threshold(way.streaming);
        px::set_library_threshold(way.library);
        for (int width : { 1, 31, 64, 333, 640 }) {
            for (uint32_t colour : { 0x12345678u, 0u, 0xA5A5A5A5u }) {
                SCOPED_TRACE(std::to_string(width) + " " + way.name + ", colour " + std::to_string(colour));
                PixelMemory start(GetParam().dst, width, 7, rng), src(GetParam().dst, width, 7, rng);
                start.canvas.pitch = px::aligned_pitch(width, GetParam().dst);
                src.canvas.pitch = start.canvas.pitch;
                Rect all = start.canvas.bounds();
                PixelMemory expected = start, actual = start;
                oracle.fill(expected.canvas, all, colour);
                m_fast.fill(actual.canvas, all, colour);
                EXPECT_EQ(actual.diff(expected), "");
                oracle.copy(expected.canvas, 0, 0, src.canvas, all);
                m_fast.copy(actual.canvas, 0, 0, src.canvas, all);
                EXPECT_EQ(actual.diff(expected), "");
            }
        }
    }
}

}

// Fills and copies past the size the nearer caches hold write by string stores and moves where
// the processor has fast ones: whole canvases as one run of several pieces, and rectangles row
// by row with rows of a few KiB, at odd starts and ends.
TEST_P(FastKernels, LargeFillsAndCopiesMatchScalar)
{
    std::mt19937 rng(29);
    const px::KernelSet& oracle = px::scalar_kernels(GetParam().dst);
    px::set_streaming_threshold(size_t(1) << 30);
    px::set_library_threshold(size_t(256) << 10);
    for (bool whole : { true, false }) {
        SCOPED_TRACE(whole ? "whole canvas" : "rectangle");
        const int width = whole ? 2048 : 2101;
        PixelMemory start(GetParam().dst, width, 131, rng), src(GetParam().dst, width, 131, rng);
        if (whole) {
            start.canvas.pitch = ptrdiff_t(width) * px::bytes_per_pixel(GetParam().dst);
            src.canvas.pitch = start.canvas.pitch;
        }
        Rect r = whole ? start.canvas.bounds() : Rect { 3, 1, 2099, 130 };
        PixelMemory expected = start, actual = start;
        oracle.fill(expected.canvas, r, 0x12345678);
        m_fast.fill(actual.canvas, r, 0x12345678);
        EXPECT_EQ(actual.diff(expected), "");
        oracle.copy(expected.canvas, whole ? 0 : 1, 0, src.canvas, r);
        m_fast.copy(actual.canvas, whole ? 0 : 1, 0, src.canvas, r);
        EXPECT_EQ(actual.diff(expected), "");
    }
}

// One row of every length up to a few vectors of the widest set, at every start within a
// vector: the first and last vector of a row are stored unaligned over the aligned steps,
// and a three-byte fill meets them at every phase of its pattern.
TEST_P(FastKernels, RowsOfEveryLengthAndStartMatchScalar)
{
    const Format format = GetParam().dst;
    const int bpp = px::bytes_per_pixel(format);
    const px::KernelSet& oracle = px::scalar_kernels(format);
    // A 64-byte guard, a row of up to four 64-byte vectors starting anywhere in a fifth, a guard.
    struct Memory {
        alignas(64) uint8_t bytes[64 + 5 * 64 + 64];
    };
    std::mt19937 rng(23);
    Memory source, noise, expected, actual;
    for (uint8_t& b : source.bytes)
        b = uint8_t(rng());
    for (size_t threshold : { size_t(0), size_t(1) }) {
        px::set_streaming_threshold(threshold);
        for (int width = 1; width * bpp <= 4 * 64; ++width) {
            for (size_t start = 0; start < 64; ++start) {
                SCOPED_TRACE(std::to_string(width) + " pixels at byte " + std::to_string(start)
                             + (threshold ? ", streaming" : ", cached"));
                for (uint8_t& b : noise.bytes)
                    b = uint8_t(rng());
                auto row = [&](Memory& memory, size_t at) {
                    Canvas c;
                    c.bits = memory.bytes + 64 + at;
                    c.pitch = ptrdiff_t(width) * bpp;
                    c.width = width;
                    c.height = 1;
                    c.format = format;
                    return c;
                };
                auto same = [&] { return std::equal(std::begin(actual.bytes), std::end(actual.bytes), expected.bytes); };
                const Rect all { 0, 0, width, 1 };
                expected = actual = noise;
                oracle.fill(row(expected, start), all, 0x00C0FFEE);
                m_fast.fill(row(actual, start), all, 0x00C0FFEE);
                ASSERT_TRUE(same()) << "fill";
                const Canvas from = row(source, (start * 7 + 3) % 64);
                oracle.copy(row(expected, start), 0, 0, from, all);
                m_fast.copy(row(actual, start), 0, 0, from, all);
                ASSERT_TRUE(same()) << "copy";
            }
        }
    }
}
