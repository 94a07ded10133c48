"""Start to the first complete screen, for every screen, of one or more
builds side by side: each launch of each build in turn, so that the builds
meet the same spells of host load. The figure is demo.py's: from the program's
exec to the first refresh after the system hooked the keyboard
(TOVRA_TRACE_TIMES), less the display server's creation of the window; the
terminal's own start (tmux, xterm, kitty) is not counted.

Usage: start.py LAUNCHES BUILD [BUILD ...]. Prints JSON: per build and screen,
the median and every sample in ms."""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import demo  # noqa: E402
import xserver  # noqa: E402

SCREENS = ("text", "symbols", "sixel", "kitty", "graphic")


def main():
    launches = int(sys.argv[1])
    builds = sys.argv[2:]
    tmp = tempfile.mkdtemp(prefix="tovra-start-")
    xvfb, demo.DISPLAY = xserver.start()
    samples = {b: {s: [] for s in SCREENS} for b in builds}
    try:
        subprocess.run(["tmux", "-L", demo.SOCKET, "new-session", "-d", "-s", "hold",
                        "sleep 86400"], check=True)
        for _ in range(launches):
            for screen in SCREENS:
                for b in builds:
                    for prog in ("tovra_semaforos",):
                        r = demo.Run(os.path.join(b, "app", prog), screen, tmp)
                        try:
                            start = r.start_ms()
                            if start is not None:
                                r.escape()
                        finally:
                            demo.stop(r)
                        samples[b][screen].append(start)
    finally:
        subprocess.run(["tmux", "-L", demo.SOCKET, "kill-server"], stderr=subprocess.DEVNULL)
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(tmp, ignore_errors=True)
    json.dump({b: {s: {"median_ms": demo.median(v), "samples_ms": v} for s, v in got.items()}
               for b, got in samples.items()}, sys.stdout, indent=1)


if __name__ == "__main__":
    main()
