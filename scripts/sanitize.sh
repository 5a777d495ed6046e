#!/usr/bin/env bash
# Builds the Linux tests once more with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ (or $ASAN_BUILD_DIR) and runs
# the named test programs there; "all" builds and runs every one. Without
# names it runs those that have been run clean under the sanitizers so far:
# the jobs with their workers, the upload with its credential store, and the
# console command with its interrupt. Any report fails the run: one from a
# test, and one from a program a test starts (the command, the stand-in
# tools), whose own exit status the test may well expect to be a failure.
# Reports go to files for that reason, and are shown at the end.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${ASAN_BUILD_DIR:-$root/build-asan}"
start=$SECONDS

tests=("$@")
if [ ${#tests[@]} -eq 0 ]; then
    tests=(tst_jobprogress tst_credentials tst_upload tst_releasecommand)
fi

source "$root/scripts/sanitizers/build.sh"
if [ "${tests[*]}" = all ]; then
    build_with_sanitizers "$build_dir" address,undefined all
    selection=()
else
    build_with_sanitizers "$build_dir" address,undefined "${tests[@]}" starlingcraft-release
    # With the command's check, which comes with those programs, and the
    # keyring run of the credential test when that is among them.
    runs=("${tests[@]}" starlingcraft-release_loads_no_gui)
    [[ " ${tests[*]} " == *" tst_credentials "* ]] && runs+=(tst_credentials_secret_service)
    selection=(-R "^($(IFS='|'; echo "${runs[*]}"))\$")
fi
echo "Sanitizer build: $((SECONDS - start)) s"

reports="$build_dir/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
suppressions="$root/scripts/sanitizers"
# Returning from a function a thread still points into is the fault an
# interrupt at the command's end would make, so that check is on too.
export ASAN_OPTIONS="log_path=$reports/asan:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:detect_leaks=1"
export LSAN_OPTIONS="suppressions=$suppressions/leaks.supp:print_suppressions=0"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1:suppressions=$suppressions/undefined.supp"

status=0
run_start=$SECONDS
ctest --test-dir "$build_dir" --output-on-failure "${selection[@]}" || status=1
echo "Sanitizer tests: $((SECONDS - run_start)) s"
no_reports_in "$reports" "Sanitizer reports:" || status=1
echo "Sanitizer build and tests: $((SECONDS - start)) s"
exit "$status"
