# The program in a web page: the site is built with emscripten, served on 127.0.0.1 and run
# in headless Chromium. The same scripts run in the page (W32_SCRIPT as a URL) and headless
# give the same pictures, pixel for pixel, and the open menu and both dialogs match the
# reviewed references; the page's own keyboard, mouse and wheel reach the program as in the
# window; closing ends the run with exit code 0 and no leak. Another program, the example in
# C, built for the browser by w32cc from its unchanged source, shows the same pixels as
# headless. Skipped (77) where emscripten or Chromium is not installed.
source "$(dirname "$0")/lib.sh" "$@"
needs_reference_font # the click positions below follow its layout
BUILD=$(dirname "$SKELVANE")
SITE=$BUILD/web/site
with_bitmaps

set +e
bash "$SOURCE/platform/host/web/build.sh" "$BUILD" "$BUILD/web" 6 > web-build.txt 2>&1
built=$?
set -e
[ "$built" = 77 ] && { echo "skipped: emscripten is not installed"; exit 77; }
[ "$built" = 0 ] || { tail -n 30 web-build.txt >&2; fail "the site did not build"; }
command -v chromium >/dev/null || { echo "skipped: chromium is not installed"; exit 77; }

# Where menu_mouse.sh finds the menu, the dialogs and their controls; the dialogs open in
# the main window's client area, below its 19-pixel menu bar.
MENU=124x61+0+0
DIALOG_TOP=19
DEVICE_DIALOG=316x179+0+$DIALOG_TOP
MODE_DIALOG=332x179+0+$DIALOG_TOP
dlu_x() { echo $(( 3 + ($1 * 7 + 2) / 4 )); }
dlu_y() { echo $(( DIALOG_TOP + 22 + ($1 * 13 + 4) / 8 )); }
centre() { echo "$(( ($(dlu_x "$1") + $(dlu_x $(($1 + $3)))) / 2 )) $(( ($(dlu_y "$2") + $(dlu_y $(($2 + $4)))) / 2 ))"; }
DEVICE_OK=$(centre 64 75 50 14)
MODE_OK=$(centre 67 74 50 14)
# The mode list's rows of 13 pixels start 2 pixels inside its edge; $(row R) is the middle of row R.
row() { echo $(( DIALOG_TOP + 32 + $1 * 13 + 6 )); }

# in_page NAME SCRIPT_TEXT [QUERY] [KEYS_TEXT]: runs the page in folder NAME, with the script
# as W32_SCRIPT when it is not empty and the browser input of KEYS_TEXT (web_page.py says
# what its lines mean); the shots, stderr.txt and status.txt land in NAME.
in_page() {
  local name=$1 script=$2 query=${3:-} keys=${4:-} site=${PAGE_SITE:-$SITE}
  mkdir -p "$name"
  local args=()
  if [ -n "$script" ]; then
    printf '%s\n' "$script" > "$name/script.txt"
    query="W32_SCRIPT=run/script.txt&$query"
  fi
  if [ -n "$keys" ]; then
    printf '%s\n' "$keys" > "$name/keys.txt"
    args=(--keys "$name/keys.txt")
  fi
  python3 "$SOURCE/tests/e2e/web_page.py" "$site" "$name" "W32_STRICT=1&W32_TRACE=-&$query" "${args[@]}" \
    || fail "the page did not run to its end ($name)"
  [ "$(cat "$name/status.txt")" = 0 ] || fail "the page's run ($name) ended with exit code $(cat "$name/status.txt")"
  if grep -q '^w32: leak:' "$name/stderr.txt"; then fail "the page's run ($name) reported leaks"; fi
}

# natively NAME SCRIPT_TEXT: the same script headless, in folder NAME.
natively() {
  mkdir -p "$1"
  (cd "$1" && cp ../dx.bmp ../tarnovel.bmp . && run_skelvane "$2" W32_STRICT=1 && expect_status 0 && expect_no_leak)
}

# same_pictures A B FILE...: the shots of both runs are identical.
same_pictures() {
  local a=$1 b=$2
  shift 2
  for file in "$@"; do
    [ -f "$a/$file" ] || fail "no $file in the page's run"
    [ -f "$b/$file" ] || fail "no $file in the headless run"
    local differing
    differing=$(compare -metric AE "$a/$file" "$b/$file" null: 2>&1) || true
    [ "$differing" = 0 ] || fail "$file differs between the page and headless in $differing pixels"
  done
}

# The scene after 90 frames.
SCENE=$'frames 90\nshot scene.png\nclose'
in_page page-scene "$SCENE"
natively native-scene "$SCENE"
same_pictures page-scene native-scene scene.png

# By keyboard: the menu, the mode dialog, 640x480x8 (entry 32 of the sorted mode list, 14
# below the preselected one), then the device dialog full-screen and back to windowed.
KEYBOARD="frames 10
key F10
key Down
shot menu.png
key Down
key Return
shot mode.png
key Tab
$(for _ in $(seq 14); do echo "key Down"; done)
key Return
frames 5
shot mode-change.png
key F10
key Down
key Return
shot device.png
key Return
frames 10
shot windowed.png
close"
in_page page-keyboard "$KEYBOARD"
natively native-keyboard "$KEYBOARD"
same_pictures page-keyboard native-keyboard menu.png mode.png mode-change.png device.png windowed.png
[ "$(png_size page-keyboard/mode-change.png)" = "640 480" ] || fail "the mode change did not give 640x480"
grep -q '^IDirectDraw2::SetDisplayMode(directdraw#1,640,480,8,0,0x0) = DD_OK' page-keyboard/stderr.txt \
  || fail "the page's run did not switch to 640x480x8"
# (The device dialog is drawn in 640x480x8 here, in the colours of its palette.)
(cd page-keyboard && expect_picture menu.png menu.png "$MENU" && expect_picture mode.png mode.png "$MODE_DIALOG")

# By mouse, with the clicks of menu_mouse.sh: the menu, the device dialog, a device, the mode
# dialog and its entry 15.
MOUSE="frames 10
click 38 9
move 60 30
shot menu.png
click 60 30
shot device.png
click 278 $(( DIALOG_TOP + 40 ))
click 100 $(( DIALOG_TOP + 58 ))
click $DEVICE_OK
frames 10
click 38 9
click 60 48
shot mode.png
click 166 $(row 3)
click $MODE_OK
frames 5
shot mode-change.png
close"
in_page page-mouse "$MOUSE"
natively native-mouse "$MOUSE"
same_pictures page-mouse native-mouse menu.png device.png mode.png mode-change.png
(cd page-mouse && expect_picture menu.png menu.png "$MENU" && expect_picture device.png device.png "$DEVICE_DIALOG" \
  && expect_picture mode.png mode.png "$MODE_DIALOG")

# The page's own input, as a person gives it: F10 and a key open the menu, Escape leaves it;
# clicks open the mode dialog and give its list the focus (on the top row, entry 12); five
# notches of the wheel scroll the list 15 entries, so that entry 32 (640x480x8) is the sixth
# row; a click picks it and OK sets it. The page then asks the program to close.
BROWSER_INPUT="until-frames 10
key F10
key ArrowDown
shot menu.png
key Escape
key Escape
click 38 9
click 60 48
shot mode.png
click 166 $(row 0)
wheel 166 $(row 3) 5
click 166 $(row 5)
click $MODE_OK
until-frames 20
shot mode-change.png
close"
in_page page-input "" "" "$BROWSER_INPUT"
# The canvas, given only what changed at each refresh, shows the screen pixel for pixel.
for shot in menu.png mode.png mode-change.png; do
  differing=$(compare -metric AE "page-input/$shot" "page-input/canvas-$shot" null: 2>&1) || true
  [ "$differing" = 0 ] || fail "the canvas differs from the screen in $differing pixels at $shot"
done
(cd page-input && expect_picture menu.png menu.png "$MENU" && expect_picture mode.png mode.png "$MODE_DIALOG")
grep -q '^IDirectDraw2::SetDisplayMode(directdraw#1,640,480,8,0,0x0) = DD_OK' page-input/stderr.txt \
  || fail "the wheel and the clicks did not set 640x480x8"
[ "$(png_size page-input/mode-change.png)" = "640 480" ] || fail "the page's screen is not 640x480 after the change"
# The example in C as a site of its own, built by w32cc: its title, and no bitmaps beside it,
# as its picture is in its resources. The page's timer runs on the real clock, so Space first
# stops the tide before its first tick; the frames alone then decide the picture.
W32CC=$(dirname "$SKELVANE")/w32cc
"$W32CC" --host=web -O2 -std=c11 -Wall -Wextra -Werror "$SOURCE/examples/tide/tide.c" "$SOURCE/examples/tide/tide.rc" \
  -o tide > tide-build.txt 2>&1 || { tail -n 30 tide-build.txt >&2; fail "w32cc --host=web did not build the example"; }
[ "$(ls tide)" = "$(printf '%s\n' index.html page.js tide.js tide.wasm)" ] || fail "the example's site holds $(ls tide | xargs)"
grep -q '<title>tide</title>' tide/index.html || fail "the example's page is not titled tide"
TIDE=$'key Space\nframes 60\nshot tide.png\nkey F12'
PAGE_SITE=$PWD/tide in_page page-tide "$TIDE"
"$W32CC" -std=c11 "$SOURCE/examples/tide/tide.c" "$SOURCE/examples/tide/tide.rc" -o tide-native
mkdir native-tide
(cd native-tide && SKELVANE=$WORK/tide-native && run_skelvane "$TIDE" W32_STRICT=1 && expect_status 0 && expect_no_leak)
same_pictures page-tide native-tide tide.png
(cd page-tide && expect_picture tide.png tide-still.png 640x480+0+0)
if grep -q '^IDirectDrawPalette::SetEntries' page-tide/stderr.txt; then fail "the tide flowed in the page"; fi
echo "web page: ok"
