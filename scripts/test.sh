#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test: unit, headless render,
# and end to end in an X server that the tests start themselves.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
. "$here/scripts/deps.sh"
disktree_install "${DISKTREE_BUILD_PACKAGES[@]}" "${DISKTREE_TEST_PACKAGES[@]}"
# The optimised code of a release with debug info, without the debug info: it costs two
# fifths of the compile time of a test file, and the sanitizer build keeps it for reports.
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DDISKTREE_WERROR=ON \
    -DDISKTREE_BUILD_TESTS=ON -DDISKTREE_BUILD_BENCH=ON >/dev/null
cmake --build "$here/build" -j"$(nproc)"
# Mesa's software renderer draws on one thread: the viewer redraws without pause.
export LP_NUM_THREADS=0
ctest --test-dir "$here/build" --output-on-failure -j"$(nproc)" --timeout 300
