#!/usr/bin/env python3
"""A run of the real program recorded with TOVRA_TRACE and TOVRA_REPORT, ended
with ESC once the philosophers have eaten a few virtual minutes, and its
report opened in headless Chromium: the page's DOM must hold the five
timelines and the figures that check_trace.py computes from the trace, and a
screenshot of the page is left for the documentation.

usage: report_in_browser.py PROGRAM OUT_DIR [SCREENSHOT]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MEALS = 350        # about five virtual minutes of the five philosophers
SPEED = "100"
DEADLINE_S = 300   # generous: only a broken program takes this long


def chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    sys.exit("FALLO: chromium is needed (scripts/setup.sh installs it)")


def browser(profile, *args):
    cmd = [chromium(), "--headless", "--disable-gpu", "--disable-background-networking", "--no-first-run",
           "--disable-component-update", "--disable-sync", "--hide-scrollbars", "--user-data-dir=" + profile]
    if os.geteuid() == 0:
        cmd.append("--no-sandbox")  # Chromium refuses to run as root with its sandbox
    return subprocess.run(cmd + list(args), capture_output=True, text=True, timeout=DEADLINE_S)


def meals_so_far(trace):
    try:
        with open(trace, encoding="utf-8", errors="replace") as f:
            return f.read().count('"name":"comiendo","cname"')
    except FileNotFoundError:
        return 0


def record_run(program, out):
    trace, report = os.path.join(out, "trace.json"), os.path.join(out, "report.html")
    for old in (trace, report):  # a last run's file would meet the condition at once
        if os.path.exists(old):
            os.remove(old)
    env = dict(os.environ, TOVRA_SCREEN="headless", TOVRA_SPEED=SPEED, TOVRA_TRACE=trace, TOVRA_REPORT=report)
    p = subprocess.Popen([program, "-t"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, env=env)
    start = time.monotonic()
    while meals_so_far(trace) < MEALS and p.poll() is None and time.monotonic() - start < DEADLINE_S:
        time.sleep(0.05)  # polling the file for the condition, not waiting a set time
    p.stdin.write(b"\033")
    p.stdin.close()
    status = p.wait(timeout=DEADLINE_S)
    if status != 0:
        sys.exit("FALLO: the program ended with status %d" % status)
    return trace, report


def main():
    program, out = sys.argv[1], sys.argv[2]
    shot = sys.argv[3] if len(sys.argv) > 3 else None
    os.makedirs(out, exist_ok=True)
    trace, report = record_run(program, out)
    with tempfile.TemporaryDirectory() as profile:
        dom = browser(profile, "--dump-dom", "file://" + report)
        if dom.returncode != 0 or "linea-detalle" not in dom.stdout:
            sys.exit("FALLO: chromium did not show the report:\n" + dom.stderr[-2000:])
        dom_path = os.path.join(out, "dom.html")
        with open(dom_path, "w", encoding="utf-8") as f:
            f.write(dom.stdout)
        if shot:
            os.makedirs(os.path.dirname(shot), exist_ok=True)
            browser(profile, "--window-size=1100,1400", "--screenshot=" + shot, "file://" + report)
            if not os.path.exists(shot) or os.path.getsize(shot) < 10000:
                sys.exit("FALLO: no screenshot of the report")
    if "últimos" not in dom.stdout or not re.search(r'<svg id="linea-resumen"', dom.stdout):
        sys.exit("FALLO: the page shows neither the last minutes nor the summary")
    check = subprocess.run([sys.executable, os.path.join(HERE, "check_trace.py"), trace, "--report", dom_path,
                            "--phils", "--lost-zero"], capture_output=True, text=True)
    print(check.stdout, end="")
    return check.returncode


if __name__ == "__main__":
    sys.exit(main())
