// What the DirectDraw and GDI targets share: surfaces of each pixel format made through the
// API, and one way to stop with a reason.
#pragma once

#include <ddraw.h>
#include <windows.h>

#include "pixels/kernels.h"

#include <cstdio>
#include <cstring>

namespace fuzz {

constexpr px::Format k_formats[] = { px::Format::Index8, px::Format::Rgb555, px::Format::Rgb565, px::Format::Rgb888,
                                     px::Format::Xrgb8888 };

[[noreturn]] inline void fail(const char* target, const char* what)
{
    std::fprintf(stderr, "%s: %s\n", target, what);
    __builtin_trap();
}

inline DDPIXELFORMAT pixel_format(px::Format format)
{
    DDPIXELFORMAT pf;
    std::memset(&pf, 0, sizeof pf);
    pf.dwSize = sizeof pf;
    pf.dwRGBBitCount = static_cast<DWORD>(px::bits_per_pixel(format));
    if (format == px::Format::Index8) {
        pf.dwFlags = DDPF_PALETTEINDEXED8;
        return pf;
    }
    px::Masks masks = px::masks_of(format);
    pf.dwFlags = DDPF_RGB;
    pf.dwRBitMask = masks.red;
    pf.dwGBitMask = masks.green;
    pf.dwBBitMask = masks.blue;
    return pf;
}

// An off-screen surface of the format, or null when CreateSurface refuses it.
inline IDirectDrawSurface* make_surface(IDirectDraw* dd, int width, int height, px::Format format)
{
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    desc.ddpfPixelFormat = pixel_format(format);
    IDirectDrawSurface* surface = nullptr;
    if (dd->CreateSurface(&desc, &surface, nullptr) != DD_OK)
        return nullptr;
    return surface;
}

}
