"""The pace the virtual clock keeps on every screen: each build runs the
picture display headless, in a window (Xvfb), in symbols (tmux) and in sixel
(xterm on Xvfb) and kitty (on Xvfb), and the text display in tmux, at each
speed, recording; the pace is the kernel's msclock against the host's time in
its trace, from the first record with msclock 1 s or more to the last
(start-up left out).

Each program runs in a session of its own, as tmux and xterm start theirs:
on a loaded host the scheduler shares the processor between sessions first.

Usage: pace.py SECONDS BUILD [BUILD ...]. Prints JSON: build -> screen ->
speed -> pace kept."""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import demo  # noqa: E402
import xserver  # noqa: E402

SOCKET = "tovra-pace-%d" % os.getpid()
DISPLAY = None  # the run's own server's, set as it starts (xserver.py)
SCREENS = ("headless", "text", "symbols", "sixel", "kitty", "window")
SPEEDS = (1000, 2000, 4000)
PROGRAMS = ("tovra_semaforos", "tovra_buzones")


def q(s):
    return "'" + s.replace("'", "'\\''") + "'"


def launch(prog, screen, speed, trace):
    sets = "TOVRA_SPEED=%d TOVRA_TRACE=%s" % (speed, q(trace))
    if screen == "headless":
        env = dict(os.environ, TOVRA_SCREEN="headless", TOVRA_SPEED=str(speed), TOVRA_TRACE=trace)
        p = subprocess.Popen([prog], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, env=env,
                             start_new_session=True)
        return lambda: (p.send_signal(signal.SIGTERM), p.wait())
    if screen == "window":
        env = dict(os.environ, TOVRA_SCREEN="window", DISPLAY=DISPLAY, TOVRA_SPEED=str(speed),
                   TOVRA_TRACE=trace)
        p = subprocess.Popen([prog], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, env=env, start_new_session=True)
        return lambda: (p.send_signal(signal.SIGTERM), p.wait())
    if screen in ("text", "symbols"):
        name = "p%d" % time.monotonic_ns()
        cmd = "exec env TOVRA_SCREEN=terminal %s %s %s" % (sets, q(prog),
                                                          "-t" if screen == "text" else "")
        subprocess.run(["tmux", "-L", SOCKET, "new-session", "-d", "-s", name, "-x", "80", "-y",
                        "25", cmd], check=True)
        return lambda: subprocess.run(["tmux", "-L", SOCKET, "send-keys", "-t", name, "Escape"])
    terminal, told = demo.PIXEL_TERMINALS[screen]
    cmd = "exec env TOVRA_SCREEN=terminal %s %s %s" % (told, sets, q(prog))
    x = subprocess.Popen(terminal + ["sh", "-c", cmd],
                         env=dict(os.environ, DISPLAY=DISPLAY, LIBGL_ALWAYS_SOFTWARE="1"),
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return lambda: (x.terminate(), x.wait())


def complete(trace):
    """The trace's closing record is written last: the run is over."""
    try:
        with open(trace, "rb") as f:
            f.seek(max(0, os.path.getsize(trace) - 4096))
            return b"fin del registro" in f.read()
    except OSError:
        return False


def pace(trace):
    first = last = None
    with open(trace, encoding="utf-8") as f:
        for line in f:
            if '"msclock"' not in line or '"ts"' not in line:
                continue
            e = json.loads(line.rstrip().rstrip(","))
            ms, ts = e["args"]["msclock"], e["ts"]
            if first is None and ms >= 1000:
                first = (ms, ts)
            if first is not None:
                last = (ms, ts)
    if not first or last[1] <= first[1]:
        return None
    return (last[0] - first[0]) * 1000.0 / (last[1] - first[1])


def main():
    seconds = float(sys.argv[1])
    builds = sys.argv[2:]
    tmp = tempfile.mkdtemp(prefix="tovra-pace-")
    global DISPLAY
    xvfb, DISPLAY = xserver.start()
    result = {}
    try:
        subprocess.run(["tmux", "-L", SOCKET, "new-session", "-d", "-s", "hold", "sleep 86400"],
                       check=True)
        for speed in SPEEDS:
            for screen in SCREENS:
                for b in builds:
                    for prog in PROGRAMS:
                        trace = os.path.join(tmp, "%s-%s-%d.json" % (prog, screen, speed))
                        stop = launch(os.path.join(b, "app", prog), screen, speed, trace)
                        time.sleep(seconds)  # the measurement's own length
                        stop()
                        deadline = time.monotonic() + 60
                        while not complete(trace) and time.monotonic() < deadline:
                            time.sleep(0.05)
                        got = pace(trace) if complete(trace) else None
                        result.setdefault(b, {}).setdefault(prog, {}).setdefault(
                            screen, {})[str(speed)] = got
                        os.remove(trace) if os.path.exists(trace) else None
    finally:
        subprocess.run(["tmux", "-L", SOCKET, "kill-server"], stderr=subprocess.DEVNULL)
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(tmp, ignore_errors=True)
    json.dump(result, sys.stdout, indent=1)


if __name__ == "__main__":
    main()
