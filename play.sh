#!/usr/bin/env bash
# Builds everything and starts a program in its own working directory.
# Usage: ./play.sh [name [arguments]]   (name: a game, or kitdemo, the default)
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
cmake -S . -B build/play -DCMAKE_BUILD_TYPE=Release -DGAMEKIT_TESTS=OFF >/dev/null
cmake --build build/play -j"$(nproc)" >/dev/null
name="${1:-kitdemo}"
case "$name" in
    blokaz3d | hivegrid | armorclash | discdrop | skyraid) program="$PWD/build/play/$name/$name" ;;
    kitdemo | kitdemo_direct) program="$PWD/build/play/gamekit/$name" ;;
    *)
        echo "play.sh: no program called $name (blokaz3d, hivegrid, armorclash, discdrop, skyraid, kitdemo)" >&2
        exit 1
        ;;
esac
mkdir -p "build/play/run/$name"
cd "build/play/run/$name"
exec "$program" "${@:2}"
