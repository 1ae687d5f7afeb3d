#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running msgedit need.
# Idempotent: packages already present are left as they are. A script that another
# one started after running this (test.sh sets MSG_DEPS_INSTALLED) finds nothing to do.
#
#   install-deps.sh            everything: the tests, the packages, the Windows build
#   install-deps.sh --for run  only what building and running the editor needs
#                              (scripts/run.sh): no wine, cross-compiler, clang,
#                              lintian or source packages
set -euo pipefail
if [ "${MSG_DEPS_INSTALLED:-}" = 1 ]; then exit 0; fi
profile=all
if [ "${1:-}" = --for ] && [ "${2:-}" = run ]; then profile=run; fi

# What building the editor (and the msgtool it is configured beside) and opening its
# window needs.
run_packages=(
  build-essential cmake ninja-build ccache pkg-config
  nlohmann-json3-dev libcli11-dev libgettextpo-dev libcsv-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # the reading mode: OpenCC's library and headers (libopencc-data comes with them)
  libopencc-dev
  fonts-wqy-microhei qt6-translations-l10n
)

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git clang libclang-rt-14-dev clang-format
  # llvm-symbolizer: the sanitizers name the functions of a report with it, and the
  # leak suppressions (tests/lsan.supp) match those names
  llvm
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
  openbox x11-utils imagemagick xdotool
  # the Debian package and its checks
  dpkg-dev fakeroot lintian desktop-file-utils appstream
  # msgtool.exe: the MinGW-w64 cross compilers (posix threads), GoogleTest's sources,
  # wine to run the tests, zip for the package; dpkg-dev unpacks the source packages
  # of the libraries that Debian does not build for MinGW
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools googletest
  wine wine64 zip unzip
  # msgedit.exe's installer
  nsis
)

# One query for every package: on a machine that has them all, the check costs a few
# tens of milliseconds, so a second run of run.sh goes straight to the build.
missing_of() {
  local -A have=()
  local name status
  while read -r name status; do
    if [ "$status" = ii ]; then have[$name]=1; fi
  done < <(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "$@" 2>/dev/null || true)
  for name in "$@"; do
    if [ -z "${have[$name]:-}" ]; then echo "$name"; fi
  done
}

if [ "$profile" = run ]; then
  mapfile -t missing < <(missing_of "${run_packages[@]}")
  [ ${#missing[@]} -eq 0 ] && exit 0
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  exit 0
fi
packages+=("${run_packages[@]}")

# The sources of libcsv, gettext, OpenCC, marisa and RapidJSON, cross-built for Windows
# by scripts/build-windows-deps.sh: a deb-src entry on the same mirror as the binaries.
src_list=/etc/apt/sources.list.d/msgedit-sources.sources
need_update=0
if [ ! -f "$src_list" ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' \
    'Suites: bookworm bookworm-updates' 'Components: main' \
    'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' | $SUDO tee "$src_list" >/dev/null
  need_update=1
fi

mapfile -t missing < <(missing_of "${packages[@]}")

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -ne 0 ] || [ "$need_update" -eq 1 ]; then
  $SUDO apt-get update -qq
fi
if [ ${#missing[@]} -ne 0 ]; then
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The source packages, downloaded once into the cache that the cross build reads.
source_cache="${MSG_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/msgedit-windows}/sources"
mkdir -p "$source_cache"
for src in libcsv gettext opencc marisa rapidjson; do
  if ! ls "$source_cache/${src}"_*.dsc >/dev/null 2>&1; then
    (cd "$source_cache" && apt-get source --download-only -qq "$src")
  fi
done
# Qt for msgedit.exe (scripts/build-windows-qt.sh): the very version of the Linux build,
# whose moc, rcc and uic the cross build uses.
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
if [ ! -f "$source_cache/qt6-base_${qt_version#*:}.dsc" ]; then
  (cd "$source_cache" && apt-get source --download-only -qq "qt6-base=$qt_version")
fi
