#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test;
# then the same suite again built with AddressSanitizer and UndefinedBehaviorSanitizer.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_missing $RUN_PACKAGES $TEST_PACKAGES
build_tree -DTOVRA_WERROR=ON
(cd "$BUILD" && ctest --output-on-failure -j "$(nproc)" "$@")
BUILD=${TOVRA_BUILD_SAN:-$TOP/build-san}
build_tree -DTOVRA_WERROR=ON -DTOVRA_SANITIZE=ON
cd "$BUILD"
# The host timer at 2000 times its rate outruns the sanitizers' slower signal
# handlers, whose nesting then overflows the stack (docs/reliability.md); that
# test runs in the plain build only until the nesting is bounded.
UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$(nproc)" -E 'LongRun\.HostTimerFast' "$@"
