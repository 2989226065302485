// Screenshots in the browser build, which has no libpng: the same 8-bit RGB pictures, their
// image data in stored (uncompressed) deflate blocks. Files go to the page's memory file
// system, from where page.js hands them out.
#include "host/png_writer.h"

#include "host/png_pixels.h"

#include "pixels/kernels.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace host {

namespace {

// Works a byte at a time through a table. Passing an earlier result as `crc` continues it over
// more data, since the complement at the end is undone at the start of the next call.
uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0)
{
    static const auto table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Most significant byte first, the order that PNG fields and the zlib checksum both need.
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

void chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data)
{
    put32(out, uint32_t(data.size()));
    // The checksum covers the type and the data but not the length, so its start is noted after
    // the length is written.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc32(out.data() + start, out.size() - start));
}

}

bool write_png(const char* path, const px::Canvas& canvas, std::string* error)
{
    // Each row: filter type 0, then the pixels as R, G, B.
    std::vector<uint8_t> raw;
    if (!png_rgb_rows(path, canvas, 1, raw, error))
        return false;

    std::vector<uint8_t> deflated { 0x78, 0x01 };
    const size_t block = 65535;
    // `at == 0` gives even empty data one block, as the stream needs a final one. 70000 bytes make
    // a block of 65535 and then one of 4465, marked final with 1.
    for (size_t at = 0; at < raw.size() || at == 0; at += block) {
        size_t size = std::min(block, raw.size() - at);
        deflated.push_back(at + size >= raw.size() ? 1 : 0);
        deflated.push_back(uint8_t(size));
        deflated.push_back(uint8_t(size >> 8));
        deflated.push_back(uint8_t(~size));
        deflated.push_back(uint8_t(~size >> 8));
        deflated.insert(deflated.end(), raw.begin() + ptrdiff_t(at), raw.begin() + ptrdiff_t(at + size));
    }
    // Adler-32 of the uncompressed rows: b adds up the values a takes after each byte, so a single
    // byte 1 gives a = 2 and b = 2.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32(deflated, b << 16 | a);

    std::vector<uint8_t> header;
    put32(header, uint32_t(canvas.width));
    put32(header, uint32_t(canvas.height));
    header.insert(header.end(), { 8, 2, 0, 0, 0 }); // 8 bits, RGB, deflate, no filter choice, not interlaced
    std::vector<uint8_t> png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", deflated);
    chunk(png, "IEND", {});

    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return png_failure(error, "cannot create " + std::string(path));
    bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // fclose stands first in the test so that the file is closed even after a short write; it can
    // itself fail while flushing buffered data.
    if (std::fclose(file) != 0 || !written) {
        std::remove(path);
        return png_failure(error, "cannot write " + std::string(path));
    }
    return true;
}

bool read_png(const char* path, int& width, int& height, std::vector<uint32_t>& rgb, std::string* error)
{
    // The outputs are reset, so the caller finds no earlier picture in them after the failure.
    width = 0;
    height = 0;
    rgb.clear();
    return png_failure(error, "cannot read " + std::string(path ? path : "") + ": the browser build reads no PNG");
}

}
