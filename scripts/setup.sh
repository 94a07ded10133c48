#!/usr/bin/env bash
# Installs the Debian or Ubuntu packages that are missing (as root or through
# sudo), and configures and builds into build/. Sourced by run.sh and test.sh.
# The packages are listed in scripts/packages.txt.
set -euo pipefail

TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${TOVRA_BUILD:-$TOP/build}
PACKAGES_FILE=$TOP/scripts/packages.txt

# package_groups SET...: the list's groups of those sets, one a line ("a|b").
package_groups() {
    awk -v sets=" $* " '!/^[[:space:]]*#/ && NF == 2 && index(sets, " " $1 " ") { print $2 }' \
        "$PACKAGES_FILE"
}

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# The first name of a group that apt can install here, or nothing.
installable() {
    local name candidate
    for name in ${1//|/ }; do
        candidate=$(apt-cache policy "$name" 2>/dev/null | awk '/Candidate:/ { print $2 }')
        if [ -n "$candidate" ] && [ "$candidate" != "(none)" ]; then
            echo "$name"
            return
        fi
    done
}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# install_missing SET...: installs one package of each group of those sets
# that has none installed yet.
install_missing() {
    local missing=() group name wanted=()
    while read -r group; do
        local have=""
        for name in ${group//|/ }; do installed "$name" && have=$name && break; done
        [ -z "$have" ] && missing+=("$group")
    done < <(package_groups "$@")
    [ ${#missing[@]} -eq 0 ] && return 0
    if ! command -v apt-get >/dev/null; then
        echo "Faltan paquetes: ${missing[*]} (instalelos con el gestor de su sistema; vea README.md)" >&2
        return 1
    fi
    # sudo leaves DEBIAN_FRONTEND behind unless env passes it on: without it a
    # package's question (console-data's keyboard) would stop the install.
    echo "Instalando lo que falta: ${missing[*]} ..." >&2
    local log
    log=$(mktemp)
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq >"$log" 2>&1 || {
        cat "$log" >&2
        rm -f "$log"
        return 1
    }
    for group in "${missing[@]}"; do
        name=$(installable "$group")
        if [ -z "$name" ]; then
            echo "Ningun paquete de '$group' existe en este sistema (vea README.md)." >&2
            rm -f "$log"
            return 1
        fi
        wanted+=("$name")
    done
    if ! as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        --no-install-recommends "${wanted[@]}" >"$log" 2>&1; then
        cat "$log" >&2
        echo "No se pudieron instalar: ${wanted[*]}" >&2
        rm -f "$log"
        return 1
    fi
    rm -f "$log"
}

# arm64_ready: on an x86-64 machine, what the 64-bit ARM half of the tests
# needs: the arm64 architecture added to dpkg (so that its libraries install
# beside the host's), the arm64 group of the list, and qemu-user registered
# with the kernel, so that tmux, a shell or a test starts an arm64 program as
# it starts any other.
arm64_ready() {
    if ! dpkg --print-foreign-architectures | grep -qx arm64; then
        echo "Se anade la arquitectura arm64 a dpkg ..." >&2
        as_root dpkg --add-architecture arm64 || return 1
    fi
    install_missing arm64 || return 1
    local misc=/proc/sys/fs/binfmt_misc
    if [ ! -e "$misc/register" ]; then
        as_root mount -t binfmt_misc binfmt_misc "$misc" || {
            echo "No se puede montar binfmt_misc: los programas arm64 no arrancarian." >&2
            return 1
        }
    fi
    if [ ! -e "$misc/qemu-aarch64" ]; then
        as_root update-binfmts --enable qemu-aarch64 || return 1
    fi
}

# build_tree [cmake options...]: configures and builds everything.
build_tree() {
    cmake -S "$TOP" -B "$BUILD" "$@" >/dev/null
    cmake --build "$BUILD" -j "$(nproc)"
}

# build_programs: only the four programs, without the tests; the build's
# output only when it fails.
build_programs() {
    local log
    log=$(mktemp)
    echo "Compilando tovra_semaforos, tovra_buzones, tovra_ingenuo y tovra_ordenado en ${BUILD#"$TOP"/}/ ..." >&2
    if ! { cmake -S "$TOP" -B "$BUILD" -DTOVRA_TESTS=OFF &&
        cmake --build "$BUILD" -j "$(nproc)" --target tovra_semaforos tovra_buzones \
            tovra_ingenuo tovra_ordenado; } >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        echo "La compilacion fallo." >&2
        return 1
    fi
    rm -f "$log"
}
