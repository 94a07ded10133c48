"""The picture-decoding peer: Pillow decoding the same PCX files, timed inside
the interpreter so that its start does not count. Prints JSON: per file the
median of the repetitions, in seconds."""
import json
import statistics
import sys
import time

from PIL import Image


def decode_time(path, loops):
    start = time.perf_counter()
    for _ in range(loops):
        with Image.open(path) as im:
            im.load()
    return (time.perf_counter() - start) / loops


def main():
    reps = int(sys.argv[1])
    loops = int(sys.argv[2])
    result = {}
    for path in sys.argv[3:]:
        decode_time(path, 1)  # warm the file cache and the decoder
        result[path] = statistics.median(decode_time(path, loops) for _ in range(reps))
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    main()
