#!/usr/bin/env bash
# Keeps the platform boundary where it is: the platform layer (gamekit/platform/) includes nothing of
# the kit beyond its own headers, so any platform can sit beside the others behind platform.h; the
# kit's sources outside it name no platform and test no platform's macro, so that what differs
# between platforms is one of platform.h's functions, which every platform defines; and a game's own
# sources never include the platform layer (their tests may: they run against the headless platform).
# Names every offending line by file and number; exits 1 when there is one.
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

# Every platform defines every function platform.h declares. The linker says so only of the functions
# a program on that platform uses, and one platform is linked by a benchmark alone. The declarations
# and definitions stand at the start of a line (namespaces are not indented); the platforms are the
# gamekit_add_platform calls of gamekit/CMakeLists.txt, one name twice when it differs by build.
if [[ -f gamekit/CMakeLists.txt ]]; then
    mapfile -t functions < <(
        grep -nE '^(\[\[noreturn\]\] )?[A-Za-z_][^(]*[ *&][A-Z][A-Za-z0-9_]*\(' gamekit/platform/platform.h |
            sed -E 's/^([0-9]+):(\[\[noreturn\]\] )?[^(]*[ *&]([A-Z][A-Za-z0-9_]*)\(.*/\1 \3/')
    mapfile -t calls < <(grep -n 'gamekit_add_platform(' gamekit/CMakeLists.txt | cut -d: -f1)
    for at in "${calls[@]}"; do
        # The call from its line to its closing parenthesis: the platform's name, then its files.
        read -r -a words < <(tail -n "+$at" gamekit/CMakeLists.txt | tr '\n' ' ' |
            sed -E 's/^[^(]*\(([^)]*)\).*/\1\n/')
        platform=${words[0]}
        files=()
        for file in "${words[@]:1}"; do
            [[ -f "gamekit/$file" ]] && files+=("gamekit/$file")
        done
        for entry in "${functions[@]}"; do
            name=${entry#* }
            if ((${#files[@]} == 0)) ||
                ! grep -hE "^[^ /#].*[ *&]${name}\(" "${files[@]}" | grep -qvE ';[[:space:]]*$'; then
                echo "gamekit/CMakeLists.txt:$at: the platform $platform defines no $name" \
                    "(gamekit/platform/platform.h:${entry%% *})"
                found=1
            fi
        done
    done
fi

existing=()
for game in "${games[@]}"; do
    [[ -d "$game" ]] && existing+=("$game")
done
if ((${#existing[@]})); then
    report "a game includes the platform layer" < <(
        grep -rnIE --exclude-dir=tests "${include}[^\">]*gamekit/platform/" "${existing[@]}" || true)
fi

exit "$found"
