#!/bin/bash
# build.sh NATIVE_BUILD WEB_BUILD JOBS [TARGET...]: builds the site into WEB_BUILD/site with
# Debian's emscripten, using the resource compiler and glyph renderer of the native build in
# NATIVE_BUILD; with TARGETs, only those (build/w32cc --host=web asks for the platform's
# libraries). Exits 77 when emscripten is not installed.
set -euo pipefail
native=$(readlink -f "$1")
web=$2
jobs=${3:-6}
shift $(( $# < 3 ? $# : 3 ))
targets=()
for target in "$@"; do targets+=(--target "$target"); done
source=$(cd "$(dirname "$0")/../../.." && pwd)
command -v emcmake >/dev/null || { echo "build.sh: emscripten is not installed" >&2; exit 77; }
# Debian keeps the acorn module emscripten's optimiser needs where node does not look.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
if [ ! -f "$web/CMakeCache.txt" ]; then
  emcmake cmake -S "$source" -B "$web" -DCMAKE_BUILD_TYPE=Release -DSKELVANE_HOST_TOOLS="$native" >/dev/null
elif [ ${#targets[@]} -gt 0 ]; then
  # Building "all" checks the build files first; a single target is not known until then.
  cmake "$web" >/dev/null
fi
cmake --build "$native" --target skelvane-rc skelvane-glyphs -j"$jobs" >/dev/null
cmake --build "$web" -j"$jobs" "${targets[@]}"
