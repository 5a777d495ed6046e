#!/usr/bin/env bash
# Builds the tool and renders its window offscreen to a PNG: docs/window.png,
# or the path given as the first argument. The CJK font comes with the
# dependencies, so the Chinese texts render.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
output="$(realpath -m "${1:-$root/docs/window.png}")"

"$root/scripts/build.sh"
QT_QPA_PLATFORM=offscreen "$build_dir/scripts/render_window" "$output"
echo "Window rendered to $output"
