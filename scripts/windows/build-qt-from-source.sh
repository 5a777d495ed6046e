#!/usr/bin/env bash
# Builds the Windows Qt the tool needs from Debian's source package, for when
# the prepared archive (see scripts/windows/build.sh) is not at hand. Takes
# about an hour on two cores (configure 8 min, make 59 CPU-minutes, install
# 1.5 min), so it runs only when asked with BUILD_QT_FROM_SOURCE=1.
#
# QtKeychain, which reads the release share's password from the Windows
# credential store, has no source package here: after Qt, the Windows build
# still needs the archive's qtkeychain/ folder.
set -euo pipefail
prefix="$(realpath -m "${1:?usage: $0 PREFIX-FOLDER}")"

cat <<TEXT
The prepared Windows libraries were not given (MINGW_DEPS_ARCHIVE or the
first argument of scripts/windows/build.sh).
Building Qt 5.15 for MinGW-w64 from Debian's qtbase source takes about an
hour on two cores. QtKeychain cannot be built here: the Windows build needs
the archive for it in any case.
TEXT
if [ "${BUILD_QT_FROM_SOURCE:-}" != 1 ]; then
    echo "Set BUILD_QT_FROM_SOURCE=1 to build Qt into $prefix/qt5 all the same."
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if ! grep -rqs '^deb-src .*bookworm' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo "deb-src http://deb.debian.org/debian bookworm main" >/etc/apt/sources.list.d/qtbase-source.list
    apt-get update -q
fi
(cd "$work" && apt-get source -q qtbase-opensource-src)
source_dir="$(ls -d "$work"/qtbase-opensource-src-*/ | head -n 1)"
mkdir -p "$work/build" "$work/bin"
# Qt's mkspec calls the unsuffixed compilers; the posix-thread ones are meant.
for tool in gcc g++; do
    ln -s "$(command -v "x86_64-w64-mingw32-$tool-posix")" "$work/bin/x86_64-w64-mingw32-$tool"
done
export PATH="$work/bin:$PATH"
start=$SECONDS
(cd "$work/build" && "$source_dir/configure" -xplatform win32-g++ \
    -device-option CROSS_COMPILE=x86_64-w64-mingw32- \
    -prefix "$prefix/qt5" -opensource -confirm-license -release -shared -nomake examples -nomake tests \
    -no-opengl -no-dbus -no-icu -no-direct2d -no-feature-vulkan -qt-zlib -qt-pcre -qt-libpng \
    -qt-libjpeg -qt-freetype -qt-harfbuzz -no-feature-sql -no-feature-network \
    -no-feature-concurrent -no-feature-printer -no-feature-tabletevent)
make -C "$work/build" -j"$(nproc)"
make -C "$work/build" install
echo "Qt built into $prefix/qt5 in $(( (SECONDS - start) / 60 )) minutes."
echo "QtKeychain still has to come from the archive's qtkeychain/ folder."
