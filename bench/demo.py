"""The running demonstration from outside: CPU time of both builds over a
while in the text display (tmux) and the graphic display (Xvfb), time from
start to the first complete scene, and from ESC to the process's end.

The program reports when the first complete scene reached its screen
(TOVRA_TRACE_TIMES=1) and how long opening the screen took, which is left out:
that is the display server creating the window. Prints JSON."""
import json
import os
import shutil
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
    def __init__(self, prog, display, tmp):
        self.name = "%s %s" % (os.path.basename(prog), display)
        self.display = display
        self.err = os.path.join(tmp, self.name.replace(" ", "_") + ".err")
        env = dict(os.environ, TOVRA_TRACE_TIMES="1")
        self.launched = time.monotonic_ns()
        if display == "text":
            self.session = self.name.replace(" ", "_")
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
            with open(self.err) as f:
                for line in f:
                    if line.startswith("TOVRA_TIMES"):
                        v = dict(kv.split("=") for kv in line.split()[1:])
                        return (int(v["scene_ns"]) - self.launched - int(v["open_ns"])) / 1e6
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


def main():
    build, seconds = sys.argv[1], float(sys.argv[2])
    tmp = tempfile.mkdtemp(prefix="tovra-bench-")
    xvfb = subprocess.Popen(["Xvfb", DISPLAY, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    runs = [Run(os.path.join(build, "app", prog), display, tmp)
            for prog in ("tovra_buzones", "tovra_semaforos") for display in ("text", "graphic")]
    result = {}
    try:
        starts = {r.name: r.start_ms() for r in runs}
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
                "start_ms": starts[r.name],
            }
        for r in runs:
            result[r.name]["stop_ms"] = r.escape()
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
            if alive(r.pid):
                os.kill(r.pid, 15)
        subprocess.run(["tmux", "-L", SOCKET, "kill-server"], stderr=subprocess.DEVNULL)
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(tmp, ignore_errors=True)
    json.dump({"seconds": seconds, "runs": result}, sys.stdout)


if __name__ == "__main__":
    main()
