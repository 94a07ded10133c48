"""What recording a run costs. The kernel's round trips three ways, in rounds
that alternate so that a busy host weighs on each alike: today's kernel (its
trace hooks compiled away), the hooks with no trace port (off), and with the
port recording (on, a thread on another core draining it). Then both programs
at the default speed with TOVRA_TRACE and TOVRA_REPORT: records a second,
bytes of trace an hour, records lost, the kernel's pace, and CPU beside the
same program running at the same time unrecorded.

usage: trace.py BUILD ROUNDS SECONDS   (prints JSON)"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

build, rounds, seconds = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
BENCH = os.path.join(build, "bench", "kernel")
MODES = (("hoy", "bench_kernel_notrace", "0"), ("apagado", "bench_kernel", "0"),
         ("encendido", "bench_kernel", "1"))
SMOKE = rounds <= 1


def round_trips(binary, trace):
    args = [os.path.join(BENCH, binary), "--benchmark_filter=BM_kernel_(sem|mbox)_roundtrip",
            "--benchmark_format=json"]
    args += ["--benchmark_min_time=0.001"] if SMOKE else ["--benchmark_repetitions=5"]
    out = subprocess.run(args, capture_output=True, text=True, check=True,
                         env=dict(os.environ, TOVRA_BENCH_TRACE=trace)).stdout
    got = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "aggregate":
            continue
        name = "sem" if "sem" in b["name"] else "mbox"
        got.setdefault(name, []).append(b["cpu_time"])
        if "records_per_iteration" in b:
            got.setdefault(name + "_records", []).append(b["records_per_iteration"])
            got.setdefault(name + "_dropped", []).append(b["dropped"])
            got.setdefault(name + "_written", []).append(b["records_per_iteration"] * b["iterations"])
    return got


def costs():
    samples = {m: {} for m, _, _ in MODES}
    for _ in range(rounds):
        for mode, binary, trace in MODES:
            for k, v in round_trips(binary, trace).items():
                samples[mode].setdefault(k, []).extend(v)
    summed = ("_dropped", "_written")
    return {m: {k: (sum(v) if k.endswith(summed) else statistics.median(v)) for k, v in s.items()}
            for m, s in samples.items()}


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def closing_event(trace):
    with open(trace, encoding="utf-8") as f:
        lines = f.read().splitlines()
    return json.loads(lines[-2])  # the line before the closing bracket


def start(prog, env):
    return subprocess.Popen([os.path.join(build, "app", prog), "-t"], stdin=subprocess.PIPE,
                            stdout=subprocess.DEVNULL, env=env)


def plain_env():
    env = dict(os.environ, TOVRA_SCREEN="headless")
    for key in ("TOVRA_SPEED", "TOVRA_TRACE", "TOVRA_REPORT"):
        env.pop(key, None)
    return env


def recorded_run(prog, tmp):
    trace, report = os.path.join(tmp, prog + ".json"), os.path.join(tmp, prog + ".html")
    env = dict(plain_env(), TOVRA_TRACE=trace, TOVRA_REPORT=report)
    return start(prog, env), trace, report, start(prog, plain_env()), time.monotonic()


def stop(p):
    ticks = cpu_ticks(p.pid)
    p.stdin.write(b"\033")
    p.stdin.close()
    p.wait(timeout=60)
    return ticks


def finish_run(p, trace, report, plain, started):
    host = time.monotonic() - started
    ticks, plain_ticks = stop(p), stop(plain)
    fin = closing_event(trace)
    args = fin["args"]
    span = float(fin["ts"]) / 1e6  # seconds of records
    return {"records_per_second": args["registros"] / span if span else 0,
            "bytes_per_hour": os.path.getsize(trace) / span * 3600 if span else 0,
            "report_bytes": os.path.getsize(report), "lost": args["perdidos"],
            "cpu_percent": 100.0 * ticks / os.sysconf("SC_CLK_TCK") / host,
            "plain_cpu_percent": 100.0 * plain_ticks / os.sysconf("SC_CLK_TCK") / host,
            "msclock_per_second": args["msclock"] / span if span else 0, "seconds": span}


def demos():
    with tempfile.TemporaryDirectory() as tmp:
        runs = {prog: recorded_run(prog, tmp) for prog in ("tovra_buzones", "tovra_semaforos")}
        time.sleep(seconds)  # the measurement's own length, not a wait for a condition
        return {prog: finish_run(*r) for prog, r in runs.items()}


print(json.dumps({"round_trips": costs(), "demos": demos(), "seconds": seconds}))
