#!/usr/bin/env bash
# msgedit.exe under wine on a real X display (Xvfb with openbox), beside the Linux
# msgedit on the same display: each opens a copy of the same compressed sample given
# on its command line, and the keyboard does 解压 (and confirms its box), shows
# message 1, types at the end of its memo, 保存修改 and 写入Msg. The written file, its
# .bak and the .old that 解压 leaves must be byte-identical between the two; the
# window's outer frame must be 432 × 444. Leaves a screenshot of msgedit.exe at
# SCREENSHOT, and one of the Linux window beside it (…-linux.png).
# Usage: msgedit_exe_window_test.sh MSGEDIT_EXE LINUX_BUILD WINEPATH SCREENSHOT.
# Exit 77 (skipped) without the tools or the Linux build.
set -euo pipefail
# The windows' titles are Chinese: a window started in the C locale names itself in
# Latin-1 (WM_NAME as STRING), which no search for its title matches.
export LC_ALL=C.UTF-8
exe=$1
linux_build=$2
winepath=$3
screenshot=$4
root="$(cd "$(dirname "$0")/../.." && pwd)"

for tool in Xvfb openbox xdotool xwininfo xprop import cmp; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
linux_msgedit="$linux_build/src/msgedit/msgedit"
make_sample="$linux_build/tools/make_sample"
for file in "$linux_msgedit" "$make_sample"; do
  [ -x "$file" ] || { echo "skipped: $file is not built (cmake --build --preset release)"; exit 77; }
done

# shellcheck source=x_display.sh
source "$(dirname "$0")/x_display.sh"
start_display
display=$DISPLAY

# The window of the program started last, once it is shown and framed.
window_id() {
  local id
  for _ in $(seq 600); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1 || true)
    if [ -n "$id" ] && xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | grep -q ' = '; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Waits until $2 windows whose titles match $1 are shown: a box (titled with the
# program's name) or none, the window titled as written.
wait_for_windows() {
  local count
  for _ in $(seq 600); do
    count=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l || true)
    [ "$count" -eq "$2" ] && return 0
    sleep 0.1
  done
  echo "expected $2 windows titled '$1', found $count"
  return 1
}

outer_frame() {
  local info x y w h extents left right top bottom
  info=$(xwininfo -id "$1")
  x=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$info")
  w=$(awk '/Width:/ { print $2 }' <<<"$info")
  h=$(awk '/Height:/ { print $2 }' <<<"$info")
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ' ')
  IFS=, read -r left right top bottom <<<"$extents"
  echo "$((w + left + right))x$((h + top + bottom)) (client ${w}x${h}, frame extents $extents)"
}

# The steps, the same keys for both programs. $1 names the run, the rest start it.
run_steps() {
  local name=$1 id
  shift
  "$@" >"$work/$name.log" 2>&1 &
  pids+=($!)
  id=$(window_id "sample.msg") || { echo "$name: no window"; cat "$work/$name.log"; return 1; }
  xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
  sleep 1
  frame=$(outer_frame "$id")
  xdotool key --delay 100 alt+f e  # 文件 → 解压
  wait_for_windows '^msgedit$' 1
  sleep 0.5
  xdotool key Return  # the box that says it was extracted
  wait_for_windows '^msgedit$' 0
  sleep 0.5
  xdotool windowactivate --sync "$id" 2>/dev/null || true
  xdotool key --delay 100 Down Down  # the list has the focus: messages 0, then 1
  sleep 0.5
  xdotool key --delay 100 Tab ctrl+End  # into the memo, at its end
  xdotool type --delay 100 "ok"
  sleep 0.5
  xdotool key --delay 200 alt+s  # 保存修改
  sleep 1
  xdotool key --delay 200 alt+f w  # 文件 → 写入
  wait_for_windows "已写入" 1  # the title says the file is written
  sleep 0.5
  mkdir -p "$(dirname "$screenshot")"
  if [ "$name" = windows ]; then
    import -window root "$screenshot"
  else
    import -window root "${screenshot%.png}-linux.png"
  fi
  xdotool key --delay 200 alt+f x  # 文件 → 退出
  for _ in $(seq 100); do xdotool search --onlyvisible --name "sample.msg" >/dev/null 2>&1 || break; sleep 0.1; done
  echo "$name: outer frame $frame"
  printf '%s\n' "$frame" >"$work/$name.frame"
}

"$make_sample" "$work/sample.msg" >/dev/null
mkdir -p "$work/linux" "$work/windows"
cp "$work/sample.msg" "$work/linux/"
cp "$work/sample.msg" "$work/windows/"

XDG_CONFIG_HOME="$work/linux-config" QT_QPA_PLATFORM=xcb run_steps linux \
  "$linux_msgedit" "$work/linux/sample.msg"

# A prefix of its own: its wine server and desktop start with this display.
export MSG_WINEPREFIX="$work/wine" MSG_WINE_DISPLAY=$display WINEPATH="$winepath"
run_steps windows bash "$root/scripts/wine-run.sh" "$exe" "Z:$work/windows/sample.msg"
# The window's choices went to the registry, as on Windows.
registry=$(bash "$root/scripts/wine-run.sh" reg query 'HKCU\Software\msgedit\msgedit' /s 2>/dev/null | tr -d '\r')
grep -q 'sample.msg' <<<"$registry" || { echo "no recent file in the registry:"; echo "$registry"; exit 1; }
bash "$root/scripts/wine-run.sh" --stop-server

status=0
for file in sample.msg sample.msg.bak sample.msg.old; do
  if [ ! -f "$work/linux/$file" ] || [ ! -f "$work/windows/$file" ]; then
    echo "missing: $(ls "$work/linux" "$work/windows" | tr '\n' ' ')"
    status=1
  elif ! cmp "$work/linux/$file" "$work/windows/$file"; then
    status=1
  fi
done
# The .bak is the file as 解压 left it: the edit is what the written file adds.
cmp -s "$work/linux/sample.msg.bak" "$work/linux/sample.msg" && { echo "the edit wrote nothing"; status=1; }
# Wine keeps the 1-pixel border of a Windows window inside the X window that the window
# manager frames, so there the outer frame is one pixel larger on each side.
for want in "linux 432x444" "windows 434x446"; do
  read -r name size <<<"$want"
  case "$(cat "$work/$name.frame")" in
    "$size "*) ;;
    *) echo "$name: expected an outer frame of $size"; status=1 ;;
  esac
done
[ $status -eq 0 ] && echo "written file, .bak and .old byte-identical; screenshot: $screenshot"
exit $status
