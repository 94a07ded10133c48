#!/usr/bin/python3
"""What a cure costs: every build run for hours of the virtual clock, its
ticks raised by hand as fast as the host goes (bench/protocols), the naive
build until it deadlocks; the figures read back from each run's report into
docs/protocols.md, with the spread of the waits drawn side by side in
docs/protocols-hunger.png.

usage: scripts/protocols.py [--build DIR] [--hours H] [--seed S]
(DIR is a build configured with -DTOVRA_BENCH=ON; the programs are built.)"""

import argparse
import html.parser
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILDS = [
    ("buzones", "tovra_buzones", "cerrojo y permiso por filósofo, con buzones"),
    ("semaforos", "tovra_semaforos", "cerrojo y permiso por filósofo, con semáforos"),
    ("ingenuo", "tovra_ingenuo", "cada tenedor un semáforo: izquierdo y luego derecho"),
    ("ordenado", "tovra_ordenado", "cada tenedor un semáforo: primero el de número menor"),
]


class Figures(html.parser.HTMLParser):
    """id -> data-valor, each philosopher's waits, and the deadlock's moment."""

    def __init__(self):
        super().__init__()
        self.values, self.waits, self.deadlock_ms = {}, [], None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if "data-valor" in a and "id" in a:
            self.values[a["id"]] = a["data-valor"]
        if "data-esperas" in a:
            self.waits.append([int(v) for v in a["data-esperas"].split()])
        if a.get("id") == "interbloqueo":
            self.deadlock_ms = int(a["data-msclock"])


def run(build_dir, build, seed, hours, out):
    prog = os.path.join(build_dir, "bench", "protocols", "protocol_run_" + build)
    line = subprocess.run([prog, str(seed), str(hours), out], check=True, capture_output=True,
                          text=True).stdout.split()
    page = Figures()
    with open(out, encoding="utf-8") as f:
        page.feed(f.read())
    return {"virtual_ms": int(line[line.index("virtual_ms") + 1]), "stuck": line[line.index("stuck") + 1] == "1",
            "host_s": float(line[line.index("host_s") + 1]), "page": page}


def seconds(ms):
    return f"{int(ms) / 1000:.1f}".replace(".", ",")


def duration(ms):
    s = int(ms) // 1000
    return f"{s // 3600} h {s // 60 % 60:02d} min" if s >= 3600 else f"{s // 60} min {s % 60:02d} s"


def picture(results, path):
    """One histogram per build of every wait from hungry to eating, 0.25 s bins."""
    from PIL import Image, ImageDraw

    bin_ms, bins, pw, ph, pad = 250, 48, 240, 150, 40
    img = Image.new("RGB", (len(results) * (pw + pad) + pad, ph + 3 * pad), "white")
    d = ImageDraw.Draw(img)
    for n, (build, r) in enumerate(results):
        waits = [w for ws in r["page"].waits for w in ws]
        counts = [0] * bins
        for w in waits:
            counts[min(w // bin_ms, bins - 1)] += 1
        top = max(counts) or 1
        x0, y0 = pad + n * (pw + pad), pad + ph
        d.rectangle((x0, pad, x0 + pw, y0), outline=(150, 150, 150))
        for b, c in enumerate(counts):
            h = round(c * (ph - 4) / top)
            bx = x0 + b * pw // bins
            d.rectangle((bx, y0 - h, bx + pw // bins - 1, y0), fill=(0, 170, 0))
        d.text((x0, 4), f"tovra_{build}: {len(waits)} esperas", fill="black")
        d.text((x0, y0 + 4), "0 s", fill="black")
        d.text((x0 + pw - 40, y0 + 4), f"{bins * bin_ms // 1000} s o más", fill="black")
    img.save(path)


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(TOP, "build"))
    ap.add_argument("--hours", type=float, default=3)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args(argv[1:])
    targets = ["protocol_run_" + b for b, *_ in BUILDS]
    subprocess.run(["cmake", "--build", args.build, "-j6", "--target", *targets], check=True,
                   capture_output=True)
    results = []
    with tempfile.TemporaryDirectory() as tmp:
        for build, *_ in BUILDS:
            results.append((build, run(args.build, build, args.seed, args.hours,
                                       os.path.join(tmp, build + ".html"))))
    lines = [
        "# What a cure costs",
        "",
        "Each build's philosophers for up to %g hours of the virtual clock, the same seed (%d) for"
        % (args.hours, args.seed),
        "each; the naive build only until it deadlocks. Ticks are raised by hand as fast as the",
        "host goes (`bench/protocols/protocol_run.cpp`), the run recorded by the observer and",
        "the figures read back from its report. Made by",
        "",
        "    cmake -S . -B build -DTOVRA_BENCH=ON",
        "    /usr/bin/python3 scripts/protocols.py --hours %g --seed %d" % (args.hours, args.seed),
        "",
        "A wait is the time from hungry to eating, in seconds of the kernel's clock.",
        "",
        "| programa | protocolo | duración | comidas | espera mediana | p95 | la más larga | 0 comen | 1 come | 2 comen |",
        "|---|---|---|---|---|---|---|---|---|---|",
    ]
    for (build, prog, what), (_, r) in zip(BUILDS, results):
        v = r["page"].values
        meals = sum(int(v["f%d-comidas" % i]) for i in range(1, 6))
        waits = sorted(w for ws in r["page"].waits for w in ws)
        med = waits[len(waits) // 2] if waits else 0
        p95 = waits[min(len(waits) - 1, round(0.95 * (len(waits) - 1)))] if waits else 0
        end = duration(r["virtual_ms"]) + (" (interbloqueo)" if r["page"].deadlock_ms is not None else "")
        share = ["%s %%" % v["comen-%d" % n].replace(".", ",") for n in range(3)]
        lines.append(f"| `{prog}` | {what} | {end} | {meals} | {seconds(med)} | {seconds(p95)} | "
                     f"{seconds(waits[-1] if waits else 0)} | " + " | ".join(share) + " |")
    lines += ["", "Each philosopher, the median, 95th percentile and longest wait, in seconds:", "",
              "| programa | " + " | ".join("filosofo %d" % i for i in range(1, 6)) + " |",
              "|---|" + "---|" * 5]
    for (build, prog, _), (_, r) in zip(BUILDS, results):
        v = r["page"].values
        cells = ["%s / %s / %s (%s comidas)" % (seconds(v["f%d-hambre-mediana" % i]), seconds(v["f%d-hambre-p95" % i]),
                                          seconds(v["f%d-hambre-maxima" % i]), v["f%d-comidas" % i])
                 for i in range(1, 6)]
        lines.append(f"| `{prog}` | " + " | ".join(cells) + " |")
    naive = dict(results)["ingenuo"]
    ordered = dict(results)["ordenado"]["page"].values
    meals = [int(ordered["f%d-comidas" % i]) for i in range(1, 6)]
    lines += ["", "`tovra_ingenuo` deadlocked after %s of the virtual clock (seed %d), every philosopher"
              % (duration(naive["virtual_ms"]), args.seed),
              "holding his left fork and waiting for the right one; the README gives the time",
              "to deadlock over twenty runs. `tovra_ordenado` never deadlocks, but it pays: a",
              "philosopher who holds one fork keeps it while he waits for the other (and pauses",
              "%s s between them, as the naive build does, which every one of its waits" % seconds(1500),
              "includes), so the table is seldom used by two at once, and it is not fair: the",
              "philosopher who eats most ate %d times, the one who eats least %d. The lock and the"
              % (max(meals), min(meals)),
              "grants of `tovra_buzones` and `tovra_semaforos` (the same protocol, so with one seed",
              "the same figures) keep the meals within a few per cent, yet bound no wait: the",
              "model finds a run in which philosopher 1 never eats (`ctest -R starvation`).",
              "", "The spread of every wait, all five philosophers together:", "",
              "![waits from hungry to eating, per build](protocols-hunger.png)", ""]
    docs = os.path.join(TOP, "docs")
    picture(results, os.path.join(docs, "protocols-hunger.png"))
    with open(os.path.join(docs, "protocols.md"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
