#!/usr/bin/env python3
"""check_trace.py must pass a sound trace and catch each planted fault."""
import copy
import json
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_trace.py")


def phil(ph, i, ts, state, ms):
    return {"ph": ph, "pid": 2, "tid": i + 1, "ts": ts, "name": state, "args": {"msclock": ms}}


def sound():
    """Main runs and halts; filosofo 1 and 3 eat, never neighbours together."""
    ev = [{"ph": "M", "pid": 1, "tid": 10, "name": "thread_name", "args": {"name": "principal"}},
          {"ph": "B", "pid": 1, "tid": 10, "ts": 0, "name": "ejecuta", "args": {"msclock": 0}},
          {"ph": "C", "pid": 1, "tid": 0, "ts": 0, "name": "semáforo mutex", "args": {"valor": 1}}]
    ev += [{"ph": "M", "pid": 2, "tid": i + 1, "name": "thread_name", "args": {"name": "filosofo %d" % i}}
           for i in range(1, 6)]
    ev += [phil("B", i, 0, "pensando", 0) for i in range(1, 6)]
    ev += [{"ph": "X", "pid": 1, "tid": 10, "ts": 10, "dur": 40, "name": "hlt"},
           phil("E", 1, 55, "pensando", 55), phil("B", 1, 55, "hambriento", 55),
           {"ph": "i", "pid": 1, "tid": 10, "ts": 55, "name": "sem_wait(mutex)",
            "args": {"valor": 0, "bloqueó": "no"}},
           {"ph": "C", "pid": 1, "tid": 0, "ts": 55, "name": "semáforo mutex", "args": {"valor": 0}},
           {"ph": "i", "pid": 1, "tid": 1, "ts": 56, "name": "marca", "args": {"n": 1}},
           phil("E", 1, 110, "hambriento", 110), phil("B", 1, 110, "comiendo", 110),
           phil("E", 3, 110, "pensando", 110), phil("B", 3, 110, "hambriento", 110),
           phil("E", 3, 165, "hambriento", 165), phil("B", 3, 165, "comiendo", 165),
           {"ph": "E", "pid": 1, "tid": 10, "ts": 200, "name": "ejecuta", "args": {"msclock": 220}}]
    ev += [phil("E", i, 200, "comiendo" if i in (1, 3) else "pensando", 220) for i in range(1, 6)]
    ev.append({"ph": "i", "pid": 1, "tid": 0, "ts": 200, "name": "fin del registro", "s": "g",
               "args": {"registros": 40, "perdidos": 0, "msclock": 220, "fin": "el programa terminó"}})
    return ev


SAMPLES = {"marks": [{"n": 1, "counters": {"semáforo mutex/valor": 0}}]}


def find(ev, **match):
    return next(i for i, e in enumerate(ev) if all(e.get(k) == v for k, v in match.items()))


def neighbours_eat(ev):
    at = find(ev, ph="B", tid=4, name="comiendo")
    ev[at:at + 1] = [phil("E", 2, 165, "pensando", 165), phil("B", 2, 165, "hambriento", 165),
                     phil("E", 2, 165, "hambriento", 165), phil("B", 2, 165, "comiendo", 165), ev[at]]
    end = max(i for i, e in enumerate(ev) if e["ph"] == "E" and e["pid"] == 2 and e["tid"] == 3)
    ev[end]["name"] = "comiendo"


def end_without_begin(ev):
    ev.insert(3, {"ph": "E", "pid": 1, "tid": 11, "ts": 0, "name": "ejecuta"})


def time_back(ev):
    ev[find(ev, name="sem_wait(mutex)")]["ts"] = 5


def left_open(ev):
    del ev[find(ev, ph="E", tid=10, name="ejecuta")]


def counter_disagrees(ev):
    ev[find(ev, ph="C", ts=55)]["args"]["valor"] = 1


def sticks_out(ev):
    ev[find(ev, ph="X")]["dur"] = 500


def wrong_order_of_states(ev):
    ev[find(ev, ph="B", tid=2, name="hambriento")]["name"] = "comiendo"
    ev[find(ev, ph="E", tid=2, name="hambriento")]["name"] = "comiendo"


def shared_tid(ev):
    """The scheduler's tid for a philosopher's track, as the trace once had it."""
    for e in ev:
        if e["pid"] == 2 and e["tid"] == 2:
            e["tid"] = 1


def unnamed_philosopher(ev):
    del ev[find(ev, ph="M", pid=2, tid=4)]


def lost_records(ev):
    ev[-1]["args"]["perdidos"] = 3


FAULTS = [("two neighbours eat", neighbours_eat, "ate at once"),
          ("an end without a begin", end_without_begin, "nothing open"),
          ("time steps back", time_back, "steps back"),
          ("a slice left open", left_open, "still open"),
          ("a counter not the kernel's", counter_disagrees, "the kernel said"),
          ("a halt outside its slice", sticks_out, "sticks out"),
          ("thinking straight to eating", wrong_order_of_states, "goes from"),
          ("records lost", lost_records, "records lost"),
          ("a tid in both processes", shared_tid, "tid 1 is a track of pid"),
          ("a philosopher's track without its name", unnamed_philosopher, "without its name")]


def run(tmp, ev, text=None, report=None):
    trace = os.path.join(tmp, "t.json")
    with open(trace, "w", encoding="utf-8") as f:
        f.write(text if text is not None else "[\n" + ",\n".join(json.dumps(e, ensure_ascii=False) for e in ev)
                + "\n]\n")
    samples = os.path.join(tmp, "s.json")
    with open(samples, "w") as f:
        json.dump(SAMPLES, f)
    args = [sys.executable, CHECK, trace, "--samples", samples, "--lost-zero", "--phils"]
    if report:
        args += ["--report", report]
    p = subprocess.run(args, capture_output=True, text=True)
    return p.returncode, p.stdout


def page(tmp, figures):
    rows = "".join('<g class="fila" data-filosofo="%d"><rect class="pensando"/></g>' % i for i in range(1, 6))
    cells = "".join('<td id="%s" data-valor="%s">x</td>' % kv for kv in figures.items())
    path = os.path.join(tmp, "r.html")
    with open(path, "w", encoding="utf-8") as f:
        f.write('<p id="invariante" data-cumple="sí"></p><svg id="linea-detalle">%s</svg>'
                '<svg id="linea-resumen">%s</svg><table><tr>%s</tr></table>' % (rows, rows, cells))
    return path


def main():
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        status, out = run(tmp, sound())
        if status != 0:
            failures.append("the sound trace fails:\n" + out)
        for name, plant, why in FAULTS:
            ev = sound()
            plant(ev)
            status, out = run(tmp, ev)
            if status == 0 or why not in out:
                failures.append("%s: not caught (%r)" % (name, out))
        text = "[\n" + ",\n".join(json.dumps(e, ensure_ascii=False) for e in sound())
        status, out = run(tmp, None, text=text[:-40])
        if status == 0:
            failures.append("a cut file passes")
        figures = {"f1-comidas": 1, "f3-comidas": 1, "f1-hambriento": 55, "f3-hambriento": 55, "f1-pensando": 55,
                   "f1-comiendo": 110, "f1-hambres": 1, "f1-hambre-max": 55, "f1-hambre-media": 55,
                   "k-duracion": 220, "k-ticks": 4, "k-cambios": 0, "k-inactivo": "20.0"}
        status, out = run(tmp, sound(), report=page(tmp, figures))
        for line in out.splitlines():
            if "the report says" in line and not any(k + ":" in line for k in ("k-inactivo",)):
                failures.append("a right figure judged wrong: " + line)
        wrong = copy.deepcopy(figures)
        wrong["f3-comidas"] = 2
        status, out = run(tmp, sound(), report=page(tmp, wrong))
        if "f3-comidas: the report says 2, the trace 1" not in out:
            failures.append("a wrong figure not caught: " + out)
    for f in failures:
        print("FALLO: " + f)
    print("%d planted faults" % len(FAULTS))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
