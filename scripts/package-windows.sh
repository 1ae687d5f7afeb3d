#!/usr/bin/env bash
# Makes the Windows zip from the windows preset's build, into
# build/windows/package/msgtool-VERSION-windows-x86_64.zip, and prints its path: msgtool.exe
# (64-bit, runtime linked in), opencc/ beside it (the reading mode's configurations and
# dictionaries, Debian's own), README-msgtool.txt (the README's msgtool and translating
# parts) and, under licenses/, the notices of msgedit and of everything linked into
# the .exe or shipped beside it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target msgtool >/dev/null

version=$(cat VERSION)
name="msgtool-$version-windows-x86_64"
stage="build/windows/package/$name"
rm -rf "$stage" "build/windows/package/$name.zip"
mkdir -p "$stage/licenses"

x86_64-w64-mingw32-strip -o "$stage/msgtool.exe" build/windows/src/msgtool/msgtool.exe
# The reading mode's data as the build put it beside msgtool.exe (cmake/ReadingData.cmake).
reading=0
if grep -qx 'MSG_READING:BOOL=ON' build/windows/CMakeCache.txt; then
  reading=1
  cp -r build/windows/src/msgtool/opencc "$stage/opencc"
fi

# The README from its msgtool part to the part after translating, with CRLF line ends
# for Windows editors.
awk '/^## msgtool$/ {on = 1} /^## / && !/^## (msgtool|Translating)$/ {on = 0} on' README.md |
  sed 's/$/\r/' >"$stage/README-msgtool.txt"

notice() {  # name in the zip, source file
  [ -f "$2" ] || { echo "package-windows: $2 is missing" >&2; exit 1; }
  sed 's/$/\r/' "$2" >"$stage/licenses/$1.txt"
}
notice msgedit resources/packaging/copyright
notice mingw-w64-runtime /usr/share/doc/mingw-w64-x86-64-dev/copyright
notice gcc-runtime-library-exception /usr/share/doc/gcc-mingw-w64-base/copyright
notice libgettextpo /usr/share/doc/libgettextpo-dev/copyright
notice libcsv /usr/share/doc/libcsv-dev/copyright
notice CLI11 /usr/share/doc/libcli11-dev/copyright
notice nlohmann-json /usr/share/doc/nlohmann-json3-dev/copyright
# OpenCC (its library and its data), marisa-trie and RapidJSON: from the sources that
# scripts/build-windows-deps.sh built them from.
if [ "$reading" = 1 ]; then
  opencc_prefix=$(bash scripts/build-windows-deps.sh | tail -n 1 | tr ';' '\n' | grep '/opencc_')
  notice opencc "$opencc_prefix/share/doc/opencc/copyright"
  notice marisa-trie "$opencc_prefix/share/doc/marisa/copyright"
  notice rapidjson "$opencc_prefix/share/doc/rapidjson/copyright"
fi

# Stable bytes: fixed times and order, no extra fields.
find "$stage" -exec touch -d '2000-01-01 00:00:00' {} +
(cd build/windows/package && find "$name" | LC_ALL=C sort | zip -X -q -D "$name.zip" -@)
echo "build/windows/package/$name.zip"
