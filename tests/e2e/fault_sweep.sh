# Every platform call of a scripted run fails once, one run per call and occurrence. Each
# run must show no sanitizer report and no misuse under W32_STRICT=1, exactly the message box
# the program's rules tie to that failure (the set-up's "!CreateSurface" boxes, the device
# chooser's "Unable to initialize directdraw") or none, and end with the window closed, exit
# code 0 and no leaked object. Some failures cannot end that way, and are held to what they
# do instead:
# - no window class or window: the program ends at once, or polls until W32_TIMEOUT;
# - a DC or GDI object that is not deleted: it leaks, with what it holds, and nothing else;
# - a call that presentation is built on (device, cooperative level, primary, back buffer,
#   clipper): the frames after it cannot be presented, so the run ends at W32_TIMEOUT, with
#   no frame presented after the failure.
#
# The run: start, "Set Device" and OK, frames, "Set Resolution", a mode and OK, frames, "Set
# Device" and OK, frames, close. The device chooser comes first so that a set-up failing at
# start is rebuilt before any frame is asked for, and such runs end normally. A "key
# Return" follows every step after which a box may be up: a box's modal loop runs the
# script, so the key answers it; with no box up the window swallows it.
#
# A first run in each desktop mode learns every call the program makes and how often.
# FAULT_SWEEP=full tries every occurrence of every call (make fault-sweep, under the sanitizer
# build, in four modes); the reduced sweep of make test tries each call's first occurrence and
# every occurrence tied to a message box. FAULT_SWEEP_DISPLAYS lists the desktop modes (default
# 800x600x32), FAULT_SWEEP_JOBS runs that many at once (default 2), all modes in one pool.
source "$(dirname "$0")/lib.sh" "$@"

MODE=${FAULT_SWEEP:-reduced}
JOBS=${FAULT_SWEEP_JOBS:-2}
DISPLAYS=${FAULT_SWEEP_DISPLAYS:-800x600x32}

SCRIPT=$'key Return
key F10
key Down
key Return
key Return
key Return
frames 10
key F10
key Down
key Down
key Return
key Down
key Return
key Return
frames 10
key F10
key Down
key Return
key Return
key Return
frames 10
close'

with_bitmaps
printf '%s\n' "$SCRIPT" > sweep-script.txt
: > runs.txt
for display in $DISPLAYS; do
  started=$(date +%s%N)
  run_skelvane "$SCRIPT" W32_STRICT=1 W32_DISPLAY="$display"
  elapsed_ms=$(( ($(date +%s%N) - started) / 1000000 ))
  expect_status 0
  expect_no_leak
  if grep -q '^MessageBoxA(' trace.txt; then fail "$display: the run without faults showed a message box"; fi
  cp trace.txt "learned-$display.txt"
  # A run that cannot present spins until the timeout: a few times the learning run, whole seconds.
  echo $(( 2 + 3 * elapsed_ms / 1000 )) > "timeout-$display.txt"

  # The boxes the rules tie to a failing call, as NAME#N|TEXT|CAPTION: a primary surface that
  # is not created (windowed, or the full-screen flip chain), and the three calls of the
  # device chooser's re-creation of the device, up to and including its cooperative level.
  unset seen
  declare -A seen
  in_chooser=0
  initializing=0
  while IFS= read -r line; do
    if [ "${line:0:1}" = "#" ]; then continue; fi
    name=${line%%(*}
    n=$(( ${seen[$name]:-0} + 1 ))
    seen[$name]=$n
    case $name in
      DirectDrawEnumerateA) in_chooser=1 ;;
      DialogBoxParamA) in_chooser=0 ;;
      DirectDrawCreate) initializing=1 ;;
    esac
    if [ "$name" = IDirectDraw2::CreateSurface ] && [[ $line =~ caps=(0x[0-9a-f]+) ]]; then
      caps=$(( BASH_REMATCH[1] ))
      if (( caps & 0x200 )); then
        if (( caps & 0x10 )); then text="!CreateSurface"; else text=$'!CreateSurface \xc3\xad Glugga'; fi
        echo "$name#$n|$text|CDDirectDrawHolderVilla"
      fi
    fi
    case $name in
      DirectDrawCreate | IDirectDraw::QueryInterface | IDirectDraw2::SetCooperativeLevel)
        if [ "$in_chooser" = 1 ] && [ "$initializing" = 1 ]; then echo "$name#$n|Unable to initialize directdraw|"; fi ;;
    esac
    if [ "$name" = IDirectDraw2::SetCooperativeLevel ]; then initializing=0; fi
  done < "learned-$display.txt" > "boxes-$display.txt"

  # The runs to make, as DISPLAY NAME#N.
  {
    grep -v '^#' "learned-$display.txt" | sed 's/(.*//' | sort | uniq -c | while read -r count name; do
      if [ "$MODE" = full ]; then
        for n in $(seq 1 "$count"); do echo "$name#$n"; done
      else
        echo "$name#1"
      fi
    done
    cut -d'|' -f1 "boxes-$display.txt"
  } | sort -u | sed "s/^/$display /" >> runs.txt
done
# Only the calls the platform can make fail; W32_FAULTS refuses the others.
W32_FAULTS=help "$SKELVANE" | sed -n 's/^  //p' > can_fail.txt
[ -s can_fail.txt ] || fail "W32_FAULTS=help lists no call"
awk 'NR == FNR { can[$0] = 1; next } { split($2, part, "#") } part[1] in can' can_fail.txt runs.txt > listed.txt
mv listed.txt runs.txt

# What a failure of each call may lead to instead of a normal end (see the top).
outcome_of() {
  case $1 in
    RegisterClassExA | CreateWindowExA) echo no-window ;;
    DeleteDC | DeleteObject) echo leaks-what-it-frees ;;
    DirectDrawCreate | IDirectDraw::QueryInterface | IDirectDraw2::SetCooperativeLevel | IDirectDraw2::CreateSurface \
      | IDirectDrawSurface::GetSurfaceDesc | IDirectDraw2::CreateClipper | IDirectDrawClipper::SetHWnd) echo may-stop-presenting ;;
    *) echo normal ;;
  esac
}

# The trace lines the checks read: the faulted call, message boxes, the quit, and every
# present that succeeded. A run that spins writes millions of lines, so only these are kept.
KEEP='\[fault\]|^MessageBoxA\(|^PostQuitMessage\(|^IDirectDrawSurface::Flip\(.*\) = DD_OK|^IDirectDrawSurface::Blt\([^,]*,NULL,[^,]*,NULL,0x1000000,NULL\) = DD_OK'

# Leak lines that an undeleted object explains: those naming a handle of the failed call, or
# a handle named by a leak line already explained (a DC names the bitmap it holds).
unexplained_leaks() {
  local fault_line=$1 leaks=$2 handles grown=1
  handles=$(grep -oE 'h[a-z]+#[0-9]+' <<< "$fault_line" | sort -u)
  while [ "$grown" = 1 ]; do
    grown=0
    local more
    more=$(grep -w -F -f <(printf '%s\n' $handles) <<< "$leaks" | grep -oE 'h[a-z]+#[0-9]+' | sort -u)
    if [ "$(printf '%s\n' $handles $more | sort -u | wc -l)" -gt "$(printf '%s\n' $handles | wc -l)" ]; then
      handles=$(printf '%s\n' $handles $more | sort -u)
      grown=1
    fi
  done
  grep -v -w -F -f <(printf '%s\n' $handles) <<< "$leaks" || true
}

# One faulted run in a folder of its own, in the desktop mode DISPLAY; prints "DISPLAY NAME#N
# ok", "DISPLAY NAME#N ok (how it ended)" or "DISPLAY NAME#N FAIL: why".
sweep_one() {
  local display=$1 fault=$2 name=${2%#*} dir status why="" outcome note=""
  outcome=$(outcome_of "$name")
  dir=run-$display-$(echo "$fault" | tr ':#' '__')
  mkdir -p "$dir"
  cp dx.bmp tarnovel.bmp "$dir"/
  cp sweep-script.txt "$dir"/script.txt
  cd "$dir"
  env W32_HOST=headless W32_SCRIPT=script.txt W32_TRACE=/dev/stdout W32_TIMEOUT="$(cat "../timeout-$display.txt")" \
    W32_STRICT=1 W32_DISPLAY="$display" W32_FAULTS="$fault" "$SKELVANE" 2> stderr.txt | grep -E "$KEEP" > trace.txt
  status=${PIPESTATUS[0]}
  local fault_line leaks expected shown others
  fault_line=$(grep -m1 '\[fault\]' trace.txt || true)
  leaks=$(grep '^w32: leak:' stderr.txt || true)
  [ -n "$fault_line" ] || why="the fault was not injected"
  if grep -q '^w32: misuse:' stderr.txt; then why="${why:+$why; }$(grep -m1 '^w32: misuse:' stderr.txt)"; fi
  if grep -qE 'AddressSanitizer|LeakSanitizer|runtime error:' stderr.txt; then why="${why:+$why; }a sanitizer report"; fi
  expected=$(awk -F'|' -v fault="$fault" '$1 == fault { print $2 "|" $3 }' "../boxes-$display.txt")
  shown=$(sed -n 's/^MessageBoxA([^,]*,"\([^"]*\)","\([^"]*\)",0x0) = .*/\1|\2/p' trace.txt)
  others=$(grep '^MessageBoxA(' trace.txt | grep -v ',0x0) = ' || true)
  if [ "$shown" != "$expected" ] || [ -n "$others" ]; then
    why="${why:+$why; }message boxes '${shown//$'\n'/, }${others:+, $others}', expected '$expected'"
  fi

  local closed=0
  if [ "$status" = 0 ] && grep -q '^PostQuitMessage(0)' trace.txt && [ -z "$leaks" ]; then closed=1; fi
  if [ "$closed" = 0 ]; then
    case $outcome in
      no-window)
        if [ "$status" = 1 ] || [ "$status" = 124 ]; then
          note="no window, exit code $status"
          [ -z "$leaks" ] || why="${why:+$why; }$(wc -l <<< "$leaks") leaked objects"
        else
          why="${why:+$why; }exit code $status without a window"
        fi ;;
      leaks-what-it-frees)
        local rest
        rest=$(unexplained_leaks "$fault_line" "$leaks")
        if [ -n "$rest" ]; then why="${why:+$why; }a leak the failed call does not explain: $(head -n 1 <<< "$rest")"; fi
        if { [ "$status" = 0 ] || [ "$status" = 3 ]; } && grep -q '^PostQuitMessage(0)' trace.txt; then
          note="$(wc -l <<< "$leaks") objects left undeleted"
        else
          why="${why:+$why; }exit code $status$(grep -q '^PostQuitMessage(0)' trace.txt || echo ', the window did not close')"
        fi ;;
      may-stop-presenting)
        if [ "$status" = 124 ] && ! sed -n '/\[fault\]/,$p' trace.txt | grep -q ' = DD_OK'; then
          note="presentation stopped, W32_TIMEOUT"
        else
          why="${why:+$why; }exit code $status: $(grep -v '^w32: leak:' stderr.txt | tail -n 1)"
          [ -z "$leaks" ] || why="$why; $(wc -l <<< "$leaks") leaked objects"
        fi ;;
      *)
        why="${why:+$why; }exit code $status: $(grep -v '^w32: leak:' stderr.txt | tail -n 1)"
        grep -q '^PostQuitMessage(0)' trace.txt || why="$why; the window did not close"
        [ -z "$leaks" ] || why="$why; $(wc -l <<< "$leaks") leaked objects" ;;
    esac
  fi
  cd ..
  if [ -z "$why" ]; then
    rm -rf "$dir"
    echo "$display $fault ok${note:+ ($note)}"
  else
    echo "$display $fault FAIL: $why"
  fi
}
export -f sweep_one outcome_of unexplained_leaks
export SKELVANE KEEP

xargs -P "$JOBS" -L 1 bash -c 'sweep_one "$@"' _ < runs.txt > results.txt

# The matrix per mode: calls down, the occurrences tried across; "!" marks a failed run, "~"
# a run that ended another way its failure allows. Long rows are cut after 24 occurrences.
for display in $DISPLAYS; do
  echo "fault sweep ($MODE, $display): $(grep -c "^$display " runs.txt) runs over $(grep "^$display " runs.txt | cut -d' ' -f2 | cut -d'#' -f1 | sort -u | wc -l) calls"
  grep "^$display " results.txt | cut -d' ' -f2- | sort -t'#' -k1,1 -k2,2n | awk '
    {
      split($1, part, "#"); name = part[1]
      cell = "#" part[2] ($2 == "ok" ? (NF > 2 ? "~" : "") : "!")
      if (name != last) { if (last != "") print line (cells > 24 ? " ... (" cells " in all)" : ""); line = sprintf("  %-40s", name); last = name; cells = 0 }
      if (++cells <= 24) line = line " " cell
    }
    END { if (last != "") print line (cells > 24 ? " ... (" cells " in all)" : "") }'
done
if grep -q ' ok (' results.txt; then
  echo "ended another way (~ above):"
  grep ' ok (' results.txt | sed 's/^/  /'
fi
if grep -q ' FAIL: ' results.txt; then
  echo "failed runs (! above):"
  grep ' FAIL: ' results.txt | sed 's/^/  /'
  fail "$(grep -c ' FAIL: ' results.txt) of $(wc -l < results.txt) faulted runs failed"
fi
echo "fault sweep: ok"
