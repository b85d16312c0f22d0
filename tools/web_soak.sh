#!/usr/bin/env bash
# Soaks the game pages in headless Chromium (tools/web_soak.mjs): one tab goes from page to page,
# typing keys, entering names and ending games, beside other tabs of other games, and every page must
# answer within 2 s throughout. Builds the pages first, as tools/web.sh test does.
# Usage: tools/web_soak.sh [SECONDS] [NAVIGATIONS]
#   (default 600 s; ends sooner after NAVIGATIONS navigations of the first tab; the short form in the
#   tests: tools/web_soak.sh 90 20)
# WEB_SOAK_SEED=N replays one run's choices; WEB_SOAK_DUMP=FOLDER keeps a failure's screenshots there.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
navigations="${2:-}"
tools/web.sh build --tests
GAMEKIT_WEB_SITE="$PWD/build/web" GAMEKIT_WEB_NPM="$PWD/build/web-npm" \
    exec node tools/web_soak.mjs "$seconds" ${navigations:+"$navigations"}
