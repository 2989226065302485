// The demo's frame drawn in-process by the peers the platform is compared with: SDL2 software
// surfaces, pixman, our own kernels without the program around them, and the limit of the
// memory traffic itself (memset and memcpy of one frame).
#pragma once

#include <string>

struct SDL_Surface;

namespace bench {

struct Mode {
    int width, height, bits;
    std::string name() const
    {
        return std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(bits);
    }
};

// The two bitmaps of the scene, loaded once with SDL_LoadBMP.
class Assets {
public:
    // Empty error on success.
    Assets(const std::string& folder, std::string& error);
    ~Assets();
    Assets(const Assets&) = delete;
    Assets& operator=(const Assets&) = delete;

    SDL_Surface* logo() const { return m_logo; }
    SDL_Surface* orbiter() const { return m_orbiter; }

private:
    SDL_Surface* m_logo = nullptr;
    SDL_Surface* m_orbiter = nullptr;
};

// Frames per second of the whole scene: clear, keyed logo, opaque orbiter on its circle,
// present by a copy of the back buffer onto the primary. Each runs for at least `seconds`.
// Zero where the peer does not do that depth.
double sdl_scene_fps(const Mode& mode, const Assets& assets, double seconds);
double pixman_scene_fps(const Mode& mode, const Assets& assets, double seconds);
double kernels_scene_fps(const Mode& mode, const Assets& assets, double seconds);
double limit_fps(const Mode& mode, double seconds);

// The keyed 260x290 logo alone, blits per second: SDL's colour-keyed blit without RLE, and
// our keyed copy.
double sdl_keyed_blits_per_second(const Mode& mode, const Assets& assets, double seconds);
double kernels_keyed_blits_per_second(const Mode& mode, const Assets& assets, double seconds);

}
