#!/usr/bin/env bash
# Tries the zip as an operator gets it: unpacks it into a scratch folder and
# starts the window's program from there under wine, on a virtual display,
# in a wine prefix of its own with nothing on the DLL search path but the
# program's folder and the system. Passes when the window comes up with its
# title (which needs every library and the Windows platform plug-in) and is
# still up after a while; then it is closed. A picture of the window is left
# in the build folder for a look at the tool-check lines. The console
# command, when there, must answer --version. The zip is the argument, or
# the newest one in dist/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build_dir="${WINDOWS_BUILD_DIR:-$root/build-windows}"
source "$root/scripts/windows/wine-env.sh"
zip_path="${1:-$(ls -t "$root"/dist/starlingcraft-release-assistant-*-win64.zip 2>/dev/null | head -n 1)}"
[ -f "$zip_path" ] || { echo "No zip to test (run scripts/windows/package.sh)" >&2; exit 1; }

export WINEPREFIX="$build_dir/wine-prefix-clean"
ensure_wine_prefix "$WINEPREFIX"
unset WINEPATH QT_QPA_PLATFORM QT_PLUGIN_PATH QT_QPA_PLATFORM_PLUGIN_PATH

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
unzip -q "$zip_path" -d "$scratch"
program="$(ls "$scratch"/*/starlingcraft_release_assistant.exe)"
echo "Unpacked $(basename "$zip_path"):"
(cd "$scratch" && find . -type f | sort | sed 's|^\./[^/]*/|  |')

picture="$build_dir/package-test-window.xwd"
rm -f "$picture"
# Runs inside the virtual display: starts the program from its folder (the
# working folder is where settings.ini would be), waits for its window,
# keeps watching that it stays up, takes its picture and ends it.
check_window() {
    local title="Starlingcraft发布助手 - 内部使用"
    cd "$(dirname "$program")"
    wine "$program" >"$build_dir/package-test-wine.txt" 2>&1 &
    local pid=$!
    local window=""
    for _ in $(seq 120); do
        window="$(xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" | awk '{ print $1 }' | head -n 1)" || true
        [ -n "$window" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 1
    done
    if [ -z "$window" ]; then
        echo "The window did not come up; wine said:"
        cat "$build_dir/package-test-wine.txt"
        kill "$pid" 2>/dev/null || true
        return 1
    fi
    echo "The window is up: \"$title\""
    sleep 5
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "The program ended by itself after its window came up"
        return 1
    fi
    xwd -silent -id "$window" -out "$picture" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    return 0
}
export program build_dir picture
status=0
# xvfb-run goes through sh, which drops exported bash functions.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "$(declare -f check_window); check_window" || status=$?
# The console command, when the zip has one, answers --version from the
# same folder: every library it loads is there too.
command="$(dirname "$program")/starlingcraft-release.exe"
if [ "$status" -eq 0 ] && [ -f "$command" ]; then
    if version="$(cd "$(dirname "$command")" && timeout 60 wine "$command" --version 2>&1)"; then
        echo "The console command starts: $version"
    else
        echo "The console command did not start from the zip: $version"
        status=1
    fi
fi
WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null || true
if [ "$status" -ne 0 ]; then
    echo "Zip test failed"
    exit 1
fi
[ -f "$picture" ] && echo "Picture of the window: $picture"
echo "Zip test passed: the program starts from the unpacked zip alone."
