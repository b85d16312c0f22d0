#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
# Usage: tools/deps.sh [--tests] [--bench] [--fuzz] [--package]
set -euo pipefail

packages=(cmake make g++ pkg-config libsdl2-dev libpng-dev)
for option in "$@"; do
    case "$option" in
        # dpkg-dev: the package test's cpack finds the libraries' packages with dpkg-shlibdeps.
        --tests) packages+=(libgtest-dev libgmock-dev libx11-dev xvfb xauth python3 dpkg-dev) ;;
        --bench) packages+=(libbenchmark-dev libpixman-1-dev) ;;
        --fuzz) packages+=(clang libclang-rt-14-dev) ;;
        --package) packages+=(dpkg-dev lintian appstream) ;;
        *) echo "deps.sh: unknown option $option" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
