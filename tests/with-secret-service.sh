#!/usr/bin/env bash
# Runs a command inside a private D-Bus session that holds a private, unlocked
# GNOME keyring, so that tests of the Secret Service never read or write the
# keyring of whoever runs them. When no such session can be started the
# command still runs, told why in PRIVATE_SECRET_SERVICE_UNAVAILABLE, and its
# keyring tests skip with that reason.
set -euo pipefail

command_line=("$@")
run_without() {
    PRIVATE_SECRET_SERVICE_UNAVAILABLE="$1" exec "${command_line[@]}"
}

for tool in dbus-run-session dbus-send gnome-keyring-daemon; do
    command -v "$tool" >/dev/null || run_without "$tool is not installed (scripts/install-deps.sh installs it)"
done
dbus-run-session -- true 2>/dev/null || run_without "dbus-run-session cannot start a session bus"

# The keyring files land under a home of its own, removed afterwards.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home"
export XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/runtime"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# QtKeychain takes KWallet on a KDE desktop; only the Secret Service is wanted.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION KDE_SESSION_VERSION GNOME_KEYRING_CONTROL

# Unlocking with a fixed password creates the login keyring, the default
# collection for new entries. The daemon's parent returns before the daemon
# owns its bus name, and a request made in between would have D-Bus start a
# second daemon; so the session waits for the name. The daemon is ended by
# its process id when the command is done.
dbus-run-session -- bash -c '
    bus_query() {
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            "org.freedesktop.DBus.$1" string:org.freedesktop.secrets 2>/dev/null
    }
    daemon_pid=""
    if printf "test" | gnome-keyring-daemon --daemonize --unlock --components=secrets >/dev/null 2>&1; then
        for _ in $(seq 100); do
            if bus_query NameHasOwner | grep -q "boolean true"; then
                daemon_pid="$(bus_query GetConnectionUnixProcessID | awk "/uint32/ { print \$2 }")"
                break
            fi
            sleep 0.1
        done
    fi
    if [ -n "$daemon_pid" ]; then
        export PRIVATE_SECRET_SERVICE=1
    else
        export PRIVATE_SECRET_SERVICE_UNAVAILABLE="gnome-keyring-daemon did not take the Secret Service bus name"
    fi
    status=0
    "$@" || status=$?
    [ -z "$daemon_pid" ] || kill "$daemon_pid" 2>/dev/null || true
    exit "$status"' with-secret-service "$@"
