#!/usr/bin/env bash
# Installs what the Windows build, its tests under wine and its zip need on
# Debian, on top of scripts/install-deps.sh, skipping what is already there.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

"$root/scripts/install-deps.sh"

packages=(
    g++-mingw-w64-x86-64-posix
    wine wine64
    xz-utils unzip python3
    xvfb xauth x11-utils x11-apps
    # wrestool: the zip test reads the programs' icon, version and manifest.
    icoutils
    # Qt's own Chinese texts (qtbase_zh_CN.qm) for the zip, where the MinGW
    # Qt archive has no translations of its own; .qm files are the same on
    # every system. (scripts/install-deps.sh installs it too.)
    qttranslations5-l10n
)

"$root/scripts/install-packages.sh" "${packages[@]}"
