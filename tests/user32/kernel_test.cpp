// The kernel calls of a windowed program, system cursors and icons, system metrics and
// colours.
#include "user32_fixture.h"

#include <cctype>
#include <filesystem>

using namespace user32test;

namespace {

// Checks the small system calls around a windowed program against fixed answers: resources, module
// names, cursors, the clock, metrics, arithmetic, strings and debug output. Failing calls are
// checked for both their return value and the last error, which has to be read before another call
// can change it. Tests that need the simulated machine or its host use this fixture; the metrics
// test resets the platform itself, and the arithmetic and string tests need no set-up.
class Kernel : public User32Test {};

TEST_F(Kernel, ResourcesAreFoundLoadedAndSized)
{
    HMODULE module = GetModuleHandleA(nullptr);
    ASSERT_NE(module, nullptr);

    HRSRC found = FindResourceA(module, MAKEINTRESOURCE(102), RT_MENU);
    ASSERT_NE(found, nullptr);
    // The Ex call takes the type before the name, the other way round from FindResourceA. "#102"
    // is the text form of the integer id 102, so both must find the same resource.
    EXPECT_EQ(FindResourceExA(module, RT_MENU, "#102", MAKELANGID(LANG_ICELANDIC, SUBLANG_DEFAULT)), found);
    EXPECT_GT(SizeofResource(module, found), 0u);
    const void* data = LockResource(LoadResource(module, found));
    ASSERT_NE(data, nullptr);
    // This menu is built from the resource's bytes and belongs to the test, which therefore
    // destroys it.
    HMENU menu = LoadMenuIndirectA(data);
    EXPECT_EQ(GetMenuItemCount(menu), 1);
    DestroyMenu(menu);

    // The program has menus but none with id 999, so the name is what is missing. It has no
    // bitmaps at all, so the next lookup fails on the type.
    EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCE(999), RT_MENU), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCE(1), RT_BITMAP), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    // The address of a local variable stands in for a handle that no lookup returned.
    EXPECT_EQ(LoadResource(module, reinterpret_cast<HRSRC>(&module)), nullptr);
    EXPECT_EQ(SizeofResource(module, nullptr), 0u);
}

// The one module is the executable that runs, here the test's own, by whatever name it has.
TEST_F(Kernel, TheModuleIsTheRunningExecutable)
{
    const std::string path = std::filesystem::canonical("/proc/self/exe").string();
    const std::string file = std::filesystem::path(path).filename().string();
    HMODULE module = GetModuleHandleA(nullptr);
    std::string upper = file;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Case does not matter, and neither does an added ".exe" or a final dot. The names in the next
    // loop must match nothing, even the one with a single letter too many.
    for (const std::string& name : { path, file, upper, file + ".exe", file + "." })
        EXPECT_EQ(GetModuleHandleA(name.c_str()), module) << name;
    for (const std::string& name : { std::string("skelvane.exe"), std::string("other.dll"), file + "x" }) {
        SetLastError(0);
        EXPECT_EQ(GetModuleHandleA(name.c_str()), nullptr) << name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    }

    char buffer[4096];
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, sizeof buffer), path.size());
    EXPECT_EQ(buffer, path);
    EXPECT_EQ(GetModuleFileNameA(module, buffer, sizeof buffer), path.size());
    // Too small: cut, ended by a zero, the buffer's size back with the error.
    char small[5];
    SetLastError(0);
    // Five bytes hold four characters and the zero, so a path starting "/home" would come back as
    // "/hom".
    EXPECT_EQ(GetModuleFileNameA(module, small, sizeof small), sizeof small);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(small), path.substr(0, 4));
    EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(&module), buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(Kernel, OnlyTheSystemHasCursorsAndIcons)
{
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    EXPECT_NE(arrow, nullptr);
    // System cursors are shared, so loading one twice gives the same handle.
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
    EXPECT_NE(LoadCursorA(nullptr, IDC_IBEAM), arrow);
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
    EXPECT_EQ(LoadIconA(GetModuleHandleA(nullptr), "SkelvaneProc"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCE(1)), nullptr);
    SetCursor(arrow);
    // SetCursor returns the cursor it replaces, here the arrow set one line above.
    EXPECT_EQ(SetCursor(nullptr), arrow);
}

TEST_F(Kernel, TimeComesFromTheOneClock)
{
    DWORD before = GetTickCount();
    Sleep(250);
    // The unsigned difference holds even if the counter wraps: from 0xFFFFFFF0 to 0xEA is still
    // 250.
    EXPECT_EQ(GetTickCount() - before, 250u); // the virtual clock of the tests moves exactly
    SetLastError(1234);
    EXPECT_EQ(GetLastError(), 1234u);
}

TEST(Metrics, ScreenSizeFollowsTheDisplayMode)
{
    rt::MachineConfig machine = rt::default_machine();
    machine.desktop = { 1024, 768, 16, 60 };
    // The metrics are read from the platform's display mode, so the changed machine must be in
    // place before the first query.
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
    // Back to the default machine, so that later tests do not inherit the 1024 by 768 desktop.
    w32test::reset_platform();
    EXPECT_EQ(GetObjectType(GetSysColorBrush(COLOR_BTNFACE)), static_cast<DWORD>(OBJ_BRUSH)); // made again after a reset
}

}

namespace {

struct MulDivCase {
    int number, numerator, denominator, expected;
};

TEST(SmallCalls, MulDivRoundsHalfAwayFromZeroAndAnswersMinusOneWhenItCannot)
{
    // 5 / 2 = 2.5 becomes 3 and -2.5 becomes -3, while 7 / 3 goes down to 2. 0x7FFFFFFF * 2 / 2
    // fits only if the product is kept in 64 bits. A zero denominator or a result beyond 32 bits
    // gives -1.
    const MulDivCase cases[] = {
        { 5, 1, 2, 3 },      { -5, 1, 2, -3 },     { 5, -1, 2, -3 },   { 7, 1, 3, 2 },
        { 8, 1, 3, 3 },      { 10, 10, -4, -25 },  { 3, 0, 7, 0 },     { 1, 1, 0, -1 },
        { 0x7FFFFFFF, 2, 2, 0x7FFFFFFF },           { 0x7FFFFFFF, 2, 1, -1 },
        { 96, 12, 72, 16 }, // points to pixels at 96 dpi
    };
    for (const MulDivCase& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

TEST(SmallCalls, StringsOfTheCodePage)
{
    char buffer[16] = "";
    EXPECT_EQ(lstrlenA(nullptr), 0);
    EXPECT_EQ(lstrcpyA(buffer, "Gl\xFD"), buffer);
    EXPECT_EQ(lstrcatA(buffer, "gga"), buffer);
    EXPECT_STREQ(buffer, "Gl\xFDgga");
    EXPECT_EQ(lstrlenA(buffer), 6);
    // The limit of 4 includes the ending zero, which leaves three characters.
    EXPECT_EQ(lstrcpynA(buffer, "abcdef", 4), buffer);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(lstrcpyA(nullptr, "x"), nullptr);

    // Case matters only between strings that differ in nothing else, lower case first.
    const struct { const char *a, *b; int cmp, cmpi; } order[] = {
        { "apple", "Banana", -1, -1 }, { "a", "A", -1, 0 },       { "Zebra", "apple", 1, 1 },
        { "\xC9tude", "\xE9TUDE", 1, 0 }, { "", nullptr, 0, 0 }, { "ab", "abc", -1, -1 },
    };
    // A null string compares as an empty one. "Zebra" follows "apple" although Z has the smaller
    // byte value. In the accented pair the first letter decides: the capital sorts after the small
    // one, and ignoring case they are equal.
    for (const auto& c : order) {
        EXPECT_EQ(lstrcmpA(c.a, c.b), c.cmp) << c.a;
        EXPECT_EQ(lstrcmpiA(c.a, c.b), c.cmpi) << c.a;
    }
}

TEST_F(Kernel, NoCursorWhileHiddenOrSetToNull)
{
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    SetCursor(arrow);
    // Raises the counter and takes off the 1, which gives its value before the call; the next line
    // restores it.
    int count = ShowCursor(TRUE) - 1; // whatever it was, shown from here
    ShowCursor(FALSE);
    m_host->cursor_shown.clear();
    EXPECT_EQ(ShowCursor(FALSE), count - 1);
    EXPECT_EQ(ShowCursor(FALSE), count - 2);
    EXPECT_EQ(ShowCursor(TRUE), count - 1);
    EXPECT_EQ(ShowCursor(TRUE), count);
    EXPECT_EQ(SetCursor(nullptr), arrow);
    EXPECT_EQ(SetCursor(nullptr), nullptr);
    EXPECT_EQ(SetCursor(arrow), nullptr);
    // The host hears only of changes. With a count of 0, the calls go to -1 (hidden), -2, -1 and 0
    // (shown); then the null cursor hides it, a second null changes nothing, and the arrow shows
    // it again.
    EXPECT_THAT(m_host->cursor_shown, testing::ElementsAre(false, true, false, true));
}

}

namespace {

TEST_F(Kernel, DebugStringsReachStandardErrorOnlyWhenAsked)
{
    rt::Settings settings = rt::settings();
    // Capturing starts before the first call, so that "quiet" would be caught if it were printed.
    testing::internal::CaptureStderr();
    OutputDebugStringA("quiet\n");
    settings.debug_output = true;
    rt::replace_settings(settings);
    // Byte 0xFD is U+00FD, which UTF-8 writes as C3 BD. The null string after it must add nothing.
    OutputDebugStringA("Gl\xFDgga\n"); // code page 1252, printed as UTF-8
    OutputDebugStringA(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Gl\xC3\xBDgga\n");
}

}
