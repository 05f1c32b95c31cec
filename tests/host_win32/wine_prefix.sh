#!/bin/sh
# The wine prefix of the Windows host's tests, one per build tree:
#   wine_prefix.sh setup   makes it unless it is there already (about 10 s the first time)
#   wine_prefix.sh done    waits for the prefix's wine server to end, before the display goes
# WINEPREFIX, WINEARCH, WINEDEBUG, WINEDLLOVERRIDES, WINE and WINESERVER come from CTest.
set -eu
case "${1:-}" in
  setup)
    stamp="$WINEPREFIX/.vorlu-prefix"
    version="$("$WINE" --version 2>/dev/null || true) unmanaged"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ]; then exit 0; fi
    rm -rf "$WINEPREFIX"
    mkdir -p "$(dirname "$WINEPREFIX")"
    "$WINE" wineboot --init
    # Xvfb has no window manager: without this, wine waits 2 s for one at every window it hides.
    "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
    "$WINESERVER" -w
    echo "$version" > "$stamp"
    ;;
  done)
    "$WINESERVER" -w
    ;;
  *)
    echo "usage: wine_prefix.sh setup|done" >&2
    exit 2
    ;;
esac
