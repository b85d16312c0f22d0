#!/usr/bin/env bash
# cmake/GameList.cmake on small manifests: a good one gives the list, games.json and the launcher's
# table; each kind of mistake stops it with a message naming the game and the field.
# Usage: game_list_test.sh CMAKE GAMELIST_CMAKE
set -euo pipefail
cmake="$1"
gamelist="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/one/data" "$work/src/two"
echo data >"$work/src/one/data/a.bin"
cat >"$work/run.cmake" <<CMAKE
cmake_minimum_required(VERSION 3.25)
set(PROJECT_SOURCE_DIR "$work/src")
set(CMAKE_BINARY_DIR "$work/bin")
include("$gamelist")
message("games: \${GAMEKIT_GAMES}")
CMAKE
one='gamekit_game(one DESCRIPTION "the first game" KIT gamekit CATEGORY ArcadeGame KEYWORDS a "b c" DATA_FOLDER shared DATA data/a.bin)'
two='gamekit_game(two DESCRIPTION "the second, drawn directly" KIT gamekit_direct CATEGORY BoardGame KEYWORDS d)'
failed=0
fail() { echo "FAIL: $*"; failed=1; }

printf '%s\n# A comment between records.\n%s\n' "$one" "$two" >"$work/src/games.cmake"
if ! out=$("$cmake" -P "$work/run.cmake" 2>&1); then
    fail "a good manifest was refused: $out"
elif [[ "$out" != "games: one;two" ]]; then
    fail "a good manifest gave the list '$out', not one;two"
else
    python3 - "$work/bin/games.json" <<'PYTHON' || failed=1
import json, sys
games = json.load(open(sys.argv[1]))
want = [{"name": "one", "description": "the first game", "kit": "gamekit", "category": "ArcadeGame",
         "keywords": ["a", "b c"], "data_folder": "shared", "data": ["one/data/a.bin"]},
        {"name": "two", "description": "the second, drawn directly", "kit": "gamekit_direct",
         "category": "BoardGame", "keywords": ["d"], "data_folder": "", "data": []}]
if games != want:
    print("FAIL: games.json is %s, not %s" % (games, want))
    sys.exit(1)
PYTHON
    for line in 'DATA_one = {"shared"};' 'Game{"one", "the first game", DATA_one},' 'Game{"two", "the second, drawn directly", {}},'; do
        grep -qF -- "$line" "$work/bin/games/games.h" || fail "the launcher's table lacks '$line': $(cat "$work/bin/games/games.h")"
    done
fi

# manifest | the message expected
cases=(
    "$one"$'\n'"$one|games.cmake, one: the game is named twice"
    'gamekit_game(One DESCRIPTION "x" KIT gamekit CATEGORY ArcadeGame KEYWORDS a)|"One" is no game'"'"'s name'
    'gamekit_game(one KIT gamekit CATEGORY ArcadeGame KEYWORDS a)|games.cmake, one: DESCRIPTION must be'
    'gamekit_game(one DESCRIPTION "a <b>" KIT gamekit CATEGORY ArcadeGame KEYWORDS a)|games.cmake, one: DESCRIPTION must be'
    'gamekit_game(one DESCRIPTION "x" KIT gamekit_fast CATEGORY ArcadeGame KEYWORDS a)|KIT must be gamekit or gamekit_direct, not "gamekit_fast"'
    'gamekit_game(one DESCRIPTION "x" KIT gamekit CATEGORY "Arcade Game" KEYWORDS a)|games.cmake, one: CATEGORY must be'
    'gamekit_game(one DESCRIPTION "x" KIT gamekit CATEGORY ArcadeGame)|games.cmake, one: KEYWORDS must be'
    'gamekit_game(one DESCRIPTION "x" KIT gamekit CATEGORY ArcadeGame KEYWORDS a DATA data/a.bin)|games.cmake, one: DATA needs a DATA_FOLDER'
    'gamekit_game(one DESCRIPTION "x" KIT gamekit CATEGORY ArcadeGame KEYWORDS a DATA_FOLDER one)|games.cmake, one: a DATA_FOLDER without DATA'
    'gamekit_game(one DESCRIPTION "x" KIT gamekit CATEGORY ArcadeGame KEYWORDS a DATA_FOLDER one DATA data/b.bin)|games.cmake, one: no data file'
    'gamekit_game(one DESCRIPTION "x" KIT gamekit CATEGORY ArcadeGame KEYWORDS a DATA_FOLDER one DATA data)|games.cmake, one: no data file'
    '# No record.|games.cmake names no game'
)
for c in "${cases[@]}"; do
    manifest="${c%|*}"
    expected="${c##*|}"
    printf '%s\n' "$manifest" >"$work/src/games.cmake"
    status=0
    out=$("$cmake" -P "$work/run.cmake" 2>&1) || status=$?
    if [[ $status -eq 0 || "$out" != *"$expected"* ]]; then
        fail "$manifest: status $status, expected \"$expected\" in: $out"
    fi
done
exit "$failed"
