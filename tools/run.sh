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

# Why no window can be opened, or nothing when one can. A display that is named but has no
# server behind it counts as none: the demo would only fall back to headless by itself.
no_display() {
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    local socket=$WAYLAND_DISPLAY
    [ "${socket#/}" = "$socket" ] && socket="${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$socket"
    [ -S "$socket" ] && return
  fi
  if [ -z "${DISPLAY:-}" ]; then
    echo "DISPLAY and WAYLAND_DISPLAY are unset"
    return
  fi
  local host=${DISPLAY%%:*} number=${DISPLAY#*:}
  number=${number%%.*}
  if ! [[ $number =~ ^[0-9]+$ ]]; then
    echo "DISPLAY=$DISPLAY is not of the form [HOST]:NUMBER"
  elif [ -z "$host" ] || [ "$host" = unix ]; then
    [ -S "/tmp/.X11-unix/X$number" ] || grep -q "@/tmp/.X11-unix/X$number\$" /proc/net/unix 2> /dev/null \
      || echo "no X server listens on DISPLAY=$DISPLAY"
  else
    timeout 3 bash -c "exec 3<> /dev/tcp/$host/$((6000 + number))" 2> /dev/null \
      || echo "no X server answers on DISPLAY=$DISPLAY"
  fi
}

if [ -n "${W32_HOST:-}" ]; then
  exec "$build/skelvane"
fi
why=$(no_display)
if [ -z "$why" ]; then
  exec "$build/skelvane"
fi
echo "No display is reachable ($why): running the demo headless for 240 frames instead."
cat > demo.script <<'SCRIPT'
frames 240
shot skelvane.png
close
SCRIPT
W32_HOST=headless W32_SCRIPT=demo.script "$build/skelvane"
echo "Its last picture is $run/skelvane.png"
