#!/usr/bin/env bash
# Plays each game headless with random keys under a sanitizer build and checks that it never
# crashes, never stops answering, leaks nothing at exit and leaves the terminal as it found it.
# Usage: tools/soak.sh [SECONDS] [address|thread] [GAME...]
#   (default 30 s a game under the address and UB sanitizers; the long run: tools/soak.sh 600)
# SOAK_SEED=N replays one run's random keys.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh --tests

seconds="${1:-30}"
variant="${2:-address}"
shift 2 || shift $#
games=("$@")
[[ ${#games[@]} -eq 0 ]] && mapfile -t games < <(tools/game_names.sh)

dir="${SOAK_BUILD_DIR:-build/test-$variant}" # test.sh has built it already
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGAMEKIT_SANITIZE="$variant" -DGAMEKIT_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" --target "${games[@]}" >/dev/null

run=()
# ThreadSanitizer cannot map its shadow memory with the kernel's full address randomisation.
[[ "$variant" == thread ]] && run=(setarch "$(uname -m)" -R)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" TSAN_OPTIONS="halt_on_error=1"
failed=()
for game in "${games[@]}"; do
    seed="${SOAK_SEED:-$RANDOM$RANDOM}"
    "${run[@]}" python3 tools/soak.py soak "$game" "$dir/$game/$game" "$dir/run/$game" "$seconds" "$seed" ||
        failed+=("$game")
done
[[ ${#failed[@]} -eq 0 ]] || { echo "soak failed for: ${failed[*]}"; exit 1; }
