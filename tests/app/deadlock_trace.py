"""A deadlock as a trace file (TOVRA_TRACE) tells it, read from the calls
alone, apart from the observer's own verdict: who holds each fork (the task
whose sem_wait took it, until its sem_signal), on what each blocked task
waits, and the cycle that follows from them, from philosopher 1; beside it,
the observer's instant ("interbloqueo") and the report's section, when
asked for. Prints one fact a line, "name=value".

usage: deadlock_trace.py TRACE [REPORT]"""
import json
import re
import sys


def events(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip().rstrip(",")
            if line.startswith("{") and line.endswith("}"):
                yield json.loads(line)


def main(argv):
    names, holder, blocked, instant = {}, {}, {}, None
    for e in events(argv[1]):
        if e.get("pid") != 1:
            continue
        tid, name, args = e.get("tid"), e.get("name", ""), e.get("args", {})
        who = names.get(tid)
        if e["ph"] == "M" and name == "thread_name":
            names[tid] = args["name"]
        elif e["ph"] == "i" and name.startswith("sem_wait(tenedor "):
            holder[name[len("sem_wait("):-1]] = who
        elif e["ph"] == "i" and name.startswith("sem_signal(tenedor "):
            holder.pop(name[len("sem_signal("):-1], None)
        elif e["ph"] == "i" and name == "bloquea":
            blocked[who] = args["en"]
        elif e["ph"] == "i" and name == "despierta" and "tarea" in args:
            blocked.pop(args["tarea"], None)
        elif e["ph"] == "B" and name == "ejecuta":
            blocked.pop(who, None)
        elif e["ph"] == "i" and name == "interbloqueo":
            instant = args
    holds = {}
    for fork, who in holder.items():
        holds.setdefault(who, []).append(fork)
    cycle, who = [], "filosofo 1"
    while who and who not in cycle:
        cycle.append(who)
        waits = blocked.get(who, "")
        who = holder.get(waits[len("semáforo "):]) if waits.startswith("semáforo tenedor") else None
    closed = who == "filosofo 1"
    facts = {
        "philosophers_blocked_on_a_fork":
            sum(1 for w, on in blocked.items() if w.startswith("filosofo ") and on.startswith("semáforo tenedor ")),
        "philosophers_holding_one_fork":
            sum(1 for w, f in holds.items() if w.startswith("filosofo ") and len(f) == 1),
        "forks_held": len(holder),
        "cycle": " → ".join(c.split()[-1] for c in cycle + ["filosofo 1"]) if closed else "",
        "instant_cycle": instant.get("ciclo", "") if instant else "",
        "instant_ms": instant.get("msclock", -1) if instant else -1,
    }
    if len(argv) > 2:
        page = open(argv[2], encoding="utf-8").read()
        m = re.search(r'<p id="interbloqueo"[^>]*data-msclock="(\d+)" data-ciclo="([^"]*)"', page)
        facts["report_ms"] = int(m.group(1)) if m else -1
        facts["report_cycle"] = m.group(2) if m else ""
    for k, v in facts.items():
        print("%s=%s" % (k, v))

if __name__ == "__main__":
    main(sys.argv)
