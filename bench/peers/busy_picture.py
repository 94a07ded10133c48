"""Writes the decoders' busy test picture with Pillow: 2000 x 2000 pixels in
runs of one to four, so that the run-length code is mostly literals and short
pairs, as in a photograph or a dithered drawing. The same seed gives the
same file. Usage: busy_picture.py OUT.pcx"""
import random
import sys

from PIL import Image

SIDE = 2000


def pixels(seed=19):
    rnd = random.Random(seed)
    out = bytearray()
    while len(out) < SIDE * SIDE:
        out += bytes([rnd.randrange(256)]) * rnd.randint(1, 4)
    return bytes(out[:SIDE * SIDE])


def main():
    img = Image.frombytes("P", (SIDE, SIDE), pixels())
    img.putpalette([(i * 7) & 255 for i in range(768)])
    img.save(sys.argv[1], format="PCX")


if __name__ == "__main__":
    main()
