#!/usr/bin/env bash
# The demo's frame in the browser beside the native headless frame, both measured by this
# one run: the scene unpaced (W32_MAXFPS=0) for SHORT and for LONG frames, in headless
# Chromium and headless natively; the difference of the two runs' processor time over the
# frames between is the time per frame, start-up and loading left out. As bench_frame times
# the program, the processor time counts: natively the process's, in the browser that of the
# page's thread, which runs the program (page.js), as Chromium's DevTools report it. The
# page's WebAssembly is compiled whole by the optimising tier before main starts (V8's
# --no-liftoff --no-wasm-lazy-compilation), as the frame's code runs once the page is warm:
# otherwise the run would time the baseline code, compiling as it goes, racing the optimiser
# that replaces it in the background. Goal: the page within 2x.
#   bash bench/web_frame.sh BUILD_DIR
# BENCH_WEB_FRAMES (100000) sets the frames between; BENCH_ROUNDS (5) the runs of each, the
# fastest counting.
set -euo pipefail
build=$(readlink -f "${1:-build}")
root=$(cd "$(dirname "$0")/.." && pwd)
frames=${BENCH_WEB_FRAMES:-100000}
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

# best_native SCRIPT: the least processor time (user and system) of a headless run, in
# microseconds.
best_native() {
  (cd "$work" && W32_HOST=headless W32_MAXFPS=0 W32_SCRIPT="$1" python3 -c '
import os, subprocess, sys
best = None
for _ in range(int(sys.argv[2])):
    child = subprocess.Popen([sys.argv[1]], stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        sys.exit("the native run failed")
    us = round((usage.ru_utime + usage.ru_stime) * 1e6)
    best = us if best is None else min(best, us)
print(best)' "$build/skelvane" "$rounds")
}

# best_page SCRIPT: the least processor time of the page's thread over a run, in microseconds.
best_page() {
  local best=
  for _ in $(seq "$rounds"); do
    python3 "$root/tests/e2e/web_page.py" "$build/web/site" "$work" "W32_MAXFPS=0&W32_SCRIPT=run/$1" \
      --js-flags "--no-liftoff --no-wasm-lazy-compilation" > /dev/null
    local us
    us=$(awk '{ printf "%d", $1 * 1000 }' "$work/thread-ms.txt")
    if [ -z "$best" ] || [ "$us" -lt "$best" ]; then best=$us; fi
  done
  echo "$best"
}

native_us=$(( $(best_native long.txt) - $(best_native short.txt) ))
page_us=$(( $(best_page long.txt) - $(best_page short.txt) ))
awk -v n="$native_us" -v p="$page_us" -v f="$frames" 'BEGIN {
  printf "%-28s %10s\n", "host (unpaced scene)", "us/frame"
  printf "%-28s %10.2f\n", "native headless", n / f
  printf "%-28s %10.2f\n", "browser (headless Chromium)", p / f
  printf "browser / native: %.2fx (goal: within 2x)\n", p / n
}'
