#!/usr/bin/python3
"""How long tovra_ingenuo runs before it deadlocks: RUNS runs at each speed
(TOVRA_SPEED), those of one speed side by side, started a second apart, each in the headless screen with its
trace recorded; a run ends (ESC on its input) once the observer's
"interbloqueo" instant is in its trace. Prints the kernel's clock at the
deadlock, as a Markdown table. (The host time to it is that clock over the
speed; the trace reaches its file in batches, so the moment the script sees
the instant says nothing of it.)

usage: scripts/deadlock_times.py [--build DIR] [--runs N] [--limit S] SPEED...
(DIR holds app/tovra_ingenuo; a run that has not deadlocked after S host
seconds is ended and counted as such.)"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def instant(path):
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                if '"name":"interbloqueo"' in line:
                    return json.loads(line.strip().rstrip(","))
    except FileNotFoundError:
        pass
    return None


def one_speed(prog, speed, runs, limit, tmp):
    procs = []
    for n in range(runs):
        # The program seeds its random numbers from the calendar's second:
        # one start a second, so that no two runs are the same run.
        if n:
            time.sleep(1.05)
        trace = os.path.join(tmp, f"x{speed}-{n}.json")
        env = dict(os.environ, TOVRA_SCREEN="headless", TOVRA_SPEED=str(speed), TOVRA_TRACE=trace)
        p = subprocess.Popen([prog], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, env=env, cwd=tmp)
        procs.append({"p": p, "trace": trace, "began": time.monotonic(), "ms": None, "host": None})
    while any(r["ms"] is None and r["host"] is None for r in procs):
        time.sleep(0.2)
        for r in procs:
            if r["ms"] is not None or r["host"] is not None:
                continue
            found = instant(r["trace"])
            waited = time.monotonic() - r["began"]
            if found:
                r["ms"], r["host"] = found["args"]["msclock"], waited
            elif waited > limit:
                r["host"] = waited
            else:
                continue
            r["p"].stdin.write(b"\x1b")
            r["p"].stdin.flush()
    for r in procs:
        r["p"].wait(timeout=60)
        r["status"] = r["p"].returncode
    return procs


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(TOP, "build"))
    ap.add_argument("--runs", type=int, default=20)
    ap.add_argument("--limit", type=float, default=900)
    ap.add_argument("speeds", nargs="+", type=float)
    args = ap.parse_args(argv[1:])
    prog = os.path.join(args.build, "app", "tovra_ingenuo")
    print("| velocidad | interbloqueos | reloj del núcleo: mínimo | primer cuartil | mediana | tercer cuartil | máximo |")
    print("|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as tmp:
        for speed in args.speeds:
            runs = one_speed(prog, speed, args.runs, args.limit, tmp)
            ms = [r["ms"] for r in runs if r["ms"] is not None]
            bad = [r["status"] for r in runs if r["status"] != 0]

            def s(v):
                return f"{v / 1000:.1f} s".replace(".", ",")

            row = [f"x{speed:g}", f"{len(ms)} de {len(runs)}"]
            q = statistics.quantiles(ms, n=4) if len(ms) > 1 else ms * 3
            row += [s(min(ms)), s(q[0]), s(statistics.median(ms)), s(q[2]), s(max(ms))] if ms else ["-"] * 5
            print("| " + " | ".join(row) + " |" + (f" (salidas no nulas: {bad})" if bad else ""), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
