// Window classes: registration and its documented failures, lookups, unregistering.
#include "user32_fixture.h"

using namespace user32test;

namespace {

class Classes : public User32Test {
public:
    // A valid record for tests to register as it is or spoil in one field. It keeps the pointer to
    // name without copying the text, so the name must outlive the record; the tests pass literals.
    WNDCLASSEXA make(const char* name)
    {
        WNDCLASSEXA wc {};
        wc.cbSize = sizeof wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = recorder_proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszMenuName = MAKEINTRESOURCE(102);
        wc.lpszClassName = name;
        return wc;
    }
};

TEST_F(Classes, RegistrationChecksTheRecordAndTheName)
{
    WNDCLASSEXA wc = make("SkelvaneProc");
    // The size tells the function which record it was given, so the size of the older WNDCLASSA
    // must be refused. Once the size is put right, the same record registers, which shows that
    // nothing else was wrong with it.
    wc.cbSize = sizeof(WNDCLASSA);
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    wc.cbSize = sizeof wc;
    ATOM atom = RegisterClassExA(&wc);
    EXPECT_NE(atom, 0);
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    WNDCLASSEXA other = make("skelvaneproc"); // names compare without case
    EXPECT_EQ(RegisterClassExA(&other), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

    WNDCLASSA plain {};
    plain.lpfnWndProc = recorder_proc;
    plain.lpszClassName = "Plain";
    EXPECT_NE(RegisterClassA(&plain), 0);
    w32test::inject_fault("RegisterClassA");
    // A new name, so that the failure can come from the injected fault and not from "Plain" being
    // registered already.
    plain.lpszClassName = "Plain2";
    EXPECT_EQ(RegisterClassA(&plain), 0);

    // A window of a class named by its atom.
    HWND hwnd = CreateWindowExA(0, MAKEINTATOM(atom), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(hwnd, nullptr);
}

TEST_F(Classes, InfoReportsWhatWasRegistered)
{
    WNDCLASSEXA wc = make("Info");
    ATOM atom = RegisterClassExA(&wc);
    WNDCLASSEXA info {};
    // On success the return value is the class atom, not just TRUE. The lookup ignores case, but
    // the name reported below is spelled as it was registered.
    EXPECT_EQ(GetClassInfoExA(GetModuleHandleA(nullptr), "INFO", &info), static_cast<BOOL>(atom));
    EXPECT_EQ(info.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(info.lpfnWndProc, recorder_proc);
    EXPECT_EQ(info.lpszMenuName, MAKEINTRESOURCE(102));
    EXPECT_STREQ(info.lpszClassName, "Info");
    EXPECT_FALSE(GetClassInfoExA(nullptr, "Missing", &info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
}

// The two records have different layouts, so the trace must read the name from the right place for
// each function, and a null record must be printed as NULL.
TEST_F(Classes, TheTraceNamesTheClassOfEitherRecord)
{
    WNDCLASSEXA wc = make("Traced");
    WNDCLASSA plain {};
    plain.lpfnWndProc = recorder_proc;
    plain.lpszClassName = "PlainTraced";
    w32test::capture_trace(true);
    RegisterClassExA(&wc);
    RegisterClassA(&plain);
    RegisterClassA(nullptr);
    w32test::capture_trace(false);
    EXPECT_THAT(w32test::trace_lines_starting("RegisterClass"),
                testing::ElementsAre(testing::StartsWith("RegisterClassExA({\"Traced\"}) = "),
                                     testing::StartsWith("RegisterClassA({\"PlainTraced\"}) = "),
                                     "RegisterClassA(NULL) = 0x0"));
}

// A class cannot go while a window of it exists. After the window is destroyed the first call
// succeeds, the second finds no class, and the name is free to be registered again.
TEST_F(Classes, UnregisteringWaitsForTheLastWindow)
{
    WNDCLASSEXA wc = make("Short");
    RegisterClassExA(&wc);
    HWND hwnd = CreateWindowExA(0, "Short", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(UnregisterClassA("Short", GetModuleHandleA(nullptr)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    DestroyWindow(hwnd);
    EXPECT_TRUE(UnregisterClassA("Short", GetModuleHandleA(nullptr)));
    EXPECT_FALSE(UnregisterClassA("Short", GetModuleHandleA(nullptr)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
    EXPECT_NE(RegisterClassExA(&wc), 0);
}

}
