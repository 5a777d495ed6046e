#!/usr/bin/env bash
# Compiles the Qt-free Windows files with the MinGW cross-compiler, so that
# Windows-only code is checked on Linux too, and links the share connection
# with a small program of its own.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
mkdir -p "$build_dir/mingw"

# As the project's Windows build takes <windows.h>.
compile() {
    x86_64-w64-mingw32-g++ -std=c++17 -Wall -Wextra -Wpedantic -Werror -DNOMINMAX -DWIN32_LEAN_AND_MEAN \
        -I"$root" "$@"
}

compile "$root/publish/ShareConnectionWindows.cpp" "$root/publish/windows-check/share_connection_check.cpp" \
    -lmpr -o "$build_dir/mingw/share_connection_check.exe"
# The real-location look-up of the staging-folder guard: compiled only.
compile -c "$root/fsutil/RealLocationWindows.cpp" -o "$build_dir/mingw/real_location.o"
# The task-bar button's progress (ITaskbarList3): compiled only; its test
# runs it under wine.
compile -c "$root/app/TaskbarProgressWindows.cpp" -o "$build_dir/mingw/taskbar_progress.o"
# The system's words for an error: compiled only.
compile -c "$root/tools/SystemErrorTextWindows.cpp" -o "$build_dir/mingw/system_error_text.o"
# The system's archive reader: compiled only.
compile -c "$root/settings/SystemArchiveReaderWindows.cpp" -o "$build_dir/mingw/system_archive_reader.o"
echo "Windows share connection, real-location look-up, task-bar progress, error texts and archive reader: compiled with MinGW."
