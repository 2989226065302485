# A malformed setting ends the run before the program starts, with one line naming it; the
# line is short and plain text whatever the input it quotes.
source "$(dirname "$0")/lib.sh" "$@"

check() {
  local name=$1
  shift
  set +e
  env W32_HOST=headless W32_TIMEOUT=10 "$@" "$SKELVANE" 2> stderr.txt < /dev/null
  STATUS=$?
  set -e
  [ "$STATUS" != 0 ] || fail "$name: exit code 0"
  [ "$(wc -l < stderr.txt)" = 1 ] || fail "$name: expected one line, got: $(cat stderr.txt)"
  grep -q "^w32: $name" stderr.txt || fail "$name: the message does not name the setting: $(cat stderr.txt)"
  [ "$(wc -c < stderr.txt)" -le 500 ] || fail "$name: the message is $(wc -c < stderr.txt) bytes long"
  if LC_ALL=C grep -q '[^ -~]' stderr.txt; then fail "$name: raw bytes in the message: $(cat -v stderr.txt)"; fi
}

# check_script NAME TEXT: the script TEXT (printf format) is refused at start.
check_script() {
  printf "$2" > bad.script
  check W32_SCRIPT W32_SCRIPT=bad.script
  grep -q "$1" stderr.txt || fail "W32_SCRIPT: $1 is not said: $(cat stderr.txt)"
}

check W32_DISPLAY W32_DISPLAY=800x600
check W32_DISPLAY W32_DISPLAY=800x600x15
check W32_FAULTS W32_FAULTS='CreateWindowExA#0'
check W32_FAULTS W32_FAULTS='Create Window'
check W32_TIMEOUT W32_TIMEOUT=abc
check W32_HOST W32_HOST=vga
check W32_SCALE W32_SCALE=huge
check W32_FILTER W32_FILTER=cubic
check W32_ISA W32_ISA=mmx
check W32_TRACE W32_TRACE=/dev/full # opens, but takes no byte
check W32_TRACE W32_TRACE=.
check_script "line 2: unknown command 'jump'" 'frames 3\njump 4\n'
check_script "unknown key 'Hyper'" 'key Alt+Hyper\n'
check_script "line 1: 'type' needs valid UTF-8 text, got 'a\\\\xc0\\\\xafb'" 'type a\xc0\xafb\n' # overlong '/'
check_script "'type' needs valid UTF-8" 'type \xe0\x80\xaf\n'                # overlong in three bytes
check_script "'type' needs valid UTF-8" 'type \xed\xa0\x80\n'                # a surrogate half
check_script "'type' needs valid UTF-8" 'type \xf4\x90\x80\x80\n'           # past U+10FFFF
check_script "'type' needs valid UTF-8" 'type \xe2\x82\n'                    # cut short
check_script "line 3: 'key Escape' comes after 'close' on line 2" 'frames 1\nclose\nkey Escape\n'
check_script "line 2: 'close' comes after 'close'" 'close\nclose\n'
{ printf 'frames 1\n'; head -c 1000000 /dev/zero | tr '\0' '\377'; printf '\n'; } > bad.script
check W32_SCRIPT W32_SCRIPT=bad.script # a megabyte of one byte that is no text
check W32_SCRIPT W32_SCRIPT=missing.script
check W32_SCRIPT W32_SCRIPT=.
mkfifo pipe.script
check W32_SCRIPT W32_SCRIPT=pipe.script
grep -q "'pipe.script' is not a regular file" stderr.txt || fail "a pipe as W32_SCRIPT is not refused as such: $(cat stderr.txt)"
echo "bad settings: ok"
