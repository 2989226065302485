#!/usr/bin/env bash
# make bench: every kernel (bench_kernels), the cost of a release against the number of
# surfaces (bench_release), then the demo's whole frame against SDL2, pixman
# and the memset+memcpy limit (bench_frame), whose table is also written to bench/README.md.
#   bash bench/run.sh BUILD_DIR
# BENCH_ROUNDS (5), BENCH_FRAMES (3000), BENCH_KERNEL_FILTER (all) and BENCH_MIN_TIME (0.1 s
# per kernel) trade time for precision.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
cmake --build "$build" --target skelvane bench_kernels bench_frame bench_release -j"$(nproc)" >/dev/null

echo "== kernels (bytes per second; written to $build/bench/kernels.txt)"
"$build/bench/bench_kernels" --benchmark_min_time="${BENCH_MIN_TIME:-0.1}" \
    --benchmark_filter="${BENCH_KERNEL_FILTER:-.}" 2>/dev/null | tee "$build/bench/kernels.txt"

echo
echo "== DirectDraw releases against the number of surfaces (written to $build/bench/release.txt)"
"$build/bench/bench_release" | tee "$build/bench/release.txt"

echo
echo "== whole frame"
"$build/bench/bench_frame" --program "$build/skelvane" --assets "$root/assets" \
    --rounds "${BENCH_ROUNDS:-5}" --frames "${BENCH_FRAMES:-3000}" --readme "$root/bench/README.md"
