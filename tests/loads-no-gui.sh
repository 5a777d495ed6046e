#!/usr/bin/env bash
# Fails when the program given depends on Qt Gui or Qt Widgets. Linux
# programs are checked with ldd, which also follows the libraries they load;
# Windows programs with objdump ($OBJDUMP, the cross toolchain's one), which
# lists the DLLs they import.
set -euo pipefail
program="${1:?usage: loads-no-gui.sh <program>}"
objdump="${OBJDUMP:-objdump}"

if [ ! -f "$program" ]; then
    echo "no such program: $program" >&2
    exit 1
fi

if [ "$(head -c 4 "$program" | od -An -tx1 | tr -d ' ')" = "7f454c46" ]; then
    libraries="$(ldd "$program")"
else
    libraries="$("$objdump" -p "$program" | grep 'DLL Name')"
fi

# A listing without Qt Core means the listing itself went wrong, and an empty
# one would pass for a clean program.
if ! grep -q 'Qt5Core' <<<"$libraries"; then
    echo "$program: no Qt Core among its libraries; cannot judge:" >&2
    echo "$libraries" >&2
    exit 1
fi
if grep -E 'Qt5(Gui|Widgets)' <<<"$libraries"; then
    echo "$program depends on Qt Gui or Qt Widgets" >&2
    exit 1
fi
echo "$program: no Qt Gui, no Qt Widgets"
