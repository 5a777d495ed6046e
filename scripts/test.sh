#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"

"$root/scripts/build.sh"
"$root/scripts/check-windows-connection.sh"
# The benchmark on tiny sizes, so that it keeps building and running; its
# numbers are not checked.
QT_QPA_PLATFORM=offscreen "$build_dir/bench/release_assistant_bench" --tiny
ctest --test-dir "$build_dir" --output-on-failure --timeout 600
