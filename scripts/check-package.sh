#!/usr/bin/env bash
# Checks the package that scripts/package.sh made: lintian finds no error and no
# warning; the desktop entry and the AppStream metainfo validate; the package, the
# programs, the changelog and the metainfo name one version; its dependencies resolve
# here; and, installed with dpkg into a scratch root, its programs run.
set -euo pipefail
cd "$(dirname "$0")/.."

debs=(build/release/package/msgedit_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || {
  echo "check-package: expected one package in build/release/package/" >&2
  exit 1
}
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log" "$root/work"
touch "$root/var/lib/dpkg/status"

fail() {
  echo "check-package: $*" >&2
  exit 1
}

echo "-- lintian"
status=0
report=$(lintian --fail-on error,warning "$deb" 2>&1) || status=$?
printf '%s\n' "$report" | grep -v -e '^running with root privileges' -e '^$' || true
[ "$status" -eq 0 ] || fail "lintian reports errors or warnings"

echo "-- dependencies: $(dpkg-deb -f "$deb" Depends)"
apt-get install --simulate "./$deb" >/dev/null || fail "the dependencies do not resolve"

echo "-- install into a scratch root"
# The root holds no other package, so dependencies are checked above instead.
dpkg --root="$root" --force-depends -i "$deb" >/dev/null 2>&1 ||
  fail "dpkg -i into $root failed"
dpkg --root="$root" -s msgedit | grep -qx 'Status: install ok installed' ||
  fail "dpkg does not list msgedit as installed"
usr="$root/usr"

echo "-- desktop entry and metainfo"
desktop=("$usr"/share/applications/*.desktop)
metainfo=("$usr"/share/metainfo/*.metainfo.xml)
desktop-file-validate "${desktop[@]}"
appstreamcli validate --no-net "${metainfo[@]}"
grep -qx 'Exec=msgedit %f' "${desktop[@]}" || fail "the desktop entry does not run msgedit %f"
icon=$(sed -n 's/^Icon=//p' "${desktop[@]}")
for size in 16 32 48 256; do
  [ -s "$usr/share/icons/hicolor/${size}x${size}/apps/$icon.png" ] || fail "no $size px icon"
done
[ -s "$usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon"

echo "-- one version: $version"
[ "$version" = "$(cat VERSION)" ] || fail "the package's version is not VERSION's, $(cat VERSION)"
[ "$(zcat "$usr/share/doc/msgedit/changelog.gz" | sed -n '1s/^msgedit (\(.*\)).*/\1/p')" = "$version" ] ||
  fail "the changelog's newest entry is not $version"
grep -q "<release version=\"$version\"" "${metainfo[@]}" || fail "the metainfo has no release $version"
[ "$("$usr/bin/msgtool" --version)" = "msgtool $version" ] || fail "msgtool --version"
# Help and version need no display.
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$usr/bin/msgedit" --version)" = "msgedit $version" ] ||
  fail "msgedit --version"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$usr/bin/msgedit" --help | grep -q '用法' ||
  fail "msgedit --help is not in Chinese (Qt's translation not loaded)"

echo "-- the installed msgtool on a sample"
build/release/tools/make_sample "$root/work/sample.msg" >/dev/null
"$usr/bin/msgtool" info "$root/work/sample.msg" | tee "$root/work/before"
grep -qx 'state: compressed' "$root/work/before" || fail "msgtool info on the sample"
"$usr/bin/msgtool" extract "$root/work/sample.msg"
"$usr/bin/msgtool" info "$root/work/sample.msg" | grep -qx 'messages: 320' ||
  fail "msgtool info after extract"
[ -f "$root/work/sample.msg.old" ] || fail "extract left no .old backup"
echo "package checks passed: $deb"
