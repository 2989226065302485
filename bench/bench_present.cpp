// The window host's main-thread time per picture shown, beside a minimal SDL2 program that
// uploads the same rectangles. The program runs in its window for a while with
// W32_PRESENT_LOG; the log says when each picture was shown, what was uploaded and how long
// the main thread spent converting, uploading and presenting it. The peer then opens a window
// of the same size on the same display and, at the same moments, uploads the same rectangles
// with SDL_UpdateTexture and presents: the part of our time that is not SDL's.
//
// Two presentations: windowed (a blit onto the primary, the screen's damage) and full screen
// (the program takes the desktop's own mode through its display-mode dialog, so the window
// keeps its size, and flips: the damage of a flip chain). Rounds of the program and the peer
// alternate, so that a busy moment of the machine spreads over both.
//
//   bench_present --program build/skelvane --assets assets [--frames 300] [--rounds 3] [--mode 640x480x32]
#include "mode_dialog.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
// The highest ratio of our median to the peer's that is reported as ok. A miss changes only the
// printed word, not the exit status.
constexpr double kGoal = 1.2;

struct Present {
    long long at_us = 0;
    unsigned long long frame = 0;
    long long busy_us = 0;
    bool whole = false;
    std::vector<SDL_Rect> rects;
};

struct Log {
    int screen_w = 0, screen_h = 0, out_w = 0, out_h = 0;
    std::vector<Present> presents;
};

bool parse_size(const std::string& text, int& w, int& h) { return std::sscanf(text.c_str(), "%dx%d", &w, &h) == 2; }

bool read_log(const std::string& path, Log& log)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Present p;
        std::string screen, out, part;
        if (!(fields >> p.at_us >> p.frame >> p.busy_us >> screen >> out))
            return false;
        if (!parse_size(screen, log.screen_w, log.screen_h) || !parse_size(out, log.out_w, log.out_h))
            return false;
        while (fields >> part) {
            int l, t, r, b;
            if (part == "whole")
                p.whole = true;
            else if (std::sscanf(part.c_str(), "%d,%d,%d,%d", &l, &t, &r, &b) == 4)
                p.rects.push_back({ l, t, r - l, b - t });
            else
                return false;
        }
        log.presents.push_back(std::move(p));
    }
    return !log.presents.empty();
}

// Runs the program in its window in a folder of its own; the present log lands in `log_path`.
bool run_program(const std::string& program, const std::string& assets, const std::string& mode, int frames,
                 const std::string& before, const std::string& folder, std::string& log_path, double& cpu_seconds)
{
    for (const char* name : { "dx.bmp", "tarnovel.bmp" }) {
        std::ifstream from(assets + "/" + name, std::ios::binary);
        std::ofstream to(folder + "/" + name, std::ios::binary);
        to << from.rdbuf();
    }
    std::ofstream script(folder + "/script.txt");
    script << before;
    for (int left = frames; left > 0; left -= 300)
        script << "frames " << std::min(left, 300) << "\n";
    script << "close\n";
    script.close();
    log_path = folder + "/presents.txt";
    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        setenv("W32_HOST", "sdl", 1);
        setenv("W32_DISPLAY", mode.c_str(), 1);
        setenv("W32_SCRIPT", "script.txt", 1);
        setenv("W32_PRESENT_LOG", "presents.txt", 1);
        setenv("W32_TIMEOUT", "300", 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    cpu_seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The peer: the same window, texture and uploads at the same moments; the main thread's time
// for each, from the first upload to the end of the present.
bool run_peer(const Log& log, std::vector<long long>& busy_us, std::string& driver, std::string& error)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?";
    SDL_Window* window = SDL_CreateWindow("peer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, log.out_w, log.out_h, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    // With vertical sync on, the present could wait for the display, and that wait would be
    // counted as the peer's work.
    if (renderer)
        SDL_RenderSetVSync(renderer, 0);
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                                        log.screen_w, log.screen_h)
                                    : nullptr;
    if (!texture) {
        // The message is copied before SDL_Quit, while SDL still holds it.
        error = SDL_GetError();
        SDL_Quit();
        return false;
    }
    // As the window host draws it: opaque, nearest neighbour.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    int pitch = log.screen_w * 4;
    std::vector<uint32_t> pixels(size_t(log.screen_w) * log.screen_h);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint32_t(i * 2654435761u) | 0xff000000u;
    SDL_Rect box { 0, 0, log.out_w, log.out_h };
    // Shifts the log's clock so that its first picture falls due now. With at_us 1,000,000 and
    // busy_us 400 the first target lies 400 us in the past, so the peer starts at once and later
    // pictures keep their distances.
    Clock::time_point start = Clock::now() - std::chrono::microseconds(log.presents.front().at_us);
    for (const Present& p : log.presents) {
        // Wakes when the program began its work, not when it finished. If the peer is late, the
        // call returns at once. Events are pumped before the clock is read, so they are not part
        // of the measured time.
        std::this_thread::sleep_until(start + std::chrono::microseconds(p.at_us - p.busy_us));
        SDL_PumpEvents();
        Clock::time_point begin = Clock::now();
        if (p.whole)
            SDL_UpdateTexture(texture, nullptr, pixels.data(), pitch);
        // The pointer is moved to the rectangle's first pixel while the pitch stays that of a
        // whole row: (10, 2) on a 640 wide screen starts 2 * 640 + 10 = 1290 pixels in.
        for (const SDL_Rect& r : p.rects)
            SDL_UpdateTexture(texture, &r, pixels.data() + size_t(r.y) * log.screen_w + r.x, pitch);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, &box);
        SDL_RenderPresent(renderer);
        busy_us.push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begin).count());
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return true;
}

// Takes its own copy to sort. With an even count the upper of the two middle values is the answer,
// and an empty list gives 0.
double median(std::vector<long long> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : double(v[v.size() / 2]);
}

double mean(const std::vector<long long>& v)
{
    double sum = 0;
    for (long long x : v)
        sum += double(x);
    return v.empty() ? 0 : sum / double(v.size());
}

}

int main(int argc, char** argv)
{
    std::string program, assets, mode = "640x480x32";
    int frames = 300;
    int rounds = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        if (name == "--program")
            program = argv[i + 1];
        else if (name == "--assets")
            assets = argv[i + 1];
        else if (name == "--mode")
            mode = argv[i + 1];
        else if (name == "--frames")
            frames = std::max(60, std::atoi(argv[i + 1]));
        else if (name == "--rounds")
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    if (program.empty() || assets.empty()) {
        std::fprintf(stderr, "usage: bench_present --program PATH --assets DIR [--frames N] [--rounds N] [--mode WxHxBITS]\n");
        return 2;
    }
    // The program runs in a folder of its own.
    if (char* absolute = realpath(program.c_str(), nullptr)) {
        program = absolute;
        std::free(absolute);
    }
    const char* temp = std::getenv("TMPDIR");
    std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/skelvane-present-XXXXXX";
    const char* folder = mkdtemp(pattern.data());
    if (!folder) {
        std::perror("bench_present: mkdtemp");
        return 1;
    }
    struct Case {
        const char* name;
        std::string before; // script lines before the frames measured
    };
    const Case cases[] = { { "windowed (Blt)", "" }, { "full screen (Flip)", bench::full_screen_keys(mode) } };
    std::string driver;
    std::printf("| presentation | screen in window | pictures | pixels uploaded per picture | ours, median | "
                "ours, mean | minimal SDL2, median | minimal SDL2, mean | ours / SDL2 | CPU per picture |\n"
                "|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Case& c : cases) {
        std::vector<long long> ours, peer;
        std::vector<double> ratios;
        Log log;
        long long uploaded = 0;
        double cpu_seconds = 0;
        size_t pictures = 0;
        for (int round = 0; round < rounds; ++round) {
            std::string log_path;
            double cpu = 0;
            if (!run_program(program, assets, mode, frames, c.before, folder, log_path, cpu)) {
                std::fprintf(stderr, "bench_present: the program's run in its window failed (see %s)\n", folder);
                return 1;
            }
            log = Log {};
            if (!read_log(log_path, log)) {
                std::fprintf(stderr, "bench_present: cannot read the present log %s\n", log_path.c_str());
                return 1;
            }
            cpu_seconds += cpu;
            pictures += log.presents.size();
            // The first pictures upload the whole screen and settle the renderer (and, full
            // screen, the dialog and the switch): the steady ones from the 30th frame count.
            log.presents.erase(std::remove_if(log.presents.begin(), log.presents.end(),
                                              [](const Present& p) { return p.frame < 30; }),
                               log.presents.end());
            if (log.presents.empty()) {
                std::fprintf(stderr, "bench_present: no steady pictures in %s\n", log_path.c_str());
                return 1;
            }
            std::vector<long long> ours_now, peer_now;
            for (const Present& p : log.presents) {
                ours_now.push_back(p.busy_us);
                for (const SDL_Rect& r : p.rects)
                    uploaded += (long long)r.w * r.h;
                if (p.whole)
                    uploaded += (long long)log.screen_w * log.screen_h;
            }
            std::string error;
            if (!run_peer(log, peer_now, driver, error)) {
                std::fprintf(stderr, "bench_present: the SDL2 peer cannot run: %s\n", error.c_str());
                return 1;
            }
            ratios.push_back(median(ours_now) / std::max(1.0, median(peer_now)));
            ours.insert(ours.end(), ours_now.begin(), ours_now.end());
            peer.insert(peer.end(), peer_now.begin(), peer_now.end());
        }
        std::sort(ratios.begin(), ratios.end());
        double ratio = ratios[ratios.size() / 2];
        // The program's whole run, start-up included, over every picture it showed.
        double cpu_ms = 1000 * cpu_seconds / double(std::max<size_t>(pictures, 1));
        std::printf("| %s | %dx%d in %dx%d | %zu | %.0f | %.0f us | %.0f us | %.0f us | %.0f us | %.2f (<= %.1f %s) | "
                    "%.2f ms, %.0f%% of a core at 60 Hz |\n",
                    c.name, log.screen_w, log.screen_h, log.out_w, log.out_h, log.presents.size(),
                    double(uploaded) / double(ours.size()), median(ours), mean(ours), median(peer), mean(peer), ratio,
                    kGoal, ratio <= kGoal ? "ok" : "MISSED", cpu_ms, cpu_ms * 60 / 10);
    }
    std::printf("\nSDL's video driver: %s; %d rounds of %d frames each; ours / SDL2 is the median of the rounds' "
                "ratios of medians.\n",
                driver.c_str(), rounds, frames);
    std::string keep = folder;
    std::remove((keep + "/presents.txt").c_str());
    std::remove((keep + "/script.txt").c_str());
    std::remove((keep + "/dx.bmp").c_str());
    std::remove((keep + "/tarnovel.bmp").c_str());
    rmdir(folder);
    return 0;
}
