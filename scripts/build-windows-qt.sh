#!/usr/bin/env bash
# Cross-builds, for 64-bit Windows, the part of Qt that msgedit.exe and its tests use:
# Core, Gui, Widgets and Test, the windows and offscreen platform plugins and the
# Windows styles, as DLLs, from Debian's own qt6-base source package (the version the
# Linux build uses, fetched by scripts/install-deps.sh). Qt's host tools (moc, rcc, uic)
# are Debian's. The result goes to a cache folder named after the source and compiler
# versions, so that later runs reuse it; the folder's path is printed on the last line
# of standard output. The build is long (see docs/windows.md): MSG_QT_JOBS sets its
# parallelism (default: all cores).
set -euo pipefail

triple=x86_64-w64-mingw32
cache="${MSG_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/msgedit-windows}"
sources="$cache/sources"
jobs="${MSG_QT_JOBS:-$(nproc)}"

qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)
[ -n "$qt_version" ] || { echo "build-windows-qt: qt6-base-dev is not installed (run scripts/install-deps.sh)" >&2; exit 1; }
dsc="$sources/qt6-base_${qt_version#*:}.dsc"
[ -f "$dsc" ] || { echo "build-windows-qt: no source package $dsc (run scripts/install-deps.sh)" >&2; exit 1; }

mkdir -p "$cache"
# One build at a time: a configure started meanwhile waits and then finds the result.
exec 9>"$cache/.qt-lock"
flock 9

compiler_version=$($triple-g++-posix -dumpfullversion)
key="$(basename "$dsc" .dsc)-gcc$compiler_version"
prefix="$cache/qt/$key"
if [ -f "$prefix/.done" ]; then
  echo "$prefix"
  exit 0
fi

work="$cache/work/$key"
rm -rf "$work" "$prefix"
echo "build-windows-qt: building Qt ${qt_version} for Windows with $jobs jobs, once" \
  "(logs in $work)" >&2
mkdir -p "$work"
dpkg-source --no-check -x "$dsc" "$work/src" >/dev/null

cat >"$work/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $triple-gcc-posix)
set(CMAKE_CXX_COMPILER $triple-g++-posix)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triple)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

# Bundled third-party code throughout: the MinGW sysroot has none of those libraries.
# Tablet events are off because Debian's source leaves out the Wintab header the
# windows plugin includes; desktop OpenGL stays on because that plugin does not compile
# without OpenGL in this version (MinGW's opengl32 is all it needs).
cmake -S "$work/src" -B "$work/build" -G Ninja -Wno-dev \
  -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/$(uname -m)-linux-gnu/cmake \
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF \
  -DBUILD_SHARED_LIBS=ON \
  -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_testlib=ON \
  -DFEATURE_dbus=OFF -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF \
  -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF \
  -DINPUT_opengl=desktop -DFEATURE_opengl_desktop=ON -DFEATURE_vulkan=OFF \
  -DFEATURE_tabletevent=OFF -DFEATURE_direct2d1_1=OFF \
  -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_jpeg=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
  -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF \
  -DFEATURE_system_doubleconversion=OFF \
  >"$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log" >&2; exit 1; }

ninja -C "$work/build" -j"$jobs" >"$work/build.log" 2>&1 || { grep -B2 -A20 -m3 'FAILED\|error:' "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" >"$work/install.log" 2>&1 || { tail -n 20 "$work/install.log" >&2; exit 1; }

# The MinGW runtime that Qt's DLLs link, kept beside them so that the prefix's bin
# folder is all a program needs at run time.
for dll in libgcc_s_seh-1.dll libstdc++-6.dll; do
  cp "$($triple-g++-posix -print-file-name=$dll)" "$prefix/bin/"
done
cp /usr/$triple/lib/libwinpthread-1.dll "$prefix/bin/"
# Qt's licence notices, for the packages that ship these DLLs.
mkdir -p "$prefix/licenses"
cp "$work/src/LICENSES/"*.txt "$work/src/debian/copyright" "$prefix/licenses/" 2>/dev/null || true

touch "$prefix/.done"
rm -rf "$work"
echo "$prefix"
