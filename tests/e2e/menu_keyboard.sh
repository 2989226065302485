# The "Operations" menu and both configuration dialogs driven by the keyboard alone: F10 and
# Down open the menu, Return picks an item; in a dialog Escape does nothing, Tab and Down
# change the choice and Return presses OK. "Set Resolution" goes full-screen in the chosen
# mode; "Set Device" then re-creates the device, reloads the sprites and presents windowed.
source "$(dirname "$0")/lib.sh" "$@"
with_bitmaps

# The menu opens at the top left of the screen, and the dialogs (placed at 0, 0 of their
# owner's client area) right under the 19-pixel menu bar; these are the rectangles they
# cover there (the pictures in reference/ show them).
MENU=124x61+0+0            # the bar item "Operations" and its pop-up of two 18-pixel items
DEVICE_DIALOG=316x179+0+19 # 177 x 95 dialog units of 7 x 13 pixels, 3-pixel frame, caption
MODE_DIALOG=332x179+0+19   # 186 x 95 dialog units

# The mode list shows every mode of the default machine as WIDTHxHEIGHTxBITSx0, sorted as
# text, with entry 18 preselected; Down moves to entry 19.
sizes="320x200 320x240 512x384 640x400 640x480 800x600 1024x768 1152x864 1280x720 1280x1024 1600x1200 1920x1080"
mode=$(for size in $sizes; do for bits in 8 16 32; do echo "${size}x${bits}x0"; done; done \
  | LC_ALL=C sort | sed -n 20p)
IFS=x read -r width height bits _ <<< "$mode"

run_skelvane "$(cat <<'SCRIPT'
frames 10
key F10
key Down
shot menu.png
key Down
key Return
shot mode.png
key Escape
shot mode-escape.png
key Tab
key Down
key Return
shot full-screen.png
frames 5
key F10
key Down
key Return
shot device.png
key Escape
shot device-escape.png
key Return
frames 10
shot windowed.png
close
SCRIPT
)" W32_STRICT=1
expect_status 0
expect_no_leak

expect_picture menu.png menu.png "$MENU"

# The mode dialog; Escape leaves it open and unchanged.
expect_picture mode.png mode.png "$MODE_DIALOG"
expect_picture mode-escape.png mode.png "$MODE_DIALOG"
set_modes=$(grep '^IDirectDraw2::SetDisplayMode(' trace.txt || true)
[ "$set_modes" = "IDirectDraw2::SetDisplayMode(directdraw#1,$width,$height,$bits,0,0x0) = DD_OK" ] \
  || fail "expected one switch to ${width}x${height}x${bits}, the trace has: $set_modes"
[ "$(png_size full-screen.png)" = "$width $height" ] \
  || fail "the shot after the mode change is $(png_size full-screen.png), expected $width $height"
mode_closed=$(first_line '^DialogBoxParamA(0x400000,103,' trace.txt)
device_closed=$(first_line '^DialogBoxParamA(0x400000,101,' trace.txt)
[ "$mode_closed" -lt "$device_closed" ] || fail "the device dialog ended before the mode dialog"
flips=$(lines_from "$mode_closed" "$device_closed" trace.txt | count_lines '^IDirectDrawSurface::Flip(' -)
[ "$flips" -ge 5 ] || fail "full-screen presentation flipped only $flips times"

# The device dialog looks the same in full-screen presentation as menu_mouse.sh sees it
# windowed; Escape leaves it open.
expect_picture device.png device.png "$DEVICE_DIALOG"
expect_picture device-escape.png device.png "$DEVICE_DIALOG"
[ "$(count_lines '^EndDialog(' trace.txt)" = 2 ] || fail "Escape ended a dialog"

# OK re-created the preselected device (the second entry, which has a GUID) for windowed
# presentation, and the sprites were loaded again.
expect_windowed_device '{[0-9A-F-]*}' "$mode_closed" "$device_closed"
[ "$(png_size windowed.png)" = "800 600" ] || fail "windowed on a $(png_size windowed.png) screen, not the desktop"
[ "$(pixel windowed.png 400 300)" = "$(pixel dx.bmp 130 145)" ] || fail "the logo is not drawn after the device change"
echo "menu by keyboard: ok (${width}x${height}x${bits}, $PRESENTS windowed presents)"
