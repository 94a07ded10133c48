#!/usr/bin/env bash
# Builds in Release with the benchmarks, runs every benchmark with
# repetitions beside its peer on one core (TOVRA_BENCH_CORE, the last one
# unless set), and prints one table (bench/README.md).
#   bench/run.sh            the full run (several minutes, one of them the demonstration)
#   bench/run.sh --smoke    each benchmark once, briefly, in an existing build: CI's check
#                           that they still run; its figures mean nothing
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PY=/usr/bin/python3
SMOKE=0
BUILD="$ROOT/build-bench"
while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) SMOKE=1 ;;
    --build) BUILD="$2"; shift ;;
    *) echo "uso: $0 [--smoke] [--build carpeta]" >&2; exit 2 ;;
  esac
  shift
done

if [ "$SMOKE" = 0 ]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTOVRA_BENCH=ON -DTOVRA_TESTS=OFF >/dev/null
  cmake --build "$BUILD" -j "$(nproc)" >/dev/null
  # Repetitions of the benchmarks in one program interleaved at random, so that a
  # figure and its peer in the same program meet the same spells of host load.
  GB=(--benchmark_repetitions=7 --benchmark_report_aggregates_only=true
      --benchmark_enable_random_interleaving=true)
  PILLOW=(7 20)
  DEMO_SECONDS=60
  TRACE_ROUNDS=9
  LAUNCHES=5
else
  GB=(--benchmark_min_time=0.001)
  PILLOW=(1 1)
  DEMO_SECONDS=0
  TRACE_ROUNDS=1
fi

OUT="$(mktemp -d)"
trap 'rm -rf "$OUT"' EXIT
# Every benchmark and its peer on one core, the same for the whole run.
export TOVRA_BENCH_CORE=${TOVRA_BENCH_CORE:-$(( $(nproc) - 1 ))}
PIN=(taskset -c "$TOVRA_BENCH_CORE")
export TOVRA_BENCH_LOAD_BEFORE="$(cut -d' ' -f1 /proc/loadavg)"
export TOVRA_BUSY_PCX="$OUT/busy.pcx"
$PY "$ROOT/bench/peers/busy_picture.py" "$TOVRA_BUSY_PCX"
for b in pc kernel pcx app host; do
  "${PIN[@]}" "$BUILD/bench/$b/bench_$b" "${GB[@]}" --benchmark_out="$OUT/$b.json" \
    --benchmark_out_format=json >/dev/null 2>"$OUT/$b.err" || { cat "$OUT/$b.err" >&2; exit 1; }
done
pictures=("$ROOT"/assets/{mesa,filo5,filo4,filo2,filo1,filo3,bsemaf}.pcx)
"${PIN[@]}" $PY "$ROOT/bench/peers/pillow_decode.py" "${PILLOW[@]}" "${pictures[@]}" \
  "$TOVRA_BUSY_PCX" >"$OUT/pillow.json"
if [ "$DEMO_SECONDS" != 0 ]; then
  $PY "$ROOT/bench/demo.py" "$BUILD" "$DEMO_SECONDS" "$LAUNCHES" >"$OUT/demo.json"
fi
$PY "$ROOT/bench/trace.py" "$BUILD" "$TRACE_ROUNDS" "$([ "$DEMO_SECONDS" = 0 ] && echo 1 || echo "$DEMO_SECONDS")" \
  >"$OUT/trace_cost.json"
$PY "$ROOT/bench/table.py" "$OUT" $([ "$SMOKE" = 1 ] && echo --smoke)
