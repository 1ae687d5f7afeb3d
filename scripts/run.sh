#!/usr/bin/env bash
# Builds the editor and opens it on a sample message file (made once, under build/).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target msgedit make_sample

sample=build/sample/sample.msg
if [ ! -f "$sample" ]; then
  mkdir -p build/sample
  build/release/tools/make_sample "$sample"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "msgedit needs a display (DISPLAY or WAYLAND_DISPLAY is not set)." >&2
  echo "Built: build/release/src/msgedit/msgedit; sample: $sample" >&2
  exit 1
fi
exec build/release/src/msgedit/msgedit "$sample"
