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
# The task-bar button's progress (ITaskbarList3): compiled only; its test
# runs it under wine.
x86_64-w64-mingw32-g++ -std=c++17 -Wall -Wextra -Wpedantic -Werror -I"$root" \
    -c "$root/app/TaskbarProgressWindows.cpp" -o "$build_dir/mingw/taskbar_progress.o"
echo "Windows share connection, real-location look-up and task-bar progress: compiled with MinGW."
