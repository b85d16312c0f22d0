#!/usr/bin/env bash
# Prints the games' names, one a line, in the order of games.cmake: for scripts that run before any
# build (a configured tree has them in build/games.json too).
# Usage: tools/game_names.sh [source root]
set -euo pipefail
manifest="${1:-$(dirname "$0")/..}/games.cmake"
[[ -f "$manifest" ]] || { echo "game_names.sh: no $manifest" >&2; exit 2; }
names=$(sed -n 's/^gamekit_game(\([a-z][a-z0-9_]*\).*/\1/p' "$manifest")
[[ -n "$names" ]] || { echo "game_names.sh: $manifest names no game" >&2; exit 2; }
echo "$names"
