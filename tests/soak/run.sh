# The soak: one headless run of SOAK_SWITCHES (default 1,100) switches through the two
# dialogs, every fourth one a device change and the others display-mode changes that walk the
# whole mode list (every size and depth the device offers), with frames between them. The
# run must end with exit code 0 under W32_STRICT=1 and no leaked object, and the resident
# memory after the last switch must not exceed what it was after switch 100 by more than 5 %.
#
#   bash tests/soak/run.sh BUILD_DIR
#
# Memory is sampled at two screenshots taken after device changes, so the screen is the same
# desktop mode both times. Each screenshot's temporary file is a FIFO: the program's open of
# it waits for this script, which then stops the program, reads VmRSS from /proc and lets it
# go on. Not timed: the run takes as long as the machine needs.
set -euo pipefail

BUILD=$(readlink -f "${1:-build}")
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
SKELVANE=$BUILD/skelvane
SWITCHES=${SOAK_SWITCHES:-1100}
FIRST_SAMPLE=100
[ -x "$SKELVANE" ] || { echo "soak: no program at $SKELVANE" >&2; exit 2; }
# The samples must both follow a change to the same device: every fourth switch, alternating.
(( SWITCHES % 4 == 0 && (SWITCHES / 4) % 2 == (FIRST_SAMPLE / 4) % 2 && SWITCHES > FIRST_SAMPLE )) \
  || { echo "soak: SOAK_SWITCHES must be a multiple of 8 plus 4 above $FIRST_SAMPLE" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/skelvane-soak.XXXXXX")
PIDS=() # started here, ended at exit if still running
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2> /dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT
cd "$WORK"
cp "$SOURCE/assets/dx.bmp" "$SOURCE/assets/tarnovel.bmp" .

fail() {
  echo "soak: FAIL: $*" >&2
  [ -f stderr.txt ] && tail -n 20 stderr.txt >&2
  exit 1
}

# How many modes the mode chooser lists: its list box's LB_ADDSTRING calls.
printf '%s\n' 'key F10' 'key Down' 'key Down' 'key Return' 'key Return' 'close' > learn.txt
W32_HOST=headless W32_SCRIPT=learn.txt W32_TRACE=learn-trace.txt "$SKELVANE" 2> stderr.txt \
  || fail "the learning run ended with exit code $?"
MODES=$(grep -c '^SendMessageA(hwnd#[0-9]*,LB_ADDSTRING,' learn-trace.txt || true)
[ "$MODES" -gt 0 ] || fail "the mode chooser listed no mode"

# The script. A device change: open "Set Device", on every other one pick the other entry
# (the chooser preselects the second), OK. A mode change: open "Set Resolution", go to the
# list, to its first entry and down to the next mode of the walk, OK.
{
  mode=0
  for ((i = 1; i <= SWITCHES; i++)); do
    if (( i % 4 == 0 )); then
      printf '%s\n' 'key F10' 'key Down' 'key Return'
      if (( (i / 4) % 2 )); then printf '%s\n' 'key Tab' 'key Up'; fi
      printf '%s\n' 'key Return'
    else
      printf '%s\n' 'key F10' 'key Down' 'key Down' 'key Return' 'key Tab' 'key Home'
      for ((k = 0; k < mode; k++)); do echo 'key Down'; done
      printf '%s\n' 'key Return'
      mode=$(( (mode + 1) % MODES ))
    fi
    echo 'frames 2'
    if (( i == FIRST_SAMPLE || i == SWITCHES )); then echo "shot sample-$i.png"; fi
  done
  echo close
} > soak.txt

# sample NAME PID: waits for the program to open NAME.png.tmp, then writes its VmRSS (kB)
# to NAME.rss.
sample() {
  local name=$1 pid=$2
  exec 3< "$name.png.tmp"
  kill -STOP "$pid"
  awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" > "$name.rss"
  kill -CONT "$pid"
  cat <&3 > /dev/null
}

mkfifo trace.fifo "sample-$FIRST_SAMPLE.png.tmp" "sample-$SWITCHES.png.tmp"
# Only the calls that show a switch took are kept from the trace.
grep -E '^(DirectDrawCreate|IDirectDraw2::SetDisplayMode)\(.* = DD_OK' < trace.fifo > switches.txt &
PIDS+=("$!")
env W32_HOST=headless W32_SCRIPT=soak.txt W32_TRACE=trace.fifo W32_STRICT=1 W32_TIMEOUT=0 \
  "$SKELVANE" 2> stderr.txt &
PROGRAM=$!
PIDS+=("$PROGRAM")
sample "sample-$FIRST_SAMPLE" "$PROGRAM" &
PIDS+=("$!")
sample "sample-$SWITCHES" "$PROGRAM" &
PIDS+=("$!")

echo "soak: $SWITCHES switches over $MODES modes and two devices, $(wc -l < soak.txt) script lines"
set +e
wait "$PROGRAM"
STATUS=$?
set -e
wait "${PIDS[0]}" || true

[ "$STATUS" = 0 ] || fail "exit code $STATUS"
if grep -q '^w32: misuse:' stderr.txt; then fail "$(grep -m1 '^w32: misuse:' stderr.txt)"; fi
LEAKS=$(grep -c '^w32: leak:' stderr.txt || true)
[ "$LEAKS" = 0 ] || fail "$LEAKS leaked objects"
[ -s "sample-$FIRST_SAMPLE.rss" ] && [ -s "sample-$SWITCHES.rss" ] || fail "the memory samples were not taken"

DEVICES=$(grep -c '^DirectDrawCreate(' switches.txt || true)
MODE_SWITCHES=$(grep -c '^IDirectDraw2::SetDisplayMode(' switches.txt || true)
DEPTHS=$(sed -n 's/^IDirectDraw2::SetDisplayMode([^,]*,[0-9]*,[0-9]*,\([0-9]*\),.*/\1/p' switches.txt | sort -un | tr '\n' ' ')
# One device is made at start and one per device change; every other switch sets a mode.
(( DEVICES == 1 + SWITCHES / 4 )) || fail "$DEVICES devices made, expected $(( 1 + SWITCHES / 4 ))"
(( MODE_SWITCHES == SWITCHES - SWITCHES / 4 )) || fail "$MODE_SWITCHES modes set, expected $(( SWITCHES - SWITCHES / 4 ))"

FIRST=$(cat "sample-$FIRST_SAMPLE.rss")
LAST=$(cat "sample-$SWITCHES.rss")
GROWTH=$(awk -v a="$FIRST" -v b="$LAST" 'BEGIN { printf "%+.2f", (b - a) * 100 / a }')
echo "soak: $(( DEVICES - 1 )) device changes, $MODE_SWITCHES mode changes at depths $DEPTHS"
echo "soak: leaked objects: $LEAKS"
echo "soak: resident memory after switch $FIRST_SAMPLE: $FIRST kB, after switch $SWITCHES: $LAST kB ($GROWTH %)"
# Growth is what a leak shows as; memory the allocator gives back later only makes it smaller.
awk -v a="$FIRST" -v b="$LAST" 'BEGIN { exit !(b <= a * 1.05) }' \
  || fail "resident memory grew by $GROWTH % (more than 5 %)"
echo "soak: ok"
