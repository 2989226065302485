#include "host/sdl/layout.h"

#include <algorithm>
#include <cstdint>

namespace host {

namespace {

int clamp_to(long long value, int low, int high) { return static_cast<int>(std::clamp<long long>(value, low, high)); }

// Floor division for a numerator that may be negative (positions left of the picture).
long long floor_div(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

Box centred(int w, int h, int out_w, int out_h) { return { (out_w - w) / 2, (out_h - h) / 2, w, h }; }

}

bool parse_scale_mode(const std::string& text, ScaleMode& mode)
{
    if (text == "fit")
        mode = ScaleMode::Fit;
    else if (text == "integer")
        mode = ScaleMode::Integer;
    else if (text == "stretch")
        mode = ScaleMode::Stretch;
    else
        return false;
    return true;
}

Box picture_box(ScaleMode mode, int screen_w, int screen_h, int out_w, int out_h)
{
    if (screen_w <= 0 || screen_h <= 0 || out_w <= 0 || out_h <= 0)
        return {};
    if (mode == ScaleMode::Stretch)
        return { 0, 0, out_w, out_h };
    int whole = std::min(out_w / screen_w, out_h / screen_h);
    if (mode == ScaleMode::Integer || whole >= 1) {
        whole = std::max(whole, 1);
        return centred(screen_w * whole, screen_h * whole, out_w, out_h);
    }
    // Smaller than the screen: the side that limits gets the whole output, the other keeps
    // the aspect, rounded to the nearest pixel.
    long long sw = screen_w, sh = screen_h;
    if (out_w * sh <= out_h * sw) {
        int h = static_cast<int>(std::max(1LL, (out_w * sh + sw / 2) / sw));
        return centred(out_w, std::min(h, out_h), out_w, out_h);
    }
    int w = static_cast<int>(std::max(1LL, (out_h * sw + sh / 2) / sh));
    return centred(std::min(w, out_w), out_h, out_w, out_h);
}

int initial_scale(int screen_w, int screen_h, int usable_w, int usable_h)
{
    if (screen_w <= 0 || screen_h <= 0)
        return 1;
    return std::max(1, std::min(usable_w / screen_w, usable_h / screen_h));
}

void PointerMap::to_screen(int window_x, int window_y, int& x, int& y) const
{
    if (picture.w <= 0 || picture.h <= 0 || window_w <= 0 || window_h <= 0) {
        x = y = 0;
        return;
    }
    // Window units to output pixels, then output pixels to screen pixels: both exact integer
    // steps, so a pixel at a whole scale always maps back to the screen pixel it shows.
    long long px = static_cast<long long>(window_x) * out_w / window_w;
    long long py = static_cast<long long>(window_y) * out_h / window_h;
    x = clamp_to(floor_div((px - picture.x) * screen_w, picture.w), 0, screen_w - 1);
    y = clamp_to(floor_div((py - picture.y) * screen_h, picture.h), 0, screen_h - 1);
}

}
