// What the DirectDraw tests share: a clean platform per test, a DirectDraw object held through
// IDirectDraw2 as the program holds it, a top-level window, and surface helpers that go
// through the API.
#pragma once

#include <ddraw.h>
#include <windows.h>

#include "pixels/kernels.h"
#include "w32/test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ddtest {

inline rt::MachineConfig machine_with_desktop(int width, int height, int bits)
{
    rt::MachineConfig config = rt::default_machine();
    config.desktop = { width, height, bits, 60 };
    return config;
}

// The messages the test window received, for checking that a mode change resized it.
struct WindowLog {
    int size_messages = 0;
    int last_width = 0;
    int last_height = 0;
};
inline WindowLog& window_log()
{
    static WindowLog s_log;
    return s_log;
}

inline LRESULT CALLBACK test_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_SIZE) {
        WindowLog& log = window_log();
        ++log.size_messages;
        log.last_width = LOWORD(lparam);
        log.last_height = HIWORD(lparam);
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// An empty description with its size set, as every call that takes or fills one asks.
inline DDSURFACEDESC sized_desc()
{
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    return desc;
}

inline DDSURFACEDESC offscreen_desc(int width, int height)
{
    DDSURFACEDESC desc = sized_desc();
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    return desc;
}

inline DDSURFACEDESC primary_desc(DWORD back_buffers = 0)
{
    DDSURFACEDESC desc = sized_desc();
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (back_buffers) {
        desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc.dwBackBufferCount = back_buffers;
        desc.ddsCaps.dwCaps |= DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    }
    return desc;
}

inline DDBLTFX fill_fx(DWORD colour)
{
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof fx);
    fx.dwSize = sizeof fx;
    fx.dwFillColor = colour;
    return fx;
}

// Reads one raw pixel through Lock; 0xDEADBEEF when the surface cannot be locked.
inline uint32_t pixel(IDirectDrawSurface* surface, int x, int y)
{
    DDSURFACEDESC desc = sized_desc();
    if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
        return 0xDEADBEEF;
    px::Canvas canvas;
    canvas.bits = static_cast<uint8_t*>(desc.lpSurface);
    canvas.pitch = desc.lPitch;
    canvas.width = static_cast<int>(desc.dwWidth);
    canvas.height = static_cast<int>(desc.dwHeight);
    canvas.format = desc.ddpfPixelFormat.dwRGBBitCount == 16 ? px::Format::Rgb565
        : desc.ddpfPixelFormat.dwRGBBitCount == 8            ? px::Format::Index8
                                                             : px::Format::Xrgb8888;
    uint32_t value = px::read_pixel(canvas, x, y);
    surface->Unlock(nullptr);
    return value;
}

inline HRESULT fill(IDirectDrawSurface* surface, const RECT* rect, DWORD colour)
{
    DDBLTFX fx = fill_fx(colour);
    return surface->Blt(const_cast<RECT*>(rect), nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
}

// A clean platform, and a DirectDraw object that the test releases or the reset frees.
class Platform : public testing::Test {
protected:
    void SetUp() override { w32test::reset_platform(machine()); }
    void TearDown() override { w32test::reset_platform(); }
    virtual rt::MachineConfig machine() const { return rt::default_machine(); }

    // DirectDrawCreate, then IDirectDraw2 as the program asks for it, keeping only that.
    IDirectDraw2* create_dd(GUID* guid = nullptr)
    {
        LPDIRECTDRAW dd1 = nullptr;
        if (DirectDrawCreate(guid, &dd1, nullptr) != DD_OK)
            return nullptr;
        IDirectDraw2* dd2 = nullptr;
        dd1->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd2));
        dd1->Release();
        return dd2;
    }

    // A visible popup window at (x, y), w x h, whose WM_SIZE messages window_log() counts.
    HWND create_window(int x, int y, int w, int h, DWORD style = WS_POPUP | WS_VISIBLE)
    {
        WNDCLASSA wc;
        std::memset(&wc, 0, sizeof wc);
        wc.lpfnWndProc = test_window_proc;
        wc.lpszClassName = "DDrawTestWindow";
        RegisterClassA(&wc); // fails harmlessly when an earlier test registered it
        window_log() = {};
        return CreateWindowExA(0, "DDrawTestWindow", "test", style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
    }

    IDirectDrawSurface* create_surface(IDirectDraw2* dd, DDSURFACEDESC desc)
    {
        IDirectDrawSurface* surface = nullptr;
        HRESULT hr = dd->CreateSurface(&desc, &surface, nullptr);
        EXPECT_EQ(hr, DD_OK);
        return surface;
    }

    // Leak lines the platform would print now.
    static std::string leak_report()
    {
        testing::internal::CaptureStderr();
        rt::report_leaks();
        return testing::internal::GetCapturedStderr();
    }
};

}
