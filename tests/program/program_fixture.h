// What the program's tests share: a clean platform and a clean program for every test, a
// folder of small bitmaps to run in, and readers for the trace lines the program caused.
#pragma once

#include "ddholder.h"
#include "ddsprite.h"
#include "skelvane.h"

#include "w32/test.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <ddraw.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

inline bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& out, const RECT& r)
{
    return out << '(' << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom << ')';
}

namespace program_test {

// One trace line taken apart: "Name(arg,arg,...) = result". Arguments are split at the
// commas outside parentheses, braces and quotes, so "(1,2,3,4)" stays one argument.
struct Call {
    std::string name;
    std::vector<std::string> args;
    std::string result;
};
Call parse_call(const std::string& line);
// "(l,t,r,b)" as a RECT; false for anything else (NULL, a name).
bool parse_rect(const std::string& text, RECT& rect);

// Calls made since a mark, optionally only those named `name` ("IDirectDrawSurface::Blt").
class TraceMark {
public:
    TraceMark() : m_start(w32test::trace_lines().size()) {}
    std::vector<Call> calls(const std::string& name = "") const;
    int count(const std::string& name) const { return static_cast<int>(calls(name).size()); }
    std::vector<std::string> lines() const;

private:
    size_t m_start;
};

// The name the trace gives a COM object ("surface#3"), read from the trace of an AddRef and
// Release of it, which leave its count as it was; "NULL" for none.
std::string traced(IUnknown* object);
// The name the trace gives a handle ("hwnd#1", "hdc#2").
std::string traced(HWND hwnd);
std::string traced(HDC hdc);

// One blit as the trace shows it: destination <- source, with its flags.
struct Blit {
    std::string target, source;
    RECT dest {}, src {};
    std::string flags;
};
std::vector<Blit> blits_since(const TraceMark& mark);

// A 24-bit bottom-up BMP file of w x h whose pixel (x, y) is rgb(x, y) as 0x00RRGGBB.
std::vector<uint8_t> bmp24(int w, int h, const std::function<uint32_t(int, int)>& rgb);
void write_file(const std::string& name, const std::vector<uint8_t>& bytes);
// The colour the test bitmaps hold at (x, y): distinct for every pixel of a small bitmap.
uint32_t test_pixel(int x, int y);

// A clean platform and program per test, run in a fresh working folder. TearDown takes the
// program down as WM_DESTROY would and forgets the holder's window and rectangle.
class ProgramTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual rt::MachineConfig machine_config() { return rt::default_machine(); }

    // The class and the window, shown, as WinMain makes them.
    void open_window();
    // The window and the device in windowed presentation.
    void start_windowed();
    // Runs the loop until the queue is empty, rendering nothing (the window is made inactive).
    void drain_queue();
    // A headless host whose script is `script` (commands one per line).
    void use_script(const std::string& script);

    HINSTANCE m_hInstance = nullptr;

private:
    std::filesystem::path m_old_dir, m_dir;
};

}
