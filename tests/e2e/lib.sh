# Helpers of the scripted whole-program runs. Each e2e script is called by CTest as
#   bash tests/e2e/NAME.sh <path to build/skelvane> <source dir>
# and runs the program headless in a fresh folder of its own.
set -euo pipefail

SKELVANE=$(readlink -f "$1")
SOURCE=$(readlink -f "$2")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/skelvane-e2e.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

fail() {
  echo "FAIL: $*" >&2
  for f in stderr.txt; do [ -f "$f" ] && { echo "--- $f" >&2; tail -n 30 "$f" >&2; }; done
  exit 1
}

with_bitmaps() {
  cp "$SOURCE/assets/dx.bmp" "$SOURCE/assets/tarnovel.bmp" .
}

# run_skelvane SCRIPT_TEXT [VAR=VALUE...]: runs headless with the script, the trace in
# trace.txt and standard error in stderr.txt; the exit code is in $STATUS.
run_skelvane() {
  local script=$1
  shift
  printf '%s\n' "$script" > script.txt
  set +e
  env W32_HOST=headless W32_SCRIPT=script.txt W32_TRACE=trace.txt W32_TIMEOUT=60 "$@" \
    "$SKELVANE" 2> stderr.txt
  STATUS=$?
  set -e
}

expect_status() {
  [ "$STATUS" = "$1" ] || fail "exit code $STATUS, expected $1"
}

expect_no_leak() {
  if grep -q '^w32: leak:' stderr.txt; then fail "leaks reported"; fi
}

png_size() {
  identify -format '%w %h' "$1"
}

# pixel HEX of the PNG at x,y as RRGGBB
pixel() {
  convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | tail -n 1 | grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1 | tr -d '#' | tr 'a-f' 'A-F'
}

count_lines() {
  grep -c -- "$1" "$2" || true
}
