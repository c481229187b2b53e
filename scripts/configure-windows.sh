#!/bin/sh
# SPDX-License-Identifier: MIT
# Configures the Windows x64 build of Korvane in the folder given (with its
# test suites, which run under Wine): Qt and GoogleTest for Windows are built
# first where the cache does not hold them yet. Further arguments go to CMake.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: configure-windows.sh BUILD_DIR [cmake arguments]}
shift

# Each script shows its progress on stderr, which stays ours (a log file that
# stderr names is written on, never opened again), and prints its result.
qt=$(sh "$here/build-qt-windows.sh")
gtest=$(sh "$here/build-gtest-windows.sh")
[ -x "$qt/bin/qt-cmake" ] || { echo "configure-windows: no Qt for Windows was built" >&2; exit 1; }
[ -f "$gtest/.complete" ] || { echo "configure-windows: no GoogleTest for Windows was built" >&2; exit 1; }

# A build folder made against another Qt for Windows (the build script
# changed since) is configured anew, not on top of the old one's cache.
if [ -f "$build/CMakeCache.txt" ] && ! grep -qF "$qt/" "$build/CMakeCache.txt"; then
    echo "configure-windows: $build was made against another Qt for Windows; configuring it anew" >&2
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
"$qt/bin/qt-cmake" -G Ninja -S "$here/.." -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
    -DGTest_DIR="$gtest/lib/cmake/GTest" "$@" >/dev/null
