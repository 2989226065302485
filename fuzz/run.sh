#!/usr/bin/env bash
# Runs fuzz targets for a set time each, on a copy of their seed corpora, FUZZ_JOBS at once
# (default 4), and prints one line per target: executions a second, coverage (libFuzzer's
# cov and ft), corpus size.
#   fuzz/run.sh [BUILD [SECONDS [TARGET...]]]   (default: build-fuzz, 60 s, every target)
# Finds land in BUILD/fuzz/crashes-TARGET/; keep each as a regression case in
# fuzz/corpus/TARGET/ with its fix, or in fuzz/open/TARGET/ until then.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
shift $(( $# < 2 ? $# : 2 ))
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${FUZZ_JOBS:-4}

# Inputs each target must be able to reach: whole files of the format it reads, or the
# sizes at which its bugs live (nesting thousands deep), never libFuzzer's default 4 KB.
options_of() {
  case $1 in
    bmp_reader | load_image) echo "-max_len=400000" ;; # bitmaps of a few hundred KB
    rc) echo "-max_len=65536 -len_control=0" ;;         # scripts nested tens of thousands deep
    templates | dialogs) echo "-max_len=16384" ;;       # a dialog of a few hundred controls
    script | recorder) echo "-max_len=8192" ;;
    script_run) echo "-max_len=8192 -len_control=0" ;;  # slow runs: long scripts from the start
    ddraw) echo "-max_len=16384" ;;                     # 64 calls, a palette of 256 entries among them
    png) echo "-max_len=65536" ;;                       # a picture up to 128x128 at 32 bits
    *) echo "-max_len=4096" ;;
  esac
}

# Seed folders: fuzz/corpus/NAME and the corpora of targets that read the same format; the
# BMP readers also start from the program's own bitmaps, files of a few hundred KB.
seeds_of() {
  case $1 in
    bmp_reader) echo "$root/fuzz/corpus/bmp $root/assets" ;;
    load_image) echo "$root/fuzz/corpus/load_image $root/fuzz/corpus/bmp $root/assets" ;;
    dialogs) echo "$root/fuzz/corpus/dialogs $root/fuzz/corpus/templates" ;;
    *) echo "$root/fuzz/corpus/$1" ;;
  esac
}

run_one() {
  local target=$1 name
  name=$(basename "$target" _fuzz)
  local work="$build/fuzz/corpus-$name" log="$build/fuzz/$name.log" seeds
  mkdir -p "$work" "$build/fuzz/crashes-$name"
  for seeds in $(seeds_of "$name"); do
    [ -d "$seeds" ] && cp -n "$seeds"/* "$work"/ 2>/dev/null || true
  done
  local status=ok
  # shellcheck disable=SC2046
  if ! "$target" $(options_of "$name") -max_total_time="$seconds" -print_final_stats=1 -timeout=30 \
      -artifact_prefix="$build/fuzz/crashes-$name/" "$work" 2>"$log"; then
    status="FAILED: see $log and $build/fuzz/crashes-$name/"
  fi
  local execs cov
  execs=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1)
  printf '%-12s %6s exec/s  %-22s corpus %5s files  %s\n' "$name" "${execs:-?}" "${cov:-cov ?}" \
    "$(find "$work" -type f | wc -l)" "$status"
}
export -f run_one options_of seeds_of
export build seconds root

targets=()
if [ $# -gt 0 ]; then
  for name in "$@"; do targets+=("$build/fuzz/${name}_fuzz"); done
else
  targets=("$build"/fuzz/*_fuzz)
fi
echo "fuzzing ${#targets[@]} targets for ${seconds}s each, $jobs at once"
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} | tee "$build/fuzz/summary.txt"
! grep -q FAILED "$build/fuzz/summary.txt"
