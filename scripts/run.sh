#!/usr/bin/env bash
# Builds disktree and starts it in DIR (default: the current directory). The viewer shows
# the directory named on the first line of DIR/chemin.txt, or DIR itself without one.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$PWD}"
. "$here/scripts/deps.sh"
disktree_install "${DISKTREE_BUILD_PACKAGES[@]}"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDISKTREE_BUILD_TESTS=OFF -DDISKTREE_BUILD_BENCH=OFF >/dev/null
cmake --build "$here/build" -j"$(nproc)" --target disktree afficher
cd "$dir"
exec "$here/build/bin/disktree"
