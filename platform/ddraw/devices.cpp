// The DirectDraw devices of the machine: creating an object for one, enumerating them, and
// describing their display modes and pixel formats.
#include "ddraw/ddraw_internal.h"

#include <cstring>
#include <string>

namespace ddraw {

// A mode listed with refresh 0 or less counts as 60 Hz, so that a mode search or a frequency query
// has a usable number to work with.
int refresh_of(const rt::ModeInfo& mode) { return mode.refresh > 0 ? mode.refresh : 60; }

// Blanks are taken to fall at multiples of 1000 / rate milliseconds from time zero, and the answer
// is later than now_ms. With a rate of 60 and a time of 100, 100 * 60 / 1000 gives blank 6, the
// next is 7, and 7000 / 60 rounded up is 117. The rate divides, so it must not be zero.
uint64_t next_vertical_blank_ms(uint64_t now_ms)
{
    uint64_t rate = static_cast<uint64_t>(rt::display().vertical_blank_rate());
    uint64_t next = (now_ms * rate) / 1000 + 1;
    // Rounded up: 116 would lie just before blank 7, and a wait begun then would find the same
    // blank again.
    return (next * 1000 + rate - 1) / rate;
}

// Refresh 0 accepts the first mode of that size and depth. Otherwise the rates are compared
// through refresh_of, so a request for 60 also finds a mode listed with 0. The result points into
// device.modes and lasts no longer than that list stays unchanged.
const rt::ModeInfo* find_mode(const rt::DeviceInfo& device, DWORD width, DWORD height, DWORD bits, DWORD refresh)
{
    for (const rt::ModeInfo& mode : device.modes)
        if (static_cast<DWORD>(mode.width) == width && static_cast<DWORD>(mode.height) == height
            && static_cast<DWORD>(mode.bits) == bits
            && (refresh == 0 || static_cast<DWORD>(refresh_of(mode)) == refresh))
            return &mode;
    return nullptr;
}

void fill_pixel_format(px::Format format, DDPIXELFORMAT& pf)
{
    std::memset(&pf, 0, sizeof pf);
    pf.dwSize = sizeof(DDPIXELFORMAT);
    pf.dwFlags = DDPF_RGB;
    if (format == px::Format::Index8)
        pf.dwFlags |= DDPF_PALETTEINDEXED8;
    pf.dwRGBBitCount = static_cast<DWORD>(px::bits_per_pixel(format));
    px::Masks masks = px::masks_of(format);
    pf.dwRBitMask = masks.red;
    pf.dwGBitMask = masks.green;
    pf.dwBBitMask = masks.blue;
}

bool format_from_pixel_format(const DDPIXELFORMAT& pf, px::Format& format)
{
    if (pf.dwSize != sizeof(DDPIXELFORMAT) || (pf.dwFlags & ~(DDPF_RGB | DDPF_PALETTEINDEXED8)) != 0)
        return false;
    // Tested before DDPF_RGB, because fill_pixel_format sets both flags for Index8.
    if (pf.dwFlags & DDPF_PALETTEINDEXED8) {
        format = px::Format::Index8;
        return pf.dwRGBBitCount == 8;
    }
    if (!(pf.dwFlags & DDPF_RGB))
        return false;
    // Depth and the three masks must agree together; without a match the caller's format keeps its
    // old value.
    for (px::Format candidate : { px::Format::Rgb565, px::Format::Rgb555, px::Format::Rgb888, px::Format::Xrgb8888 }) {
        px::Masks masks = px::masks_of(candidate);
        if (pf.dwRGBBitCount == static_cast<DWORD>(px::bits_per_pixel(candidate)) && pf.dwRBitMask == masks.red
            && pf.dwGBitMask == masks.green && pf.dwBBitMask == masks.blue) {
            format = candidate;
            return true;
        }
    }
    return false;
}

// The refresh rate comes from the caller, not from the mode, because a mode enumeration without
// rates reports 0 here.
void describe_mode(const rt::ModeInfo& mode, DWORD refresh, DDSURFACEDESC& desc)
{
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof(DDSURFACEDESC);
    desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
    desc.dwWidth = static_cast<DWORD>(mode.width);
    desc.dwHeight = static_cast<DWORD>(mode.height);
    desc.lPitch = static_cast<LONG>(px::aligned_pitch(mode.width, mode.format()));
    desc.dwRefreshRate = refresh;
    fill_pixel_format(mode.format(), desc.ddpfPixelFormat);
}

namespace {

// The special values DDCREATE_HARDWAREONLY (1) and DDCREATE_EMULATIONONLY (2) of later
// versions travel in the GUID pointer; no small value may be read as an address.
bool is_small_value(const GUID* guid) { return reinterpret_cast<uintptr_t>(guid) < 0x10000; }

// Null, 1 and 2 select the first device without a GUID or, if there is none, the first in the
// list.
const rt::DeviceInfo* find_device(const GUID* guid)
{
    const auto& devices = rt::machine().devices;
    if (!guid || guid == reinterpret_cast<const GUID*>(1) || guid == reinterpret_cast<const GUID*>(2)) {
        for (const rt::DeviceInfo& device : devices)
            if (!device.has_guid)
                return &device;
        return devices.empty() ? nullptr : &devices.front();
    }
    // Must stay between the test for 1 and 2, which are small as well, and the loop, which reads
    // through the pointer.
    if (is_small_value(guid))
        return nullptr;
    for (const rt::DeviceInfo& device : devices)
        if (device.has_guid && device.guid == *guid)
            return &device;
    return nullptr;
}

}

}

HRESULT WINAPI DirectDrawCreate(GUID* guid, LPDIRECTDRAW* dd, LPUNKNOWN outer)
{
    rt::CallTrace call("DirectDrawCreate", ddraw::is_small_value(guid) && guid ? nullptr : guid, dd, outer);

    if (!dd)
        return call.hresult(DDERR_INVALIDPARAMS);
    *dd = nullptr;
    if (outer)
        return call.hresult(CLASS_E_NOAGGREGATION);
    // Asked before the lookup, which also returns null for an empty list and would turn this case
    // into an invalid GUID.
    if (rt::machine().devices.empty())
        return call.hresult(DDERR_NODIRECTDRAWHW);
    const rt::DeviceInfo* device = ddraw::find_device(guid);
    if (!device)
        return call.hresult(DDERR_INVALIDDIRECTDRAWGUID);
    if (device->fails_to_create || call.fault_requested())
        return call.hresult(DDERR_NODIRECTDRAWHW);

    *dd = ddraw::create_directdraw(*device);
    return call.hresult(DD_OK);
}

HRESULT WINAPI DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context)
{
    rt::CallTrace call("DirectDrawEnumerateA", reinterpret_cast<const void*>(callback), context);

    if (!callback || call.fault_requested())
        return call.hresult(DDERR_INVALIDPARAMS);

    // Copies, so that neither a callback that writes into its strings nor one that changes
    // the machine can reach the configuration while it is walked.
    struct Entry {
        bool has_guid;
        GUID guid;
        std::string description;
        std::string driver_name;
    };
    std::vector<Entry> entries;
    // Pass 0 collects the devices without a GUID and pass 1 those with one, so the former are
    // reported first; within a pass the configured order holds.
    for (int pass = 0; pass < 2; ++pass)
        for (const rt::DeviceInfo& device : rt::machine().devices)
            if (device.has_guid == (pass == 1))
                entries.push_back({ device.has_guid, device.guid, device.description, device.driver_name });

    for (Entry& entry : entries) {
        BOOL more;
        {
            rt::ProgramCall program;
            more = callback(entry.has_guid ? &entry.guid : nullptr, entry.description.data(), entry.driver_name.data(),
                            context);
        }
        // Stopping early is no failure: the caller still gets DD_OK.
        if (more == DDENUMRET_CANCEL)
            break;
    }
    return call.hresult(DD_OK);
}
