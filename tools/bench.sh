#!/usr/bin/env bash
# Builds every benchmark (Release, in build/bench) and prints one table of speed figures: each with
# its median and spread, its goal, and whether it holds. References are measured in the same run.
# Usage: tools/bench.sh [build-dir]   (about twenty minutes; installs what it needs, Xvfb, pixman and
# the web build's among them; the frame programs for a page go to build-dir-web). Exit status 0 when
# every goal holds and no figure is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh --tests --bench
build="${1:-build/bench}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DGAMEKIT_BENCH=ON -DGAMEKIT_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
results="$build/results"
rm -rf "$results"
mkdir -p "$results"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# web_frames_build DIR: the frame programs of bench/web_frames.cpp for a page, and the page of
# bench/web_present.cpp, in DIR/web_frames.
web_frames_build() {
    export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH} # As tools/web.sh: emscripten's tools need it.
    emcmake cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=Release -DGAMEKIT_TESTS=OFF -DGAMEKIT_PLATFORM=web \
        -DGAMEKIT_WEB_SITE="$(realpath -m "$1")/site" -DGAMEKIT_WEB_XTERM="$PWD/build/web-npm/node_modules/@xterm/xterm" &&
        cmake --build "$1" --target web_frames web_present -j"$(nproc)"
}

# run NAME PROGRAM [ARGS]: one benchmark program, its figures as JSON, its own output in a log.
run() {
    local name="$1"
    shift
    echo "bench: $name" >&2
    "$@" --benchmark_out="$results/$name.json" --benchmark_out_format=json >"$results/$name.log" 2>&1 ||
        echo "bench: $name failed, see $results/$name.log" >&2
}
reps=--benchmark_repetitions=5
run handoff "$build/bench/bench_handoff"
run handoff_direct "$build/bench/bench_handoff_direct"
run handoff_pinned taskset -c 0 "$build/bench/bench_handoff" --benchmark_filter='Plot|Mutex'
run raster "$build/bench/bench_raster" $reps
run raster_reference "$build/bench/bench_raster_reference" $reps --benchmark_enable_random_interleaving=true
# Each game's benchmark (games.cmake lists them); blokaz3d's loop step is timed apart below.
declare -A filters=([blokaz3d]=--benchmark_filter=-GameFrame [discdrop]=--benchmark_filter=Fall)
for game in $(tools/game_names.sh); do
    run "$game" "$build/$game/bench_$game" $reps ${filters[$game]:-}
done
# blokaz3d's loop step without and with a recording: runs in turn, so that both see the same load.
frames=(--benchmark_filter=GameFrame --benchmark_repetitions=3)
for round in 1 2 3; do
    run "blokaz3d_frames_$round" "$build/blokaz3d/bench_blokaz3d" "${frames[@]}"
    run "blokaz3d_recorded_$round" env GAMEKIT_RECORD="$results/frames.rec" "$build/blokaz3d/bench_blokaz3d" \
        "${frames[@]}"
done
rm -f "$results/frames.rec"

# The window copy and the games as programs need a real X server; the probe starts its own.
echo "bench: window copy (Xvfb)" >&2
env -u SDL_VIDEODRIVER xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/bench_present" $reps \
    --benchmark_out="$results/present.json" --benchmark_out_format=json >"$results/present.log" 2>&1 ||
    echo "bench: window copy failed, see $results/present.log" >&2
echo "bench: the games as programs (about a minute)" >&2
python3 bench/game_probe.py "$build" 10 >"$results/probe.json" 2>"$results/probe.log" ||
    echo "bench: probe failed, see $results/probe.log" >&2

echo "bench: replays of recorded sessions" >&2
python3 bench/replay_probe.py "$build" 10 >"$results/replay.json" 2>"$results/replay.log" ||
    echo "bench: replay probe failed, see $results/replay.log" >&2

echo "bench: a replay's peak memory on a whole 100 MiB recording (about a minute)" >&2
python3 bench/replay_memory.py "$build" 3 >"$results/replay_memory.json" 2>"$results/replay_memory.log" ||
    echo "bench: replay memory failed, see $results/replay_memory.log" >&2

# The games in their web pages, in headless Chromium: downloads, what a cold load transfers, an idle
# page's processor time, first pictures, the frames above timed in a page, and a whole picture's
# present. Builds the pages as ./play.sh --web does (their compressed copies with them), and the frame
# programs beside this build.
echo "bench: the web pages (about six minutes)" >&2
if tools/web.sh deps --tests >"$results/web.log" 2>&1 && tools/web.sh build >>"$results/web.log" 2>&1 &&
    web_frames_build "$build-web" >>"$results/web.log" 2>&1; then
    GAMEKIT_WEB_SITE="$PWD/build/web" GAMEKIT_WEB_NPM="$PWD/build/web-npm" GAMEKIT_NATIVE_DIR="$(realpath "$build")" \
        node bench/web_probe.mjs "$build-web/web_frames" 5 >"$results/web.json" 2>>"$results/web.log" ||
        { rm -f "$results/web.json"; echo "bench: web probe failed, see $results/web.log" >&2; }
else
    echo "bench: the web build failed, see $results/web.log" >&2
fi

python3 bench/bench_table.py "$results"
