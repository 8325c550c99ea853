#!/usr/bin/env bash
# Builds disktree and starts it: `scripts/run.sh [OPTIONS] [DIR]` passes its arguments on,
# so DIR is shown; without DIR the viewer shows what chemin.txt in the current directory
# names, or the current directory itself.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
. "$here/scripts/deps.sh"
disktree_install "${DISKTREE_BUILD_PACKAGES[@]}"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDISKTREE_BUILD_TESTS=OFF -DDISKTREE_BUILD_BENCH=OFF >/dev/null
cmake --build "$here/build" -j"$(nproc)" --target disktree afficher
exec "$here/build/bin/disktree" "$@"
