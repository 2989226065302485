// Screenshots as PNG files: what the emulated screen shows, in plain 8-bit RGB, so a
// picture taken in any display mode compares with one taken in any other.
#pragma once

#include "pixels/canvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// Writes the canvas at exactly its size as 8-bit RGB. 8-bit pixels go through the canvas's
// palette (the default one when it has none), 16-bit channels are widened by repeating their
// top bits, and the unused byte of 32-bit pixels is ignored. The file is written whole or not
// at all: on failure nothing is left at path, and *error (when given) says why.
bool write_png(const char* path, const px::Canvas& canvas, std::string* error);

// Reads any PNG back as 0x00RRGGBB per pixel, rows from the top; alpha is dropped and other
// depths and colour types are converted. On failure width, height and rgb are left empty.
bool read_png(const char* path, int& width, int& height, std::vector<uint32_t>& rgb, std::string* error);

}
