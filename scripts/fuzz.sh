#!/usr/bin/env bash
# fuzz.sh <minutes> [reader...]: builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and
# UBSan into build/fuzz, then runs each reader's target (every one when none is named: template, stack,
# scene_book, presets, store) for the given number of minutes, with the JSON dictionary and the seeds of
# fuzz/seeds. Inputs found to crash are kept in build/fuzz/findings/<reader>/; the corpus grows in
# build/fuzz/corpus/<reader>/ from run to run. Fails when any target found a fault. Not part of the
# tests: run it by hand or on a schedule.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ] || ! [[ $1 =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 <minutes> [template|stack|scene_book|presets|store ...]" >&2
    exit 2
fi
minutes=$1; shift
readers=("$@")
[ ${#readers[@]} -gt 0 ] || readers=(template stack scene_book presets store)

"$top/scripts/install-deps.sh"
build="$top/build/fuzz"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESSARON_FUZZ=ON -DTESSARON_TESTS=OFF -DTESSARON_SANITIZE=address,undefined >/dev/null
targets=()
for r in "${readers[@]}"; do targets+=("fuzz_$r"); done
cmake --build "$build" --parallel "${TESSARON_JOBS:-$(nproc)}" --target "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failed=()
for r in "${readers[@]}"; do
    corpus="$build/corpus/$r"
    findings="$build/findings/$r"
    mkdir -p "$corpus" "$findings"
    seeds=()
    [ -d "$top/fuzz/seeds/$r" ] && seeds=("$top/fuzz/seeds/$r")
    echo "Fuzzing the $r reader for $minutes minute(s)"
    if ! "$build/fuzz/fuzz_$r" "$corpus" "${seeds[@]}" -dict="$top/fuzz/json.dict" \
        -max_total_time=$((minutes * 60)) -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$findings/" -print_final_stats=1; then
        failed+=("$r")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "Faults found by: ${failed[*]} (inputs in $build/findings)" >&2
    exit 1
fi
echo "No faults found."
