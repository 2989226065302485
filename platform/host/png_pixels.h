// What both PNG writers share (libpng natively, stored deflate blocks in the browser): the
// checks a screenshot passes before it is written and its pixels as 8-bit R, G, B rows.
#pragma once

#include "pixels/canvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// Larger pictures than this are no screenshot and would only exhaust memory.
constexpr uint32_t max_png_side = 1 << 15;

// Sets *error (when given) and answers false.
bool png_failure(std::string* error, std::string message);

// The canvas's pixels as rows of R, G, B bytes, each row led by `row_lead` zero bytes (the
// filter byte PNG's own rows start with, or none for libpng), after checking that the canvas
// can be written to path. False with *error set when it cannot.
bool png_rgb_rows(const char* path, const px::Canvas& canvas, size_t row_lead, std::vector<uint8_t>& rows,
                  std::string* error);

}
