#!/usr/bin/env bash
# The pictures are opened in their fixed order, a failure is reported for the
# first file that fails, and the text display opens none. Watched with strace.
# usage: startup_order.sh PROGRAM PICTURES_DIR BANNER_FILE
set -u
prog=$1 pictures=$2 banner=$3
command -v strace >/dev/null || { echo "strace is missing"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

# Runs the program in $work/disk; sets out, status and opened (the .pcx names in order).
# The sanitizer build's leak checker cannot work under a tracer.
run() {
    out=$(cd "$work/disk" && TOVRA_SCREEN=headless TOVRA_DISK="$work/disk" ASAN_OPTIONS=detect_leaks=0 \
        timeout 20 strace -f -qq -e trace=openat -o "$work/trace" "$prog" "$@" <"$work/keys")
    status=$?
    opened=$(grep -o '"[^"]*\.pcx"' "$work/trace" | tr -d '"' | xargs -n1 basename 2>/dev/null | tr '\n' ' ')
}

expect() { # what, got, want
    if [ "$2" != "$3" ]; then
        echo "FAIL $1: got [$2] want [$3]"
        fail=1
    fi
}

mkdir "$work/disk"
printf '\033' >"$work/keys"

run
expect "missing table: message" "$out" $'\nError: No se puede abrir el archivo.'
expect "missing table: status" "$status" 1
expect "missing table: files opened" "$opened" "mesa.pcx "

cp "$pictures"/*.pcx "$work/disk/"
printf '\003' | dd of="$work/disk/filo3.pcx" bs=1 seek=1 conv=notrunc status=none
run
expect "bad filo3: message" "$out" $'\nError: El PCX no es PCX version 5.'
expect "bad filo3: status" "$status" 3
expect "bad filo3: files opened" "$opened" "mesa.pcx filo5.pcx filo4.pcx filo2.pcx filo1.pcx filo3.pcx "

rm "$work/disk"/*.pcx
run -t
expect "text display: status" "$status" 0
expect "text display: files opened" "$opened" ""

cp "$pictures"/*.pcx "$work/disk/"
rm "$work/disk/$banner"
run
expect "missing banner: status" "$status" 1
expect "missing banner: last file opened" "${opened##*filo3.pcx }" "$banner "

[ $fail -eq 0 ] && echo "startup order: all cases passed"
exit $fail
