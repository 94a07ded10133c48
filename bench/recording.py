"""What recording costs, builds side by side. For each build: the kernel's
semaphore and mailbox round trips with the trace hooks compiled away
("hoy"), with the hooks and no port ("apagado") and recording ("encendido":
a thread draining the port as observe/'s does), in rounds that alternate
builds and modes so that a busy host weighs on each alike; the figure is the
round-trip thread's CPU time, the median of every repetition. Then, for each
build, a recorded run of tovra_semaforos headless at the default speed: the
kernel's msclock against the trace's host times (ms a second; the PC's clock
gives 1000.15), which tells whether the trace's times still follow the host.

usage: recording.py ROUNDS CORES SECONDS BUILD...   (CORES for taskset: 13,14)"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

rounds, cores, seconds, builds = int(sys.argv[1]), sys.argv[2], float(sys.argv[3]), sys.argv[4:]
MODES = (("hoy", "bench_kernel_notrace", "0"), ("apagado", "bench_kernel", "0"),
         ("encendido", "bench_kernel", "1"))


def round_trips(build, binary, trace):
    args = ["taskset", "-c", cores, os.path.join(build, "bench", "kernel", binary),
            "--benchmark_filter=BM_kernel_(sem|mbox)_roundtrip", "--benchmark_format=json",
            "--benchmark_repetitions=3", "--benchmark_min_time=0.2"]
    out = subprocess.run(args, capture_output=True, text=True, check=True,
                         env=dict(os.environ, TOVRA_BENCH_TRACE=trace)).stdout
    got = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "aggregate":
            continue
        name = "sem" if "sem" in b["name"] else "mbox"
        got.setdefault(name, []).append(b["cpu_time"])
        if trace == "1":
            got.setdefault(name + "_dropped", []).append(b["dropped"])
    return got


def costs():
    samples = {b: {m: {} for m, _, _ in MODES} for b in builds}
    for _ in range(rounds):
        for build in builds:
            for mode, binary, trace in MODES:
                for k, v in round_trips(build, binary, trace).items():
                    samples[build][mode].setdefault(k, []).extend(v)
    out = {}
    for build, modes in samples.items():
        med = {m: {k: (sum(v) if k.endswith("_dropped") else statistics.median(v))
                   for k, v in s.items()} for m, s in modes.items()}
        for name in ("sem", "mbox"):
            med["encendido"][name + "_ratio"] = med["encendido"][name] / med["hoy"][name]
        out[build] = med
    return out


def closing_event(trace):
    with open(trace, encoding="utf-8") as f:
        lines = f.read().splitlines()
    return json.loads(lines[-2])  # the line before the closing bracket


def msclock_per_second(build, tmp):
    trace = os.path.join(tmp, "run.json")
    env = dict(os.environ, TOVRA_SCREEN="headless", TOVRA_TRACE=trace)
    for key in ("TOVRA_SPEED", "TOVRA_REPORT"):
        env.pop(key, None)
    p = subprocess.Popen(["taskset", "-c", cores, os.path.join(build, "app", "tovra_semaforos"), "-t"],
                         stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, env=env)
    time.sleep(seconds)  # the measurement's own length, not a wait for a condition
    p.stdin.write(b"\033")
    p.stdin.close()
    p.wait(timeout=60)
    fin = closing_event(trace)
    span = float(fin["ts"]) / 1e6
    return {"msclock_per_second": fin["args"]["msclock"] / span if span else 0, "seconds": span}


with tempfile.TemporaryDirectory() as tmp:
    clocks = {b: msclock_per_second(b, tmp) for b in builds}
print(json.dumps({"round_trips": costs(), "clock": clocks, "cores": cores}, indent=1))
