// What the USER tests share: a clean platform, a host whose input the test queues, and a
// window procedure that records every message it gets (then leaves it to DefWindowProcA
// unless the test answers it).
#pragma once

#include "w32/host.h"
#include "w32/test.h"

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace user32test {

struct Record {
    HWND hwnd;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};

// Answers a message instead of DefWindowProcA when it returns true.
using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>;

inline std::vector<Record>& records()
{
    static std::vector<Record> s_records;
    return s_records;
}

inline Handler& handler()
{
    static Handler s_handler;
    return s_handler;
}

inline LRESULT CALLBACK recorder_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    records().push_back({ hwnd, message, wparam, lparam });
    LRESULT result = 0;
    if (handler() && handler()(hwnd, message, wparam, lparam, result))
        return result;
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

inline const char* message_name(UINT message)
{
    switch (message) {
    case WM_CREATE: return "WM_CREATE";
    case WM_DESTROY: return "WM_DESTROY";
    case WM_MOVE: return "WM_MOVE";
    case WM_SIZE: return "WM_SIZE";
    case WM_ACTIVATE: return "WM_ACTIVATE";
    case WM_SETFOCUS: return "WM_SETFOCUS";
    case WM_KILLFOCUS: return "WM_KILLFOCUS";
    case WM_ENABLE: return "WM_ENABLE";
    case WM_SETTEXT: return "WM_SETTEXT";
    case WM_GETTEXT: return "WM_GETTEXT";
    case WM_PAINT: return "WM_PAINT";
    case WM_CLOSE: return "WM_CLOSE";
    case WM_QUIT: return "WM_QUIT";
    case WM_ERASEBKGND: return "WM_ERASEBKGND";
    case WM_SHOWWINDOW: return "WM_SHOWWINDOW";
    case WM_ACTIVATEAPP: return "WM_ACTIVATEAPP";
    case WM_SETCURSOR: return "WM_SETCURSOR";
    case WM_MOUSEACTIVATE: return "WM_MOUSEACTIVATE";
    case WM_GETMINMAXINFO: return "WM_GETMINMAXINFO";
    case WM_WINDOWPOSCHANGING: return "WM_WINDOWPOSCHANGING";
    case WM_WINDOWPOSCHANGED: return "WM_WINDOWPOSCHANGED";
    case WM_NCCREATE: return "WM_NCCREATE";
    case WM_NCDESTROY: return "WM_NCDESTROY";
    case WM_NCCALCSIZE: return "WM_NCCALCSIZE";
    case WM_NCHITTEST: return "WM_NCHITTEST";
    case WM_NCPAINT: return "WM_NCPAINT";
    case WM_NCACTIVATE: return "WM_NCACTIVATE";
    case WM_NCLBUTTONDOWN: return "WM_NCLBUTTONDOWN";
    case WM_NCLBUTTONUP: return "WM_NCLBUTTONUP";
    case WM_NCMOUSEMOVE: return "WM_NCMOUSEMOVE";
    case WM_KEYDOWN: return "WM_KEYDOWN";
    case WM_KEYUP: return "WM_KEYUP";
    case WM_CHAR: return "WM_CHAR";
    case WM_SYSKEYDOWN: return "WM_SYSKEYDOWN";
    case WM_SYSKEYUP: return "WM_SYSKEYUP";
    case WM_SYSCHAR: return "WM_SYSCHAR";
    case WM_COMMAND: return "WM_COMMAND";
    case WM_SYSCOMMAND: return "WM_SYSCOMMAND";
    case WM_INITMENU: return "WM_INITMENU";
    case WM_INITMENUPOPUP: return "WM_INITMENUPOPUP";
    case WM_MENUSELECT: return "WM_MENUSELECT";
    case WM_ENTERIDLE: return "WM_ENTERIDLE";
    case WM_MOUSEMOVE: return "WM_MOUSEMOVE";
    case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP: return "WM_LBUTTONUP";
    case WM_RBUTTONDOWN: return "WM_RBUTTONDOWN";
    case WM_PARENTNOTIFY: return "WM_PARENTNOTIFY";
    case WM_ENTERMENULOOP: return "WM_ENTERMENULOOP";
    case WM_EXITMENULOOP: return "WM_EXITMENULOOP";
    case WM_CAPTURECHANGED: return "WM_CAPTURECHANGED";
    default: return "WM_?";
    }
}

// The names of the messages `hwnd` got (any window for NULL), in order, leaving out those
// in `skip`.
inline std::vector<std::string> names(HWND hwnd = nullptr, std::vector<UINT> skip = { WM_NCHITTEST, WM_SETCURSOR })
{
    std::vector<std::string> out;
    for (const Record& r : records()) {
        if (hwnd && r.hwnd != hwnd)
            continue;
        bool skipped = false;
        for (UINT s : skip)
            skipped |= s == r.message;
        if (!skipped)
            out.push_back(message_name(r.message));
    }
    return out;
}

inline std::vector<Record> of(UINT message, HWND hwnd = nullptr)
{
    std::vector<Record> out;
    for (const Record& r : records())
        if (r.message == message && (!hwnd || r.hwnd == hwnd))
            out.push_back(r);
    return out;
}

// Queued in place of an event: the host has nothing that time, so the platform goes idle.
constexpr host::EventKind k_pause = static_cast<host::EventKind>(0xFF);

// Input the test queues; the platform takes it one event at a time.
class FakeHost : public host::Host {
public:
    const char* name() const override { return "fake"; }
    bool next_event(host::Event& event) override
    {
        ++polls;
        if (events.empty())
            return false;
        event = events.front();
        events.pop_front();
        return event.kind != k_pause;
    }
    void wait_for_input(int ms) override
    {
        last_wait_ms = ms;
        // A modal loop waiting for input the test never queued would wait for ever.
        if (events.empty() && ++idle_waits > 100000) {
            ADD_FAILURE() << "the platform waits for input that never comes";
            std::abort();
        }
    }

    void show_cursor(bool shown) override { cursor_shown.push_back(shown); }
    void set_title(const std::string& title) override { this->title = title; }

    std::deque<host::Event> events;
    std::vector<bool> cursor_shown; // what the host was told, in order
    std::string title;              // as the host was last told
    int polls = 0;
    int idle_waits = 0;
    int last_wait_ms = 0;
};

inline host::Event key_event(host::EventKind kind, unsigned vk, char32_t ch = 0, unsigned scan = 0)
{
    host::Event e;
    e.kind = kind;
    e.vk = vk;
    e.ch = ch;
    e.scan = scan;
    return e;
}

inline host::Event mouse_event(host::EventKind kind, int x, int y, host::Button button = host::Button::Left)
{
    host::Event e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = button;
    return e;
}

class User32Test : public testing::Test {
public:
    void SetUp() override
    {
        w32test::reset_platform();
        auto fake = std::make_unique<FakeHost>();
        m_host = fake.get();
        host::install(std::move(fake));
        records().clear();
        handler() = nullptr;
        WNDCLASSEXA wc {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = recorder_proc;
        wc.cbWndExtra = DLGWINDOWEXTRA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "Recorder";
        ASSERT_NE(RegisterClassExA(&wc), 0);
    }
    void TearDown() override
    {
        handler() = nullptr;
        w32test::reset_platform();
    }

    HWND create(DWORD style, int x, int y, int width, int height, HWND parent = nullptr, HMENU menu = nullptr,
                DWORD ex_style = 0, const char* title = "Test")
    {
        return CreateWindowExA(ex_style, "Recorder", title, style, x, y, width, height, parent, menu,
                               GetModuleHandleA(nullptr), nullptr);
    }

    // A shown, active top-level window with a caption, its records cleared.
    HWND shown_window(int x = 100, int y = 100, int width = 300, int height = 200)
    {
        HWND hwnd = create(WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, x, y, width, height);
        ShowWindow(hwnd, SW_SHOWNORMAL);
        UpdateWindow(hwnd);
        records().clear();
        return hwnd;
    }

    // What the screen shows at (x, y).
    COLORREF pixel(int x, int y)
    {
        HDC dc = GetDC(nullptr);
        COLORREF color = GetPixel(dc, x, y);
        ReleaseDC(nullptr, dc);
        return color;
    }

    void queue(const host::Event& event) { m_host->events.push_back(event); }
    void pause()
    {
        host::Event e;
        e.kind = k_pause;
        queue(e);
    }
    void key(unsigned vk, char32_t ch = 0)
    {
        queue(key_event(host::EventKind::KeyDown, vk, ch));
        queue(key_event(host::EventKind::KeyUp, vk));
    }
    void alt_key(unsigned vk)
    {
        queue(key_event(host::EventKind::KeyDown, VK_MENU));
        key(vk);
        queue(key_event(host::EventKind::KeyUp, VK_MENU));
    }
    void click(int x, int y)
    {
        queue(mouse_event(host::EventKind::MouseMove, x, y));
        queue(mouse_event(host::EventKind::MouseDown, x, y));
        queue(mouse_event(host::EventKind::MouseUp, x, y));
    }

    // Takes and dispatches messages until nothing waits and the host has nothing more;
    // returns the exit code when WM_QUIT came, else -1.
    int pump()
    {
        MSG msg;
        for (int guard = 0; guard < 100000; ++guard) {
            if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (m_host->events.empty())
                    return -1;
                continue;
            }
            if (msg.message == WM_QUIT)
                return static_cast<int>(msg.wParam);
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        ADD_FAILURE() << "the queue never ran dry";
        return -1;
    }

    FakeHost* m_host = nullptr;
};

// What the idle owner of a modal test ends a dialog or message box with that input did not end.
constexpr int k_left_open = 77;

// Modal windows (dialogs, message boxes) shown over `owner`. The owner hears when the modal
// loop waits for input: the first time, on_idle may look at the modal window and queue more;
// once all input is taken, one still open is ended from here with k_left_open.
class ModalTest : public User32Test {
protected:
    void SetUp() override
    {
        User32Test::SetUp();
        owner = shown_window(50, 50, 500, 400);
        handler() = [this](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
            if (hwnd != owner || message != WM_ENTERIDLE)
                return false;
            idle_reasons.push_back(static_cast<UINT>(wparam));
            HWND modal = reinterpret_cast<HWND>(lparam);
            if (on_idle) {
                auto once = std::move(on_idle);
                on_idle = nullptr;
                once(modal);
            }
            // EndDialog hides a modal dialog at once, so a hidden one has been answered.
            if (m_host->events.empty() && IsWindowVisible(modal))
                EndDialog(modal, k_left_open);
            result = 0;
            return true;
        };
    }

    HWND owner = nullptr;
    std::function<void(HWND)> on_idle;
    std::vector<UINT> idle_reasons; // what each WM_ENTERIDLE said the loop was
};

}
