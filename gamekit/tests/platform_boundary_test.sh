#!/usr/bin/env bash
# The boundary check itself: a small tree that keeps the boundary passes, and each way of crossing it
# fails, naming the file and line. Usage: platform_boundary_test.sh <check script>
set -euo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What the real tree does and may keep doing: a platform file on its own headers and the system's,
# a game on the kit's modules, a game's test on the headless platform's controls.
clean_tree() {
    mkdir -p "$1/gamekit/platform" "$1/gamekit/internal" "$1/skyraid/tests" "$1/skyraid/data"
    printf 'gamekit_game(skyraid\n    KIT gamekit)\n' >"$1/games.cmake"
    printf '#pragma once\n#include "gamekit/platform/keyevent.h"\n#include <SDL.h>\n#include <vector>\n' \
        >"$1/gamekit/platform/platform.h"
    printf '#include "gamekit/platform/platform.h"\n#include "gamekit/platform/web/canvas.h"\n  #  include <cstdint>\n' \
        >"$1/gamekit/platform/window_web.cpp"
    printf '#include "gamekit/platform/keyevent.h"\n' >"$1/gamekit/internal/keyevent.h"
    printf 'function(gamekit_add_platform name)\nendfunction()\ngamekit_add_platform(web\n    platform/window_web.cpp)\n' \
        >"$1/gamekit/CMakeLists.txt"
    printf '#include "gamekit/platform/platform.h"\n// The platform says whether waits spin.\n' \
        >"$1/gamekit/internal/event.cpp"
    printf '#ifdef __EMSCRIPTEN__\n#include <emscripten.h>\n#endif\n' >"$1/gamekit/platform/web_system.cpp"
    printf '#include "StandardSound.h"\n#include "gamekit/sound.h"\n#include "gamekit/io.h"\n' \
        >"$1/skyraid/StandardSound.cpp"
    printf '#include "gamekit/platform/null_audio_control.h"\n' >"$1/skyraid/tests/sound_test.cpp"
    printf 'RIFF\0\0#include "gamekit/platform/platform.h"\n' >"$1/skyraid/data/boom.wav"
}

clean_tree "$work/clean"
if ! out=$(bash "$check" "$work/clean" 2>&1) || [[ -n "$out" ]]; then
    echo "FAIL: a tree that keeps the boundary was refused:"
    echo "$out"
    exit 1
fi

# file | the line added at its end | the report expected
cases=(
    'gamekit/platform/window_web.cpp|#include "gamekit/internal/picture.h"|gamekit/platform/window_web.cpp:4: the platform includes the kit'
    'gamekit/platform/platform.h|# include <gamekit/internal/startorder.h>|gamekit/platform/platform.h:5: the platform includes the kit'
    'gamekit/platform/window_web.cpp|#include "../internal/keyevent.h"|gamekit/platform/window_web.cpp:4: the platform includes the kit'
    'gamekit/platform/window_web.cpp|#include "gamekit/graph.h"|gamekit/platform/window_web.cpp:4: the platform includes the kit'
    'gamekit/platform/window_web.cpp|#include "gamekit/platform/../internal/console.h"|gamekit/platform/window_web.cpp:4: the platform includes the kit'
    'gamekit/internal/event.cpp|#ifdef __EMSCRIPTEN__|gamekit/internal/event.cpp:3: the kit names a platform'
    'gamekit/internal/event.cpp|#include <emscripten/threading.h>|gamekit/internal/event.cpp:3: the kit names a platform'
    'gamekit/io.cpp|#if defined(__linux__) && !defined(NDEBUG)|gamekit/io.cpp:1: the kit names a platform'
    'gamekit/tests/wait_test.cpp|#if _WIN32|gamekit/tests/wait_test.cpp:1: the kit names a platform'
    'gamekit/platform/platform.h|[[noreturn]] void Exit(int status);|gamekit/CMakeLists.txt:3: the platform web defines no Exit (gamekit/platform/platform.h:5)'
    'gamekit/platform/platform.h|std::vector<std::string> ProgramWords();|gamekit/CMakeLists.txt:3: the platform web defines no ProgramWords (gamekit/platform/platform.h:5)'
    'skyraid/StandardSound.cpp|#include "gamekit/platform/platform.h"|skyraid/StandardSound.cpp:4: a game includes the platform layer'
    'skyraid/sound/Mixer.h|#include <gamekit/platform/null_audio_control.h>|skyraid/sound/Mixer.h:1: a game includes the platform layer'
)
failed=0
for c in "${cases[@]}"; do
    IFS='|' read -r file line expected <<<"$c"
    tree="$work/case"
    rm -rf "$tree"
    clean_tree "$tree"
    mkdir -p "$(dirname "$tree/$file")"
    echo "$line" >>"$tree/$file"
    status=0
    out=$(bash "$check" "$tree" 2>&1) || status=$?
    if [[ $status -ne 1 || "$out" != *"$expected"* ]]; then
        echo "FAIL: $line in $file: status $status, expected \"$expected\" in:"
        echo "$out"
        failed=1
    fi
done
exit "$failed"
