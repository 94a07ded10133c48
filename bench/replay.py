"""The replay on a one-hour trace. Records one of each display with
tovra_semaforos at TOVRA_SPEED=64 (an hour of the kernel's clock in under a
minute), then: bench_replay's plain reading of the file, parsing, opening
to the first screen and a jump to a random instant (Google Benchmark); and
the program itself, headless, from its launch to its first screen
(TOVRA_TRACE_TIMES) and its peak memory (ru_maxrss), five launches each.

usage: replay.py BUILD [MINUTES]   (prints JSON; MINUTES of the kernel's clock, 60)"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

build = sys.argv[1]
minutes = float(sys.argv[2]) if len(sys.argv) > 2 else 60
SPEED = 64
PROG = os.path.join(build, "app", "tovra_semaforos")
REPLAY = os.path.join(build, "replay", "tovra_repeticion")
BENCH = os.path.join(build, "bench", "replay", "bench_replay")


def record(path, args):
    env = dict(os.environ, TOVRA_SPEED=str(SPEED), TOVRA_SCREEN="headless", TOVRA_TRACE=path)
    p = subprocess.Popen([PROG] + args, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, env=env)
    time.sleep(minutes * 60 / SPEED)
    p.stdin.write(b"\x1b")
    p.stdin.flush()
    p.wait()


def launch(path):
    env = dict(os.environ, TOVRA_SCREEN="headless", TOVRA_TRACE_TIMES="1")
    t0 = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
    p = subprocess.Popen([REPLAY, path], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, env=env)
    scene = None
    for line in p.stderr:
        if line.startswith(b"TOVRA_TIMES"):
            scene = int(line.split(b"scene_ns=")[1].split()[0])
            p.stdin.write(b"\x1b")
            p.stdin.flush()
    _, status, usage = os.wait4(p.pid, 0)
    return (scene - t0) / 1e6 if scene else None, usage.ru_maxrss / 1024


def main():
    out = {}
    with tempfile.TemporaryDirectory() as tmp:
        for name, args in (("texto", ["-t"]), ("imagenes", [])):
            path = os.path.join(tmp, name + ".json")
            record(path, args)
            b = subprocess.run([BENCH, "--benchmark_format=json", "--benchmark_repetitions=5",
                                "--benchmark_report_aggregates_only=true"],
                               env=dict(os.environ, TOVRA_BENCH_REPLAY_TRACE=path),
                               capture_output=True, text=True, check=True)
            medians = {r["run_name"]: r for r in json.loads(b.stdout)["benchmarks"]
                       if r.get("aggregate_name") == "median"}
            runs = [launch(path) for _ in range(5)]
            out[name] = {
                "MB": os.path.getsize(path) / 2**20,
                "bench_ms": {k: v["real_time"] for k, v in medians.items()},
                "seek_max_ms": medians.get("BM_replay_seek", {}).get("max_ms"),
                "records": medians.get("BM_replay_parse", {}).get("registros"),
                "first_screen_ms": statistics.median(r[0] for r in runs if r[0] is not None),
                "peak_MB": max(r[1] for r in runs),
            }
    json.dump(out, sys.stdout, indent=1)
    print()


main()
