#!/usr/bin/env bash
# Compiles the Qt-free Windows files with the MinGW cross-compiler, so that
# Windows-only code is checked on Linux too, and links the share connection
# with a small program of its own.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
mkdir -p "$build_dir/mingw"

# As the project's Windows build takes <windows.h>, with the posix-thread
# compiler it uses (std::mutex and std::thread need it).
compile() {
    x86_64-w64-mingw32-g++-posix -std=c++17 -Wall -Wextra -Wpedantic -Werror -DNOMINMAX -DWIN32_LEAN_AND_MEAN \
        -I"$root" "$@"
}

compile "$root/publish/ShareConnectionWindows.cpp" "$root/publish/ShareName.cpp" \
    "$root/tools/SystemErrorTextWindows.cpp" "$root/tools/NetworkErrorNames.cpp" \
    "$root/publish/windows-check/share_connection_check.cpp" \
    -lmpr -o "$build_dir/mingw/share_connection_check.exe"
# SHA-1 and SHA-256 through CNG, linked with bcrypt as the Windows build links it.
compile "$root/fsutil/ShaWindows.cpp" "$root/fsutil/windows-check/sha_check.cpp" \
    -lbcrypt -o "$build_dir/mingw/sha_check.exe"
# The rest is compiled only; their tests run them under wine.
compile_only() {
    local source="$1"
    compile -c "$root/$source" -o "$build_dir/mingw/$(basename "$source" .cpp).o"
}
# The real-location look-up and file identity of the staging-folder guard.
compile_only fsutil/RealLocationWindows.cpp
# The long-path form every Windows file call of the tool takes.
compile_only fsutil/LongPathWindows.cpp
compile_only fsutil/LongPathPrefix.cpp
# The read-only mark, the file copy, the flush before a file is put in place.
compile_only fsutil/FileAttributesWindows.cpp
compile_only fsutil/FileDurabilityWindows.cpp
compile_only fsutil/WindowsFileCopy.cpp
# The tools' job object and creation flags.
compile_only tools/ProcessTreeWindows.cpp
# Whether a process, or a killed run's tool, is still alive: for the
# staging lock and the share's upload lease.
compile_only tools/ProcessLivenessWindows.cpp
# The system's archive reader.
compile_only settings/SystemArchiveReaderWindows.cpp
# The console's Ctrl+C and close.
compile_only command/ConsoleInterruptWindows.cpp
# The task-bar button's progress (ITaskbarList3).
compile_only app/TaskbarProgressWindows.cpp
echo "Windows share connection, SHA-1 and SHA-256, error texts, real location, long paths, file marks, file copy, flush to storage, job object, tool liveness, archive reader, console interrupts and task-bar progress: compiled with MinGW."
