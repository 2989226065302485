// Small pieces the GDI tests share: a clean platform per test, DIB sections of every pixel
// format, memory DCs that draw on them, and a folder for files written by a test.
#pragma once

#include "pixels/canvas.h"
#include "w32/test.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace test {

// Constructed before anything else in a fixture, so the objects a test makes belong to
// a clean platform.
struct CleanPlatform {
    explicit CleanPlatform(const rt::MachineConfig& machine = rt::default_machine())
    {
        w32test::reset_platform(machine);
    }
};

inline const char* format_name(px::Format f)
{
    switch (f) {
    case px::Format::Index8: return "Index8";
    case px::Format::Rgb555: return "Rgb555";
    case px::Format::Rgb565: return "Rgb565";
    case px::Format::Rgb888: return "Rgb888";
    case px::Format::Xrgb8888: return "Xrgb8888";
    }
    return "?";
}

constexpr px::Format all_formats[] = { px::Format::Index8, px::Format::Rgb555, px::Format::Rgb565,
                                       px::Format::Rgb888, px::Format::Xrgb8888 };

// A BITMAPINFO with room for a full colour table or the three masks.
struct DibInfo {
    BITMAPINFOHEADER header {};
    RGBQUAD colors[256] {};
};

// The header of a top-down DIB of the format; 8-bit ones get the platform's default palette.
inline DibInfo dib_info(px::Format f, int width, int height)
{
    DibInfo info;
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = -height;
    info.header.biPlanes = 1;
    info.header.biBitCount = WORD(px::bits_per_pixel(f));
    info.header.biCompression = f == px::Format::Rgb565 ? BI_BITFIELDS : BI_RGB;
    if (f == px::Format::Rgb565) {
        const DWORD masks[3] = { 0xF800, 0x07E0, 0x001F };
        std::memcpy(info.colors, masks, sizeof masks);
    }
    if (f == px::Format::Index8) {
        const px::Palette& palette = px::default_palette();
        for (int i = 0; i < 256; ++i)
            info.colors[i] = { BYTE(palette.colors[i]), BYTE(palette.colors[i] >> 8), BYTE(palette.colors[i] >> 16), 0 };
    }
    return info;
}

inline HBITMAP create_dib(px::Format f, int width, int height, void** bits = nullptr)
{
    DibInfo info = dib_info(f, width, height);
    return CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, bits, nullptr, 0);
}

// A memory DC drawing on a new DIB section, all of it released at the end.
struct MemoryDc {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    void* bits = nullptr;

    MemoryDc(px::Format f, int width, int height)
    {
        dc = CreateCompatibleDC(nullptr);
        bitmap = create_dib(f, width, height, &bits);
        previous = SelectObject(dc, bitmap);
    }
    ~MemoryDc()
    {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;

    void fill(COLORREF color, int width, int height)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                SetPixel(dc, x, y, color);
    }
};

// A folder of the test's own under the system's temporary folder, removed at the end.
struct TempDir {
    std::filesystem::path path;

    TempDir()
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("skelvane-gdi-") + info->test_suite_name() + "-" + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        path = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }

    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        std::string file = (path / name).string();
        std::FILE* f = std::fopen(file.c_str(), "wb");
        if (f) {
            if (!bytes.empty())
                std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return file;
    }
};

}

namespace px {

// Test names show a format by its name, not as the bytes of an enumeration.
inline void PrintTo(Format format, std::ostream* out) { *out << test::format_name(format); }

}
