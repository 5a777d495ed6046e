#!/usr/bin/env bash
# Makes dist/starlingcraft-release-assistant-<version>-win64.zip from the
# Windows build (scripts/windows/build.sh first): the window's program, the
# console command when the build has one, the Qt, QtKeychain and MinGW
# runtime libraries they load, the Windows platform plug-in and the Windows
# style plug-in, Qt's own Chinese texts (translations/qtbase_zh_CN.qm, so
# that the window's questions say 是/否), and for the operator the settings example and the guide
# (docs/settings.ini.example, docs/使用说明.md as 使用说明.txt). Nothing
# else: no tests, no debug files, no other plug-ins.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build_dir="${WINDOWS_BUILD_DIR:-$root/build-windows}"
dist_dir="${DIST_DIR:-$root/dist}"
source "$root/scripts/windows/wine-env.sh"
deps_dir="$build_dir/deps"

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")"
[ -n "$version" ] || { echo "No Windows build in $build_dir (run scripts/windows/build.sh)" >&2; exit 1; }
name="starlingcraft-release-assistant-$version-win64"

programs=("$build_dir/starlingcraft_release_assistant.exe")
if [ -f "$build_dir/starlingcraft-release.exe" ]; then
    programs+=("$build_dir/starlingcraft-release.exe")
fi
plugins=("$deps_dir/qt5/plugins/platforms/qwindows.dll" "$deps_dir/qt5/plugins/styles/qwindowsvistastyle.dll")
library_dirs=("$deps_dir/qt5/bin" "$deps_dir/qtkeychain/bin" "${mingw_runtime_dirs[@]}")

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/$name/platforms" "$stage/$name/styles" "$stage/$name/translations"
cp "${programs[@]}" "$stage/$name/"
cp "${plugins[0]}" "$stage/$name/platforms/"
cp "${plugins[1]}" "$stage/$name/styles/"

# Qt's texts of the same Qt version: the MinGW archive's where it has them,
# Debian's (qttranslations5-l10n, the same 5.15) otherwise. qtbase_zh_CN.qm
# is all the window needs; it loads no other module's texts.
translation=""
for candidate in "$deps_dir/qt5/translations/qtbase_zh_CN.qm" /usr/share/qt5/translations/qtbase_zh_CN.qm; do
    if [ -f "$candidate" ]; then
        translation="$candidate"
        break
    fi
done
[ -n "$translation" ] || { echo "No qtbase_zh_CN.qm (install qttranslations5-l10n)" >&2; exit 1; }
cp "$translation" "$stage/$name/translations/"

# The libraries come from what the programs and plug-ins import, followed
# through the libraries themselves; the system's own DLLs are not in these
# folders and stay out.
imports_of() {
    x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'
}
pending=("${programs[@]}" "${plugins[@]}")
declare -A seen=()
while [ ${#pending[@]} -gt 0 ]; do
    file="${pending[0]}"
    pending=("${pending[@]:1}")
    while read -r dll; do
        key="${dll,,}"
        [ -z "${seen[$key]:-}" ] || continue
        seen[$key]=1
        for dir in "${library_dirs[@]}"; do
            if [ -f "$dir/$dll" ]; then
                cp "$dir/$dll" "$stage/$name/"
                pending+=("$dir/$dll")
                break
            fi
        done
    done < <(imports_of "$file")
done

# The MinGW runtime ships with its debug sections (libstdc++ alone is 23 MB).
find "$stage/$name" -name '*.exe' -o -name '*.dll' | xargs x86_64-w64-mingw32-strip --strip-unneeded

# The operator's texts with Windows line ends and a byte order mark: Notepad
# before Windows 10 shows a file without them on one line, in the system's
# code page. The program reads settings.ini either way.
for_notepad() {
    printf '\xef\xbb\xbf'
    sed 's/$/\r/' "$1"
}
for_notepad "$root/docs/settings.ini.example" >"$stage/$name/settings.ini.example"
for_notepad "$root/docs/使用说明.md" >"$stage/$name/使用说明.txt"

mkdir -p "$dist_dir"
zip_path="$dist_dir/$name.zip"
rm -f "$zip_path"
# Not zip(1): it stores the guide's Chinese name without saying it is UTF-8,
# and Explorer then shows it in the system's code page. Python's zipfile
# marks such names (flag bit 11), which Explorer, 7-Zip and unzip read.
python3 - "$stage" "$name" "$zip_path" <<'PYTHON'
import os, sys, zipfile
stage, name, zip_path = sys.argv[1:]
with zipfile.ZipFile(zip_path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
    for folder, subfolders, files in os.walk(os.path.join(stage, name)):
        subfolders.sort()
        for file in sorted(files):
            path = os.path.join(folder, file)
            archive.write(path, os.path.relpath(path, stage))
PYTHON
echo "$zip_path"
