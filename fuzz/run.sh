#!/usr/bin/env bash
# Runs every fuzz target for a set time each, on a copy of its seed corpus.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
for target in "$build"/fuzz/*_fuzz; do
  name=$(basename "$target" _fuzz)
  seeds="$root/fuzz/corpus/$name"
  # A reader's seeds may sit under the first word of its name: bmp_reader reads corpus/bmp.
  [ -d "$seeds" ] || seeds="$root/fuzz/corpus/${name%%_*}"
  work="$build/fuzz/corpus-$name"
  mkdir -p "$work" "$build/fuzz/crashes-$name"
  [ -d "$seeds" ] && cp -n "$seeds"/* "$work"/ 2>/dev/null || true
  echo "== $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$build/fuzz/crashes-$name/" "$work" 2>"$build/fuzz/$name.log"; then
    echo "   FAILED: see $build/fuzz/$name.log and $build/fuzz/crashes-$name/"
    status=1
  fi
  grep -E '^stat::number_of_executed_units|^stat::average_exec_per_sec|^stat::new_units_added' \
    "$build/fuzz/$name.log" | sed 's/^/   /' || true
done
exit $status
