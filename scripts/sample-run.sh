#!/usr/bin/env bash
# Builds the tool and runs one whole packaging run on a sample release made
# on the spot: stand-ins for windeployqt.exe, robocopy, repogen and
# binarycreator.exe, the real window offscreen. Prints the log console, the
# output tree and the payload tree; exits non-zero unless the run ended with
# its success line. Extra arguments go to the program (--keep keeps the
# sample folder for a look around).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"

"$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
exec "$build_dir/tests/sample_run" "$@"
