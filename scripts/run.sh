#!/usr/bin/env bash
# Builds the editor and opens it on a sample message file (made once, under build/).
# Installs only what building and running the editor needs; on a second launch the
# package check, the build (nothing to do) and the start take a second or two.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --for run

# Configured once; ninja configures again by itself when a CMake file changes.
[ -f build/run/build.ninja ] || cmake --preset run >/dev/null
# Quiet when it succeeds; a failed build shows what failed.
if ! build_log=$(cmake --build --preset run -j "$(nproc)" --target msgedit make_sample 2>&1); then
  printf '%s\n' "$build_log" >&2
  echo "run.sh: the editor did not build" >&2
  exit 1
fi

# Stored, so that the window lists its messages at once; 解压 is for compressed files.
sample=build/run/sample.msg
[ -f "$sample" ] || build/run/tools/make_sample "$sample" --stored

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "msgedit needs a display (DISPLAY or WAYLAND_DISPLAY is not set)." >&2
  echo "Built: build/run/src/msgedit/msgedit; sample: $sample" >&2
  exit 1
fi
exec build/run/src/msgedit/msgedit "$sample"
