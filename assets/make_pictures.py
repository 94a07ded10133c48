#!/usr/bin/python3
"""Rebuilds the pictures from the drawings in art/, written by Pillow's
own PCX writer. The same drawings give the same bytes: no time stamps, no
randomness, no dithering.

usage: make_pictures.py [OUTPUT_DIR]   (default: this folder)"""

import io
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from art import layout as L  # noqa: E402
from art.banner import banner_picture  # noqa: E402
from art.figures import sheet  # noqa: E402
from art.palette import palette_bytes  # noqa: E402
from art.room import table_picture  # noqa: E402


def pictures():
    """File name -> Pillow image of palette indices, in the program's loading order."""
    out = {"mesa.pcx": table_picture()}
    for phil in (4, 3, 1, 0, 2):
        out[f"filo{phil + 1}.pcx"] = sheet(phil)
    for phil in (4, 3, 1, 0, 2):
        out[L.FORK_SHEETS[phil]] = sheet(phil, L.POSES)
    for name, text in L.BANNERS.items():
        out[name] = banner_picture(name, text)
    return out


def pcx_bytes(img, palette):
    """Version 5, run-length encoded, 8 bits in one plane, the palette at the end.
    The loader rounds odd sizes up, so every picture here is made even."""
    if img.width % 2 or img.height % 2:
        raise ValueError(f"{img.width}x{img.height}: width and height must be even")
    img = img.copy()
    img.putpalette(palette)
    out = io.BytesIO()
    img.save(out, format="PCX")
    return out.getvalue()


def encoded():
    pal = palette_bytes()
    return {name: pcx_bytes(img, pal) for name, img in pictures().items()}


# Pillow's drawing changes between its versions, so the same drawings give the
# same bytes only under the Pillow that made the committed pictures.
VERSION_FILE = "pillow-version.txt"


def pillow_version():
    import PIL

    return PIL.__version__


def main(argv):
    outdir = argv[1] if len(argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(outdir, exist_ok=True)
    for name, data in encoded().items():
        with open(os.path.join(outdir, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")
    with open(os.path.join(outdir, VERSION_FILE), "w") as f:
        f.write(pillow_version() + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
