#!/usr/bin/env bash
# Cross-builds, for 64-bit Windows, the two libraries that msgtool links and Debian
# does not build for MinGW: libcsv (csv.h, libcsv.a) and gettext's PO library
# (gettext-po.h, libgettextpo.a), both static, from Debian's own source packages
# (fetched by scripts/install-deps.sh). The result goes to a cache folder named after
# the versions and the compiler, so that later runs reuse it; the folder's path is
# printed on the last line of standard output.
set -euo pipefail

triple=x86_64-w64-mingw32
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
# One build at a time: a configure started meanwhile waits and then finds the result.
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9

compiler_version=$($triple-gcc-posix -dumpfullversion)
key="$(basename "$csv_dsc" .dsc)-$(basename "$gettext_dsc" .dsc)-gcc$compiler_version"
prefix="$cache/deps/$key"
if [ -f "$prefix/.done" ]; then
  echo "$prefix"
  exit 0
fi

work="$cache/work/$key"
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/include" "$prefix/lib"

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
echo "$prefix"
