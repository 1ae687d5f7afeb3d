#!/usr/bin/env bash
# Makes the Windows packages from the windows preset's build, into build/windows/package/:
# the portable zip msgedit-VERSION-windows-x86_64.zip and the installer
# msgedit-VERSION-setup.exe (NSIS), and prints their paths, the zip's first. Both hold
# msgedit.exe and msgtool.exe (64-bit), Qt's DLLs and plugins with the MinGW runtime
# they link, Qt's Chinese translation (translations/, found through qt.conf),
# the reading mode's OpenCC data (opencc/, Debian's own configurations and dictionaries),
# README-msgtool.txt (the README's msgtool and translating parts) and, under licenses/,
# the notices of msgedit and of everything shipped with it, Qt's LGPL among them.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target msgtool msgedit >/dev/null
qt=$(bash scripts/build-windows-qt.sh | tail -n 1)

version=$(cat VERSION)
name="msgedit-$version-windows-x86_64"
out=build/windows/package
stage="$out/$name"
rm -rf "$stage" "$out/$name.zip" "$out/msgedit-$version-setup.exe"
mkdir -p "$stage/licenses/Qt" "$stage/plugins/platforms" "$stage/plugins/styles" \
  "$stage/translations"

strip=x86_64-w64-mingw32-strip
$strip -o "$stage/msgtool.exe" build/windows/src/msgtool/msgtool.exe
$strip -o "$stage/msgedit.exe" build/windows/src/msgedit/msgedit.exe
for dll in Qt6Core Qt6Gui Qt6Widgets libgcc_s_seh-1 libstdc++-6 libwinpthread-1; do
  $strip --strip-unneeded -o "$stage/$dll.dll" "$qt/bin/$dll.dll"
done
$strip --strip-unneeded -o "$stage/plugins/platforms/qwindows.dll" "$qt/plugins/platforms/qwindows.dll"
$strip --strip-unneeded -o "$stage/plugins/styles/qwindowsvistastyle.dll" \
  "$qt/plugins/styles/qwindowsvistastyle.dll"
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$stage/translations/"
# Qt's folders beside the program, wherever it is installed or unpacked.
printf '[Paths]\r\nPrefix=.\r\nPlugins=plugins\r\nTranslations=translations\r\n' >"$stage/qt.conf"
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

notice() {  # name in the package, source file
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
notice Qt-translations /usr/share/doc/qt6-translations-l10n/copyright
# Qt (LGPL 3, with the texts of the licences it names and of its bundled parts).
notice Qt/copyright "$qt/licenses/copyright"
for license in "$qt/licenses/"*.txt; do notice "Qt/$(basename "$license" .txt)" "$license"; done
[ -f "$stage/licenses/Qt/LGPL-3.0-only.txt" ] || { echo "package-windows: no LGPL notice" >&2; exit 1; }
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
(cd "$out" && find "$name" | LC_ALL=C sort | zip -X -q -D "$name.zip" -@)

# The installer installs exactly the staged files, and its uninstaller removes exactly
# those (deepest folders last), so nothing else in the chosen folder is touched.
files="$out/installer-files.nsh"
removals="$out/installer-removals.nsh"
: >"$files"
: >"$removals"
while IFS= read -r dir; do
  win=${dir#.}
  win=${win//\//\\}
  echo "SetOutPath \"\$INSTDIR$win\"" >>"$files"
  find "$stage/$dir" -maxdepth 1 -type f | LC_ALL=C sort | while IFS= read -r file; do
    base=$(basename "$file")
    echo "File \"$(realpath "$file")\"" >>"$files"
    echo "Delete \"\$INSTDIR$win\\$base\"" >>"$removals"
  done
done < <(cd "$stage" && find . -type d | LC_ALL=C sort)
(cd "$stage" && find . -mindepth 1 -type d | LC_ALL=C sort -r) | while IFS= read -r dir; do
  win=${dir#.}
  echo "RMDir \"\$INSTDIR${win//\//\\}\"" >>"$removals"
done
echo 'SetOutPath "$INSTDIR"' >>"$files"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$(realpath "$stage")" \
  -DFILES="$(realpath "$files")" -DREMOVALS="$(realpath "$removals")" \
  -DOUTFILE="$(realpath "$out")/msgedit-$version-setup.exe" resources/windows/msgedit.nsi >/dev/null
echo "$out/$name.zip"
echo "$out/msgedit-$version-setup.exe"
