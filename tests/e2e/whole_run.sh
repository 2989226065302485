# A whole run: thirty cleared frames, a screenshot and a close give exit code 0, an 800x600
# picture with the menu bar at the top and black below, and no leak; the desktop mode follows
# W32_DISPLAY. The folder holds no bitmaps, which the platform says once per file although
# the program tries them on every frame.
source "$(dirname "$0")/lib.sh" "$@"

run_skelvane $'frames 30\nshot a.png\nclose' W32_STRICT=1
expect_status 0
expect_no_leak
[ "$(png_size a.png)" = "800 600" ] || fail "screenshot is $(png_size a.png), expected 800 600"
presents=$(count_lines '^IDirectDrawSurface::Blt(surface#1,NULL,surface#2' trace.txt)
[ "$presents" -ge 30 ] || fail "only $presents presents in the trace"
[ "$(pixel a.png 400 300)" = "000000" ] || fail "the client area is not black: $(pixel a.png 400 300)"
[ "$(pixel a.png 400 599)" = "000000" ] || fail "the bottom row is not black"
[ "$(pixel a.png 790 5)" != "000000" ] || fail "no menu bar at the top"
for bitmap in dx.bmp tarnovel.bmp; do
  [ "$(count_lines "^w32: LoadImageA: $bitmap: not found in $(pwd -P)\$" stderr.txt)" = 1 ] \
    || fail "$bitmap missing is not said once: $(cat stderr.txt)"
done
[ "$(wc -l < stderr.txt)" = 2 ] || fail "more on standard error than the missing bitmaps: $(cat stderr.txt)"
head -n 1 trace.txt | grep -q '^# w32 host=headless display=800x600x32' || fail "the trace does not start with the settings"

run_skelvane $'frames 5\nshot b.png\nclose' W32_DISPLAY=1024x768x16
expect_status 0
expect_no_leak
[ "$(png_size b.png)" = "1024 768" ] || fail "screenshot is $(png_size b.png), expected 1024 768"
echo "whole run: ok ($presents presents)"
