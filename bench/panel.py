#!/usr/bin/env python3
"""The kernel panel's cost, measured.

  panel.py BUILD cpu SECONDS   CPU of each build and display, the panel shown
                               and hidden (TOVRA_PANEL), all run at once in
                               terminals of 120 x 30 (the panel fits beside)
                               and windows on Xvfb, over SECONDS past start-up.
  panel.py BUILD resize N      How long a terminal resized while the panel
                               shows takes to show it again where it goes: N
                               resizes of each display, between 120 x 30
                               (beside) and 90 x 60 (below), paused so that
                               only the resize changes the screen.

Prints JSON."""
import json
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from demo import TICK, cpu_ticks  # noqa: E402
import xserver  # noqa: E402

SOCKET = "tovra-panel-%d" % os.getpid()
DISPLAY = None  # the run's own server's, set as it starts (xserver.py)
PROGS = ("tovra_buzones", "tovra_semaforos")
ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")


def tmux(*args, **kw):
    return subprocess.run(["tmux", "-L", SOCKET] + list(args), check=True, text=True,
                          capture_output=True, **kw).stdout


def in_tmux(name, prog, display, env, cols=120, rows=30):
    option = "-t" if display == "text" else ""
    picture = "TOVRA_TERM_PICTURE=symbols" if display == "symbols" else ""
    tmux("new-session", "-d", "-s", name, "-x", str(cols), "-y", str(rows), "-c", ASSETS,
         "exec env TOVRA_SCREEN=terminal %s %s %s %s 2>/dev/null" % (picture, env, prog, option))
    return int(tmux("list-panes", "-t", name, "-F", "#{pane_pid}").split()[0])


def launch(build, prog, display, shown):
    path = os.path.abspath(os.path.join(build, "app", prog))
    env = "TOVRA_PANEL=%d" % shown
    name = "%s_%s_%d" % (prog, display, shown)
    if display == "window":
        p = subprocess.Popen([path], env=dict(os.environ, DISPLAY=DISPLAY, TOVRA_SCREEN="window",
                                              TOVRA_PANEL=str(shown)),
                             cwd=ASSETS, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        return name, p.pid
    return name, in_tmux(name, path, display, env)


def cpu(build, seconds):
    runs = [launch(build, prog, display, shown) for prog in PROGS
            for display in ("text", "symbols", "window") for shown in (1, 0)]
    time.sleep(2.0)  # past start-up
    before = {name: cpu_ticks(pid) for name, pid in runs}
    t0 = time.monotonic()
    time.sleep(seconds)
    wall = time.monotonic() - t0
    result = {name: 100.0 * (cpu_ticks(pid) - before[name]) / TICK / wall for name, pid in runs}
    for name, pid in runs:
        os.kill(pid, 15)
    return {"seconds": seconds, "cpu_percent": result}


def panel_at(name, col, row):
    text = tmux("capture-pane", "-p", "-t", name).split("\n")
    return row < len(text) and text[row][col:col + 36].startswith(" t ")


# A shell that says its size on every SIGWINCH: what tmux itself takes to
# resize a pane and show what its program wrote at once.
SAYS_SIZE = "trap 'clear; stty size' WINCH; clear; stty size; while :; do sleep 0.001; done"


def resize_times(name, n, shows):
    times = []
    for i in range(n):
        size = (90, 60) if i % 2 == 0 else (120, 30)
        t0 = time.monotonic()
        tmux("resize-window", "-t", name, "-x", str(size[0]), "-y", str(size[1]))
        while not shows(size):
            time.sleep(0.002)
        times.append(1000 * (time.monotonic() - t0))
    return {"median_ms": statistics.median(times), "max_ms": max(times), "samples": len(times)}


def resize(build, n):
    tmux("new-session", "-d", "-s", "shell", "-x", "120", "-y", "30", "bash -c \"%s\"" % SAYS_SIZE)
    time.sleep(0.5)
    out = {"tmux_alone": resize_times(
        "shell", n, lambda size: "%d %d" % (size[1], size[0]) in tmux("capture-pane", "-p", "-t",
                                                                       "shell"))}
    for prog in PROGS:
        for display in ("text", "symbols"):
            name = "%s_%s" % (prog, display)
            in_tmux(name, os.path.abspath(os.path.join(build, "app", prog)), display,
                    "TOVRA_PAUSE=1")
            beside = (80, 0) if display == "text" else (84, 0)
            below = (0, 25) if display == "text" else (0, 34)
            while not panel_at(name, *beside):
                time.sleep(0.01)
            out[name] = resize_times(
                name, n, lambda size: panel_at(name, *(below if size[0] == 90 else beside)))
            tmux("send-keys", "-t", name, "Escape")
    return out


def main():
    build, what, amount = sys.argv[1], sys.argv[2], float(sys.argv[3])
    global DISPLAY
    xvfb, DISPLAY = xserver.start("1920x1080x24", ())
    # As in demo.py: the server is held by a session of its own for the run.
    try:
        subprocess.run(["tmux", "-L", SOCKET, "new-session", "-d", "-s", "hold", "sleep 86400"],
                       check=True)
        result = cpu(build, amount) if what == "cpu" else resize(build, int(amount))
    finally:
        subprocess.run(["tmux", "-L", SOCKET, "kill-server"], stderr=subprocess.DEVNULL)
        xvfb.terminate()
        xvfb.wait()
    json.dump(result, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
