#!/usr/bin/env bash
# Compiles and links the Windows share connection with the MinGW
# cross-compiler, so that Windows-only code is checked on Linux too.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
mkdir -p "$build_dir/mingw"

x86_64-w64-mingw32-g++ -std=c++17 -Wall -Wextra -Wpedantic -Werror -I"$root" \
    "$root/publish/ShareConnectionWindows.cpp" "$root/publish/windows-check/share_connection_check.cpp" \
    -lmpr -o "$build_dir/mingw/share_connection_check.exe"
# The real-location look-up of the staging-folder guard: compiled only.
x86_64-w64-mingw32-g++ -std=c++17 -Wall -Wextra -Wpedantic -Werror -I"$root" \
    -c "$root/fsutil/RealLocationWindows.cpp" -o "$build_dir/mingw/real_location.o"
echo "Windows share connection and real-location look-up: compiled with MinGW."
