#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz") and runs each for a bounded time from its
# seed corpus. Fails as soon as a fuzzer finds a crash or a broken invariant; the input
# that did it is left in the artifact folder, named crash-* or timeout-*.
#
#   fuzz/run.sh [SECONDS_EACH]      default 15: six fuzzers, as many at once as there are
#                                   cores (about a minute on two)
#
# DISKTREE_FUZZ_BUILD overrides the build folder (default: build-fuzz, the preset's).
# DISKTREE_JOBS caps the parallel jobs of the build and the fuzzers (default: nproc).
set -euo pipefail

seconds="${1:-15}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
    echo "usage: $0 [SECONDS_EACH]" >&2
    exit 2
fi

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${DISKTREE_FUZZ_BUILD:-$root/build-fuzz}"
fuzzers=(parse_filename root_path stocker_bouton choose_zone user_text export_reader)

cd "$root"
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j "${DISKTREE_JOBS:-$(nproc)}" --target fuzzers

# Fuzzing writes new inputs to a scratch corpus; the seeds in the repo stay as they are.
work="$(mktemp -d /tmp/disktree-fuzz-XXXXXX)"
trap 'rm -rf "$work"' EXIT
artifacts="${DISKTREE_FUZZ_ARTIFACTS:-$build/fuzz-artifacts}"
mkdir -p "$artifacts"

# One fuzzer per core at a time: each is single-threaded, so every one still gets a whole
# core for its seconds while the others run beside it.
jobs="${DISKTREE_JOBS:-$(nproc)}"
fuzz_one() {
    local name=$1
    local corpus="$work/$name" log="$work/$name.log" start=$SECONDS
    mkdir -p "$corpus"
    cp "$here/corpus/$name"/* "$corpus"/
    # -timeout: one input taking a second means something hangs; -rss_limit_mb keeps a
    # leak from eating the machine.
    if "$build/bin/fuzz_$name" "$corpus" -max_total_time="$seconds" -timeout=1 \
        -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 \
        -artifact_prefix="$artifacts/$name-" >"$log" 2>&1; then
        local runs
        runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
        echo "fuzz_$name: ok, ${runs:-?} runs in $((SECONDS - start)) s" >"$work/$name.ok"
    else
        echo "fuzz_$name: FAILED after $((SECONDS - start)) s; its log:" >"$work/$name.failed"
        tail -n 60 "$log" >>"$work/$name.failed"
    fi
}
for name in "${fuzzers[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
    fuzz_one "$name" &
done
wait

failed=0
for name in "${fuzzers[@]}"; do
    if [ -f "$work/$name.ok" ]; then
        cat "$work/$name.ok"
    else
        if [ -f "$work/$name.failed" ]; then
            cat "$work/$name.failed" >&2
        else
            echo "fuzz_$name: gave no result" >&2
        fi
        failed=1
    fi
done
exit "$failed"
