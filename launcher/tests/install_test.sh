#!/usr/bin/env bash
# Installs the build tree into a fresh prefix, then, as a player with an empty data folder, asks each
# installed game for its help and plays blokaz3d headless through the installed launcher.
# Usage: install_test.sh BUILD_DIR CMAKE GAME... (the games of games.cmake)
set -euo pipefail
build="$1"
cmake="$2"
games=("${@:3}")

top=$(mktemp -d)
trap 'chmod -R u+w "$top"; rm -rf "$top"' EXIT
prefix="$top/prefix"
fail() { echo "install test: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
# The games only read from the prefix; any user runs them from there.
chmod -R a-w "$prefix"

[[ -x "$prefix/bin/gamekit-games" ]] || fail "no launcher in $prefix/bin"
"$prefix/bin/gamekit-games" --help </dev/null | grep -q '^Usage: gamekit-games' || fail "the launcher gives no help"
for game in "${games[@]}"; do
    [[ -x "$prefix/bin/$game" ]] || fail "no program $game in $prefix/bin"
    # Help must come without a window: no display is reachable here.
    help=$(env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=none "$prefix/bin/$game" --help </dev/null) ||
        fail "$game --help failed"
    grep -q "$game" <<<"$help" || fail "$game --help does not name the game: $help"
    short=$(env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=none "$prefix/bin/$game" -h </dev/null) ||
        fail "$game -h failed"
    [[ "$short" == "$help" ]] || fail "$game -h differs from --help"

    entry="$prefix/share/applications/gamekit-games-$game.desktop"
    [[ -f "$entry" ]] || fail "no desktop entry $entry"
    grep -qx 'Terminal=true' "$entry" || fail "$entry does not open a terminal"
    grep -qx "Exec=\"$prefix/bin/gamekit-games\" $game" "$entry" || fail "$entry does not start $game: $(grep Exec "$entry")"
done

home="$top/home"
mkdir -p "$home" "$top/shots"
printf 'q' | env -u XDG_DATA_HOME HOME="$home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    GAMEKIT_SNAPSHOT_DIR="$top/shots" "$prefix/bin/gamekit-games" blokaz3d >"$top/out" 2>&1 ||
    fail "blokaz3d from the prefix failed: $(cat "$top/out")"
work="$home/.local/share/gamekit-games/blokaz3d"
cmp -s "$prefix/share/gamekit-games/blokaz3d/Blokaz3D.bmp" "$work/Blokaz3D.bmp" ||
    fail "the working folder $work did not get the title picture"
compgen -G "$top/shots/snapshot-*.png" >/dev/null || fail "blokaz3d drew no picture: $(cat "$top/out")"
echo "install test: passed"
