#!/usr/bin/env bash
# Makes the Debian package from the build tree, unpacks it into a temporary root, checks that every
# file is where the desktop entries, the icon theme, the manual and the launcher look for it, and plays
# blokaz3d headless from the unpacked launcher as a player with an empty data folder.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR CPACK GAME... (the games of games.cmake)
set -euo pipefail
build="$1"
source="$2"
cpack="$3"
games=("${@:4}")
programs=(gamekit-games "${games[@]}")

top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

"$cpack" --config "$build/CPackConfig.cmake" -B "$top/out" >"$top/cpack.log" 2>&1 ||
    fail "cpack failed: $(tail -20 "$top/cpack.log")"
debs=("$top"/out/*.deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || fail "cpack made no single .deb: ${debs[*]}"
deb="${debs[0]}"
[[ "$(dpkg-deb -f "$deb" Package)" == gamekit-games ]] || fail "the package is not called gamekit-games"
dpkg-deb -f "$deb" Depends | grep -q 'libsdl2' || fail "no dependency on SDL2: $(dpkg-deb -f "$deb" Depends)"
strangers=$(dpkg-deb -c "$deb" | awk '$2 != "root/root"')
[[ -z "$strangers" ]] || fail "files not owned by root: $strangers"

root="$top/root"
dpkg-deb -x "$deb" "$root"
outside=$(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[[ -z "$outside" ]] || fail "files outside usr/: $outside"
usr="$root/usr"
# The programs' folder: the launcher's, which the first menu entry names.
launcher=$(sed -n 's/^Exec="\([^"]*\)".*/\1/p' "$usr/share/applications/gamekit-games-${games[0]}.desktop")
[[ "$launcher" =~ ^/usr/[^/]+/gamekit-games$ ]] ||
    fail "the first menu entry names no launcher directly under /usr: '$launcher'"
bin="$root$(dirname "$launcher")"
for program in "${programs[@]}"; do
    [[ -x "$bin/$program" ]] || fail "no program $program beside the launcher $launcher"
done

# A menu entry a game: it starts the game through the installed launcher and names an icon of the
# hicolor theme, there in every size, as a PNG of that size.
for game in "${games[@]}"; do
    entry="$usr/share/applications/gamekit-games-$game.desktop"
    [[ -f "$entry" ]] || fail "no desktop entry for $game"
    grep -qx "Exec=\"$launcher\" $game" "$entry" || fail "$game's entry: $(grep Exec "$entry")"
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [[ -n "$icon" ]] || fail "$game's entry names no icon"
    for size in 48 64 128 256; do
        png="$usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
        [[ -f "$png" ]] || fail "no icon usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
        [[ "$(od -An -tx1 -N8 "$png" | tr -d ' ')" == 89504e470d0a1a0a ]] || fail "$png is no PNG"
        # The header's width and height, big-endian, right after the signature and the chunk's head.
        read -r w3 w2 w1 w0 h3 h2 h1 h0 < <(od -An -tu1 -j16 -N8 "$png")
        width=$(((w3 << 24) | (w2 << 16) | (w1 << 8) | w0))
        height=$(((h3 << 24) | (h2 << 16) | (h1 << 8) | h0))
        [[ $width == "$size" && $height == "$size" ]] || fail "$png is $width x $height, not $size"
    done
done

# The collection's metainfo names exactly the menu entries there are.
metainfo=("$usr"/share/metainfo/*.metainfo.xml)
[[ ${#metainfo[@]} -eq 1 && -f "${metainfo[0]}" ]] || fail "no single metainfo file in usr/share/metainfo"
launchables=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "${metainfo[0]}" | sort)
entries=$(cd "$usr/share/applications" && ls -- *.desktop | sort)
[[ "$launchables" == "$entries" ]] ||
    fail "the metainfo's launchables ($launchables) differ from the menu entries ($entries)"

[[ -f "$usr/share/doc/gamekit-games/copyright" ]] || fail "no copyright file"
gzip -t "$usr/share/doc/gamekit-games/changelog.gz" || fail "no compressed changelog"

# A manual page a program, holding every line of its --help as the program prints it.
for program in "${programs[@]}"; do
    page="$usr/share/man/man6/$program.6.gz"
    [[ -f "$page" ]] || fail "no manual page usr/share/man/man6/$program.6.gz"
    gzip -t "$page" || fail "$page is not compressed with gzip"
    text=$(zcat "$page" | grep -v '^\.' | sed -e 's/\\-/-/g' -e 's/\\&//g' -e 's/\\e/\\/g')
    synopsis=$(zcat "$page" | sed -n '/^\.SH SYNOPSIS/{n;p}' | sed 's/\\-/-/g')
    help=$(env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=none "$bin/$program" --help </dev/null) ||
        fail "$program --help failed"
    first=1
    while IFS= read -r line; do
        if [[ $first == 1 ]]; then
            [[ "${line#*: }" == "$synopsis" ]] ||
                fail "$program's page gives the synopsis '$synopsis' for '$line'"
            first=0
        elif ! grep -qxF -- "$line" <<<"$text"; then
            fail "$program's manual page lacks the help's line '$line'"
        fi
    done <<<"$help"
done

# The launcher's data files, where it copies them from: share/gamekit-games beside its bin/, in the
# folders games.cmake gives them (build/games.json: the game's data folder, then its files).
data="$usr/share/gamekit-games"
data_files=0
while read -r folder file; do
    cmp -s "$source/$file" "$data/$folder/$(basename "$file")" ||
        fail "usr/share/gamekit-games/$folder/$(basename "$file") is missing or differs from the source's"
    data_files=$((data_files + 1))
done < <(python3 -c 'import json, sys
for game in json.load(open(sys.argv[1])):
    for file in game["data"]:
        print(game["data_folder"], file)' "$build/games.json")
((data_files > 0)) || fail "$build/games.json names no data files"

# A player with an empty data folder and home starts blokaz3d from the unpacked launcher, starts a
# game (space), ends it (Q) and leaves the outro (Q); -v has the game say what it did.
home="$top/home"
mkdir "$home"
printf ' QQ' | env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_DATA_HOME="$top/data" \
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$bin/gamekit-games" blokaz3d -v >"$top/play.log" 2>&1 ||
    fail "blokaz3d from the package ended with status $?: $(tail -20 "$top/play.log")"
grep -q 'launch main game' "$top/play.log" && grep -q 'quiting to outro' "$top/play.log" ||
    fail "blokaz3d did not start and end a game: $(tail -20 "$top/play.log")"
work="$top/data/gamekit-games/blokaz3d"
cmp -s "$data/blokaz3d/Blokaz3D.bmp" "$work/Blokaz3D.bmp" ||
    fail "the working folder did not get the title picture: $(ls -A "$work" 2>&1)"
sessions=("$work"/session-*.rec)
[[ -s "${sessions[0]}" ]] || fail "the launcher recorded no session of the game: $(ls -A "$work")"
[[ -z "$(ls -A "$home")" ]] || fail "the game wrote into the home folder instead: $(ls -A "$home")"
echo "package test: passed"
