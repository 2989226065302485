#!/usr/bin/env bash
# run.sh NATIVE_BUILD TARGET [ARGUMENTS...]: builds TARGET of the browser build (the test
# programs of cmake/wasm_tests.cmake) into NATIVE_BUILD/web-tests and runs it under node.
# A folder of its own keeps it clear of the site's build, which another test may be running.
# Exits 77 where emscripten or node is missing.
set -euo pipefail
build=$(readlink -f "$1")
target=$2
shift 2
source=$(cd "$(dirname "$0")/../.." && pwd)
web=$build/web-tests
log=$build/web-tests-build.txt
set +e
bash "$source/platform/host/web/build.sh" "$build" "$web" 6 "$target" > "$log" 2>&1
built=$?
set -e
[ "$built" = 77 ] && { echo "skipped: emscripten is not installed"; exit 77; }
[ "$built" = 0 ] || { tail -n 30 "$log" >&2; echo "run.sh: $target did not build" >&2; exit 1; }
command -v node > /dev/null || { echo "skipped: node is not installed"; exit 77; }
# node's own fetch cannot read the .wasm beside the .js; its file system can.
exec node --no-experimental-fetch "$web/$target.js" "$@"
