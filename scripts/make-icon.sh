#!/usr/bin/env bash
# Renders the program's icon from its drawing, app/icon/starlingcraft-release-
# assistant.svg, into the PNGs the window takes (app/icon/png/, through
# app/icon/icon.qrc) and the .ico the Windows resources take. Both are kept
# in the repository so that a build, an MSVC one on Windows included, needs
# no SVG renderer; run this after changing the drawing and commit the result.
#
# --check renders into a scratch folder and fails when what is committed
# differs from it: the test that keeps the two from drifting apart. The
# files are byte for byte what Debian 12's librsvg and icoutils make; a
# newer renderer may shade an edge differently, and then the files are
# rendered and committed again.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
icon_dir="$root/app/icon"
name=starlingcraft-release-assistant
# The sizes Windows asks of an icon (Explorer's views, the title bar and
# task bar at 100 % to 200 %); 256 is kept as PNG inside the .ico, as
# Windows expects, the smaller ones as bitmaps that every reader knows.
sizes=(16 20 24 32 40 48 64 128 256)

for tool in rsvg-convert icotool; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

render() {
    local out="$1"
    mkdir -p "$out/png"
    local bitmaps=()
    for size in "${sizes[@]}"; do
        rsvg-convert --width "$size" --height "$size" --format png \
            --output "$out/png/$size.png" "$icon_dir/$name.svg"
        [ "$size" -lt 256 ] && bitmaps+=("$out/png/$size.png")
    done
    icotool --create --output "$out/$name.ico" "${bitmaps[@]}" --raw="$out/png/256.png"
}

if [ "${1:-}" = --check ]; then
    scratch="$(mktemp -d)"
    trap 'rm -rf "$scratch"' EXIT
    render "$scratch"
    status=0
    for file in "$name.ico" $(for size in "${sizes[@]}"; do echo "png/$size.png"; done); do
        if ! cmp -s "$scratch/$file" "$icon_dir/$file"; then
            echo "app/icon/$file is not what scripts/make-icon.sh renders from $name.svg" >&2
            status=1
        fi
    done
    [ "$status" -eq 0 ] && echo "The icon files match their drawing."
    exit "$status"
fi

render "$icon_dir"
echo "Rendered $name.svg into app/icon/$name.ico and app/icon/png/."
