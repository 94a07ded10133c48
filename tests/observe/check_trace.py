#!/usr/bin/env python3
"""Checks a run's trace (Trace Event Format, JSON array form) and, given one,
its report: the whole file parses as JSON; every event is well formed; on each
track time never steps back, begins and ends match and nest; no two
neighbouring philosophers eat at once; counters agree with values the test
sampled from the kernel at marks; and every figure of the report equals the
one computed here from the trace.

usage: check_trace.py TRACE [--report PAGE] [--samples JSON] [--min-changes N]
                            [--lost-zero] [--phils]
PAGE may be the report itself or a browser's dump of its DOM.
Exit status 0 when everything holds; the reasons otherwise.
"""
import argparse
import html.parser
import json
import sys
from decimal import Decimal

PHIL_STATES = ("pensando", "hambriento", "comiendo")
NEXT_STATE = {"pensando": "hambriento", "hambriento": "comiendo", "comiendo": "pensando"}


class Failure(Exception):
    pass


def events(path):
    """Every event of the file, parsed one at a time by a strict parser:
    together they must make exactly one JSON array of objects."""
    text = open(path, encoding="utf-8").read()
    dec = json.JSONDecoder(parse_float=Decimal)
    ws = " \t\n\r"
    i = 0
    while i < len(text) and text[i] in ws:
        i += 1
    if i == len(text) or text[i] != "[":
        raise Failure("the file does not begin with a JSON array")
    i += 1
    first = True
    while True:
        while i < len(text) and text[i] in ws:
            i += 1
        if i < len(text) and text[i] == "]":
            i += 1
            break
        if not first:
            if i >= len(text) or text[i] != ",":
                raise Failure("events not separated by commas near character %d" % i)
            i += 1
            while i < len(text) and text[i] in ws:
                i += 1
        first = False
        try:
            ev, i = dec.raw_decode(text, i)
        except json.JSONDecodeError as e:
            raise Failure("not JSON: %s" % e)
        if not isinstance(ev, dict):
            raise Failure("an element of the array is not an object")
        yield ev
    if text[i:].strip(ws):
        raise Failure("text after the array")


def well_formed(ev):
    ph = ev.get("ph")
    if ph not in ("B", "E", "X", "i", "C", "M"):
        raise Failure("unknown phase %r" % ph)
    for key in ("pid", "tid"):
        if not isinstance(ev.get(key), int):
            raise Failure("%s without an integer %s" % (ph, key))
    if not isinstance(ev.get("name"), str) or not ev["name"]:
        raise Failure("%s without a name" % ph)
    if "args" in ev and not isinstance(ev["args"], dict):
        raise Failure("args is not an object")
    if ph == "M":
        return
    if not isinstance(ev.get("ts"), (int, Decimal)) or ev["ts"] < 0:
        raise Failure("%s %s without a timestamp" % (ph, ev["name"]))
    if ph == "X" and (not isinstance(ev.get("dur"), (int, Decimal)) or ev["dur"] < 0):
        raise Failure("X %s without a duration" % ev["name"])
    if ph == "i" and ev.get("s", "t") not in ("t", "p", "g"):
        raise Failure("instant with scope %r" % ev.get("s"))
    if ph == "C":
        args = ev.get("args", {})
        if not args or not all(isinstance(v, (int, Decimal)) for v in args.values()):
            raise Failure("counter %s without numeric values" % ev["name"])


class Track:
    def __init__(self):
        self.last = Decimal(-1)
        self.open = []  # [name, ts, msclock, [(x start, x end)]]
        self.x_end = Decimal(-1)


class Checker:
    def __init__(self, samples):
        self.tracks = {}
        self.counter_ts = {}
        self.counter = {}  # "name/arg" -> latest value
        self.samples = {s["n"]: s["counters"] for s in samples}
        self.marks_seen = 0
        self.eating = set()
        self.phil = {}  # philosopher -> figures
        self.last_slice = {}
        self.sems = {}
        self.mboxes = {}
        self.runs = 0
        self.hlt = Decimal(0)
        self.max_ring = self.max_ready = 0
        self.fin = None
        self.lost_instants = 0
        self.phil_changes = 0
        self.pid_of_tid = {}
        self.phil_of_tid = {}  # tid -> philosopher, from its track's name

    def track(self, ev):
        key = (ev["pid"], ev["tid"])
        t = self.tracks.setdefault(key, Track())
        if ev["ts"] < t.last:
            raise Failure("time steps back on track %s at %s" % (key, ev["ts"]))
        t.last = ev["ts"]
        return t

    def slice_begin(self, t, ev):
        t.open.append([ev["name"], ev["ts"], ev.get("args", {}).get("msclock"), []])

    def slice_end(self, t, ev):
        if not t.open:
            raise Failure("E %s on (%d,%d) with nothing open" % (ev["name"], ev["pid"], ev["tid"]))
        name, ts, ms, xs = t.open.pop()
        if name != ev["name"]:
            raise Failure("E %s ends B %s" % (ev["name"], name))
        for x0, x1 in xs:
            if x0 < ts or x1 > ev["ts"]:
                raise Failure("a complete event sticks out of %s" % name)
        return name, ms, ev.get("args", {}).get("msclock")

    def complete(self, t, ev):
        if ev["ts"] < t.x_end:
            raise Failure("complete events overlap on (%d,%d)" % (ev["pid"], ev["tid"]))
        t.x_end = ev["ts"] + ev["dur"]
        if t.open:
            t.open[-1][3].append((ev["ts"], t.x_end))
        self.hlt += ev["dur"]

    def phil_event(self, ev, i):
        f = self.phil.setdefault(i, {"comidas": 0, "pensando": 0, "hambriento": 0, "comiendo": 0,
                                     "hambres": 0, "hambre-max": 0, "hambre-total": 0})
        name = ev["name"]
        if name not in PHIL_STATES:
            raise Failure("philosopher state %r" % name)
        if ev["ph"] == "E":
            self.eating.discard(i)
            return f
        prev = self.last_slice.get(i)
        if prev is None and name != "pensando":
            raise Failure("filosofo %d begins %s" % (i, name))
        if prev is not None:
            self.phil_changes += 1
            if NEXT_STATE[prev[0]] != name:
                raise Failure("filosofo %d goes from %s to %s" % (i, prev[0], name))
        if name == "comiendo":
            f["comidas"] += 1
            for j in ((i - 2) % 5 + 1, i % 5 + 1):
                if j in self.eating:
                    raise Failure("filosofo %d and filosofo %d ate at once (ts %s)" % (i, j, ev["ts"]))
            self.eating.add(i)
            if prev and prev[0] == "hambriento":
                f["hambres"] += 1
                f["hambre-total"] += prev[1]
                f["hambre-max"] = max(f["hambre-max"], prev[1])
        return f

    def on_phil_track(self, t, ev):
        i = self.phil_of_tid.get(ev["tid"])
        if i is None:
            raise Failure("a philosopher's track (tid %d) without its name" % ev["tid"])
        f = self.phil_event(ev, i)
        if ev["ph"] == "B":
            self.slice_begin(t, ev)
        else:
            name, b_ms, e_ms = self.slice_end(t, ev)
            f[name] += e_ms - b_ms
            self.last_slice[i] = (name, e_ms - b_ms)

    def on_instant(self, ev):
        name, args = ev["name"], ev.get("args", {})
        if name == "marca":
            self.check_mark(args["n"])
        elif name == "fin del registro":
            self.fin = (ev, args)
        elif name == "registros perdidos":
            self.lost_instants += 1
        elif name.startswith("sem_wait(") or name.startswith("sem_signal("):
            sem = name[name.index("(") + 1:-1]
            s = self.sems.setdefault(sem, {"esperas": 0, "bloqueos": 0, "senales": 0, "max": 0, "valor": 0})
            if name.startswith("sem_wait("):
                s["esperas"] += 1
                s["bloqueos"] += args.get("bloqueó") == "sí"
            else:
                s["senales"] += 1
        elif name.startswith("mbox_"):
            op, box = name[:name.index("(")], int(name[name.index("(") + 1:-1])
            b = self.mbox(box)
            key = {"mbox_send": "envios", "mbox_receive": "recepciones", "mbox_peek": "consultas"}[op]
            b[key] += 1
            b["fallidos"] += args.get("falló") == "sí"

    def mbox(self, box):
        return self.mboxes.setdefault(box, {"envios": 0, "fallidos": 0, "recepciones": 0, "consultas": 0,
                                            "max": 0, "mensajes": 0})

    def on_counter(self, ev):
        key = (ev["pid"], ev["name"])
        if ev["ts"] < self.counter_ts.get(key, Decimal(-1)):
            raise Failure("counter %s steps back in time" % ev["name"])
        self.counter_ts[key] = ev["ts"]
        name, args = ev["name"], ev["args"]
        for arg, value in args.items():
            self.counter[name + "/" + arg] = value
        if name.startswith("semáforo "):
            s = self.sems.setdefault(name[len("semáforo "):],
                                     {"esperas": 0, "bloqueos": 0, "senales": 0, "max": 0, "valor": 0})
            s["max"] = max(s["max"], args["valor"])
            s["valor"] = args["valor"]
        elif name.startswith("buzón "):
            b = self.mbox(int(name.split()[1]))
            b["max"] = max(b["max"], args["mensajes"])
            b["mensajes"] = args["mensajes"]
        elif name == "readyq":
            self.max_ring = max(self.max_ring, args["en el anillo"])
            self.max_ready = max(self.max_ready, args["listas"])

    def check_mark(self, n):
        want = self.samples.get(n)
        if want is None:
            return
        self.marks_seen += 1
        for key, value in want.items():
            if self.counter.get(key) != value:
                raise Failure("at mark %d the trace says %s = %s, the kernel said %s"
                              % (n, key, self.counter.get(key), value))

    def own_tid(self, ev):
        """A thread's tid is its own across the whole file, whatever its pid."""
        tid = ev["tid"]
        if tid == 0:  # no thread's: counters, process names, global instants
            return
        pid = self.pid_of_tid.setdefault(tid, ev["pid"])
        if pid != ev["pid"]:
            raise Failure("tid %d is a track of pid %d and of pid %d" % (tid, pid, ev["pid"]))

    def feed(self, ev):
        well_formed(ev)
        ph = ev["ph"]
        if ph == "M":
            if ev["name"] in ("thread_name", "thread_sort_index"):
                self.own_tid(ev)
            name = ev.get("args", {}).get("name", "")
            if ev["name"] == "thread_name" and ev["pid"] == 2 and name.startswith("filosofo "):
                self.phil_of_tid[ev["tid"]] = int(name.split()[1])
            return
        if ph == "C":
            return self.on_counter(ev)
        if ph == "i" and ev.get("s", "t") == "g":
            return self.on_instant(ev)
        self.own_tid(ev)
        t = self.track(ev)
        if ev["pid"] == 2:
            return self.on_phil_track(t, ev)
        if ph == "B":
            self.runs += ev["name"] == "ejecuta"
            self.slice_begin(t, ev)
        elif ph == "E":
            self.slice_end(t, ev)
        elif ph == "X":
            self.complete(t, ev)
        else:
            self.on_instant(ev)

    def finish(self):
        for key, t in self.tracks.items():
            if t.open:
                raise Failure("%s still open on track %s at the end" % (t.open[-1][0], key))
        if self.fin is None:
            raise Failure("no closing event")
        if self.samples and self.marks_seen != len(self.samples):
            raise Failure("%d of %d marks found" % (self.marks_seen, len(self.samples)))

    def figures(self):
        fin, args = self.fin
        ms, ns = args["msclock"], fin["ts"] * 1000
        switches = max(self.runs - 1, 0)
        fig = {"k-duracion": ms, "k-ticks": ms // 55, "k-cambios": switches,
               "k-cambios-s": Decimal(switches) / (Decimal(ms) / 1000) if ms else Decimal(0),
               "k-inactivo": 100 * self.hlt * 1000 / ns if ns else Decimal(0),
               "k-anillo": self.max_ring, "k-listas": self.max_ready,
               "r-registros": args["registros"], "r-perdidos": args["perdidos"]}
        for i, f in self.phil.items():
            for key in ("comidas", "pensando", "hambriento", "comiendo", "hambres", "hambre-max"):
                fig["f%d-%s" % (i, key)] = f[key]
            fig["f%d-hambre-media" % i] = f["hambre-total"] // f["hambres"] if f["hambres"] else 0
        for name, s in self.sems.items():
            for key, value in s.items():
                fig["s-%s-%s" % (name.replace(" ", "-"), key)] = value
        for box, b in self.mboxes.items():
            for key, value in b.items():
                fig["b%d-%s" % (box, key)] = value
        return fig


class Page(html.parser.HTMLParser):
    """The figures (id -> data-valor) and the timelines' rows of a report."""

    def __init__(self):
        super().__init__()
        self.values = {}
        self.svg = None
        self.row = None
        self.rows = {}  # (svg id, philosopher) -> shapes in its row
        self.invariant = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if "data-valor" in a and "id" in a:
            self.values[a["id"]] = a["data-valor"]
        if tag == "svg":
            self.svg = a.get("id")
        if tag == "g" and "data-filosofo" in a:
            self.row = (self.svg, int(a["data-filosofo"]))
            self.rows[self.row] = 0
        elif tag == "g":
            self.row = None
        if tag == "rect" and self.row and a.get("class") in PHIL_STATES:
            self.rows[self.row] += 1
        if a.get("id") == "invariante":
            self.invariant = a.get("data-cumple")

    def handle_endtag(self, tag):
        if tag == "g":
            self.row = None


def compare(fig, page_path):
    page = Page()
    page.feed(open(page_path, encoding="utf-8").read())
    problems = []
    if any(key.startswith("f") for key in fig):  # the trace has philosophers
        for svg in ("linea-detalle", "linea-resumen"):
            for i in range(1, 6):
                if page.rows.get((svg, i), 0) == 0:
                    problems.append("%s has no timeline of filosofo %d" % (svg, i))
        if page.invariant != "sí":
            problems.append("the report does not say the invariant held")
    for key, want in sorted(fig.items()):
        got = page.values.get(key)
        if got is None:
            problems.append("the report has no %s" % key)
            continue
        if key == "k-cambios-s":
            ok = abs(Decimal(got) - want) <= Decimal("0.005") + Decimal("1e-9")
        elif key == "k-inactivo":
            ok = abs(Decimal(got) - want) <= Decimal("0.05") + Decimal("1e-9")
        else:
            ok = Decimal(got) == Decimal(want)
        if not ok:
            problems.append("%s: the report says %s, the trace %s" % (key, got, want))
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("trace")
    ap.add_argument("--report")
    ap.add_argument("--samples")
    ap.add_argument("--min-changes", type=int, default=0)
    ap.add_argument("--lost-zero", action="store_true")
    ap.add_argument("--phils", action="store_true", help="the five philosophers must be there")
    opt = ap.parse_args()
    samples = json.load(open(opt.samples))["marks"] if opt.samples else []
    checker = Checker(samples)
    n = 0
    try:
        for ev in events(opt.trace):
            checker.feed(ev)
            n += 1
        checker.finish()
        problems = []
        fin_args = checker.fin[1]
        if opt.lost_zero and (fin_args["perdidos"] != 0 or checker.lost_instants):
            problems.append("%s records lost" % fin_args["perdidos"])
        if opt.phils and sorted(checker.phil) != [1, 2, 3, 4, 5]:
            problems.append("philosophers seen: %s" % sorted(checker.phil))
        if checker.phil_changes < opt.min_changes:
            problems.append("%d state changes, fewer than %d" % (checker.phil_changes, opt.min_changes))
        if opt.report:
            problems += compare(checker.figures(), opt.report)
    except Failure as e:
        problems = [str(e)]
    print("%d events, %d philosopher state changes, %d marks checked"
          % (n, checker.phil_changes, checker.marks_seen))
    for p in problems:
        print("FALLO: " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
