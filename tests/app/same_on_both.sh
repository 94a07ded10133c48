#!/usr/bin/env bash
# Two builds of same_run, for two processors, write the same screens for the
# same seed and ticks: the text page and the picture with its palette, for a
# few seeds.
# usage: same_on_both.sh NATIVE_TOOL OTHER_TOOL PICTURES_DIR [EMULATOR]
set -u
native=$1 other=$2 pictures=$3 emulator=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runner=()
[ -n "$emulator" ] && runner=("$emulator")
fail=0
for mode in text picture; do
    for seed in 1 12345 65535; do
        a=$work/native-$mode-$seed b=$work/other-$mode-$seed
        "$native" "$mode" "$seed" 4000 "$pictures" "$a" || { echo "FAIL native $mode $seed: $?"; fail=1; continue; }
        "${runner[@]}" "$other" "$mode" "$seed" 4000 "$pictures" "$b" || { echo "FAIL other $mode $seed: $?"; fail=1; continue; }
        # A run whose screen never changed would match trivially.
        distinct=$(grep -a -E '^[0-9]+ [0-9]+ [0-9a-f]{16}$' "$a" | cut -d' ' -f3 | sort -u | wc -l)
        if [ "$distinct" -lt 50 ]; then
            echo "FAIL $mode $seed: only $distinct different screens in the native run"
            fail=1
        fi
        if ! cmp "$a" "$b"; then
            first=$(cmp "$a" "$b" 2>/dev/null | head -1)
            echo "FAIL $mode seed $seed: the two builds differ ($first)"
            fail=1
        else
            echo "$mode seed $seed: $(stat -c %s "$a") bytes alike, $distinct different screens"
        fi
    done
done
exit $fail
