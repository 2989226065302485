# A malformed setting ends the run before the program starts, with one line naming it and,
# where a row gives one, saying what would have been right. The line is plain text whatever
# the input it quotes.
source "$(dirname "$0")/lib.sh" "$@"

# check NAME [SAYS] VAR=VALUE...: SAYS, when it does not look like a setting, is a grep
# pattern the line must also match.
check() {
  local name=$1 says=
  shift
  if [[ $1 != *=* ]]; then says=$1; shift; fi
  set +e
  env W32_HOST=headless W32_TIMEOUT=10 "$@" "$SKELVANE" 2> stderr.txt < /dev/null
  STATUS=$?
  set -e
  [ "$STATUS" != 0 ] || fail "$name: exit code 0"
  [ "$(wc -l < stderr.txt)" = 1 ] || fail "$name: expected one line, got: $(cat stderr.txt)"
  grep -q "^w32: $name" stderr.txt || fail "$name: the message does not name the setting: $(cat stderr.txt)"
  [ -z "$says" ] || grep -q -- "$says" stderr.txt || fail "$name: the message does not say /$says/: $(cat stderr.txt)"
  if LC_ALL=C grep -q '[^ -~]' stderr.txt; then fail "$name: raw bytes in the message: $(cat -v stderr.txt)"; fi
}

# check_script SAYS TEXT: the script TEXT (a printf format) is refused at start, saying SAYS.
check_script() {
  printf "$2" > bad.script
  check W32_SCRIPT "$1" W32_SCRIPT=bad.script
}

check W32_DISPLAY 'expected WIDTHxHEIGHTxBITS' W32_DISPLAY=800x600
check W32_DISPLAY 'bits per pixel must be 8, 16, 24 or 32' W32_DISPLAY=800x600x15
check W32_DISPLAY "width must be 320 to 4096 and height 200 to 4096, got '100000x100000x32'" W32_DISPLAY=100000x100000x32
check W32_FAULTS W32_FAULTS='CreateWindowExA#0'
check W32_FAULTS W32_FAULTS='Create Window'
check W32_FAULTS "no call named 'NoSuchCall' can be made to fail; those that can: BeginPaint .* CreateWindowExA .* IDirectDrawSurface::Blt " \
  W32_FAULTS=NoSuchCall
check W32_FAULTS '(did you mean IDirectDrawSurface::Lock?)' W32_FAULTS=CreateWindowExA,idirectdrawsurface::lock#2
check W32_FAULTS "no call named 'IDirectDrawSurface::AddRef'" W32_FAULTS=IDirectDrawSurface::AddRef
check W32_TIMEOUT W32_TIMEOUT=abc
check W32_TRACE_FILTER 'an empty one' W32_TRACE_FILTER='CreateWindowExA,,!Peek*'
check W32_HOST W32_HOST=vga
check W32_SCALE W32_SCALE=huge
check W32_FILTER W32_FILTER=cubic
check W32_FULLSCREEN W32_FULLSCREEN=always
check W32_ISA W32_ISA=mmx
check W32_TRACE "cannot write '/dev/full': No space left on device" W32_TRACE=/dev/full # opens, takes no byte
check W32_TRACE "cannot write '.'" W32_TRACE=.
check_script "line 2: unknown command 'jump'" 'frames 3\njump 4\n'
check_script "line 1: 'type' needs valid UTF-8 text, got 'a\\\\xc0\\\\xafb'" 'type a\xc0\xafb\n' # overlong '/'
check_script "'type' needs valid UTF-8" 'type \xe0\x80\xaf\n'                # overlong in three bytes
check_script "'type' needs valid UTF-8" 'type \xed\xa0\x80\n'                # a surrogate half
check_script "'type' needs valid UTF-8" 'type \xf4\x90\x80\x80\n'           # past U+10FFFF
check_script "'type' needs valid UTF-8" 'type \xe2\x82\n'                    # cut short
check_script "line 3: 'key Escape' comes after 'close' on line 2" 'frames 1\nclose\nkey Escape\n'
check_script "line 2: 'close' comes after 'close'" 'close\nclose\n'
{ printf 'frames 1\n'; head -c 1000000 /dev/zero | tr '\0' '\377'; printf '\n'; } > bad.script
check W32_SCRIPT "line 2: unknown command '\(\\\\xff\)\{80\}'\.\.\.$" W32_SCRIPT=bad.script # a megabyte of no text
printf 'key Alt+Hyper\n' > bad.script
check W32_SCRIPT "unknown key 'Hyper' in 'Alt+Hyper'; the keys are A..Z, 0..9, Return, .*Escape, .*PageDown, .*F1..F12, joined with '+'" \
  W32_SCRIPT=bad.script
printf 'wheel 0\n' > bad.script
check W32_SCRIPT "'wheel' needs the notches to turn, 1 to 100 away from the user or -1 to -100 toward" W32_SCRIPT=bad.script
check W32_SCRIPT "cannot read 'missing.script': No such file" W32_SCRIPT=missing.script
check W32_SCRIPT "'.' is not a regular file" W32_SCRIPT=.
mkfifo pipe.script
check W32_SCRIPT "'pipe.script' is not a regular file" W32_SCRIPT=pipe.script

# Key names are taken in any case.
with_bitmaps
run_skelvane $'frames 2\nkey f10\nkey ESCAPE\nkey alt+f4'
expect_status 0
grep -q '^PostQuitMessage(0)' trace.txt || fail "lower- and upper-case key names did not close the demo"

# Frames asked for while a dialog's modal loop holds the program: said at once, naming 'wait'.
run_skelvane $'frames 2\nkey F10\nkey Down\nkey Return\nframes 10'
expect_status 1
grep -q "^w32: script.txt: line 5: 'frames 10' cannot complete: a dialog box holds the program.* use 'wait MS'" stderr.txt \
  || fail "frames in a dialog box: $(cat stderr.txt)"

# W32_FAULTS=help lists the calls that can fail, and starts no program.
W32_FAULTS=help "$SKELVANE" > help.txt 2> stderr.txt < /dev/null || fail "W32_FAULTS=help: exit code $?"
[ ! -s stderr.txt ] || fail "W32_FAULTS=help wrote to standard error: $(cat stderr.txt)"
for name in CreateWindowExA IDirectDraw2::SetDisplayMode IDirectDrawSurface::Lock; do
  grep -qx "  $name" help.txt || fail "W32_FAULTS=help does not list $name"
done
if grep -qx '  IDirectDrawSurface::AddRef' help.txt; then fail "W32_FAULTS=help lists a call that cannot fail"; fi
echo "bad settings: ok"
