#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running msgedit need.
# Idempotent: packages already present are left as they are.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git clang libclang-rt-14-dev clang-format
  # libraries
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libcli11-dev
  libicu-dev zlib1g-dev libdeflate-dev
  # the Windows cross-compiler, which also assembles the embedded data for PE/COFF
  g++-mingw-w64-x86-64-posix
  # msgtool's exchange formats: gettext's PO library and libcsv; gettext's and
  # Translate Toolkit's tools, which the tests run on our PO files
  libgettextpo-dev libcsv-dev gettext translate-toolkit
  # the peers that bench/compare_commands.py runs beside msgtool
  libdeflate-tools
  # the editor
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # the code-table generator's inputs
  python3 unicode-data opencc libopencc1.1 icu-devtools
  # running the window and looking at it; Qt's own texts in Chinese
  xvfb xauth fonts-wqy-microhei qt6-translations-l10n
  # the window under a real window manager: openbox, and tools to measure and photograph it
  openbox x11-utils imagemagick
  # the Debian package and its checks
  dpkg-dev fakeroot lintian desktop-file-utils appstream
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
