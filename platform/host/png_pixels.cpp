/*
 * Turns a checked canvas into one packed buffer of R, G, B bytes, with each refusal worded for the
 * user through a single helper.
 */
#include "host/png_pixels.h"

#include "pixels/kernels.h"

namespace host {

bool png_failure(std::string* error, std::string message)
{
    if (error)
        *error = std::move(message);
    return false;
}

bool png_rgb_rows(const char* path, const px::Canvas& canvas, size_t row_lead, std::vector<uint8_t>& rows,
                  std::string* error)
{
    if (!path || !*path)
        return png_failure(error, "no file name for the PNG");
    if (!canvas.bits || canvas.width <= 0 || canvas.height <= 0
        || uint32_t(canvas.width) > max_png_side || uint32_t(canvas.height) > max_png_side)
        return png_failure(error, "cannot write an empty or oversized canvas to " + std::string(path));
    // A negative pitch fails this test too, so bottom-up canvases are refused here.
    if (canvas.pitch < ptrdiff_t(canvas.width) * px::bytes_per_pixel(canvas.format))
        return png_failure(error, "canvas rows are shorter than its width, not written to " + std::string(path));

    rows.assign((row_lead + size_t(canvas.width) * 3) * size_t(canvas.height), 0);
    uint8_t* out = rows.data();
    for (int y = 0; y < canvas.height; ++y) {
        out += row_lead;
        for (int x = 0; x < canvas.width; ++x) {
            // A COLORREF keeps red in its low byte, so the bytes go out lowest first: 0x00332211
            // is stored as 11 22 33.
            uint32_t colorref = px::to_colorref(canvas.format, canvas.palette, px::read_pixel(canvas, x, y));
            *out++ = uint8_t(colorref);
            *out++ = uint8_t(colorref >> 8);
            *out++ = uint8_t(colorref >> 16);
        }
    }
    return true;
}

}
