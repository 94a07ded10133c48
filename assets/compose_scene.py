#!/usr/bin/python3
"""Composes the screen the program shows for given states, from the .pcx files,
by the program's own rules: table copied whole, sprites in drawing order with 0
transparent and clipped right and bottom, rows 0-188 flipped, the banner drawn
straight to the screen at y = 190 on its way in from x = 320.

usage: compose_scene.py [PICTURE_DIR [OUT_DIR]]   writes the three scene PNGs,
the eating one again at a quarter of its size (shown enlarged), and two of the
fork builds"""

import os
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from PIL import Image  # noqa: E402

from art import layout as L  # noqa: E402
import pcxfile  # noqa: E402

W, H = L.SCREEN_W, L.SCREEN_H
FLIP_ROWS = 189
BANNER_Y = 190

SCENES = {
    "scene-thinking.png": ((0, 0, 0, 0, 0), "bbuzon.pcx", 24),
    "scene-hungry.png": ((1, 1, 1, 1, 1), "bsemaf.pcx", 8),
    "scene-eating.png": ((2, 1, 2, 1, 1), "bbuzon.pcx", -40),
}
# The fork builds, from their own sheets: every philosopher with his left fork
# in hand (tovra_ingenuo's deadlock); and 0 with his right fork, the lower-
# numbered one he takes first in tovra_ordenado, 1 and 3 eating.
FORK_SCENES = {
    "scene-deadlock.png": ((3, 3, 3, 3, 3), "bingen.pcx", 16),
    "scene-ordered.png": ((4, 2, 0, 2, 0), "borden.pcx", -60),
}
QUARTER = ("scene-eating.png", "scene-eating-quarter.png")


def blit_sprite(back, x, y, sx0, sy0, sx1, sy1, pic):
    for r in range(sy0, sy1 + 1):
        dy = y + r - sy0
        for c in range(sx0, sx1 + 1):
            dx = x + c - sx0
            if dy < H and dx < W:
                v = pic.at(c, r)
                if v:
                    back[dy * W + dx] = v


def blit_direct(screen, x, y, pic):
    for i in range(pic.height):
        sy = y + i
        for j in range(pic.width):
            sx = x + j
            if sy < H and sx < W and sy >= 0 and sx >= 0:
                v = pic.at(j, i)
                if v:
                    screen[sy * W + sx] = v


def draw_states(screen, pics, states, sheets=None):
    table = pics["mesa.pcx"]
    back = bytearray(table.pixels[:W * H])
    for phil, name, x, y, w, h in L.SPRITES:
        s = states[phil]
        blit_sprite(back, x, y, s * w, 0, s * w + w - 1, h - 1, pics[sheets[phil] if sheets else name])
    screen[:FLIP_ROWS * W] = back[:FLIP_ROWS * W]


def scroll_banner(screen, pic, stop_x):
    """Every step from 320 down to stop_x, so the trail shows as it would."""
    for x in range(320, stop_x - 1, -1):
        blit_direct(screen, x, BANNER_Y, pic)


def compose(pics, states, banner, banner_x, sheets=None):
    screen = bytearray(W * H)  # the mode switch leaves colour 0 everywhere
    draw_states(screen, pics, states, sheets)
    scroll_banner(screen, pics[banner], banner_x)
    return screen


def dac_palette(palette):
    """What the colour registers show: 6 bits per component, widened back."""
    six = [v // 4 for v in palette]
    return bytes((c << 2) | (c >> 4) for c in six)


def to_image(screen, palette):
    img = Image.frombytes("P", (W, H), bytes(screen))
    img.putpalette(dac_palette(palette))
    return img


def load_all(picdir):
    names = ["mesa.pcx"] + [n for _, n, *_ in L.SPRITES] + list(L.FORK_SHEETS.values()) + list(L.BANNERS)
    return {n: pcxfile.load(os.path.join(picdir, n)) for n in names}


def main(argv):
    picdir = argv[1] if len(argv) > 1 else HERE
    outdir = argv[2] if len(argv) > 2 else os.path.join(HERE, "..", "docs")
    pics = load_all(picdir)
    for name, (states, banner, bx) in SCENES.items():
        img = to_image(compose(pics, states, banner, bx), pics["mesa.pcx"].palette)
        img.save(os.path.join(outdir, name), optimize=False)
        print(name)
        if name == QUARTER[0]:
            # Each pixel the mean of 4 x 4, as a terminal of 80 x 25 cells shows about as much.
            small = img.convert("RGB").resize((W // 4, H // 4), Image.BOX)
            small.resize((W, H), Image.NEAREST).save(os.path.join(outdir, QUARTER[1]), optimize=False)
            print(QUARTER[1])
    for name, (poses, banner, bx) in FORK_SCENES.items():
        img = to_image(compose(pics, poses, banner, bx, L.FORK_SHEETS), pics["mesa.pcx"].palette)
        img.save(os.path.join(outdir, name), optimize=False)
        print(name)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
