# The window host paces the scene to the display under a virtual X server: ten seconds of
# frames, read back from the host's own log of the pictures it showed (W32_PRESENT_LOG). Every
# frame the program presents is shown exactly once and in order, each steady frame uploads
# only the rectangles that changed, and the orbiter moves one even step between two shown
# pictures, never a jump.
#
# How fast the pictures came (at least 590 in 10 s at 60 Hz, no gap above 1.5 periods) is a
# matter of the machine's load: it is printed here and held to its goal only when
# SKELVANE_CADENCE=1, as `make bench` runs this script.
# Exit code 77 (skipped) when there is no virtual X server.
source "$(dirname "$0")/lib.sh" "$@"

# 640x480 fits the 800x600 desktop once: the host scales nothing.
needs_x 800x600x24

with_bitmaps
# Each script command has 10 s: ten seconds of frames are asked for in four steps, so that a
# loaded machine that shows a quarter of them in time still gets through.
printf 'frames 160\nframes 160\nframes 160\nframes 160\nclose\n' > script.txt
set +e
env W32_HOST=sdl W32_DISPLAY=640x480x32 W32_SCRIPT=script.txt W32_PRESENT_LOG=presents.txt W32_TIMEOUT=240 \
  "$SKELVANE" 2> stderr.txt
STATUS=$?
set -e
expect_status 0
grep -q 'running headless' stderr.txt && fail "the window host did not start"
[ -s presents.txt ] || fail "the host logged no picture"

# Lines: microseconds, frame, busy microseconds, screen size, output size, uploads. The scene
# is steady from the 30th picture on; ten seconds of it follow.
awk -v cadence="${SKELVANE_CADENCE:-0}" '
  function fail(why) { print "FAIL: " why > "/dev/stderr"; failed = 1; exit 1 }
  NR == 1 && $5 != "640x480" { fail("the window shows the screen at " $5 ", not at 640x480") }
  NR < 30 { last_frame = $2; next }
  {
    if ($2 != last_frame + 1) fail("picture " NR " shows frame " $2 " after frame " last_frame)
    last_frame = $2
    if (NF != 6 || $6 == "whole") fail("steady frame " $2 " uploaded \"" $6 " " $7 "\", not the one rectangle of the orbiter")
    split($6, r, ",")
    if ((r[3] - r[1]) * (r[4] - r[2]) > 100 * 100) fail("frame " $2 " uploaded " $6 ", more than the orbiter")
    x = (r[1] + r[3]) / 2; y = (r[2] + r[4]) / 2
    if (started) {
      step = sqrt((x - px) ^ 2 + (y - py) ^ 2)
      if (step < 2 || step > 6) fail("the orbiter moved " step " pixels between frames " $2 - 1 " and " $2)
    }
    px = x; py = y
    if (!started) { started = 1; first = $1 }
    if ($1 - first <= 10000000) shown++
    if (seen_time && $1 - seen_time > gap) gap = $1 - seen_time
    seen_time = $1
    busy += $3; n++
    if ($3 > longest_busy) longest_busy = $3
  }
  END {
    if (failed) exit 1
    if (!started) fail("no steady frames")
    if ($1 - first < 10000000) fail("the steady frames lasted " ($1 - first) / 1e6 " s, not 10 s")
    # The time of the main thread includes handing the picture to the X server and waiting for it:
    # a gap above a period is mostly a present that took that much longer than the one before.
    printf "shown in 10 s: %d pictures, longest gap %.1f ms, main thread %.0f us per picture, at most %.1f ms\n", shown, gap / 1000, busy / n, longest_busy / 1000
    if (cadence == 1 && shown < 590) fail(shown " pictures in 10 s, fewer than 590")
    if (cadence == 1 && gap > 1.5 * 1e6 / 60) fail("a gap of " gap / 1000 " ms, over 1.5 periods")
  }' presents.txt || fail "the pictures shown (presents.txt) are not paced"
echo "window pacing: ok"
