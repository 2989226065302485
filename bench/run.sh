#!/usr/bin/env bash
# make bench: every kernel (bench_kernels), the cost of a release against the number of
# surfaces (bench_release), then the demo's frame against what must change (the damage
# limit, SDL2 redrawing only the sprites) and the literal frame against SDL2, pixman and
# memset+memcpy (bench_frame), whose tables are also written to bench/README.md; then,
# under a virtual X server, the window host's pacing, its time per picture shown beside a
# minimal SDL2 program (bench_present) and the processor time while the program does not
# draw (idle_cpu.sh), appended to bench/README.md.
#   bash bench/run.sh BUILD_DIR
# BENCH_ROUNDS (5), BENCH_SECONDS (0.5 s per peer and mode), BENCH_FRAMES (20000),
# BENCH_KERNEL_FILTER (all) and BENCH_MIN_TIME (0.1 s per kernel) trade time for precision.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
cmake --build "$build" --target skelvane bench_kernels bench_frame bench_release bench_present -j"$(nproc)" >/dev/null

echo "== kernels (bytes per second; written to $build/bench/kernels.txt)"
"$build/bench/bench_kernels" --benchmark_min_time="${BENCH_MIN_TIME:-0.1}" \
    --benchmark_filter="${BENCH_KERNEL_FILTER:-.}" 2>/dev/null | tee "$build/bench/kernels.txt"

echo
echo "== DirectDraw releases against the number of surfaces (written to $build/bench/release.txt)"
"$build/bench/bench_release" | tee "$build/bench/release.txt"

echo
echo "== whole frame"
"$build/bench/bench_frame" --program "$build/skelvane" --assets "$root/assets" \
    --rounds "${BENCH_ROUNDS:-5}" --seconds "${BENCH_SECONDS:-0.5}" --frames "${BENCH_FRAMES:-20000}" --readme "$root/bench/README.md"

echo
echo "== the demo's frame in the browser beside the native headless frame"
bash "$root/bench/web_frame.sh" "$build"

echo
echo "== the window: pacing at 60 Hz, main-thread time per picture shown, processor time when not drawing"
if command -v Xvfb > /dev/null && command -v xvfb-run > /dev/null; then
    # Also appended to bench/README.md, after the tables bench_frame wrote there.
    window=$(mktemp)
    {
        echo "### The window, under a virtual X server"
        echo
        echo "Load average before: $(cut -d ' ' -f 1-3 /proc/loadavg) on $(nproc) processors."
        echo
        echo "Pacing at 60 Hz, windowed (goal: at least 590 distinct pictures in 10 s, no gap above 25 ms)."
        echo "The main thread's time per picture includes SDL_RenderPresent, which hands the picture to the"
        echo "X server and waits for it; a gap above a period is a present that took that much longer:"
        echo
        # A goal missed is reported, as the other goals are, without ending the benchmarks.
        SKELVANE_CADENCE=1 bash "$root/tests/e2e/window_pacing.sh" "$build/skelvane" "$root" 2>&1 | sed 's/^/    /' \
            || echo "    pacing: goal MISSED (see above)"
        echo
        echo "Main-thread time per picture shown (converting, uploading, presenting) beside a minimal SDL2"
        echo "program that uploads the same rectangles at the same moments; 640x480 shown twice its size:"
        echo
        xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/bench_present" --program "$build/skelvane" \
            --assets "$root/assets" --frames "${BENCH_PRESENT_FRAMES:-300}"
        echo
        echo "Processor time of the whole process, with a window manager (openbox):"
        echo
        bash "$root/bench/idle_cpu.sh" "$build" "$root"
    } | tee "$window"
    { echo; cat "$window"; } >> "$root/bench/README.md"
    rm -f "$window"
else
    echo "left out: Xvfb (xvfb-run) is not installed"
fi
