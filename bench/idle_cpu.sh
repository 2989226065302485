#!/usr/bin/env bash
# The program's processor time while it is not drawing, in its window under a virtual X server
# with a window manager (openbox), which minimising and moving the focus need: drawing (for
# reference), unfocused (another window takes the focus), minimised, with its menu open and
# with a dialog open, and drawing again after each. Goal: below 2 % of a core when not drawing.
#   bash bench/idle_cpu.sh BUILD_DIR SOURCE_DIR
# BENCH_IDLE_SECONDS (5) per state.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
root=$(cd "${2:-$(dirname "$0")/..}" && pwd)
seconds=${BENCH_IDLE_SECONDS:-5}
for tool in Xvfb openbox xdotool xmessage; do
  command -v "$tool" > /dev/null || { echo "left out: $tool is not installed (tools/deps.sh test)"; exit 0; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/skelvane-idle.XXXXXX")
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
cp "$root/assets/dx.bmp" "$root/assets/tarnovel.bmp" .

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> display.txt 2> xvfb.txt &
pids+=($!)
for _ in $(seq 100); do [ -s display.txt ] && break; sleep 0.1; done
[ -s display.txt ] || { echo "left out: Xvfb did not start"; exit 0; }
export DISPLAY=":$(head -n 1 display.txt)"
openbox > openbox.txt 2>&1 &
pids+=($!)
sleep 1

env W32_HOST=sdl W32_DISPLAY=640x480x32 W32_TIMEOUT=0 "$build/skelvane" 2> stderr.txt &
program=$!
pids+=("$program")
window=
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name '^Skelvane$' 2> /dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "idle cpu: the program's window did not open"; cat stderr.txt; exit 1; }
xmessage -name other -geometry 240x80+1000+900 "another window" &
pids+=($!)
other=
for _ in $(seq 100); do
  other=$(xdotool search --name '^other$' 2> /dev/null | head -n 1) && [ -n "$other" ] && break
  sleep 0.1
done

ticks() { awk '{ print $14 + $15 }' "/proc/$program/stat"; }
# measure STATE GOAL: the processor time of every thread of the program over the period.
measure() {
  sleep 1 # let the change settle
  local before after
  before=$(ticks)
  sleep "$seconds"
  after=$(ticks)
  awk -v a="$before" -v b="$after" -v s="$seconds" -v hz="$(getconf CLK_TCK)" -v state="$1" -v goal="$2" 'BEGIN {
    cpu = (b - a) * 100 / s / hz
    judged = goal == "" ? "(reference)" : (cpu < goal ? "< " goal " ok" : "< " goal " MISSED")
    printf "| %s | %.1f %% | %s |\n", state, cpu, judged }'
}

echo "Load average at the start: $(cut -d ' ' -f 1-3 /proc/loadavg), $(nproc) processors; ${seconds} s a state."
echo
echo "| the program's window | CPU, % of a core | goal |"
echo "|---|---|---|"
xdotool windowactivate --sync "$window"
measure "focused, drawing" ""
if [ -n "$other" ]; then
  xdotool windowactivate --sync "$other"
  measure "unfocused (another window focused)" 2
  xdotool windowactivate --sync "$window"
  measure "focused again, drawing" ""
fi
xdotool windowminimize --sync "$window"
measure "minimised" 2
xdotool windowactivate --sync "$window"
measure "restored, drawing" ""
xdotool key F10
measure "menu open" 2
xdotool key Escape Escape
measure "menu closed, drawing" ""
xdotool key F10 Down Return
measure "Set Device dialog open" 2
xdotool key Return
measure "dialog closed, drawing" ""
xdotool key alt+F4
for _ in $(seq 100); do kill -0 "$program" 2> /dev/null || break; sleep 0.1; done
