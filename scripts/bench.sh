#!/usr/bin/env bash
# Builds everything and runs the full benchmark: the tool's own work against
# the system's tools, one table of medians and ratios. Takes a few minutes.
# The trees are made under $TMPDIR (default /tmp); TMPDIR=/dev/shm measures
# the code without the disk's waits. Extra arguments go to the benchmark
# (--tiny, --only files|console|streaming|installers|archives|responsiveness|hashing,
# --qtifw <archive>).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"

"$root/scripts/build.sh"
QT_QPA_PLATFORM=offscreen "$build_dir/bench/release_assistant_bench" "$@"
