// The demo's frame drawn in-process by the peers the platform is compared with: SDL2 software
// surfaces, pixman, our own kernels without the program around them, the limit of the
// memory traffic itself (memset and memcpy of the same bytes), and what must change: the
// damage limit and SDL2 redrawing only the sprites.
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

// Frames per second of the whole scene done literally: clear, keyed logo (SDL2 with its RLE
// colour key, ours its opaque spans as a surface keeps them), opaque orbiter on its circle,
// present by a copy of the back buffer onto the primary. Each runs for at least `seconds`.
// Zero where the peer does not do that depth.
double sdl_scene_fps(const Mode& mode, const Assets& assets, double seconds);
double pixman_scene_fps(const Mode& mode, const Assets& assets, double seconds);
double kernels_scene_fps(const Mode& mode, const Assets& assets, double seconds);
// memset and memcpy of the bytes the literal frame moves: the clear, the sprites' rows, the
// whole present.
double limit_fps(const Mode& mode, const Assets& assets, double seconds);

// Frames per second of the scene drawn by what must change only: the damage limit (plain C,
// damage_limit.c) writes the pixels that differ from what the target held, onto the screen
// (Present::Window) or into the back buffer of a two-buffer flip chain, which last held the
// frame before the one on the front (Present::Flip). The SDL2 program that redraws only the
// sprites erases the orbiter's old place, redraws the logo (RLE colour key) and the orbiter
// and copies those rectangles onto the screen.
enum class Present { Window, Flip };
double damage_limit_fps(const Mode& mode, const Assets& assets, Present present, double seconds);
double sdl_sprites_fps(const Mode& mode, const Assets& assets, double seconds);

// The keyed 260x290 logo alone, blits per second: SDL's colour-keyed blit with or without
// RLE, our per-pixel keyed kernel, and our run-length copy (what a surface's keyed blits use).
enum class Rle { No, Yes };
double sdl_keyed_blits_per_second(const Mode& mode, const Assets& assets, Rle rle, double seconds);
double kernels_keyed_blits_per_second(const Mode& mode, const Assets& assets, double seconds);
double runs_keyed_blits_per_second(const Mode& mode, const Assets& assets, double seconds);
// What writing the logo's opaque pixels alone costs at that place: each opaque span set in
// place with the widest stores and no call per span (plain C, stored_limit.c), nothing read, no
// key looked at. A bound for any keyed blit of the logo.
double spans_stored_per_second(const Mode& mode, const Assets& assets, double seconds);
// The same stores with each span's bytes read as well: from a packed copy of them, as our runs
// read theirs (the plain C copy at its best), or from a 16 KiB block that stays in the
// first-level cache, the cheapest reads a copy can have, where the packed pixels (tens of KiB
// and more) do not stay.
enum class CopiedFrom { PackedPixels, FirstLevelCache };
double spans_copied_per_second(const Mode& mode, const Assets& assets, CopiedFrom from, double seconds);
}
