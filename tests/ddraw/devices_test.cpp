// Creating DirectDraw objects for the machine's devices, enumerating devices and modes.
#include "dd_helpers.h"

namespace {

using ddtest::Platform;

// Checks DirectDrawCreate against the configured devices, then device enumeration and the
// display-mode calls of IDirectDraw2. The creation cases run on a machine with a third device that
// refuses to be created, and each row picks the GUID, a spoiled argument or an injected fault. The
// enumeration tests pass a local list through the context argument; the callback copies each entry
// into it and ends the walk early through its return value. Each fixture resets the platform
// before its test, so device order and desktop mode come from that test's own configuration.
GUID second_device_guid() { return rt::default_machine().devices[1].guid; }

// The default machine plus a third device that cannot be created.
rt::MachineConfig machine_with_broken_device()
{
    rt::MachineConfig config = rt::default_machine();
    rt::DeviceInfo broken = config.devices[1];
    // Flipping the low 16 bits makes a GUID that must differ from the copied one, so a lookup by
    // GUID can tell the two devices apart.
    broken.guid.Data1 ^= 0xFFFF;
    broken.description = "Broken";
    broken.fails_to_create = true;
    // Appended last so the default devices keep their indices. The Broken case reads index 2,
    // which holds this device only while the default machine has exactly two.
    config.devices.push_back(broken);
    return config;
}

struct CreateCase {
    const char* name;
    enum { Null, Second, Unknown, Broken } guid;
    bool outer;
    bool null_out;
    bool fault;
    HRESULT expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CreateCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const CreateCase& c, std::ostream* out) { *out << c.name; }

class Create : public testing::TestWithParam<CreateCase> {
protected:
    void SetUp() override { w32test::reset_platform(machine_with_broken_device()); }
    void TearDown() override { w32test::reset_platform(); }
};

TEST_P(Create, AnswersAsDocumented)
{
    const CreateCase& c = GetParam();
    GUID guid {};
    GUID* pointer = nullptr;
    // The null case leaves pointer at nullptr; the others fill the local guid and point at it, so
    // it has to outlive the call below.
    switch (c.guid) {
    case CreateCase::Null: break;
    case CreateCase::Second: guid = second_device_guid(); pointer = &guid; break;
    case CreateCase::Unknown: guid = { 1, 2, 3, { 4, 5, 6, 7, 8, 9, 10, 11 } }; pointer = &guid; break;
    case CreateCase::Broken: guid = rt::machine().devices[2].guid; pointer = &guid; break;
    }
    if (c.fault)
        w32test::inject_fault("DirectDrawCreate");
    // Only a non-null address, not a COM object: the call has to refuse aggregation without
    // calling through it.
    IUnknown* outer = reinterpret_cast<IUnknown*>(&guid);
    // Starts non-null so that the null check on the failure path proves the call cleared it.
    LPDIRECTDRAW dd = reinterpret_cast<LPDIRECTDRAW>(&guid);
    HRESULT hr = DirectDrawCreate(pointer, c.null_out ? nullptr : &dd, c.outer ? outer : nullptr);
    EXPECT_EQ(hr, c.expected);
    // Here dd was never passed and still holds its made-up starting value, so neither check below
    // applies.
    if (c.null_out)
        return;
    if (hr == DD_OK) {
        ASSERT_NE(dd, nullptr);
        // A result of 0 shows that creation handed out exactly one reference.
        EXPECT_EQ(dd->Release(), 0u);
    } else {
        EXPECT_EQ(dd, nullptr);
    }
}

// The row names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Create, testing::Values(
    CreateCase { "primary_display_driver", CreateCase::Null, false, false, false, DD_OK },
    CreateCase { "second_device", CreateCase::Second, false, false, false, DD_OK },
    CreateCase { "unknown_guid", CreateCase::Unknown, false, false, false, DDERR_INVALIDDIRECTDRAWGUID },
    CreateCase { "device_that_fails", CreateCase::Broken, false, false, false, DDERR_NODIRECTDRAWHW },
    CreateCase { "aggregation", CreateCase::Null, true, false, false, CLASS_E_NOAGGREGATION },
    CreateCase { "no_out_pointer", CreateCase::Null, false, true, false, DDERR_INVALIDPARAMS },
    CreateCase { "injected_fault", CreateCase::Null, false, false, true, DDERR_NODIRECTDRAWHW }),
    [](const auto& row) { return std::string(row.param.name); });

struct Enumerated {
    bool null_guid;
    GUID guid;
    std::string description;
    std::string driver;
};

// A null GUID is stored as a zero GUID plus a flag, since a zero value alone could not be told
// from a real one. The second entry makes the size 2, which is no longer below 2, so the walk is
// cancelled there.
BOOL CALLBACK collect_device(GUID* guid, LPSTR description, LPSTR driver, LPVOID context)
{
    auto* list = static_cast<std::vector<Enumerated>*>(context);
    list->push_back({ guid == nullptr, guid ? *guid : GUID {}, description, driver });
    return list->size() < 2 ? DDENUMRET_OK : DDENUMRET_CANCEL;
}

class Enumerate : public Platform {};

TEST_F(Enumerate, ListsThePrimaryDriverFirstWithANullGuid)
{
    rt::MachineConfig config = machine_with_broken_device();
    std::swap(config.devices[0], config.devices[1]); // the primary is not first in the configuration
    // Replaces the machine that the fixture's SetUp installed, so it must come before the
    // enumeration.
    w32test::reset_platform(config);

    std::vector<Enumerated> list;
    EXPECT_EQ(DirectDrawEnumerateA(collect_device, &list), DD_OK);
    // Three devices are configured, so a size of 2 shows the cancel was obeyed. Cancelling still
    // counts as DD_OK.
    ASSERT_EQ(list.size(), 2u) << "the callback cancels after the second device";
    EXPECT_TRUE(list[0].null_guid);
    EXPECT_EQ(list[0].description, "Primary Display Driver");
    EXPECT_EQ(list[0].driver, "display");
    EXPECT_FALSE(list[1].null_guid);
    EXPECT_TRUE(list[1].guid == second_device_guid());
    EXPECT_EQ(list[1].description, "Software Rasterizer");

    EXPECT_EQ(DirectDrawEnumerateA(nullptr, &list), DDERR_INVALIDPARAMS);
}

// The default limit of 1000 lets an ordinary enumeration run to its end; a test lowers it to
// cancel early.
struct ModeList {
    std::vector<DDSURFACEDESC> modes;
    size_t stop_after = 1000;
};

// The limit is tested after the push: with stop_after 1 the first mode is stored, 1 < 1 is false
// and the walk ends. Even a limit of 0 would store one mode.
HRESULT CALLBACK collect_mode(LPDDSURFACEDESC desc, LPVOID context)
{
    auto* list = static_cast<ModeList*>(context);
    list->modes.push_back(*desc);
    return list->modes.size() < list->stop_after ? DDENUMRET_OK : DDENUMRET_CANCEL;
}

class DisplayModes : public Platform {
protected:
    // Two refresh rates of one mode, which flags 0 must report once.
    rt::MachineConfig machine() const override
    {
        rt::MachineConfig config = rt::default_machine();
        // Goes to device 0, the one create_dd() opens with its null GUID. Platform::SetUp calls
        // machine(), so the mode is in place before the test body runs.
        config.devices[0].modes.push_back({ 640, 480, 16, 75 });
        return config;
    }
};

TEST_F(DisplayModes, ReportEachSizeAndDepthOnceWithItsFormat)
{
    IDirectDraw2* dd = create_dd();
    ModeList list;
    ASSERT_EQ(dd->EnumDisplayModes(0, nullptr, &list, collect_mode), DD_OK);
    EXPECT_GE(list.modes.size(), 19u);
    int found_640x480x16 = 0;
    for (const DDSURFACEDESC& mode : list.modes) {
        EXPECT_EQ(mode.dwSize, sizeof(DDSURFACEDESC));
        EXPECT_EQ(mode.dwFlags, DWORD(DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE));
        // With flags 0 the rates are merged, so no single rate is reported.
        EXPECT_EQ(mode.dwRefreshRate, 0u);
        EXPECT_EQ(mode.ddpfPixelFormat.dwSize, sizeof(DDPIXELFORMAT));
        // A lower bound, because rows may be padded: 640 pixels at 16 bits need at least 640 * 16
        // / 8 = 1280 bytes.
        EXPECT_GE(mode.lPitch, LONG(mode.dwWidth * mode.ddpfPixelFormat.dwRGBBitCount / 8));
        if (mode.dwWidth == 640 && mode.dwHeight == 480 && mode.ddpfPixelFormat.dwRGBBitCount == 16) {
            ++found_640x480x16;
            EXPECT_EQ(mode.ddpfPixelFormat.dwFlags, DWORD(DDPF_RGB));
            EXPECT_EQ(mode.ddpfPixelFormat.dwRBitMask, 0xF800u);
            EXPECT_EQ(mode.ddpfPixelFormat.dwGBitMask, 0x07E0u);
            EXPECT_EQ(mode.ddpfPixelFormat.dwBBitMask, 0x001Fu);
        }
        if (mode.ddpfPixelFormat.dwRGBBitCount == 8) {
            EXPECT_EQ(mode.ddpfPixelFormat.dwFlags, DWORD(DDPF_RGB | DDPF_PALETTEINDEXED8));
        }
    }
    EXPECT_EQ(found_640x480x16, 1);
    dd->Release();
}

TEST_F(DisplayModes, RefreshRatesMatchingAndCancelling)
{
    IDirectDraw2* dd = create_dd();
    DDSURFACEDESC match = ddtest::sized_desc();
    // Only fields flagged here take part in the match. The refresh rate is not flagged, so both
    // 640x480x16 entries pass.
    match.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    match.dwWidth = 640;
    match.dwHeight = 480;
    match.ddpfPixelFormat.dwRGBBitCount = 16;

    ModeList rates;
    ASSERT_EQ(dd->EnumDisplayModes(DDEDM_REFRESHRATES, &match, &rates, collect_mode), DD_OK);
    ASSERT_EQ(rates.modes.size(), 2u);
    EXPECT_EQ(rates.modes[0].dwRefreshRate, 0u);
    EXPECT_EQ(rates.modes[1].dwRefreshRate, 75u);

    ModeList first;
    first.stop_after = 1;
    ASSERT_EQ(dd->EnumDisplayModes(0, nullptr, &first, collect_mode), DD_OK);
    EXPECT_EQ(first.modes.size(), 1u);

    // The same description was accepted above with its proper size, so a wrong dwSize must be
    // refused before its fields are used.
    match.dwSize = 108 + 16;
    EXPECT_EQ(dd->EnumDisplayModes(0, &match, &first, collect_mode), DDERR_INVALIDPARAMS);
    EXPECT_EQ(dd->EnumDisplayModes(0, nullptr, &first, nullptr), DDERR_INVALIDPARAMS);
    dd->Release();
}

TEST_F(DisplayModes, GetDisplayModeDescribesTheDesktop)
{
    IDirectDraw2* dd = create_dd();
    DDSURFACEDESC desc = ddtest::sized_desc();
    ASSERT_EQ(dd->GetDisplayMode(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, 800u);
    EXPECT_EQ(desc.dwHeight, 600u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 32u);
    EXPECT_EQ(desc.dwRefreshRate, 60u);
    DWORD hz = 0;
    EXPECT_EQ(dd->GetMonitorFrequency(&hz), DD_OK);
    EXPECT_EQ(hz, 60u);
    // The description is still filled from the successful call; only its size is spoiled.
    desc.dwSize = 0;
    EXPECT_EQ(dd->GetDisplayMode(&desc), DDERR_INVALIDPARAMS);
    dd->Release();
}

}
