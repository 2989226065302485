/*
 * Moves pixels between canvases, PNG files and plain RGB through libpng's simplified API. Writing
 * packs the canvas first and then encodes it inside the callback of replace_file. Reading takes
 * the header first and the pixels second, so the size is checked before the pixel buffer is
 * allocated.
 */
#include "host/png_writer.h"

#include "host/png_pixels.h"
#include "host/replace_file.h"
#include "pixels/kernels.h"

#include <png.h>

#include <cstdio>

namespace host {

namespace {

// The sides alone do not bound the area: 32768 x 32768 passes max_png_side but has 2^30 pixels,
// sixteen times this limit.
constexpr uint64_t max_pixels = uint64_t(1) << 26;

}

bool write_png(const char* path, const px::Canvas& canvas, std::string* error)
{
    std::vector<uint8_t> rgb;
    // This also refuses a null path, which the std::string made from it below relies on.
    if (!png_rgb_rows(path, canvas, 0, rgb, error))
        return false;

    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(canvas.width);
    image.height = uint32_t(canvas.height);
    image.format = PNG_FORMAT_RGB;

    // Written beside the target and renamed into place, so a reader never sees half a file.
    std::string target = path;
    return replace_file(target, [&](FILE* file, std::string* reason) {
        bool written = png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr) != 0;
        if (!written)
            *reason = "cannot write " + target + ": " + image.message;
        png_image_free(&image);
        return written;
    }, error);
}

bool read_png(const char* path, int& width, int& height, std::vector<uint32_t>& rgb, std::string* error)
{
    width = 0;
    height = 0;
    rgb.clear();
    if (!path || !*path)
        return png_failure(error, "no file name for the PNG");

    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path))
        return png_failure(error, "cannot read " + std::string(path) + ": " + image.message);
    if (image.width == 0 || image.height == 0 || image.width > max_png_side || image.height > max_png_side
        || uint64_t(image.width) * image.height > max_pixels) {
        // Once the header has been read, image owns libpng's read state, so each later exit has to
        // free it.
        png_image_free(&image);
        return png_failure(error, "PNG " + std::string(path) + " is too large");
    }
    // The format must be set before PNG_IMAGE_SIZE, which derives the buffer size from it.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    // Black behind transparent pixels, so a picture with alpha still reads the same each time.
    png_color black {};
    if (!png_image_finish_read(&image, &black, bytes.data(), 0, nullptr)) {
        std::string message = image.message;
        png_image_free(&image);
        return png_failure(error, "cannot read " + std::string(path) + ": " + message);
    }
    width = int(image.width);
    height = int(image.height);
    rgb.resize(size_t(width) * size_t(height));
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint32_t(bytes[i * 3]) << 16 | uint32_t(bytes[i * 3 + 1]) << 8 | bytes[i * 3 + 2];
    png_image_free(&image);
    return true;
}

}
