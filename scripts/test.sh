#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test: unit, headless render,
# and end to end in an X server that the tests start themselves.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
. "$here/scripts/deps.sh"
disktree_install "${DISKTREE_BUILD_PACKAGES[@]}" "${DISKTREE_TEST_PACKAGES[@]}"
cmake -S "$here" -B "$here/build" "${DISKTREE_LINUX_CONFIGURATION[@]}" -DDISKTREE_BUILD_TESTS=ON -DDISKTREE_BUILD_BENCH=ON >/dev/null
cmake --build "$here/build" -j"$(nproc)"
# Mesa's software renderer draws on one thread: the viewer redraws without pause.
export LP_NUM_THREADS=0
ctest --test-dir "$here/build" --output-on-failure -j"$(nproc)" --timeout 300
