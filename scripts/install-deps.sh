#!/bin/sh
# Installs the Debian packages that building, running and testing Korvane need,
# and any further packages named on the command line. Only missing packages are
# installed; apt-get update runs first when any is missing.
set -eu

packages="make cmake ninja-build g++ pkg-config
qt6-base-dev qt6-qpa-plugins zlib1g-dev
libgtest-dev libgmock-dev
fonts-dejavu-core
xvfb xauth openbox python3 xdotool wmctrl xclip x11-utils
dbus-daemon dbus-session-bus-common at-spi2-core python3-pyatspi
desktop-file-utils appstream dpkg-dev file lintian
clang libclang-rt-dev
$*"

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
