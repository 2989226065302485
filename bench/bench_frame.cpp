// The demo's whole frame, ours against its peers, in one table. Each round runs, for every
// mode, the real program headless (timed from outside: a run of N frames minus a run of one,
// so start-up and shut-down cancel), the same scene on SDL2 software surfaces, on pixman, on
// our kernels without the program, and the limit (memset and memcpy of one frame). The
// table shows medians over the rounds, which are interleaved so a noisy moment of the
// machine spreads over every column instead of spoiling one.
//
//   bench_frame --program build/skelvane --assets assets [--rounds 5] [--frames 3000]
//               [--seconds 1] [--readme bench/README.md]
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
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using bench::Mode;
using Clock = std::chrono::steady_clock;

const Mode s_modes[] = { { 1920, 1080, 32 }, { 1920, 1080, 16 }, { 640, 480, 8 } };

// The goals, as ratios of our program's frame rate; zero where there is none.
struct Goal {
    double sdl, pixman, limit;
};
const Goal s_goals[] = { { 2.0, 1.2, 0.9 }, { 2.0, 1.4, 0.85 }, { 10.0, 0, 0.5 } };
constexpr double s_keyed_goal = 3.0;
constexpr int kProgramRuns = 3; // runs of the program of each length per round

struct Options {
    std::string program, assets, readme;
    int rounds = 5;
    int frames = 3000;
    double seconds = 1.0;
};

struct Run {
    bool ok = false;
    double seconds = 0;    // start to exit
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

std::string write_script(const std::string& folder, const std::string& name, int frames)
{
    // The host gives each command 10 s, so long runs wait in steps of 500 frames.
    std::string path = folder + "/" + name;
    std::ofstream out(path);
    for (int left = frames; left > 0; left -= 500)
        out << "frames " << std::min(left, 500) << "\n";
    out << "close\n";
    return path;
}

// Runs the program headless in the assets folder with the given script, timed from before
// the fork to the end of the wait.
Run run_program(const Options& options, const Mode& mode, const std::string& script, const std::string& folder)
{
    Run run;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "W32_", 4) != 0)
            env.push_back(*e);
    env.push_back("W32_HOST=headless");
    env.push_back("W32_DISPLAY=" + mode.name());
    env.push_back("W32_SCRIPT=" + script);
    env.push_back("W32_TIMEOUT=600");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string errors = folder + "/stderr.txt";

    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = open("/dev/null", O_WRONLY);
        if (fd >= 0)
            dup2(fd, 2);
        if (null >= 0)
            dup2(null, 1);
        if (chdir(options.assets.c_str()) != 0)
            _exit(126);
        char* argv[] = { const_cast<char*>(options.program.c_str()), nullptr };
        execve(options.program.c_str(), argv, envp.data());
        _exit(127);
    }
    if (pid < 0) {
        run.error = "fork failed";
        return run;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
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

struct Samples {
    std::vector<double> ours, first_ms, sdl, pixman, kernels, limit, keyed_sdl, keyed_ours;
    std::string program_error;
};

std::string format(const char* pattern, double v)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, v);
    return text;
}

std::string ratio(double ours, double peer, double goal)
{
    if (ours <= 0 || peer <= 0)
        return "–";
    double r = ours / peer;
    std::string text = format("%.2f", r);
    if (goal > 0)
        text += r >= goal ? " (>= " + format("%.2g", goal) + " ok)" : " (< " + format("%.2g", goal) + " MISSED)";
    return text;
}

std::string fps(double v)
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
        else
            return false;
    }
    return !options.program.empty() && !options.assets.empty() && argc % 2 == 1;
}

}

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: bench_frame --program PATH --assets DIR [--rounds N] [--frames N] "
                             "[--seconds S] [--readme FILE]\n");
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
    std::string script_long = write_script(folder, "frames.txt", options.frames);
    std::string script_one = write_script(folder, "one.txt", 1);

    const size_t mode_count = std::size(s_modes);
    std::vector<Samples> samples(mode_count);
    for (int round = 1; round <= options.rounds; ++round) {
        std::fprintf(stderr, "round %d of %d\n", round, options.rounds);
        for (size_t m = 0; m < mode_count; ++m) {
            const Mode& mode = s_modes[m];
            Samples& s = samples[m];
            if (s.program_error.empty()) {
                // The quickest of a few runs of each kind: once frames take microseconds, a
                // whole run is mostly start-up and exit, whose noise the minimum leaves out.
                double one_best = 0, full_best = 0;
                for (int run = 0; run < kProgramRuns && s.program_error.empty(); ++run) {
                    Run one = run_program(options, mode, script_one, folder);
                    Run full = run_program(options, mode, script_long, folder);
                    if (!one.ok || !full.ok) {
                        s.program_error = !one.ok ? one.error : full.error;
                        break;
                    }
                    one_best = run == 0 ? one.seconds : std::min(one_best, one.seconds);
                    full_best = run == 0 ? full.seconds : std::min(full_best, full.seconds);
                    s.first_ms.push_back(one.seconds * 1000);
                }
                if (s.program_error.empty() && full_best > one_best)
                    s.ours.push_back((options.frames - 1) / (full_best - one_best));
            }
            s.sdl.push_back(bench::sdl_scene_fps(mode, assets, options.seconds));
            s.pixman.push_back(bench::pixman_scene_fps(mode, assets, options.seconds));
            s.kernels.push_back(bench::kernels_scene_fps(mode, assets, options.seconds));
            s.limit.push_back(bench::limit_fps(mode, options.seconds));
            s.keyed_sdl.push_back(bench::sdl_keyed_blits_per_second(mode, assets, options.seconds / 4));
            s.keyed_ours.push_back(bench::kernels_keyed_blits_per_second(mode, assets, options.seconds / 4));
        }
    }

    std::ostringstream table;
    table << "Frames per second, medians of " << options.rounds << " interleaved rounds; the program ran "
          << options.frames << " frames a run (" << px::name_of(px::active_isa())
          << " kernels).\n\n";
    table << "| mode | ours (program) | our kernels alone | SDL2 | pixman | limit | ours vs SDL2 | ours vs pixman | ours vs limit |\n";
    table << "|---|---|---|---|---|---|---|---|---|\n";
    for (size_t m = 0; m < mode_count; ++m) {
        const Samples& s = samples[m];
        double ours = median(s.ours), sdl = median(s.sdl), pixman = median(s.pixman), limit = median(s.limit);
        const Goal& goal = s_goals[m];
        table << "| " << s_modes[m].name() << " windowed | "
              << (s.program_error.empty() ? fps(ours) : "n/a") << " | " << fps(median(s.kernels)) << " | "
              << fps(sdl) << " | " << fps(pixman) << " | " << fps(limit) << " | " << ratio(ours, sdl, goal.sdl)
              << " | " << ratio(ours, pixman, goal.pixman) << " | " << ratio(ours, limit, goal.limit) << " |\n";
    }
    table << "\n| keyed 260x290 blit | ours (blits/s) | SDL2 colour key, no RLE (blits/s) | ours vs SDL2 |\n";
    table << "|---|---|---|---|\n";
    for (size_t m = 0; m < mode_count; ++m) {
        const Samples& s = samples[m];
        double ours = median(s.keyed_ours), sdl = median(s.keyed_sdl);
        table << "| " << s_modes[m].bits << " bpp | " << fps(ours) << " | " << fps(sdl) << " | "
              << ratio(ours, sdl, s_keyed_goal) << " |\n";
    }
    table << "\n| first frame presented, headless (bounded by a whole one-frame run: start, frame, close, exit) | median | worst |\n|---|---|---|\n";
    for (size_t m = 0; m < mode_count; ++m) {
        const Samples& s = samples[m];
        table << "| " << s_modes[m].name() << " | ";
        if (s.first_ms.empty()) {
            table << "n/a | n/a |\n";
            continue;
        }
        double worst = *std::max_element(s.first_ms.begin(), s.first_ms.end());
        table << format("%.1f ms", median(s.first_ms)) << (median(s.first_ms) <= 50 ? " (<= 50 ok)" : " (> 50 MISSED)")
              << " | " << format("%.1f ms", worst) << " |\n";
    }
    for (size_t m = 0; m < mode_count; ++m)
        if (!samples[m].program_error.empty())
            table << "\nThe program did not run at " << s_modes[m].name() << ": " << samples[m].program_error << "\n";

    std::printf("%s", table.str().c_str());
    if (!options.readme.empty()) {
        std::ofstream out(options.readme);
        out << "# Benchmarks\n\n"
            << "`make bench` builds and runs `bench_kernels` (every pixel kernel of every instruction set, "
               "bytes per second, at 1920x1080 and 640x480 in each format) and `bench_frame` (the demo's "
               "whole frame against SDL2 software surfaces, pixman and the memset+memcpy limit). "
               "`bench/run.sh` says how; this file is rewritten by each run of `bench_frame` with `--readme`.\n\n"
            << "The scene: clear the back buffer, the 260x290 logo (dx.bmp) with white as its colour key, "
               "the opaque 80x80 orbiter (tarnovel.bmp) on its circle, and the present, a copy of the whole "
               "back buffer onto the primary (windowed presentation). \"ours (program)\" is `build/skelvane` "
               "itself, headless at that desktop mode, timed as a run of N frames minus a run of one (the quickest "
               "of three of each per round). "
               "\"our kernels alone\" is the same scene drawn in-process with the platform's kernels, so the "
               "difference between the two is what the program and the rest of the platform add per frame. "
               "The limit is memset and memcpy of one frame. The first frame is bounded from above by a whole "
               "run of one frame, from the fork to the end of the exit.\n\n"
            << "What the program's column gains beyond the kernels: DirectDraw here keeps a colour fill of an "
               "off-screen surface as a promise, as a display chip's fast clear does, and writes it only where "
               "sprites land or when the memory is handed out (Lock, GetDC, a flip); and a present that "
               "repeats the last one onto a screen no one else wrote since (no GDI DC, Lock or flip between) "
               "writes only the rectangles the sprites covered then and cover now. The program's frame so "
               "moves a few hundred kilobytes instead of three frames' worth. \"our kernels alone\" does the "
               "literal work (fill, keyed blit, blit, whole copy) with the same kernels: it is the column to "
               "hold against the peers for the speed of the kernels themselves.\n\n"
               "Reading that column: a frame pair that does not fit in the last-level cache makes every "
               "column wait for memory. The kernels then stream their stores (so do SDL2's fill and copy, "
               "at every size), while memset and memcpy here follow the C library's own idea of the cache, "
               "which can be the sum over a package's core complexes and so far larger than what one "
               "core fills: the limit then lags, and SDL2 comes close. Frames that fit are where "
               "SDL2's streaming costs it and cached stores win.\n\n"
            << "## Last run\n\n"
            << "Machine: " << std::thread::hardware_concurrency() << " cores (`nproc` " << sysconf(_SC_NPROCESSORS_ONLN)
            << "), " << cpu_model() << "; last-level cache as the kernels read it "
            << (px::streaming_threshold() * 4 >> 10) << " KiB, so buffers above "
            << (px::streaming_threshold() >> 10) << " KiB are written with streaming stores.\n\n"
            << table.str();
    }
    SDL_Quit();
    std::error_code removing;
    if (std::filesystem::remove_all(folder, removing) == static_cast<std::uintmax_t>(-1) || removing)
        std::fprintf(stderr, "bench_frame: could not remove %s\n", folder.c_str());
    return 0;
}
