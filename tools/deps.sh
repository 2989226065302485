#!/usr/bin/env bash
# Usage: tools/deps.sh run|test|arm64|web
# Installs with apt-get what the target needs and is missing, and says nothing when all of it
# is there. `run` is what building and starting the demo takes; `test` adds the test, bench,
# sanitizer and fuzz tools; `arm64` what building the pixel kernels' tests for 64-bit Arm and
# running them under qemu takes; `web` the browser build's compiler and the browser its test
# drives. Where apt-get is missing it names the packages and stops, so a
# person on another system knows what to install with their own package manager.
set -euo pipefail

# Debian package, and how to tell it is there without dpkg (a command, a pkg-config module,
# a font family or a file).
run_packages=(
  "cmake              cmd:cmake"
  "make               cmd:make"
  "g++                cmd:g++"
  "pkg-config         cmd:pkg-config"
  "libsdl2-dev        pc:sdl2"
  "libfreetype-dev    pc:freetype2"
  "libfontconfig1-dev pc:fontconfig"
  "fonts-dejavu-core  font:DejaVu Sans"
  "libpng-dev         pc:libpng"
  "libhwy-dev         pc:libhwy"
)
test_packages=(
  "clang              cmd:clang"
  "libgtest-dev       pc:gtest"
  "libgmock-dev       pc:gmock"
  "libbenchmark-dev   pc:benchmark"
  "libpixman-1-dev    pc:pixman-1"
  "xvfb               cmd:Xvfb"
  "xdotool            cmd:xdotool"
  "openbox            cmd:openbox" # a window manager: make bench minimises and unfocuses the demo
  "x11-utils          cmd:xmessage" # and gives the focus to another window
  "imagemagick        cmd:convert"
  "valgrind           cmd:valgrind"
  "libclang-rt-14-dev cmd:clang" # elsewhere the sanitizer runtime comes with clang
)

arm64_packages=(
  "cmake                     cmd:cmake"
  "make                      cmd:make"
  "pkg-config                cmd:pkg-config"
  "crossbuild-essential-arm64 cmd:aarch64-linux-gnu-g++"
  "qemu-user                 cmd:qemu-aarch64"
  "googletest                file:/usr/src/googletest/CMakeLists.txt"
  "libhwy-dev                file:/usr/include/hwy/highway.h"
)
web_packages=(
  "emscripten         cmd:emcc"
  "chromium           cmd:chromium"
)

case "${1:-}" in
  run) wanted=("${run_packages[@]}") ;;
  test) wanted=("${run_packages[@]}" "${test_packages[@]}") ;;
  arm64) wanted=("${arm64_packages[@]}") ;;
  web) wanted=("${web_packages[@]}") ;;
  *) echo "usage: $0 run|test|arm64|web" >&2; exit 2 ;;
esac

present() { # PACKAGE PROBE
  if command -v dpkg-query > /dev/null; then
    dpkg-query -W -f='${Status}' "$1" 2> /dev/null | grep -q 'install ok installed'
    return
  fi
  local kind=${2%%:*} what=${2#*:}
  case $kind in
    cmd) command -v "$what" > /dev/null ;;
    pc) command -v pkg-config > /dev/null && pkg-config --exists "$what" ;;
    font) command -v fc-list > /dev/null && [ -n "$(fc-list "$what")" ] ;;
    file) [ -e "$what" ] ;;
  esac
}

missing=()
for row in "${wanted[@]}"; do
  read -r package probe <<< "$row"
  present "$package" "$probe" || missing+=("$package")
done
[ ${#missing[@]} = 0 ] && exit 0

if ! command -v apt-get > /dev/null; then
  {
    echo "This machine has no apt-get, so nothing was installed. Install the equivalents of"
    echo "these Debian packages with your own package manager, then run 'make $1' again:"
    printf '    %s\n' "${missing[@]}"
  } >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
sudo=
if [ "$(id -u)" != 0 ]; then
  command -v sudo > /dev/null || { echo "Installing needs root or sudo: run as root, or install: ${missing[*]}" >&2; exit 1; }
  sudo=sudo
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" > /dev/null
