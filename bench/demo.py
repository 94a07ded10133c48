"""The running demonstration from outside: CPU time of both builds over a
while in the text display (tmux) and the graphic display (Xvfb), all four
at once; then each alone, several launches: time from start to the first
complete scene, and from ESC to the process's end, as medians.

The program reports when the first complete scene reached its screen
(TOVRA_TRACE_TIMES=1) and how long opening the screen took, which is left out:
that is the display server creating the window. Usage: demo.py BUILD SECONDS [LAUNCHES]. Prints JSON."""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TICK = os.sysconf("SC_CLK_TCK")
SOCKET = "tovra-bench-%d" % os.getpid()
DISPLAY = ":%d" % (90 + os.getpid() % 9)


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
        env = dict(os.environ, TOVRA_TRACE_TIMES="1")
        self.launched = time.monotonic_ns()
        if display == "text":
            self.session = tag
            cmd = "exec env TOVRA_TRACE_TIMES=1 TOVRA_SCREEN=terminal %s -t 2>%s" % (prog, self.err)
            subprocess.run(["tmux", "-L", SOCKET, "new-session", "-d", "-s", self.session,
                            "-x", "80", "-y", "25", cmd], check=True)
            out = subprocess.run(["tmux", "-L", SOCKET, "list-panes", "-t", self.session, "-F",
                                  "#{pane_pid}"], check=True, capture_output=True, text=True)
            self.pid = int(out.stdout.split()[0])
            self.proc = None
        else:
            env.update(DISPLAY=DISPLAY, TOVRA_SCREEN="window")
            self.proc = subprocess.Popen([prog], env=env, stdout=subprocess.DEVNULL,
                                         stderr=open(self.err, "w"), stdin=subprocess.DEVNULL)
            self.pid = self.proc.pid

    def start_ms(self):
        for _ in range(500):
            if not os.path.exists(self.err):  # the shell has not opened it yet
                time.sleep(0.01)
                continue
            with open(self.err) as f:
                for line in f:
                    if line.startswith("TOVRA_TIMES"):
                        v = dict(kv.split("=") for kv in line.split()[1:])
                        return (int(v["scene_ns"]) - self.launched - int(v["open_ns"])) / 1e6
            time.sleep(0.01)
        return None

    def escape(self):
        if self.display == "text":
            cmd = ["tmux", "-L", SOCKET, "send-keys", "-t", self.session, "Escape"]
        else:
            wid = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid",
                                  str(self.pid)], env=dict(os.environ, DISPLAY=DISPLAY),
                                 capture_output=True, text=True).stdout.split()[0]
            # Focus first, untimed: with four windows on one server, the key
            # must go to this one's focus.
            subprocess.run(["xdotool", "windowfocus", "--sync", wid],
                           env=dict(os.environ, DISPLAY=DISPLAY))
            cmd = ["xdotool", "key", "Escape"]
        if self.display != "text":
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
            for prog in ("tovra_buzones", "tovra_semaforos") for display in ("text", "graphic")]


def cpu_phase(build, seconds, tmp):
    """All four at once, past their start-up, for `seconds`: CPU per thread."""
    runs = [Run(prog, display, tmp) for prog, display in configs(build)]
    result = {}
    try:
        for r in runs:
            r.start_ms()
        time.sleep(1.0)  # past start-up
        before = {r.name: (cpu_ticks(r.pid), threads(r.pid)) for r in runs}
        t0 = time.monotonic()
        time.sleep(seconds)
        wall = time.monotonic() - t0
        for r in runs:
            ticks, per_thread = cpu_ticks(r.pid), threads(r.pid)
            old_ticks, old_threads = before[r.name]
            result[r.name] = {
                "cpu_percent": 100.0 * (ticks - old_ticks) / TICK / wall,
                "threads_percent": {k: 100.0 * (v - old_threads.get(k, 0)) / TICK / wall
                                    for k, v in per_thread.items()},
            }
        for r in runs:
            r.escape()
    finally:
        for r in runs:
            if alive(r.pid):
                os.kill(r.pid, 15)
    return result


def timing_phase(build, launches, tmp):
    """Each build and display alone, `launches` times: start and stop."""
    samples = {}
    for _ in range(launches):
        for prog, display in configs(build):
            r = Run(prog, display, tmp)
            try:
                start = r.start_ms()
                stop = r.escape() if start is not None else None
            finally:
                if alive(r.pid):
                    os.kill(r.pid, 15)
            got = samples.setdefault(r.name, {"start_ms": [], "stop_ms": []})
            got["start_ms"].append(start)
            got["stop_ms"].append(stop)
    return samples


def median(values):
    # A launch that never got there counts as the slowest.
    return statistics.median(v if v is not None else float("inf") for v in values)


def main():
    build, seconds = sys.argv[1], float(sys.argv[2])
    launches = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    tmp = tempfile.mkdtemp(prefix="tovra-bench-")
    xvfb = subprocess.Popen(["Xvfb", DISPLAY, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    try:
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
