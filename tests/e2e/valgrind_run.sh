# A short whole run under valgrind's memcheck: frames, the device chooser and OK, frames,
# the mode chooser and OK, frames, close, with no memory error and no lost block, and the
# run itself as clean as without valgrind (exit code 0 under W32_STRICT=1, no leaked object).
# Skipped (77) without valgrind, and for a sanitizer build, which valgrind cannot run.
source "$(dirname "$0")/lib.sh" "$@"

command -v valgrind > /dev/null || { echo "skipped: valgrind is not installed"; exit 77; }
if grep -qa '__asan_init' "$SKELVANE"; then
  echo "skipped: a sanitizer build does not run under valgrind"
  exit 77
fi

with_bitmaps
printf '%s\n' 'frames 5' 'key F10' 'key Down' 'key Return' 'key Return' 'frames 5' \
  'key F10' 'key Down' 'key Down' 'key Return' 'key Down' 'key Return' 'frames 5' 'shot a.png' 'close' > script.txt
set +e
env W32_HOST=headless W32_SCRIPT=script.txt W32_TIMEOUT=240 W32_STRICT=1 \
  valgrind --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,possible \
  --log-file=valgrind.txt "$SKELVANE" 2> stderr.txt
STATUS=$?
set -e
if [ "$STATUS" = 99 ] || ! grep -q 'ERROR SUMMARY: 0 errors' valgrind.txt; then
  echo "--- valgrind.txt" >&2
  grep -v '^==[0-9]*== *$' valgrind.txt | head -n 60 >&2
  fail "valgrind reported errors"
fi
expect_status 0
expect_no_leak
[ -s a.png ] || fail "no screenshot"
echo "valgrind run: ok ($(grep -o 'total heap usage: .*' valgrind.txt))"
