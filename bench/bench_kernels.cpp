// Every pixel kernel of every instruction set the processor runs (only the scalar one and the
// one W32_ISA names, when it is set), at 1920x1080 and 640x480 in each format, with the bytes
// it reads and writes per second. Names read kernel/instruction set/format/size; conversions
// name their source format as well.
#include "pixels/isa.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using px::Format;

// Each entry serves as a destination format and, in the conversions, as a source too, so a new
// entry adds one set of fills, copies and stretches and a conversion to and from each of the
// others.
constexpr Format s_formats[] = {
    Format::Index8, Format::Rgb555, Format::Rgb565, Format::Rgb888, Format::Xrgb8888,
};

const char* name_of(Format f)
{
    switch (f) {
    case Format::Index8: return "8";
    case Format::Rgb555: return "555";
    case Format::Rgb565: return "565";
    case Format::Rgb888: return "888";
    case Format::Xrgb8888: return "8888";
    }
    return "?";
}

// Pixel memory as the platform lays it out: rows at the aligned pitch, the first on a
// 64-byte boundary, filled with a picture that is about half key colour in runs, as a
// sprite is.
struct Buffer {
    // Memory from aligned_alloc has to go back through free, so the pointer carries it as its
    // deleter. canvas.bits points into this block and is valid only as long as the Buffer lives.
    std::unique_ptr<uint8_t, decltype(&std::free)> memory { nullptr, &std::free };
    px::Canvas canvas;

    // The random draws depend on the seed and the size but not on the format, so with one seed and
    // size every instruction set works on the same picture and the same run lengths.
    Buffer(Format f, int width, int height, uint32_t seed)
    {
        canvas.format = f;
        canvas.width = width;
        canvas.height = height;
        canvas.pitch = px::aligned_pitch(width, f);
        // aligned_alloc wants a size that is a multiple of the alignment, so the byte count is
        // rounded up: 1000 bytes become 1063 / 64 = 16 blocks, which is 1024.
        size_t bytes = (size_t(canvas.pitch) * size_t(height) + 63) / 64 * 64;
        memory.reset(static_cast<uint8_t*>(std::aligned_alloc(64, bytes)));
        canvas.bits = memory.get();
        std::mt19937 rng(seed);
        for (int y = 0; y < height; ++y) {
            int x = 0;
            while (x < width) {
                // A run is 1 to 40 pixels long and is cut at the end of the row, so the next row
                // starts with a fresh draw.
                int run = 1 + int(rng() % 40);
                bool key = rng() % 2;
                // The mask keeps each byte at 0x7F or less and the loop adds at most 39, so the
                // largest value is 0x7F7FA6. No byte reaches 0xFF, which keeps picture pixels
                // apart from the all-ones key even when only the low 8 or 16 bits are kept.
                uint32_t value = rng() & 0x7F7F7F;
                for (int i = 0; i < run && x < width; ++i, ++x)
                    px::write_pixel(canvas, x, y, key ? s_key : value + uint32_t(i));
            }
        }
    }

    static constexpr uint32_t s_key = 0xFFFFFFFF;
};

struct Size {
    int width, height;
};

constexpr Size s_sizes[] = { { 1920, 1080 }, { 640, 480 } };

std::string name(const char* kernel, px::Isa isa, const std::string& format, Size size)
{
    return std::string(kernel) + "/" + px::name_of(isa) + "/" + format + "/"
        + std::to_string(size.width) + "x" + std::to_string(size.height);
}

void register_all()
{
    std::vector<px::Isa> isas = px::runnable_isas();
    const char* chosen = std::getenv("W32_ISA");
    // An empty W32_ISA counts as unset. The rotation in the other branch brings the last entry to
    // the front, {a, b, scalar} becoming {scalar, a, b}, so it relies on a list that is not empty
    // and ends with the scalar set.
    if (chosen && *chosen)
        isas = { px::scalar_isa, px::active_isa() };
    else
        std::rotate(isas.begin(), isas.end() - 1, isas.end()); // the scalar set first

    for (Size size : s_sizes) {
        for (Format f : s_formats) {
            // Pixel bytes only, without the padding of the pitch: 1920 x 1080 at two bytes a pixel
            // is 4,147,200.
            size_t frame_bytes = size_t(size.width) * size_t(size.height) * size_t(px::bytes_per_pixel(f));
            for (px::Isa isa : isas) {
                px::KernelSet set = px::kernels_for(isa, f);
                // The lambdas capture by value because they run from main, long after these loop
                // variables are gone.
                benchmark::RegisterBenchmark(name("fill", isa, name_of(f), size).c_str(),
                    [=](benchmark::State& state) {
                        // Made before the timing loop starts, so allocating and filling the
                        // picture is not measured, and the memory is held only while this
                        // benchmark runs.
                        Buffer dst(f, size.width, size.height, 1);
                        for (auto _ : state) {
                            set.fill(dst.canvas, dst.canvas.bounds(), 0x00102030);
                            benchmark::ClobberMemory();
                        }
                        state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame_bytes));
                    });
                benchmark::RegisterBenchmark(name("copy", isa, name_of(f), size).c_str(),
                    [=](benchmark::State& state) {
                        Buffer dst(f, size.width, size.height, 1), src(f, size.width, size.height, 2);
                        for (auto _ : state) {
                            set.copy(dst.canvas, 0, 0, src.canvas, src.canvas.bounds());
                            benchmark::ClobberMemory();
                        }
                        // A copy reads one frame and writes one, hence twice the bytes of a fill.
                        state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(2 * frame_bytes));
                    });
                benchmark::RegisterBenchmark(name("copy_keyed", isa, name_of(f), size).c_str(),
                    [=](benchmark::State& state) {
                        Buffer dst(f, size.width, size.height, 1), src(f, size.width, size.height, 2);
                        for (auto _ : state) {
                            set.copy_keyed(dst.canvas, 0, 0, src.canvas, src.canvas.bounds(), Buffer::s_key);
                            benchmark::ClobberMemory();
                        }
                        // Counted as a full read and a full write, however many pixels the key
                        // leaves out, so the figure compares directly with the plain copy.
                        state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(2 * frame_bytes));
                    });
                for (bool keyed : { false, true }) {
                    // Twice the size of a source of half the width and height.
                    benchmark::RegisterBenchmark(
                        name(keyed ? "stretch_keyed" : "stretch", isa, name_of(f), size).c_str(),
                        [=](benchmark::State& state) {
                            Buffer dst(f, size.width, size.height, 1), src(f, size.width / 2, size.height / 2, 2);
                            // stretch takes its key by pointer, null meaning none, so the constant
                            // needs a local variable with an address.
                            uint32_t key = Buffer::s_key;
                            for (auto _ : state) {
                                set.stretch(dst.canvas, dst.canvas.bounds(), src.canvas, src.canvas.bounds(),
                                            keyed ? &key : nullptr);
                                benchmark::ClobberMemory();
                            }
                            // Only the bytes of the destination count here; the source, a quarter
                            // of the pixels (960x540 for 1920x1080), is left out.
                            state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame_bytes));
                        });
                }
                for (Format s : s_formats) {
                    if (s == f)
                        continue;
                    size_t src_bytes = size_t(size.width) * size_t(size.height) * size_t(px::bytes_per_pixel(s));
                    std::string formats = std::string(name_of(s)) + "_to_" + name_of(f);
                    benchmark::RegisterBenchmark(name("convert", isa, formats, size).c_str(),
                        [=](benchmark::State& state) {
                            Buffer dst(f, size.width, size.height, 1), src(s, size.width, size.height, 2);
                            for (auto _ : state) {
                                // The set belongs to the destination format and its table is
                                // indexed by the source format's enum value, not by its place in
                                // s_formats.
                                set.convert_from[int(s)](dst.canvas, 0, 0, src.canvas, src.canvas.bounds());
                                benchmark::ClobberMemory();
                            }
                            // Source and destination pixels differ in size, so both are added: 888
                            // to 565 at 640x480 is 921,600 + 614,400 = 1,536,000 bytes.
                            state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame_bytes + src_bytes));
                        });
                }
            }
        }
    }
}

}

int main(int argc, char** argv)
{
    // Registration has to come before RunSpecifiedBenchmarks, which runs only what is registered
    // by then.
    register_all();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
