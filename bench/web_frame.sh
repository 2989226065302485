#!/usr/bin/env bash
# The demo's frame in the browser beside the native headless frame, both measured by this
# one run: the scene unpaced (W32_MAXFPS=0) for SHORT and for LONG frames, in headless
# Chromium and headless natively; the difference of the two run times over the frames
# between is the time per frame, start-up and loading left out. Goal: the page within 2x.
#   bash bench/web_frame.sh BUILD_DIR
# BENCH_WEB_FRAMES (2000) sets the frames between; BENCH_ROUNDS (5) the runs of each, the
# fastest counting.
set -euo pipefail
build=$(readlink -f "${1:-build}")
root=$(cd "$(dirname "$0")/.." && pwd)
frames=${BENCH_WEB_FRAMES:-2000}
rounds=${BENCH_ROUNDS:-5}
short=100
long=$((short + frames))

if ! bash "$root/platform/host/web/build.sh" "$build" "$build/web" 6 > "$build/web-build.txt" 2>&1; then
  echo "left out: the site did not build (emscripten missing?); see $build/web-build.txt"
  exit 0
fi
command -v chromium > /dev/null || { echo "left out: chromium is not installed"; exit 0; }

work=$(mktemp -d "${TMPDIR:-/tmp}/skelvane-web-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$root/assets/dx.bmp" "$root/assets/tarnovel.bmp" "$work"
printf 'frames %d\nclose\n' "$short" > "$work/short.txt"
printf 'frames %d\nclose\n' "$long" > "$work/long.txt"

# best_native SCRIPT: the fastest wall time of a headless run, in microseconds.
best_native() {
  local best=
  for _ in $(seq "$rounds"); do
    local start end
    start=$(date +%s%N)
    (cd "$work" && W32_HOST=headless W32_MAXFPS=0 W32_SCRIPT="$1" "$build/skelvane" 2> /dev/null)
    end=$(date +%s%N)
    local ms=$(( (end - start) / 1000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

# best_page SCRIPT: the fastest time the page's program ran (main to exit), in microseconds.
best_page() {
  local best=
  for _ in $(seq "$rounds"); do
    python3 "$root/tests/e2e/web_page.py" "$build/web/site" "$work" "W32_MAXFPS=0&W32_SCRIPT=run/$1" > /dev/null
    local us
    us=$(awk '{ printf "%d", $1 * 1000 }' "$work/run-ms.txt")
    if [ -z "$best" ] || [ "$us" -lt "$best" ]; then best=$us; fi
  done
  echo "$best"
}

native_us=$(( $(best_native long.txt) - $(best_native short.txt) ))
page_us=$(( $(best_page long.txt) - $(best_page short.txt) ))
awk -v n="$native_us" -v p="$page_us" -v f="$frames" 'BEGIN {
  printf "%-28s %10s\n", "host (unpaced scene)", "us/frame"
  printf "%-28s %10.1f\n", "native headless", n / f
  printf "%-28s %10.1f\n", "browser (headless Chromium)", p / f
  printf "browser / native: %.2fx (goal: within 2x)\n", p / n
}'
