#!/usr/bin/env bash
# Runs every test program of the Windows build under wine, one after the
# other, offscreen. Wine does not hand QtTest's standard output back, so each
# program writes its log to a file that is printed afterwards. A program
# that fails runs once more (see below); exits non-zero when any program
# fails twice. Build first with scripts/windows/build.sh; names of
# test programs (tst_form ...) as arguments run only those.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build_dir="${WINDOWS_BUILD_DIR:-$root/build-windows}"
source "$root/scripts/windows/wine-env.sh"

export WINEPREFIX="$build_dir/wine-prefix"
ensure_wine_prefix "$WINEPREFIX" QT_QPA_PLATFORM=offscreen
# Tests reach local folders as shares through this machine's administrative
# share of drive C:, as they would on Windows; wine finds UNC paths here.
mkdir -p "$WINEPREFIX/dosdevices/unc/localhost"
ln -sfn ../../c: "$WINEPREFIX/dosdevices/unc/localhost/c\$"
# The tests stand in for robocopy through the search path, which Windows
# only searches after its own folder: the tests' prefix has no robocopy.
rm -f "$WINEPREFIX/drive_c/windows/system32/robocopy.exe"
deps_dir="$build_dir/deps"
WINEPATH="$deps_dir/qt5/bin;$deps_dir/qtkeychain/bin"
for dir in "${mingw_runtime_dirs[@]}"; do WINEPATH+=";$dir"; done
export WINEPATH

# One wine server for all the programs instead of one each; it goes when
# this script does.
wineserver -p 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT

if [ $# -gt 0 ]; then
    programs=()
    for name in "$@"; do programs+=("$build_dir/tests/$name.exe"); done
else
    programs=("$build_dir"/tests/tst_*.exe)
fi

log_dir="$build_dir/test-logs"
mkdir -p "$log_dir"
failed=()
passed_again=()
# The command's tests start a whole run, and wine starts each of its
# processes slowly: the largest program needs several minutes, one of its
# functions more than QtTest's own five.
export QTEST_FUNCTION_TIMEOUT=900000
run_program() {
    rm -f "$log"
    status=0
    timeout 900 wine "$program" -o "$log,txt" >"$log_dir/$name.wine.txt" 2>&1 || status=$?
}

for program in "${programs[@]}"; do
    name="$(basename "$program" .exe)"
    log="$log_dir/$name.txt"
    run_program
    # Wine itself now and then stalls, fails to start a program or one of
    # the processes a test starts: a program that hangs (ended at the
    # limit), writes no log or fails runs once more. What went wrong the
    # first time is shown and kept, the summary names it, and a second
    # failure counts.
    if [ "$status" -ne 0 ] || [ ! -f "$log" ]; then
        if [ "$status" -eq 124 ]; then
            echo "$name hung under wine; its log so far:"
            [ -f "$log" ] && tail -n 5 "$log"
        elif [ ! -f "$log" ]; then
            echo "$name wrote no log; what wine printed:"
            cat "$log_dir/$name.wine.txt"
        else
            echo "$name failed under wine (exit $status):"
            grep -A 3 '^FAIL!' "$log" || tail -n 5 "$log"
        fi
        [ -f "$log" ] && mv "$log" "$log_dir/$name.first-run.txt"
        echo "Running $name once more."
        run_program
        if [ "$status" -eq 0 ] && [ -f "$log" ]; then
            passed_again+=("$name")
        fi
    fi
    if [ -f "$log" ]; then
        cat "$log"
    else
        echo "$name: no log written"
        cat "$log_dir/$name.wine.txt"
    fi
    if [ "$status" -ne 0 ] || [ ! -f "$log" ]; then
        failed+=("$name (exit $status)")
    fi
done

# Programs meant to run without a desktop must import neither Qt Gui nor Qt
# Widgets on Windows either; the check reads their import tables.
if [ $# -eq 0 ]; then
    ctest --test-dir "$build_dir" -R '_loads_no_gui$' --output-on-failure || failed+=("programs without a desktop")
fi

echo
if [ ${#passed_again[@]} -gt 0 ]; then
    echo "Failed under wine, then passed when run once more: ${passed_again[*]} (first logs: $log_dir/*.first-run.txt)"
fi
if [ ${#failed[@]} -gt 0 ]; then
    echo "Windows tests failed: ${failed[*]}"
    exit 1
fi
echo "Under wine, all ${#programs[@]} test programs passed."
