#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds Qt Base for Windows x64 (Core, Gui, Widgets, Test and the windows
# and offscreen platform plugins) with MinGW-w64, from Debian's own qt6-base
# source package of the host's Qt version, so that the host's moc, uic and rcc
# serve the cross build. Nothing is downloaded but from the machine's own
# Debian mirrors. Once: the result is kept in a cache outside the clone,
# keyed by the Qt version and this script's own hash. Its progress goes to
# standard error, and the path of the result, alone, to standard output.
set -eu
# Everything but the result, the build's own output included, to stderr.
exec 3>&1 1>&2

here=$(cd "$(dirname "$0")" && pwd)
# Beside it where it is shipped with the Windows program; in the clone,
# with the other packaging files.
toolchain="$here/mingw-w64.cmake"
[ -f "$toolchain" ] || toolchain="$here/../packaging/windows/mingw-w64.cmake"
fail() { echo "build-qt-windows: $*" >&2; exit 1; }
. "$here/cache-lock.sh"

for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres cmake ninja dpkg-source apt-get python3; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (scripts/install-deps.sh windows installs it)"
done
[ -x /usr/lib/qt6/libexec/moc ] || fail "the host's Qt tools are missing (package qt6-base-dev-tools)"

version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null) || fail "qt6-base-dev is not installed"
hash=$(cat "$0" "$toolchain" "$here/qt-notices.py" | sha256sum | cut -c1-12)
cache=${KORVANE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvane}
prefix="$cache/qt-$(echo "$version" | tr '+:~' '---')-mingw64-$hash"
cache_lock build-qt-windows "$prefix"
if [ -f "$prefix/.complete" ]; then
    echo "$prefix" >&3
    exit 0
fi

work="$cache/qt-work-$hash"
rm -rf "$work"
mkdir -p "$work/lists/partial" "$work/parts"

# A private list of the machine's own Debian mirrors, for sources: the
# machine's apt configuration stays as it is. Both formats: one-line entries
# and deb822 stanzas.
{
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] && sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$file"
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk '
            function flush(   u, s, nu, ns, us, ss) {
                if (types ~ /(^| )deb( |$)/ && uris != "" && suites != "") {
                    nu = split(uris, us, " "); ns = split(suites, ss, " ")
                    for (u = 1; u <= nu; u++) for (s = 1; s <= ns; s++)
                        print "deb-src " (signed != "" ? "[signed-by=" signed "] " : "") us[u] " " ss[s] " " comps
                }
                types = uris = suites = comps = signed = ""
            }
            /^[[:space:]]*$/ { flush(); next }
            /^#/ { next }
            { key = $1; $1 = ""; value = substr($0, 2) }
            key == "Types:" { types = value }
            key == "URIs:" { uris = value }
            key == "Suites:" { suites = value }
            key == "Components:" { comps = value }
            key == "Signed-By:" { signed = value }
            END { flush() }
        ' "$file"
    done
} | sort -u > "$work/sources.list"
[ -s "$work/sources.list" ] || fail "no Debian mirror found in /etc/apt to fetch qt6-base's source from"

# Lists and caches of its own too, so that no user needs root for this.
mkdir -p "$work/cache/archives/partial"
apt_options="-o Dir::Etc::sourcelist=$work/sources.list -o Dir::Etc::sourceparts=$work/parts
-o Dir::State::Lists=$work/lists -o Dir::Cache=$work/cache -o Debug::NoLocking=1"
# Root's apt hands downloads to the _apt user, who cannot write in root's cache.
[ "$(id -u)" = 0 ] && apt_options="$apt_options -o APT::Sandbox::User=root"
echo "build-qt-windows: fetching the source of qt6-base $version"
# shellcheck disable=SC2086
apt-get -q $apt_options update >/dev/null || fail "apt-get update of the source lists failed"
# shellcheck disable=SC2086
(cd "$work" && apt-get -q $apt_options source "qt6-base=$version" >/dev/null) \
    || fail "the source of qt6-base $version cannot be had from the machine's mirrors"
source=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
[ -n "$source" ] || fail "the source of qt6-base was not unpacked"

echo "build-qt-windows: configuring Qt $version for Windows x64"
mkdir -p "$prefix"
# qt-cmake loads the toolchain file by the path it had here: kept in the cache.
cp "$toolchain" "$prefix/mingw-w64.cmake"
cmake -G Ninja -S "$source" -B "$work/build" -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_system_zlib=ON >"$work/configure.log" 2>&1 \
    || { tail -n 30 "$work/configure.log" >&2; fail "configuring Qt failed (whole log: $work/configure.log)"; }

jobs=${QT_BUILD_JOBS:-$(nproc)}
echo "build-qt-windows: building Qt with $jobs jobs (about 1,100 to 1,400 steps)"
cmake --build "$work/build" --parallel "$jobs" || fail "building Qt failed"
cmake --install "$work/build" >/dev/null || fail "installing Qt into $prefix failed"
# What a copy that ships these DLLs owes their users: the notices of the
# third-party code in them, and where their exact source comes from.
python3 "$here/qt-notices.py" "$source" "$work/build" "$prefix/notices" "$version" \
    || fail "the notices of the Qt build could not be written"
# And what rebuilds them: this script and the files it takes in.
cp "$0" "$prefix/notices/build-qt-windows.sh"
cp "$toolchain" "$prefix/notices/mingw-w64.cmake"
cp "$here/cache-lock.sh" "$here/qt-notices.py" "$prefix/notices/"
touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix" >&3
