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
# The keyring daemon reads the unlock password from standard input. It runs in the foreground
# so that it can be stopped here; the test starts once it owns the Secret Service name.
printf 'test-password' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
daemon=$!
tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ]; then
    echo "with_keyring: the Secret Service did not start" >&2
    kill "$daemon" 2>/dev/null || true
    exit 1
  fi
  sleep 0.05
done
set +e
VORLU_KEYRING_READY=1 "$@"
status=$?
kill "$daemon" 2>/dev/null
wait "$daemon" 2>/dev/null
exit $status
