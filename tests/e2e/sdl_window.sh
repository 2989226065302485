# The window host under a virtual X server, driven by real X input: the window opens at the
# largest whole scale, shows exactly what the program's own screenshots show, opens the device
# chooser from the menu and closes it with OK, keeps the aspect when resized, maps clicks onto
# the emulated screen, records the session as a script that replays headless to the same
# screenshot, and Alt+F4 ends the run with exit code 0 and no leak.
# Exit code 77 (skipped) when there is no virtual X server or X tool to drive it.
source "$(dirname "$0")/lib.sh" "$@"

needs_x 1280x1024x24

with_bitmaps
printf 'frames 30\nshot script.png\n' > script.txt
env W32_HOST=sdl W32_DISPLAY=640x480x32 W32_SCRIPT=script.txt W32_TRACE=trace.txt W32_RECORD=record.txt \
  W32_TIMEOUT=240 "$SKELVANE" 2> stderr.txt &
PROGRAM=$!

find_window() { WINDOW=$(xdotool search --name '^Skelvane$' | head -n 1) && [ -n "$WINDOW" ]; }
wait_until 60 "the window" find_window
grep -q 'running headless' stderr.txt && fail "the window host did not start"
wait_until 60 "the script's screenshot" test -s script.png
[ "$(png_size script.png)" = "640 480" ] || fail "the script's screenshot is $(png_size script.png)"

grab() { import -window "$WINDOW" "$1"; }
# The number of pixels that differ between two pictures (compare may print it in exponent
# notation, and answers 1 when they differ); pictures of unlike sizes differ everywhere.
pixels_differing() {
  if [ "$(png_size "$1")" != "$(png_size "$2")" ]; then
    echo 999999999
    return
  fi
  { compare -metric AE "$1" "$2" null: 2>&1 || true; } | awk '{ printf "%d", $1 }'
}
window_size() { grab size.png && png_size size.png; }
# 640x480 fits twice into the 1280x1024 desktop.
[ "$(window_size)" = "1280 960" ] || fail "the first window is $(window_size), expected 1280 960"

# Real X input goes to the window with the focus.
xdotool windowfocus --sync "$WINDOW"
xdotool mousemove --window "$WINDOW" 640 480

differs() { grab a.png && sleep 0.2 && grab b.png && [ "$(pixels_differing a.png b.png)" != 0 ]; }
still() { grab a.png && sleep 0.4 && grab b.png && [ "$(pixels_differing a.png b.png)" = 0 ]; }
wait_until 10 "the scene to move in the window" differs

# The menu, then "Set Device": the dialog's modal loop holds the scene still.
xdotool key F10 Down Return
wait_until 10 "the device chooser to hold the scene" still

# Print Screen saves the emulated screen; the window shows it at twice its size.
xdotool key Print
shot_file() { SHOT=$(ls skelvane-*.png | head -n 1) && [ -s "$SHOT" ]; }
wait_until 10 "the Print Screen picture" shot_file
grep -qx "w32: saved the screen to $(pwd -P)/$SHOT" stderr.txt || fail "no message with the full path of the Print Screen picture: $(grep saved stderr.txt)"
[ "$(png_size "$SHOT")" = "640 480" ] || fail "the Print Screen picture is $(png_size "$SHOT")"
convert "$SHOT" -sample 200% expected.png
errors=unknown
shows_shot() { grab window.png && errors=$(pixels_differing window.png expected.png) && [ "$errors" = 0 ]; }
eventually 10 shows_shot || fail "the window differs from the screenshot at 2x in $errors pixels"

# Resized, the picture keeps its aspect: 533x400 in the middle of 700x400, black at the sides.
xdotool windowsize --sync "$WINDOW" 700 400
resized() { [ "$(window_size)" = "700 400" ] && still; }
wait_until 10 "the resized window" resized
convert "$SHOT" -sample '533x400!' expected.png
convert expected.png -scale 25% expected-small.png
# Two nearest-neighbour samplers at a fraction round some rows and columns apart, which
# moves thin lines of text by a pixel: compared at a quarter of the size, averaged, the
# right picture differs in about 1% of the pixels and one of another aspect or place in 7%.
errors=unknown
shows_resized() {
  grab resized.png
  convert resized.png -crop 533x400+83+0 +repage picture.png
  convert picture.png -scale 25% picture-small.png
  errors=$({ compare -metric AE -fuzz 15% picture-small.png expected-small.png null: 2>&1 || true; } | awk '{ printf "%d", $1 }')
  [ "$errors" -le $((133 * 100 * 3 / 100)) ]
}
eventually 10 shows_resized || fail "the resized picture differs from the screenshot in $errors of 133x100 pixels"
for bar in 83x400+0+0 84x400+616+0; do
  brightest=$(convert resized.png -crop "$bar" +repage -format '%[fx:maxima]' info:)
  [ "$brightest" = 0 ] || fail "the letterbox $bar is not black"
done

# OK closes the dialog and the scene moves again.
xdotool key Return
wait_until 10 "the scene to move again" differs

# A click in the middle of the resized window lands on the middle of the screen.
xdotool mousemove --window "$WINDOW" 349 200 click 1
sleep 0.5

xdotool key alt+F4
wait_for_end 60 Alt+F4
expect_status 0
expect_no_leak

grep -q '^DirectDrawEnumerateA(' trace.txt || fail "the device chooser did not fill its list"
grep -q '^DialogBoxParamA(.*) = ' trace.txt || fail "DialogBoxParamA did not return"

# The recording, as a script.
for line in 'key F10' 'key Down' 'key Return' "shot $SHOT" 'click 319 240' 'key Alt+F4'; do
  grep -qx -- "$line" record.txt || fail "the recording lacks '$line': $(cat record.txt)"
done
mkdir replay
cp dx.bmp tarnovel.bmp replay/
(
  cd replay
  set +e
  env W32_HOST=headless W32_DISPLAY=640x480x32 W32_SCRIPT=../record.txt W32_TIMEOUT=60 "$SKELVANE" 2> stderr.txt
  echo $? > status.txt
)
[ "$(cat replay/status.txt)" = 0 ] || fail "the replay ended with $(cat replay/status.txt): $(tail -n 5 replay/stderr.txt)"
errors=$(pixels_differing "replay/$SHOT" "$SHOT")
[ "$errors" = 0 ] || fail "the replayed screenshot differs in $errors pixels"
echo "sdl window: ok"
