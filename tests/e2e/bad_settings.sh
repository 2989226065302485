# A malformed setting ends the run before the program starts, with one line naming it.
source "$(dirname "$0")/lib.sh" "$@"

check() {
  local name=$1
  shift
  set +e
  env W32_HOST=headless "$@" "$SKELVANE" 2> stderr.txt < /dev/null
  STATUS=$?
  set -e
  [ "$STATUS" != 0 ] || fail "$name: exit code 0"
  [ "$(wc -l < stderr.txt)" = 1 ] || fail "$name: expected one line, got: $(cat stderr.txt)"
  grep -q "^w32: $name" stderr.txt || fail "$name: the message does not name the setting: $(cat stderr.txt)"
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
printf 'frames 3\njump 4\n' > bad.script
check W32_SCRIPT W32_SCRIPT=bad.script
printf 'key Alt+Hyper\n' > bad.script
check W32_SCRIPT W32_SCRIPT=bad.script
check W32_SCRIPT W32_SCRIPT=missing.script
echo "bad settings: ok"
