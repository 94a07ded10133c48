#!/usr/bin/python3
"""Checks the pictures in a folder against what the program needs of them,
and that the generator rebuilds exactly these bytes. Exit status 0 only if all hold.

usage: check_pictures.py [PICTURE_DIR]   (default: this folder)"""

import os
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from art import layout as L  # noqa: E402
from art.numbers import DIGITS  # noqa: E402
from art.palette import INDEX  # noqa: E402
import make_pictures  # noqa: E402
import pcxfile  # noqa: E402
from scene_model import STATE_NAMES as L_NAMES, Scene, components, pose_name  # noqa: E402

NAMES = ["mesa.pcx"] + [n for _, n, *_ in L.SPRITES] + list(L.FORK_SHEETS.values()) + list(L.BANNERS)
PLATE_COLOURS = {INDEX[n] for n in ("plate_hi", "plate", "plate_lo")}
MIN_CELLS = 6  # a mark must fill this many pixels of the quarter-size picture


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
    for phil, name, x, y, w, h in L.SPRITES:
        p = pics[L.FORK_SHEETS[phil]]
        c.expect(p.width >= L.POSES * w and p.height >= h,
                 f"{L.FORK_SHEETS[phil]}: {p.width}x{p.height} cannot hold {L.POSES} frames {w}x{h}")
    for name in L.BANNERS:
        c.expect(pics[name].height >= 10, f"{name}: fewer than ten rows")
    return not c.faults


def check_palette(c, pics):
    pal = pics["mesa.pcx"].palette
    c.expect(pal[:3] == b"\0\0\0", "index 0 is not black")
    c.expect(all(v % 4 == 0 for v in pal), "a palette component is not a multiple of 4")
    for name, p in pics.items():
        c.expect(p.palette == pal, f"{name}: palette differs from mesa.pcx")


def column_clear(p, x, y0, y1):
    return all(p.at(x, y) == 0 for y in range(y0, y1))


def frames_of(p, w, h, n):
    return [bytes(p.at(s * w + i, j) for j in range(h) for i in range(w)) for s in range(n)]


def check_frames(c, pics):
    for phil, name, x, y, w, h in L.SPRITES:
        for sheet, n in ((name, 3), (L.FORK_SHEETS[phil], L.POSES)):
            p = pics[sheet]
            outside = [(cx, cy) for cy in range(p.height) for cx in range(p.width)
                       if (cx >= n * w or cy >= h) and p.at(cx, cy)]
            c.expect(not outside, f"{sheet}: pixels outside the {n} frames, first at {outside[:1]}")
            # Nothing may run across a border between frames, or it would show in the next state.
            for border in [b for k in range(1, n) for b in (k * w - 1, k * w)]:
                c.expect(column_clear(p, border, 0, h), f"{sheet}: figure touches the frame border at column {border}")
            frames = frames_of(p, w, h, n)
            c.expect(all(any(f) for f in frames), f"{sheet}: an empty frame")
            c.expect(len(set(frames)) == n, f"{sheet}: two poses look the same")
        # The fork builds show the three states as the others do.
        c.expect(frames_of(pics[L.FORK_SHEETS[phil]], w, h, 3) == frames_of(pics[name], w, h, 3),
                 f"{L.FORK_SHEETS[phil]}: its three states differ from {name}")


def check_fork_colours(c, scene):
    """Entries 248-255 are forks: five of them on the table, none anywhere else."""
    c.expect(not scene.hidden_forks, f"mesa.pcx: fork pixels under the banner rows, first at {scene.hidden_forks[:1]}")
    c.expect(len(scene.forks) == 5, f"mesa.pcx: {len(scene.forks)} forks in the fork colours, not 5")
    for name, where in scene.fork_colour_elsewhere.items():
        c.expect(False, f"{name}: uses a fork colour (entries 248-255), first at {where}")


def check_fork_touches(c, scene):
    """Only eaters touch forks, each his own two and never more than half of one.
    Returns the forks numbered as the protocol numbers them, or None."""
    touchers = []
    for fork in scene.forks:
        who = set()
        for phil in range(5):
            for state in range(3):
                covered = len(fork & scene.opaque[phil, state])
                if not covered:
                    continue
                if state != L.EATING:
                    c.expect(False, f"philosopher {phil} {L_NAMES[state]} covers fork at {scene.where(fork)}")
                    continue
                who.add(phil)
                c.expect(2 * covered <= len(fork),
                         f"philosopher {phil} eating covers {covered} of the {len(fork)} pixels of the fork"
                         f" at {scene.where(fork)}, more than half")
        touchers.append(who)
    for phil in range(5):
        n = sum(phil in who for who in touchers)
        c.expect(n == 2, f"philosopher {phil} eating touches {n} fork{'' if n == 1 else 's'}, not 2")
    numbered = {}
    for fork, who in zip(scene.forks, touchers):
        k = next((k for k in range(5) if who == {k, (k + 1) % 5}), None)
        if c.expect(k is not None and k not in numbered,
                    f"the fork at {scene.where(fork)} is touched by eaters {sorted(who)}, not by its two neighbours"):
            numbered[k] = fork
    return [numbered[k] for k in range(5)] if len(numbered) == 5 else None


def check_one_fork_touches(c, scene, forks):
    """A hungry philosopher with one fork in hand touches that fork and no
    other, never more than half of it."""
    for phil in range(5):
        for pose in (L.HUNGRY_LEFT, L.HUNGRY_RIGHT):
            touched = []
            for k, fork in enumerate(forks):
                covered = len(fork & scene.opaque[phil, pose])
                if covered:
                    touched.append(k)
                    c.expect(2 * covered <= len(fork), f"philosopher {phil} {pose_name(pose)} covers {covered}"
                             f" of the {len(fork)} pixels of fork {k}, more than half")
            c.expect(touched == L.forks_held(phil, pose),
                     f"philosopher {phil} {pose_name(pose)} touches forks {touched}, not {L.forks_held(phil, pose)}")
            hx, hy = L.HEADS[phil]
            c.expect(hy * 320 + hx in scene.opaque[phil, pose], f"philosopher {phil} {pose_name(pose)} has no head")
            mark = scene.marks[phil, pose]
            if c.expect(mark, f"philosopher {phil} {pose_name(pose)} shows no hungry colour"):
                nearest = scene.nearest_head(mark)
                c.expect(nearest == phil, f"philosopher {phil}'s {pose_name(pose)} mark is nearer philosopher"
                                          f" {nearest}'s head than his own")


def check_plates(c, pics, scene):
    """Each plate gets food from its owner's eating frame alone, its rim left in view."""
    plates = [g for g in components(pics["mesa.pcx"], PLATE_COLOURS, L.VISIBLE_H) if len(g) >= 8]
    if not c.expect(len(plates) == 5, f"{len(plates)} plates on the table, not 5"):
        return
    owners = []
    for g in plates:
        for phil in range(5):
            for state in range(3):
                covered = len(g & scene.opaque[phil, state])
                if covered and state == L.EATING and covered <= 0.7 * len(g):
                    owners.append(phil)
                elif covered:
                    c.expect(False, f"philosopher {phil} {L_NAMES[state]} covers the plate at {scene.where(g)}")
    c.expect(sorted(owners) == list(range(5)), f"plates get food from philosophers {sorted(owners)}")


def check_state_colours(c, scene):
    """A state's colour shows in that state's frames only, as one mark beside
    the philosopher's own head; nothing else comes near those colours."""
    for where, state, rgb in scene.lookalikes:
        c.expect(False, f"{where} uses {rgb}, too near the colour of {L_NAMES[state]}")
    for phil in range(5):
        hx, hy = L.HEADS[phil]
        for state in range(3):
            c.expect(hy * 320 + hx in scene.opaque[phil, state],
                     f"philosopher {phil} {L_NAMES[state]} has no head at {L.HEADS[phil]}")
            mark = scene.marks[phil, state]
            if not c.expect(mark, f"philosopher {phil} {L_NAMES[state]} shows no {L_NAMES[state]} colour"):
                continue
            nearest = scene.nearest_head(mark)
            c.expect(nearest == phil, f"philosopher {phil}'s {L_NAMES[state]} mark is nearer philosopher"
                                      f" {nearest}'s head than his own")


NUMBER_COLOURS = (INDEX["number_card"], INDEX["number_digit"])


def read_number(pic, card):
    """The figure a card shows, read as a 3 x 5 grid over the bounding box of
    its white pixels, or None when no figure or no digit's shape is there."""
    figure = [p for p in card if pic.at(p % 320, p // 320) == NUMBER_COLOURS[1]]
    if not figure:
        return None
    xs, ys = [p % 320 for p in figure], [p // 320 for p in figure]
    x0, y0, w, h = min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
    rows = []
    for r in range(5):
        row = ""
        for col in range(3):
            cx, cy = x0 + (2 * col + 1) * w // 6, y0 + (2 * r + 1) * h // 10
            row += "#" if pic.at(cx, cy) == NUMBER_COLOURS[1] else "."
        rows.append(row)
    return next((n for n, shape in DIGITS.items() if tuple(rows) == shape), None)


def check_numbers(c, pics, scene):
    """Five cards in the room, numbered 1-5, each nearest its philosopher's
    head, whole above the banner and under no frame of any pose (the fork
    builds' sheets hold every pose); their colours nowhere else."""
    table = pics["mesa.pcx"]
    cards = components(table, set(NUMBER_COLOURS), L.SCREEN_H)
    if not c.expect(len(cards) == 5, f"mesa.pcx: {len(cards)} seat numbers, not 5"):
        return
    for card in cards:
        n = read_number(table, card)
        where = scene.where(card)
        if not c.expect(n is not None, f"the seat number at {where} reads as no digit"):
            continue
        phil = n - 1
        nearest = min(L.HEADS, key=lambda p: sum((a - b) ** 2 for a, b in zip(where, L.HEADS[p])))
        c.expect(nearest == phil, f"seat number {n} at {where} is nearer philosopher {nearest}'s head"
                                  f" than philosopher {phil}'s")
        c.expect(max(card) // 320 < L.VISIBLE_H, f"seat number {n} reaches the banner rows")
        for key, px in scene.opaque.items():
            c.expect(not card & px, f"philosopher {key[0]} {pose_name(key[1])} covers seat number {n}")
    numbers = sorted(read_number(table, card) or 0 for card in cards)
    c.expect(numbers == [1, 2, 3, 4, 5], f"the seat numbers read {numbers}, not 1-5")
    for name, pic in pics.items():
        if name == "mesa.pcx":
            continue
        hit = next(((x, y) for y in range(pic.height) for x in range(pic.width) if pic.at(x, y) in NUMBER_COLOURS),
                   None)
        c.expect(hit is None, f"{name}: uses a seat number's colour, first at {hit}")


def check_scenes(c, scene, forks, vectors=None, build=""):
    """Every scene a build can show: each fork mostly in view, every hand on a
    fork seen on it, each mark readable at a quarter of the size. A fault is
    told once, with the first state vector that shows it."""
    seen = {}

    def expect(ok, key, states, what):
        if not ok:
            first = seen.setdefault(key, ["".join(map(str, states)), what, 0])
            first[2] += 1

    for states in vectors if vectors is not None else scene.valid_states():
        top = scene.compose(states)
        for k, fork in enumerate(forks):
            shown = sum(1 for p in fork if top.get(p) is None)
            expect(2 * shown >= len(fork), ("fork", k), states, f"fork {k} has {shown} of {len(fork)} pixels in view")
        for phil in range(5):
            for k in L.forks_held(phil, states[phil]):
                expect(any(top.get(p) == phil for p in forks[k]), ("hand", phil, k), states,
                       f"philosopher {phil}'s hand is not seen on fork {k}")
        for phil in range(5):
            cells = scene.readable_cells(phil, states, top)
            expect(cells >= MIN_CELLS, ("mark", phil, states[phil]), states,
                   f"philosopher {phil}'s {pose_name(states[phil])} mark fills {cells} cells at a quarter"
                   f" of the size, fewer than {MIN_CELLS}")
    for tag, what, n in seen.values():
        c.expect(False, f"{build}states {tag}: {what}" + (f" (and in {n - 1} more state vectors)" if n > 1 else ""))


def check_banners(c, pics):
    for name in L.BANNERS:
        p = pics[name]
        edge = [p.at(p.width - 1, y) for y in range(10)]
        # The banner leaves its right column behind as it slides: that must look like the empty rows.
        c.expect(all(v and pics["mesa.pcx"].palette[3 * v:3 * v + 3] == b"\0\0\0" for v in edge),
                 f"{name}: the right column is not opaque black")
        shown = sum(1 for y in range(10) for x in range(p.width) if p.at(x, y))
        c.expect(shown >= 0.8 * 10 * p.width, f"{name}: the ten visible rows are mostly transparent")


def content_faults(pics):
    """Everything the pictures must be, given decoded pictures by file name."""
    c = Checker()
    if not check_geometry(c, pics):
        return c.faults
    check_palette(c, pics)
    check_frames(c, pics)
    check_banners(c, pics)
    scene = Scene(pics)
    check_fork_colours(c, scene)
    check_plates(c, pics, scene)
    check_state_colours(c, scene)
    # The fork builds draw the same table, from their own sheets.
    fork_scene = Scene(pics, L.FORK_SHEETS, L.POSES)
    check_numbers(c, pics, fork_scene)
    forks = check_fork_touches(c, scene) if len(scene.forks) == 5 else None
    if forks:
        check_scenes(c, scene, forks)
        for where, state, rgb in fork_scene.lookalikes:
            c.expect(False, f"{where} uses {rgb}, too near the colour of {L_NAMES[state]}")
        check_one_fork_touches(c, fork_scene, forks)
        check_scenes(c, fork_scene, forks, list(Scene.valid_poses()), "fork builds, ")
    return c.faults


def check_reproducible(c, picdir):
    with open(os.path.join(picdir, make_pictures.VERSION_FILE)) as f:
        made_with = f.read().strip()
    if made_with != make_pictures.pillow_version():
        print(f"note: the pictures were made with Pillow {made_with}, this is "
              f"{make_pictures.pillow_version()}: their bytes are not compared with a rebuild")
        return
    for name, data in make_pictures.encoded().items():
        with open(os.path.join(picdir, name), "rb") as f:
            c.expect(f.read() == data, f"{name}: differs from what make_pictures.py builds")


def load(picdir, c):
    pics = {}
    for name in NAMES:
        with open(os.path.join(picdir, name), "rb") as f:
            raw = f.read()
        try:
            pics[name] = pcxfile.decode(raw)
        except ValueError as e:
            c.expect(False, f"{name}: {e}")
            continue
        check_format(c, name, raw, pics[name])
    return pics


def main(argv):
    picdir = argv[1] if len(argv) > 1 else HERE
    c = Checker()
    pics = load(picdir, c)
    if len(pics) == len(NAMES):
        c.faults += content_faults(pics)
        check_reproducible(c, picdir)
    for fault in c.faults:
        print("FAULT:", fault)
    print(f"{len(NAMES)} pictures, {len(c.faults)} faults")
    return 1 if c.faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
