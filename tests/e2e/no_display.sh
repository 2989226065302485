# Without a display to open a window on (none named, or one named where no server listens)
# the run says so in one line, goes on headless under the headless timeout, and a run with
# no script ends at that timeout instead of spinning for ever.
source "$(dirname "$0")/lib.sh" "$@"
with_bitmaps

# A display number no X server here uses: no socket and no lock file for it.
unused=900
while [ -e "/tmp/.X11-unix/X$unused" ] || [ -e "/tmp/.X$unused-lock" ]; do unused=$((unused + 1)); done

# without_display HOW: runs the program with $SCRIPT (may be empty) and the extra settings
# "$@" on a machine whose display is missing as HOW says; standard error in stderr.txt.
without_display() {
  local how=$1
  shift
  local display=(-u DISPLAY)
  [ "$how" = unreachable ] && display=(DISPLAY=":$unused")
  set +e
  timeout 30 env -u WAYLAND_DISPLAY -u W32_HOST -u W32_TIMEOUT -u SDL_VIDEODRIVER "${display[@]}" \
    W32_TRACE=trace.txt "$@" "$SKELVANE" 2> stderr.txt < /dev/null
  STATUS=$?
  set -e
}

printf 'frames 5\nshot a.png\nclose\n' > script.txt
for how in unset unreachable; do
  without_display "$how" W32_SCRIPT=script.txt
  expect_status 0
  [ "$(wc -l < stderr.txt)" = 1 ] || fail "$how: expected one line, got: $(cat stderr.txt)"
  grep -q "^w32: no display is reachable (.*): running headless for up to 60 s (W32_TIMEOUT); the script's 'shot' pictures go to $(pwd -P)\$" stderr.txt \
    || fail "$how: the line does not say how long and where pictures go: $(cat stderr.txt)"
  head -n 1 trace.txt | grep -q '^# w32 host=headless .* timeout=60 ' || fail "$how: not headless under its timeout: $(head -n 1 trace.txt)"
  [ -s a.png ] || fail "$how: no screenshot"
  rm a.png

  without_display "$how" W32_TIMEOUT=1
  expect_status 124
  grep -q "^w32: no display is reachable (.*): running headless for up to 1 s (W32_TIMEOUT); nothing is shown" stderr.txt \
    || fail "$how, no script: the line does not say nothing is shown: $(cat stderr.txt)"
done
# make run's own start: a short headless run whose picture it names with its full path. Its
# build folder here is one of this run's own that holds the program, so that another run of
# the tests on the same build cannot change the folder's files meanwhile.
build=$WORK/build
mkdir "$build"
ln -s "$SKELVANE" "$build/skelvane"
for how in unset unreachable; do
  display=(-u DISPLAY)
  [ "$how" = unreachable ] && display=(DISPLAY=":$unused")
  rm -f "$build/run/skelvane.png"
  timeout 30 env -u WAYLAND_DISPLAY -u W32_HOST "${display[@]}" bash "$SOURCE/tools/run.sh" "$build" > run.txt 2>&1 < /dev/null \
    || fail "make run's start, $how: exit code $?: $(cat run.txt)"
  grep -q "^No display is reachable (.*): running the demo headless" run.txt || fail "make run's start, $how: $(cat run.txt)"
  tail -n 1 run.txt | grep -qx "Its last picture is $(cd "$build" && pwd)/run/skelvane.png" \
    || fail "make run's start, $how: the picture is not named with its full path: $(cat run.txt)"
  [ "$(png_size "$build/run/skelvane.png")" = "800 600" ] || fail "make run's start, $how: no 800x600 picture"
done
echo "no display: ok"
