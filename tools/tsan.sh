#!/usr/bin/env bash
# Builds the ThreadSanitizer preset (tsan) and runs the scan's tests in it: the lister,
# the tree's arenas, the start-up and its options, the walk over the fake disk, the hostile trees at every thread
# count, churn, link swap and moves during the scan. Any race report fails the run.
# About five minutes on two cores, most of it the build.
#
#   tools/tsan.sh [CTEST ARGUMENTS...]
#
# DISKTREE_TSAN_BUILD overrides the build folder (default: build-tsan, the preset's).
# DISKTREE_JOBS caps the parallel jobs of the build and the tests (default: nproc).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${DISKTREE_TSAN_BUILD:-$root/build-tsan}"
jobs="${DISKTREE_JOBS:-$(nproc)}"

cd "$root"
cmake --preset tsan -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target disktree-scan dirscan_test tree_test startup_test adversarial_test \
    scan_engine_test
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
# The tests of the scan's threads among those built here. The biggest trees (100,000 and
# 200,000 entries, the 5,000-level comb) and the churn at every count but one take
# minutes under the sanitizer and find nothing the small ones do not: the plain build
# runs them all.
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 600 \
    -R '^(DirScan|TreeArena|Scan\.|Threads/|PopulateNode|Trees/AdversarialTree|FakeWalk|Limits/|Budget|Places/)' \
    -E 'DeepChain|directory_of_200000|chain_of_5000|ChurnDuringScan.*/j(1|2|3|64)' "$@"
