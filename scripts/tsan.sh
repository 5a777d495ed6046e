#!/usr/bin/env bash
# Builds the tests with ThreadSanitizer into build-tsan/ (or $TSAN_BUILD_DIR)
# and runs the named test programs there (by default those that run jobs
# with workers, tools at once and a store that answers later); "all" builds
# and runs every one. Not part of scripts/test.sh: the build is a third one
# of the whole tree, and its reports need reading, not counting.
#
# Debian's Qt 5 is not built with ThreadSanitizer, and its locks (QMutex,
# QReadWriteLock, QWaitCondition, QSemaphore) take the kernel's futex
# directly, so the checker sees neither Qt's own accesses nor the order Qt's
# locks put between threads. Three things make up for it:
# - ignore_noninstrumented_modules=1: accesses made inside Qt's libraries
#   are not checked, only ours; the thread starts, joins and pthread locks
#   Qt makes through the C library are still seen.
# - our own locks are the standard library's (LineQueue, ProgressQueue),
#   which the checker sees;
# - scripts/sanitizers/threads.supp names what remains: our accesses whose
#   order only Qt's invisible locks give (a queued call's arguments, the end
#   of a worker thread reported through QThread::finished), each with why.
# A report left over after all that is a race of ours until shown otherwise.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TSAN_BUILD_DIR:-$root/build-tsan}"

tests=("$@")
if [ ${#tests[@]} -eq 0 ]; then
    tests=(tst_jobprogress tst_toolsteps tst_payloadarchives tst_credentials)
fi

source "$root/scripts/sanitizers/build.sh"
if [ "${tests[*]}" = all ]; then
    build_with_sanitizers "$build_dir" thread all
    selection=()
else
    build_with_sanitizers "$build_dir" thread "${tests[@]}"
    selection=(-R "^($(IFS='|'; echo "${tests[*]}"))\$")
fi

reports="$build_dir/thread-reports"
rm -rf "$reports"
mkdir -p "$reports"
export TSAN_OPTIONS="log_path=$reports/tsan:ignore_noninstrumented_modules=1:second_deadlock_stack=1:history_size=4:suppressions=$root/scripts/sanitizers/threads.supp"

status=0
ctest --test-dir "$build_dir" --output-on-failure --timeout 1800 "${selection[@]}" || status=1
no_reports_in "$reports" "ThreadSanitizer reports (one file per process):" || status=1
exit "$status"
