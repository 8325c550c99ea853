#!/usr/bin/env bash
# Fails when a tracked C++ file is not as clang-format (.clang-format) would write it.
set -euo pipefail
cd "$(dirname "$0")/.."
off=$(git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run 2>&1 | grep -o '^[^:]*:' | sort -u || true)
if [ -n "$off" ]; then
    echo "not formatted (clang-format -i them):" $off >&2
    exit 1
fi
