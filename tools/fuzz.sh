#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, address and UB sanitizers) and runs each for a fixed time
# on its committed seeds. Every input that ever crashed a target stays in its corpus as a regression
# case, so each run replays them first.
# Usage: tools/fuzz.sh [SECONDS] [TARGET...]   (default 30 s a target; the long run: tools/fuzz.sh 3600)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh --fuzz

seconds="${1:-30}"
shift || true
targets=("$@")
[[ ${#targets[@]} -eq 0 ]] && targets=(title_picture bee_picture highscore keydecode rdcard strtocard wave recording replay)

dir="${FUZZ_BUILD_DIR:-build/fuzz}"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DGAMEKIT_FUZZ=ON -DGAMEKIT_TESTS=OFF >/dev/null
mkdir -p "$dir"
cmake --build "$dir" -j"$(nproc)" --target "${targets[@]/#/fuzz_}" >"$dir/build.log" 2>&1 ||
    { tail -n 40 "$dir/build.log"; exit 1; }

bin="$(cd "$dir" && pwd)/fuzz"
seeds="$PWD/fuzz/corpus"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp"
failed=()
for t in "${targets[@]}"; do
    # New inputs found in this run go to a scratch corpus; the committed seeds stay small.
    work="$dir/runs/$t"
    rm -rf "$work" && mkdir -p "$work/corpus" "$work/artifacts"
    log="$work/log.txt"
    limits=(-timeout=10 -max_len=4096)
    if [[ $t == replay ]]; then
        # Each input replays in a game program, which the target gives 15 s; the recordings are larger,
        # and the sessions kept as the games' test data and the reader's seeds start it too.
        limits=(-timeout=60 -max_len=16384)
        cp hivegrid/tests/sessions/*.rec skyraid/tests/sessions/*.rec "$seeds"/recording/*.rec "$work/corpus/"
    fi
    if (cd "$work" && "$bin/fuzz_$t" -max_total_time="$seconds" "${limits[@]}" -rss_limit_mb=2048 \
        -artifact_prefix=artifacts/ -print_final_stats=1 corpus "$seeds/$t") \
        >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz $t: ${runs:-?} inputs in ${seconds} s, no fault"
    else
        echo "fuzz $t: FAILED, see $log (the input is in $work/artifacts/)"
        tail -n 30 "$log"
        failed+=("$t")
    fi
done
[[ ${#failed[@]} -eq 0 ]] || { echo "fuzz targets with faults: ${failed[*]}"; exit 1; }
