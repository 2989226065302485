# SIGINT, SIGTERM and SIGHUP end a run as the close button does: the program closes its window
# and shuts down as for a scripted 'close', the trace is whole, no temporary is left and the
# exit code is 128 + the signal. A second signal ends the run at once, and so does W32_TIMEOUT,
# with the trace still whole. Under a virtual X server the window's recording keeps its last
# line too.
source "$(dirname "$0")/lib.sh" "$@"
with_bitmaps

# A program still running at the end is stopped at once: a signal is what it is tested with.
STOP_SIGNAL=KILL

# start_program SCRIPT [VAR=VALUE...]: the program in the background, running SCRIPT, whose
# first picture a.png tells that it is running; no 'close' ends it.
start_program() {
  local script=$1
  shift
  rm -f a.png trace.txt
  printf '%s\n' "$script" > script.txt
  env W32_HOST=headless W32_SCRIPT=script.txt W32_TRACE=trace.txt W32_TIMEOUT=60 W32_STRICT=1 "$@" \
    "$SKELVANE" 2> stderr.txt &
  PROGRAM=$!
  until [ -s a.png ]; do
    kill -0 "$PROGRAM" 2> /dev/null || fail "the program ended before its first picture"
    sleep 0.05
  done
}

end_program() {
  set +e
  wait "$PROGRAM"
  STATUS=$?
  set -e
  PROGRAM=
}

expect_whole_trace() {
  [ "$(tail -c 1 trace.txt | od -An -c | tr -d ' ')" = '\n' ] || fail "$1: the trace ends in the middle of a line"
  [ -z "$(find . -name '*.tmp')" ] || fail "$1: a temporary was left: $(find . -name '*.tmp')"
}

# The close as the script asks for it, to compare with: from the WM_CLOSE on, the trace of a
# signalled run must be the same.
run_skelvane $'frames 2\nshot a.png\nclose'
expect_status 0
closing() { lines_from "$(first_line 'TranslateMessage({hwnd#1,WM_CLOSE,' "$1")" "$1"; }
closing trace.txt > closing-expected.txt

for signal in INT TERM HUP; do
  number=$(kill -l "$signal")
  start_program $'frames 2\nshot a.png'
  kill "-$signal" "$PROGRAM"
  end_program
  expect_status $((128 + number))
  expect_no_leak
  expect_whole_trace "SIG$signal"
  closing trace.txt > closing.txt
  diff closing-expected.txt closing.txt > /dev/null \
    || fail "SIG$signal: the program did not close as for the close button: $(diff closing-expected.txt closing.txt | head)"
  [ ! -s stderr.txt ] || fail "SIG$signal: said on standard error: $(cat stderr.txt)"
done

# Two signals at once: the second ends the run before the first is answered. Stopped, the
# program takes both the moment it goes on.
start_program $'frames 2\nshot a.png'
kill -STOP "$PROGRAM"
kill -INT "$PROGRAM"
kill -TERM "$PROGRAM"
kill -CONT "$PROGRAM"
end_program
[ "$STATUS" = 130 ] || [ "$STATUS" = 143 ] || fail "two signals: exit code $STATUS"
grep -qx 'w32: a second signal: stopping at once' stderr.txt || fail "two signals: not said: $(cat stderr.txt)"
expect_whole_trace "two signals"

# The timeout's end writes out the trace too, the last 64 KiB included.
start_program $'frames 2\nshot a.png' W32_TIMEOUT=1
end_program
expect_status 124
expect_whole_trace "W32_TIMEOUT"
grep -q '^IDirectDrawSurface::Blt(' trace.txt || fail "W32_TIMEOUT: the trace lost the frames"

# The window host's recording is written at the end, which a signal must still reach.
if command -v Xvfb > /dev/null && command -v xdotool > /dev/null; then
  if start_xvfb 1280x1024x24; then
    start_program $'frames 2\nshot a.png' W32_HOST=sdl W32_RECORD=record.txt
    WINDOW=
    until [ -n "$WINDOW" ]; do
      kill -0 "$PROGRAM" 2> /dev/null || fail "the window host ended before its window showed"
      WINDOW=$(xdotool search --name '^Skelvane$' 2> /dev/null | head -n 1) || true
      sleep 0.1
    done
    xdotool windowfocus --sync "$WINDOW"
    xdotool type --window "$WINDOW" ab
    # Print Screen is taken in its turn after the keys, so once it is saved they were recorded.
    xdotool key --window "$WINDOW" Print
    until grep -q '^w32: saved the screen to' stderr.txt; do
      kill -0 "$PROGRAM" 2> /dev/null || fail "the window host ended before Print Screen was taken"
      sleep 0.1
    done
    kill -INT "$PROGRAM"
    end_program
    expect_status 130
    grep -qx 'type ab' record.txt && grep -q '^shot skelvane-' record.txt \
      || fail "the recording lost its last lines: $(cat record.txt)"
  else
    echo "note: no virtual X server; the window's recording was not tried"
  fi
fi
echo "signals: ok"
