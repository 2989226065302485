// Running out of memory: the program allocates with new (std::nothrow), and no list may be
// left holding an entry that GetTiles, Draw or a dialog would follow. The nothrow forms of
// operator new are replaced here so that a chosen allocation of a chosen size fails.
#include "program_fixture.h"

#include "dialogs.h"
#include "resource.h"

#include <cstddef>
#include <new>

namespace {

size_t s_fail_size = 0; // 0: no allocation fails
int s_fail_countdown = 0;

bool should_fail(std::size_t size)
{
    if (s_fail_size == 0 || size != s_fail_size)
        return false;
    if (--s_fail_countdown > 0)
        return false;
    s_fail_size = 0;
    return true;
}

void* allocate(std::size_t size, bool array) noexcept
{
    if (should_fail(size))
        return nullptr;
    try {
        return array ? ::operator new[](size) : ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, false); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, true); }

namespace program_test {
namespace {

// The nth nothrow allocation of `size` bytes from now fails.
void fail_allocation(size_t size, int nth = 1)
{
    s_fail_size = size;
    s_fail_countdown = nth;
}

class OutOfMemory : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        start_windowed();
    }
    void TearDown() override
    {
        s_fail_size = 0;
        ProgramTest::TearDown();
    }
};

TEST_F(OutOfMemory, NoSpriteWhenItCannotBeAllocated)
{
    fail_allocation(sizeof(CDDSurfaceHolder));
    EXPECT_EQ(g_DDHolder.CreateSurfaceHolder("a.bmp", RECT {}, CLR_INVALID), nullptr);
    EXPECT_EQ(g_DDHolder.m_Holders.GetCount(), 0);
}

TEST_F(OutOfMemory, NoSpriteWhenTheListCannotGrow)
{
    // The list's first storage holds eight pointers.
    fail_allocation(8 * sizeof(void*));
    EXPECT_EQ(g_DDHolder.CreateSurfaceHolder("a.bmp", RECT {}, CLR_INVALID), nullptr);
    EXPECT_EQ(g_DDHolder.m_Holders.GetCount(), 0);
    CDDSurfaceHolder* sprite = g_DDHolder.CreateSurfaceHolder("a.bmp", RECT {}, CLR_INVALID);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(g_DDHolder.m_Holders.GetCount(), 1);
}

TEST_F(OutOfMemory, SpriteWithoutRoomForATileHasNoTilesAndTriesAgain)
{
    write_file("wide.bmp", bmp24(900, 10, test_pixel));
    CDDSurfaceHolder* sprite = g_DDHolder.CreateSurfaceHolder("wide.bmp", RECT {}, CLR_INVALID);
    fail_allocation(sizeof(CDDSurfaceList), 2);
    TraceMark mark;
    EXPECT_FALSE(sprite->Load());
    EXPECT_EQ(sprite->m_Tiles.GetCount(), 0);
    // Both tile surfaces were made and both were released: the first with its tile, the
    // second because no tile could take it.
    EXPECT_EQ(mark.count("IDirectDraw2::CreateSurface"), 2);
    std::vector<Call> released = mark.calls("IDirectDrawSurface::Release");
    ASSERT_EQ(released.size(), 2u);
    EXPECT_EQ(released[0].result, "0");
    EXPECT_EQ(released[1].result, "0");
    EXPECT_EQ(sprite->GetTiles().GetCount(), 2);
}

TEST_F(OutOfMemory, SpriteWithoutRoomInItsListHasNoTiles)
{
    write_file("wide.bmp", bmp24(900, 10, test_pixel));
    CDDSurfaceHolder* sprite = g_DDHolder.CreateSurfaceHolder("wide.bmp", RECT {}, CLR_INVALID);
    fail_allocation(8 * sizeof(void*));
    TraceMark mark;
    EXPECT_FALSE(sprite->Load());
    EXPECT_EQ(sprite->m_Tiles.GetCount(), 0);
    EXPECT_EQ(mark.count("IDirectDrawSurface::Release"), 1);
}

struct Probe {
    std::vector<std::string> texts;
};
Probe* s_probe = nullptr;

INT_PTR CALLBACK listing_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    DLGPROC inner = GetDlgItem(dialog, IDC_DEVICELIST) ? DeviceDlgProc : ModeDlgProc;
    INT_PTR answer = inner(dialog, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        bool combo = GetDlgItem(dialog, IDC_DEVICELIST) != nullptr;
        HWND list = GetDlgItem(dialog, combo ? IDC_DEVICELIST : IDC_MODELIST);
        LRESULT n = SendMessageA(list, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            char text[256] = {};
            SendMessageA(list, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            LRESULT data = SendMessageA(list, combo ? CB_GETITEMDATA : LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
            s_probe->texts.push_back(std::string(text) + (data ? "" : " (no data)"));
        }
        // Close on the default device, or without a mode, so nothing changes.
        SendMessageA(list, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    }
    return answer;
}

TEST_F(OutOfMemory, DeviceWhoseGuidCannotBeKeptIsNotOffered)
{
    Probe probe;
    s_probe = &probe;
    fail_allocation(sizeof(GUID));
    DialogBoxParamA(g_hInstance, MAKEINTRESOURCE(IDD_DEVICE), g_hWnd, listing_proc, 0);
    s_probe = nullptr;
    EXPECT_EQ(probe.texts, (std::vector<std::string> { "Primary Display Driver (no data)" }));
}

TEST_F(OutOfMemory, ModeWhoseCopyCannotBeKeptIsNotOffered)
{
    Probe probe;
    s_probe = &probe;
    fail_allocation(sizeof(DDSURFACEDESC), 5);
    DialogBoxParamA(g_hInstance, MAKEINTRESOURCE(IDD_MODE), g_hWnd, listing_proc, 0);
    s_probe = nullptr;
    EXPECT_EQ(probe.texts.size(), rt::default_machine().devices[0].modes.size() - 1);
    for (const std::string& text : probe.texts)
        EXPECT_EQ(text.find("(no data)"), std::string::npos) << text;
}

}
}
