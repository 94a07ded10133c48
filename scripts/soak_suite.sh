#!/usr/bin/env bash
# Runs the test command (scripts/test.sh) again and again, each time from a
# fresh clone of the committed HEAD: first with every core kept busy by
# stress-ng, then on two cores only (taskset -c 0,1). Prints each run's wall
# time and result; fails if any run failed.
#   bash scripts/soak_suite.sh [LOADED_RUNS [TWO_CORE_RUNS]]    default 10 and 3
# Each clone lies where a student keeps such work: 120 characters or more
# below TOVRA_SOAK_DIR (default: a new folder under /tmp), with spaces in
# every folder's name. A passing run's clone is removed, a failing one's is
# kept with its log. TOVRA_SOAK_CORES: the two-core runs' cores (default 0,1).
# TOVRA_SOAK_STRESS=0: the loaded runs start no stress-ng of their own, for
# several soaks side by side under one that the caller keeps running.
# The clones are of one commit, so their builds are alike file for file:
# with ccache installed each file is compiled once for all the runs (in
# TOVRA_SOAK_DIR), and the time goes to the tests. TOVRA_SOAK_CCACHE=0 builds
# every clone from nothing.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
set +e
loaded=${1:-10}
two_core=${2:-3}
install_missing run test soak || exit 1
commit=$(git -C "$TOP" rev-parse HEAD)
base=${TOVRA_SOAK_DIR:-$(mktemp -d /tmp/tovra-soak-XXXXXX)}
work="$base/Mis documentos/cursos de sistemas operativos 2027/practica de la cena de los filosofos/copias de prueba"
mkdir -p "$work"
cores=${TOVRA_SOAK_CORES:-0,1}
if [ "${TOVRA_SOAK_CCACHE:-1}" != 0 ] && command -v ccache >/dev/null; then
    # Paths below the clones' folder are hashed relative to the build, so
    # that clones under different names share their objects.
    export CCACHE_DIR="$base/ccache" CCACHE_BASEDIR="$work" CCACHE_NOHASHDIR=true
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
[ -n "$(git -C "$TOP" status --porcelain)" ] &&
    echo "Aviso: lo no confirmado en $TOP no entra en las copias; se prueba $commit." >&2

results=()
failed=0

# one NAME [PREFIX...]: one run of test.sh in a fresh clone, under PREFIX.
one() {
    local name=$1 dir=$work/$1
    shift
    rm -rf "$dir"
    git clone -q --no-checkout "$TOP" "$dir" && git -C "$dir" checkout -q "$commit" || return 1
    local load start end rc
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    start=$(date +%s.%N)
    (cd "$dir" && "$@" bash scripts/test.sh </dev/null >"$dir.log" 2>&1)
    rc=$?
    end=$(date +%s.%N)
    local secs verdict=bien
    secs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.0f", b - a }')
    if [ $rc -ne 0 ]; then
        verdict="FALLO (vea $dir.log)"
        failed=1
    else
        rm -rf "$dir" "$dir.log"
    fi
    results+=("$(printf '%-12s %6s s  carga al empezar %-16s %s' "$name" "$secs" "$load" "$verdict")")
    echo "${results[-1]}"
}

for ((i = 1; i <= loaded; i++)); do
    if [ "${TOVRA_SOAK_STRESS:-1}" = 0 ]; then
        one "cargada-$i"
        continue
    fi
    stress-ng --cpu "$(nproc)" --quiet &
    stress=$!
    one "cargada-$i"
    kill "$stress"
    wait "$stress" 2>/dev/null
done
for ((i = 1; i <= two_core; i++)); do
    one "dos-nucleos-$i" taskset -c "$cores"
done

echo "=== $commit, $(nproc) nucleos; cargada: stress-ng --cpu $(nproc); dos nucleos: taskset -c $cores"
echo "=== copias en \"$work\" (${#work} caracteres y el nombre de la prueba)"
printf '%s\n' "${results[@]}"
[ -n "${CCACHE_DIR:-}" ] && echo "=== ccache: $(ccache --print-stats 2>/dev/null | awk -F'\t' '$1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { h += $2 } $1 == "cache_miss" { m = $2 } END { printf "%d objetos de la cache, %d compilados", h, m }')"
[ $failed -eq 0 ] && rmdir -p "$work" 2>/dev/null
exit $failed
