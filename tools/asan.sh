#!/usr/bin/env bash
# Builds the sanitizer preset (AddressSanitizer + UndefinedBehaviorSanitizer, Debug) and
# runs the whole test suite in it, with the environment of tools/sanitizers.env.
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
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure --timeout 300 "$@"
