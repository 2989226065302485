/*
 * Writes a canvas as a PNG file and reads one back as packed pixels, both through libpng's
 * simplified API. The library is opened at run time and its calls are looked up once, so both
 * directions first ask for that table and give up when there is none. Writing turns the canvas
 * into RGB rows and encodes them inside the callback given to replace_file.
 */
#include "host/png_writer.h"

#include "host/png_pixels.h"
#include "host/replace_file.h"
#include "pixels/kernels.h"
#include "runtime/shared_library.h"

#include <png.h>

#include <cstdio>

namespace host {

namespace {

// Limits the area as well as the sides: 32768 x 32768 passes the side check but is 2^30 pixels,
// sixteen times this.
constexpr uint64_t max_pixels = uint64_t(1) << 26;

// libpng opens with the first picture written or read: most runs take none.
struct PngCalls {
    decltype(&::png_image_write_to_stdio) png_image_write_to_stdio;
    decltype(&::png_image_begin_read_from_file) png_image_begin_read_from_file;
    decltype(&::png_image_finish_read) png_image_finish_read;
    decltype(&::png_image_free) png_image_free;
};

// The calls, or null with *error (when given) saying why there are none.
const PngCalls* libpng(std::string* error)
{
    // Static like the table, because the lookup runs once: later calls report the same reason
    // without trying again.
    static std::string s_error;
    static const PngCalls* s_calls = []() -> const PngCalls* {
        static PngCalls calls {};
        void* lib = rt::open_shared_library(W32_PNG_SONAME, s_error);
        // One missing call rejects the whole table, so users of it need not test single pointers.
        bool found = rt::resolve(lib, "png_image_write_to_stdio", calls.png_image_write_to_stdio, s_error)
            && rt::resolve(lib, "png_image_begin_read_from_file", calls.png_image_begin_read_from_file, s_error)
            && rt::resolve(lib, "png_image_finish_read", calls.png_image_finish_read, s_error)
            && rt::resolve(lib, "png_image_free", calls.png_image_free, s_error);
        return found ? &calls : nullptr;
    }();
    if (!s_calls)
        png_failure(error, "no PNG can be written or read: " + s_error);
    return s_calls;
}

}

bool write_png(const char* path, const px::Canvas& canvas, std::string* error)
{
    std::vector<uint8_t> rgb;
    const PngCalls* png = libpng(error);
    if (!png || !png_rgb_rows(path, canvas, 0, rgb, error))
        return false;

    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(canvas.width);
    image.height = uint32_t(canvas.height);
    image.format = PNG_FORMAT_RGB;

    // Written beside the target and renamed into place, so a reader never sees half a file.
    std::string target = path;
    return replace_file(target, [&](FILE* file, std::string* reason) {
        bool written = png->png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr) != 0;
        if (!written)
            *reason = "cannot write " + target + ": " + image.message;
        png->png_image_free(&image);
        return written;
    }, error);
}

bool read_png(const char* path, int& width, int& height, std::vector<uint32_t>& rgb, std::string* error)
{
    // Cleared before the first check, so each failure return leaves the outputs empty.
    width = 0;
    height = 0;
    rgb.clear();
    if (!path || !*path)
        return png_failure(error, "no file name for the PNG");
    const PngCalls* png = libpng(error);
    if (!png)
        return false;

    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png->png_image_begin_read_from_file(&image, path))
        return png_failure(error, "cannot read " + std::string(path) + ": " + image.message);
    // The size is known before any pixel is decoded, so an oversized picture is refused before its
    // buffer is allocated.
    if (image.width == 0 || image.height == 0 || image.width > max_png_side || image.height > max_png_side
        || uint64_t(image.width) * image.height > max_pixels) {
        png->png_image_free(&image);
        return png_failure(error, "PNG " + std::string(path) + " is too large");
    }
    // Set after the header is read, which fills in the file's own format. It makes libpng convert
    // to RGB, and PNG_IMAGE_SIZE below depends on it.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    // Black behind transparent pixels, so a picture with alpha still reads the same each time.
    png_color black {};
    if (!png->png_image_finish_read(&image, &black, bytes.data(), 0, nullptr)) {
        std::string message = image.message;
        png->png_image_free(&image);
        return png_failure(error, "cannot read " + std::string(path) + ": " + message);
    }
    width = int(image.width);
    height = int(image.height);
    rgb.resize(size_t(width) * size_t(height));
    // Bytes 0x12, 0x34, 0x56 become 0x00123456.
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint32_t(bytes[i * 3]) << 16 | uint32_t(bytes[i * 3 + 1]) << 8 | bytes[i * 3 + 2];
    png->png_image_free(&image);
    return true;
}

}
