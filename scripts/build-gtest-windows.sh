#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds GoogleTest for Windows x64 with MinGW-w64, from the sources that
# Debian's googletest package installs in /usr/src/googletest, for the
# Windows test suites. Once: the result is kept in a cache outside the clone,
# keyed by the package's version and this script's own hash. Its progress
# goes to standard error, and the path of the result, alone, to standard
# output.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
toolchain="$here/../packaging/windows/mingw-w64.cmake"
fail() { echo "build-gtest-windows: $*" >&2; exit 1; }
. "$here/cache-lock.sh"

[ -f /usr/src/googletest/CMakeLists.txt ] || fail "the GoogleTest sources are missing (package googletest)"
command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 \
    || fail "x86_64-w64-mingw32-g++-posix is missing (scripts/install-deps.sh windows installs it)"

version=$(dpkg-query -W -f='${Version}' googletest 2>/dev/null) || fail "googletest is not installed"
hash=$(cat "$0" "$toolchain" | sha256sum | cut -c1-12)
cache=${KORVANE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvane}
prefix="$cache/gtest-$(echo "$version" | tr '+:~' '---')-mingw64-$hash"
cache_lock build-gtest-windows "$prefix"
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

work="$cache/gtest-work-$hash"
rm -rf "$work" "$prefix"
echo "build-gtest-windows: building GoogleTest $version for Windows x64" >&2
cmake -G Ninja -S /usr/src/googletest -B "$work" -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" >"$work.log" 2>&1 \
    && cmake --build "$work" >>"$work.log" 2>&1 \
    && cmake --install "$work" >>"$work.log" 2>&1 \
    || { tail -n 30 "$work.log" >&2; fail "building GoogleTest failed"; }
touch "$prefix/.complete"
rm -rf "$work" "$work.log"
echo "$prefix"
