#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a Windows program of the build under Wine in a prefix of its own as
# wineboot makes it, without the copy of Wine's fonts that the build's
# prefix has (see run-in-wine.sh); the prefix goes at the end.
# Arguments: run-in-wine.sh, the program and its arguments.
set -eu
run=$1
shift
prefix=$(mktemp -d "${TMPDIR:-/tmp}/korvane-stock-XXXXXX")
trap 'python3 "$(dirname "$0")/end_wine.py" "$prefix"; rm -rf "$prefix"' EXIT
WINEPREFIX=$prefix KORVANE_WINE_STOCK=1 "$run" "$@"
