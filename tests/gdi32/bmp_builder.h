// Writes small BMP files in memory, field by field, so a test states the file it means and
// can set any field to a hostile value. Every member has a default, so a case names only
// what it is about (designated initializers, in declaration order).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test {

struct BmpFile {
    // BITMAPFILEHEADER
    std::string signature = "BM";            // bfType, two bytes
    std::optional<uint32_t> file_size {};    // bfSize; the true size when unset
    std::optional<uint32_t> pixel_offset {}; // bfOffBits; just past colour table and gap when unset

    // The info header. Sizes 52 and up carry the masks; other sizes than the known ones
    // get the 124-byte layout cut or zero-padded to header_size.
    uint32_t header_size = 40;   // biSize (bcSize for 12: BITMAPCOREHEADER)
    int32_t width = 0;           // biWidth (16 bits in a core header)
    int32_t height = 0;          // biHeight, negative for top-down (16 bits in a core header)
    uint16_t planes = 1;         // biPlanes
    uint16_t bits = 0;           // biBitCount
    uint32_t compression = 0;    // biCompression: 0 RGB, 1 RLE8, 2 RLE4, 3 BITFIELDS, ...
    uint32_t colors_used = 0;    // biClrUsed

    // Red, green, blue and optional alpha: inside a header of 52 bytes or more, else
    // written after a 40-byte header (three or four DWORDs), ignored for a core header.
    std::vector<uint32_t> masks {};
    // 0x00RRGGBB: RGBTRIPLEs after a core header, RGBQUADs otherwise.
    std::vector<uint32_t> palette {};
    size_t gap = 0;                   // bytes of 0xEE between the colour table and the pixels
    std::vector<uint8_t> pixels {};   // the pixel data exactly as stored
    std::optional<size_t> cut_at {};  // keep only this many bytes of the finished file

    std::vector<uint8_t> build() const
    {
        std::vector<uint8_t> out;
        auto put8 = [&](uint32_t v) { out.push_back(static_cast<uint8_t>(v)); };
        auto put16 = [&](uint32_t v) { put8(v); put8(v >> 8); };
        auto put32 = [&](uint32_t v) { put16(v); put16(v >> 16); };
        auto mask = [&](size_t i) { return i < masks.size() ? masks[i] : 0u; };

        put8(signature.size() > 0 ? signature[0] : 0);
        put8(signature.size() > 1 ? signature[1] : 0);
        put32(0);                     // bfSize, patched below
        put16(0);                     // bfReserved1
        put16(0);                     // bfReserved2
        put32(0);                     // bfOffBits, patched below

        const size_t header_start = out.size();
        if (header_size == 12) {
            put32(12);                // bcSize
            put16(static_cast<uint16_t>(width));  // bcWidth
            put16(static_cast<uint16_t>(height)); // bcHeight
            put16(planes);            // bcPlanes
            put16(bits);              // bcBitCount
        } else {
            put32(header_size);       // biSize
            put32(static_cast<uint32_t>(width));  // biWidth
            put32(static_cast<uint32_t>(height)); // biHeight
            put16(planes);            // biPlanes
            put16(bits);              // biBitCount
            put32(compression);       // biCompression
            put32(0);                 // biSizeImage: readers must not need it
            put32(2835);              // biXPelsPerMeter, 72 dpi
            put32(2835);              // biYPelsPerMeter
            put32(colors_used);       // biClrUsed
            put32(0);                 // biClrImportant
            // V2, V3
            put32(mask(0));           // bV5RedMask
            put32(mask(1));           // bV5GreenMask
            put32(mask(2));           // bV5BlueMask
            put32(mask(3));           // bV5AlphaMask
            // V4
            put32(0x73524742);        // bV5CSType: 'sRGB'
            for (int i = 0; i < 9; ++i)
                put32(0);             // bV5Endpoints: three CIEXYZ, unused for sRGB
            put32(0);                 // bV5GammaRed
            put32(0);                 // bV5GammaGreen
            put32(0);                 // bV5GammaBlue
            // V5
            put32(4);                 // bV5Intent: LCS_GM_IMAGES
            put32(0);                 // bV5ProfileData
            put32(0);                 // bV5ProfileSize
            put32(0);                 // bV5Reserved
            out.resize(header_start + header_size, 0);
            if (header_size == 40)
                for (uint32_t m : masks)
                    put32(m);         // the masks that follow a BITMAPINFOHEADER
        }

        for (uint32_t color : palette) {
            put8(color);              // rgbBlue
            put8(color >> 8);         // rgbGreen
            put8(color >> 16);        // rgbRed
            if (header_size != 12)
                put8(0);              // rgbReserved
        }
        out.insert(out.end(), gap, 0xEE);

        const size_t offset = pixel_offset.value_or(out.size());
        out.insert(out.end(), pixels.begin(), pixels.end());

        const uint32_t size = file_size.value_or(static_cast<uint32_t>(out.size()));
        for (int i = 0; i < 4; ++i) {
            out[2 + i] = static_cast<uint8_t>(size >> 8 * i);
            out[10 + i] = static_cast<uint8_t>(offset >> 8 * i);
        }
        if (cut_at && *cut_at < out.size())
            out.resize(*cut_at);
        return out;
    }
};

}
