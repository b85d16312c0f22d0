#!/usr/bin/env bash
# Builds the Debian package of the launcher and the five games (Release, with Debian's hardening
# flags; the programs in /usr/games, as the games section wants) into build/pkg-deb/, then checks it
# with lintian and its metainfo with appstreamcli.
# Usage: tools/package.sh        Install it with: sudo apt install ./build/pkg-deb/gamekit-games_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh --package

dir=build/pkg-deb
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DGAMEKIT_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DGAMEKIT_INSTALL_BINDIR=games \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$dir" -j"$(nproc)" >/dev/null
rm -f "$dir"/gamekit-games_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(echo "$dir"/gamekit-games_*.deb)
[[ -f "$deb" ]] || { echo "package.sh: cpack made no package in $dir" >&2; exit 1; }

echo "=== lintian $deb"
lintian --fail-on error "$deb"
echo "=== appstreamcli validate"
appstreamcli validate --no-net "$dir/launcher/gamekit-games.metainfo.xml" # Made from games.cmake.
echo "Made $deb: install it with  sudo apt install ./$deb"
