#!/usr/bin/env bash
# Installs msgedit-VERSION-setup.exe silently under wine into a new, scratch prefix,
# starts the installed programs with --version (and msgedit with --help, whose Qt
# texts show that the installed translation is found), uninstalls, and checks that nothing is
# left: no installed file or folder, no Start-menu entry, no uninstall registration,
# and no other file of the prefix's drive C: changed. Usage: check-windows-installer.sh SETUP.
set -euo pipefail
cd "$(dirname "$0")/.."
setup=$1
version=$(cat VERSION)
prefix=build/windows/installer-wine
rm -rf "$prefix"
export MSG_WINEPREFIX="$PWD/$prefix"
wine() { bash scripts/wine-run.sh "$@"; }
fail() { echo "check-windows-installer: $*" >&2; exit 1; }

wine cmd /c exit >/dev/null 2>&1
wineserver_wait() { WINEPREFIX="$MSG_WINEPREFIX" wineserver -w; }
wineserver_wait
# Every file of drive C: but the temporary folders, which wine and NSIS use meanwhile.
snapshot() {
  (cd "$prefix/drive_c" && find . -path './users/*/Temp' -prune -o -path './windows/temp' -prune \
    -o -print | LC_ALL=C sort)
}
snapshot >"$prefix.before"

wine "Z:$(realpath "$setup")" /S '/D=C:\msgedit-test' >/dev/null 2>&1 || true
wineserver_wait
dir="$prefix/drive_c/msgedit-test"
for file in msgedit.exe msgtool.exe Qt6Core.dll qt.conf plugins/platforms/qwindows.dll \
  translations/qtbase_zh_CN.qm licenses/Qt/LGPL-3.0-only.txt uninstall.exe; do
  [ -f "$dir/$file" ] || fail "the installer did not install $file"
done
shortcut="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Msg文件编辑器.lnk"
[ -f "$shortcut" ] || fail "no Start-menu entry Msg文件编辑器"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\msgedit'
wine reg query "$key" >/dev/null 2>&1 || fail "no uninstall registration"
wine reg query 'HKCR\.msg' >/dev/null 2>&1 && fail "the installer registered .msg"

runner="Z:$PWD/build/windows/tests/support/run_with_handles.exe"
for program in msgedit msgtool; do
  got=$(wine "$runner" "C:\\msgedit-test\\$program.exe" --version | tr -d '\r')
  [ "$got" = "$program $version" ] || fail "installed $program.exe printed '$got', not '$program $version'"
done

# "Usage" in Chinese is Qt's own text: the installed qt.conf leads Qt to its translation.
help=$(wine "$runner" 'C:\msgedit-test\msgedit.exe' --help | tr -d '\r')
grep -q '^用法：' <<<"$help" || fail "installed msgedit.exe --help is not in Chinese: $help"

wine 'C:\msgedit-test\uninstall.exe' /S >/dev/null 2>&1 || true
wineserver_wait
[ ! -e "$dir" ] || fail "left after uninstalling: $(cd "$dir" && find . | tr '\n' ' ')"
[ ! -e "$shortcut" ] || fail "the Start-menu entry is left"
wine reg query "$key" >/dev/null 2>&1 && fail "the uninstall registration is left"
snapshot >"$prefix.after"
diff "$prefix.before" "$prefix.after" || fail "the prefix's files differ after uninstalling"
rm -rf "$prefix" "$prefix.before" "$prefix.after"
echo "installed, ran msgedit $version and msgtool $version, uninstalled: nothing left"
