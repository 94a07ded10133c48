#!/usr/bin/env bash
# Installs the Debian packages that are missing (as root or through sudo),
# then configures and builds into build/. Sourced by run.sh and test.sh.
set -euo pipefail

TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${TOVRA_BUILD:-$TOP/build}

# What building and running need, and what the tests need on top.
RUN_PACKAGES="build-essential cmake libncurses-dev libsdl2-dev zlib1g-dev libgtest-dev libgmock-dev console-data"
TEST_PACKAGES="libbenchmark-dev libx11-dev strace tmux xvfb xdotool x11-apps imagemagick python3-pil spin clang libclang-rt-14-dev chromium"

install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if ! command -v apt-get >/dev/null; then
        echo "Faltan paquetes: ${missing[*]} (instalelos con el gestor de su sistema; vea README.md)" >&2
        return 1
    fi
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    echo "Instalando: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build_tree [cmake options...]: configures and builds everything.
build_tree() {
    cmake -S "$TOP" -B "$BUILD" "$@" >/dev/null
    cmake --build "$BUILD" -j "$(nproc)"
}

# build_programs: only the two programs, for a quick first run.
build_programs() {
    cmake -S "$TOP" -B "$BUILD" >/dev/null
    cmake --build "$BUILD" -j "$(nproc)" --target tovra_semaforos tovra_buzones
}
