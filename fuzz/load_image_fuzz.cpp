// Any bytes as a bitmap file, through the whole way the program takes a picture to the
// screen: LoadImageA from the file, into a DIB section or a bitmap of the display's format,
// selected into a memory DC and drawn with BitBlt and StretchBlt into the DC of a surface of
// each pixel format. Never a crash or an access outside a buffer; LoadImageA succeeds exactly
// when the reader decodes the file, GetObjectA describes what it made, and a copy of a 24- or
// 32-bit DIB section into a 32-bit surface gives the file's pixels.
//
// The display's depth, the flags, the size asked for and the rectangles come from a hash of
// the input, so every file is tried in many ways over a run.
#include "bmp_limits.h"
#include "ddraw_support.h"
#include "w32/test.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void fail(const char* what) { fuzz::fail("load_image_fuzz", what); }

// Choices drawn from the input's hash, so that they follow the file.
class Choices {
public:
    Choices(const uint8_t* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            m_state = (m_state ^ data[i]) * 0x100000001b3ull;
        m_state |= 1;
    }
    int pick(int low, int high) // low..high inclusive
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return low + static_cast<int>(m_state % static_cast<uint64_t>(high - low + 1));
    }

private:
    uint64_t m_state = 0xcbf29ce484222325ull;
};

// A fresh file for every input, of a modification time no other input's file had: a file
// that failed once may be remembered by its identity, and a new file can reuse the inode
// of one removed before it.
std::string write_input(const uint8_t* data, size_t size)
{
    static unsigned s_count = 0;
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/load_image_fuzz." +
                       std::to_string(getpid()) + "." + std::to_string(s_count) + ".bmp";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || (size && std::fwrite(data, 1, size, file) != size) || std::fflush(file) != 0)
        fail("cannot write the input file");
    const timespec times[2] = { { time_t(1000000000) + s_count, 0 }, { time_t(1000000000) + s_count, 0 } };
    ++s_count;
    if (futimens(fileno(file), times) != 0 || std::fclose(file) != 0)
        fail("cannot date the input file");
    return path;
}

// A 24- or 32-bit DIB section copied whole into a 32-bit surface shows the file's pixels.
void check_copy(IDirectDrawSurface* surface, const gdi::DecodedBitmap& decoded, int x, int y, int sx, int sy, int w,
                int h)
{
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
        fail("Lock after BitBlt failed");
    px::Canvas to { static_cast<uint8_t*>(desc.lpSurface), desc.lPitch, static_cast<int>(desc.dwWidth),
                    static_cast<int>(desc.dwHeight), px::Format::Xrgb8888, nullptr };
    px::Canvas from { const_cast<uint8_t*>(decoded.pixels.data()), decoded.pitch, decoded.width, decoded.height,
                      decoded.format, nullptr };
    for (int row = 0; row < h; ++row)
        for (int column = 0; column < w; ++column) {
            uint32_t got = px::read_pixel(to, x + column, y + row) & 0xFFFFFF;
            uint32_t wanted = px::read_pixel(from, sx + column, sy + row) & 0xFFFFFF;
            if (got != wanted) {
                std::fprintf(stderr, "pixel (%d,%d) of the surface is %06x, the file's (%d,%d) is %06x\n", x + column,
                             y + row, unsigned(got), sx + column, sy + row, unsigned(wanted));
                fail("BitBlt of a DIB section into a 32-bit surface changed a pixel");
            }
        }
    surface->Unlock(nullptr);
}

void run(const uint8_t* data, size_t size)
{
    Choices choose(data, size);
    static const int k_depths[] = { 8, 16, 24, 32 };
    rt::MachineConfig machine = rt::default_machine();
    machine.desktop.bits = k_depths[choose.pick(0, 3)];
    w32test::reset_platform(machine);

    const bool dib = choose.pick(0, 1);
    const bool resized = choose.pick(0, 7) == 0;
    const int cx = resized ? choose.pick(0, 80) : 0, cy = resized ? choose.pick(0, 80) : 0;

    gdi::DecodedBitmap decoded;
    const bool decodes = gdi::decode_bmp(data, size, decoded) == gdi::BmpError::None;
    std::string path = write_input(data, size);
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, cx, cy, LR_LOADFROMFILE | (dib ? LR_CREATEDIBSECTION : 0)));
    unlink(path.c_str());
    if (!bitmap != !decodes)
        fail(decodes ? "LoadImageA refused a file the reader decodes" : "LoadImageA took a file the reader refuses");
    if (!bitmap)
        return;

    BITMAP info;
    if (GetObjectA(bitmap, sizeof info, &info) != sizeof info)
        fail("GetObjectA of a loaded bitmap failed");
    const int width = cx ? cx : decoded.width, height = cy ? cy : decoded.height;
    const int bits = dib ? px::bits_per_pixel(decoded.format) : machine.desktop.bits;
    if (info.bmWidth != width || info.bmHeight != height || info.bmBitsPixel != bits)
        fail("GetObjectA describes another bitmap than the one asked for");
    if ((info.bmBits != nullptr) != dib || info.bmWidthBytes < width * ((bits + 7) / 8))
        fail("GetObjectA gives bits or a row size that do not fit the bitmap");

    HDC memory = CreateCompatibleDC(nullptr);
    if (!memory)
        fail("CreateCompatibleDC failed");
    HGDIOBJ old = SelectObject(memory, bitmap);
    if (!old)
        fail("SelectObject of a loaded bitmap failed");

    IDirectDraw* dd = nullptr;
    if (DirectDrawCreate(nullptr, &dd, nullptr) != DD_OK)
        fail("DirectDrawCreate failed");
    dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    for (px::Format format : fuzz::k_formats) {
        IDirectDrawSurface* surface = fuzz::make_surface(dd, choose.pick(1, 96), choose.pick(1, 96), format);
        if (!surface)
            fail("CreateSurface failed");
        HDC dc = nullptr;
        if (surface->GetDC(&dc) != DD_OK)
            fail("GetDC of a surface failed");
        // Anywhere near the surface and the bitmap, inside and out.
        int x = choose.pick(-40, 100), y = choose.pick(-40, 100), w = choose.pick(-8, 120), h = choose.pick(-8, 120);
        BitBlt(dc, x, y, w, h, memory, choose.pick(-40, width + 8), choose.pick(-40, height + 8), SRCCOPY);
        StretchBlt(dc, choose.pick(-40, 100), choose.pick(-40, 100), choose.pick(-120, 200), choose.pick(-120, 200),
                   memory, choose.pick(-8, width), choose.pick(-8, height), choose.pick(-width, width * 2),
                   choose.pick(-height, height * 2), SRCCOPY);

        // A copy that lies inside both, of a picture whose pixels the file gives as they are.
        DDSURFACEDESC desc;
        std::memset(&desc, 0, sizeof desc);
        desc.dwSize = sizeof desc;
        surface->GetSurfaceDesc(&desc);
        const bool exact = dib && !resized && format == px::Format::Xrgb8888 &&
                           (decoded.format == px::Format::Rgb888 || decoded.format == px::Format::Xrgb8888);
        int cw = std::min<int>(width, desc.dwWidth), ch = std::min<int>(height, desc.dwHeight);
        int tx = choose.pick(0, desc.dwWidth - cw), ty = choose.pick(0, desc.dwHeight - ch);
        int fx = choose.pick(0, width - cw), fy = choose.pick(0, height - ch);
        if (!BitBlt(dc, tx, ty, cw, ch, memory, fx, fy, SRCCOPY))
            fail("BitBlt inside both bitmaps failed");
        if (surface->ReleaseDC(dc) != DD_OK)
            fail("ReleaseDC of a surface failed");
        if (exact)
            check_copy(surface, decoded, tx, ty, fx, fy, cw, ch);
        surface->Release();
    }
    dd->Release();
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fuzz::bmp_too_large_to_fuzz(data, size))
        return 0;
    run(data, size);
    w32test::reset_platform();
    return 0;
}
