#!/usr/bin/env bash
# Builds everything and starts a program. Usage: ./play.sh [name] (default: the kit demo)
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
cmake -S . -B build/play -DCMAKE_BUILD_TYPE=Release -DGAMEKIT_TESTS=OFF >/dev/null
cmake --build build/play -j"$(nproc)" >/dev/null
name="${1:-kitdemo}"
program=$(find build/play -type f -name "$name" -perm -u+x | head -n 1)
if [[ -z "$program" ]]; then
    echo "play.sh: no program called $name" >&2
    exit 1
fi
exec "$program" "${@:2}"
