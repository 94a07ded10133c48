#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test;
# then the same suite again built with AddressSanitizer and UndefinedBehaviorSanitizer.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_missing $RUN_PACKAGES $TEST_PACKAGES
build_tree -DTOVRA_WERROR=ON -DTOVRA_BENCH=ON
(cd "$BUILD" && ctest --output-on-failure -j "$(nproc)" "$@")
BUILD=${TOVRA_BUILD_SAN:-$TOP/build-san}
build_tree -DTOVRA_WERROR=ON -DTOVRA_SANITIZE=ON
cd "$BUILD"
UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$(nproc)" "$@"
