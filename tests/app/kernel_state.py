"""The kernel's tasks as a trace file (TOVRA_TRACE) tells them up to its last
complete line: the ready ring from its head, the running task, each sleeper's
wake time, each blocked task's key and what it waits on, msclock. Read while
the program still runs, so the file need not be closed. Prints JSON, or
with --lines one fact a line.

The ring is rebuilt as the kernel keeps it: tasks in the order they were
made (their tracks' sort index is their key), a woken task entering before
the head, a task that blocks or ends leaving it."""
import json
import sys


def events(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip().rstrip(",")
            if not line.startswith("{") or not line.endswith("}"):
                continue
            try:
                yield json.loads(line)
            except json.JSONDecodeError:
                return  # a line still being written


def what_of(en):
    """The panel's words for what a key belongs to."""
    if en.startswith("semáforo "):
        return en[len("semáforo "):]
    if en.startswith("buzón ") and "(" in en:
        return "buzón " + en[en.index("(") + 1:en.rindex(")")]
    return en


def key_text(clave, en):
    return "0x%08x" % (clave & 0xFFFFFFFF) if en.startswith("semáforo") else str(clave)


class Kernel:
    def __init__(self):
        self.names, self.order = {}, {}
        self.ring, self.blocked = [], []
        self.state, self.wake, self.key = {}, {}, {}
        self.running, self.msclock = None, 0
        self.leaving = {}

    def meta(self, e):
        tid = e["tid"]
        if e["name"] == "thread_name":
            self.names[tid] = e["args"]["name"]
        elif e["name"] == "thread_sort_index" and e["pid"] == 1 and tid >= 10:
            self.order[tid] = e["args"]["sort_index"]
            # Made in key order, each before the ring's head.
            if tid not in self.ring and tid not in self.blocked:
                self.ring.append(tid)
                self.ring.sort(key=lambda t: self.order[t])

    def event(self, e):
        if e.get("pid") != 1:
            return
        args, tid, name = e.get("args", {}), e.get("tid"), e.get("name")
        if "msclock" in args:
            self.msclock = max(self.msclock, args["msclock"])
        ph = e["ph"]
        if ph == "M":
            return self.meta(e)
        if ph == "B" and name == "ejecuta":
            self.running = tid
            self.state[tid] = "ejecuta"
        elif ph == "E" and name == "ejecuta":
            self.running = None
            self.state[tid] = "lista"
            self.leaving[tid] = args.get("motivo")
        elif ph == "i":
            self.instant(tid, name, args)

    def instant(self, tid, name, args):
        if name == "duerme":
            self.state[tid] = "duerme"
            self.wake[tid] = args["hasta"]
        elif name == "bloquea":
            self.ring.remove(tid)
            self.blocked.append(tid)
            self.key[tid] = (key_text(args["clave"], args["en"]), what_of(args["en"]))
        elif name == "termina":
            self.ring.remove(tid)
        elif name == "despierta" and args.get("despertadas"):
            woken = [t for t, n in self.names.items() if n == args["tarea"]][0]
            self.blocked.remove(woken)
            self.ring.append(woken)
            self.state[woken] = "lista"

    def report(self):
        ring = []
        for t in self.ring:
            st = self.state.get(t, "lista")
            ring.append([self.names[t], st, self.wake.get(t) if st == "duerme" else None])
        return {"msclock": self.msclock,
                "running": self.names.get(self.running),
                "ring": ring,
                "blocked": [[self.names[t]] + list(self.key[t]) for t in self.blocked]}


def lines(r):
    """The report a line a fact, tab-separated, for readers without JSON."""
    out = ["msclock\t%d" % r["msclock"], "running\t%s" % (r["running"] or "")]
    for name, state, wake in r["ring"]:
        out.append("ring\t%s\t%s\t%s" % (name, state, "" if wake is None else wake))
    for name, key, what in r["blocked"]:
        out.append("blocked\t%s\t%s\t%s" % (name, key, what))
    return "\n".join(out)


def main():
    k = Kernel()
    for e in events(sys.argv[1]):
        k.event(e)
    if "--lines" in sys.argv[2:]:
        print(lines(k.report()))
        return
    json.dump(k.report(), sys.stdout, ensure_ascii=False)
    print()


if __name__ == "__main__":
    main()
