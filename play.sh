#!/usr/bin/env bash
# Builds everything, then opens the list of games, or starts the game named.
# Usage: ./play.sh [game [arguments]]   (game: one of games.cmake, as ./play.sh --help lists them,
#        or kitdemo / kitdemo_direct, the kit's own demonstration)
#        ./play.sh --web [--port N]   (every game in a web page: builds them for the web into
#        build/web/ and serves that folder on 127.0.0.1, printing the address to open)
# Each game runs in its own folder under $XDG_DATA_HOME/gamekit-games (default
# ~/.local/share/gamekit-games), where its high scores stay from one run to the next.
set -euo pipefail
cd "$(dirname "$0")"
[[ "${1:-}" == --web ]] && exec tools/web.sh serve "${@:2}"
tools/deps.sh
cmake -S . -B build/play -DCMAKE_BUILD_TYPE=Release -DGAMEKIT_TESTS=OFF >/dev/null
cmake --build build/play -j"$(nproc)" >/dev/null
case "${1:-}" in
    kitdemo | kitdemo_direct)
        mkdir -p "build/play/run/$1"
        cd "build/play/run/$1"
        exec "../../gamekit/$1" "${@:2}"
        ;;
    *) exec build/play/launcher/gamekit-games "$@" ;;
esac
