#!/usr/bin/env bash
# Builds everything, then opens the list of games, or starts the game named.
# Usage: ./play.sh [game [arguments]]   (game: blokaz3d, hivegrid, armorclash, discdrop, skyraid,
#        or kitdemo / kitdemo_direct, the kit's own demonstration)
# Each game runs in its own folder under $XDG_DATA_HOME/gamekit-games (default
# ~/.local/share/gamekit-games), where its high scores stay from one run to the next.
set -euo pipefail
cd "$(dirname "$0")"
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
