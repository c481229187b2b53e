# SPDX-License-Identifier: MIT
# Sourced by the scripts that build into the cache outside the clone. One
# lock per cache entry, held until the script ends: two builds of one entry
# (two clones, or `make test` beside `make bench`, with one HOME) take turns
# instead of removing each other's work folder.
# usage: cache_lock SCRIPT_NAME ENTRY_PATH
cache_lock() {
    mkdir -p "$(dirname "$2")"
    exec 9>"$2.lock"
    if ! flock -n 9; then
        echo "$1: waiting for another build of $(basename "$2") to end" >&2
        flock 9 || { echo "$1: cannot lock $2.lock" >&2; exit 1; }
    fi
}
