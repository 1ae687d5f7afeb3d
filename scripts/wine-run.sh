#!/usr/bin/env bash
# Runs a Windows program under wine in the build's own prefix, made on first use:
# no display, no wine messages, no Mono or Gecko installer. ctest uses this as the
# Windows build's emulator; MSG_WINEPREFIX names the prefix (default: build/windows/wine).
# `--keep-server` starts the prefix's wine server to stay up (until `--stop-server`, or
# ten idle minutes), so that a test never meets one that is shutting down as the test
# before it ended.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export WINEPREFIX="${MSG_WINEPREFIX:-$root/build/windows/wine}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe="
# File names and arguments pass between Linux and Windows as UTF-8.
export LC_ALL=C.UTF-8
# MSG_WINE_DISPLAY gives a program an X display (the window check); none otherwise.
unset DISPLAY WAYLAND_DISPLAY
if [ -n "${MSG_WINE_DISPLAY:-}" ]; then export DISPLAY=$MSG_WINE_DISPLAY; fi
# Wine hands the host's QT_… variables to a Windows program only under the name
# WINEQT_…: the Qt tests' QT_QPA_PLATFORM and the like reach msgedit.exe that way.
while IFS='=' read -r name _; do
  case "$name" in QT_*) export "WINE$name=${!name}" ;; esac
done < <(env)
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # One process makes the prefix; tests started meanwhile wait for it.
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1
    wineserver -w
  fi
  flock -u 9
fi
case "${1:-}" in
  --keep-server)
    wineserver -p600 >/dev/null 2>&1
    # Wine starts its services with the first program, and they live as long as the
    # server: started here, they hold no test's output open.
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
    exit 0
    ;;
  --stop-server) wineserver -k >/dev/null 2>&1 || true; exit 0 ;;
esac
exec wine "$@"
