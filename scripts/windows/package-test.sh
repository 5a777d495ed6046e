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
#
# Before that it reads back what Explorer and Windows read of both programs:
# the version resource (the project's version), the icon (every size of
# app/icon's .ico) and the manifest (asInvoker, long paths; for the window
# also per-monitor DPI and the common controls), and checks that the zip
# holds the operator's guide and settings example and Qt's Chinese texts,
# that the console command reads that example as settings.ini without a
# line of its own, that each of its log files begins with the header a
# developer needs, and that a log that cannot be written gets its line.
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
# The guide's name is UTF-8 in the zip; unzip writes it so in a UTF-8 locale.
LC_ALL=C.UTF-8 unzip -q "$zip_path" -d "$scratch"
program="$(ls "$scratch"/*/starlingcraft_release_assistant.exe)"
echo "Unpacked $(basename "$zip_path"):"
(cd "$scratch" && find . -type f | sort | sed 's|^\./[^/]*/|  |')

failures=()
fail() {
    echo "FAIL: $*"
    failures+=("$*")
}

unpacked="$(dirname "$program")"
for file in settings.ini.example 使用说明.txt; do
    [ -s "$unpacked/$file" ] || fail "the zip holds no $file"
done
# Qt's texts in Chinese, where the window looks for them: a Qt message
# catalogue begins with its own magic number.
qm="$unpacked/translations/qtbase_zh_CN.qm"
if [ "$(head -c 16 "$qm" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = "3cb86418caef9c95cd211cbf60a1bddd" ]; then
    echo "Qt's Chinese texts: translations/qtbase_zh_CN.qm"
else
    fail "the zip holds no translations/qtbase_zh_CN.qm that Qt can load"
fi

# The version resource carries the project's version, the one in the zip's
# name: "1.0" as text and 1, 0, 0, 0 as numbers.
version="$(basename "$zip_path")"
version="${version#starlingcraft-release-assistant-}"
version="${version%-win64.zip}"
IFS=. read -r -a parts <<<"$version"
while [ ${#parts[@]} -lt 4 ]; do parts+=(0); done
numbers="${parts[0]}, ${parts[1]}, ${parts[2]}, ${parts[3]}"
check_resources() {
    local exe="$1" name
    name="$(basename "$1")"
    local resources
    resources="$(x86_64-w64-mingw32-windres -i "$exe" -O rc 2>/dev/null)" || { fail "$name: windres cannot read its resources"; return; }
    grep -qx " FILEVERSION $numbers" <<<"$resources" || fail "$name: FILEVERSION is not $numbers"
    grep -qx " PRODUCTVERSION $numbers" <<<"$resources" || fail "$name: PRODUCTVERSION is not $numbers"
    grep -qF "VALUE \"FileVersion\", \"$version\"" <<<"$resources" || fail "$name: FileVersion is not $version"
    grep -qF "VALUE \"ProductVersion\", \"$version\"" <<<"$resources" || fail "$name: ProductVersion is not $version"
    grep -qF "VALUE \"OriginalFilename\", \"$name\"" <<<"$resources" || fail "$name: OriginalFilename is not $name"
    for value in FileDescription ProductName LegalCopyright; do
        grep -qF "VALUE \"$value\"" <<<"$resources" || fail "$name: no $value"
    done

    wrestool -x --type=14 "$exe" >"$scratch/icon.ico" 2>/dev/null || true
    if [ "$(icotool -l "$scratch/icon.ico" 2>/dev/null)" != "$(icotool -l "$root/app/icon/starlingcraft-release-assistant.ico")" ]; then
        fail "$name: its icon is not app/icon/starlingcraft-release-assistant.ico"
    fi

    local manifest
    manifest="$(wrestool -x --raw --type=24 "$exe" 2>/dev/null)" || true
    grep -qF 'level="asInvoker" uiAccess="false"' <<<"$manifest" || fail "$name: manifest does not ask for asInvoker"
    grep -qF '<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>' \
        <<<"$manifest" || fail "$name: manifest does not state long-path awareness"
    if [ "$name" = starlingcraft_release_assistant.exe ]; then
        grep -qF '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>' \
            <<<"$manifest" || fail "$name: manifest does not state per-monitor DPI awareness"
        grep -qF '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>' \
            <<<"$manifest" || fail "$name: manifest does not state per-monitor DPI awareness for Windows 8.1"
        grep -qF 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
            <<<"$manifest" || fail "$name: manifest does not ask for the common controls 6"
    fi
    echo "Resources of $name: version $version, icon, manifest read back"
}
for exe in "$unpacked"/*.exe; do
    check_resources "$exe"
done

picture="$build_dir/package-test-window.xwd"
window_icon="$build_dir/package-test-window-icon.txt"
rm -f "$picture" "$window_icon"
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
    # What a window manager shows in the title bar and the task bar: the
    # icons wine hands on from the window's own (WM_SETICON), as numbers.
    xprop -id "$window" -f _NET_WM_ICON 32c ' = $0+' _NET_WM_ICON >"$window_icon" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    return 0
}
export program build_dir picture window_icon
status=0
# xvfb-run goes through sh, which drops exported bash functions.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "$(declare -f check_window); check_window" || status=$?

# The window's icons are the drawing's: every opaque pixel of the 16 and 32
# pixel images the window manager got equals the .ico's (kept as bitmaps
# there, bottom row first, BGRA; _NET_WM_ICON is width, height, ARGB...).
if [ "$status" -eq 0 ]; then
    if shown="$(python3 - "$window_icon" "$root/app/icon/starlingcraft-release-assistant.ico" <<'PYTHON'
import re, struct, sys
text = open(sys.argv[1]).read()
values = [int(v) for v in re.findall(r"\d+", text.split("=", 1)[1])] if "=" in text else []
shown, i = {}, 0
while i + 2 <= len(values):
    width, height = values[i], values[i + 1]
    shown[width] = values[i + 2:i + 2 + width * height]
    i += 2 + width * height
ico = open(sys.argv[2], "rb").read()
matching = []
for n in range(struct.unpack_from("<H", ico, 4)[0]):
    width, _, _, _, _, _, _, offset = struct.unpack_from("<BBBBHHII", ico, 6 + 16 * n)
    if width not in (16, 32) or width not in shown:
        continue
    rows = [ico[offset + 40 + r * width * 4:offset + 40 + (r + 1) * width * 4] for r in range(width)][::-1]
    drawn = [struct.unpack_from("<I", row, 4 * x)[0] for row in rows for x in range(width)]
    opaque = [(a, b) for a, b in zip(drawn, shown[width]) if a >> 24 == 255]
    if opaque and all(a & 0xffffff == b & 0xffffff for a, b in opaque):
        matching.append(str(width))
print(" and ".join(matching))
sys.exit(0 if len(matching) == 2 else 1)
PYTHON
)"; then
        echo "The window shows the icon in its title bar and task bar ($shown pixels)"
    else
        echo "The window's icon (_NET_WM_ICON) is not the drawing's; see $window_icon"
        status=1
    fi
fi
# The console command, when the zip has one, answers --version from the
# same folder: every library it loads is there too.
command="$(dirname "$program")/starlingcraft-release.exe"
if [ "$status" -eq 0 ] && [ -f "$command" ]; then
    if answer="$(cd "$(dirname "$command")" && timeout 60 wine "$command" --version 2>&1)"; then
        echo "The console command starts: $answer"
    else
        echo "The console command did not start from the zip: $answer"
        status=1
    fi
fi

# The settings example as an operator starts from it: copied to settings.ini
# in the working folder, unchanged. The command reads it and says nothing
# but the line that stops it: no line about a value, which a key or value
# the program does not take would add. Empty files stand for the two tools,
# whose check only looks for them.
settings_check() {
    local expected="$1"
    shift
    local work="$scratch/work" output code=0
    rm -rf "$work"
    mkdir -p "$work/tools"
    cp "$unpacked/settings.ini.example" "$work/settings.ini"
    touch "$work/tools/windeployqt.exe" "$work/tools/binarycreator.exe"
    (cd "$work" && timeout 60 wine "$command" "$@" >"$scratch/command-output.txt" 2>/dev/null) || code=$?
    output="$(tr -d '\r' <"$scratch/command-output.txt")"
    # 2: stopped before the work, as that line says.
    if [ "$output" = "$expected" ] && [ "$code" -eq 2 ]; then
        echo "With settings.ini.example, \"starlingcraft-release $*\" says only: $output"
    else
        fail "with settings.ini.example, \"starlingcraft-release $*\" said \"$output\" (exit $code), not \"$expected\" (exit 2)"
    fi
}
# The log file the run above left: its header says what made it and with
# what, before the run's own lines.
log_header_check() {
    local kind="$1" log
    log="$(ls "$scratch"/work/logs/*-"$kind".log 2>/dev/null | head -n 1)"
    if [ -z "$log" ]; then
        fail "no $kind log file in logs/"
        return
    fi
    local text
    text="$(tr -d '\r' <"$log")"
    local missing=""
    for start in "Starlingcraft发布助手 $version" "命令行：" "工作文件夹：" "设置文件：" "打包文件夹：" \
        "设置 publish/server = "; do
        grep -qF -- "$start" <<<"$text" || missing="$missing \"$start\""
    done
    if [ -n "$missing" ]; then
        fail "the $kind log's header lacks$missing"
    else
        echo "The $kind log begins with its header: $(head -n 1 <<<"$text")"
    fi
}
# A logs folder that cannot be made (a file of that name): the run goes on
# without its log and says so, once.
unwritable_log_check() {
    local work="$scratch/work" output
    rm -rf "$work"
    mkdir -p "$work/tools"
    cp "$unpacked/settings.ini.example" "$work/settings.ini"
    touch "$work/tools/windeployqt.exe" "$work/tools/binarycreator.exe" "$work/logs"
    (cd "$work" && timeout 60 wine "$command" package --qt tools --qtifw tools >"$scratch/command-output.txt" 2>/dev/null) || true
    output="$(tr -d '\r' <"$scratch/command-output.txt")"
    if [ "$(grep -c '^无法写入日志文件：' <<<"$output")" = 1 ] && [ "$(tail -n 1 <<<"$output")" = "请先选择Starlingcraft.exe" ]; then
        echo "A log that cannot be written gets one line: $(grep '^无法写入日志文件：' <<<"$output")"
    else
        fail "with logs/ unwritable the command said \"$output\", not one line about the log and then its own"
    fi
}
if [ -f "$command" ]; then
    settings_check "请先选择Starlingcraft.exe" package --qt tools --qtifw tools
    log_header_check package
    settings_check "未设置发布服务器，请在settings.ini中设置publish/server" upload
    log_header_check upload
    unwritable_log_check
else
    fail "the zip holds no starlingcraft-release.exe"
fi
[ ${#failures[@]} -eq 0 ] || status=1
WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null || true
if [ "$status" -ne 0 ]; then
    echo "Zip test failed"
    exit 1
fi
[ -f "$picture" ] && echo "Picture of the window: $picture"
echo "Zip test passed: the program starts from the unpacked zip alone."
