// The window host's pieces that need no window: where the picture goes, the way back from
// the pointer, SDL's keys as Windows keys, SDL's events as host events, and the recorder.
// Built only where the window host is (SDL's headers come with it).
#if __has_include(<SDL.h>)

#include "host/keys.h"
#include "host/script.h"
#include "host/sdl/layout.h"
#include "host/sdl/recorder.h"
#include "host/sdl/sdl_input.h"
#include "host/sdl/sdl_keys.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::Box;
using host::ScaleMode;

// ---------------------------------------------------------------------------------------
// The picture's place in the window.

struct BoxCase {
    const char* name;
    ScaleMode mode;
    // The output size is in pixels of the drawing surface; the expected box is in the same pixels,
    // as x, y, width and height.
    int screen_w, screen_h, out_w, out_h;
    Box expected;
};

class PictureBox : public testing::TestWithParam<BoxCase> {};

TEST_P(PictureBox, PlacesTheScreen)
{
    const BoxCase& c = GetParam();
    EXPECT_EQ(host::picture_box(c.mode, c.screen_w, c.screen_h, c.out_w, c.out_h), c.expected);
}

// Fit takes the largest whole scale and falls back to a fraction only when not even 1x fits. For
// 320x200 in 1000x700 that is 3, so 960x600 with margins 20 and 50. For 640x480 in 700x400 the
// height limits the scale to 400/480, which gives 533x400 at x (700 - 533) / 2 = 83. Integer never
// goes below 1x, so the box can start at negative coordinates: (400 - 800) / 2 = -200.
INSTANTIATE_TEST_SUITE_P(Cases, PictureBox, testing::Values(
    BoxCase { "fit_exact_double", ScaleMode::Fit, 640, 480, 1280, 960, { 0, 0, 1280, 960 } },
    BoxCase { "fit_whole_scale_letterboxed", ScaleMode::Fit, 800, 600, 1000, 700, { 100, 50, 800, 600 } },
    BoxCase { "fit_largest_whole_scale", ScaleMode::Fit, 320, 200, 1000, 700, { 20, 50, 960, 600 } },
    BoxCase { "fit_fraction_in_wide_window", ScaleMode::Fit, 640, 480, 700, 400, { 83, 0, 533, 400 } },
    BoxCase { "fit_fraction_in_tall_window", ScaleMode::Fit, 800, 600, 400, 700, { 0, 200, 400, 300 } },
    BoxCase { "integer_centred", ScaleMode::Integer, 640, 480, 1300, 1000, { 10, 20, 1280, 960 } },
    BoxCase { "integer_cut_off_in_small_window", ScaleMode::Integer, 800, 600, 400, 300, { -200, -150, 800, 600 } },
    BoxCase { "stretch_fills", ScaleMode::Stretch, 800, 600, 1000, 300, { 0, 0, 1000, 300 } },
    BoxCase { "no_output", ScaleMode::Fit, 800, 600, 0, 0, { 0, 0, 0, 0 } }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(InitialScale, IsTheLargestWholeScaleThatFitsAndAtLeastOne)
{
    EXPECT_EQ(host::initial_scale(800, 600, 1280, 1024), 1);
    EXPECT_EQ(host::initial_scale(640, 480, 1280, 1024), 2);
    // The width would allow 1920 / 320 = 6, but the height only 1080 / 200 = 5, and the smaller
    // counts.
    EXPECT_EQ(host::initial_scale(320, 200, 1920, 1080), 5);
    // The screen is wider than the space, so the whole quotient is 0 and is raised to 1.
    EXPECT_EQ(host::initial_scale(1920, 1080, 1280, 1024), 1);
}

TEST(ScaleModeNames, AreTheSettingsValues)
{
    // Starts at a value the first call must change, so a parser that left the mode alone would be
    // noticed.
    ScaleMode mode = ScaleMode::Stretch;
    EXPECT_TRUE(host::parse_scale_mode("fit", mode));
    EXPECT_EQ(mode, ScaleMode::Fit);
    EXPECT_TRUE(host::parse_scale_mode("integer", mode));
    EXPECT_EQ(mode, ScaleMode::Integer);
    EXPECT_TRUE(host::parse_scale_mode("stretch", mode));
    EXPECT_EQ(mode, ScaleMode::Stretch);
    // Names are matched by case, so the capital makes this an unknown value.
    EXPECT_FALSE(host::parse_scale_mode("Fit", mode));
}

// ---------------------------------------------------------------------------------------
// The pointer, back from the window to the screen.

host::PointerMap pointer_map(ScaleMode mode, int screen_w, int screen_h, int window_w, int window_h, int pixels_per_unit)
{
    // Pointer positions come in window units while the picture is placed in output pixels. The two
    // differ on high-density displays, so the map carries both sizes; pixels_per_unit is 2 where
    // one unit covers two pixels each way.
    host::PointerMap map;
    map.screen_w = screen_w;
    map.screen_h = screen_h;
    map.window_w = window_w;
    map.window_h = window_h;
    map.out_w = window_w * pixels_per_unit;
    map.out_h = window_h * pixels_per_unit;
    map.picture = host::picture_box(mode, screen_w, screen_h, map.out_w, map.out_h);
    return map;
}

TEST(PointerMap, EveryWindowPixelOfAScreenPixelMapsBackToIt)
{
    for (ScaleMode mode : { ScaleMode::Fit, ScaleMode::Integer, ScaleMode::Stretch }) {
        // 3x with letterbox on both sides for fit and integer, 3x by 3x for stretch.
        bool stretch = mode == ScaleMode::Stretch;
        // A 130x100 window leaves five pixels on each side of the 120x90 picture, so the offset
        // has to be subtracted before dividing. Stretch has no margins and gets exactly 120x90.
        host::PointerMap map = pointer_map(mode, 40, 30, stretch ? 120 : 130, stretch ? 90 : 100, 1);
        for (int sy = 0; sy < 30; ++sy)
            for (int sx = 0; sx < 40; ++sx)
                for (int d = 0; d < 3; ++d) {
                    int x = -1, y = -1;
                    // The x offset runs 0, 1, 2 while the y offset runs 2, 1, 0, so each axis
                    // meets all three positions inside a screen pixel and a mix-up of the axes
                    // shows.
                    map.to_screen(map.picture.x + sx * 3 + d, map.picture.y + sy * 3 + (2 - d), x, y);
                    ASSERT_EQ(x, sx) << "mode " << int(mode) << " at " << sx << "," << sy;
                    ASSERT_EQ(y, sy) << "mode " << int(mode) << " at " << sx << "," << sy;
                }
    }
}

struct PointCase {
    const char* name;
    ScaleMode mode;
    // Window sizes and the pointer position are in window units, not in output pixels.
    int screen_w, screen_h, window_w, window_h, pixels_per_unit;
    int window_x, window_y;
    // The screen pixel expected, within 0 to screen size minus 1 even for a pointer outside the
    // picture.
    int x, y;
};

class PointerMapping : public testing::TestWithParam<PointCase> {};

TEST_P(PointerMapping, LandsOnTheScreenPixel)
{
    const PointCase& c = GetParam();
    host::PointerMap map = pointer_map(c.mode, c.screen_w, c.screen_h, c.window_w, c.window_h, c.pixels_per_unit);
    // Preset to -1, which no row expects, so a call that stored nothing would fail.
    int x = -1, y = -1;
    map.to_screen(c.window_x, c.window_y, x, y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
}

// In "fraction" the picture starts at 83 and is 533 wide, so 266 * 640 / 533 gives 319 after
// rounding down. In the high-density row unit 10 is output pixel 20, and the 2x picture brings it
// back to 10. In the cut-off row the picture begins at -200, -150, so the window's corner shows
// screen pixel 200, 150. Positions in the letterbox or outside the window go to the nearest edge
// pixel.
INSTANTIATE_TEST_SUITE_P(Cases, PointerMapping, testing::Values(
    PointCase { "letterbox_top_left_clamps", ScaleMode::Fit, 800, 600, 1000, 700, 1, 0, 0, 0, 0 },
    PointCase { "letterbox_bottom_right_clamps", ScaleMode::Fit, 800, 600, 1000, 700, 1, 999, 699, 799, 599 },
    PointCase { "inside_letterboxed_picture", ScaleMode::Fit, 800, 600, 1000, 700, 1, 150, 60, 50, 10 },
    PointCase { "fraction", ScaleMode::Fit, 640, 480, 700, 400, 1, 83 + 266, 200, 319, 240 },
    PointCase { "hidpi_units_are_two_pixels", ScaleMode::Fit, 640, 480, 640, 480, 2, 10, 20, 10, 20 },
    PointCase { "integer_cut_off_centre", ScaleMode::Integer, 800, 600, 400, 300, 1, 0, 0, 200, 150 },
    PointCase { "stretch_halves", ScaleMode::Stretch, 800, 600, 400, 300, 1, 399, 299, 798, 598 },
    PointCase { "outside_the_window_clamps", ScaleMode::Stretch, 800, 600, 400, 300, 1, -50, 5000, 0, 599 }),
    [](const auto& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------------------
// SDL's keys as Windows keys.

struct KeyCase {
    const char* name;
    SDL_Keycode sym;
    // The sym depends on the keyboard layout, the place is the physical key; the Windows key is
    // worked out from both.
    SDL_Scancode place;
    unsigned vk, scan;
    // The flag tells apart keys that share a scan code, such as Return and the keypad's Enter,
    // both 0x1C.
    bool extended;
};

class SdlKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(SdlKeys, GiveTheWindowsKey)
{
    const KeyCase& c = GetParam();
    host::SdlKey key = host::key_from_sdl(c.sym, c.place);
    EXPECT_EQ(key.vk, c.vk);
    EXPECT_EQ(key.scan, c.scan);
    EXPECT_EQ(key.extended, c.extended);
}

// The scan code follows the place in every row. The virtual key follows the layout where the sym
// is a letter or punctuation that Windows has a key for: an "a" typed at the Q place is 'A' with
// scan 0x10. Where the sym has none, such as '&' or an accented letter on the digit row, the place
// decides and the digit stays. Right Shift has its own scan code and no extended flag, while right
// Ctrl and right Alt share the left key's code and need the flag.
INSTANTIATE_TEST_SUITE_P(Cases, SdlKeys, testing::Values(
    KeyCase { "letter", SDLK_a, SDL_SCANCODE_A, 'A', 0x1E, false },
    KeyCase { "letter_follows_the_layout", SDLK_a, SDL_SCANCODE_Q, 'A', 0x10, false },
    KeyCase { "digit", SDLK_1, SDL_SCANCODE_1, '1', 0x02, false },
    KeyCase { "digit_zero", SDLK_0, SDL_SCANCODE_0, '0', 0x0B, false },
    KeyCase { "digit_row_symbol_keeps_the_digit", '&', SDL_SCANCODE_1, '1', 0x02, false },
    KeyCase { "accented_letter_keeps_the_place", 0xE9, SDL_SCANCODE_2, '2', 0x03, false },
    KeyCase { "punctuation_follows_the_layout", SDLK_COMMA, SDL_SCANCODE_M, VK_OEM_COMMA, 0x32, false },
    KeyCase { "other_alphabet_keeps_the_place", 0xF6, SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27, false },
    KeyCase { "semicolon", SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27, false },
    KeyCase { "grave", SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29, false },
    KeyCase { "iso_extra_key", '<', SDL_SCANCODE_NONUSBACKSLASH, 0xE2, 0x56, false },
    KeyCase { "f1", SDLK_F1, SDL_SCANCODE_F1, VK_F1, 0x3B, false },
    KeyCase { "f11", SDLK_F11, SDL_SCANCODE_F11, VK_F11, 0x57, false },
    KeyCase { "f12", SDLK_F12, SDL_SCANCODE_F12, VK_F12, 0x58, false },
    KeyCase { "up", SDLK_UP, SDL_SCANCODE_UP, VK_UP, 0x48, true },
    KeyCase { "page_down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, true },
    KeyCase { "delete", SDLK_DELETE, SDL_SCANCODE_DELETE, VK_DELETE, 0x53, true },
    KeyCase { "return", SDLK_RETURN, SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, false },
    KeyCase { "keypad_enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true },
    KeyCase { "keypad_seven", SDLK_KP_7, SDL_SCANCODE_KP_7, VK_NUMPAD7, 0x47, false },
    KeyCase { "keypad_divide", SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x35, true },
    KeyCase { "right_shift", SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36, false },
    KeyCase { "right_ctrl", SDLK_RCTRL, SDL_SCANCODE_RCTRL, VK_CONTROL, 0x1D, true },
    KeyCase { "right_alt", SDLK_RALT, SDL_SCANCODE_RALT, VK_MENU, 0x38, true },
    KeyCase { "print_screen", SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x37, true },
    KeyCase { "no_windows_key", SDLK_AUDIONEXT, SDL_SCANCODE_AUDIONEXT, 0, 0, false }),
    [](const auto& row) { return std::string(row.param.name); });

// The window and the script must press the same keys: every key a script can name comes
// out of SDL with the virtual key, scan code and extended flag the script gives it.
TEST(SdlKeys, AgreeWithTheScriptsKeys)
{
    // The script's name for a key beside SDL's; they differ for the modifiers, where the script's
    // plain "Alt" is matched with SDL's "Left Alt".
    struct Named {
        const char* script;
        const char* sdl;
    };
    const Named names[] = {
        { "A", "A" }, { "M", "M" }, { "Z", "Z" }, { "0", "0" }, { "5", "5" }, { "Return", "Return" },
        { "Escape", "Escape" }, { "Tab", "Tab" }, { "Space", "Space" }, { "Backspace", "Backspace" },
        { "Up", "Up" }, { "Down", "Down" }, { "Left", "Left" }, { "Right", "Right" }, { "Home", "Home" },
        { "End", "End" }, { "PageUp", "PageUp" }, { "PageDown", "PageDown" }, { "Insert", "Insert" },
        { "Delete", "Delete" }, { "Alt", "Left Alt" }, { "Shift", "Left Shift" }, { "Ctrl", "Left Ctrl" },
        { "F1", "F1" }, { "F4", "F4" }, { "F10", "F10" }, { "F11", "F11" }, { "F12", "F12" },
    };
    for (const Named& n : names) {
        host::KeyInfo script;
        ASSERT_TRUE(host::key_by_name(n.script, script)) << n.script;
        // SDL numbers the digit places 1 to 9 and then 0, but its keycodes run from 0 to 9 like
        // ASCII, so zero needs its own branch in the conversion that follows.
        SDL_Scancode place = SDL_GetScancodeFromName(n.sdl);
        ASSERT_NE(place, SDL_SCANCODE_UNKNOWN) << n.sdl;
        // What a US layout puts on the key.
        SDL_Keycode sym = place >= SDL_SCANCODE_A && place <= SDL_SCANCODE_Z ? SDLK_a + (place - SDL_SCANCODE_A)
            : place >= SDL_SCANCODE_1 && place <= SDL_SCANCODE_9            ? SDLK_1 + (place - SDL_SCANCODE_1)
            : place == SDL_SCANCODE_0                                       ? SDLK_0
                                                                            : SDL_SCANCODE_TO_KEYCODE(place);
        host::SdlKey key = host::key_from_sdl(sym, place);
        EXPECT_EQ(key.vk, script.vk) << n.script;
        EXPECT_EQ(key.scan, script.scan) << n.script;
        EXPECT_EQ(key.extended, script.extended) << n.script;
    }
}

// ---------------------------------------------------------------------------------------
// SDL's events as the host's events.

class Translator : public testing::Test {
protected:
    // Keeps state between events, such as a held-back Alt or a key waiting for its character, so
    // the order of the calls in a test matters.
    host::InputTranslator input;
    host::PointerMap map = pointer_map(ScaleMode::Fit, 800, 600, 1600, 1200, 1); // 2x, no letterbox
    // One entry per translated event, in order, including None; tests that check it rely on those
    // positions.
    std::vector<host::WindowAction> actions;

    // Fills in what SDL would send for a key and passes it on. The modifier state has to be given
    // by the caller: pressing Alt first does not add KMOD_LALT to the next event.
    void key(Uint32 type, SDL_Keycode sym, SDL_Scancode place, Uint16 mod = KMOD_NONE, bool repeat = false)
    {
        SDL_Event e {};
        e.type = type;
        e.key.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = place;
        e.key.keysym.mod = mod;
        actions.push_back(input.translate(e, map));
    }
    void press(SDL_Keycode sym, SDL_Scancode place, Uint16 mod = KMOD_NONE) { key(SDL_KEYDOWN, sym, place, mod); }
    void release(SDL_Keycode sym, SDL_Scancode place, Uint16 mod = KMOD_NONE) { key(SDL_KEYUP, sym, place, mod); }
    void text(const char* utf8)
    {
        SDL_Event e {};
        e.type = SDL_TEXTINPUT;
        // Copies at most what the event's fixed buffer holds and always ends it with a null.
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
        actions.push_back(input.translate(e, map));
    }
    void mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT)
    {
        SDL_Event e {};
        e.type = type;
        // Motion and button are different members of the SDL_Event union, so the coordinates must
        // go into the one that belongs to the type.
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = button;
            e.button.x = x;
            e.button.y = y;
        }
        actions.push_back(input.translate(e, map));
    }
    void wheel(float notches, bool flipped = false)
    {
        SDL_Event e {};
        e.type = SDL_MOUSEWHEEL;
        // The whole-number field loses fractions, so 0.25 becomes 0 here and survives only in
        // preciseY, as it would from a wheel with fine steps.
        e.wheel.y = static_cast<Sint32>(notches);
        e.wheel.preciseY = notches;
        e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        actions.push_back(input.translate(e, map));
    }
    void window(Uint8 event)
    {
        SDL_Event e {};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        actions.push_back(input.translate(e, map));
    }
    // The queue, one line per item: "down 41 1e 'a'", "up 12", "move 10 20", "shot", "close".
    std::vector<std::string> drain()
    {
        std::vector<std::string> out;
        host::InputItem item;
        // Popping empties the queue, so a second drain in the same test shows only what came after
        // the first.
        while (input.pop(item)) {
            // A shot is an item of its own kind and not an event, so it is handled before the
            // event is read.
            if (item.kind == host::InputItem::Kind::Shot) {
                out.push_back("shot");
                continue;
            }
            const host::Event& e = item.event;
            char line[64];
            switch (e.kind) {
            case host::EventKind::KeyDown:
                // Key, scan code and character are printed in hexadecimal: Return reads "down d 1c
                // ch d".
                std::snprintf(line, sizeof line, "down %x %x%s%s ch %x", e.vk, e.scan, e.extended ? " ext" : "",
                              e.repeat ? " repeat" : "", static_cast<unsigned>(e.ch));
                break;
            case host::EventKind::KeyUp:
                std::snprintf(line, sizeof line, "up %x", e.vk);
                break;
            case host::EventKind::MouseMove:
                std::snprintf(line, sizeof line, "move %d %d", e.x, e.y);
                break;
            case host::EventKind::MouseDown:
            case host::EventKind::MouseUp:
                // Buttons appear as numbers; the tests below expect 0 for left, 1 for right and 2
                // for middle.
                std::snprintf(line, sizeof line, "%s %d %d %d", e.kind == host::EventKind::MouseDown ? "press" : "lift", e.x,
                              e.y, static_cast<int>(e.button));
                break;
            case host::EventKind::MouseWheel:
                std::snprintf(line, sizeof line, "wheel %d", e.wheel);
                break;
            case host::EventKind::Close:
                std::snprintf(line, sizeof line, "close");
                break;
            case host::EventKind::Activate:
                std::snprintf(line, sizeof line, "activate");
                break;
            case host::EventKind::Deactivate:
                std::snprintf(line, sizeof line, "deactivate");
                break;
            case host::EventKind::Minimize:
                std::snprintf(line, sizeof line, "minimize");
                break;
            case host::EventKind::Restore:
                std::snprintf(line, sizeof line, "restore");
                break;
            }
            out.push_back(line);
        }
        return out;
    }
};

using Lines = std::vector<std::string>;

TEST_F(Translator, PutsTheTypedCharacterIntoItsKeyDown)
{
    // SDL reports the key and its text as two events. The character must end up in the key-down
    // already queued, giving 41, the capital, although the sym is the small letter.
    press(SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT);
    text("A");
    release(SDLK_a, SDL_SCANCODE_A);
    EXPECT_EQ(drain(), (Lines { "down 41 1e ch 41", "up 41" }));
}

TEST_F(Translator, GivesTextWithoutAKeyAsKeyDownsOfItsOwn)
{
    press(SDLK_e, SDL_SCANCODE_E);
    // The first character, U+00E9, goes to the waiting E key. The x finds no key left and becomes
    // a key-down with virtual key and scan code 0, and so does the euro sign, U+20AC.
    text("\xC3\xA9x"); // an input method sent two characters for one key
    text("\xE2\x82\xAC");
    EXPECT_EQ(drain(), (Lines { "down 45 12 ch e9", "down 0 0 ch 78", "down 0 0 ch 20ac" }));
}

TEST_F(Translator, GivesControlKeysTheirCharacterAndMarksRepeats)
{
    // No text event follows these keys, so their characters, 0x0D and 0x08, have to come from the
    // key itself. The arrow has none and reports 0.
    press(SDLK_RETURN, SDL_SCANCODE_RETURN);
    key(SDL_KEYDOWN, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, true);
    press(SDLK_UP, SDL_SCANCODE_UP);
    EXPECT_EQ(drain(), (Lines { "down d 1c ch d", "down 8 e repeat ch 8", "down 26 48 ext ch 0" }));
}

TEST_F(Translator, TakesAltEnterForTheWindow)
{
    // Alt is held back until it is clear what it belongs to. Enter then makes it a window command,
    // and neither key reaches the queue, not even as a release.
    press(SDLK_LALT, SDL_SCANCODE_LALT);
    press(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
    release(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
    release(SDLK_LALT, SDL_SCANCODE_LALT);
    // Index 1 is the press of Return; index 0 is the Alt before it, whose action is not checked.
    EXPECT_EQ(actions[1], host::WindowAction::ToggleFullscreen);
    EXPECT_EQ(drain(), Lines {}) << "a lone Alt would open the program's menu";
}

TEST_F(Translator, DeliversAltOnceTheNextKeyShowsItIsNoAltEnter)
{
    press(SDLK_LALT, SDL_SCANCODE_LALT);
    // A repeat of Alt itself does not settle the question, so nothing is delivered yet.
    key(SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT, true);
    EXPECT_EQ(drain(), Lines {});
    // F4 shows that this is no Alt+Enter, so the held Alt-down is queued first and F4 after it, in
    // the order they were pressed.
    press(SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT);
    release(SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT);
    release(SDLK_LALT, SDL_SCANCODE_LALT);
    // An Alt tapped alone is settled by its release: the down and the up then arrive together,
    // with the extended flag of the right key.
    press(SDLK_RALT, SDL_SCANCODE_RALT);
    release(SDLK_RALT, SDL_SCANCODE_RALT);
    EXPECT_EQ(drain(), (Lines { "down 12 38 ch 0", "down 73 3e ch 0", "up 73", "up 12", "down 12 38 ext ch 0", "up 12" }));
}

TEST_F(Translator, DropsAnAltThatLeftWithTheFocus)
{
    press(SDLK_LALT, SDL_SCANCODE_LALT);
    // Losing the focus discards the Alt still held back. Its later release must be dropped too, or
    // the program would see an up without a down.
    window(SDL_WINDOWEVENT_FOCUS_LOST);
    release(SDLK_LALT, SDL_SCANCODE_LALT);
    window(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_EQ(drain(), (Lines { "deactivate", "activate" }));
}

TEST_F(Translator, QueuesPrintScreenAsAShotInItsTurn)
{
    press(SDLK_a, SDL_SCANCODE_A);
    // The shot has to keep its place between the down and up of A, so that it is taken with the
    // input before it handled and the input after it not. Neither the repeat nor the release adds
    // a second one.
    press(SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN);
    key(SDL_KEYDOWN, SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, KMOD_NONE, true);
    release(SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN);
    release(SDLK_a, SDL_SCANCODE_A);
    EXPECT_EQ(drain(), (Lines { "down 41 1e ch 0", "shot", "up 41" }));
}

TEST_F(Translator, MapsThePointerAndKeepsOnlyTheNewestOfAdjacentMoves)
{
    mouse(SDL_MOUSEMOTION, 10, 10);
    // This move replaces the one still at the end of the queue. At 2x, window position 21, 41 is
    // screen pixel 10, 20 after rounding down.
    mouse(SDL_MOUSEMOTION, 21, 41);
    mouse(SDL_MOUSEBUTTONDOWN, 21, 41);
    mouse(SDL_MOUSEBUTTONUP, 1599, 1199);
    mouse(SDL_MOUSEBUTTONDOWN, 4, 6, SDL_BUTTON_RIGHT);
    mouse(SDL_MOUSEBUTTONDOWN, 4, 6, SDL_BUTTON_MIDDLE);
    // The extra button has no counterpart in the expected list and leaves no item.
    mouse(SDL_MOUSEBUTTONDOWN, 4, 6, SDL_BUTTON_X1);
    EXPECT_EQ(drain(), (Lines { "move 10 20", "press 10 20 0", "lift 799 599 0", "press 2 3 1", "press 2 3 2" }));
}

TEST_F(Translator, TurnsTheWheelIntoWholeWheelDeltaUnitsAwayFromTheUser)
{
    // One notch is 120 units, so a quarter notch is 30. A flipped wheel has its sign turned back,
    // which makes the last step -120.
    wheel(1);
    wheel(-2);
    wheel(0.25f); // fine steps add up
    wheel(0.25f);
    wheel(1, true); // a "natural" wheel reports the other way round
    EXPECT_EQ(drain(), (Lines { "wheel 120", "wheel -240", "wheel 30", "wheel 30", "wheel -120" }));
}

TEST_F(Translator, TurnsWindowEventsIntoTheirEvents)
{
    // The translator remembers whether the window was minimised, so this first restore asks for a
    // redraw and queues no event, while the one after the minimise does both.
    window(SDL_WINDOWEVENT_RESTORED); // not minimised before: only a new picture
    window(SDL_WINDOWEVENT_MINIMIZED);
    window(SDL_WINDOWEVENT_RESTORED);
    window(SDL_WINDOWEVENT_SIZE_CHANGED);
    window(SDL_WINDOWEVENT_CLOSE);
    EXPECT_EQ(actions, (std::vector<host::WindowAction> { host::WindowAction::Redraw, host::WindowAction::None,
                                                          host::WindowAction::Redraw, host::WindowAction::Redraw,
                                                          host::WindowAction::None }));
    EXPECT_EQ(drain(), (Lines { "minimize", "restore", "close" }));
}

// ---------------------------------------------------------------------------------------
// The recorder.

host::Event key_event(host::EventKind kind, unsigned vk, char32_t ch = 0)
{
    host::Event e;
    e.kind = kind;
    e.vk = vk;
    e.ch = ch;
    return e;
}

// The button matters only for presses and releases; for moves it stays at its default.
host::Event pointer_event(host::EventKind kind, int x, int y, host::Button button = host::Button::Left)
{
    host::Event e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = button;
    return e;
}

class Recording : public testing::Test {
protected:
    Lines lines;
    // The recorder hands each finished line to the lambda, which appends to lines, declared before
    // it and so already built. The start time is written out as 1000 because ms, declared later,
    // has no value yet at this point; the two must agree, or the first pause comes out wrong.
    host::Recorder recorder { [this](const std::string& line) { lines.push_back(line); }, 1000 };
    // A hand-driven clock: tests set ms and frames themselves, and send() passes the current
    // values on.
    uint64_t ms = 1000;
    uint64_t frames = 0;

    void send(const host::Event& e) { recorder.input(e, ms, frames); }
    // Presses and releases at the same time and frame count, so a tap adds neither a pause nor
    // frames.
    void tap(unsigned vk, char32_t ch = 0)
    {
        send(key_event(host::EventKind::KeyDown, vk, ch));
        send(key_event(host::EventKind::KeyUp, vk));
    }
    void hold(unsigned vk) { send(key_event(host::EventKind::KeyDown, vk)); }
    void lift(unsigned vk) { send(key_event(host::EventKind::KeyUp, vk)); }
    // The commands written so far, without the heading comment.
    Lines commands()
    {
        // Text, moves and keys still held back are written only by finish(), so this is called
        // once, at the end of a test. The first line is the heading and is dropped.
        recorder.finish();
        return Lines(lines.begin() + 1, lines.end());
    }
};

TEST_F(Recording, WritesKeysWithTheirModifiers)
{
    tap(VK_F10);
    // A modifier is not written when it goes down. It becomes the prefix of the key tapped while
    // it is held, and "key Alt" appears only when it is released with nothing pressed in between,
    // as further down.
    hold(VK_MENU);
    tap(VK_F4);
    lift(VK_MENU);
    hold(VK_SHIFT);
    // Tab and Return carry a character but are still written as keys, not as typed text.
    tap(VK_TAB, U'\t');
    lift(VK_SHIFT);
    hold(VK_MENU);
    lift(VK_MENU);
    tap(VK_RETURN, U'\r');
    EXPECT_EQ(commands(), (Lines { "key F10", "key Alt+F4", "key Shift+Tab", "key Alt", "key Return" }));
}

// Alt held down while another window had the keyboard arrives only as its repeats.
TEST_F(Recording, HoldsAModifierThatArrivesAsARepeat)
{
    host::Event repeat = key_event(host::EventKind::KeyDown, VK_MENU, 0);
    repeat.repeat = true;
    // The first repeat counts as the press; the second adds nothing. After the release B is plain
    // typing again.
    send(repeat);
    send(repeat);
    tap('A', U'a');
    lift(VK_MENU);
    tap('B', U'b');
    EXPECT_EQ(commands(), (Lines { "key Alt+A", "type b" }));
}

TEST_F(Recording, JoinsTypedTextAndPressesSpacesAtItsEnds)
{
    // A space at the start or end of a run of text becomes "key Space", while the one between "Hi"
    // and the accented letter stays inside the text. Shift leaves no trace of its own, as the
    // capital H already tells of it.
    tap(VK_SPACE, U' ');
    hold(VK_SHIFT);
    tap('H', U'H');
    lift(VK_SHIFT);
    tap('I', U'i');
    tap(VK_SPACE, U' ');
    // A character without a key, as an input method sends it, joins the same text and is written
    // in UTF-8.
    tap(0, U'\u00E9');
    tap(VK_SPACE, U' ');
    tap(VK_BACK, 0x08);
    hold(VK_CONTROL);
    tap('S', U's'); // a command, though it types
    lift(VK_CONTROL);
    EXPECT_EQ(commands(), (Lines { "key Space", "type Hi \xC3\xA9", "key Space", "key Backspace", "key Ctrl+S" }));
}

TEST_F(Recording, CannotTypeAHashAndSaysSo)
{
    tap('A', U'a');
    // The hash ends the first run of text and leaves a comment line in its place, so the letters
    // around it are not joined into "ab".
    tap(0, U'#');
    tap('B', U'b');
    EXPECT_EQ(commands(), (Lines { "type a", "# '#' was typed here; a script cannot type it", "type b" }));
}

TEST_F(Recording, WritesPausesRoundedAndTheFramesBetween)
{
    // From 1000 to 2234 is 1234 ms, written as 1230. The 1200 frames are split into steps of at
    // most 500.
    ms = 2234;
    frames = 1200;
    tap(VK_F10);
    ms = 2237; // too short a pause to write
    frames = 1201;
    tap(VK_DOWN);
    // 63 ms after the last key, written as 60: what rounding drops is not carried into the next
    // pause.
    ms = 2300;
    recorder.shot("skelvane-1.png", ms, frames);
    EXPECT_EQ(commands(), (Lines { "wait 1230", "frames 500", "frames 500", "frames 200", "key F10", "frames 1", "key Down",
                                   "wait 60", "shot skelvane-1.png" }));
}

// A replay presses each key and lets go at once, so the frames presented while a key was held
// must go where the replay presents frames too, or it would wait for them in vain.
TEST_F(Recording, PutsTheFramesOfAHeldKeyWhereAReplayPresentsThem)
{
    frames = 100;
    hold(VK_F10);
    // The 19 frames while F10 was held join the 100 before its press, giving "frames 119" ahead of
    // the key.
    frames = 119; // held while the scene ran on; on release the menu opens and holds it
    lift(VK_F10);
    tap(VK_DOWN);
    hold(VK_RETURN); // the dialog closes on the press and the scene runs again
    // No frames came between Down and the press of Return, so the 31 while it was held go after
    // it, with the 20 that follow the release: 51.
    frames = 150;
    lift(VK_RETURN);
    frames = 170;
    recorder.shot("x.png", ms, frames);
    hold(VK_ESCAPE); // frames only while held, none before or after: no place for them
    // The five frames during Escape have no frames on either side to join, so they are left out
    // and only the key is written.
    frames = 175;
    lift(VK_ESCAPE);
    send(key_event(host::EventKind::Close, 0));
    EXPECT_EQ(commands(), (Lines { "frames 119", "key F10", "key Down", "key Return", "frames 51", "shot x.png",
                                   "key Escape", "close" }));
}

TEST_F(Recording, KeepsOnlyTheMovesThatMatter)
{
    for (int i = 0; i < 5; ++i) {
        ms += 10;
        send(pointer_event(host::EventKind::MouseMove, 10 * i, 5 * i));
    }
    ms += 10;
    // The moves leading here are dropped, since the click names its own position; the pause covers
    // all 60 ms since the start.
    send(pointer_event(host::EventKind::MouseDown, 40, 20));
    send(pointer_event(host::EventKind::MouseUp, 40, 20));
    ms += 20;
    send(pointer_event(host::EventKind::MouseMove, 41, 20));
    ms += 20;
    // The pointer left 41, 20 after 20 ms, too soon to count as resting, so that move is not
    // written and its time goes into the "wait 40".
    send(pointer_event(host::EventKind::MouseMove, 100, 200)); // comes to rest here
    ms += host::Recorder::s_rest_ms;
    // The pointer stayed at 100, 200 for the rest time, 300 ms as the expected lines show, so that
    // position is written as a move of its own.
    send(pointer_event(host::EventKind::MouseMove, 101, 201));
    ms += host::Recorder::s_rest_ms;
    // Without further input only a tick can tell that the pointer has come to rest.
    recorder.tick(ms); // at rest long enough to be written now
    // Counted before the next event, to show that the tick itself wrote the last move and not the
    // press that follows.
    size_t written = lines.size();
    // This right press, never released, leaves only the move to its place in the recording.
    send(pointer_event(host::EventKind::MouseDown, 7, 8, host::Button::Right));
    EXPECT_EQ(commands(), (Lines { "wait 60", "click 40 20", "wait 40", "move 100 200", "wait 300", "move 101 201",
                                   "wait 300", "move 7 8" }));
    EXPECT_EQ(written, 7u); // the heading and six lines
}

TEST_F(Recording, WritesTheWindowsCloseButtonAndNothingAfterIt)
{
    // A script ends at its 'close', so what a program that stayed open took next cannot be
    // replayed and is not written.
    send(key_event(host::EventKind::Activate, 0));
    send(key_event(host::EventKind::Close, 0));
    send(pointer_event(host::EventKind::MouseDown, 7, 8, host::Button::Left));
    hold('A'); // held at the end, which finish() would write
    EXPECT_EQ(commands(), (Lines { "close" }));
}

TEST(ScriptKeyNames, ReadBackAsTheSameKey)
{
    // Checks that the two lookups are inverses: a name the recorder writes must lead the script
    // back to the same virtual key.
    const unsigned keys[] = { 'A', 'Q', 'Z', '0', '9', VK_RETURN, VK_ESCAPE, VK_TAB, VK_SPACE, VK_BACK, VK_UP, VK_DOWN,
                              VK_LEFT, VK_RIGHT, VK_HOME, VK_END, VK_PRIOR, VK_NEXT, VK_INSERT, VK_DELETE, VK_MENU,
                              VK_SHIFT, VK_CONTROL, VK_F1, VK_F9, VK_F10, VK_F12 };
    for (unsigned vk : keys) {
        const char* name = host::script_key_name(vk);
        ASSERT_NE(name, nullptr) << vk;
        host::KeyInfo key;
        ASSERT_TRUE(host::key_by_name(name, key)) << name;
        EXPECT_EQ(key.vk, vk) << name;
    }
    // Keys a script can't name give null, which a caller must expect.
    EXPECT_EQ(host::script_key_name(VK_OEM_1), nullptr);
    EXPECT_EQ(host::script_key_name(VK_NUMPAD1), nullptr);
}

// What the recorder writes, the script reads back as the same key presses and clicks.
TEST_F(Recording, PlaysBackAsTheSameInput)
{
    hold(VK_MENU);
    tap(VK_F4);
    lift(VK_MENU);
    tap(VK_SPACE, U' ');
    tap('O', U'o');
    tap('K', U'k');
    // Only the press is sent; the recording still yields a whole click, which plays back as three
    // pointer events at 320, 200.
    send(pointer_event(host::EventKind::MouseDown, 320, 200));
    host::Event turn;
    turn.kind = host::EventKind::MouseWheel;
    // The first two steps make one notch, 120. The third leaves 60, and 60 - 300 = -240 is two
    // whole notches the other way.
    for (int distance : { 60, 60, 60, -300 }) { // half notches add up; scripts turn whole ones
        turn.wheel = distance;
        send(turn);
    }
    // Must come before the lines are joined, or what the recorder still holds back would be
    // missing from the script.
    recorder.finish();
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    host::Script script;
    std::string error;
    ASSERT_TRUE(script.parse(text, "recorded", error)) << error << "\n" << text;
    Lines played;
    host::Event e;
    // Draws events until the script has none left and prints each in a form that leaves out the
    // scan code, which the hand-made events never set.
    while (script.next(e)) {
        char line[48];
        if (e.kind == host::EventKind::KeyDown || e.kind == host::EventKind::KeyUp)
            std::snprintf(line, sizeof line, "%s %x %x", e.kind == host::EventKind::KeyDown ? "down" : "up", e.vk,
                          static_cast<unsigned>(e.ch));
        else if (e.kind == host::EventKind::MouseWheel)
            std::snprintf(line, sizeof line, "wheel %d", e.wheel);
        else
            std::snprintf(line, sizeof line, "mouse %d %d %d", static_cast<int>(e.kind), e.x, e.y);
        played.push_back(line);
    }
    // Alt encloses F4 as it did when recorded, and the typed letters come back with both key and
    // character: 4f is the key O, 6f the small letter.
    EXPECT_EQ(played, (Lines { "down 12 0", "down 73 0", "up 73 0", "up 12 0", "down 20 20", "up 20 0", "down 4f 6f",
                               "up 4f 0", "down 4b 6b", "up 4b 0", "mouse 2 320 200", "mouse 3 320 200",
                               "mouse 4 320 200", "wheel 120", "wheel -240" }));
}

}

#endif
