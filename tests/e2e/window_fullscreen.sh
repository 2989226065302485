# Full screen in the window host, under a virtual X server with no window manager: Alt+Enter
# covers the whole display with the picture scaled and letterboxed, and gives the window its
# size and place back; the program's own full-screen mode (the mode chooser) does the same and
# Set Device brings the window back; W32_FULLSCREEN=never keeps the window as it is.
# Exit code 77 (skipped) when there is no virtual X server or X tool to drive it.
source "$(dirname "$0")/lib.sh" "$@"

needs_x 1280x1024x24
with_bitmaps

geometry() { xdotool getwindowgeometry "$WINDOW" | awk '/Position/ { split($2, p, ","); x = p[1]; y = p[2] } /Geometry/ { print x, y, $2 }'; }
at() { [ "$(geometry)" = "$1" ]; }
find_window() { WINDOW=$(xdotool search --onlyvisible --name '^Skelvane$' | head -n 1) && [ -n "$WINDOW" ]; }

# start [VAR=VALUE...]: the program in its window, moved away from where it opened.
start() {
  env W32_HOST=sdl W32_DISPLAY=640x480x32 W32_TIMEOUT=240 "$@" "$SKELVANE" 2> stderr.txt &
  PROGRAM=$!
  wait_until 60 "the window" find_window
  xdotool windowmove "$WINDOW" 100 50
  wait_until 10 "the window at 100,50" at "100 50 1280x960"
  xdotool windowfocus --sync "$WINDOW"
}

stop() {
  xdotool key alt+F4
  wait_for_end 60 Alt+F4
  expect_status 0
}

start
# The menu holds the scene still, so the window and the screen's own picture can be compared.
xdotool key F10
sleep 0.5
xdotool key alt+Return
wait_until 10 "full screen by Alt+Enter" at "0 0 1280x1024"
xdotool key Print
shot_file() { SHOT=$(ls skelvane-*.png | head -n 1) && [ -s "$SHOT" ]; }
wait_until 10 "the Print Screen picture" shot_file
# 640x480 twice over is 1280x960, between black bars of 32 rows.
picture_right() {
  import -window root full.png
  convert "$SHOT" -sample 200% -background black -gravity center -extent 1280x1024 expected.png
  [ "$({ compare -metric AE full.png expected.png null: 2>&1 || true; } | awk '{ printf "%d", $1 }')" = 0 ]
}
wait_until 10 "the whole display to show the screen letterboxed" picture_right
xdotool key alt+Return
wait_until 10 "the window back at its place and size" at "100 50 1280x960"
xdotool key Escape

# The mode chooser's first mode takes the program to full screen; Set Device and OK back.
xdotool key F10 Down Down Return
sleep 0.5
xdotool key Home Return
wait_until 10 "full screen for the program's own mode" at "0 0 1280x1024"
xdotool key F10 Down Return
sleep 0.5
xdotool key Return
wait_until 10 "the window back after Set Device" at "100 50 1280x960"
stop

start W32_FULLSCREEN=never
xdotool key F10 Down Down Return
sleep 0.5
xdotool key Home Return
sleep 1
at "100 50 1280x960" || fail "with W32_FULLSCREEN=never the window went to $(geometry)"
stop
echo "window full screen: ok"
