#!/usr/bin/env bash
# Installs what is missing, builds the two programs and makes the Debian
# package a lab installs (apt-get install ./tovra_<version>_<arch>.deb).
#   bash scripts/package.sh          for this machine's processor, in build/
#   bash scripts/package.sh arm64    cross-built for 64-bit ARM on x86-64, in build-arm64/
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_missing run
toolchain=()
case "${1:-}" in
"") ;;
arm64)
    if [ "$(uname -m)" != x86_64 ]; then
        echo "El paquete arm64 se compila en cruzado desde x86-64; aqui basta: bash scripts/package.sh" >&2
        exit 1
    fi
    arm64_ready
    BUILD=${TOVRA_BUILD_ARM64:-$TOP/build-arm64}
    toolchain=(-DCMAKE_TOOLCHAIN_FILE="$TOP/cmake/aarch64-linux-gnu.cmake")
    ;;
*)
    echo "uso: bash scripts/package.sh [arm64]" >&2
    exit 2
    ;;
esac
log=$(mktemp)
echo "Compilando y empaquetando en ${BUILD#"$TOP"/}/ ..." >&2
if ! { cmake -S "$TOP" -B "$BUILD" -DTOVRA_TESTS=OFF "${toolchain[@]}" &&
    cmake --build "$BUILD" -j "$(nproc)" --target tovra_semaforos tovra_buzones &&
    (cd "$BUILD" && cpack -G DEB); } >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "No se pudo hacer el paquete." >&2
    exit 1
fi
rm -f "$log"
ls "$BUILD"/tovra_*.deb
