#!/usr/bin/env bash
# Builds the sanitizer preset (AddressSanitizer + UndefinedBehaviorSanitizer, Debug) and
# runs the whole test suite in it, with the environment of tools/sanitizers.env: first
# every test outside the label e2e, then the end-to-end tests.
#
#   tools/asan.sh [CTEST ARGUMENTS...]
#
# DISKTREE_ASAN_BUILD overrides the build folder (default: build-asan, the preset's).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${DISKTREE_ASAN_BUILD:-$root/build-asan}"

cd "$root"
cmake --preset asan -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)"
# shellcheck source=sanitizers.env
. "$root/tools/sanitizers.env"
# The scan at scale (200,000 entries in one folder, 100,000 at every thread count, the
# 5,000-level comb) takes a minute here and walks no code the smaller trees do not: the
# plain build runs it.
run=(ctest --test-dir "$build" -j "$(nproc)" --output-on-failure --timeout 300
    -E 'directory_of_200000_entries|GeneratedTreeOfAHundredThousandEntries|CombOfFiveThousandLevels')
# The GL driver kept loaded where leaks are checked in process; not for the end-to-end
# tests, whose timing the slower start-up would upset.
status=0
LD_PRELOAD="$DISKTREE_GL_PRELOAD" "${run[@]}" -LE e2e "$@" || status=$?
"${run[@]}" -L e2e "$@" || status=$?
exit "$status"
