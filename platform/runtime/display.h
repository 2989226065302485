// The emulated machine: its display (the memory of the current mode, which the host shows),
// its DirectDraw devices and their display modes, and the one clock.
#pragma once

#include "pixels/canvas.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rt {

struct ModeInfo {
    int width;
    int height;
    int bits;        // 8, 16, 24 or 32
    int refresh = 0; // Hz; 0 means the adapter's default (60)
    bool rgb555 = false; // 16-bit modes are 5-6-5 unless this is set
    px::Format format() const;
};

struct DeviceInfo {
    bool has_guid = false;  // the primary display driver is enumerated with a NULL GUID
    GUID guid {};
    std::string description;
    std::string driver_name;
    bool fails_to_create = false; // DirectDrawCreate answers DDERR_NODIRECTDRAWHW
    std::vector<ModeInfo> modes;
};

// The parts of the screen written since the host last showed it: a short list of rectangles,
// or the whole screen. Past kMax rectangles a new one merges into the one it grows least, and
// a list that adds up to most of the screen becomes the whole screen, so a host never uploads
// much more than what changed nor walks a long list.
class Damage {
public:
    static constexpr int kMax = 16;

    // `area` clipped to `screen`; nothing when that leaves nothing.
    void add(const px::Rect& area, const px::Rect& screen);
    void add(const Damage& other, const px::Rect& screen);
    void add_whole() { m_whole = true; m_count = 0; }
    void clear() { m_whole = false; m_count = 0; }

    bool whole() const { return m_whole; }
    bool empty() const { return !m_whole && m_count == 0; }
    // The rectangles when not whole; they may overlap.
    const px::Rect* begin() const { return m_rects; }
    const px::Rect* end() const { return m_rects + m_count; }
    int count() const { return m_count; }

private:
    bool m_whole = false;
    int m_count = 0;
    px::Rect m_rects[kMax] {};
};

struct MachineConfig {
    ModeInfo desktop { 800, 600, 32, 60 };
    std::vector<DeviceInfo> devices; // in enumeration order
};

// The standard machine: two devices, the primary display driver first, and at least 19 modes
// from 320x200 to 1920x1080 in 8, 16 and 32 bits per pixel.
MachineConfig default_machine();

class Display {
public:
    // The mode in force now and the memory GDI and the primary surface draw into.
    const ModeInfo& mode() const { return m_mode; }
    const px::Canvas& gdi_screen() const { return m_gdi; }
    // What the host shows: the GDI screen, or the front buffer of an active flip chain.
    const px::Canvas& front() const { return *m_front; }
    // A flip puts `canvas` (null: the GDI screen) in front. `identity` names its memory,
    // unique over the process (0: not known), so that memory freed and allocated again at the
    // same place is not taken for the buffer that was there.
    void set_front(const px::Canvas* canvas, uint64_t identity = 0);
    px::Palette& palette() { return m_palette; }

    // Every write into pixel memory reports itself here with the rectangle it wrote (canvas
    // coordinates); it counts as damage when `target` is the memory the host shows. Writes
    // that replace the whole picture at once (a mode, a palette) damage it all.
    void note_write(const px::Canvas& target, const px::Rect& area);
    void damage_whole() { m_damage.add_whole(); }
    // Asked for by a host that uploads only the damage. Then a flip damages only where the
    // new front differs from the one before: each buffer that was in front once keeps where
    // it may differ from the front now (the writes into either since), and the flip compares
    // the two buffers' memory there, so what it keeps stays as small as what really differs.
    // Otherwise, and for a buffer it knows nothing of, a new front damages the whole screen.
    void follow_flips(bool on);
    // What changed since the host last took it; the host clears it once it has shown it.
    const Damage& damage() const { return m_damage; }
    void clear_damage() { m_damage.clear(); }

    // The emulated display's vertical blanks, which presents keep time with: W32_MAXFPS per
    // second when set, else the host display's refresh (60 Hz until a host knows better).
    void set_host_refresh(int hz) { m_host_refresh = hz > 0 ? hz : 60; }
    int host_refresh() const { return m_host_refresh; }
    int vertical_blank_rate() const;
    // False with W32_MAXFPS=0: blits onto the screen then go at once (benchmarks).
    bool presents_paced() const;

    // Switches the display memory to a new mode. Everyone who listens (DirectDraw loses its
    // surfaces, USER resizes the desktop) hears of it before this returns.
    bool set_mode(const ModeInfo& mode);
    // A counter that moves whenever the display memory is replaced.
    uint64_t mode_generation() const { return m_generation; }

    // Hosts compare this with their last picture to know whether to show a new one.
    uint64_t change_count() const { return m_changes; }
    void note_change() { ++m_changes; }

    // Writes into display memory that a present cannot see coming: GDI's DCs on a canvas of
    // someone else's (the screen's, a surface's), Locks, flips, mode changes. A present that
    // remembers what it left on the screen may rely on it only while this count stands still
    // and no such DC is open.
    uint64_t foreign_writes() const { return m_foreign_writes; }
    void note_foreign_write() { ++m_foreign_writes; }
    int open_canvas_dcs() const { return m_canvas_dcs; }
    void canvas_dc_opened()
    {
        ++m_canvas_dcs;
        ++m_foreign_writes;
    }
    void canvas_dc_closed()
    {
        --m_canvas_dcs;
        ++m_foreign_writes;
    }
    void forget_canvas_dcs() { m_canvas_dcs = 0; }

    using Listener = std::function<void()>;
    int add_mode_listener(Listener listener);
    void remove_mode_listener(int id);

    Display();

private:
    // A buffer that was in front, and where it may differ from the front of now.
    struct Behind {
        const uint8_t* bits = nullptr;
        uint64_t identity = 0;
        uint64_t left_front = 0; // the flip that took it from the front: the oldest goes first
        Damage differs;
    };
    static constexpr int kBehind = 9; // a flip chain's buffers, the front among them

    void forget_behind();
    uint64_t gdi_identity() const { return (1ull << 63) | m_generation; }

    ModeInfo m_mode { 800, 600, 32, 60 };
    px::ZeroedBytes m_memory;
    px::Canvas m_gdi;
    const px::Canvas* m_front = &m_gdi;
    // The front as it was put there: a flip chain trades memory under the canvas m_front
    // points at before it says so, and writes in between belong to the buffer coming in.
    px::Canvas m_front_canvas;
    uint64_t m_front_identity = 0;
    bool m_follow_flips = false;
    Behind m_behind[kBehind];
    int m_behind_count = 0;
    uint64_t m_flips = 0;
    px::Palette m_palette;
    Damage m_damage;
    int m_host_refresh = 60;
    uint64_t m_generation = 0;
    uint64_t m_changes = 0;
    uint64_t m_foreign_writes = 0;
    int m_canvas_dcs = 0;
    std::vector<std::pair<int, Listener>> m_listeners;
    int m_next_listener = 1;
};

// The machine of this process, configured at start-up (or by tests) and never destroyed,
// so that objects released by static destructors after WinMain still find it.
MachineConfig& machine();
namespace detail {
extern Display* the_display; // set as the machine is made
Display& first_display();
}
// Asked for many times a frame, so the usual case is kept in line.
inline Display& display()
{
    Display* d = detail::the_display;
    return d ? *d : detail::first_display();
}
// Re-creates the display in the desktop mode of `config` (tests, start-up).
void configure_machine(const MachineConfig& config);

// One clock: virtual in the headless host, real in the window host. Milliseconds.
namespace detail {
struct VirtualClock {
    bool on = true;
    uint64_t ms = 1000;
};
extern VirtualClock virtual_clock;
uint64_t real_now_ms();
}
inline uint64_t now_ms() { return detail::virtual_clock.on ? detail::virtual_clock.ms : detail::real_now_ms(); }
uint64_t now_us(); // the same clock in microseconds
// Moves time forward to `ms`: a sleep in the window host, a jump of the virtual clock headless.
void wait_until_ms(uint64_t ms);
void use_virtual_clock(bool virtual_clock);
bool uses_virtual_clock();
// The next moment after `now` at which something is due (a timer), or UINT64_MAX: the
// headless script's waits stop there, so what falls due inside a wait happens in order.
void set_deadline_source(uint64_t (*next_after)(uint64_t now));
uint64_t next_deadline_after(uint64_t now);

}
