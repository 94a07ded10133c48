#!/bin/sh
# Usage: check_model.sh MODEL MODE EXPECT [spin -D options...]
#   MODE    safety (assertions and invalid end states, exhaustive), or the
#           name of an ltl formula of MODEL, checked under weak fairness
#   EXPECT  pass, or the pan message that the search must stop with
# A missing tool is a failure: the model is only worth something if it runs.
set -eu

model=$1 mode=$2 expect=$3
shift 3
CC=${CC:-cc}
for tool in spin "$CC"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool not found (apt-get install spin gcc)" >&2
        exit 1
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

spin -a "$@" "$model" >spin.out 2>&1 || { cat spin.out; fail "spin -a $*"; }
if [ "$mode" = safety ]; then
    "$CC" -O2 -w -DSAFETY -DNOCLAIM -o pan pan.c || fail "pan does not compile"
    ./pan -m500000 -w20 >pan.out 2>&1 || true
    searched='invalid end states\t+'
else
    # Weak fairness over up to eight processes needs more than the default NFAIR.
    "$CC" -O2 -w -DNFAIR=3 -o pan pan.c || fail "pan does not compile"
    ./pan -a -f -N "$mode" -m500000 -w20 >pan.out 2>&1 || true
    searched="never claim         \t+ ($mode)\nacceptance   cycles \t+ (fairness enabled)"
fi
cat pan.out

printf "$searched\n" | while IFS= read -r line; do
    grep -qF "$line" pan.out || fail "pan did not search as asked: $line"
done
errors=$(sed -n 's/.*errors: \([0-9][0-9]*\).*/\1/p' pan.out)
[ -n "$errors" ] || fail "no result from pan"

if [ "$expect" != pass ]; then
    [ "$errors" -gt 0 ] || fail "the planted fault went unnoticed"
    grep -qF "pan:1: $expect" pan.out || fail "pan stopped, but not with: $expect"
    exit 0
fi

[ "$errors" -eq 0 ] || fail "$errors error(s); replay: spin -t -p $* $model"
grep -q 'max search depth too small' pan.out && fail "search cut at the depth limit"
grep -q 'Search not completed' pan.out && fail "search not completed"

# Code of the protocol that no state reaches would make the checks vacuous.
dead=$(awk '/^unreached in /{on = ($0 ~ /philosopher|main_loop/); next}
            on && /, state / && !/"-end-"/' pan.out)
[ -z "$dead" ] || fail "unreached protocol code: $dead"
