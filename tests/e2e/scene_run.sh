# The demo scene on screen: the logo's pixels at (270, 155) with its white left out, the
# orbiter opaque (its black pixels shown) where angle 30 puts it after thirty frames; and a
# damaged dx.bmp leaves only the orbiter, without stopping the program.
source "$(dirname "$0")/lib.sh" "$@"
with_bitmaps

bmp_pixel() { pixel "$1" "$2" "$3"; }

run_skelvane $'frames 30\nshot scene.png\nclose' W32_STRICT=1
expect_status 0
expect_no_leak
# The centre of the logo lands on (270 + 130, 155 + 145).
[ "$(pixel scene.png 400 300)" = "$(bmp_pixel dx.bmp 130 145)" ] || fail "the logo is not at (270,155)"
# Its white corner is the colour key: the cleared back buffer shows through.
[ "$(bmp_pixel dx.bmp 0 0)" = "FFFFFF" ] || fail "dx.bmp has no white corner"
[ "$(pixel scene.png 270 155)" = "000000" ] || fail "the logo's white was drawn"
# Angle 30: x = 313 + trunc(200 cos a), y = 265 + trunc(200 sin a), a = 30 * 3.14 / 180.
[ "$(pixel scene.png 526 404)" = "$(bmp_pixel tarnovel.bmp 40 40)" ] || fail "the orbiter is not at (486,364)"
[ "$(pixel scene.png 489 367)" = "$(bmp_pixel tarnovel.bmp 3 3)" ] || fail "the orbiter's corner differs"
grep -q '^IDirectDrawSurface::Blt(surface#2,(486,364,566,444),' trace.txt || fail "no blit of the orbiter at angle 30"

# A damaged logo file: the program keeps running and draws only the orbiter.
head -c 60 "$SOURCE/assets/dx.bmp" > dx.bmp
run_skelvane $'frames 30\nshot damaged.png\nclose' W32_STRICT=1
expect_status 0
expect_no_leak
[ "$(pixel damaged.png 400 300)" = "000000" ] || fail "something was drawn where the logo would be"
[ "$(pixel damaged.png 526 404)" = "$(bmp_pixel tarnovel.bmp 40 40)" ] || fail "the orbiter is missing"
loads=$(count_lines '^LoadImageA(NULL,"dx.bmp"' trace.txt)
[ "$loads" -ge 30 ] || fail "the damaged file was tried only $loads times"
echo "scene: ok"
