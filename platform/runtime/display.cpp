// The emulated machine: devices, display modes, the display memory and the clock.
#include "runtime/display.h"

#include "pixels/kernels.h"
#include "runtime/rt.h"
#include "w32/host.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <cstring>
#include <utility>

namespace rt {

// The rgb555 flag counts for 16 bits alone, and a depth not listed here falls to Xrgb8888.
px::Format ModeInfo::format() const
{
    switch (bits) {
    case 8: return px::Format::Index8;
    case 16: return rgb555 ? px::Format::Rgb555 : px::Format::Rgb565;
    case 24: return px::Format::Rgb888;
    default: return px::Format::Xrgb8888;
    }
}

// Twelve sizes in three depths give each device the same 36 modes, with refresh left at 0 for the
// default. The primary keeps has_guid false and comes first, as the order of devices is the order
// of enumeration.
MachineConfig default_machine()
{
    static const int sizes[][2] = {
        { 320, 200 }, { 320, 240 }, { 512, 384 }, { 640, 400 }, { 640, 480 }, { 800, 600 },
        { 1024, 768 }, { 1152, 864 }, { 1280, 720 }, { 1280, 1024 }, { 1600, 1200 }, { 1920, 1080 },
    };
    std::vector<ModeInfo> modes;
    for (auto& size : sizes)
        for (int bits : { 8, 16, 32 })
            modes.push_back({ size[0], size[1], bits, 0 });

    MachineConfig config;
    config.desktop = { 800, 600, 32, 60 };

    DeviceInfo primary;
    primary.description = "Primary Display Driver";
    primary.driver_name = "display";
    primary.modes = modes;

    DeviceInfo second;
    second.has_guid = true;
    second.guid = { 0x5C1E1A2Bu, 0x3D4F, 0x4A6B, { 0x8C, 0x9D, 0x0E, 0x1F, 0x2A, 0x3B, 0x4C, 0x5D } };
    second.description = "Software Rasterizer";
    second.driver_name = "rasterizer.drv";
    second.modes = modes;

    config.devices = { primary, second };
    return config;
}

void Damage::add(const px::Rect& area, const px::Rect& screen)
{
    // The whole screen already covers any rectangle, and the list stays empty until clear.
    if (m_whole)
        return;
    px::Rect r { std::max(area.left, screen.left), std::max(area.top, screen.top), std::min(area.right, screen.right),
                 std::min(area.bottom, screen.bottom) };
    if (r.empty())
        return;
    auto contains = [](const px::Rect& outer, const px::Rect& inner) {
        return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right
            && outer.bottom >= inner.bottom;
    };
    auto area_of = [](const px::Rect& a) { return int64_t { a.width() } * a.height(); };
    // A frame mostly repeats last frame's rectangles: those are found and kept as one.
    int kept = 0;
    for (int i = 0; i < m_count; ++i) {
        // Returning with the old count is right even after the loop has dropped something: what it
        // dropped lies inside r, and so inside this rectangle as well.
        if (contains(m_rects[i], r))
            return;
        // Those that r covers are squeezed out in place; kept never runs ahead of i, so no unread
        // entry is overwritten.
        if (!contains(r, m_rects[i]))
            m_rects[kept++] = m_rects[i];
    }
    m_count = kept;
    if (m_count < kMax) {
        m_rects[m_count++] = r;
    } else {
        int best = 0;
        int64_t best_growth = INT64_MAX;
        for (int i = 0; i < m_count; ++i) {
            // The growth is the area the merge adds to the old rectangle: joining a 10x10 one with
            // its 10x10 neighbour costs 200 - 100 = 100. On a tie the earlier entry wins.
            int64_t growth = area_of(px::bounding(m_rects[i], r)) - area_of(m_rects[i]);
            if (growth < best_growth) {
                best_growth = growth;
                best = i;
            }
        }
        m_rects[best] = px::bounding(m_rects[best], r);
    }
    int64_t total = 0;
    for (int i = 0; i < m_count; ++i)
        total += area_of(m_rects[i]);
    // At three quarters of the screen the list gives way to the whole. For 640x480, 307200 pixels,
    // that is a sum of 230400. Overlaps count twice, so the sum may get there before the covered
    // area does.
    if (total * 4 >= area_of(screen) * 3)
        add_whole();
}

void Damage::add(const Damage& other, const px::Rect& screen)
{
    // A whole Damage holds no rectangles, so the loop below then has nothing to add.
    if (other.whole())
        add_whole();
    for (const px::Rect& r : other)
        add(r, screen);
}

namespace {

// Skips equal words of eight bytes, then finds the byte within the word that differs, or in the
// tail. Returns n when the ranges are equal.
size_t first_difference(const uint8_t* a, const uint8_t* b, size_t n)
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y)
            break;
    }
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

// The ranges must differ somewhere: equal ones would end with i at 0 and wrap the result. With n =
// 10 and the last difference at byte 3, the word of bytes 2 to 9 stops the first loop, and the
// second walks i down to 4 and returns 3.
size_t last_difference(const uint8_t* a, const uint8_t* b, size_t n)
{
    size_t i = n;
    for (; i >= 8; i -= 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i - 8, 8);
        std::memcpy(&y, b + i - 8, 8);
        if (x != y)
            break;
    }
    while (i > 0 && a[i - 1] == b[i - 1])
        --i;
    return i - 1;
}

// Adds to `out` where two canvases of one size and format differ inside `area`: the box of
// the differences in each band of a few rows, a band joined to the one above when that wastes
// little, as one moving sprite's bands do. Rows that are equal cost one memcmp; a row that
// differs at its ends, hardly more.
void add_differences(const px::Canvas& a, const px::Canvas& b, const px::Rect& asked, Damage& out)
{
    constexpr int kBand = 16;
    const px::Rect screen = a.bounds();
    // What was kept may come from a front of another shape.
    const px::Rect area { std::max(asked.left, 0), std::max(asked.top, 0), std::min(asked.right, screen.right),
                          std::min(asked.bottom, screen.bottom) };
    if (area.empty())
        return;
    size_t bytes = size_t(px::bytes_per_pixel(a.format));
    size_t span = size_t(area.width()) * bytes;
    auto area_of = [](const px::Rect& r) { return int64_t { r.width() } * r.height(); };
    px::Rect open {};
    for (int top = area.top; top < area.bottom && !out.whole(); top += kBand) {
        int bottom = std::min(top + kBand, area.bottom);
        // Starts inside out, left at the right edge and right at the left one, so the first
        // differing row sets both sides.
        px::Rect found { area.right, 0, area.left, 0 };
        bool any = false;
        for (int y = top; y < bottom; ++y) {
            const uint8_t* p = a.row(y) + size_t(area.left) * bytes;
            const uint8_t* q = b.row(y) + size_t(area.left) * bytes;
            if (std::memcmp(p, q, span) == 0)
                continue;
            if (!any)
                found.top = y;
            any = true;
            found.bottom = y + 1;
            // Once the box touches the side of the area it cannot grow further there, and the
            // search is spared. Dividing by the pixel size turns a byte into its pixel: byte 7 of
            // 3-byte pixels is in pixel 2.
            if (found.left > area.left)
                found.left = std::min(found.left, area.left + int(first_difference(p, q, span) / bytes));
            if (found.right < area.right)
                found.right = std::max(found.right, area.left + int(last_difference(p, q, span) / bytes) + 1);
        }
        if (!any)
            continue;
        px::Rect joined = px::bounding(open, found);
        // Joins only boxes that meet without an equal row between, and when the wasted area is at
        // most a quarter of both together. Two 10x16 boxes shifted by 2 join to 12x32: 384 - 320 =
        // 64 wasted, under the limit of 80. Shifted by 3 they waste 96 and stay apart.
        if (!open.empty() && open.bottom == found.top
            && (area_of(joined) - area_of(open) - area_of(found)) * 4 <= area_of(open) + area_of(found)) {
            open = joined;
            continue;
        }
        if (!open.empty())
            out.add(open, screen);
        open = found;
    }
    // A box is handed over when a later one fails to join it, so the last is still pending here.
    if (!open.empty())
        out.add(open, screen);
}

// Pitch may differ, as rows are found through each canvas's own row().
bool same_shape(const px::Canvas& a, const px::Canvas& b)
{
    return a.bits && b.bits && a.width == b.width && a.height == b.height && a.format == b.format;
}

}

Display::Display()
{
    // Set here because set_mode resets the palette for 8-bit modes alone, and the initial mode has
    // 32 bits.
    m_palette = px::default_palette();
    set_mode(m_mode);
}

void Display::note_write(const px::Canvas& target, const px::Rect& area)
{
    const px::Rect screen = m_front_canvas.bounds();
    // Compared with the copy kept by set_front, not with *m_front, whose memory may already have
    // been exchanged for the incoming buffer's.
    if (target.bits == m_front_canvas.bits && target.pitch == m_front_canvas.pitch) {
        m_damage.add(area, screen);
        // What is written in front is where the buffers behind may now differ from it.
        for (int i = 0; i < m_behind_count; ++i)
            m_behind[i].differs.add(area, screen);
        return;
    }
    for (int i = 0; i < m_behind_count; ++i)
        if (m_behind[i].bits == target.bits) {
            // A write into a buffer behind is no damage yet; it widens what the flip bringing that
            // buffer forward has to compare. Targets found nowhere are ignored.
            m_behind[i].differs.add(area, screen);
            return;
        }
}

void Display::follow_flips(bool on)
{
    // What was kept is dropped either way, so tracking starts from nothing and the first flip to a
    // buffer compares it whole.
    m_follow_flips = on;
    forget_behind();
}

void Display::forget_behind() { m_behind_count = 0; }

// Puts new memory in front and works out the damage in three steps: where the two fronts may
// differ, where their bytes really do, and what that means for the buffers behind. With buffers A
// and B, the first flip from A to B compares everything and keeps A with the result; the flip back
// compares just that and what was written to either since.
void Display::set_front(const px::Canvas* canvas, uint64_t identity)
{
    const px::Canvas* next = canvas ? canvas : &m_gdi;
    if (!canvas)
        identity = gdi_identity();
    // Copied before m_front_canvas is overwritten, because the old memory is still needed for the
    // comparison.
    const px::Canvas old = m_front_canvas;
    const uint64_t old_identity = m_front_identity;
    m_front = next;
    m_front_canvas = *next;
    m_front_identity = identity;
    ++m_changes;
    if (identity != 0 && identity == old_identity && next->bits == old.bits)
        return; // the same memory stays in front
    if (!m_follow_flips) {
        m_damage.add_whole();
        return;
    }

    // Where the new front may differ from the old one: what was kept for it, or everywhere
    // when nothing was; the memory of both then says where it really does.
    Damage maybe;
    maybe.add_whole();
    for (int i = 0; i < m_behind_count; ++i) {
        if (m_behind[i].bits != next->bits)
            continue;
        // The same address under another identity is memory used anew: its record says nothing
        // about the present contents, so maybe stays whole.
        if (identity != 0 && m_behind[i].identity == identity)
            maybe = m_behind[i].differs;
        // The buffer is leaving the list for the front; the last entry fills its slot, as order
        // here does not matter.
        m_behind[i] = m_behind[--m_behind_count];
        break;
    }
    Damage differs;
    // Different shapes cannot be compared by rows, and one block of memory compared with itself
    // would show no difference though its contents may have changed.
    if (!same_shape(old, *next) || old.bits == next->bits) {
        differs.add_whole();
    } else if (maybe.whole()) {
        add_differences(old, *next, next->bounds(), differs);
    } else {
        for (const px::Rect& r : maybe)
            add_differences(old, *next, r, differs);
    }
    const px::Rect screen = next->bounds();
    m_damage.add(differs, screen);
    // The records were kept against the old front. Adding where old and new differ makes them hold
    // against the new one.
    for (int i = 0; i < m_behind_count; ++i)
        m_behind[i].differs.add(differs, screen);
    // Without an identity the buffer could not be recognised on its return, so no record is made.
    if (old_identity == 0 || !old.bits)
        return;
    // When the list is full, the buffer that left the front longest ago makes room. It is then
    // unknown and gets a full comparison if it returns.
    if (m_behind_count == kBehind) {
        int oldest = 0;
        for (int i = 1; i < m_behind_count; ++i)
            if (m_behind[i].left_front < m_behind[oldest].left_front)
                oldest = i;
        m_behind[oldest] = m_behind[--m_behind_count];
    }
    Behind& behind = m_behind[m_behind_count++];
    behind.bits = old.bits;
    behind.identity = old_identity;
    behind.left_front = ++m_flips;
    behind.differs = differs;
}

int Display::vertical_blank_rate() const
{
    // Zero and negative settings both fall back to the host's refresh; presents_paced alone tells
    // zero apart, so a negative value is still paced.
    int asked = settings().max_fps;
    return asked > 0 ? asked : m_host_refresh;
}

bool Display::presents_paced() const { return settings().max_fps != 0; }

// Refuses sizes outside 1 to 8192 and memory it cannot get, returning false with the current mode,
// memory and listeners untouched.
bool Display::set_mode(const ModeInfo& mode)
{
    if (mode.width <= 0 || mode.height <= 0 || mode.width > 8192 || mode.height > 8192)
        return false;
    px::Format format = mode.format();
    ptrdiff_t pitch = px::aligned_pitch(mode.width, format);
    // The old mode stays in force when the new one's memory is not there.
    px::ZeroedBytes memory;
    if (!memory.allocate(static_cast<size_t>(pitch) * mode.height))
        return false;
    m_memory = std::move(memory);
    m_mode = mode;
    m_gdi = px::Canvas {};
    m_gdi.bits = m_memory.data();
    m_gdi.pitch = pitch;
    m_gdi.width = mode.width;
    m_gdi.height = mode.height;
    m_gdi.format = format;
    m_gdi.palette = &m_palette;
    if (format == px::Format::Index8)
        m_palette = px::default_palette();
    m_front = &m_gdi;
    m_damage.add_whole();
    // Must move before gdi_identity() is called below, since the identity is built from it;
    // otherwise the new memory would carry the old one's name.
    ++m_generation;
    m_front_canvas = m_gdi;
    m_front_identity = gdi_identity();
    // The records describe buffers against a front that is gone.
    forget_behind();
    ++m_changes;
    ++m_foreign_writes;
    // A listener may remove itself while it is told.
    auto listeners = m_listeners;
    // Called last, so listeners find the new mode, canvas and counters in place. The loop walks a
    // copy, so one removed during it is still called this time.
    for (auto& [id, listener] : listeners)
        listener();
    return true;
}

int Display::add_mode_listener(Listener listener)
{
    // Ids count up from 1 and are not reused, so removing a stale one cannot hit a newer listener.
    int id = m_next_listener++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void Display::remove_mode_listener(int id)
{
    for (size_t i = 0; i < m_listeners.size(); ++i)
        if (m_listeners[i].first == id) {
            m_listeners.erase(m_listeners.begin() + static_cast<ptrdiff_t>(i));
            return;
        }
}

namespace {

struct Machine {
    MachineConfig config = default_machine();
    Display display;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

Machine& the_machine()
{
    // Built on first use. Display's constructor runs inside this initialisation, so it must not
    // call display() or machine(), which would enter it again.
    static Machine* s_machine = [] {
        Machine* m = new Machine(); // never destroyed: see display.h
        detail::the_display = &m->display;
        return m;
    }();
    return *s_machine;
}

}

MachineConfig& machine() { return the_machine().config; }
// A constant null start means display() can be called from other static constructors: it sees null
// and goes through first_display().
Display* detail::the_display = nullptr;
Display& detail::first_display() { return the_machine().display; }

void configure_machine(const MachineConfig& config)
{
    Machine& m = the_machine();
    m.config = config;
    // The desktop mode is always one the devices can show again after a full-screen mode.
    for (DeviceInfo& device : m.config.devices) {
        // The refresh rate is left out of the match, so a listed mode of the same size and depth
        // is enough.
        bool listed = false;
        for (const ModeInfo& mode : device.modes)
            listed |= mode.width == config.desktop.width && mode.height == config.desktop.height
                && mode.bits == config.desktop.bits;
        if (!listed)
            device.modes.push_back(config.desktop);
    }
    // Comes after the devices are in place, as the mode listeners run within this call and may
    // look at them.
    m.display.set_mode(config.desktop);
    // A new machine starts with no DCs: the old one's went with the objects of the reset.
    m.display.forget_canvas_dcs();
}

detail::VirtualClock detail::virtual_clock;

uint64_t detail::real_now_ms()
{
    auto elapsed = std::chrono::steady_clock::now() - the_machine().start;
    // Real time starts at 1000 ms, where the virtual clock starts too; now_us adds the same second
    // as 1000000.
    return 1000 + static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

uint64_t now_us()
{
    // The virtual clock counts whole milliseconds, so its microseconds move in steps of 1000.
    if (detail::virtual_clock.on)
        return detail::virtual_clock.ms * 1000;
    auto elapsed = std::chrono::steady_clock::now() - the_machine().start;
    return 1000000 + static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

void wait_until_ms(uint64_t ms)
{
    detail::VirtualClock& clock = detail::virtual_clock;
    if (clock.on) {
        // A moment already past leaves the clock alone, so waiting never turns time back.
        if (ms > clock.ms)
            clock.ms = ms;
        return;
    }
    // To the millisecond itself, not to a whole number of them from a truncated now.
    if (ms > now_ms())
        host::current().sleep_until(the_machine().start + std::chrono::milliseconds(ms - 1000));
}

void use_virtual_clock(bool virtual_clock) { detail::virtual_clock.on = virtual_clock; }

bool uses_virtual_clock() { return detail::virtual_clock.on; }

namespace {

uint64_t (*s_next_deadline)(uint64_t) = nullptr;

}

// There is one source at a time: a new one replaces the last, and null takes it away.
void set_deadline_source(uint64_t (*next_after)(uint64_t now)) { s_next_deadline = next_after; }

uint64_t next_deadline_after(uint64_t now)
{
    return s_next_deadline ? s_next_deadline(now) : std::numeric_limits<uint64_t>::max();
}

}
