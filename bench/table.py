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


sw = ns("BM_SwitchRoundTrip")
posix = ns("BM_posix_sem_roundtrip/real_time")
sem = ns("BM_kernel_sem_roundtrip")
mb = ns("BM_kernel_mbox_roundtrip")
row("semáforo, ida y vuelta", sem, "cpu_switch ida y vuelta", sw, "<= 3x", sem <= 3 * sw)
row("semáforo, ida y vuelta", sem, "hilos POSIX, un núcleo", posix, ">= 100x más rápido",
    posix >= 100 * sem, inverse=True)
row("buzón, ida y vuelta", mb, "cpu_switch ida y vuelta", sw, "<= 6x", mb <= 6 * sw)
row("buzón, ida y vuelta", mb, "hilos POSIX, un núcleo", posix, "-", True, inverse=True)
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
big = [v for k, v in pil.items() if k.endswith("big.pcx")]
seven = sum(v for k, v in pil.items() if not k.endswith("big.pcx")) * 1e9
row("pcx_load, 7 dibujos", ns("BM_pcx_load_pictures"), "Pillow", seven or None, "-", True)
rows[-1] = rows[-1][:6] + ("-",)
bl = ns("BM_pcx_load_2000x2000")
row("pcx_load, 2000x2000", bl, "Pillow", big[0] * 1e9 if big else None, "< 1x",
    bool(big) and bl < big[0] * 1e9)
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
            rows.append(("%s, %s" % (label, name), "%.1f ms" % v if v is not None else "-", "", "-",
                         "-", "< 50 ms", "sí" if v is not None and v < 50 else "NO"))

cpu = "?"
for line in open("/proc/cpuinfo"):
    if line.startswith("model name"):
        cpu = line.split(":", 1)[1].strip()
        break
load1 = open("/proc/loadavg").read().split()[0]
print("Máquina: %s, nproc %d, carga %s; %s%s" % (cpu, os.cpu_count(), load1, date.today(),
                                                  " (humo: cifras sin valor)" if smoke else ""))
head = ("medida", "cifra", "par", "cifra del par", "razón", "objetivo", "¿cumple?")
print("| " + " | ".join(head) + " |")
print("|" + "---|" * len(head))
for r in rows:
    print("| " + " | ".join(r) + " |")
