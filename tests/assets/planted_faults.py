"""The picture check must catch what it exists to catch: each case plants one
fault in a copy of the committed pictures and expects the check to name it.
The committed pictures themselves must pass, or a case could pass by luck."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv[1])

import check_pictures  # noqa: E402
import pcxfile  # noqa: E402
from art import layout as L  # noqa: E402
from art.numbers import CARD_H, CARD_W, CELL_H, CELL_W, DIGITS, MARGIN  # noqa: E402
from art.palette import INDEX  # noqa: E402
from scene_model import Scene, W  # noqa: E402


def repaint(pics, name, changes):
    """A copy of the pictures with pixels of one file changed: {(x, y): colour}."""
    pic = pics[name]
    px = bytearray(pic.pixels)
    for (x, y), v in changes.items():
        px[y * pic.width + x] = v
    out = dict(pics)
    out[name] = pcxfile.Picture(pic.fields, pic.width, pic.height, bytes(px), pic.palette)
    return out


def in_frame(phil, state, screen_pixels, colour, fork_sheet=False):
    """Changes that paint screen pixels (y * 320 + x) into one frame of a sheet
    (of the fork builds' sheet), its border columns left clear."""
    _, name, x, y, w, h = next(s for s in L.SPRITES if s[0] == phil)
    if fork_sheet:
        name = L.FORK_SHEETS[phil]
    changes = {(state * w + p % W - x, p // W - y): colour for p in screen_pixels
               if x < p % W < x + w - 1 and y <= p // W < y + h}
    return name, changes


def fork_touched_by(scene, phil):
    return next(f for f in scene.forks if f & scene.opaque[phil, L.EATING])


def block(x0, y0, x1, y1):
    return {y * W + x for y in range(y0, y1) for x in range(x0, x1)}


def fork_in_hungry_frame(pics, scene):
    p = min(scene.opaque[2, L.HUNGRY])
    return repaint(pics, *in_frame(2, L.HUNGRY, {p}, 250))


def eater_misses_a_fork(pics, scene):
    return repaint(pics, *in_frame(3, L.EATING, fork_touched_by(scene, 3) & scene.opaque[3, L.EATING], 0))


def fork_colour_in_the_room(pics, scene):
    return repaint(pics, "mesa.pcx", {(5, 5): 249})


def thinker_covers_a_fork(pics, scene):
    p = min(fork_touched_by(scene, 4) & scene.opaque[4, L.EATING])
    return repaint(pics, *in_frame(4, L.THINKING, {p}, INDEX["ochre"]))


def eater_covers_most_of_a_fork(pics, scene):
    fork = next(f for f in scene.forks if f & scene.opaque[0, L.EATING] and f & scene.opaque[1, L.EATING])
    return repaint(pics, *in_frame(1, L.EATING, fork, INDEX["tan"]))


def later_sprite_hides_a_cloud(pics, scene):
    return repaint(pics, *in_frame(2, L.THINKING, scene.marks[1, L.THINKING], INDEX["brown"]))


def cloud_by_another_head(pics, scene):
    hx, hy = L.HEADS[1]
    return repaint(pics, *in_frame(2, L.THINKING, block(hx - 15, hy - 6, hx + 15, hy + 24),
                                   INDEX["mark_thinking"]))


def hunger_colour_while_thinking(pics, scene):
    p = min(scene.opaque[4, L.THINKING])
    return repaint(pics, *in_frame(4, L.THINKING, {p}, INDEX["mark_hungry"]))


def grey_like_a_cloud_in_the_room(pics, scene):
    return repaint(pics, "mesa.pcx", {(160, 20): INDEX["band"]})


def fork_scene(pics):
    return Scene(pics, L.FORK_SHEETS, L.POSES)


def one_fork_holder_lets_go(pics, scene):
    fs = fork_scene(pics)
    held = fs.opaque[3, L.HUNGRY_LEFT] & set().union(*scene.forks)
    return repaint(pics, *in_frame(3, L.HUNGRY_LEFT, held, 0, fork_sheet=True))


def left_fork_frame_touches_the_right_fork(pics, scene):
    right = next(f for f in scene.forks if f & scene.opaque[1, L.EATING] and f & scene.opaque[2, L.EATING])
    q = min(right & scene.opaque[1, L.EATING])
    return repaint(pics, *in_frame(1, L.HUNGRY_LEFT, {q}, INDEX["tan"], fork_sheet=True))


def fork_colour_in_a_fork_sheet(pics, scene):
    p = min(fork_scene(pics).opaque[0, L.HUNGRY_RIGHT])
    return repaint(pics, *in_frame(0, L.HUNGRY_RIGHT, {p}, 252, fork_sheet=True))


def fork_sheet_thinks_otherwise(pics, scene):
    p = min(scene.opaque[4, L.THINKING])
    return repaint(pics, *in_frame(4, L.THINKING, {p}, INDEX["ochre"], fork_sheet=True))


def holder_hidden_by_a_later_sprite(pics, scene):
    # Philosopher 2, drawn last, covers where 1 holds his right fork, fork 1.
    fs = fork_scene(pics)
    hand = fs.opaque[1, L.HUNGRY_RIGHT] & set().union(*scene.forks)
    return repaint(pics, *in_frame(2, L.THINKING, hand, INDEX["brown"], fork_sheet=True))


def card_pixels(phil):
    x0, y0 = L.NUMBERS[phil]
    return block(x0, y0, x0 + CARD_W, y0 + CARD_H)


def figure(phil, number):
    """mesa.pcx changes that draw `number` on philosopher phil's card."""
    x0, y0 = L.NUMBERS[phil]
    changes = {(p % W, p // W): INDEX["number_card"] for p in card_pixels(phil)}
    for r, row in enumerate(DIGITS[number]):
        for c, on in enumerate(row):
            if on == "#":
                for y in range(CELL_H):
                    for x in range(CELL_W):
                        changes[x0 + MARGIN + c * CELL_W + x, y0 + MARGIN + r * CELL_H + y] = INDEX["number_digit"]
    return changes


def frame_covers_a_seat_number(pics, scene):
    # In both sheets, which must hold the same three states.
    corner = {min(card_pixels(3))}
    pics = repaint(pics, *in_frame(3, L.THINKING, corner, INDEX["tan"]))
    return repaint(pics, *in_frame(3, L.THINKING, corner, INDEX["tan"], fork_sheet=True))


def seat_numbers_swapped(pics, scene):
    return repaint(pics, "mesa.pcx", {**figure(1, 3), **figure(2, 2)})


def seat_number_blank(pics, scene):
    return repaint(pics, "mesa.pcx", {p: INDEX["number_card"] for p in figure(0, 1)})


def seat_number_colour_in_a_sheet(pics, scene):
    return repaint(pics, *in_frame(1, L.EATING, {min(scene.opaque[1, L.EATING])}, INDEX["number_digit"]))


CASES = [
    (frame_covers_a_seat_number, "philosopher 3 thinking covers seat number 4"),
    (seat_numbers_swapped, "seat number 3 at (257, 24) is nearer philosopher 1's head than philosopher 2's"),
    (seat_number_blank, "reads as no digit"),
    (seat_number_colour_in_a_sheet, "filo2.pcx: uses a seat number's colour"),
    (one_fork_holder_lets_go, "philosopher 3 hungry with his left fork touches forks [], not [2]"),
    (left_fork_frame_touches_the_right_fork, "philosopher 1 hungry with his left fork touches forks [0, 1]"),
    (fork_colour_in_a_fork_sheet, "tfilo1.pcx: uses a fork colour"),
    (fork_sheet_thinks_otherwise, "tfilo5.pcx: its three states differ from filo5.pcx"),
    (holder_hidden_by_a_later_sprite, "philosopher 1's hand is not seen on fork 1"),
    (fork_in_hungry_frame, "filo3.pcx: uses a fork colour"),
    (eater_misses_a_fork, "philosopher 3 eating touches 1 fork, not 2"),
    (fork_colour_in_the_room, "mesa.pcx: 6 forks in the fork colours, not 5"),
    (thinker_covers_a_fork, "philosopher 4 thinking covers fork"),
    (eater_covers_most_of_a_fork, "more than half"),
    (later_sprite_hides_a_cloud, "philosopher 1's thinking mark fills"),
    (cloud_by_another_head, "philosopher 2's thinking mark is nearer philosopher 1's head"),
    (hunger_colour_while_thinking, "philosopher 4 thinking uses (0, 168, 0), too near the colour of hungry"),
    (grey_like_a_cloud_in_the_room, "mesa.pcx uses (168, 168, 168), too near the colour of thinking"),
]


def main(picdir):
    pics = {n: pcxfile.load(os.path.join(picdir, n)) for n in check_pictures.NAMES}
    clean = check_pictures.content_faults(pics)
    for f in clean:
        print("FAULT: the committed pictures already fail:", f)
    if clean:
        return 1
    scene = Scene(pics)
    missed = 0
    for plant, expected in CASES:
        faults = check_pictures.content_faults(plant(pics, scene))
        if not any(expected in f for f in faults):
            missed += 1
            print(f"FAULT: {plant.__name__}: the check did not say {expected!r}; it said {faults}")
    print(f"{len(CASES)} planted faults, {missed} missed")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
