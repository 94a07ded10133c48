"""The running demonstration from outside: CPU time of both builds over a
while in the text display (tmux), the graphic display (Xvfb), and the
picture display in a terminal (symbols in tmux at 80 x 25, sixel in xterm at
80 x 25 on Xvfb), all eight at once, with the bytes a second each writes; then
each alone, several launches: time from the program's exec to the first
complete scene, and from ESC to the process's end, as medians.

The program reports when the first complete scene reached its screen
(TOVRA_TRACE_TIMES=1) and how long opening the screen took, which is left out:
that is the display server creating the window. Its exec is stamped by
exec_stamp.py, which the terminal or session runs and which becomes it. Usage: demo.py BUILD SECONDS [LAUNCHES]. Prints JSON."""
import json
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xserver  # noqa: E402

TICK = os.sysconf("SC_CLK_TCK")
SOCKET = "tovra-bench-%d" % os.getpid()
DISPLAY = None  # the run's own server's, set as it starts (xserver.py)


# The terminals that draw pictures in pixels, before the command they run,
# and what the program is told; kitty says itself that it takes its pictures
# (it draws in software here).
PIXEL_TERMINALS = {
    "sixel": (["xterm", "-ti", "vt340", "-xrm", "XTerm*decTerminalID: vt340", "-xrm",
               "XTerm*numColorRegisters: 256", "-fa", "Monospace", "-fs", "11", "-geometry",
               "80x25", "-e"], "TOVRA_TERM_PICTURE=sixel"),
    "kitty": (["kitty", "--config", "NONE", "-o", "initial_window_width=80c", "-o",
               "initial_window_height=25c", "-o", "remember_window_size=no"], ""),
}


EXEC_STAMP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "exec_stamp.py")


def q(s):
    return shlex.quote(s)


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def threads(pid):
    out = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                text = f.read()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        fields = text.rsplit(")", 1)[1].split()
        out[name] = out.get(name, 0) + int(fields[11]) + int(fields[12])
    return out


def written(pid):
    """Bytes the process has handed to write(): its screen's output, as
    nothing else is written while it runs."""
    with open("/proc/%d/io" % pid) as f:
        for line in f:
            if line.startswith("wchar:"):
                return int(line.split()[1])
    return 0


def child_running(pid, prog):
    """The descendant of pid that runs prog (xterm's child), or None."""
    todo = [pid]
    while todo:
        p = todo.pop()
        try:
            if os.readlink("/proc/%d/exe" % p) == os.path.realpath(prog):
                return p
            with open("/proc/%d/task/%d/children" % (p, p)) as f:
                todo += [int(k) for k in f.read().split()]
        except OSError:
            pass
    return None


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class Run:
    launched_so_far = 0

    def __init__(self, prog, display, tmp):
        self.name = "%s %s" % (os.path.basename(prog), display)
        self.display = display
        # Names of their own per launch: a file or a session of an earlier
        # launch may still be there.
        Run.launched_so_far += 1
        tag = "%s_%d" % (self.name.replace(" ", "_"), Run.launched_so_far)
        self.err = os.path.join(tmp, tag + ".err")
        # The program's exec is stamped just before it, past the terminal's
        # and the session's own start.
        self.stamp = os.path.join(tmp, tag + ".exec")
        stamped = "%s %s %s %s" % (q(sys.executable), q(EXEC_STAMP), q(self.stamp), q(prog))
        env = dict(os.environ, TOVRA_TRACE_TIMES="1")
        self.xterm = None
        if display in ("text", "symbols"):
            self.session = tag
            option = "-t" if display == "text" else ""
            cmd = "exec env TOVRA_TRACE_TIMES=1 TOVRA_SCREEN=terminal %s %s 2>%s" % (
                stamped, option, q(self.err))
            subprocess.run(["tmux", "-L", SOCKET, "new-session", "-d", "-s", self.session,
                            "-x", "80", "-y", "25", cmd], check=True)
            out = subprocess.run(["tmux", "-L", SOCKET, "list-panes", "-t", self.session, "-F",
                                  "#{pane_pid}"], check=True, capture_output=True, text=True)
            self.pid = int(out.stdout.split()[0])
            self.proc = None
        elif display in PIXEL_TERMINALS:
            cmd = ("exec env TOVRA_TRACE_TIMES=1 TOVRA_SCREEN=terminal %s %s 2>%s"
                   % (PIXEL_TERMINALS[display][1], stamped, q(self.err)))
            self.xterm = subprocess.Popen(
                PIXEL_TERMINALS[display][0] + ["sh", "-c", cmd],
                env=dict(os.environ, DISPLAY=DISPLAY, LIBGL_ALWAYS_SOFTWARE="1"),
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.pid = None
            for _ in range(3000):
                self.pid = child_running(self.xterm.pid, prog)
                if self.pid:
                    break
                time.sleep(0.01)
            self.proc = None
        else:
            env.update(DISPLAY=DISPLAY, TOVRA_SCREEN="window")
            self.proc = subprocess.Popen([sys.executable, EXEC_STAMP, self.stamp, prog], env=env, stdout=subprocess.DEVNULL,
                                         stderr=open(self.err, "w"), stdin=subprocess.DEVNULL)
            self.pid = self.proc.pid

    def start_ms(self):
        for _ in range(500):
            if not os.path.exists(self.err) or not os.path.exists(self.stamp):
                time.sleep(0.01)  # the shell or the stamp has not got there yet
                continue
            with open(self.stamp) as f:
                execed = int(f.read())
            with open(self.err) as f:
                for line in f:
                    if line.startswith("TOVRA_TIMES"):
                        v = dict(kv.split("=") for kv in line.split()[1:])
                        return (int(v["scene_ns"]) - execed - int(v["open_ns"])) / 1e6
            time.sleep(0.01)
        return None

    def paste(self, nbytes):
        """nbytes typed at once into the pane, as a paste: more keys than the machine takes."""
        path = self.err + ".paste"
        with open(path, "w") as f:
            f.write("a" * nbytes)
        subprocess.run(["tmux", "-L", SOCKET, "load-buffer", "-b", "burst", path], check=True)
        subprocess.run(["tmux", "-L", SOCKET, "paste-buffer", "-d", "-b", "burst", "-t",
                        self.session], check=True)

    def escape(self):
        if self.display in ("text", "symbols"):
            cmd = ["tmux", "-L", SOCKET, "send-keys", "-t", self.session, "Escape"]
        else:
            window_pid = self.xterm.pid if self.xterm else self.pid
            wid = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid",
                                  str(window_pid)], env=dict(os.environ, DISPLAY=DISPLAY),
                                 capture_output=True, text=True).stdout.split()[0]
            # Focus first, untimed: with four windows on one server, the key
            # must go to this one's focus.
            subprocess.run(["xdotool", "windowfocus", "--sync", wid],
                           env=dict(os.environ, DISPLAY=DISPLAY))
            cmd = ["xdotool", "key", "Escape"]
        if self.display not in ("text", "symbols"):
            cmd_env = dict(os.environ, DISPLAY=DISPLAY)
        else:
            cmd_env = None
        sent = time.monotonic_ns()
        if subprocess.run(cmd, env=cmd_env).returncode != 0:
            return None
        deadline = time.monotonic() + 5
        while alive(self.pid) and time.monotonic() < deadline:
            time.sleep(0.0002)
            if self.proc:
                self.proc.poll()
        return (time.monotonic_ns() - sent) / 1e6 if not alive(self.pid) else None


def configs(build):
    return [(os.path.join(build, "app", prog), display)
            for prog in ("tovra_buzones", "tovra_semaforos")
            for display in ("text", "graphic", "symbols", "sixel")]


def cpu_phase(build, seconds, tmp):
    """All at once, past their start-up, for `seconds`: CPU per thread, bytes written."""
    runs = [Run(prog, display, tmp) for prog, display in configs(build)]
    result = {}
    try:
        for r in runs:
            r.start_ms()
        time.sleep(1.0)  # past start-up
        before = {r.name: (cpu_ticks(r.pid), threads(r.pid), written(r.pid)) for r in runs}
        t0 = time.monotonic()
        time.sleep(seconds)
        wall = time.monotonic() - t0
        for r in runs:
            ticks, per_thread, out = cpu_ticks(r.pid), threads(r.pid), written(r.pid)
            old_ticks, old_threads, old_out = before[r.name]
            result[r.name] = {
                "cpu_percent": 100.0 * (ticks - old_ticks) / TICK / wall,
                "threads_percent": {k: 100.0 * (v - old_threads.get(k, 0)) / TICK / wall
                                    for k, v in per_thread.items()},
                "bytes_per_s": (out - old_out) / wall,
            }
        for r in runs:
            r.escape()
        # ESC right after a paste of 100 KiB: the oldest keys are dropped, the
        # ESC arrives.
        pasted = [Run(os.path.join(build, "app", prog), "text", tmp)
                  for prog in ("tovra_buzones", "tovra_semaforos")]
        runs += pasted
        for r in pasted:
            r.start_ms()
            r.paste(100 * 1024)
            result[r.name]["paste_stop_ms"] = r.escape()
    finally:
        for r in runs:
            stop(r)
    return result


def stop(r):
    if r.pid and alive(r.pid):
        os.kill(r.pid, 15)
    if r.xterm:
        r.xterm.terminate()


def timing_phase(build, launches, tmp):
    """Each build and display alone, `launches` times: start and stop."""
    samples = {}
    for _ in range(launches):
        for prog, display in configs(build):
            r = Run(prog, display, tmp)
            try:
                start = r.start_ms()
                stopped = r.escape() if start is not None else None
            finally:
                stop(r)
            got = samples.setdefault(r.name, {"start_ms": [], "stop_ms": []})
            got["start_ms"].append(start)
            got["stop_ms"].append(stopped)
    return samples


def median(values):
    # A launch that never got there counts as the slowest.
    return statistics.median(v if v is not None else float("inf") for v in values)


def main():
    build, seconds = sys.argv[1], float(sys.argv[2])
    launches = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    tmp = tempfile.mkdtemp(prefix="tovra-bench-")
    global DISPLAY
    xvfb, DISPLAY = xserver.start()
    # tmux's server ends with its last session, and a launch that comes just
    # then meets a server on its way out ("server exited unexpectedly"): one
    # session holds it for the whole run.
    try:
        subprocess.run(["tmux", "-L", SOCKET, "new-session", "-d", "-s", "hold", "sleep 86400"],
                       check=True)
        result = cpu_phase(build, seconds, tmp)
        for name, got in timing_phase(build, launches, tmp).items():
            result[name].update(
                {"start_ms": median(got["start_ms"]), "stop_ms": median(got["stop_ms"]),
                 "start_samples": got["start_ms"], "stop_samples": got["stop_ms"]})
    finally:
        subprocess.run(["tmux", "-L", SOCKET, "kill-server"], stderr=subprocess.DEVNULL)
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(tmp, ignore_errors=True)
    json.dump({"seconds": seconds, "launches": launches, "runs": result}, sys.stdout)


if __name__ == "__main__":
    main()
