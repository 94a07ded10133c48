#!/usr/bin/env bash
# Installs what is missing, then builds with warnings as errors and runs every
# test twice: in a plain build (build/) and in one with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-san/). Both halves always run; the summary
# at the end names each, and the command fails if either failed.
# Arguments go to both ctest runs (bash scripts/test.sh -R Kernel).
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_missing run test
set +e

# half NAME BUILD_DIR CMAKE_OPTIONS...: builds and tests one half; its status.
half() {
    local name=$1
    BUILD=$2
    shift 2
    echo "=== $name: $BUILD"
    build_tree -DTOVRA_TESTS=ON -DTOVRA_WERROR=ON "$@" || return 1
    (cd "$BUILD" && UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --output-on-failure --no-tests=error -j "$(nproc)" "${CTEST_ARGS[@]}")
}

CTEST_ARGS=("$@")
half "normal" "${TOVRA_BUILD:-$TOP/build}" -DTOVRA_BENCH=ON -DTOVRA_SANITIZE=OFF
plain=$?
half "sanitizers" "${TOVRA_BUILD_SAN:-$TOP/build-san}" -DTOVRA_SANITIZE=ON
san=$?

verdict() { [ "$1" -eq 0 ] && echo "bien" || echo "FALLO"; }
echo "=== Resumen: compilacion normal: $(verdict $plain); con sanitizers: $(verdict $san)"
[ $plain -eq 0 ] && [ $san -eq 0 ]
