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

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display number of Xvfb's own choosing, so that parallel runs do not collide.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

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
