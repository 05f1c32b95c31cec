#!/bin/sh
# Runs a test inside a private D-Bus session with an unlocked gnome-keyring (Secret Service)
# under a temporary home, so the real credential store can be exercised without touching the
# user's keyring.
set -eu
if [ "${VORLU_IN_KEYRING:-}" != 1 ]; then
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT INT TERM
  mkdir -p "$tmp/home" "$tmp/run"
  chmod 700 "$tmp/run"
  HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" XDG_DATA_HOME="$tmp/home/.local/share" \
    XDG_CONFIG_HOME="$tmp/home/.config" XDG_CURRENT_DESKTOP=GNOME VORLU_IN_KEYRING=1 \
    dbus-run-session -- "$0" "$@"
  exit $?
fi
# The keyring daemon reads the unlock password from standard input and forks into the
# background; it ends with the session bus.
eval "$(printf 'test-password' | gnome-keyring-daemon --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL
set +e
VORLU_KEYRING_READY=1 "$@"
exit $?
