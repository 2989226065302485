// The kernel calls of a windowed program, system cursors and icons, system metrics and
// colours.
#include "user32_fixture.h"

using namespace user32test;

namespace {

class Kernel : public User32Test {};

TEST_F(Kernel, ResourcesAreFoundLoadedAndSized)
{
    HMODULE module = GetModuleHandleA(nullptr);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetModuleHandleA("SKELVANE.EXE"), module);
    EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

    HRSRC found = FindResourceA(module, MAKEINTRESOURCE(102), RT_MENU);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(FindResourceExA(module, RT_MENU, "#102", MAKELANGID(LANG_ICELANDIC, SUBLANG_DEFAULT)), found);
    EXPECT_GT(SizeofResource(module, found), 0u);
    const void* data = LockResource(LoadResource(module, found));
    ASSERT_NE(data, nullptr);
    HMENU menu = LoadMenuIndirectA(data);
    EXPECT_EQ(GetMenuItemCount(menu), 1);
    DestroyMenu(menu);

    EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCE(999), RT_MENU), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCE(1), RT_BITMAP), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_EQ(LoadResource(module, reinterpret_cast<HRSRC>(&module)), nullptr);
    EXPECT_EQ(SizeofResource(module, nullptr), 0u);
}

TEST_F(Kernel, OnlyTheSystemHasCursorsAndIcons)
{
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    EXPECT_NE(arrow, nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
    EXPECT_NE(LoadCursorA(nullptr, IDC_IBEAM), arrow);
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
    EXPECT_EQ(LoadIconA(GetModuleHandleA(nullptr), "SkelvaneProc"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCE(1)), nullptr);
    SetCursor(arrow);
    EXPECT_EQ(SetCursor(nullptr), arrow);
}

TEST_F(Kernel, TimeComesFromTheOneClock)
{
    DWORD before = GetTickCount();
    Sleep(250);
    EXPECT_EQ(GetTickCount() - before, 250u); // the virtual clock of the tests moves exactly
    SetLastError(1234);
    EXPECT_EQ(GetLastError(), 1234u);
}

TEST(Metrics, ScreenSizeFollowsTheDisplayMode)
{
    rt::MachineConfig machine = rt::default_machine();
    machine.desktop = { 1024, 768, 16, 60 };
    w32test::reset_platform(machine);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    EXPECT_EQ(GetSystemMetrics(SM_CYMENU), 19);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
    EXPECT_EQ(GetSysColor(999), 0u);
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    EXPECT_NE(face, nullptr);
    EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), face);
    EXPECT_EQ(GetSysColorBrush(-1), nullptr);
    w32test::reset_platform();
    EXPECT_EQ(GetObjectType(GetSysColorBrush(COLOR_BTNFACE)), static_cast<DWORD>(OBJ_BRUSH)); // made again after a reset
}

}
