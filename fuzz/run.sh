#!/usr/bin/env bash
# Builds the fuzz targets with clang++ (AddressSanitizer and UBSan on) and runs them side by
# side for the seconds given, each from its seeds in fuzz/corpus/. What a run finds stays in
# the build folder: the inputs it adds under corpus/, a failing one as fuzz_*-crash-*.
# Usage: fuzz/run.sh [SECONDS]   (20 by default; BUILD_DIR=build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
build=${BUILD_DIR:-build-fuzz}

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGARUTORAN_FUZZ=ON -DGARUTORAN_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
out=$(realpath "$build")
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp

targets=(hyo help wave)
pids=()
for t in "${targets[@]}"; do
    mkdir -p "$out/corpus/$t"
    # An input that runs ten seconds counts as a hang.
    "$out/fuzz_$t" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$out/fuzz_$t-" "$out/corpus/$t" "fuzz/corpus/$t" \
        >"$out/fuzz_$t.log" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
    t=${targets[i]}
    if wait "${pids[i]}"; then
        echo "fuzz_$t: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$out/fuzz_$t.log" | tail -n 1)"
    else
        status=1
        echo "fuzz_$t FAILED; its log, $build/fuzz_$t.log, ends:" >&2
        tail -n 40 "$out/fuzz_$t.log" >&2
    fi
done
exit $status
