#!/usr/bin/python3
"""Checks the seven pictures in a folder against what the program needs of them,
and that the generator rebuilds exactly these bytes. Exit status 0 only if all hold.

usage: check_pictures.py [PICTURE_DIR]   (default: this folder)"""

import os
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from art import layout as L  # noqa: E402
from art.palette import INDEX  # noqa: E402
import compose_scene  # noqa: E402
import make_pictures  # noqa: E402
import pcxfile  # noqa: E402

PLATE_COLOURS = {INDEX[n] for n in ("plate_hi", "plate", "plate_lo")}
FORK_COLOURS = {INDEX[n] for n in ("napkin", "napkin_lo", "metal", "metal_hi")}


class Checker:
    def __init__(self):
        self.faults = []

    def expect(self, ok, what):
        if not ok:
            self.faults.append(what)
        return ok


def check_format(c, name, raw, pic):
    f = pic.fields
    for field, want in (("manufacturer", 10), ("version", 5), ("encoding", 1), ("bpp", 8),
                        ("xmin", 0), ("ymin", 0), ("nplanes", 1)):
        c.expect(f[field] == want, f"{name}: {field} is {f[field]}, not {want}")
    c.expect((f["xmax"] + 1) % 2 == 0 and (f["ymax"] + 1) % 2 == 0, f"{name}: odd width or height")
    c.expect(f["bytesperline"] == pic.width, f"{name}: BytesPerLine {f['bytesperline']} != width {pic.width}")
    c.expect(raw[-769] == 0x0C, f"{name}: no palette mark before the last 768 bytes")


def check_geometry(c, pics):
    t = pics["mesa.pcx"]
    c.expect((t.width, t.height) == (320, 200), f"mesa.pcx is {t.width}x{t.height}, not 320x200")
    for phil, name, x, y, w, h in L.SPRITES:
        p = pics[name]
        c.expect(p.width >= 3 * w and p.height >= h, f"{name}: {p.width}x{p.height} cannot hold 3 frames {w}x{h}")
    for name in L.BANNERS:
        c.expect(pics[name].height >= 10, f"{name}: fewer than ten rows")


def check_palette(c, pics):
    pal = pics["mesa.pcx"].palette
    c.expect(pal[:3] == b"\0\0\0", "index 0 is not black")
    c.expect(all(v % 4 == 0 for v in pal), "a palette component is not a multiple of 4")
    for name, p in pics.items():
        c.expect(p.palette == pal, f"{name}: palette differs from mesa.pcx")


def column_clear(p, x, y0, y1):
    return all(p.at(x, y) == 0 for y in range(y0, y1))


def check_frames(c, pics):
    for phil, name, x, y, w, h in L.SPRITES:
        p = pics[name]
        outside = [(cx, cy) for cy in range(p.height) for cx in range(p.width)
                   if (cx >= 3 * w or cy >= h) and p.at(cx, cy)]
        c.expect(not outside, f"{name}: pixels outside the three frames, first at {outside[:1]}")
        # Nothing may run across a border between frames, or it would show in the next state.
        for border in (w - 1, w, 2 * w - 1, 2 * w):
            c.expect(column_clear(p, border, 0, h), f"{name}: figure touches the frame border at column {border}")
        frames = [bytes(p.at(s * w + i, j) for j in range(h) for i in range(w)) for s in range(3)]
        c.expect(all(any(f) for f in frames), f"{name}: an empty frame")
        c.expect(len(set(frames)) == 3, f"{name}: two states look the same")


def components(pixels, colours):
    """Groups of touching table pixels of the given colours."""
    todo = {(x, y) for y in range(L.VISIBLE_H) for x in range(L.SCREEN_W) if pixels[y * 320 + x] in colours}
    groups = []
    while todo:
        stack = [todo.pop()]
        group = set(stack)
        while stack:
            x, y = stack.pop()
            for n in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                if n in todo:
                    todo.remove(n)
                    group.add(n)
                    stack.append(n)
        if len(group) >= 8:
            groups.append(group)
    return groups


def sprite_covers(pics, phil, state, group):
    _, name, x, y, w, h = next(s for s in L.SPRITES if s[0] == phil)
    p = pics[name]
    return {(gx, gy) for gx, gy in group
            if x <= gx < x + w and y <= gy < y + h and p.at(state * w + gx - x, gy - y)}


def plate_owners(c, pics, plates):
    """Each plate must get food from exactly one philosopher's eating frame, and
    no other frame may cover it."""
    owner = {}
    for i, g in enumerate(plates):
        for phil in range(5):
            for state in range(3):
                covered = sprite_covers(pics, phil, state, g)
                if covered and state == L.EATING and len(covered) <= 0.7 * len(g):
                    c.expect(i not in owner, f"plate {i} gets food from two philosophers")
                    owner[i] = phil
                elif covered:
                    c.expect(False, f"philosopher {phil} in state {state} covers plate {i} ({len(covered)} pixels)")
    c.expect(sorted(owner.values()) == list(range(5)), f"plates have owners {sorted(owner.values())}")
    return owner


def centre(group):
    return (sum(x for x, _ in group) / len(group), sum(y for _, y in group) / len(group))


def check_table(c, pics):
    table = pics["mesa.pcx"].pixels
    plates = components(table, PLATE_COLOURS)
    forks = components(table, FORK_COLOURS)
    if not (c.expect(len(plates) == 5, f"{len(plates)} plates on the table, not 5")
            & c.expect(len(forks) == 5, f"{len(forks)} forks on the table, not 5")):
        return
    for i, g in enumerate(forks):
        for phil in range(5):
            for state in range(3):
                c.expect(not sprite_covers(pics, phil, state, g), f"philosopher {phil} in state {state} covers fork {i}")
    owner = plate_owners(c, pics, plates)
    if len(owner) != 5:
        return
    by_owner = {phil: centre(plates[i]) for i, phil in owner.items()}
    used = set()
    for k in range(5):
        (ax, ay), (bx, by) = by_owner[k], by_owner[(k + 1) % 5]
        mx, my = (ax + bx) / 2, (ay + by) / 2
        dist = [((centre(g)[0] - mx) ** 2 + (centre(g)[1] - my) ** 2) ** 0.5 for g in forks]
        best = min(range(5), key=dist.__getitem__)
        span = ((ax - bx) ** 2 + (ay - by) ** 2) ** 0.5
        c.expect(dist[best] < 0.5 * span, f"no fork between the plates of {k} and {(k + 1) % 5}")
        used.add(best)
    c.expect(len(used) == 5, "one fork serves two pairs of neighbours while another serves none")


def check_banners(c, pics):
    for name in L.BANNERS:
        p = pics[name]
        edge = [p.at(p.width - 1, y) for y in range(10)]
        # The banner leaves its right column behind as it slides: that must look like the empty rows.
        c.expect(all(v and pics["mesa.pcx"].palette[3 * v:3 * v + 3] == b"\0\0\0" for v in edge),
                 f"{name}: the right column is not opaque black")
        shown = sum(1 for y in range(10) for x in range(p.width) if p.at(x, y))
        c.expect(shown >= 0.8 * 10 * p.width, f"{name}: the ten visible rows are mostly transparent")


def check_reproducible(c, picdir):
    for name, data in make_pictures.encoded().items():
        with open(os.path.join(picdir, name), "rb") as f:
            c.expect(f.read() == data, f"{name}: differs from what make_pictures.py builds")


def main(argv):
    picdir = argv[1] if len(argv) > 1 else HERE
    c = Checker()
    pics = {}
    names = ["mesa.pcx"] + [n for _, n, *_ in L.SPRITES] + list(L.BANNERS)
    for name in names:
        with open(os.path.join(picdir, name), "rb") as f:
            raw = f.read()
        try:
            pics[name] = pcxfile.decode(raw)
        except ValueError as e:
            c.expect(False, f"{name}: {e}")
            continue
        check_format(c, name, raw, pics[name])
    if len(pics) == len(names):
        for step in (check_geometry, check_palette, check_frames, check_table, check_banners):
            step(c, pics)
        check_reproducible(c, picdir)
    for fault in c.faults:
        print("FAULT:", fault)
    print(f"{len(names)} pictures, {len(c.faults)} faults")
    return 1 if c.faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
