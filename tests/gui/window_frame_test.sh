#!/usr/bin/env bash
# The window under a real window manager (openbox on Xvfb), where the frame is added
# after the window is shown: its outer frame, title bar included, stands at 294, 131
# and measures 432 × 444. Leaves a screenshot of the screen at SCREENSHOT.
# Usage: window_frame_test.sh MSGEDIT SCREENSHOT. Exit 77 (skipped) without the tools.
set -euo pipefail
msgedit=$1
screenshot=$2

for tool in Xvfb openbox xwininfo xprop import; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

# shellcheck source=x_display.sh
source "$(dirname "$0")/x_display.sh"
start_display

XDG_CONFIG_HOME="$work" QT_QPA_PLATFORM=xcb "$msgedit" >"$work/msgedit.log" 2>&1 &
pids+=($!)

# The window's client area, and the frame that openbox gives it.
measure() {
  id=$(xwininfo -root -tree | awk '/\("msgedit" "msgedit"\)/ && $1 ~ /^0x/ { print $1; exit }')
  [ -n "$id" ] || return 1
  info=$(xwininfo -id "$id")
  x=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$info")
  w=$(awk '/Width:/ { print $2 }' <<<"$info")
  h=$(awk '/Height:/ { print $2 }' <<<"$info")
  extents=$(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ' ')
  [ -n "$extents" ] || return 1
  IFS=, read -r left right top bottom <<<"$extents"
  outer="$((x - left)),$((y - top)) $((w + left + right))x$((h + top + bottom))"
}

want="294,131 432x444"
outer="(no window)"
# Up to a minute: on a loaded machine the window and its frame come late.
for _ in $(seq 300); do
  if measure && [ "$outer" = "$want" ]; then break; fi
  sleep 0.2
done
# Settled: the same a moment later.
sleep 0.5
measure || true
mkdir -p "$(dirname "$screenshot")"
import -window root "$screenshot"

echo "outer frame: $outer (client ${w:-?}x${h:-?}, frame extents ${extents:-none}); screenshot: $screenshot"
if [ "$outer" != "$want" ]; then
  echo "expected outer frame $want"
  cat "$work/msgedit.log"
  exit 1
fi
