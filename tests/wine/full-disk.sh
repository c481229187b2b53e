#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the full-disk rows of the Windows file suite under Wine with room for
# files of BLOCKS * 512 bytes at most, as a full disk leaves a program: its
# writes past that are cut short. Wine's server, which keeps the prefix,
# is started first with all the room it needs.
# Arguments: run-in-wine.sh, the Wine prefix, the suite, BLOCKS.
set -eu
run=$1 suite=$3 blocks=$4
export WINEPREFIX="$2"
"$run" cmd /c exit
# Running on for a minute, unless one runs already (then for as long as its
# programs do, the suite's among them).
wineserver -p 60 2>/dev/null || true
trap '' XFSZ
ulimit -f "$blocks"
KORVANE_ROOM_FOR_FILES=$((blocks * 512)) exec "$run" "$suite" --gtest_filter='FullDisk*'
