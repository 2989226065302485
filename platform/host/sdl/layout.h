// Where the window host puts the emulated screen inside its window, and the way back from a
// pointer position to a screen pixel. Pure arithmetic, so it is tested without a window.
#pragma once

#include <string>

namespace host {

enum class ScaleMode {
    Fit,     // the largest whole multiple that fits, else the largest fraction; aspect kept
    Integer, // whole multiples only (at least 1x), centred, cut off when the window is smaller
    Stretch, // the whole window, aspect ignored
};

// "fit", "integer" or "stretch" (the values W32_SCALE accepts).
bool parse_scale_mode(const std::string& text, ScaleMode& mode);

// A rectangle in output pixels; may reach outside the output (Integer in a small window).
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Box&) const = default;
};

// The picture's place in an output of out_w x out_h pixels; outside it the window is black.
Box picture_box(ScaleMode mode, int screen_w, int screen_h, int out_w, int out_h);

// The largest whole scale at which the screen fits into the usable desktop, at least 1.
int initial_scale(int screen_w, int screen_h, int usable_w, int usable_h);

// Maps positions of the window (in the window system's units, which are not pixels on a
// HiDPI display) onto the emulated screen.
struct PointerMap {
    Box picture;                // in output pixels
    int screen_w = 1, screen_h = 1;
    int window_w = 1, window_h = 1; // the window in its own units
    int out_w = 1, out_h = 1;       // the same area in pixels

    // The screen pixel under a window position, clamped to the screen so that a press on
    // the letterbox lands on the nearest edge pixel.
    void to_screen(int window_x, int window_y, int& x, int& y) const;
};

}
