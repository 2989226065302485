// The kernel tables. Each format's set is filled once; set_scalar_only rewrites the tables in
// place, so callers that hold a reference switch with them.
#include "pixels/blit_common.h"
#include "pixels/isa.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace px {

namespace {

std::string unknown_isa(const std::string& name)
{
    std::string known;
    for (Isa isa : runnable_isas())
        known += (known.empty() ? "" : ", ") + name_of(isa);
    std::string shown = name.size() > 32 ? name.substr(0, 32) + "..." : name;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return "'" + shown + "' is not an instruction set this processor runs; expected one of " + known;
}

constexpr std::array<Format, 5> s_formats = {
    Format::Index8, Format::Rgb555, Format::Rgb565, Format::Rgb888, Format::Xrgb8888,
};

bool s_scalar_only = false;

// The set W32_ISA names, or the fastest; read once, on the first use of a kernel table.
Isa& chosen_isa()
{
    static Isa s_isa = [] {
        std::vector<Isa> isas = runnable_isas();
        Isa isa = isas.front();
        const char* name = std::getenv("W32_ISA");
        std::string error;
        if (name && *name) {
            bool found = false;
            for (Isa candidate : isas)
                if (name_of(candidate) == name) {
                    isa = candidate;
                    found = true;
                }
            if (!found) {
                // A benchmark or test run that asked for a set must not quietly time or check
                // another one.
                std::fprintf(stderr, "w32: W32_ISA: %s\n", unknown_isa(name).c_str());
                std::exit(2);
            }
        }
        return isa;
    }();
    return s_isa;
}

KernelSet make_scalar_set(Format f)
{
    KernelSet set = scalar_blits(f);
    for (Format src : s_formats)
        set.convert_from[int(src)] = scalar_converter(f, src);
    return set;
}


// The size of a core's data cache of this level, or with level 0 of the last level, the
// largest; 0 where it cannot be told. The kernel's own description comes first: the C library
// may report the sum over every cache of a many-cached package, where a core only ever fills
// its own.
size_t cache_size(int level)
{
    // What a file of the kernel's description holds, scanned; -1 when there is no such file.
    auto scan = [](const std::string& path, const char* format, auto*... values) {
        FILE* file = std::fopen(path.c_str(), "r");
        if (!file)
            return -1;
        int read = std::fscanf(file, format, values...);
        std::fclose(file);
        return read;
    };
    size_t largest = 0;
    for (int index = 0; index < 8; ++index) {
        std::string dir = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/";
        unsigned long value = 0;
        char unit = 0;
        int read = scan(dir + "size", "%lu%c", &value, &unit);
        if (read < 0)
            break;
        if (read < 1)
            continue;
        size_t bytes = unit == 'K' ? value << 10 : unit == 'M' ? value << 20 : value;
        if (level) {
            int its_level = 0;
            char type[16] = {};
            if (scan(dir + "level", "%d", &its_level) != 1 || its_level != level
                || (scan(dir + "type", "%15s", type) == 1 && std::strcmp(type, "Instruction") == 0))
                continue;
        }
        largest = bytes > largest ? bytes : largest;
    }
    if (largest)
        return largest;
#ifdef _SC_LEVEL3_CACHE_SIZE
    long cache = level == 2 ? sysconf(_SC_LEVEL2_CACHE_SIZE) : sysconf(_SC_LEVEL3_CACHE_SIZE);
    if (cache <= 0 && level == 0)
        cache = sysconf(_SC_LEVEL2_CACHE_SIZE);
    if (cache > 0)
        return size_t(cache);
#endif
    return 0;
}

size_t default_streaming_threshold()
{
    size_t cache = cache_size(0);
    // A frame's working set is about twice its largest buffer (the back buffer and the
    // surface it is presented on), and the cache also holds the program, the sprites and, on
    // a shared machine, other people's work: buffers above a quarter of it stream.
    return (cache ? cache : size_t(8) << 20) / 4;
}

size_t s_streaming_threshold = 0;

size_t default_library_threshold()
{
    // Past about half of a core's own cache, the C library's string instructions, which move
    // whole lines at a time on processors that have them, beat vector steps; below it the
    // vector steps win. Without a second-level cache to go by, never.
    size_t cache = cache_size(2);
    return cache ? cache / 2 : SIZE_MAX;
}

size_t s_library_threshold = 0;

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
        table[size_t(f)] = s_scalar_only ? scalar_table()[size_t(f)] : kernels_for(chosen_isa(), f);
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

std::string name_of(Isa isa)
{
    if (isa == scalar_isa)
        return "scalar";
    std::string name = simd_name(isa.target);
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

std::vector<Isa> runnable_isas()
{
    std::vector<Isa> isas = simd_isas();
    isas.push_back(scalar_isa);
    return isas;
}

KernelSet kernels_for(Isa isa, Format f)
{
    KernelSet set = make_scalar_set(f);
    if (!(isa == scalar_isa))
        add_simd_kernels(isa, set, f);
    return set;
}

Isa active_isa()
{
    return chosen_isa();
}

bool select_isa(const std::string& name, std::string& error)
{
    std::vector<Isa> isas = runnable_isas();
    Isa isa = isas.front();
    if (!name.empty()) {
        auto found = std::find_if(isas.begin(), isas.end(), [&](Isa i) { return name_of(i) == name; });
        if (found == isas.end()) {
            error = unknown_isa(name);
            return false;
        }
        isa = *found;
    }
    chosen_isa() = isa;
    fill_active(active_table());
    return true;
}

void set_streaming_threshold(size_t bytes)
{
    s_streaming_threshold = bytes ? bytes : default_streaming_threshold();
}

static size_t library_threshold()
{
    if (!s_library_threshold)
        s_library_threshold = default_library_threshold();
    return s_library_threshold;
}

size_t streaming_threshold()
{
    // The library's threshold is read with this one, which every fill and copy asks for
    // first: a kernel that takes neither path must not leave reading the caches' description
    // (and allocating for it) to a later frame.
    library_threshold();
    if (!s_streaming_threshold)
        s_streaming_threshold = default_streaming_threshold();
    return s_streaming_threshold;
}

namespace {
size_t s_whole_write = 0;
}

WholeWrite::WholeWrite(size_t bytes) : m_outer(s_whole_write) { s_whole_write = bytes; }
WholeWrite::~WholeWrite() { s_whole_write = m_outer; }

void set_library_threshold(size_t bytes)
{
    s_library_threshold = bytes ? bytes : default_library_threshold();
}

bool detail::by_library(size_t bytes) { return bytes >= library_threshold(); }

bool detail::streaming(size_t bytes_written, bool reads)
{
    size_t bytes = bytes_written > s_whole_write ? bytes_written : s_whole_write;
    return (reads ? 2 * bytes : bytes) > streaming_threshold();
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
