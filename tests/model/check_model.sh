#!/bin/sh
# Usage: check_model.sh MODEL MODE EXPECT [spin -D options...]
#   MODE    safety (assertions and invalid end states, exhaustive); exclusion
#           (assertions only, breadth first: for a model that deadlocks);
#           deadlock (breadth first, so that the trail is the shortest, which
#           is then replayed and printed as the protocol's own steps); or the
#           name of an ltl formula of MODEL, checked under weak fairness
#   EXPECT  pass, or the pan message that the search must stop with
# DEPTH, when set, is the search's depth limit (500000).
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
# A copy beside the trail, which the replay looks for next to the model.
cp "$model" "$work/model.pml"
cd "$work"
model=model.pml
depth=${DEPTH:-500000}

fail() { echo "FAIL: $*" >&2; exit 1; }

spin -a "$@" "$model" >spin.out 2>&1 || { cat spin.out; fail "spin -a $*"; }
if [ "$mode" = safety ]; then
    "$CC" -O2 -w -DSAFETY -DNOCLAIM -o pan pan.c || fail "pan does not compile"
    ./pan -m"$depth" -w20 >pan.out 2>&1 || true
    searched='invalid end states\t+'
elif [ "$mode" = exclusion ]; then
    "$CC" -O2 -w -DSAFETY -DNOCLAIM -DBFS -o pan pan.c || fail "pan does not compile"
    ./pan -E -m"$depth" -w22 >pan.out 2>&1 || true
    searched='assertion violations\t+\ninvalid end states\t- (disabled by -E flag)'
elif [ "$mode" = deadlock ]; then
    "$CC" -O2 -w -DSAFETY -DNOCLAIM -DBFS -o pan pan.c || fail "pan does not compile"
    ./pan -m"$depth" -w22 >pan.out 2>&1 || true
    searched='invalid end states\t+'
else
    # Weak fairness over up to eight processes needs more than the default NFAIR.
    "$CC" -O2 -w -DNFAIR=3 -o pan pan.c || fail "pan does not compile"
    ./pan -a -f -N "$mode" -m"$depth" -w22 >pan.out 2>&1 || true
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
    [ "$mode" = deadlock ] || exit 0
    # The steps that lead there, and where each task then stands.
    spin -t "$@" "$model" >replay.out 2>&1 || fail "the trail does not replay"
    echo "=== the shortest way to the deadlock:"
    sed -n 's/^ *\(filosofo .*\)$/\1/p' replay.out
    sed -n '/^#processes/,$p' replay.out
    # Every philosopher has taken a fork and waits for the next, all blocked.
    takers=$(sed -n 's/^ *filosofo \([0-9]\) toma .*/\1/p' replay.out | sort -u | wc -l)
    [ "$takers" -eq 5 ] || fail "$takers philosophers took a fork on the way, not 5"
    stuck=$(grep -c '^[[:space:]]*blocked\[[0-4]\] = 1' replay.out)
    [ "$stuck" -eq 5 ] || fail "$stuck philosophers blocked at the end, not 5"
    exit 0
fi

[ "$errors" -eq 0 ] || fail "$errors error(s); replay: spin -t -p $* $model"
grep -q 'max search depth too small' pan.out && fail "search cut at the depth limit"
grep -q 'Search not completed' pan.out && fail "search not completed"

# Code of the protocol that no state reaches would make the checks vacuous.
dead=$(awk '/^unreached in /{on = ($0 ~ /philosopher|main_loop/); next}
            on && /, state / && !/"-end-"/' pan.out)
[ -z "$dead" ] || fail "unreached protocol code: $dead"
