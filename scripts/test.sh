#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_missing $RUN_PACKAGES $TEST_PACKAGES
build_tree -DTOVRA_WERROR=ON -DTOVRA_BENCH=ON
cd "$BUILD"
ctest --output-on-failure -j "$(nproc)" "$@"
