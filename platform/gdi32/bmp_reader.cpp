/*
 * Turns BMP data, taken from a file, a memory image or a packed DIB, into top-down pixels with a
 * four-byte-aligned pitch, plus a palette for indexed images. The entry points meet in decode:
 * read_layout checks headers, masks and colour table and fills a Layout, the pixel buffer is
 * allocated, and decode_rle or decode_uncompressed fills it. The pixel decoders rely on the
 * checked Layout, so that order must hold. Depths up to 8 bits become one index per byte; deeper
 * ones are copied or converted through their channel masks. Failures that lie in a file's bytes
 * are kept in a process-wide list, which read_bmp_file consults before reading.
 */
#include "gdi32/bmp_reader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace gdi {

namespace {

constexpr uint32_t bi_rgb = 0;
constexpr uint32_t bi_rle8 = 1;
constexpr uint32_t bi_rle4 = 2;
// Must stay the largest of the accepted values: read_layout refuses everything above it as
// unsupported.
constexpr uint32_t bi_bitfields = 3;

constexpr size_t file_header_bytes = 14;
constexpr size_t core_header_bytes = 12;
constexpr size_t info_header_bytes = 40;

// Win32 error codes, repeated here so this file stays free of windows.h.
constexpr unsigned error_file_not_found = 2;
constexpr unsigned error_access_denied = 5;
constexpr unsigned error_not_enough_memory = 8;
constexpr unsigned error_bad_format = 11;
constexpr unsigned error_invalid_data = 13;
constexpr unsigned error_invalid_parameter = 87;

// Assembles the value byte by byte, so neither the alignment of p nor the byte order of the host
// matters. The caller must have checked that two bytes are there.
uint16_t read16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t read32(const uint8_t* p)
{
    // Each byte is widened to unsigned before the shift; a plain int would overflow when a top
    // byte of 0x80 or more is shifted by 24.
    return uint32_t { p[0] } | uint32_t { p[1] } << 8 | uint32_t { p[2] } << 16 | uint32_t { p[3] } << 24;
}

// Stores the low 16 bits, low byte first whatever the host, and drops the rest. write32 relies on
// that when it passes its whole value for the lower half.
void write16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void write32(uint8_t* p, uint32_t v)
{
    write16(p, v);
    write16(p + 2, v >> 16);
}

// Any other size is refused, so read_layout can take a header to be either 12 bytes or at least 40
// and read its fields at fixed offsets.
bool known_header_size(uint32_t size)
{
    switch (size) {
    case 12: case 40: case 52: case 56: case 108: case 124:
        return true;
    default:
        return false;
    }
}

// Keeps the shifts and divisions by the bit count in range further on; a depth of 0, for one,
// stops here.
bool known_bit_count(int bits)
{
    switch (bits) {
    case 1: case 4: case 8: case 16: case 24: case 32:
        return true;
    default:
        return false;
    }
}

// One colour channel of a BI_BITFIELDS layout.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0; // the mask shifted down: all ones

    // Scales the channel to 0..255 with rounding; adding max / 2 before the division makes it
    // round to nearest. With mask 0x7C00 the shift is 10 and max is 31, so a field of 16 gives (16
    // * 255 + 15) / 31 = 132, and 31 gives 255. The 64-bit value leaves room for wide masks, whose
    // product with 255 would not fit 32 bits. Needs a channel filled by make_channel, since a max
    // of 0 would divide by zero.
    uint32_t to_8_bits(uint32_t pixel) const
    {
        uint64_t value = (pixel & mask) >> shift;
        return static_cast<uint32_t>((value * 255 + max / 2) / max);
    }
};

bool make_channel(uint32_t mask, Channel& channel)
{
    // An empty mask has no lowest set bit, so the loop below would never find one.
    if (mask == 0)
        return false;
    int shift = 0;
    while (!(mask >> shift & 1))
        ++shift;
    uint32_t bits = mask >> shift;
    // A single run of ones plus one shares no bit with itself: 0x1F & 0x20 is 0. A gap leaves
    // something over: 0x0F0F & 0x0F10 is 0x0F00, so that mask is refused.
    if (bits & (bits + 1)) // more than one run of ones
        return false;
    channel = { mask, shift, bits };
    return true;
}

struct Bitfields {
    Channel red, green, blue;

    uint32_t to_xrgb(uint32_t pixel) const
    {
        return red.to_8_bits(pixel) << 16 | green.to_8_bits(pixel) << 8 | blue.to_8_bits(pixel);
    }
};

// Accepts three masks that fit in the pixel, do not overlap and are each one unbroken, non-empty
// run. On failure some channels may already be filled, so fields is of use only after None.
BmpError make_bitfields(const uint32_t masks[3], int bits, Bitfields& fields)
{
    // Shifting a 32-bit one by 32 is undefined, hence the separate case. For 16 bits the result is
    // 0xFFFF.
    uint32_t inside = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    for (int i = 0; i < 3; ++i)
        if (masks[i] & ~inside)
            return BmpError::BadMasks;
    if ((masks[0] & masks[1]) || (masks[0] & masks[2]) || (masks[1] & masks[2]))
        return BmpError::BadMasks;
    if (!make_channel(masks[0], fields.red) || !make_channel(masks[1], fields.green)
        || !make_channel(masks[2], fields.blue))
        return BmpError::BadMasks;
    return BmpError::None;
}

bool masks_are(const uint32_t masks[3], uint32_t red, uint32_t green, uint32_t blue)
{
    return masks[0] == red && masks[1] == green && masks[2] == blue;
}

// What the headers say, once checked.
struct Layout {
    int width = 0;
    int height = 0; // positive
    bool top_down = false;
    int bits = 0;
    uint32_t compression = bi_rgb;
    size_t row_bytes = 0; // one row in the file, padded to 4 bytes
    size_t pixel_offset = 0;
    bool convert = false; // bitfields that are converted to Xrgb8888
    // Filled only for bi_bitfields, and read only when convert is set.
    Bitfields fields;
};

int bytes_per_output_pixel(px::Format format)
{
    switch (format) {
    case px::Format::Index8: return 1;
    case px::Format::Rgb555:
    case px::Format::Rgb565: return 2;
    case px::Format::Rgb888: return 3;
    case px::Format::Xrgb8888: return 4;
    }
    return 4;
}

// A colour table may be shorter than the bit depth allows. With 10 colours at 4 bits, pixels of 10
// to 15 become index 0, so every stored index has a palette entry.
uint8_t index_or_zero(uint32_t index, int palette_count)
{
    return index < static_cast<uint32_t>(palette_count) ? static_cast<uint8_t>(index) : 0;
}

// Writes one output row from one file row. Only the pixels are written, so the padding at the end
// of dst keeps the zeroes it was allocated with.
void decode_row(const Layout& layout, const uint8_t* src, const DecodedBitmap& bitmap, uint8_t* dst)
{
    const int width = layout.width;
    switch (layout.bits) {
    case 1:
    case 4:
    case 8: {
        const int bits = layout.bits;
        const int per_byte = 8 / bits;
        const uint32_t mask = (1u << bits) - 1;
        for (int x = 0; x < width; ++x) {
            // The leftmost pixel is in the most significant bits of its byte.
            int shift = 8 - bits * (x % per_byte + 1);
            // At 4 bits x = 0 gives shift 4, the high nibble, and x = 1 gives shift 0; at 1 bit x
            // = 0 gives shift 7. At 8 bits the shift is always 0 and the byte is taken whole.
            uint32_t index = src[x / per_byte] >> shift & mask;
            dst[x] = index_or_zero(index, bitmap.palette_count);
        }
        break;
    }
    case 16:
        for (int x = 0; x < width; ++x) {
            uint32_t pixel = read16(src + 2 * x);
            // Conversion doubles the pixel size, from two bytes to four. read_layout sets convert
            // and the output format together, so the pitch already allows for this.
            if (layout.convert)
                write32(dst + 4 * x, layout.fields.to_xrgb(pixel));
            else
                write16(dst + 2 * x, pixel);
        }
        break;
    case 24:
        std::memcpy(dst, src, static_cast<size_t>(width) * 3);
        break;
    case 32:
        if (!layout.convert) {
            std::memcpy(dst, src, static_cast<size_t>(width) * 4);
            break;
        }
        for (int x = 0; x < width; ++x)
            write32(dst + 4 * x, layout.fields.to_xrgb(read32(src + 4 * x)));
        break;
    }
}

void decode_uncompressed(const Layout& layout, const uint8_t* data, DecodedBitmap& bitmap)
{
    // Rows are laid out bottom-up unless the height was negative.
    for (int row = 0; row < layout.height; ++row) {
        // File rows advance by row_bytes and output rows by pitch. The two differ when a depth
        // below 8 is widened to bytes or 16-bit pixels are converted.
        const uint8_t* src = data + layout.pixel_offset + row * layout.row_bytes;
        int y = layout.top_down ? row : layout.height - 1 - row;
        decode_row(layout, src, bitmap, bitmap.pixels.data() + y * bitmap.pitch);
    }
}

// Follows the run-length stream of a bottom-up image with a cursor (x, y), where x stays at or
// below width and y at or below height. Pixels the stream skips keep index 0 from the cleared
// buffer. A stream that simply stops is accepted with what it has drawn so far; only one that goes
// on above the top row fails.
BmpError decode_rle(const Layout& layout, const uint8_t* data, size_t size, DecodedBitmap& bitmap)
{
    const bool four = layout.compression == bi_rle4;
    const int width = layout.width;
    const int height = layout.height;
    size_t at = layout.pixel_offset;
    // Encoders may write a row's padding as pixels, so x stops at the width and whatever
    // lies past the right edge is dropped. Nothing has a use above the top row: that is a
    // height that lies, and is refused.
    int x = 0;
    int y = 0; // counted from the bottom row, as the stream goes

    // Flips y into the top-down output. It checks no bounds: callers first make sure that y is
    // below height and cut the run at the width.
    auto put = [&](int column, uint32_t index) {
        bitmap.pixels[static_cast<size_t>(height - 1 - y) * bitmap.pitch + column]
            = index_or_zero(index, bitmap.palette_count);
    };

    // The subtraction is unsigned, so at must never pass size; read_layout starts it below size
    // and every advance keeps it within. Two bytes are the smallest unit of the stream.
    while (size - at >= 2) {
        const int count = data[at];
        const uint8_t value = data[at + 1];
        // A non-zero first byte is a repeat count for the second; zero makes the second byte an
        // escape code or the length of an absolute run.
        if (count > 0) {
            if (y >= height)
                return BmpError::BadRle;
            // An encoded RLE4 run alternates the two nibbles of its byte, high first.
            const int shown = std::min(count, width - x);
            for (int i = 0; i < shown; ++i)
                put(x + i, four ? (i % 2 ? value & 0x0F : value >> 4) : value);
            x += shown;
            at += 2;
            continue;
        }
        if (value == 0) { // end of line
            if (y >= height)
                return BmpError::BadRle;
            x = 0;
            ++y;
            at += 2;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // delta: move right and up
            // A delta cut off by the end of the data ends the picture without an error.
            if (size - at < 4)
                break;
            const int dx = data[at + 2];
            const int dy = data[at + 3];
            // Landing exactly on height is allowed, because an end-of-bitmap code may follow. Any
            // run or end of line after that is refused by its own check.
            if (dy > height - y)
                return BmpError::BadRle;
            x = std::min(width, x + dx);
            y += dy;
            at += 4;
        } else { // absolute run of `value` pixels, padded to a 16-bit boundary
            const int run = value;
            // Bytes the run takes before padding: 5 pixels need 3 bytes at 4 bits and 5 bytes at
            // 8. With padding the cursor moves on by 2 + 4 and 2 + 6.
            const size_t bytes = four ? (run + 1) / 2 : run;
            if (y >= height)
                return BmpError::BadRle;
            if (size - at - 2 < bytes)
                break;
            const uint8_t* src = data + at + 2;
            // The pixels past the right edge are not drawn, but their bytes are still skipped
            // below, or the next code would be read from the middle of this run.
            const int shown = std::min(run, width - x);
            for (int i = 0; i < shown; ++i)
                put(x + i, four ? (i % 2 ? src[i / 2] & 0x0F : src[i / 2] >> 4) : src[i]);
            x += shown;
            // A final run may lack its padding byte; the loop then ends on its own.
            at = std::min(size, at + 2 + ((bytes + 1) & ~size_t { 1 }));
        }
    }
    return BmpError::None;
}

// Reads and checks everything before the pixels: headers, masks and colour table.
BmpError read_layout(const uint8_t* data, size_t size, Layout& layout, DecodedBitmap& bitmap)
{
    // An empty input stops at the size test, so data may be null when size is 0.
    if (size < 2 || data[0] != 'B' || data[1] != 'M')
        return BmpError::NotBmp;
    // Makes sure the header size field can be read; the header itself is checked once its size is
    // known.
    if (size < file_header_bytes + 4)
        return BmpError::Truncated;
    const uint32_t offset = read32(data + 10); // bfOffBits; bfSize at 2 is not trusted
    const uint32_t header_size = read32(data + file_header_bytes);
    if (!known_header_size(header_size))
        return BmpError::BadHeader;
    if (size - file_header_bytes < header_size)
        return BmpError::Truncated;

    const uint8_t* header = data + file_header_bytes;
    const bool core = header_size == core_header_bytes;
    int64_t width, height;
    int planes;
    uint32_t colors_used = 0;
    uint32_t masks[3] = {};
    if (core) {
        // OS/2 1.x: unsigned 16-bit sizes, always bottom-up, never compressed.
        width = read16(header + 4);
        height = read16(header + 6);
        planes = read16(header + 8);
        layout.bits = read16(header + 10);
    } else {
        // Width and height are signed here: a negative height means top-down, and a negative width
        // is refused below.
        width = static_cast<int32_t>(read32(header + 4));
        height = static_cast<int32_t>(read32(header + 8));
        planes = read16(header + 12);
        layout.bits = read16(header + 14);
        layout.compression = read32(header + 16);
        colors_used = read32(header + 32);
        // From 52 bytes on the header holds the masks itself. After a 40-byte header they follow
        // separately and are read further down.
        if (header_size >= 52)
            for (int i = 0; i < 3; ++i)
                masks[i] = read32(header + 40 + 4 * i);
    }

    // INT32_MIN is refused because its positive counterpart does not fit the int in Layout.
    if (planes != 1 || width <= 0 || height == 0 || height == INT32_MIN)
        return BmpError::BadHeader;
    // Tested before the bit count, so an unknown compression is reported as Unsupported even when
    // its bit count is also one not handled here.
    if (layout.compression > bi_bitfields)
        return BmpError::Unsupported;
    if (!known_bit_count(layout.bits))
        return BmpError::BadHeader;
    const bool rle = layout.compression == bi_rle8 || layout.compression == bi_rle4;
    if ((layout.compression == bi_rle8 && layout.bits != 8)
        || (layout.compression == bi_rle4 && layout.bits != 4)
        || (layout.compression == bi_bitfields && layout.bits != 16 && layout.bits != 32))
        return BmpError::BadHeader;
    layout.top_down = height < 0;
    // Run-length data is only taken bottom-up; decode_rle counts its rows from the bottom and
    // never looks at top_down.
    if (layout.top_down && rle)
        return BmpError::BadHeader;
    if (layout.top_down)
        height = -height;

    // Rounds the row up to whole 32-bit units: 33 pixels at 1 bit give (33 + 31) / 32 * 4 = 8
    // bytes. In 64 bits neither this nor width * height can overflow, as both sides are below
    // 2^31.
    const int64_t row_bytes = (width * layout.bits + 31) / 32 * 4;
    if (row_bytes > UINT32_MAX || width * height > max_bmp_pixels)
        return BmpError::TooLarge;
    layout.width = static_cast<int>(width);
    layout.height = static_cast<int>(height);
    layout.row_bytes = static_cast<size_t>(row_bytes);

    // Moves past each part as it is accepted, so that in the end it marks the earliest place where
    // pixels may begin.
    size_t table = file_header_bytes + header_size;
    if (layout.compression == bi_bitfields) {
        if (header_size == info_header_bytes) {
            // The masks must lie inside the data and also before the pixels, or pixel bytes would
            // be read as masks.
            if (table + 12 > offset || table + 12 > size)
                return BmpError::BadMasks;
            for (int i = 0; i < 3; ++i)
                masks[i] = read32(data + table + 4 * i);
            table += 12;
        }
        BmpError error = make_bitfields(masks, layout.bits, layout.fields);
        if (error != BmpError::None)
            return error;
    }

    if (layout.bits <= 8) {
        const uint32_t full = 1u << layout.bits;
        // Zero or too large a colour count means a full table: at 4 bits both 0 and 20 give 16
        // entries, while 10 stays 10. This also bounds the loop below to 256 entries.
        const uint32_t count = core || colors_used == 0 || colors_used > full ? full : colors_used;
        const size_t entry = core ? 3 : 4; // RGBTRIPLE or RGBQUAD, both blue first
        const size_t end = table + count * entry;
        if (end > offset || end > size)
            return BmpError::BadPalette;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* p = data + table + i * entry;
            // Entries are stored blue, green, red, so the bytes 10 20 30 (hex) become 0x302010.
            // The fourth byte of a four-byte entry is ignored.
            bitmap.palette.colors[i] = uint32_t { p[2] } << 16 | uint32_t { p[1] } << 8 | p[0];
        }
        bitmap.palette_count = static_cast<int>(count);
        table = end;
    }
    bitmap.palette.count = bitmap.palette_count;

    // Pixels may start later than the tables end, since a gap does no harm, but not inside them.
    if (offset < table)
        return BmpError::BadHeader;
    // Guarantees that size - pixel_offset is positive for the subtractions in decode and
    // decode_rle.
    if (offset >= size)
        return BmpError::Truncated;
    layout.pixel_offset = offset;

    // Chooses the output format. The 16-bit layouts with a format of their own keep it; other
    // masks have none and are widened to Xrgb8888.
    switch (layout.bits) {
    case 16:
        if (layout.compression == bi_rgb || masks_are(masks, 0x7C00, 0x03E0, 0x001F))
            bitmap.format = px::Format::Rgb555;
        else if (masks_are(masks, 0xF800, 0x07E0, 0x001F))
            bitmap.format = px::Format::Rgb565;
        else
            bitmap.format = px::Format::Xrgb8888;
        break;
    case 24:
        bitmap.format = px::Format::Rgb888;
        break;
    case 32:
        bitmap.format = px::Format::Xrgb8888;
        break;
    default:
        bitmap.format = px::Format::Index8;
        break;
    }
    // Pixels are copied as they are when the masks already match the output format, which covers
    // 555, 565 and the usual 32-bit order. Without bi_bitfields nothing is converted and fields
    // stays empty.
    layout.convert = layout.compression == bi_bitfields
        && !(layout.bits == 16 && bitmap.format != px::Format::Xrgb8888)
        && !(layout.bits == 32 && masks_are(masks, 0xFF0000, 0x00FF00, 0x0000FF));

    bitmap.width = layout.width;
    bitmap.height = layout.height;
    bitmap.file_bits_per_pixel = layout.bits;
    // Depends on the output pixel size, not on the file's: 5 pixels at 4 bits take 4 bytes per row
    // in the file, but (5 + 3) & ~3 = 8 here.
    bitmap.pitch = (static_cast<ptrdiff_t>(layout.width) * bytes_per_output_pixel(bitmap.format) + 3) & ~ptrdiff_t { 3 };
    return BmpError::None;
}

// Everything not listed, such as running out of descriptors, counts as AccessDenied.
BmpError error_from_errno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return BmpError::NotFound;
    case EISDIR:
    case ENXIO: // a socket, or a device without a driver
        return BmpError::NotAFile;
    default:
        return BmpError::AccessDenied;
    }
}

// Owns the descriptor and closes it on every return path. It cannot be copied, as two owners would
// close the same number twice. A negative value from a failed open is left alone.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { if (m_fd >= 0) ::close(m_fd); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

}

unsigned win32_error(BmpError e)
{
    switch (e) {
    case BmpError::None: return 0;
    case BmpError::InvalidArgument: return error_invalid_parameter;
    case BmpError::NotFound: return error_file_not_found;
    case BmpError::AccessDenied:
    case BmpError::NotAFile: return error_access_denied; // as opening a folder answers
    case BmpError::TooLarge: return error_not_enough_memory;
    case BmpError::NotBmp:
    case BmpError::Unsupported: return error_bad_format;
    case BmpError::BadHeader:
    case BmpError::Truncated:
    case BmpError::BadPalette:
    case BmpError::BadMasks:
    case BmpError::BadRle: return error_invalid_data;
    }
    // Reached only by a value that is not one of the enumerators. Leaving default out of the
    // switch lets the compiler warn when an enumerator is added and not handled.
    return error_invalid_data;
}

// Returns string literals, which stay valid for the life of the program and must not be freed.
const char* describe(BmpError e)
{
    switch (e) {
    case BmpError::None: return "no error";
    case BmpError::InvalidArgument: return "null path or data";
    case BmpError::NotFound: return "file not found";
    case BmpError::AccessDenied: return "file cannot be opened or read";
    case BmpError::NotAFile: return "not a regular file";
    case BmpError::TooLarge: return "bitmap too large";
    case BmpError::NotBmp: return "not a BMP file";
    case BmpError::BadHeader: return "invalid bitmap header";
    case BmpError::Truncated: return "bitmap data truncated";
    case BmpError::BadPalette: return "colour table runs past the pixel data or the file";
    case BmpError::BadMasks: return "invalid bitfield masks";
    case BmpError::BadRle: return "RLE data leaves the image";
    case BmpError::Unsupported: return "unsupported compression";
    }
    return "unknown error";
}

namespace {

// decode_bmp; *memory_ran_out tells a TooLarge of this machine's moment from one of the file.
BmpError decode(const uint8_t* data, size_t size, DecodedBitmap& out, bool* memory_ran_out)
{
    // Cleared first and replaced only on success, so after any failure the caller holds an empty
    // bitmap and never a half-decoded one.
    out = DecodedBitmap {};
    if (!data && size)
        return BmpError::InvalidArgument;

    DecodedBitmap bitmap;
    Layout layout;
    BmpError error = read_layout(data, size, layout, bitmap);
    if (error != BmpError::None)
        return error;

    const bool rle = layout.compression == bi_rle8 || layout.compression == bi_rle4;
    if (!rle) {
        // Checked before allocating, so a short file cannot ask for a large buffer.
        const size_t last_row = (static_cast<size_t>(layout.width) * layout.bits + 7) / 8;
        // The last row may lack its padding. Two rows of 3 pixels at 24 bits take 12 bytes each
        // with padding, but 12 + 9 = 21 are enough. Run-length data has no size known in advance,
        // so decode_rle checks its bounds as it goes.
        const size_t needed = (layout.height - 1) * layout.row_bytes + last_row;
        if (size - layout.pixel_offset < needed)
            return BmpError::Truncated;
    }

    try {
        // The zero fill is part of the result: it gives index 0 to pixels that a run-length stream
        // skips.
        bitmap.pixels.assign(static_cast<size_t>(bitmap.pitch) * bitmap.height, 0);
    } catch (const std::bad_alloc&) {
        if (memory_ran_out)
            *memory_ran_out = true;
        return BmpError::TooLarge;
    }

    if (rle)
        error = decode_rle(layout, data, size, bitmap);
    else
        decode_uncompressed(layout, data, bitmap);
    if (error != BmpError::None)
        return error;
    out = std::move(bitmap);
    return BmpError::None;
}

}

BmpError decode_bmp(const uint8_t* data, size_t size, DecodedBitmap& out)
{
    return decode(data, size, out, nullptr);
}

namespace {

// What makes a file the same file as far as its bytes go.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;

    // Built from fstat on the open descriptor. The path plays no part, so a file reached by two
    // names has one identity, and one that was rewritten or replaced normally gets a new one.
    explicit FileIdentity(const struct stat& info)
        : device(info.st_dev), inode(info.st_ino), size(info.st_size), modified(info.st_mtim) {}
    bool operator==(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode && size == other.size
            && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

// Files whose bytes did not decode, so that a program asking for the same broken file every
// frame gets its failure without reading it again. Only the newest few are kept.
class KnownFailures {
public:
    bool find(const FileIdentity& file, BmpError& error) const
    {
        // A linear search is enough for a list this short.
        for (const auto& [identity, remembered] : m_files)
            if (identity == file) {
                error = remembered;
                return true;
            }
        return false;
    }

    void remember(const FileIdentity& file, BmpError error)
    {
        // Entries are added at the back, so the front one is the oldest; the 65th file pushes out
        // the first. read_bmp_file searches before it remembers, so it does not add a file it has
        // just found.
        if (m_files.size() == k_max_files)
            m_files.erase(m_files.begin());
        m_files.emplace_back(file, error);
    }

private:
    static constexpr size_t k_max_files = 64;
    std::vector<std::pair<FileIdentity, BmpError>> m_files;
};

KnownFailures& known_failures()
{
    // Made on first use and never destroyed, so it can still be used while other static objects
    // are torn down at exit.
    static KnownFailures* s_failures = new KnownFailures();
    return *s_failures;
}

// A file changed within the clock's granularity of its last change may change again without
// its modification time moving, so only files left alone for a while are remembered.
bool settled(const FileIdentity& file)
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Compares whole seconds: a file changed at second 100 counts as settled from second 103. A
    // modification time in the future gives a negative difference and is never settled.
    return now.tv_sec - file.modified.tv_sec > 2;
}

}

BmpError read_bmp_file(const char* path, DecodedBitmap& out)
{
    out = DecodedBitmap {};
    if (!path)
        return BmpError::InvalidArgument;

    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, O_NOCTTY keeps a terminal
    // from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of programs
    // started by exec. What was opened is examined only afterwards.
    FileDescriptor file(::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return error_from_errno(errno);
    struct stat info;
    // Asks the descriptor rather than the path, so the answer belongs to the file that will be
    // read even if the name is given to another one meanwhile.
    if (::fstat(file.get(), &info) != 0)
        return BmpError::AccessDenied;
    if (!S_ISREG(info.st_mode))
        return BmpError::NotAFile;
    // Comes before the buffer is sized from st_size, which bounds the allocation.
    if (info.st_size > max_bmp_file_bytes)
        return BmpError::TooLarge;
    const FileIdentity identity(info);
    BmpError known = BmpError::None;
    // A file already known to be broken gets the same error again without its contents being read.
    if (known_failures().find(identity, known))
        return known;

    std::vector<uint8_t> bytes;
    try {
        bytes.resize(static_cast<size_t>(info.st_size));
    } catch (const std::bad_alloc&) {
        // Returned without being remembered, since a later call may find the memory.
        return BmpError::TooLarge;
    }
    // The file may shrink while it is read; what was read is what gets decoded.
    size_t got = 0;
    // read may return less than asked for, so it is repeated until the buffer is full or the file
    // ends. Bytes added after fstat are not read.
    while (got < bytes.size()) {
        ssize_t n = ::read(file.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return BmpError::AccessDenied;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    bool memory_ran_out = false;
    BmpError error = decode(bytes.data(), got, out, &memory_ran_out);
    // Only failures that are properties of the bytes last; and a file that shrank while it
    // was read is not what its identity says.
    if (error != BmpError::None && !memory_ran_out && got == bytes.size() && settled(identity))
        known_failures().remember(identity, error);
    return error;
}

// A packed DIB is a BMP without its file header. This works out where the pixels start, puts a
// 14-byte header in front of a copy and passes that to decode_bmp.
BmpError decode_packed_dib(const uint8_t* data, size_t size, DecodedBitmap& out)
{
    out = DecodedBitmap {};
    if (!data)
        return BmpError::InvalidArgument;
    constexpr size_t k_file_header = 14;
    // Twelve bytes cover the size field and, in the smallest header, the bit count at offset 10.
    // Larger headers are checked against size before their fields are read.
    if (size < 12)
        return BmpError::Truncated;
    auto u16 = [&](size_t at) { return static_cast<uint32_t>(data[at] | data[at + 1] << 8); };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    // Where the pixels start: after the header, the masks a 40-byte header keeps apart and
    // the colour table. decode_bmp checks every field again; this only finds the offset.
    const uint32_t header = u32(0);
    // Held in 64 bits because the colour count comes from the data, and four times a 32-bit count
    // can exceed 32 bits.
    uint64_t table = 0;
    if (header == 12) {
        uint32_t bits = u16(10);
        table = bits <= 8 ? (uint64_t { 1 } << bits) * 3 : 0;
    } else if (header >= 40 && header <= size) {
        uint32_t bits = u16(14), compression = u32(16), used = u32(32);
        // Up to 8 bits the count follows the same rule as in read_layout. Above that a table is
        // optional and is merely skipped. With a 40-byte header, 8 bits and a count of 0, the
        // table is 256 * 4 = 1024 bytes and the pixels start at 14 + 40 + 1024 = 1078.
        uint64_t colours = bits <= 8 ? (used && used < (1u << bits) ? used : (uint64_t { 1 } << bits)) : used;
        table = colours * 4 + (header == 40 && compression == 3 ? 12 : 0);
    } else {
        return BmpError::BadHeader;
    }
    const uint64_t offset = k_file_header + header + table;
    // An offset equal to the whole length passes here and is then refused by read_layout as
    // Truncated, because no pixel bytes are left.
    if (offset > k_file_header + size)
        return BmpError::BadPalette;
    std::vector<uint8_t> file(k_file_header + size);
    file[0] = 'B';
    file[1] = 'M';
    // Writes the total size at byte 2 and the pixel offset at byte 10, low byte first. read_layout
    // uses only the offset.
    for (int i = 0; i < 4; ++i) {
        file[2 + i] = static_cast<uint8_t>(file.size() >> (8 * i));
        file[10 + i] = static_cast<uint8_t>(offset >> (8 * i));
    }
    std::copy(data, data + size, file.begin() + k_file_header);
    return decode_bmp(file.data(), file.size(), out);
}

}
