#!/usr/bin/env bash
# Builds everything and runs every test: the Linux build, its tests once
# more under the sanitizers, then the Windows build with its tests under wine
# and its zip. Prints how long the whole took.
set -euo pipefail
whole_start=$SECONDS
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"

"$root/scripts/build.sh"
"$root/scripts/check-windows-connection.sh"
# The benchmark on tiny sizes, so that it keeps building and running; its
# numbers are not checked.
QT_QPA_PLATFORM=offscreen "$build_dir/bench/release_assistant_bench" --tiny
failed=()
ctest --test-dir "$build_dir" --output-on-failure --timeout 600 || failed+=("Linux tests")

# The Linux tests once more, built with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/: a report from any test or any
# program it starts fails the run. SKIP_SANITIZERS=1 leaves it out.
if [ "${SKIP_SANITIZERS:-}" = 1 ]; then
    echo "Sanitizer build and tests skipped (SKIP_SANITIZERS=1)."
else
    "$root/scripts/sanitize.sh" all || failed+=("Linux tests under the sanitizers")
fi

# The Windows program: cross-built with the prepared Windows libraries (the
# shared folder beside the checkout has them), its tests run under wine, its
# zip unpacked and started under wine. SKIP_WINDOWS=1 leaves it out.
if [ "${SKIP_WINDOWS:-}" = 1 ]; then
    echo "Windows build, tests and zip skipped (SKIP_WINDOWS=1)."
else
    archive="${MINGW_DEPS_ARCHIVE:-$root/../shared/mingw/mingw-deps-qt5.15.8-qtkeychain0.13.2.tar.xz}"
    windows_start=$SECONDS
    if "$root/scripts/windows/build.sh" "$archive"; then
        "$root/scripts/windows/test.sh" || failed+=("Windows tests under wine")
        if "$root/scripts/windows/package.sh"; then
            "$root/scripts/windows/package-test.sh" || failed+=("Windows zip")
        else
            failed+=("Windows zip")
        fi
    else
        failed+=("Windows build")
    fi
    echo "Windows part: $((SECONDS - windows_start)) s"
fi

echo "Whole test run: $((SECONDS - whole_start)) s"
if [ ${#failed[@]} -gt 0 ]; then
    echo "Failed: ${failed[*]}"
    exit 1
fi
