# The "Operations" menu and both configuration dialogs driven by mouse clicks alone: on the
# menu bar, on an item, on an entry of the device combo box's drop-down list and of the mode
# list, and on OK. The device dialog's close box does nothing; the chosen device is re-created
# for windowed presentation and the chosen mode goes full-screen.
source "$(dirname "$0")/lib.sh" "$@"
needs_reference_font # the click positions below follow its layout
with_bitmaps

# The menu opens at the top left of the screen, the dialogs at 0, 0 of their owner's client
# area, right under the 19-pixel menu bar (the rectangles of the pictures in reference/,
# which pin this layout down).
MENU=124x61+0+0
DIALOG_TOP=19
DEVICE_DIALOG=316x179+0+$DIALOG_TOP
MODE_DIALOG=332x179+0+$DIALOG_TOP

# The menu bar is 19 pixels high and "Operations" covers x 0..76 of it. Its pop-up opens right
# below, at (0, 19), with a 3-pixel frame around items of 18 pixels.
OPERATIONS="38 9"
SET_DEVICE="60 30"
SET_RESOLUTION="60 48"

# Both dialogs use 8-point "MS Sans Serif", whose dialog base units are 7 x 13 pixels; their
# client area starts 3 pixels right of and 22 below the window's corner: 3 pixels of frame,
# an 18-pixel caption and a 1-pixel line. Dialog units map to pixels rounded to nearest, as
# MapDialogRect does. The positions below are on the screen.
dlu_x() { echo $(( 3 + ($1 * 7 + 2) / 4 )); }
dlu_y() { echo $(( DIALOG_TOP + 22 + ($1 * 13 + 4) / 8 )); }
# centre X Y W H: the screen pixel at the middle of a control given in dialog units.
centre() { echo "$(( ($(dlu_x "$1") + $(dlu_x $(($1 + $3)))) / 2 )) $(( ($(dlu_y "$2") + $(dlu_y $(($2 + $4)))) / 2 ))"; }

# Device dialog, 177 x 95 units (316 pixels wide). The close box is the 16 x 14 button 2 pixels
# inside the caption's right end: (295, 5)..(311, 19) of the window.
CLOSE_BOX="303 $(( DIALOG_TOP + 12 ))"
# The combo box at (13, 5), 150 units wide: x 26..288, from y 30 of the window. Its field is
# 21 pixels high (the 13-pixel font cell and 8); the drop button is the 16 pixels at its
# right end inside the 2-pixel edge. The drop-down list opens right below the field with a
# 1-pixel border around rows of 13 pixels: row 0 ("Primary Display Driver", the first entry
# in sorted order) covers y 52..64 of the window.
DROP_BUTTON="278 $(( DIALOG_TOP + 40 ))"
PRIMARY_DISPLAY_DRIVER="100 $(( DIALOG_TOP + 58 ))"
DEVICE_OK=$(centre 64 75 50 14)

# Mode dialog, 186 x 95 units. The list box at (13, 5), 160 x 60 units: x 26..306, y 30..128
# of the window; inside its 2-pixel edge the rows (13 pixels) start at y 32. Preselecting
# entry 18 scrolled it to the last whole row, so the rows show the entries from 12 on; entry
# 15 is row 3.
ENTRY=15
MODE_ENTRY="166 $(( DIALOG_TOP + 32 + (ENTRY - 12) * 13 + 6 ))"
MODE_OK=$(centre 67 74 50 14)

# The list's texts: every mode of the default machine as WIDTHxHEIGHTxBITSx0, sorted as text.
sizes="320x200 320x240 512x384 640x400 640x480 800x600 1024x768 1152x864 1280x720 1280x1024 1600x1200 1920x1080"
mode=$(for size in $sizes; do for bits in 8 16 32; do echo "${size}x${bits}x0"; done; done \
  | LC_ALL=C sort | sed -n "$((ENTRY + 1))p")
IFS=x read -r width height bits _ <<< "$mode"

run_skelvane "frames 10
click $OPERATIONS
move $SET_DEVICE
shot menu.png
click $SET_DEVICE
shot device.png
click $CLOSE_BOX
shot device-close.png
click $DROP_BUTTON
shot dropped.png
click $PRIMARY_DISPLAY_DRIVER
click $DEVICE_OK
frames 10
click $OPERATIONS
click $SET_RESOLUTION
shot mode.png
click $MODE_ENTRY
click $MODE_OK
frames 5
shot full-screen.png
close" W32_STRICT=1
expect_status 0
expect_no_leak

# A click on "Operations" opens the pop-up; the pointer over "Set Device" highlights it as
# the keyboard does.
expect_picture menu.png menu.png "$MENU"

# The device dialog as the keyboard opens it; its close box leaves it open and unchanged.
expect_picture device.png device.png "$DEVICE_DIALOG"
expect_picture device-close.png device.png "$DEVICE_DIALOG"
# The drop button opened the list: white where the dialog is grey.
[ "$(pixel device.png 150 $(( DIALOG_TOP + 120 )))" = C0C0C0 ] || fail "the dialog is not grey below the combo box"
[ "$(pixel dropped.png 150 $(( DIALOG_TOP + 120 )))" = FFFFFF ] || fail "the drop-down list did not open"

# OK re-created the clicked entry, the default device (no GUID), for windowed presentation.
device_closed=$(first_line '^DialogBoxParamA(0x400000,101,' trace.txt)
mode_closed=$(first_line '^DialogBoxParamA(0x400000,103,' trace.txt)
[ "$device_closed" -lt "$mode_closed" ] || fail "the mode dialog ended before the device dialog"
# (Counted rather than grep -q: a reader that stops early would break the pipe.)
[ "$(lines_from 1 "$device_closed" trace.txt | count_lines '^SendMessageA(hwnd#[0-9]*,CB_GETCURSEL,0x0,0x0) = 0$' -)" = 1 ] \
  || fail "the device list's selection is not the clicked entry 0"
expect_windowed_device NULL "$(first_line '^IDirectDraw2::Release(directdraw#1)' trace.txt)" \
  "$device_closed" "$mode_closed"

# The mode dialog as the keyboard opens it; the clicked entry is set full-screen.
expect_picture mode.png mode.png "$MODE_DIALOG"
[ "$(lines_from "$device_closed" "$mode_closed" trace.txt | count_lines "^SendMessageA(hwnd#[0-9]*,LB_GETCURSEL,0x0,0x0) = $ENTRY\$" -)" = 1 ] \
  || fail "the mode list's selection is not the clicked entry $ENTRY"
set_modes=$(grep '^IDirectDraw2::SetDisplayMode(' trace.txt || true)
[ "$set_modes" = "IDirectDraw2::SetDisplayMode($DIRECTDRAW,$width,$height,$bits,0,0x0) = DD_OK" ] \
  || fail "expected one switch to ${width}x${height}x${bits}, the trace has: $set_modes"
[ "$(png_size full-screen.png)" = "$width $height" ] \
  || fail "the screen is $(png_size full-screen.png) after the mode change, expected $width $height"
flips=$(lines_from "$mode_closed" '$' trace.txt | count_lines '^IDirectDrawSurface::Flip(' -)
[ "$flips" -ge 5 ] || fail "full-screen presentation flipped only $flips times"
[ "$(count_lines '^EndDialog(' trace.txt)" = 2 ] || fail "the close box ended the device dialog"
echo "menu by mouse: ok (${width}x${height}x${bits}, $PRESENTS windowed presents)"
