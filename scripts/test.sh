#!/usr/bin/env bash
# Builds everything and runs every test: a formatting check, then the suite under
# AddressSanitizer and UndefinedBehaviorSanitizer (clang, with short fuzzing runs),
# then as a release build (gcc), from which the Debian package is made and checked;
# then, for Windows (MinGW-w64), Qt cross-built from Debian's source (cached),
# msgtool.exe and msgedit.exe, their tests under wine (the comparisons with the release
# build's msgtool and window among them), the zip and the installer, which is
# installed, run and uninstalled under wine.
# Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

# Installs only the packages that are missing, then checks that every tool this
# command runs is there. The scripts run below (package.sh, package-windows.sh) then
# skip their own install step.
bash scripts/install-deps.sh
export MSG_DEPS_INSTALLED=1
# In a git work tree, contributors' commit subjects are checked from now on.
bash scripts/install-hooks.sh
for tool in cmake ctest ninja ccache gcc g++ clang clang++ clang-format git python3 \
  msgfmt msgen po2csv csv2po x86_64-w64-mingw32-g++-posix wine wineboot zip unzip makensis \
  Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "test.sh: $tool is missing" >&2; exit 1; }
done

jobs=$(nproc)
fuzz_seconds=${MSG_FUZZ_SECONDS:-30}

echo "== formatting"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

echo "== sanitizer build"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
echo "== sanitizer tests"
ctest --preset asan -j "$jobs"

echo "== fuzzing (${fuzz_seconds}s per target)"
# By the sources, so that a target since removed is not run from an old build.
for source in fuzz/*_fuzz.cpp; do
  name=$(basename "$source" .cpp)
  fuzzer="build/asan/fuzz/$name"
  [ -x "$fuzzer" ] || { echo "missing fuzz target $fuzzer"; exit 1; }
  corpus="build/asan/fuzz-corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/$name"
  [ -d "$seeds" ] || seeds=""
  echo "-- $name"
  "$fuzzer" -max_total_time="$fuzz_seconds" -print_final_stats=1 -rss_limit_mb=4096 \
    "$corpus" $seeds 2>&1 | tail -n 12
done

echo "== release build"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
echo "== release tests"
ctest --preset release -j "$jobs"

echo "== Debian package"
bash scripts/package.sh
bash scripts/check-package.sh

# The wine prefix (build/windows/wine) and the cross-built libraries (in the user's
# cache) are made on the first run and reused after.
echo "== Qt for Windows (built once, then cached)"
start=$(date +%s)
bash scripts/build-windows-qt.sh | tail -n 1
echo "Qt for Windows ready after $(($(date +%s) - start)) s"
echo "== Windows build"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
echo "== Windows tests (wine), Linux and Windows outputs compared among them"
# One wine server for every Windows step: a server of its own for each test may be
# shutting down just as the next one connects to it ("Connection reset by peer").
bash scripts/wine-run.sh --keep-server
trap 'bash scripts/wine-run.sh --stop-server || true' EXIT
ctest --preset windows -j "$jobs"
echo "== Windows zip and installer"
mapfile -t packages < <(bash scripts/package-windows.sh | tail -n 2)
zip_path=${packages[0]}
setup_path=${packages[1]}
unpacked=build/windows/package/unpacked
rm -rf "$unpacked"
unzip -q "$zip_path" -d "$unpacked"
# msgedit.exe is a window program: started with explicit handles, it prints its version.
runner=build/windows/tests/support/run_with_handles.exe
for program in msgtool msgedit; do
  expected="$program $(cat VERSION)"
  version=$(bash scripts/wine-run.sh "$runner" "$(echo "$unpacked"/*/"$program.exe")" --version | tr -d '\r')
  if [ "$version" != "$expected" ]; then
    echo "test.sh: $program.exe from the zip printed '$version', not '$expected'" >&2
    exit 1
  fi
  echo "$version from $zip_path"
done
bash scripts/check-windows-installer.sh "$setup_path"
