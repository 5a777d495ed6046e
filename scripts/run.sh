#!/usr/bin/env bash
# Builds the tool and starts it. Without a display it starts under a virtual
# one (xvfb-run), where it runs but cannot be seen.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"

"$root/scripts/build.sh"
app="$build_dir/starlingcraft_release_assistant"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$app"
fi
echo "No display found: starting under xvfb-run (a virtual display; the window is not visible)."
echo "Use scripts/render-window.sh for a picture of the window."
exec xvfb-run -a "$app"
