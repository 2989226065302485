// What a DirectDraw release costs as the number of surfaces grows: n 1x1 off-screen surfaces
// are made through the API and released, oldest first and newest first, and the cost of one
// release is set beside the cost of one creation at the same n. Releases must stay flat in n
// (once past the 1,024 remembered zombies, each also frees the oldest zombie for good).
//   bench_release [--sizes 5000,25000,100000] [--rounds 3]
#include <ddraw.h>
#include <windows.h>

#include "w32/test.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Figures {
    double create_ns = 0;
    double release_oldest_first_ns = 0;
    double release_newest_first_ns = 0;
};

IDirectDraw2* make_directdraw()
{
    LPDIRECTDRAW dd1 = nullptr;
    if (DirectDrawCreate(nullptr, &dd1, nullptr) != DD_OK)
        return nullptr;
    IDirectDraw2* dd2 = nullptr;
    dd1->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd2));
    dd1->Release();
    if (dd2)
        dd2->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    return dd2;
}

// Nanoseconds per creation, then per release in the given order, for n surfaces.
bool measure(size_t n, bool newest_first, double& create_ns, double& release_ns)
{
    w32test::reset_platform();
    IDirectDraw2* dd = make_directdraw();
    if (!dd)
        return false;
    std::vector<IDirectDrawSurface*> surfaces(n);
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = 1;
    desc.dwHeight = 1;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;

    Clock::time_point start = Clock::now();
    for (IDirectDrawSurface*& surface : surfaces) {
        DDSURFACEDESC request = desc;
        if (dd->CreateSurface(&request, &surface, nullptr) != DD_OK)
            return false;
    }
    create_ns = seconds_since(start) * 1e9 / double(n);

    if (newest_first)
        std::reverse(surfaces.begin(), surfaces.end());
    start = Clock::now();
    for (IDirectDrawSurface* surface : surfaces)
        surface->Release();
    release_ns = seconds_since(start) * 1e9 / double(n);
    dd->Release();
    return true;
}

std::vector<size_t> parse_sizes(const char* text)
{
    std::vector<size_t> sizes;
    for (const char* p = text; *p;) {
        char* end = nullptr;
        unsigned long long value = std::strtoull(p, &end, 10);
        if (end == p || value == 0)
            return {};
        sizes.push_back(size_t(value));
        p = *end == ',' ? end + 1 : end;
        if (*end && *end != ',')
            return {};
    }
    return sizes;
}

}

int main(int argc, char** argv)
{
    std::vector<size_t> sizes { 5000, 25000, 100000 };
    int rounds = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--sizes") == 0)
            sizes = parse_sizes(argv[i + 1]);
        else if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::atoi(argv[i + 1]);
        else
            sizes.clear();
    }
    if (sizes.empty() || rounds < 1) {
        std::fprintf(stderr, "usage: bench_release [--sizes N,N,...] [--rounds R]\n");
        return 2;
    }

    // The quickest of the rounds for each figure, so a busy moment of the machine does not
    // pass for a cost of n.
    std::vector<Figures> best(sizes.size());
    for (int round = 0; round < rounds; ++round)
        for (size_t i = 0; i < sizes.size(); ++i)
            for (bool newest_first : { false, true }) {
                double create_ns = 0, release_ns = 0;
                if (!measure(sizes[i], newest_first, create_ns, release_ns)) {
                    std::fprintf(stderr, "bench_release: cannot make %zu surfaces\n", sizes[i]);
                    return 1;
                }
                Figures& f = best[i];
                double& release = newest_first ? f.release_newest_first_ns : f.release_oldest_first_ns;
                if (round == 0 && !newest_first)
                    f.create_ns = create_ns;
                f.create_ns = std::min(f.create_ns, create_ns);
                release = round == 0 ? release_ns : std::min(release, release_ns);
            }
    w32test::reset_platform();

    std::printf("| surfaces | create (ns each) | release oldest first (ns each) | release newest first (ns each) "
                "| release vs create | release vs %zu surfaces |\n",
                sizes.front());
    std::printf("|---|---|---|---|---|---|\n");
    for (size_t i = 0; i < sizes.size(); ++i) {
        const Figures& f = best[i];
        double release = std::max(f.release_oldest_first_ns, f.release_newest_first_ns);
        double first = std::max(best.front().release_oldest_first_ns, best.front().release_newest_first_ns);
        std::printf("| %zu | %.0f | %.0f | %.0f | %.2f | %.2f |\n", sizes[i], f.create_ns,
                    f.release_oldest_first_ns, f.release_newest_first_ns, release / f.create_ns, release / first);
    }
    return 0;
}
