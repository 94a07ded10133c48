"""exec_stamp.py FILE PROGRAM [ARG...]: writes CLOCK_MONOTONIC in ns to FILE,
then becomes PROGRAM, so that a start can be timed from the program's own
exec, whatever the terminal or session around it took to get there."""
import os
import sys
import time

path, argv = sys.argv[1], sys.argv[2:]
with open(path + ".part", "w") as f:
    f.write(str(time.monotonic_ns()))
os.rename(path + ".part", path)  # whole or not there
os.execv(argv[0], argv)
