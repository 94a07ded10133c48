"""One table from one run of bench/run.sh: each figure beside its peer from
the same run, their ratio, the target and whether it is met."""
import glob
import json
import os
import subprocess
import sys
from datetime import date

out, smoke = sys.argv[1], "--smoke" in sys.argv


def load(name):
    path = os.path.join(out, name + ".json")
    return json.load(open(path)) if os.path.exists(path) else None


bench = {}
for f in glob.glob(os.path.join(out, "*.json")):
    data = json.load(open(f))
    for b in data.get("benchmarks", []) if isinstance(data, dict) else []:
        if b.get("aggregate_name", "median") != "median":
            continue
        name = b.get("run_name", b["name"]).replace("_median", "")
        bench[name] = b


def ns(name, per=1.0):
    b = bench[name]
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
    t = b["real_time"] if "real_time" in name else b["cpu_time"]
    return t * scale / per


def fmt(v):
    if v is None:
        return "-"
    for unit, s in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if v >= s:
            return "%.3g %s" % (v / s, unit)
    return "%.3g ns" % v


rows = []


def row(what, figure, peer_name, peer, target, met, inverse=False, per=False):
    if per or not (figure and peer):
        ratio = "-"
    elif inverse:
        ratio = "par / cifra = %.0fx" % (peer / figure)
    else:
        ratio = "%.2fx" % (figure / peer)
    rows.append((what, fmt(figure), peer_name, fmt(peer), ratio, target,
                 "-" if smoke else ("sí" if met else "NO")))


bare = ns("BM_BareSwitchRoundTrip")
sw = ns("BM_SwitchRoundTrip")
posix = ns("BM_posix_sem_roundtrip/real_time")
sem = ns("BM_kernel_sem_roundtrip")
mb = ns("BM_kernel_mbox_roundtrip")
BARE = "cambio de pila fijo, ida y vuelta"
row("semáforo, ida y vuelta", sem, BARE, bare, "<= 2x", sem <= 2 * bare)
row("semáforo, ida y vuelta", sem, "hilos POSIX, un núcleo", posix, ">= 150x más rápido",
    posix >= 150 * sem, inverse=True)
row("buzón, ida y vuelta", mb, BARE, bare, "<= 3x", mb <= 3 * bare)
row("buzón, ida y vuelta", mb, "hilos POSIX, un núcleo", posix, "-", True, inverse=True)
row("cpu_switch, ida y vuelta", sw, BARE, bare, "informativo", True)
cs, sm = ns("BM_CliSti"), ns("BM_SigmaskBlockRestore")
row("cpu_cli + cpu_sti", cs, "pthread_sigmask x2", sm, ">= 100x más barato", sm >= 100 * cs,
    inverse=True)
tick_sig, tick_h = ns("BM_kernel_tick_signal", 6), ns("BM_kernel_tick_handler", 6)
noop = ns("BM_host_signal_noop")
row("tick, señal a tarea (6 tareas)", tick_sig, "señal a manejador vacío", noop, "-", True)
row("tick, parte del manejador", tick_h, "", None, "< 1 µs", tick_h < 1000)
def linear(fmt_name, sizes):
    # Per element, the largest size costs at most twice what the middle one does.
    per = [ns(fmt_name % n) / n for n in sizes]
    return per[2] <= 2 * per[1]


walk_lin = linear("BM_kernel_schedule_walk/%d", (6, 60, 600))
for n in (6, 60, 600):
    t = ns("BM_kernel_schedule_walk/%d" % n)
    row("schedule, %d tareas" % n, t, "por tarea", t / n, "lineal", walk_lin, per=True)
send_lin = linear("BM_kernel_mbox_send_queue/%d", (1, 100, 1000))
for n in (1, 100, 1000):
    t = ns("BM_kernel_mbox_send_queue/%d" % n)
    row("mbox_send+receive, cola %d" % n, t, "por mensaje", t / n, "lineal", send_lin, per=True)
sc, sdl, rle, cp = (ns("BM_scene_draw_states"), ns("BM_scene_sdl2"), ns("BM_scene_sdl2_rle"),
                    ns("BM_frame_copy"))
row("draw_states (escena)", sc, "SDL2 BlitSurface", sdl, "<= 1x", sc <= sdl)
row("draw_states (escena)", sc, "SDL2 BlitSurface RLE", rle, "<= 1x", sc <= rle)
row("draw_states (escena)", sc, "copia del cuadro", cp, "informativo", True)
pil = load("pillow") or {}
busy = [v * 1e9 for k, v in pil.items() if k.endswith("busy.pcx")]
seven = sum(v for k, v in pil.items() if not k.endswith("busy.pcx")) * 1e9
row("pcx_load, 7 dibujos", ns("BM_pcx_load_pictures"), "Pillow", seven or None, "informativo",
    True)
bl = ns("BM_pcx_load_busy")
row("pcx_load, 2000x2000 de tramos cortos (de Pillow)", bl, "Pillow", busy[0] if busy else None,
    "<= 0.5x", bool(busy) and bl <= 0.5 * busy[0])
snap = ns("BM_video_snapshot")
row("instantánea de vídeo, por mirada", snap, "", None, "< 10 µs", snap < 10000)
for what, name in (("captura PNG 320x200", "frame_png"), ("captura PNG texto 640x400", "text_png")):
    lib, zl = ns(name + "/libpng"), ns(name + "/zlib")
    row(what + ", libpng", lib, "zlib a mano", zl, "<= 1.2x", lib <= 1.2 * zl)
# One banner step of the terminal picture at 80 x 25; the rótulo moves 18.2
# times a second, so a step under 1.1 ms keeps it under 2 % of a core.
chafa6 = ns("banner_step_chafa_sixel")
for kind in ("symbols", "sixel", "kitty"):
    t = ns("banner_step/" + kind)
    peer = chafa6 if kind == "sixel" else None
    row("imagen en terminal, paso del rótulo, %s (%d B)" % (kind, bench["banner_step/" + kind]["bytes"]),
        t, "sixel de chafa" if peer else "", peer, "< 1.1 ms", t < 1.1e6)
demo = load("demo")
if demo:
    for name, r in sorted(demo["runs"].items()):
        limit = 0.5 if name.endswith("text") else 2.0
        gl = sum(v for k, v in r["threads_percent"].items() if k.startswith("llvmpipe"))
        rows.append(("CPU %d s, %s" % (demo["seconds"], name), "%.2f %%" % r["cpu_percent"],
                     "de ello Mesa", "%.2f %%" % gl, "-", "< %.1f %%" % limit,
                     "sí" if r["cpu_percent"] < limit else "NO"))
    # The picture in a terminal: what it writes to the terminal.
    for name, r in sorted(demo["runs"].items()):
        if name.endswith(("symbols", "sixel")):
            kb = r["bytes_per_s"] / 1000
            rows.append(("al terminal, %s" % name, "%.1f KB/s" % kb, "", "-", "-", "< 200 KB/s",
                         "sí" if kb < 200 else "NO"))
    for name, r in sorted(demo["runs"].items()):
        for key, label in (("start_ms", "inicio a escena"), ("stop_ms", "ESC a fin")):
            v = r[key]
            shown = "%.1f ms" % v if v != float("inf") else "-"
            rows.append(("%s, %s (mediana de %d)" % (label, name, demo["launches"]), shown, "",
                         "-", "-", "< 50 ms", "sí" if v < 50 else "NO"))
        v = r.get("paste_stop_ms", "absent")
        if v != "absent":
            rows.append(("100 KiB pegados, ESC a fin, %s" % name,
                         "%.1f ms" % v if v is not None else "-", "", "-", "-", "< 1000 ms",
                         "sí" if v is not None and v < 1000 else "NO"))

trace = load("trace_cost")
if trace:
    rt = trace["round_trips"]
    for kind, label in (("sem", "semáforo"), ("mbox", "buzón")):
        today, off, on = rt["hoy"][kind], rt["apagado"][kind], rt["encendido"][kind]
        row("%s, ida y vuelta, registro apagado" % label, off, "núcleo sin ganchos", today, "<= 1.02x",
            off <= 1.02 * today)
        row("%s, ida y vuelta, registro encendido" % label, on, "núcleo sin ganchos", today, "<= 1.10x",
            on <= 1.10 * today)
        on_ = rt["encendido"]
        lost = on_[kind + "_dropped"] / max(on_[kind + "_dropped"] + on_[kind + "_written"], 1)
        rows.append(("%s: registros por ida y vuelta, perdidos" % label, "%.1f" % on_[kind + "_records"],
                     "perdidos", "%.0f %%" % (100 * lost), "-", "informativo", "-"))
    pace = 1193180.0 / 65535 * 55  # msclock a second at the PC's rate
    for name, d in sorted(trace["demos"].items()):
        rows.append(("registro %d s, %s: registros por segundo" % (trace["seconds"], name),
                     "%.1f" % d["records_per_second"], "", "-", "-", "informativo", "-"))
        rows.append(("registro, %s: bytes por hora" % name, "%.1f MB" % (d["bytes_per_hour"] / 1e6), "informe",
                     "%.0f kB" % (d["report_bytes"] / 1e3), "-", "informativo", "-"))
        rows.append(("registro, %s: registros perdidos" % name, "%d" % d["lost"], "", "-", "-", "0",
                     "-" if smoke else ("sí" if d["lost"] == 0 else "NO")))
        ok = abs(d["msclock_per_second"] - pace) <= 0.01 * pace
        rows.append(("registro, %s: msclock por segundo" % name, "%.0f ms" % d["msclock_per_second"], "", "-",
                     "-", "%.0f ms (+-1 %%)" % pace, "-" if smoke else ("sí" if ok else "NO")))
        rows.append(("registro, %s: CPU (sin pantalla)" % name, "%.2f %%" % d["cpu_percent"], "sin registro",
                     "%.2f %%" % d["plain_cpu_percent"], "-", "informativo", "-"))

cpu = "?"
for line in open("/proc/cpuinfo"):
    if line.startswith("model name"):
        cpu = line.split(":", 1)[1].strip()
        break
load_after = open("/proc/loadavg").read().split()[0]
load_before = os.environ.get("TOVRA_BENCH_LOAD_BEFORE", "?")
print("Máquina: %s, nproc %d, núcleo fijado %s, carga %s al empezar y %s al acabar; %s%s" % (
    cpu, os.cpu_count(), os.environ.get("TOVRA_BENCH_CORE", "?"), load_before, load_after,
    date.today(), " (humo: cifras sin valor)" if smoke else ""))
head = ("medida", "cifra", "par", "cifra del par", "razón", "objetivo", "¿cumple?")
print("| " + " | ".join(head) + " |")
print("|" + "---|" * len(head))
for r in rows:
    print("| " + " | ".join(r) + " |")
