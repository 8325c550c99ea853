#!/usr/bin/env bash
# The Windows build, tested: cross-builds disktree.exe, disktree-scan.exe, afficher.exe
# and the Windows tests with mingw-w64 (the windows preset), runs those tests under Wine
# through ctest, then the end-to-end tests of the Windows programs under Wine in Xvfb with
# openbox, which the Linux build in build/ drives and draws the reference picture for.
#
#   tools/windows.sh
#
# DISKTREE_JOBS caps the parallel jobs of the builds and the tests (default: nproc).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${DISKTREE_JOBS:-$(nproc)}"
cd "$root"
. scripts/deps.sh
disktree_install "${DISKTREE_BUILD_PACKAGES[@]}" "${DISKTREE_TEST_PACKAGES[@]}" \
    "${DISKTREE_WINDOWS_PACKAGES[@]}"

# The three programs and the tests of what is Windows' own: the launch, the file layer and
# the scan, the error text, and the scan's work queue on Windows' threads. The other
# portable units' tests run in the Linux build; the windows preset builds and runs them
# too, for a full check by hand.
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" --target disktree disktree-scan afficher \
    wine_unit_tests launch_stub error_text_test work_queue_test wine_prefix
# The unit tests' Wine prefix gets one persistent server (cmake/wine-run.sh): end it,
# whatever the tests gave.
status=0
ctest --preset windows -j "$jobs" -L "wine|platform|scan" || status=$?
WINEPREFIX="$root/build-windows/wine" wineserver -k >/dev/null 2>&1 </dev/null || true
[ "$status" -eq 0 ] || exit "$status"

# End to end: only the viewer and the scan tool of the Linux build are needed beside the
# test program; its Wine session makes and ends a prefix of its own.
cmake -S . -B build "${DISKTREE_LINUX_CONFIGURATION[@]}" \
    -DDISKTREE_WINDOWS_PROGRAMS="$root/build-windows/bin" >/dev/null
cmake --build build -j "$jobs" --target wine_e2e_tests disktree disktree-scan
export LP_NUM_THREADS=0
ctest --test-dir build -L wine --output-on-failure --timeout 600
