"""Writes the fuzzer's seed inputs: the project's pictures, files written by
Pillow and ImageMagick, and a few hostile ones made by hand.

usage: make_seeds.py OUTDIR ASSETS CONVERT

An input is 12 bytes of blitter placement (x, y, sx0, sy0, sx1, sy1: signed
16-bit, little-endian) followed by the picture file, as fuzz_pcx.cpp reads it.
"""
import glob
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image

out, assets, convert = sys.argv[1], sys.argv[2], sys.argv[3]
os.makedirs(out, exist_ok=True)

# Where the demonstration draws, and places that leave the frame or the picture.
PLACES = [(0, 0, 0, 0, 62, 140), (300, 150, 63, 0, 125, 140), (-10, 190, 0, 0, 400, 20),
          (200, -5, -3, -3, 4000, 10)]


def put(name, data, place=PLACES[0]):
    with open(os.path.join(out, name), "wb") as f:
        f.write(struct.pack("<6h", *place) + data)


def header(xmax, ymax, version=5, encoding=1, bits=8):
    h = struct.pack("<4B6H", 10, version, encoding, bits, 0, 0, xmax, ymax, 72, 72)
    h += bytes(48) + struct.pack("<BBHH", 0, 1, xmax + 1 + ((xmax + 1) & 1) & 0xFFFF, 1)
    return h.ljust(128, b"\0")


for path in sorted(glob.glob(os.path.join(assets, "*.pcx"))):
    data = open(path, "rb").read()
    base = os.path.basename(path)[:-4]
    for k, place in enumerate(PLACES):
        put(f"{base}-{k}", data, place)
    put(f"{base}-cut", data[: len(data) // 2])

with tempfile.TemporaryDirectory() as tmp:
    # Even and odd sizes, one pixel, a table wider and taller than the frame.
    for w, h in [(38, 25), (1, 1), (63, 141), (320, 200), (401, 233)]:
        src = Image.new("P", (w, h))
        src.putpalette([(i * 5 + k * 91) % 256 for i in range(256) for k in range(3)])
        src.putdata([(x * 7 + y * 3 + (x ^ y)) % 256 for y in range(h) for x in range(w)])
        png = os.path.join(tmp, "src.png")
        src.save(png)
        src.save(os.path.join(tmp, "pil.pcx"))
        subprocess.run([convert, png, "-type", "Palette", "PCX:" + os.path.join(tmp, "im.pcx")],
                       check=True)
        for tool in ("pil", "im"):
            put(f"{tool}-{w}x{h}", open(os.path.join(tmp, tool + ".pcx"), "rb").read(), PLACES[1])

# A header that claims the largest picture and holds nothing; one whose runs
# cross rows and the end of the block; each header check failing.
put("huge-empty", header(65533, 65533))
put("huge-runs", header(65533, 65533) + bytes([0xFF, 7]) * 64, PLACES[2])
put("runs", header(4, 2) + bytes([0xC7, 3, 0xC0, 9, 0xFF, 1]) + b"\x0c" + bytes(range(256)) * 3)
put("zero-size", header(65535, 3) + bytes([0xC3, 1]))
for i, (v, e, b) in enumerate([(3, 1, 8), (5, 0, 8), (5, 1, 4)]):
    put(f"check-{i}", header(9, 9, v, e, b) + bytes(20))
put("short", header(1, 1)[:100])
