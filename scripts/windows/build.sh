#!/usr/bin/env bash
# Cross-builds the Windows program, its tests and its helpers with MinGW-w64
# into build-windows/ (or $WINDOWS_BUILD_DIR).
#
# The Windows builds of Qt and QtKeychain come from a prepared archive, given
# as the first argument or in $MINGW_DEPS_ARCHIVE (made with the configure
# line in its BUILD-INFO.txt). It is unpacked once into the build folder's
# deps/ and reused while the archive stays the same. Without the archive, Qt
# is built here from Debian's source package: about an hour on two cores.
# QtKeychain's source cannot be had that way, and the tool keeps the release
# share's password in the Windows credential store through QtKeychain, so
# the from-source path stops after Qt and says that it needs the archive.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build_dir="${WINDOWS_BUILD_DIR:-$root/build-windows}"
archive="${1:-${MINGW_DEPS_ARCHIVE:-}}"
deps_dir="$build_dir/deps"

"$root/scripts/windows/install-deps.sh"
source "$root/scripts/compiler-cache.sh"
mkdir -p "$build_dir"

unpack_archive() {
    local stamp="$deps_dir/.unpacked-from"
    local identity
    identity="$(realpath "$archive") $(stat -c '%s %Y' "$archive")"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$identity" ]; then
        return
    fi
    echo "Unpacking $(basename "$archive") into $deps_dir"
    rm -rf "$deps_dir"
    mkdir -p "$deps_dir"
    # The archive holds one top folder with qt5/ and qtkeychain/ in it.
    tar -xJf "$archive" -C "$deps_dir" --strip-components=1
    echo "$identity" >"$stamp"
}

if [ -n "$archive" ]; then
    [ -f "$archive" ] || { echo "No such archive: $archive" >&2; exit 1; }
    unpack_archive
elif [ ! -f "$deps_dir/.unpacked-from" ]; then
    "$root/scripts/windows/build-qt-from-source.sh" "$deps_dir"
    exit 1
fi

# The benchmark measures the tool against POSIX tools and process times
# (cp, rm, getrusage); it is not built for Windows.
cmake -S "$root" -B "$build_dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_PREFIX_PATH="$deps_dir/qt5;$deps_dir/qtkeychain" \
    -DCMAKE_BUILD_TYPE=Release \
    -DRELEASE_ASSISTANT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"
