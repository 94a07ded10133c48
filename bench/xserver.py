"""An Xvfb of the run's own: the server picks a free display number and
writes it to a pipe (-displayfd), so that two runs side by side, or a run
beside the test suite, never meet on one display. Returns once the server
has said it is up."""
import os
import subprocess


def start(screen="1280x1024x24", extra=("-noreset",)):
    """The server and its DISPLAY (":N")."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", screen,
                             "-nolisten", "tcp", *extra], pass_fds=(write,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()  # written once the server accepts clients
    if not number.isdigit():
        xvfb.kill()
        xvfb.wait()
        raise RuntimeError("Xvfb did not start")
    return xvfb, ":" + number
