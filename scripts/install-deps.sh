#!/usr/bin/env bash
# Installs what building, running and testing the tool needs on Debian,
# skipping what is already there.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
    build-essential cmake ninja-build git
    # Rebuilds after a small change, and clones of the same tree side by
    # side, reuse what was compiled before.
    ccache
    # The runtimes of the sanitizer builds (scripts/sanitize.sh, scripts/tsan.sh).
    libasan8 libubsan1 libtsan2
    qtbase5-dev qtbase5-dev-tools libqt5xml5 qtkeychain-qt5-dev
    # Qt's own texts in Chinese, which the window loads (是/否).
    qttranslations5-l10n
    # SHA-256 with the processor's SHA instructions, for the release record
    # and the upload's checks; the benchmark measures it against openssl's.
    libssl-dev openssl
    xvfb xauth fonts-noto-cjk
    g++-mingw-w64-x86-64
    dbus dbus-x11 gnome-keyring libsecret-tools
    e2fsprogs
    # The program's icon is drawn as SVG and packed into app/icon/*.ico and
    # PNGs by scripts/make-icon.sh; a test renders it again to check them.
    librsvg2-bin icoutils
    # The installer framework's Linux build that the integration test and the
    # installer benchmark run, unpacked from ../shared/qtifw.
    xz-utils
    libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6xml6 libqt6qml6
    libqt6concurrent6 libqt6core5compat6 libqt6uitools6 libqt6dbus6 libqt6opengl6 libqt6openglwidgets6
    # bsdtar: the archive reader a run proves its repository with, reading
    # back what the installer framework compressed.
    libarchive-tools
)

"$root/scripts/install-packages.sh" "${packages[@]}"

# Permission cases run as a user who is not root, since root reads and
# removes whatever it likes; the tests act as this one.
if [ "$(id -u)" = 0 ] && ! getent passwd starlingcraft-tester >/dev/null; then
    useradd --system --no-create-home --shell /usr/sbin/nologin starlingcraft-tester
fi
