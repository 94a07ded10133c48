#!/usr/bin/env bash
# Installs what is missing, then builds with warnings as errors and runs every
# test twice: in a plain build (build/) and in one with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-san/). On an x86-64 machine a third half
# cross-builds for 64-bit ARM (build-arm64/) and runs its tests under
# qemu-user (TOVRA_ARM64=0 leaves it out). Every half always runs; the summary
# at the end names each, and the command fails if any failed.
# Arguments go to every ctest run (bash scripts/test.sh -R Kernel).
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
        ctest --output-on-failure --no-tests=error -j "$(nproc)" "${HALF_ARGS[@]}" "${CTEST_ARGS[@]}")
}

# What the arm64 half leaves out, because qemu-user is not a 64-bit ARM
# machine (everything else of the suite runs there as it runs here):
# - it keeps two real-time signals for itself and forwards the others on its
#   own schedule: the tests that end the program by each signal in turn;
# - it is a program of its own with threads, address space, memory and stack
#   of its own: the tests that limit processes, memory or the stack, or
#   measure what the program holds;
# - it runs the code some ten times slower: the runs of the real timer at
#   2000 to 4000 times the PC's rate, whose bounds are the kernel's under a
#   host that keeps pace (the same runs with ticks raised by hand stay in),
#   and the run at 1000 times that must fill a small disk within its minute.
ARM64_LEAVES_OUT='Signals/EverySignal\.|Ends\.EverySignalThatWouldEnd|NoThreadForTheScreen|MemoryLimited|HugeClaim|LoaderProcess\.HeaderErrors|SmallStackLimit|AStackTooSmall|StandardInputClosed|LongRun\.HostTimerFast|Soak\.|SpeedsAtTheEndsOfTheRange|ADiskThatFills'

CTEST_ARGS=("$@")
HALF_ARGS=()
native=${TOVRA_BUILD:-$TOP/build}
half "normal" "$native" -DTOVRA_BENCH=ON -DTOVRA_SANITIZE=OFF
plain=$?
half "sanitizers" "${TOVRA_BUILD_SAN:-$TOP/build-san}" -DTOVRA_SANITIZE=ON
san=$?

verdict() { [ "$1" -eq 0 ] && echo "bien" || echo "FALLO"; }
summary="compilacion normal: $(verdict $plain); con sanitizers: $(verdict $san)"
arm=0
if [ "$(uname -m)" = x86_64 ] && [ "${TOVRA_ARM64:-1}" != 0 ]; then
    # The sanitizers do not run under qemu-user; the native build's runs are
    # what this one's must match, screen for screen.
    HALF_ARGS=(-E "$ARM64_LEAVES_OUT")
    if arm64_ready; then
        half "arm64 (qemu-user)" "${TOVRA_BUILD_ARM64:-$TOP/build-arm64}" \
            -DCMAKE_TOOLCHAIN_FILE="$TOP/cmake/aarch64-linux-gnu.cmake" -DTOVRA_SANITIZE=OFF \
            -DTOVRA_NATIVE_BUILD="$native"
        arm=$?
    else
        arm=1
    fi
    summary="$summary; arm64 bajo qemu: $(verdict $arm)"
fi
echo "=== Resumen: $summary"
[ $plain -eq 0 ] && [ $san -eq 0 ] && [ $arm -eq 0 ]
