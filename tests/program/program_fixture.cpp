/*
 * Reads the platform's call trace for the program tests and sets up and clears the state each test
 * runs in. A TraceMark remembers how long the trace was; lines() copies what came after, calls()
 * passes each line through parse_call, and blits_since turns the Blt calls into rectangles and
 * flags. The traced overloads give the names that appear in those arguments, so a test can match a
 * pointer or handle against them. All of this needs the capture that SetUp turns on. TearDown has
 * to reset the program's globals because they outlive the test object.
 */
#include "program_fixture.h"

#include "w32/host.h"

#include <unistd.h>

#include <fstream>
#include <random>

namespace program_test {

// Walks the arguments once, tracking bracket depth and quotes. "F(a,(1,2)) = 0" gives the name F,
// the arguments a and (1,2), and the result 0; a line with no parenthesis becomes the name alone.
Call parse_call(const std::string& line)
{
    Call call;
    size_t open = line.find('(');
    if (open == std::string::npos) {
        call.name = line;
        return call;
    }
    call.name = line.substr(0, open);
    int depth = 0;
    bool quoted = false;
    std::string arg;
    size_t i = open + 1;
    for (; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            arg += c;
            // An escaped character is copied together with its backslash, so \" does not end the
            // string.
            if (c == '\\' && i + 1 < line.size())
                arg += line[++i];
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == '(' || c == '{' || c == '[') {
            ++depth;
        } else if (c == ')' || c == '}' || c == ']') {
            if (depth == 0)
                break;
            --depth;
        } else if (c == ',' && depth == 0) {
            call.args.push_back(arg);
            arg.clear();
            continue;
        }
        arg += c;
    }
    // "F()" yields no arguments, while "F(a,)" yields a and an empty one.
    if (!arg.empty() || !call.args.empty())
        call.args.push_back(arg);
    // The search starts at the closing parenthesis, so an " = " inside an argument is not taken
    // for the result.
    size_t equals = line.find(" = ", i);
    if (equals != std::string::npos)
        call.result = line.substr(equals + 3);
    return call;
}

bool parse_rect(const std::string& text, RECT& rect)
{
    long l, t, r, b;
    char end = 0;
    // The fifth conversion, %c, is what proves that a closing parenthesis follows the numbers; on
    // failure rect keeps its old value.
    if (std::sscanf(text.c_str(), "(%ld,%ld,%ld,%ld%c", &l, &t, &r, &b, &end) != 5 || end != ')')
        return false;
    rect = { static_cast<LONG>(l), static_cast<LONG>(t), static_cast<LONG>(r), static_cast<LONG>(b) };
    return true;
}

std::vector<std::string> TraceMark::lines() const
{
    const std::vector<std::string>& all = w32test::trace_lines();
    // If the trace is now shorter than the mark, the clamped start gives an empty list instead of
    // an iterator past the end.
    return std::vector<std::string>(all.begin() + static_cast<ptrdiff_t>(std::min(m_start, all.size())), all.end());
}

std::vector<Call> TraceMark::calls(const std::string& name) const
{
    std::vector<Call> calls;
    for (const std::string& line : lines()) {
        Call call = parse_call(line);
        if (name.empty() || call.name == name)
            calls.push_back(call);
    }
    return calls;
}

std::string traced(IUnknown* object)
{
    if (!object)
        return "NULL";
    // The mark limits the search to the two calls below. Their lines stay in the trace, so a mark
    // taken earlier sees them too.
    TraceMark mark;
    object->AddRef();
    object->Release();
    std::vector<Call> calls = mark.calls();
    return calls.empty() || calls[0].args.empty() ? "?" : calls[0].args[0];
}

std::string traced(HWND hwnd)
{
    std::string out;
    rt::format_arg(out, hwnd);
    return out;
}

std::string traced(HDC hdc)
{
    std::string out;
    rt::format_arg(out, hdc);
    return out;
}

std::vector<Blit> blits_since(const TraceMark& mark)
{
    std::vector<Blit> blits;
    for (const Call& call : mark.calls("IDirectDrawSurface::Blt")) {
        Blit blit;
        // A call with too few arguments still adds a blank Blit, so the number of blits stays
        // right. A rectangle printed as NULL leaves its field at zeros.
        if (call.args.size() >= 5) {
            blit.target = call.args[0];
            parse_rect(call.args[1], blit.dest);
            blit.source = call.args[2];
            parse_rect(call.args[3], blit.src);
            blit.flags = call.args[4];
        }
        blits.push_back(blit);
    }
    return blits;
}

std::vector<uint8_t> bmp24(int w, int h, const std::function<uint32_t(int, int)>& rgb)
{
    // Rows are padded to a multiple of four bytes: w = 5 needs 15 and gets 16, w = 20 needs 60 and
    // stays at 60.
    const uint32_t stride = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
    const uint32_t image = stride * static_cast<uint32_t>(h);
    std::vector<uint8_t> out;
    auto put16 = [&](uint32_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
    auto put32 = [&](uint32_t v) { put16(v); put16(v >> 16); };
    out.push_back('B');
    out.push_back('M');
    put32(14 + 40 + image); // bfSize
    put32(0);               // bfReserved1, bfReserved2
    put32(14 + 40);         // bfOffBits
    put32(40);              // biSize
    put32(static_cast<uint32_t>(w));
    put32(static_cast<uint32_t>(h)); // bottom-up
    put16(1);               // biPlanes
    put16(24);              // biBitCount
    put32(0);               // BI_RGB
    put32(image);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    // The bottom row is written first, which is what a positive height means in a BMP.
    for (int row = h - 1; row >= 0; --row) {
        size_t start = out.size();
        for (int x = 0; x < w; ++x) {
            uint32_t c = rgb(x, row);
            out.push_back(uint8_t(c));       // blue
            out.push_back(uint8_t(c >> 8));  // green
            out.push_back(uint8_t(c >> 16)); // red
        }
        out.resize(start + stride, 0);
    }
    return out;
}

void write_file(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// (3, 5) gives 0x030540. The fixed blue of 0x40 keeps every pixel different from black and white,
// the scene's two colour keys. Coordinates repeat after 256.
uint32_t test_pixel(int x, int y)
{
    return (static_cast<uint32_t>(x & 0xFF) << 16) | (static_cast<uint32_t>(y & 0xFF) << 8) | 0x40u;
}

void ProgramTest::SetUp()
{
    w32test::reset_platform(machine_config());
    w32test::capture_trace(true);
    m_hInstance = GetModuleHandleA(nullptr);
    g_hWnd = nullptr;
    g_hInstance = nullptr;
    g_bActive = FALSE;
    g_pLogo = nullptr;
    g_pOrbiter = nullptr;
    g_nAngle = 0;

    // One generator serves the whole process, so each test draws a new folder name.
    static std::mt19937_64 s_random { std::random_device {}() };
    m_old_dir = std::filesystem::current_path();
    m_dir = std::filesystem::temp_directory_path() / ("skelvane-program-" + std::to_string(s_random()));
    std::filesystem::create_directories(m_dir);
    // From here on, relative names such as "dx.bmp" resolve inside the test's own folder.
    std::filesystem::current_path(m_dir);
}

void ProgramTest::TearDown()
{
    // As WM_DESTROY would: the scene and any sprite a test made, then the device.
    DeleteScene();
    // The loop ends only because deleting a holder takes it out of the list.
    while (g_DDHolder.m_Holders.GetCount() > 0)
        delete g_DDHolder.m_Holders.GetAt(0);
    g_DDHolder.ReleaseAll();
    if (g_hWnd && IsWindow(g_hWnd))
        DestroyWindow(g_hWnd);
    // Windows refuses to unregister a class that still has a window, so this follows
    // DestroyWindow.
    UnregisterClassA("SkelvaneProc", m_hInstance);
    g_DDHolder.ReleaseAll();
    g_DDHolder.m_hWnd = nullptr;
    g_DDHolder.m_bFullScreen = FALSE;
    g_DDHolder.m_rcScreen = RECT {};
    g_hWnd = nullptr;
    g_bActive = FALSE;

    w32test::capture_trace(false);
    w32test::reset_platform();
    // Leave the folder before deleting it. The error_code overload below does not throw, so a
    // failed clean-up does not fail the test.
    std::filesystem::current_path(m_old_dir);
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
}

void ProgramTest::open_window()
{
    RegisterSkelvaneClass(m_hInstance);
    g_hWnd = CreateSkelvaneWindow(m_hInstance);
    // A failed ASSERT returns from this helper alone; its caller carries on.
    ASSERT_NE(g_hWnd, nullptr);
    ShowWindow(g_hWnd, SW_SHOW);
    UpdateWindow(g_hWnd);
}

void ProgramTest::start_windowed()
{
    open_window();
    StartDirectDraw();
    ASSERT_NE(g_DDHolder.m_pBackBuffer, nullptr);
}

void ProgramTest::drain_queue()
{
    // With the flag down, RunLoopOnce handles messages and draws no frame. PM_NOREMOVE leaves each
    // message for it to take, and the count stops a queue that keeps refilling.
    BOOL active = g_bActive;
    g_bActive = FALSE;
    MSG msg {};
    for (int i = 0; i < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE); ++i)
        ASSERT_TRUE(RunLoopOnce(&msg)) << "WM_QUIT while draining";
    // Overwrites whatever the drained messages did to the flag.
    g_bActive = active;
}

void ProgramTest::use_script(const std::string& script)
{
    const std::string path = (m_dir / "script.txt").string();
    // The temporary stream closes at the end of this statement, so the whole script is on disk
    // before make_headless gets the path.
    std::ofstream(path) << script << '\n';
    std::string error;
    auto headless = host::make_headless(path, error);
    ASSERT_TRUE(headless) << error;
    host::install(std::move(headless));
}

}
