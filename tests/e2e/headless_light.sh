# A headless run loads neither the window host nor SDL2, nor anything SDL2 would bring
# (X11, Wayland, sound): the loader's own list of the files it opened shows it, those opened
# at run time included.
source "$(dirname "$0")/lib.sh" "$@"
with_bitmaps

run_skelvane $'frames 10\nshot a.png\nclose' LD_DEBUG=files LD_DEBUG_OUTPUT="$WORK/loaded"
expect_status 0
[ -s a.png ] || fail "no screenshot"
cat loaded.* > loaded.txt
grep -q 'file=libpng' loaded.txt || fail "the loader's list is empty or unreadable: $(head -n 5 loaded.txt)"
heavy=$(grep -oE 'file=[^ ]*(skelvane-sdl|SDL2|X11|xcb|wayland|pulse|asound|dbus)[^ ]*' loaded.txt | sort -u || true)
[ -z "$heavy" ] || fail "a headless run loaded: $heavy"
echo "headless light: ok ($(grep -oE 'file=[^ ]+' loaded.txt | sort -u | wc -l) libraries)"
