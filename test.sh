#!/usr/bin/env bash
# Builds and runs every test: a plain build, then under ThreadSanitizer and under Address- and
# UndefinedBehaviorSanitizer. Usage: ./test.sh [--quick] (--quick: the plain build only)
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh --tests --bench
tools/web.sh deps --tests # The plain build's test of the web pages builds them.

jobs=$(nproc)
variants=(plain thread address)
[[ "${1:-}" == "--quick" ]] && variants=(plain)

for variant in "${variants[@]}"; do
    dir="build/test-$variant"
    sanitize=""
    bench=ON # The plain build also compiles the benchmarks, so they never rot.
    [[ "$variant" != plain ]] && sanitize="$variant" && bench=OFF
    # A warning fails the build; not under the address sanitizer, with which GCC 12 warns of
    # uninitialised use inside <regex>, wrongly.
    werror=ON
    [[ "$variant" == address ]] && werror=OFF
    echo "=== $variant build"
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGAMEKIT_SANITIZE="$sanitize" -DGAMEKIT_BENCH="$bench" \
        -DGAMEKIT_WERROR="$werror" >/dev/null
    cmake --build "$dir" -j"$jobs" >/dev/null
    run=()
    # ThreadSanitizer cannot map its shadow memory with the kernel's full address randomisation.
    [[ "$variant" == thread ]] && run=(setarch "$(uname -m)" -R)
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        "${run[@]}" ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 300
done

# clang's warnings, then short forms of the fuzzing and the soak (the long ones: tools/fuzz.sh 3600,
# tools/soak.sh 600).
if [[ "${1:-}" != "--quick" ]]; then
    echo "=== clang: every source compiled, warnings as errors (checks only, no build)"
    tools/clang_check.sh
    echo "=== fuzzing, 20 s a target"
    tools/fuzz.sh 20
    echo "=== soak, 20 s a game (address and UB sanitizers; one first-build game under ThreadSanitizer)"
    tools/soak.sh 20 address
    tools/soak.sh 20 thread blokaz3d
fi
