#!/usr/bin/env bash
# Cross-builds, for 64-bit Windows, the libraries that msgtool links and Debian does
# not build for MinGW, all static, from Debian's own source packages (fetched by
# scripts/install-deps.sh):
#   - libcsv (csv.h, libcsv.a) and gettext's PO library (gettext-po.h, libgettextpo.a);
#   - OpenCC (opencc/*.hpp, libopencc.a) with marisa-trie (marisa.h, libmarisa.a),
#     which reads its dictionaries, and RapidJSON's headers, which it is compiled with.
# Each group goes to a cache folder named after its source versions and the compiler,
# so that later runs reuse it and a new version of one rebuilds only its own group;
# the folders' paths are printed on the last line of standard output, separated by ";".
set -euo pipefail

triple=x86_64-w64-mingw32
root=$(cd "$(dirname "$0")/.." && pwd)
cache="${MSG_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/msgedit-windows}"
sources="$cache/sources"
jobs=$(nproc)

dsc() {
  local found
  found=$(ls "$sources/$1"_*.dsc 2>/dev/null | sort -V | tail -n 1)
  [ -n "$found" ] || { echo "build-windows-deps: no source package $1 in $sources (run scripts/install-deps.sh)" >&2; exit 1; }
  echo "$found"
}
csv_dsc=$(dsc libcsv)
gettext_dsc=$(dsc gettext)
opencc_dsc=$(dsc opencc)
marisa_dsc=$(dsc marisa)
rapidjson_dsc=$(dsc rapidjson)
# One build at a time: a configure started meanwhile waits and then finds the result.
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9

compiler_version=$($triple-gcc-posix -dumpfullversion)
prefixes=()

# Starts the group named by the source packages given: sets work and prefix, and
# answers false when the cache already holds the group.
begin_group() {
  local key="" one
  for one in "$@"; do key+="$(basename "$one" .dsc)-"; done
  key+="gcc$compiler_version"
  prefix="$cache/deps/$key"
  work="$cache/work/$key"
  prefixes+=("$prefix")
  [ -f "$prefix/.done" ] && return 1
  rm -rf "$work" "$prefix"
  mkdir -p "$work" "$prefix/include" "$prefix/lib"
}

if begin_group "$csv_dsc" "$gettext_dsc"; then
# libcsv: one C file.
dpkg-source --no-check -x "$csv_dsc" "$work/libcsv" >/dev/null
$triple-gcc-posix -O2 -c "$work/libcsv/libcsv.c" -I "$work/libcsv" -o "$work/libcsv.o"
$triple-gcc-ar-posix rcs "$prefix/lib/libcsv.a" "$work/libcsv.o"
cp "$work/libcsv/csv.h" "$prefix/include/"

# gettext: only gettext-tools is configured, and only its PO library is built.
dpkg-source --no-check -x "$gettext_dsc" "$work/gettext" >/dev/null
(
  cd "$work/gettext"
  # Debian's patches touch autotools inputs; the generated files shipped beside them
  # serve (Debian regenerates them, which needs more than this build).
  find . -name aclocal.m4 -exec touch -d '-3 seconds' {} +
  find . -name configure -exec touch -d '-2 seconds' {} +
  find . \( -name Makefile.in -o -name config.h.in \) -exec touch -d '-1 seconds' {} +
  cd gettext-tools
  ./configure --host=$triple --build="$(../build-aux/config.guess)" --prefix="$prefix" \
    CC=$triple-gcc-posix CXX=$triple-g++-posix AR=$triple-gcc-ar-posix \
    RANLIB=$triple-gcc-ranlib-posix CFLAGS="-O2" \
    --enable-static --disable-shared --disable-nls --disable-java --disable-csharp \
    --disable-openmp --disable-curses --disable-acl --disable-c++ \
    --disable-libasprintf --disable-threads --without-emacs --without-git --without-cvs \
    --without-bzip2 --without-xz --with-included-libunistring --with-included-libxml \
    --with-included-gettext --without-libiconv-prefix --without-libintl-prefix \
    --cache-file="$work/config.cache" -q
  regen=(ACLOCAL=: AUTOCONF=: AUTOMAKE=: AUTOHEADER=:)
  make -C libgettextpo -j"$jobs" "${regen[@]}" >/dev/null
  make -C libgettextpo install "${regen[@]}" >/dev/null
)
touch "$prefix/.done"
fi

if begin_group "$opencc_dsc" "$marisa_dsc" "$rapidjson_dsc"; then
# marisa-trie: the library's C++ files alone (its tools, bindings and autotools build
# are not needed), with the flags of Debian's build, which enables no instruction set
# extension.
dpkg-source --no-check -x "$marisa_dsc" "$work/marisa" >/dev/null
mkdir -p "$work/marisa-objects"
pids=()
for file in $(cd "$work/marisa/lib" && find marisa -name '*.cc' | sort); do
  $triple-g++-posix -O2 -I "$work/marisa/include" -I "$work/marisa/lib" \
    -c "$work/marisa/lib/$file" -o "$work/marisa-objects/${file//\//_}.o" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
$triple-gcc-ar-posix rcs "$prefix/lib/libmarisa.a" "$work"/marisa-objects/*.o
cp -r "$work/marisa/include/marisa.h" "$work/marisa/include/marisa" "$prefix/include/"
rm -f "$prefix/include/marisa/Makefile.am"

# RapidJSON: headers only, with Debian's patches.
dpkg-source --no-check -x "$rapidjson_dsc" "$work/rapidjson" >/dev/null
mkdir -p "$work/rapidjson-include"
cp -r "$work/rapidjson/include/rapidjson" "$work/rapidjson-include/"

# OpenCC: its own CMake build of the library target alone (its tools, which need
# TCLAP, and its dictionaries are not built: the program takes Debian's built
# dictionaries, see docs/windows.md), with Debian's choice of the system's marisa and
# RapidJSON. Only .ocd2 dictionaries are read, so Darts' older format is left out.
# -UPKGDATADIR: the library looks for files only where it is told, never in a folder
# of this build machine.
dpkg-source --no-check -x "$opencc_dsc" "$work/opencc" >/dev/null
cmake -S "$work/opencc" -B "$work/opencc-build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DBUILD_SHARED_LIBS=OFF -DENABLE_DARTS=OFF -DENABLE_GTEST=OFF -DENABLE_BENCHMARK=OFF \
  -DBUILD_DOCUMENTATION=OFF -DBUILD_PYTHON=OFF \
  -DUSE_SYSTEM_MARISA=ON -DUSE_SYSTEM_RAPIDJSON=ON -DUSE_SYSTEM_TCLAP=ON \
  -DLIBMARISA="$prefix/lib/libmarisa.a" \
  -DCMAKE_CXX_FLAGS="-I$prefix/include -I$work/rapidjson-include -UPKGDATADIR -w" >/dev/null
cmake --build "$work/opencc-build" --target libopencc -j "$jobs" >/dev/null
cp "$work/opencc-build/src/libopencc.a" "$prefix/lib/"
mkdir -p "$prefix/include/opencc"
# The library's headers: those of its tests, tools and the left-out Darts format are not.
find "$work/opencc/src" -maxdepth 1 \( -name '*.hpp' -o -name opencc.h \) ! -name '*Test*' \
  ! -name CmdLineOutput.hpp ! -name BinaryDict.hpp ! -name DartsDict.hpp \
  -exec cp {} "$prefix/include/opencc/" \;
cp "$work/opencc-build/src/opencc_config.h" "$work/opencc-build/src/Opencc_Export.h" \
  "$prefix/include/opencc/"
# Their notices, for the zip (RapidJSON's package is not installed here).
for source in opencc marisa rapidjson; do
  mkdir -p "$prefix/share/doc/$source"
  cp "$work/$source/debian/copyright" "$prefix/share/doc/$source/"
done
touch "$prefix/.done"
fi

(IFS=";"; echo "${prefixes[*]}")
