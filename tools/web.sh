#!/usr/bin/env bash
# The games in a web page. Installs what the web build needs when it is missing (Debian's emscripten,
# node and npm, and brotli for the compressed copies; the terminal widget from npm, pinned by
# web/package-lock.json), builds the five games for the web into build/web/, and serves that folder.
# Usage: tools/web.sh build                 builds only
#        tools/web.sh serve [--port N] [--no-isolation]
#                                           builds, then serves build/web on 127.0.0.1 (a free port unless
#                                           given) with the headers that threads in a page need, and
#                                           prints the address to open; Ctrl-C stops it
#        tools/web.sh deps [--tests]        installs only (--tests: also Chromium and the test driver)
#        tools/web.sh test NATIVE_BUILD [GAME...]
#                                           builds, then compares the pages (in headless Chromium) with
#                                           the native build in NATIVE_BUILD: each game's first picture
#                                           (or those named), a session typed into discdrop's page,
#                                           blokaz3d's high scores kept over a reload, a native
#                                           session of each game replayed in its page, and keys
#                                           handed over while a game ends, and presents of
#                                           known pictures shown exactly
set -euo pipefail
cd "$(dirname "$0")/.."

site=build/web
cmake_dir=build/web-cmake
npm_dir=build/web-npm

# Debian's emscripten runs its JavaScript tools with whatever node is first on PATH, and they need
# Debian's node modules (acorn), which live here.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

apt_install() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [[ ${#missing[@]} -eq 0 ]] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [[ $(id -u) -ne 0 ]] && sudo=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The npm packages, installed as web/package-lock.json pins them, into a folder of the build tree so
# the checkout stays clean. tests: with the test driver too.
npm_install() {
    local tests=$1 stamp="$npm_dir/installed"
    local lock have=""
    lock="$(sha256sum web/package-lock.json | cut -d' ' -f1)"
    [[ -f "$stamp" ]] && have="$(cat "$stamp")"
    # An install with the test driver serves a build as well.
    if [[ "$have" == "$lock tests=yes" || "$have" == "$lock tests=$tests" ]]; then
        return 0
    fi
    mkdir -p "$npm_dir"
    cp web/package.json web/package-lock.json "$npm_dir/"
    local omit=(--omit=dev)
    [[ "$tests" == yes ]] && omit=()
    echo "Installing the npm packages of web/package-lock.json into $npm_dir"
    (cd "$npm_dir" && npm ci "${omit[@]}" --ignore-scripts --no-audit --no-fund --loglevel=error)
    echo "$lock tests=$tests" >"$stamp"
}

deps() {
    local tests=no
    [[ "${1:-}" == --tests ]] && tests=yes
    # gzip is in every Debian system; brotli is not.
    local packages=(cmake make python3 emscripten brotli)
    # A node of another origin may already be there (and bring its own npm); Debian's is taken otherwise.
    command -v node >/dev/null || packages+=(nodejs)
    command -v npm >/dev/null || packages+=(npm)
    [[ "$tests" == yes ]] && packages+=(chromium)
    apt_install "${packages[@]}"
    npm_install "$tests"
}

build() {
    deps "$@"
    emcmake cmake -S . -B "$cmake_dir" -DCMAKE_BUILD_TYPE=Release -DGAMEKIT_TESTS=OFF -DGAMEKIT_PLATFORM=web \
        -DGAMEKIT_WEB_SITE="$PWD/$site" -DGAMEKIT_WEB_XTERM="$PWD/$npm_dir/node_modules/@xterm/xterm" >/dev/null
    cmake --build "$cmake_dir" --target web_site -j"$(nproc)" >/dev/null
    echo "Built the games for the web into $site/"
}

case "${1:-}" in
    build) build "${@:2}" ;;
    serve)
        build
        exec python3 web/serve.py "$site" "${@:2}"
        ;;
    deps) deps "${@:2}" ;;
    test)
        [[ -d "${2:-}" ]] || { echo "tools/web.sh test: name a native build tree" >&2; exit 2; }
        build --tests
        # The page of bench/web_present.cpp, which shows pictures of its own through the games' page.
        cmake --build "$cmake_dir" --target web_present -j"$(nproc)" >/dev/null
        GAMEKIT_WEB_SITE="$PWD/$site" GAMEKIT_WEB_NPM="$PWD/$npm_dir" GAMEKIT_NATIVE_DIR="$(cd "$2" && pwd)" \
            GAMEKIT_WEB_PRESENT="$PWD/$cmake_dir/web_frames" GAMEKIT_WEB_GAMES="${*:3}" \
            exec node --test web/tests/first_picture.mjs web/tests/session.mjs web/tests/storage.mjs \
            web/tests/replay.mjs web/tests/ending.mjs web/tests/present.mjs
        ;;
    *)
        echo "Usage: tools/web.sh build | serve [--port N] [--no-isolation] | deps [--tests] | test NATIVE_BUILD [GAME...]" >&2
        exit 2
        ;;
esac
