// The demo's whole frame, ours against its peers, in tables that hold like with like. Each
// round runs, for every mode, the real program headless (timed from outside: a run of N
// frames minus a run of one, so start-up and shut-down cancel), windowed and, through its
// display-mode dialog, full screen; beside it what must change on the screen (the damage
// limit in plain C, and an SDL2 program that redraws only the sprites); and the literal frame
// (clear, keyed logo, orbiter, whole present) on our kernels, SDL2, pixman and memset+memcpy.
// The tables show medians over the rounds, which are interleaved so a noisy moment of the
// machine spreads over every column instead of spoiling one.
//
//   bench_frame --program build/skelvane --assets assets [--rounds 5] [--frames 20000]
//               [--seconds 0.5] [--readme bench/README.md] [--only program,literal,keyed]
//
// --only measures and prints the named tables alone ("program": the program's frame and its
// first frame; "literal": the literal frame; "keyed": the keyed logo alone), to look at one
// of them quickly; a README is only written from a whole run.
#include "mode_dialog.h"
#include "peers.h"

#include "pixels/isa.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using bench::Mode;
using Clock = std::chrono::steady_clock;

// Windowed at every depth the platform draws in, from the smallest mode to the largest
// desktop; full screen in the modes the program's dialog offers.
const Mode s_windowed[] = {
    { 320, 200, 8 },    { 320, 200, 16 },    { 320, 200, 24 },    { 320, 200, 32 },
    { 640, 480, 8 },    { 640, 480, 16 },    { 640, 480, 24 },    { 640, 480, 32 },
    { 1920, 1080, 8 },  { 1920, 1080, 16 },  { 1920, 1080, 24 },  { 1920, 1080, 32 },
    { 3840, 2160, 32 },
};
const Mode s_full_screen[] = {
    { 320, 200, 8 },   { 320, 200, 16 },   { 320, 200, 32 },   { 640, 480, 8 },   { 640, 480, 16 },
    { 640, 480, 32 },  { 1920, 1080, 8 },  { 1920, 1080, 16 }, { 1920, 1080, 32 },
};
// The start-up table keeps the modes it always had.
const Mode s_start_modes[] = { { 1920, 1080, 32 }, { 1920, 1080, 16 }, { 640, 480, 8 } };

// The goals.
constexpr double kDamageGoal = 2.0;     // the program's frame time over the damage limit's, at most
constexpr double kSpritesGoal = 3.0;    // the program's rate over SDL2's sprites-only program, at least
constexpr double kMemoryGoal = 0.95;    // the literal frame on our kernels over memset+memcpy
constexpr double kSdlCachedGoal = 2.0;  // ... over SDL2 where the frames fit in the last-level cache
constexpr double kPixmanCachedGoal = 1.5;
constexpr double kMemoryBoundGoal = 1.0; // ... over SDL2 and pixman where they do not
constexpr double kKeyedGoal = 1.5;      // our keyed blit over SDL2's RLE one
constexpr int kProgramRuns = 3;         // runs of the program of each length per round
// A headless one-frame run beyond /bin/true, median, while every run loaded SDL2 and what it
// brings (this machine, before the window host became a module); the goal is half of it.
constexpr double kStartBeforeMs = 15.2;

struct Options {
    std::string program, assets, readme;
    int rounds = 5;
    int frames = 20000;
    double seconds = 0.5;
    std::string only; // empty: every table
    bool wants(const char* table) const
    {
        if (only.empty())
            return true;
        std::string list = "," + only + ",";
        return list.find("," + std::string(table) + ",") != std::string::npos;
    }
};

struct Run {
    bool ok = false;
    double seconds = 0;     // start to exit
    double cpu_seconds = 0; // the processor time the run used, which waiting for one leaves out
    std::string error;
};

// A fresh folder under TMPDIR (or /tmp) for the scripts and the program's standard error.
std::string temp_folder()
{
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    std::string pattern = ((error ? std::filesystem::path("/tmp") : base) / "skelvane-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "bench_frame: cannot make a folder like %s: %s\n", pattern.c_str(), std::strerror(errno));
        std::exit(1);
    }
    return pattern;
}

std::string write_script(const std::string& folder, const std::string& name, const std::string& before, int frames)
{
    // The host gives each command 10 s, so long runs wait in steps of 500 frames.
    std::string path = folder + "/" + name;
    std::ofstream out(path);
    out << before;
    for (int left = frames; left > 0; left -= 500)
        out << "frames " << std::min(left, 500) << "\n";
    out << "close\n";
    return path;
}

// Runs the program headless in the assets folder with the given script, timed from before
// the fork to the end of the wait; `trace` (if any) receives the calls to SetDisplayMode.
Run run_program(const Options& options, const Mode& desktop, const std::string& script, const std::string& folder,
                const std::string& trace = {})
{
    Run run;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "W32_", 4) != 0)
            env.push_back(*e);
    env.push_back("W32_HOST=headless");
    env.push_back("W32_DISPLAY=" + desktop.name());
    env.push_back("W32_SCRIPT=" + script);
    env.push_back("W32_TIMEOUT=600");
    if (!trace.empty()) {
        env.push_back("W32_TRACE=" + trace);
        env.push_back("W32_TRACE_FILTER=IDirectDraw*::SetDisplayMode");
    }
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string errors = folder + "/stderr.txt";

    // Spawned rather than forked: a fork copies this process's page tables, hundreds of
    // megabytes of peers' frames, and the child would pay for them again as it executes
    // the program, which would time this process rather than the program's start.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, options.assets.c_str());
    char* argv[] = { const_cast<char*>(options.program.c_str()), nullptr };
    auto start = Clock::now();
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, options.program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        run.error = std::string("cannot start the program: ") + std::strerror(spawned);
        return run;
    }
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.cpu_seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!run.ok) {
        std::ifstream in(errors);
        std::string line;
        std::getline(in, line);
        run.error = "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + (line.empty() ? "" : ": " + line);
    }
    return run;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The program in one way of presenting at one mode: frames per second, the one-frame runs.
struct ProgramSamples {
    std::vector<double> fps, first_ms, true_ms; // true_ms: /bin/true, started the same way
    std::vector<double> first_cpu_ms, true_cpu_ms; // the processor time of the same runs
    std::string error;
};

struct WindowedSamples {
    ProgramSamples program;
    std::vector<double> damage, sprites, kernels, sdl, pixman, limit;
};

struct FullScreenSamples {
    ProgramSamples program;
    std::vector<double> damage, sprites;
};

struct KeyedSamples {
    std::vector<double> runs, kernel, sdl_rle, sdl_plain, stored, cached_copy, packed_copy;
};

std::string format(const char* pattern, double v)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, v);
    return text;
}

// r against a goal: at least `goal`, or with Goal::AtMost, at most.
enum class Bound { AtLeast, AtMost };
std::string judged(double r, double goal, Bound bound = Bound::AtLeast)
{
    if (!(r > 0))
        return "–";
    std::string text = format(r >= 10 ? "%.1f" : "%.2f", r);
    if (goal <= 0)
        return text;
    bool met = bound == Bound::AtLeast ? r >= goal : r <= goal;
    return text + " (" + (bound == Bound::AtLeast ? ">= " : "<= ") + format("%.3g", goal) + (met ? " ok)" : " MISSED)");
}

// Microseconds per frame of a rate.
std::string micros(double per_second)
{
    return per_second > 0 ? format(per_second > 1e5 ? "%.2f" : "%.1f", 1e6 / per_second) : "–";
}

std::string count(double v)
{
    return v > 0 ? format("%.0f", v) : "–";
}

std::string cpu_model()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("model name", 0) == 0)
            return line.substr(line.find(':') + 2);
    return "unknown";
}

// The data caches of the first processor as the kernel lists them, e.g. "L1d 32K, L2 512K,
// L3 32768K (shared by 8)".
struct Caches {
    std::string text;
    size_t last_level = 0; // bytes
};

Caches caches()
{
    Caches out;
    for (int i = 0; i < 8; ++i) {
        std::string dir = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(i) + "/";
        std::ifstream level_in(dir + "level"), type_in(dir + "type"), size_in(dir + "size"), shared_in(dir + "shared_cpu_list");
        std::string level, type, size, shared;
        if (!(level_in >> level) || !(type_in >> type) || !(size_in >> size))
            break;
        if (type == "Instruction")
            continue;
        shared_in >> shared;
        size_t bytes = std::strtoull(size.c_str(), nullptr, 10) * (size.back() == 'M' ? 1 << 20 : size.back() == 'K' ? 1 << 10 : 1);
        out.last_level = std::max(out.last_level, bytes);
        if (!out.text.empty())
            out.text += ", ";
        out.text += "L" + level + (type == "Data" ? "d " : " ") + size + (shared.empty() ? "" : " (processors " + shared + ")");
    }
    if (out.text.empty())
        out.text = "not listed";
    return out;
}

// The instruction set the platform's kernels run on this machine.
std::string kernel_isa()
{
    return px::name_of(px::active_isa());
}

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--program")
            options.program = value;
        else if (flag == "--assets")
            options.assets = value;
        else if (flag == "--readme")
            options.readme = value;
        else if (flag == "--rounds")
            options.rounds = std::max(1, std::atoi(value.c_str()));
        else if (flag == "--frames")
            options.frames = std::max(2, std::atoi(value.c_str()));
        else if (flag == "--seconds")
            options.seconds = std::max(0.05, std::atof(value.c_str()));
        else if (flag == "--only")
            options.only = value;
        else
            return false;
    }
    if (!options.only.empty()) {
        std::string rest = options.only + ",";
        for (size_t at = 0; at < rest.size();) {
            size_t comma = rest.find(',', at);
            std::string name = rest.substr(at, comma - at);
            if (name != "program" && name != "literal" && name != "keyed")
                return false;
            at = comma + 1;
        }
        if (!options.readme.empty())
            return false;
    }
    return !options.program.empty() && !options.assets.empty() && argc % 2 == 1;
}

// The quickest of a few runs of each length: once frames take microseconds, a whole run is
// mostly start-up and exit, whose noise the minimum leaves out. A full-screen run is checked
// (on its first one-frame run) to have switched to the mode it meant.
void time_program(const Options& options, const Mode& desktop, const std::string& one, const std::string& full,
                  const std::string& folder, const Mode* switched_to, ProgramSamples& s)
{
    if (!s.error.empty())
        return;
    double one_best = 0, full_best = 0;
    for (int run = 0; run < kProgramRuns; ++run) {
        bool check = switched_to && s.fps.empty() && run == 0;
        std::string trace = check ? folder + "/trace.txt" : std::string();
        Run short_run = run_program(options, desktop, one, folder, trace);
        Run long_run = run_program(options, desktop, full, folder);
        if (!short_run.ok || !long_run.ok) {
            s.error = !short_run.ok ? short_run.error : long_run.error;
            return;
        }
        if (check) {
            std::ifstream in(trace);
            std::string line, expected = "," + std::to_string(switched_to->width) + "," + std::to_string(switched_to->height)
                + "," + std::to_string(switched_to->bits) + ",0,0x0) = DD_OK";
            bool seen = false;
            while (std::getline(in, line))
                seen = seen || line.find(expected) != std::string::npos;
            if (!seen) {
                s.error = "the display-mode dialog did not switch to " + switched_to->name();
                return;
            }
        }
        one_best = run == 0 ? short_run.cpu_seconds : std::min(one_best, short_run.cpu_seconds);
        full_best = run == 0 ? long_run.cpu_seconds : std::min(full_best, long_run.cpu_seconds);
        s.first_ms.push_back(short_run.seconds * 1000);
        s.first_cpu_ms.push_back(short_run.cpu_seconds * 1000);
        // The floor of any run: a process that does nothing, started the same way.
        Options nothing = options;
        nothing.program = "/bin/true";
        Run floor = run_program(nothing, desktop, one, folder);
        if (floor.ok)
            s.true_ms.push_back(floor.seconds * 1000);
        if (floor.ok)
            s.true_cpu_ms.push_back(floor.cpu_seconds * 1000);
    }
    if (full_best > one_best)
        s.fps.push_back((options.frames - 1) / (full_best - one_best));
}

size_t frame_bytes(const Mode& mode)
{
    return size_t(mode.width) * size_t(mode.height) * size_t(mode.bits / 8);
}

}

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: bench_frame --program PATH --assets DIR [--rounds N] [--frames N] "
                             "[--seconds S] [--readme FILE] [--only program,literal,keyed]\n");
        return 2;
    }
    // The program runs in the assets folder, so both paths must hold from there too.
    for (std::string* path : { &options.program, &options.assets }) {
        char* full = realpath(path->c_str(), nullptr);
        if (!full) {
            std::fprintf(stderr, "bench_frame: no such file: %s\n", path->c_str());
            return 1;
        }
        *path = full;
        std::free(full);
    }
    if (SDL_Init(0) != 0) {
        std::fprintf(stderr, "bench_frame: SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    std::string error;
    bench::Assets assets(options.assets, error);
    if (!error.empty()) {
        std::fprintf(stderr, "bench_frame: %s\n", error.c_str());
        return 1;
    }
    std::string folder = temp_folder();
    std::string windowed_long = write_script(folder, "frames.txt", "", options.frames);
    std::string windowed_one = write_script(folder, "one.txt", "", 1);
    const Mode full_screen_desktop { 800, 600, 32 };
    const double seconds = options.seconds;
    const Mode keyed_modes[] = { { 1920, 1080, 8 }, { 1920, 1080, 16 }, { 1920, 1080, 24 }, { 1920, 1080, 32 } };

    // What else the machine ran, as the run began: a loaded machine slows the peers timed in
    // this process and the program's separate runs unevenly.
    std::string load_text;
    double load[1] = { 0 };
    if (getloadavg(load, 1) == 1)
        load_text = format(", load average %.1f as the run began", load[0]);
    std::vector<WindowedSamples> windowed(std::size(s_windowed));
    std::vector<FullScreenSamples> full_screen(std::size(s_full_screen));
    std::vector<KeyedSamples> keyed(std::size(keyed_modes));
    for (int round = 1; round <= options.rounds; ++round) {
        std::fprintf(stderr, "round %d of %d\n", round, options.rounds);
        for (size_t m = 0; m < std::size(s_windowed); ++m) {
            const Mode& mode = s_windowed[m];
            WindowedSamples& s = windowed[m];
            if (options.wants("program")) {
                time_program(options, mode, windowed_one, windowed_long, folder, nullptr, s.program);
                s.damage.push_back(bench::damage_limit_fps(mode, assets, bench::Present::Window, seconds));
                s.sprites.push_back(bench::sdl_sprites_fps(mode, assets, seconds));
            }
            if (options.wants("literal")) {
                s.kernels.push_back(bench::kernels_scene_fps(mode, assets, seconds));
                s.sdl.push_back(bench::sdl_scene_fps(mode, assets, seconds));
                s.pixman.push_back(bench::pixman_scene_fps(mode, assets, seconds));
                s.limit.push_back(bench::limit_fps(mode, assets, seconds));
            }
        }
        for (size_t m = 0; m < std::size(s_full_screen) && options.wants("program"); ++m) {
            const Mode& mode = s_full_screen[m];
            FullScreenSamples& s = full_screen[m];
            std::string keys = bench::full_screen_keys(mode.name());
            std::string one = write_script(folder, "full-one.txt", keys, 1);
            std::string full = write_script(folder, "full-frames.txt", keys, options.frames);
            time_program(options, full_screen_desktop, one, full, folder, &mode, s.program);
            s.damage.push_back(bench::damage_limit_fps(mode, assets, bench::Present::Flip, seconds));
            s.sprites.push_back(bench::sdl_sprites_fps(mode, assets, seconds));
        }
        for (size_t m = 0; m < std::size(keyed_modes) && options.wants("keyed"); ++m) {
            KeyedSamples& k = keyed[m];
            k.runs.push_back(bench::runs_keyed_blits_per_second(keyed_modes[m], assets, seconds / 4));
            k.kernel.push_back(bench::kernels_keyed_blits_per_second(keyed_modes[m], assets, seconds / 4));
            k.sdl_rle.push_back(bench::sdl_keyed_blits_per_second(keyed_modes[m], assets, bench::Rle::Yes, seconds / 4));
            k.sdl_plain.push_back(bench::sdl_keyed_blits_per_second(keyed_modes[m], assets, bench::Rle::No, seconds / 4));
            k.stored.push_back(bench::spans_stored_per_second(keyed_modes[m], assets, seconds / 4));
            k.cached_copy.push_back(bench::spans_copied_per_second(keyed_modes[m], assets, bench::CopiedFrom::FirstLevelCache, seconds / 4));
            k.packed_copy.push_back(bench::spans_copied_per_second(keyed_modes[m], assets, bench::CopiedFrom::PackedPixels, seconds / 4));
        }
    }

    const Caches cache = caches();
    std::ostringstream table;
    table << "Medians of " << options.rounds << " interleaved rounds; the program ran " << options.frames
          << " frames a run; the platform's kernels ran " << kernel_isa() << ".\n\n";

    // Where each table starts in the text, for --only.
    const size_t program_at = table.str().size();
    table << "### The program's frame against what must change\n\n"
          << "Both sides here are damage-tracked: the program (its DirectDraw keeps what each surface holds and "
             "writes only what differs), the damage limit (plain C, `-O3 -march=native`, writing only the pixels "
             "that differ from what the target shows: windowed, the screen's last frame; full screen, the frame "
             "that back buffer last held, two frames back) and SDL2 redrawing only the sprites (the orbiter's old "
             "place erased, the logo with its RLE colour key and the orbiter drawn again, those rectangles "
             "copied onto the screen; the same figure in both rows of a mode). Microseconds per frame.\n\n"
          << "| mode | presentation | the program | damage limit | program / limit | SDL2 sprites only | "
             "program's speed / SDL2 sprites' |\n|---|---|---|---|---|---|---|\n";
    auto damage_row = [&](const Mode& mode, const char* how, const ProgramSamples& p, const std::vector<double>& damage,
                          const std::vector<double>& sprites) {
        double ours = median(p.fps), limit = median(damage), sdl = median(sprites);
        table << "| " << mode.name() << " | " << how << " | " << (p.error.empty() ? micros(ours) : "n/a") << " | "
              << micros(limit) << " | " << judged(p.error.empty() && ours > 0 ? limit / ours : 0, kDamageGoal, Bound::AtMost)
              << " | " << micros(sdl) << " | " << judged(p.error.empty() && sdl > 0 ? ours / sdl : 0, kSpritesGoal) << " |\n";
    };
    for (size_t m = 0; m < std::size(s_windowed); ++m)
        damage_row(s_windowed[m], "windowed", windowed[m].program, windowed[m].damage, windowed[m].sprites);
    for (size_t m = 0; m < std::size(s_full_screen); ++m)
        damage_row(s_full_screen[m], "full screen (Flip)", full_screen[m].program, full_screen[m].damage,
                   full_screen[m].sprites);

    const size_t literal_at = table.str().size();
    table << "\n### The literal frame\n\n"
          << "Every side does the whole work: clear the back buffer, the keyed logo (SDL2 with `SDL_RLEACCEL`, "
             "our kernels through the logo's opaque spans, as a surface's keyed blits go), the orbiter, "
             "a copy of the whole back buffer onto the screen; \"memset+memcpy\" clears and copies the same "
             "bytes (the sprites' rows copied whole, without a key). A frame pair fits in the last-level cache ("
          << (cache.last_level >> 20)
          << " MiB) or is memory-bound, which sets the goals against SDL2 and pixman. Microseconds per frame; "
             "the ratios are speeds, ours over theirs.\n\n"
          << "| mode | frame pair | our kernels | memset+memcpy | SDL2 | pixman | ours / memset+memcpy | ours / SDL2 | "
             "ours / pixman |\n|---|---|---|---|---|---|---|---|---|\n";
    std::vector<std::string> literal_missed;
    for (size_t m = 0; m < std::size(s_windowed); ++m) {
        const Mode& mode = s_windowed[m];
        const WindowedSamples& s = windowed[m];
        bool fits = 2 * frame_bytes(mode) <= cache.last_level;
        double ours = median(s.kernels), limit = median(s.limit), sdl = median(s.sdl), pixman = median(s.pixman);
        // A ratio against its goal, noted when missed for the line under the table.
        // Against a peer, what memset+memcpy of the same bytes reaches beside it says how far
        // the bytes alone let any frame get.
        auto cell = [&](const char* peer, double r, double goal, double peer_fps = 0) {
            std::string text = judged(r, goal);
            if (text.find("MISSED") != std::string::npos) {
                std::string why = mode.name() + " against " + peer + " (" + format("%.2f", r);
                if (peer_fps > 0 && limit > 0)
                    why += format("; memset+memcpy of the same bytes: %.2f", limit / peer_fps);
                literal_missed.push_back(why + ")");
            }
            return text;
        };
        table << "| " << mode.name() << " | " << format("%.1f MiB", 2.0 * double(frame_bytes(mode)) / (1 << 20))
              << (fits ? ", cached" : ", memory-bound") << " | " << micros(ours) << " | " << micros(limit) << " | "
              << micros(sdl) << " | " << micros(pixman) << " | "
              << cell("memset+memcpy", limit > 0 ? ours / limit : 0, kMemoryGoal) << " | "
              << cell("SDL2", sdl > 0 ? ours / sdl : 0, fits ? kSdlCachedGoal : kMemoryBoundGoal, sdl) << " | "
              << cell("pixman", pixman > 0 ? ours / pixman : 0, fits ? kPixmanCachedGoal : kMemoryBoundGoal, pixman)
              << " |\n";
    }
    if (literal_missed.empty()) {
        table << "\nEvery goal of this table is met in this run.\n";
    } else {
        table << "\nMissed in this run:";
        for (size_t i = 0; i < literal_missed.size(); ++i)
            table << (i ? "; " : " ") << literal_missed[i];
        table << ". Every other goal of this table is met.\n";
    }

    const size_t keyed_at = table.str().size();
    table << "\n### The keyed 260x290 logo alone, at 1920x1080\n\n"
          << "Blits per second. \"our runs\" is what a surface's keyed blits use: the logo's opaque spans with a "
             "packed copy of their pixels, made once on its first keyed use and dropped when the surface is "
             "written, as SDL2's RLE form is; \"our kernel\" keys every pixel. Then, in plain C built with "
             "`-O3 -march=native`, the widest stores and no call per span, no key looked at: \"opaque spans "
             "stored\" sets each opaque span at the logo's place, nothing read; \"C copy\" copies the spans "
             "from a packed copy of their pixels, as our runs do; \"copied from L1\" stores them with their "
             "bytes read from a 16 KiB block that stays in the first-level cache, the cheapest reads a copy "
             "can have, where the logo's packed pixels do not stay. No keyed blit of the logo gets past the "
             "first, and no copy of its spans past the last.\n\n"
          << "| depth | our runs | our kernel | SDL2 RLE | SDL2 without RLE | opaque spans stored | C copy | "
             "copied from L1 | runs / SDL2 RLE | stored / SDL2 RLE | C copy / SDL2 RLE | copied from L1 / SDL2 RLE "
             "|\n|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (size_t m = 0; m < std::size(keyed_modes); ++m) {
        const KeyedSamples& k = keyed[m];
        double runs = median(k.runs), rle = median(k.sdl_rle), stored = median(k.stored), copied = median(k.cached_copy);
        double c_copy = median(k.packed_copy);
        table << "| " << keyed_modes[m].bits << " bpp | " << count(runs) << " | " << count(median(k.kernel)) << " | "
              << count(rle) << " | " << count(median(k.sdl_plain)) << " | " << count(stored) << " | " << count(c_copy)
              << " | " << count(copied) << " | " << judged(rle > 0 ? runs / rle : 0, kKeyedGoal) << " | "
              << judged(rle > 0 ? stored / rle : 0, 0) << " | " << judged(rle > 0 ? c_copy / rle : 0, 0) << " | "
              << judged(rle > 0 ? copied / rle : 0, 0) << " |\n";
    }
    std::string keyed_missed, keyed_bound, keyed_copy_bound;
    for (size_t m = 0; m < std::size(keyed_modes); ++m) {
        const KeyedSamples& k = keyed[m];
        double runs = median(k.runs), rle = median(k.sdl_rle), stored = median(k.stored), copied = median(k.packed_copy);
        if (!(rle > 0) || runs / rle >= kKeyedGoal)
            continue;
        std::string depth = std::to_string(keyed_modes[m].bits) + " bpp";
        keyed_missed += (keyed_missed.empty() ? "" : ", ") + depth;
        if (stored / rle < kKeyedGoal * 1.1 && runs < stored)
            keyed_bound += (keyed_bound.empty() ? "" : "; ") + format("%.2f", stored / rle) + " at " + depth
                + " (our runs: " + format("%.2f", runs / stored) + " of it)";
        else if (copied / rle < kKeyedGoal * 1.1)
            keyed_copy_bound += (keyed_copy_bound.empty() ? "" : "; ") + format("%.2f", copied / rle) + " at " + depth
                + " (our runs: " + format("%.2f", runs / copied) + " of it)";
    }
    if (keyed_missed.empty())
        table << "\nThe goal of this table is met at every depth in this run.\n";
    else
        table << "\nThe goal of " << format("%.3g", kKeyedGoal) << " is missed at " << keyed_missed << " in this run."
              << (keyed_bound.empty() ? std::string()
                                      : " Storing the opaque spans alone, nothing read, reaches only " + keyed_bound
                                            + " times SDL2's RLE blit: with the pixels read as well, the goal lies "
                                              "at or past what the destination's writes allow.")
              << (keyed_copy_bound.empty()
                      ? std::string()
                      : " The plain C copy of the spans from their packed pixels reaches only " + keyed_copy_bound
                          + " times SDL2's RLE blit: the stores alone would allow the goal, but reading the packed "
                            "pixels, which the first-level cache does not hold, as they are stored costs the rest.")
              << "\n";

    const size_t first_frame_at = table.str().size();
    table << "\n### First frame presented, headless\n\nBounded by a whole one-frame run: start, frame, close, exit. "
             "A headless start maps neither SDL2 nor libhwy (the kernels' instruction set is asked of the "
             "processor itself), and draws text from the glyph table the build rendered with FreeType, which "
             "starts only for a face the table lacks. The goal is judged on wall time, which on a loaded "
             "machine includes waiting for a processor (even /bin/true's then varies); the processor time "
             "the same runs used beyond /bin/true's is shown beside it.\n\n"
          << "| mode | median | worst | /bin/true, started alike | beyond /bin/true (was " << format("%.1f", kStartBeforeMs)
          << " ms while SDL2 was loaded by every run) | processor time beyond /bin/true's |\n|---|---|---|---|---|---|\n";
    for (const Mode& mode : s_start_modes) {
        const ProgramSamples* p = nullptr;
        for (size_t m = 0; m < std::size(s_windowed); ++m)
            if (s_windowed[m].name() == mode.name())
                p = &windowed[m].program;
        table << "| " << mode.name() << " | ";
        if (!p || p->first_ms.empty()) {
            table << "n/a | n/a | n/a | n/a | n/a |\n";
            continue;
        }
        double worst = *std::max_element(p->first_ms.begin(), p->first_ms.end());
        double beyond = median(p->first_ms) - median(p->true_ms);
        table << format("%.1f ms", median(p->first_ms)) << " | " << format("%.1f ms", worst) << " | "
              << format("%.2f ms", median(p->true_ms)) << " | " << format("%.1f ms", beyond)
              << (beyond <= kStartBeforeMs / 2 ? " (<= half ok)" : " (> half MISSED)") << " | "
              << format("%.1f ms", median(p->first_cpu_ms) - median(p->true_cpu_ms)) << " |\n";
    }
    for (size_t m = 0; m < std::size(s_windowed); ++m)
        if (!windowed[m].program.error.empty())
            table << "\nThe program did not run windowed at " << s_windowed[m].name() << ": " << windowed[m].program.error << "\n";
    for (size_t m = 0; m < std::size(s_full_screen); ++m)
        if (!full_screen[m].program.error.empty())
            table << "\nThe program did not run full screen at " << s_full_screen[m].name() << ": "
                  << full_screen[m].program.error << "\n";

    if (options.only.empty()) {
        std::printf("%s", table.str().c_str());
    } else {
        const std::string all = table.str();
        std::string shown = all.substr(0, program_at);
        if (options.wants("program"))
            shown += all.substr(program_at, literal_at - program_at);
        if (options.wants("literal"))
            shown += all.substr(literal_at, keyed_at - literal_at);
        if (options.wants("keyed"))
            shown += all.substr(keyed_at, first_frame_at - keyed_at);
        if (options.wants("program"))
            shown += all.substr(first_frame_at);
        std::printf("%s", shown.c_str());
    }
    if (!options.readme.empty()) {
        std::ofstream out(options.readme);
        out << "# Benchmarks\n\n"
            << "`make bench` builds and runs `bench_kernels` (every pixel kernel of every instruction set, "
               "bytes per second, at 1920x1080 and 640x480 in each format), `bench_release` (the cost of a "
               "release against the number of surfaces), `bench_frame` (the demo's frame against its "
               "peers) and, under a virtual X server, the window's pacing, `bench_present` (the window "
               "host's time per picture shown, windowed and flipping) and `idle_cpu.sh` (the processor time "
               "while the demo does not draw). `bench/run.sh` says how; this file is rewritten by each run of "
               "`bench_frame` with `--readme`, and the browser's and the window's sections are appended after "
               "it.\n\n"
            << "The scene: clear the back buffer, the 260x290 logo (dx.bmp) with white as its colour key, "
               "the opaque 80x80 orbiter (tarnovel.bmp) on its circle, and the present: windowed, a copy of the "
               "whole back buffer onto the primary; full screen, a flip. \"the program\" is `build/skelvane` "
               "itself, headless, timed as a run of N frames minus a run of one (the quickest of three of each "
               "per round), by the processor time the runs used, as every peer is timed by its thread's: on "
               "a shared machine, waiting for a processor is nobody's frame. The first frame is wall time. "
               "Full screen, the program is switched to the mode through its own display-mode dialog first.\n\n"
            << "The program's frame is damage-tracked: its DirectDraw keeps what each surface holds (a colour "
               "fill and the blits drawn on it since, with their sources' stamps, rectangles, keys and scales), "
               "so a frame that repeats the last one's draws writes only where they differ, a present copies "
               "only what differs from what the screen shows, and a flip writes into the new front only what "
               "differs from the frame that buffer held. So it is held against peers that do the same: the "
               "damage limit and SDL2 redrawing only the sprites. The literal frame, the same work done whole, "
               "is held against SDL2, pixman and memset+memcpy with our kernels; never one kind beside the "
               "other.\n\n"
            << "## Last run\n\n"
            << "Machine: " << std::thread::hardware_concurrency() << " processors (`nproc` " << sysconf(_SC_NPROCESSORS_ONLN)
            << "), " << cpu_model() << load_text << "; data caches of the first processor: " << cache.text
            << ". The kernels stream the stores of fills above " << (px::streaming_threshold() >> 10)
            << " KiB and of copies above " << (px::streaming_threshold() >> 11) << " KiB.\n\n"
            << table.str();
    }
    SDL_Quit();
    std::error_code removing;
    if (std::filesystem::remove_all(folder, removing) == static_cast<std::uintmax_t>(-1) || removing)
        std::fprintf(stderr, "bench_frame: could not remove %s\n", folder.c_str());
    return 0;
}
