#!/usr/bin/env bash
# Keeps the platform boundary where it is: the platform layer (gamekit/platform/) includes nothing of
# the kit beyond its own headers, so any platform can sit beside the others behind platform.h; the
# kit's sources outside it name no platform and test no platform's macro, so that what differs
# between platforms is one of platform.h's functions; and a game's own sources never include the
# platform layer (their tests may: they run against the headless platform). Names every offending
# line by file and number; exits 1 when there is one.
# Usage: tools/check_platform_boundary.sh [source root]
set -euo pipefail
tools="$(cd "$(dirname "$0")" && pwd)"
cd "${1:-$tools/..}"

directive='#[[:space:]]*include[[:space:]]*[<"]'
include="^[[:space:]]*$directive"
found=0

# grep prints file:line:text; -I passes over binary files.
report() { # what, then grep's lines on standard input
    local line
    while IFS= read -r line; do
        echo "${line%%:*}:$(cut -d: -f2 <<<"$line"): $1: $(cut -d: -f3- <<<"$line" | sed 's/^[[:space:]]*//')"
        found=1
    done
}

if [[ ! -d gamekit/platform || ! -f games.cmake ]]; then
    echo "no gamekit/platform/ or games.cmake under $(pwd)" >&2
    exit 2
fi
# The games' folders, as games.cmake lists them, and the launcher's.
mapfile -t games < <(bash "$tools/game_names.sh" .)
games+=(launcher)

# A platform file may name the kit's tree only as gamekit/platform/, and never climb out of it.
report "the platform includes the kit" < <(
    grep -rnIE "${include}(gamekit/|[^\">]*\.\./)" gamekit/platform |
        grep -vE "^[^:]+:[0-9]+:[[:space:]]*${directive}gamekit/platform/([A-Za-z0-9_]+/)*[A-Za-z0-9_]+\.h[\">]" || true)

# The kit's C and C++ sources outside the platform layer, its tests and demo among them.
report "the kit names a platform" < <(
    grep -rnIE --include='*.cpp' --include='*.h' --include='*.c' \
        'EMSCRIPTEN|emscripten|__linux__|__APPLE__|_WIN32|__unix__' gamekit |
        grep -v '^gamekit/platform/' || true)

existing=()
for game in "${games[@]}"; do
    [[ -d "$game" ]] && existing+=("$game")
done
if ((${#existing[@]})); then
    report "a game includes the platform layer" < <(
        grep -rnIE --exclude-dir=tests "${include}[^\">]*gamekit/platform/" "${existing[@]}" || true)
fi

exit "$found"
