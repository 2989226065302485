#!/usr/bin/env bash
# Starts the demo in a folder that holds both bitmaps: in a window when a display is
# reachable, otherwise headless for a few seconds with a screenshot to look at.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
run="$build/run"
mkdir -p "$run"
cp "$root/assets/dx.bmp" "$root/assets/tarnovel.bmp" "$run/"
cd "$run"
if [ -n "${W32_HOST:-}" ] || [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/skelvane"
fi
echo "No display is reachable: running headless for a few seconds instead."
cat > demo.script <<'SCRIPT'
frames 240
shot skelvane.png
close
SCRIPT
W32_HOST=headless W32_SCRIPT=demo.script "$build/skelvane"
echo "The last picture is in $run/skelvane.png"
