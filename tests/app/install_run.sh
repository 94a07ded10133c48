#!/usr/bin/env bash
# An installed copy, started from a folder without pictures, still finds them;
# so does the build tree's copy. ESC from standard input ends each run.
# usage: install_run.sh BUILD_DIR
set -u
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/elsewhere"
cmake --install "$build" --prefix "$work/prefix" >/dev/null || { echo "FAIL: install"; exit 1; }
fail=0
for prog in "$work/prefix/bin/tovra_semaforos" "$work/prefix/bin/tovra_buzones" \
    "$build/app/tovra_semaforos" "$build/app/tovra_buzones"; do
    out=$(cd "$work/elsewhere" && printf '\033' | TOVRA_SCREEN=headless timeout 20 "$prog" 2>&1)
    status=$?
    if [ $status -ne 0 ] || [ -n "$out" ]; then
        echo "FAIL $prog: status $status, output [$out]"
        fail=1
    fi
done
[ $fail -eq 0 ] && echo "installed and build-tree copies found their pictures"
exit $fail
