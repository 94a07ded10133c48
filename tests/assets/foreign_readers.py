"""Files that readers we did not write accept: Pillow and ImageMagick must see
the same pixels and colours as our own decoder (which decodes as the program's
loader does), in the committed pictures and in a small picture full of the
run-length edge cases, written by the same Pillow writer as the pictures."""

import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv[1])

from PIL import Image  # noqa: E402

import check_pictures  # noqa: E402
import make_pictures  # noqa: E402
import pcxfile  # noqa: E402

FAULTS = []


def expect(ok, what):
    if not ok:
        FAULTS.append(what)


def rgb(pic):
    pal = pic.palette
    return b"".join(pal[3 * v:3 * v + 3] for v in pic.pixels)


def with_pillow(path, pic):
    img = Image.open(path)
    expect(img.format == "PCX" and img.mode == "P", f"{path}: Pillow reads {img.format} {img.mode}")
    expect(img.size == (pic.width, pic.height), f"{path}: Pillow sees {img.size}")
    expect(img.tobytes() == pic.pixels, f"{path}: Pillow decodes other pixels")
    expect(bytes(img.getpalette()[:768]) == pic.palette, f"{path}: Pillow reads another palette")


def with_imagemagick(path, pic):
    out = subprocess.run(["identify", "-format", "%m %w %h", path], capture_output=True, text=True)
    expect(out.returncode == 0 and out.stdout.split() == ["PCX", str(pic.width), str(pic.height)],
           f"{path}: identify says {out.stdout!r} {out.stderr!r}")
    out = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True)
    expect(out.returncode == 0 and out.stdout == rgb(pic), f"{path}: ImageMagick decodes other colours")


def edge_case_picture(tmp):
    """Bytes from C0h up must go as runs; runs stop at 63 and at row ends."""
    w, h = 140, 4
    rows = [bytes([0xC0 + i % 64 for i in range(w)]),
            bytes([7] * 63 + [7] * 64 + [0xFF] * 13),
            bytes([0xBF, 0xC0] * (w // 2)),
            bytes([9] * w)]
    pal = bytes(v for i in range(256) for v in ((i * 4) % 256, 255 - i, i // 2))
    data = make_pictures.pcx_bytes(Image.frombytes("P", (w, h), b"".join(rows)), pal)
    path = os.path.join(tmp, "edges.pcx")
    with open(path, "wb") as f:
        f.write(data)
    pic = pcxfile.decode(data)
    expect(pic.pixels == b"".join(rows), "our decoder does not give back what Pillow's writer was given")
    expect(pic.palette == pal, "our decoder does not give back the palette Pillow's writer was given")
    return path, pic


def main(picdir):
    for tool in ("identify", "convert"):
        if not shutil.which(tool):
            print(f"FAULT: {tool} (ImageMagick) is not installed")
            return 1
    names = sorted(n for n in os.listdir(picdir) if n.endswith(".pcx"))
    expect(names == sorted(check_pictures.NAMES), f"{len(names)} pictures in {picdir}: {names}")
    with tempfile.TemporaryDirectory() as tmp:
        cases = [(os.path.join(picdir, n), pcxfile.load(os.path.join(picdir, n))) for n in names]
        cases.append(edge_case_picture(tmp))
        for path, pic in cases:
            with_pillow(path, pic)
            with_imagemagick(path, pic)
    for f in FAULTS:
        print("FAULT:", f)
    print(f"{len(cases)} pictures, {len(FAULTS)} faults")
    return 1 if FAULTS else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
