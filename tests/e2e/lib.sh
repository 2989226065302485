# Helpers of the scripted whole-program runs. Each e2e script is called by CTest as
#   bash tests/e2e/NAME.sh <path to build/skelvane> <source dir>
# and runs the program headless in a fresh folder of its own.
set -euo pipefail

SKELVANE=$(readlink -f "$1")
SOURCE=$(readlink -f "$2")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/skelvane-e2e.XXXXXX")
# A run whose pictures could not be compared did not show what it was written to show, so
# CTest reports it as skipped (77), not as passed.
finish() {
  local status=$?
  stop_background
  if [ -n "${SKELVANE_E2E_KEEP:-}" ]; then echo "kept $WORK" >&2; else rm -rf "$WORK"; fi
  if [ "$status" = 0 ] && [ -n "${PICTURES_NOT_COMPARED:-}" ]; then
    echo "skipped: no $REFERENCE_FONT, so${PICTURES_NOT_COMPARED} were not compared"
    exit 77
  fi
  exit "$status"
}
trap finish EXIT

# What a script starts in the background: the program and a virtual X server, stopped when
# the script ends (the program with STOP_SIGNAL).
PROGRAM=
XVFB=
STOP_SIGNAL=TERM
stop_background() {
  if [ -n "$PROGRAM" ]; then kill -"$STOP_SIGNAL" "$PROGRAM" 2> /dev/null || true; fi
  if [ -n "$XVFB" ]; then kill "$XVFB" 2> /dev/null || true; fi
  wait 2> /dev/null || true
}

# start_xvfb SCREEN: a virtual X server of its own (Xvfb picks a free display and writes its
# number once it accepts clients), with DISPLAY exported; false when it does not start.
# -noreset: by default the server resets whenever its last client leaves, and refuses those
# that connect meanwhile, such as the program starting just as a poll of xdotool ends.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3> display.txt 2> xvfb.txt &
  XVFB=$!
  for _ in $(seq 600); do
    [ -s display.txt ] && break
    kill -0 "$XVFB" 2> /dev/null || break
    sleep 0.1
  done
  [ -s display.txt ] || return 1
  export DISPLAY=":$(head -n 1 display.txt)"
}

# needs_x SCREEN: the window tests' X server and the X tools that drive and look at it, or
# the test is skipped (77).
needs_x() {
  for tool in Xvfb xdotool import compare convert identify; do
    command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  start_xvfb "$1" || { echo "skipped: Xvfb did not start: $(tail -n 3 xvfb.txt)"; exit 77; }
}

# wait_until SECONDS WHAT COMMAND...: retries COMMAND every 0.1 s; fails naming WHAT.
wait_until() {
  local seconds=$1 what=$2
  shift 2
  local tries=$((seconds * 10))
  until "$@" 2> /dev/null; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "timed out after ${seconds} s waiting for $what"
    [ -z "$PROGRAM" ] || kill -0 "$PROGRAM" 2> /dev/null || fail "the program ended while waiting for $what"
    sleep 0.1
  done
}

# eventually SECONDS COMMAND...: retries COMMAND every 0.1 s while the program runs; false
# when it never held, so that the caller can say what it saw last. For a picture that the
# program shows only some time after the input that made it, on a slow machine.
eventually() {
  local tries=$(($1 * 10))
  shift
  until "$@" 2> /dev/null; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    [ -z "$PROGRAM" ] || kill -0 "$PROGRAM" 2> /dev/null || return 1
    sleep 0.1
  done
}

# wait_for_end SECONDS WHAT: the program started in the background ends within SECONDS after
# WHAT asked it to, or the test fails; its exit code is then in $STATUS.
wait_for_end() {
  local tries=$(($1 * 10))
  while kill -0 "$PROGRAM" 2> /dev/null; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "$2 did not end the program within $1 s"
    sleep 0.1
  done
  set +e
  wait "$PROGRAM"
  STATUS=$?
  set -e
  PROGRAM=
}
cd "$WORK"

fail() {
  echo "FAIL: $*" >&2
  for f in stderr.txt; do [ -f "$f" ] && { echo "--- $f" >&2; tail -n 30 "$f" >&2; }; done
  exit 1
}

with_bitmaps() {
  cp "$SOURCE/assets/dx.bmp" "$SOURCE/assets/tarnovel.bmp" .
}

# run_skelvane SCRIPT_TEXT [VAR=VALUE...]: runs headless with the script, the trace in
# trace.txt and standard error in stderr.txt; the exit code is in $STATUS.
run_skelvane() {
  local script=$1
  shift
  printf '%s\n' "$script" > script.txt
  set +e
  env W32_HOST=headless W32_SCRIPT=script.txt W32_TRACE=trace.txt W32_TIMEOUT=60 "$@" \
    "$SKELVANE" 2> stderr.txt
  STATUS=$?
  set -e
}

expect_status() {
  [ "$STATUS" = "$1" ] || fail "exit code $STATUS, expected $1"
}

expect_no_leak() {
  if grep -q '^w32: leak:' stderr.txt; then fail "leaks reported"; fi
}

png_size() {
  identify -format '%w %h' "$1"
}

# pixel HEX of the PNG at x,y as RRGGBB
pixel() {
  convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | tail -n 1 | grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1 | tr -d '#' | tr 'a-f' 'A-F'
}

count_lines() {
  grep -c -- "$1" "$2" || true
}

# The reference pictures and the dialogs' layout in pixels come from the text GDI draws with
# DejaVu Sans, which it takes first where it is installed.
REFERENCE_FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

# needs_reference_font: skips the test on a machine that draws text with another font.
needs_reference_font() {
  [ -f "$REFERENCE_FONT" ] || { echo "skipped: no $REFERENCE_FONT, so text is laid out differently"; exit 77; }
}

# expect_picture SHOT REFERENCE GEOMETRY: the part GEOMETRY (WxH+X+Y) of the screenshot SHOT
# equals the reviewed picture tests/e2e/reference/REFERENCE pixel for pixel. With
# SKELVANE_UPDATE_REFERENCE=1 the part is written as the new reference instead: look at it
# before committing it.
expect_picture() {
  local shot=$1 reference="$SOURCE/tests/e2e/reference/$2" geometry=$3
  local part="part-${2}"
  [ -f "$shot" ] || fail "no screenshot $shot"
  if [ ! -f "$REFERENCE_FONT" ]; then
    PICTURES_NOT_COMPARED="${PICTURES_NOT_COMPARED:-} $shot"
    return
  fi
  convert "$shot" -crop "$geometry" +repage -strip "$part" || fail "cannot cut $geometry out of $shot"
  # Only the first shot of a picture in a run becomes the reference; later ones compare with it.
  if [ "${SKELVANE_UPDATE_REFERENCE:-}" = 1 ] && [[ " ${UPDATED_REFERENCES:-} " != *" $2 "* ]]; then
    mkdir -p "$(dirname "$reference")"
    cp "$part" "$reference"
    UPDATED_REFERENCES="${UPDATED_REFERENCES:-} $2"
    echo "wrote $reference"
    return
  fi
  [ -f "$reference" ] || fail "no reference picture $reference"
  [ "$(png_size "$part")" = "$(png_size "$reference")" ] \
    || fail "$shot: the part $geometry is $(png_size "$part"), the reference $2 is $(png_size "$reference")"
  local differing
  differing=$(compare -metric AE "$part" "$reference" null: 2>&1) || true
  if [ "$differing" != 0 ]; then
    local kept="${TMPDIR:-/tmp}/skelvane-e2e-actual-$2"
    cp "$part" "$kept"
    fail "$shot differs from the reference $2 in $differing pixels (the part is kept in $kept)"
  fi
}

# first_line PATTERN FILE: the number of the first line of FILE that matches PATTERN (a grep
# basic expression); fails when none does.
first_line() {
  local number
  number=$(grep -n -m 1 -- "$1" "$2" | cut -d: -f1) || true
  [ -n "$number" ] || fail "no line of $2 matches $1"
  echo "$number"
}

# lines_from FIRST [LAST] FILE: lines FIRST to LAST (or to the end) of FILE.
lines_from() {
  if [ $# = 3 ]; then sed -n "$1,$2p" "$3"; else sed -n "$1,\$p" "$2"; fi
}

# expect_windowed_device DEVICE FIRST LAST [END]: lines FIRST..LAST of trace.txt re-create the
# DirectDraw device (DEVICE as DirectDrawCreate shows its GUID argument, a grep pattern) for
# windowed presentation: normal cooperative level and a clipper on the new primary surface.
# From line LAST (to END or the end) both sprites are loaded again onto tiles of the new device
# and every present is a blit onto that primary, none a flip. Sets DIRECTDRAW, PRIMARY and
# PRESENTS.
expect_windowed_device() {
  local device=$1
  lines_from "$2" "$3" trace.txt > device-change.txt
  lines_from "$3" "${4:-\$}" trace.txt > after-device.txt
  grep -q "^DirectDrawCreate($device,&,NULL) = DD_OK" device-change.txt \
    || fail "the device $device was not created"
  DIRECTDRAW=$(grep '^IDirectDraw2::SetCooperativeLevel(directdraw#[0-9]*,hwnd#[0-9]*,0x8) = DD_OK' device-change.txt \
    | grep -o 'directdraw#[0-9]*' | tail -n 1) || fail "no windowed cooperative level for the new device"
  [ "$(lines_from 1 "$2" trace.txt | count_lines "($DIRECTDRAW," -)" = 0 ] || fail "$DIRECTDRAW is not a new device"
  PRIMARY=$(grep '^IDirectDrawSurface::SetClipper(surface#[0-9]*,clipper#[0-9]*) = DD_OK' device-change.txt \
    | grep -o 'surface#[0-9]*' | tail -n 1) || fail "no clipper on the new primary surface"
  local bitmap tiles
  for bitmap in dx.bmp tarnovel.bmp; do
    grep -q "^LoadImageA(NULL,\"$bitmap\"" after-device.txt || fail "$bitmap was not loaded again"
  done
  tiles=$(count_lines "^IDirectDraw2::CreateSurface($DIRECTDRAW,{size=120,flags=0x7,caps=0x40," after-device.txt)
  [ "$tiles" -ge 2 ] || fail "only $tiles tiles were made on the new device $DIRECTDRAW"
  PRESENTS=$(count_lines "^IDirectDrawSurface::Blt($PRIMARY,NULL," after-device.txt)
  [ "$PRESENTS" -ge 10 ] || fail "only $PRESENTS presents onto the new primary $PRIMARY"
  [ "$(count_lines '^IDirectDrawSurface::Flip(' after-device.txt)" = 0 ] || fail "a flip after the device change"
}
