// What a person may do at the window, recorded by W32_RECORD and replayed as a W32_SCRIPT:
// the recording must parse, play to its end, and do what the person did. The replay gives
// the same left clicks at the same places, the same closes, the same keys that type nothing
// (function keys, arrows, Return, Escape, ...) in the same order, and the same text typed,
// but for the '#' a script cannot type. A session ends at the window's close button, as the
// recording must, since a script takes nothing after its 'close'.
//
// Events come as a keyboard and the window host give them: a key's character follows from
// the key and Shift, text without a key comes as a key-down of virtual key 0.
#include "host/script.h"
#include "host/sdl/recorder.h"
#include "w32/host.h"
#include "w32/test.h"

#include <windows.h>

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what, const std::string& script)
{
    std::fprintf(stderr, "recorder_fuzz: %s\n--- the recording\n%s---\n", what, script.c_str());
    __builtin_trap();
}

const unsigned k_keys[] = { VK_RETURN, VK_ESCAPE, VK_TAB, VK_SPACE, VK_BACK, VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT,
                            VK_HOME, VK_END, VK_PRIOR, VK_NEXT, VK_INSERT, VK_DELETE, VK_F1, VK_F4, VK_F10, VK_F12,
                            'A', 'S', 'Z', '0', '7', VK_SHIFT, VK_CONTROL, VK_MENU, VK_CAPITAL, 0xBA };

bool is_modifier(unsigned vk) { return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU; }
bool types(char32_t ch) { return ch >= 0x20 && ch != 0x7F; }

char32_t character_of(unsigned vk, bool shift)
{
    if (vk >= 'A' && vk <= 'Z')
        return shift ? vk : vk + 32;
    if (vk >= '0' && vk <= '9')
        return vk;
    switch (vk) {
    case VK_SPACE: return U' ';
    case VK_RETURN: return U'\r';
    case VK_TAB: return U'\t';
    case VK_BACK: return 0x08;
    case VK_ESCAPE: return 0x1B;
    case 0xBA: return shift ? U':' : U';';
    default: return 0;
    }
}

// What the person did, as the checks compare it.
struct Deeds {
    std::vector<std::pair<int, int>> clicks;
    std::vector<unsigned> keys; // keys that type nothing, or pressed with Ctrl or Alt
    std::u32string text;        // characters typed
    int closes = 0;

    bool operator==(const Deeds&) const = default;
};

// Follows key events as the program would see them.
class Keyboard {
public:
    void take(const host::Event& e, Deeds& deeds)
    {
        if (e.kind == host::EventKind::MouseDown && e.button == host::Button::Left)
            deeds.clicks.emplace_back(e.x, e.y);
        if (e.kind == host::EventKind::Close)
            ++deeds.closes;
        if (e.kind == host::EventKind::KeyUp && is_modifier(e.vk))
            m_down[e.vk] = false;
        if (e.kind != host::EventKind::KeyDown)
            return;
        if (is_modifier(e.vk)) {
            m_down[e.vk] = true;
            return;
        }
        bool command = m_down[VK_CONTROL] || m_down[VK_MENU];
        if (types(e.ch) && !(command && host::script_key_name(e.vk))) {
            if (e.ch != U'#')
                deeds.text.push_back(e.ch);
        } else if (host::script_key_name(e.vk)) {
            deeds.keys.push_back(e.vk);
        }
    }

private:
    bool m_down[256] = {};
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    w32test::reset_platform();
    std::string script;
    uint64_t ms = 1000, frames = 0;
    host::Recorder recorder([&](const std::string& line) { script += line + "\n"; }, ms);
    Deeds done;
    Keyboard person;
    bool shift = false;
    std::vector<std::string> shots;
    const char* folder = std::getenv("TMPDIR");
    const std::string shot_prefix = std::string(folder && *folder ? folder : "/tmp") + "/recorder_fuzz." + std::to_string(getpid());

    for (int n = 0; n < 200 && input.remaining_bytes() > 0; ++n) {
        ms += input.ConsumeBool() ? input.ConsumeIntegralInRange(0, 50) : input.ConsumeIntegralInRange(0, 5000);
        frames += input.ConsumeBool() ? 0 : input.ConsumeIntegralInRange(0, 1200);
        host::Event e;
        int x = input.ConsumeIntegralInRange(0, 799), y = input.ConsumeIntegralInRange(0, 599);
        switch (input.ConsumeIntegralInRange(0, 9)) {
        case 0:
        case 1:
        case 2: {
            e.kind = input.ConsumeBool() ? host::EventKind::KeyDown : host::EventKind::KeyUp;
            e.vk = k_keys[input.ConsumeIntegralInRange<size_t>(0, sizeof k_keys / sizeof *k_keys - 1)];
            e.repeat = e.kind == host::EventKind::KeyDown && input.ConsumeIntegralInRange(0, 5) == 0;
            if (e.vk == VK_SHIFT)
                shift = e.kind == host::EventKind::KeyDown;
            if (e.kind == host::EventKind::KeyDown)
                e.ch = character_of(e.vk, shift);
            break;
        }
        case 3: // text without a key: an input method, a dead key
            e.kind = host::EventKind::KeyDown;
            e.ch = input.ConsumeBool() ? char32_t(input.ConsumeIntegralInRange(0x20, 0x7E))
                                       : char32_t(input.ConsumeIntegralInRange(0xA0, 0x10FFFF));
            if (e.ch >= 0xD800 && e.ch < 0xE000)
                e.ch = U'?';
            break;
        case 4:
        case 5:
            e.kind = host::EventKind::MouseMove;
            break;
        case 6:
            e.kind = input.ConsumeBool() ? host::EventKind::MouseDown : host::EventKind::MouseUp;
            e.button = input.ConsumeBool() ? host::Button::Left : host::Button::Right;
            break;
        case 7:
            recorder.tick(ms);
            continue;
        case 8:
            if (input.ConsumeIntegralInRange(0, 7) == 0) {
                shots.push_back(shot_prefix + "." + std::to_string(shots.size()) + ".png");
                recorder.shot(shots.back(), ms, frames);
            }
            continue;
        default:
            e.kind = input.ConsumeIntegralInRange(0, 9) ? host::EventKind::Close : host::EventKind::Activate;
            break;
        }
        e.x = x;
        e.y = y;
        person.take(e, done);
        recorder.input(e, ms, frames);
        // A script ends at its close, so the recording does too, whatever the person does next.
        if (e.kind == host::EventKind::Close)
            break;
    }
    recorder.finish();

    host::Script replay;
    std::string error;
    if (!replay.parse(script, "recording", error))
        fail(("the recording does not parse: " + error).c_str(), script);
    Deeds replayed;
    Keyboard player;
    host::Event e;
    for (int turns = 0; !replay.finished(); ++turns) {
        if (turns > 10000000)
            fail("the replay does not end", script);
        if (replay.next(e))
            player.take(e, replayed);
        else
            host::count_frame(); // the program presents while the replay waits for frames
    }
    for (const std::string& shot : shots)
        unlink(shot.c_str());
    if (replayed.clicks != done.clicks)
        fail("the replay clicks elsewhere", script);
    if (replayed.closes != done.closes)
        fail("the replay closes another number of times", script);
    if (replayed.keys != done.keys)
        fail("the replay presses other keys", script);
    if (replayed.text != done.text)
        fail("the replay types other text", script);
    w32test::reset_platform();
    return 0;
}
