// The reader of Windows bitmap files behind LoadImageA(..., LR_LOADFROMFILE). Pure code over
// bytes: it knows no handles and sets no last error; the caller turns a BmpError into one.
//
// Accepted: "BM" files with a BITMAPCOREHEADER (12 bytes), BITMAPINFOHEADER (40), V2 (52),
// V3 (56), V4 (108) or V5 (124) header; 1, 4, 8, 16, 24 and 32 bits per pixel; BI_RGB,
// BI_RLE8 (8 bits), BI_RLE4 (4 bits) and BI_BITFIELDS (16 and 32 bits, masks after a 40-byte
// header or inside a V2+ header); bottom-up and, except for RLE, top-down rows.
//
// How the edge cases come out, so callers and tests can rely on them:
// - bfSize is ignored (writers leave it 0 or wrong); the buffer's own size is the truth.
// - biSizeImage is ignored too, for the same reason; RLE data runs to the end of the buffer.
// - bfOffBits must point past the headers, masks and colour table (a gap before the pixels
//   is fine) and inside the buffer.
// - The colour table of a 1/4/8-bit file has biClrUsed entries, all 2^bpp when it is 0 or
//   larger. A core header always has 2^bpp RGBTRIPLEs. The table must end at or before
//   bfOffBits. Files of 16 bits and more may carry a colour table; it is skipped unused.
// - Pixel indices at or past the colour table's length become index 0.
// - Uncompressed data must hold every row, except that the padding after the last row's
//   pixels may be missing; shorter data is refused as Truncated.
// - RLE: a stream that ends without the end-of-bitmap escape, or inside a command, keeps
//   what was decoded before that command and leaves the rest at index 0. Pixels of runs
//   past the right edge are dropped (some encoders write the row padding as pixels), and
//   so is a delta's move past it. A run or delta that would reach above the top row, or an
//   end of line beyond the one that ends the top row, is refused as BadRle.
// - BI_BITFIELDS masks (red, green, blue) must each be nonzero, one contiguous run of bits,
//   disjoint, and inside the pixel's bits. An alpha mask is not a colour here and is
//   ignored. Layouts other than 5-5-5 and 5-6-5 (16 bits) and 8-8-8 (32 bits) are
//   converted to Xrgb8888, each channel scaled to 8 bits with rounding; the x byte is 0.
// - 16-bit BI_RGB is 5-5-5; 32-bit BI_RGB keeps all four bytes of every pixel as stored.
#pragma once

#include "pixels/canvas.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gdi {

enum class BmpError {
    None,
    InvalidArgument, // a null path or data pointer
    NotFound,        // no such file or folder on the path
    AccessDenied,    // the file exists but could not be opened or read
    NotAFile,        // a folder, FIFO, device or socket: refused without reading it
    TooLarge,        // over max_bmp_pixels or max_bmp_file_bytes, or rows over 32 bits
    NotBmp,          // does not start with "BM"
    BadHeader,       // unknown header size or fields that contradict each other
    Truncated,       // the headers or the pixel data end before they should
    BadPalette,      // the colour table runs past bfOffBits or the end of the file
    BadMasks,        // BI_BITFIELDS masks missing, zero, split, overlapping or too wide
    BadRle,          // an RLE command that leaves the image
    Unsupported,     // a compression this reader does not decode (BI_JPEG, BI_PNG, ...)
};

// The Win32 error code LoadImageA reports for e: ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED,
// ERROR_NOT_ENOUGH_MEMORY, ERROR_BAD_FORMAT, ERROR_INVALID_DATA or ERROR_INVALID_PARAMETER;
// 0 for None.
unsigned win32_error(BmpError e);

// A short English phrase for traces and messages, never null.
const char* describe(BmpError e);

struct DecodedBitmap {
    int width = 0, height = 0; // height positive; rows stored top-down in `pixels`
    // Index8 for 1/4/8-bit files; Rgb555 or Rgb565 for 16-bit files of exactly those
    // layouts; Rgb888 for 24 bits; Xrgb8888 for 32 bits and every other bitfield layout.
    px::Format format = px::Format::Xrgb8888;
    px::Palette palette {};    // the colour table as 0x00RRGGBB, zero past palette_count
    int palette_count = 0;     // entries read from the file; 0 unless Index8
    int file_bits_per_pixel = 0; // as the file says: 1, 4, 8, 16, 24 or 32
    ptrdiff_t pitch = 0;       // bytes per row, a multiple of 4
    std::vector<uint8_t> pixels; // height * pitch bytes; row padding is 0
};

// The largest picture accepted: 64 Mi pixels, 256 MiB as Xrgb8888, so a hostile header
// cannot ask for more memory than the machine should give one bitmap.
constexpr int64_t max_bmp_pixels = int64_t { 1 } << 26;

// The largest file read_bmp_file reads: the pixels of the largest picture at 32 bits plus
// room for headers, a colour table, a gap and trailing bytes.
constexpr int64_t max_bmp_file_bytes = max_bmp_pixels * 4 + (int64_t { 16 } << 20);

// Decodes a whole file held in memory. On failure `out` is left empty (default values).
BmpError decode_bmp(const uint8_t* data, size_t size, DecodedBitmap& out);

// Decodes a packed DIB, a bitmap file without its 14-byte file header as bitmap resources
// hold it: the pixels follow the header, masks and colour table.
BmpError decode_packed_dib(const uint8_t* data, size_t size, DecodedBitmap& out);

// Reads and decodes a file. Only regular files are read: the path is opened non-blocking,
// so a FIFO or device is refused at once instead of waiting for a writer. A file whose bytes
// failed to decode is remembered by its device, inode, size and modification time (once that
// is a few seconds old) with the error, which is answered again without reading while the
// four stay the same; a changed or replaced file is read again.
BmpError read_bmp_file(const char* path, DecodedBitmap& out);

}
