// Screenshots of any picture in every pixel format, written by the PNG writer and read back
// with libpng's own reader: the file must be an 8-bit RGB PNG of exactly the canvas's size
// whose pixels are the canvas's colours (8-bit pixels through the canvas's palette or the
// default one, 16-bit channels widened by repeating their top bits, the fourth byte of
// 32-bit pixels ignored). A path that cannot be written gives false, a reason and no file.
#include "host/png_writer.h"
#include "pixels/kernels.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr px::Format k_formats[] = { px::Format::Index8, px::Format::Rgb555, px::Format::Rgb565, px::Format::Rgb888,
                                     px::Format::Xrgb8888 };

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "png_fuzz: %s\n", what);
    __builtin_trap();
}

std::string scratch(const char* name)
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/png_fuzz." + std::to_string(getpid()) + name;
}

// A channel of `bits` bits as 8 bits, its top bits repeated below it.
uint32_t widen(uint32_t value, uint32_t mask)
{
    int shift = __builtin_ctz(mask), bits = __builtin_popcount(mask);
    uint32_t channel = (value & mask) >> shift;
    uint32_t wide = channel << (8 - bits);
    for (int filled = bits; filled < 8; filled += bits)
        wide |= channel << (8 - bits) >> filled;
    return wide & 0xFF;
}

uint32_t expected_rgb(const px::Canvas& canvas, int x, int y)
{
    uint32_t raw = px::read_pixel(canvas, x, y);
    if (canvas.format == px::Format::Index8)
        return (canvas.palette ? *canvas.palette : px::default_palette()).colors[raw & 0xFF] & 0xFFFFFF;
    px::Masks masks = px::masks_of(canvas.format);
    return widen(raw, masks.red) << 16 | widen(raw, masks.green) << 8 | widen(raw, masks.blue);
}

// The file as libpng reads it: rows of RGB bytes, or false when it is not an 8-bit RGB PNG.
bool read_back(const std::string& path, int& width, int& height, std::vector<std::vector<uint8_t>>& rows)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        width = int(png_get_image_width(png, info));
        height = int(png_get_image_height(png, info));
        ok = png_get_bit_depth(png, info) == 8 && png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB &&
             png_get_interlace_type(png, info) == PNG_INTERLACE_NONE;
        png_bytepp data = png_get_rows(png, info);
        rows.clear();
        for (int y = 0; ok && y < height; ++y)
            rows.emplace_back(data[y], data[y] + 3 * size_t(width));
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    std::fclose(file);
    return ok;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    px::Format format = k_formats[input.ConsumeIntegralInRange(0, 4)];
    int width = input.ConsumeIntegralInRange(1, 128), height = input.ConsumeIntegralInRange(1, 128);
    ptrdiff_t row_bytes = width * px::bytes_per_pixel(format);
    ptrdiff_t pitch = (row_bytes + 3) / 4 * 4 + 4 * input.ConsumeIntegralInRange(0, 3);
    px::Palette palette;
    bool own_palette = format == px::Format::Index8 && input.ConsumeBool();
    for (uint32_t& colour : palette.colors)
        colour = own_palette ? input.ConsumeIntegral<uint32_t>() : 0;
    std::vector<uint8_t> bytes = input.ConsumeRemainingBytes<uint8_t>();
    std::vector<uint8_t> pixels(size_t(pitch) * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = bytes.empty() ? uint8_t(i * 37) : bytes[i % bytes.size()];
    px::Canvas canvas { pixels.data(), pitch, width, height, format, own_palette ? &palette : nullptr };

    std::string path = scratch(".png"), error;
    if (!host::write_png(path.c_str(), canvas, &error))
        fail(("write_png failed: " + error).c_str());
    int got_width = 0, got_height = 0;
    std::vector<std::vector<uint8_t>> rows;
    bool read = read_back(path, got_width, got_height, rows);
    unlink(path.c_str());
    if (!read)
        fail("libpng does not read the file as an 8-bit RGB PNG");
    if (got_width != width || got_height != height)
        fail("the PNG has another size than the canvas");
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rows[y][3 * size_t(x)];
            uint32_t got = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2], wanted = expected_rgb(canvas, x, y);
            if (got != wanted) {
                std::fprintf(stderr, "pixel (%d,%d) of format %d is %06x in the PNG, %06x on the canvas\n", x, y,
                             int(format), unsigned(got), unsigned(wanted));
                fail("the PNG shows another colour");
            }
        }

    std::string nowhere = scratch(".missing/shot.png");
    error.clear();
    if (host::write_png(nowhere.c_str(), canvas, &error) || error.empty() || access(nowhere.c_str(), F_OK) == 0)
        fail("a picture in a missing folder was not refused with a reason");
    return 0;
}
