#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"

"$root/scripts/build.sh"
"$root/scripts/check-windows-connection.sh"
ctest --test-dir "$build_dir" --output-on-failure --timeout 600
QT_QPA_PLATFORM=offscreen "$build_dir/bench/release_assistant_bench" --tiny
