#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the Debian packages that Korvane needs, by what is to be done:
#   build   building and running the program (make build, make run, make package;
#           dpkg-dev gives the distribution's hardening flags)
#   test    the above, and every test's tools (make test)
#   bench   the above, and the benchmarks' (make bench)
#   windows the build's, and what the Windows cross build needs: MinGW-w64,
#           zlib for Windows, the host's Qt tools, GoogleTest's sources,
#           NSIS for the installer and Wine to run it all (make windows;
#           make test brings these too)
# followed by any further packages. Only missing packages are installed;
# apt-get update runs first when any is missing. The names exist on Debian 12
# and 13 alike.
set -eu

build="make cmake ninja-build g++ pkg-config dpkg-dev
qt6-base-dev qt6-qpa-plugins zlib1g-dev libxcb1-dev fonts-dejavu-core"
# The Windows cross build's tools, Qt's and GoogleTest's sources among them,
# the installer's maker, and Wine to run its tests (fonts-wine gives Wine's
# prefix the faces that Windows has; python3 writes the Qt build's notices).
windows_tools="g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
qt6-base-dev-tools googletest nsis wine wine64 fonts-wine python3"
# The faces the windows were designed with, or free ones made to stand in.
design_fonts="fonts-wine fonts-liberation2"
# e2fsprogs' chattr makes a folder that even root cannot write in, which
# Debian 13 no longer installs by itself; acl's setfacl gives one ACL entries.
test="$build $design_fonts
libgtest-dev libgmock-dev e2fsprogs acl
xvfb xauth openbox icewm xfwm4 python3 xdotool wmctrl xclip x11-utils x11-xserver-utils weston qt6-wayland
dbus-daemon dbus-session-bus-common dbus-x11 at-spi2-core python3-pyatspi adwaita-qt6 qt6-gtk-platformtheme
desktop-file-utils appstream file lintian strace
clang libclang-rt-dev clang-format
$windows_tools"
bench="$test libbenchmark-dev python3-xlib"
windows="$build $windows_tools"

group=${1:-build}
case $group in
    build) packages=$build ;;
    test) packages=$test ;;
    bench) packages=$bench ;;
    windows) packages=$windows ;;
    *) echo "usage: install-deps.sh build|test|bench|windows [package ...]" >&2; exit 2 ;;
esac
[ $# -gt 0 ] && shift
packages="$packages $*"

missing=""
for p in $packages; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [ "$status" = installed ] || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

echo "Installing missing packages:$missing"
if [ "$(id -u)" = 0 ]; then
    run=""
elif command -v sudo >/dev/null 2>&1; then
    run="sudo"
else
    echo "error: these packages are missing and neither root nor sudo is available:$missing" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$run apt-get update -q
# shellcheck disable=SC2086
$run env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
