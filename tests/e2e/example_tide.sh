# The example program in C, built with build/w32cc from its unchanged source: its page
# flipping at 640x480x8 with a picture from its resources, the palette a timer cycles, text
# through GetDC on the back buffer, and F12 to quit.
source "$(dirname "$0")/lib.sh" "$@"

"$(dirname "$SKELVANE")/w32cc" -std=c11 -Wall -Wextra -Werror \
  "$SOURCE/examples/tide/tide.c" "$SOURCE/examples/tide/tide.rc" -o tide 2> stderr.txt \
  || fail "w32cc could not build the example"
SKELVANE=$PWD/tide

# 300 ms of timer ticks between the shots cycle the colours seven places along.
run_skelvane $'frames 60\nshot tide.png\nwait 300\nframes 1\nshot tide-later.png\nkey F12' W32_STRICT=1
expect_status 0
expect_no_leak
grep -q '^IDirectDraw::SetDisplayMode(directdraw#1,640,480,8,' trace.txt || fail "no 640x480x8 mode"
[ "$(count_lines '^IDirectDrawPalette::SetEntries' trace.txt)" -ge 7 ] || fail "the timer did not cycle the palette"
expect_picture tide.png tide.png 640x480+0+0
# The tide moved on: the background and the text stayed, the picture's colours changed.
[ "$(pixel tide-later.png 4 200)" = "$(pixel tide.png 4 200)" ] || fail "the background changed"
[ "$(pixel tide-later.png 300 240)" != "$(pixel tide.png 300 240)" ] || fail "the colours did not flow"
echo "example tide: ok"
