"""The five philosophers, each in three states, drawn in screen coordinates
so that the frames line up with the table picture when the program draws them.

The forks are the table's: an eating philosopher lays a hand on each of his
two, the others keep their hands off every fork."""

import math

from PIL import Image, ImageChops, ImageDraw

from . import layout as L
from .heads import Look, draw_head, shade
from .marks import PLACES, draw_mark
from .palette import idx
from .shapes import INK, limb, oval

LOOKS = {
    0: Look(0, 8, "front", 0, "blue", "skin", "hair_white", "long", "none"),
    4: Look(4, 9, "front", 1, "ochre", "skin", "hair_brown", "short", "laurel"),
    1: Look(1, 9, "front", -1, "teal", "tan", "hair_black", "short", "none"),
    3: Look(3, 12, "back", 0, "purple", "skin", "hair_red", "none", "none"),
    2: Look(2, 12, "back", 0, "brown", "tan", "hair_white", "none", "none"),
}


# ---- bodies --------------------------------------------------------------


def shoulders(lk):
    hx, hy = lk.head
    r, t = lk.r, lk.facing
    if lk.view == "back":
        return (hx - r - 6, hy + r + 9), (hx + r + 6, hy + r + 9)
    w = r + 4
    return (hx - w + t * 2, hy + r + 5), (hx + w + t * 2, hy + r + 5)


def draw_body_front(d, lk):
    hx, hy = lk.head
    r, t = lk.r, lk.facing
    top = hy + r
    w = r + 5
    pts = [(hx - w + t * 2, top + 4), (hx - 3 + t, top), (hx + 3 + t, top), (hx + w + t * 2, top + 4),
           (hx + w + 4, top + 50), (hx - w - 4, top + 50)]
    d.polygon(pts, fill=idx(lk.robe), outline=INK)
    d.line((hx - w + t * 2 + 2, top + 6, hx - w, top + 48), fill=idx(shade(lk.robe, "hi")), width=2)
    d.line((hx + t * 2, top + 8, hx + t * 2 + 1, top + 48), fill=idx(shade(lk.robe, "lo")))
    d.polygon([(hx - 3 + t, top), (hx + 3 + t, top), (hx + t, top + 5)], fill=idx(lk.skin))


def draw_body_back(d, lk):
    """Shoulders and back, down past the bottom of the screen."""
    hx, hy = lk.head
    r = lk.r
    top = hy + r + 3
    bottom = L.SCREEN_H - 1
    pts = [(hx - 5, top), (hx + 5, top), (hx + r + 7, top + 6), (hx + r + 8, bottom),
           (hx - r - 8, bottom), (hx - r - 7, top + 6)]
    d.polygon(pts, fill=idx(lk.robe), outline=INK)
    d.line((hx - r - 5, top + 8, hx - r - 6, bottom), fill=idx(shade(lk.robe, "hi")), width=2)
    d.line((hx, top + 4, hx, bottom), fill=idx(shade(lk.robe, "lo")))


# ---- arms and hands --------------------------------------------------------


def arm(d, lk, shoulder, hand, bend):
    """Shoulder to hand through an elbow pushed `bend` pixels to one side."""
    (sx, sy), (x, y) = shoulder, hand
    n = math.hypot(x - sx, y - sy) or 1
    elbow = ((sx + x) / 2 + (sy - y) / n * bend, (sy + y) / 2 + (x - sx) / n * bend)
    big = lk.r >= 10
    limb(d, [shoulder, elbow, hand], 6 if big else 4, lk.robe)
    oval(d, x, y, 3 if big else 2, 3 if big else 2, lk.skin, "ink")


def grip(phil, fork, end):
    """Where the hand rests on a fork: just in from the end this philosopher takes."""
    a, b, _ = L.FORKS[fork]
    other = b if end == a else a
    n = math.hypot(other[0] - end[0], other[1] - end[1])
    inset = 3 if LOOKS[phil].r >= 10 else 2
    return (round(end[0] + (other[0] - end[0]) * inset / n), round(end[1] + (other[1] - end[1]) * inset / n))


def grips(phil):
    """The hands' places on his two forks, the one further left on the screen first."""
    return sorted(grip(phil, fork, end) for fork, end in L.forks_of(phil))


def mark_side(lk):
    return 1 if PLACES[lk.phil][0][0] >= lk.head[0] else -1


def one_grip(lk, pose):
    """The hand's place on the one fork held in a pose, or None."""
    held = L.forks_of(lk.phil)
    if pose == L.HUNGRY_LEFT:
        return grip(lk.phil, *held[0])
    if pose == L.HUNGRY_RIGHT:
        return grip(lk.phil, *held[1])
    return None


def hands_front(d, lk, state):
    hx, hy = lk.head
    r = lk.r
    sl, sr = shoulders(lk)
    px, py, _, ry = L.PLATES[lk.phil]
    rim = py - ry - 2  # the table just behind the plate
    g = one_grip(lk, state)
    if g and g[0] < hx:  # the hand nearer the fork holds it, the other waits by the plate
        arm(d, lk, sl, g, -5)
        arm(d, lk, sr, (px + 7, rim), 4)
        return
    if g:
        arm(d, lk, sr, g, 5)
        arm(d, lk, sl, (px - 7, rim), -4)
        return
    if state == L.EATING:
        left, right = grips(lk.phil)
        arm(d, lk, sl, left, -5)
        arm(d, lk, sr, right, 5)
        return
    s = mark_side(lk)
    near, far = (sr, sl) if s > 0 else (sl, sr)
    if state == L.THINKING:
        arm(d, lk, far, (px - s * 7, rim), -4 * s)
        arm(d, lk, near, (hx + s * 3, hy + r + 2), 5 * s)
    else:
        arm(d, lk, sl, (px - 7, rim), -4)
        arm(d, lk, sr, (px + 7, rim), 4)


def arm_down(d, lk, shoulder, s):
    """An arm hanging to the lap, out of sight below the table's edge."""
    x, y = shoulder
    limb(d, [shoulder, (x + s * 2, y + 14), (x + s * 3, L.SCREEN_H - 1)], 6, lk.robe)


def arms_back(d, lk, state):
    """Arms of one seen from behind, drawn before his head: a fist on the
    table by his plate while he waits, hands on his forks while he eats."""
    hx, _ = lk.head
    sl, sr = shoulders(lk)
    g = one_grip(lk, state)
    if g and g[0] < hx:
        arm(d, lk, sl, g, 6)
        arm_down(d, lk, sr, 1)
    elif g:
        arm(d, lk, sr, g, -6)
        arm_down(d, lk, sl, -1)
    elif state == L.EATING:
        left, right = grips(lk.phil)
        arm(d, lk, sl, left, 6)
        arm(d, lk, sr, right, -6)
    elif state == L.HUNGRY:
        px, py, prx, ry = L.PLATES[lk.phil]
        s = 1 if px > hx else -1
        near, far = (sr, sl) if s > 0 else (sl, sr)
        arm(d, lk, near, (px - s * (prx - 2), py + ry + 8), -6 * s)
        arm_down(d, lk, far, s)
    else:
        s = mark_side(lk)
        arm_down(d, lk, sl if s > 0 else sr, s)


def hand_on_head(d, lk):
    """The thinker scratches his head, on the side of his cloud."""
    hx, hy = lk.head
    s = mark_side(lk)
    sl, sr = shoulders(lk)
    arm(d, lk, sr if s > 0 else sl, (hx + s * (lk.r - 1), hy - 2), 8 * s)


# ---- what lies on the plate ------------------------------------------------


def draw_food(d, phil):
    x, y, rx, ry = L.PLATES[phil]
    oval(d, x, y - 1, rx - 3, ry - 1, "pasta_lo")
    oval(d, x, y - 2, rx - 4, ry - 1, "pasta")
    for dx in (-rx // 2, 0, rx // 2):
        d.point((x + dx, y - 1), fill=idx("pasta_lo"))
    oval(d, x, y - 3, 2, 1, "sauce")
    d.point((x + 1, y - 4), fill=idx("leaf"))


# ---- putting one frame together -----------------------------------------

def table_mask():
    m = Image.new("L", (L.SCREEN_W, L.SCREEN_H), 0)
    px = m.load()
    for y in range(L.SCREEN_H):
        for x in range(L.SCREEN_W):
            if L.in_table(x, y):
                px[x, y] = 255
    return m


_TABLE = None


def behind_table(canvas, layer):
    """Pastes what sits behind the table, with the table's own pixels cut out."""
    global _TABLE
    if _TABLE is None:
        _TABLE = table_mask()
    solid = layer.point(lambda v: 255 if v else 0, "L")
    canvas.paste(layer, mask=ImageChops.subtract(solid, _TABLE))


def on_top(canvas, layer):
    canvas.paste(layer, mask=layer.point(lambda v: 255 if v else 0, "L"))


def new_layer(size):
    layer = Image.new("P", size, 0)
    return layer, ImageDraw.Draw(layer)


def draw_scene_frame(phil, pose):
    """One philosopher in one pose (a state, or hungry with one fork in hand),
    on a transparent screen-sized canvas."""
    lk = LOOKS[phil]
    state = L.state_of(pose)
    canvas = Image.new("P", (L.SCREEN_W, L.SCREEN_H), 0)
    layer, d = new_layer(canvas.size)
    if lk.view == "front":
        draw_body_front(d, lk)
        behind_table(canvas, layer)
        layer, d = new_layer(canvas.size)
    if state == L.EATING:
        draw_food(d, phil)
    if lk.view == "front":
        draw_head(d, lk, state)
        hands_front(d, lk, pose)
    else:
        draw_body_back(d, lk)
        arms_back(d, lk, pose)
        draw_head(d, lk, state)
        if state == L.THINKING:
            hand_on_head(d, lk)
    draw_mark(d, lk, state)
    on_top(canvas, layer)
    return canvas


def sheet(phil, poses=3):
    """The frames side by side, cut from their screen positions: the three
    states, then for the fork builds hungry with his left and his right fork."""
    x, y, w, h = L.box(phil)
    sw, sh = L.sheet_size(w, h, poses)
    out = Image.new("P", (sw, sh), 0)
    for state in range(poses):
        frame = draw_scene_frame(phil, state)
        outside = frame.copy()
        outside.paste(0, (x, y, x + w, y + h))
        if outside.getbbox():
            raise ValueError(f"philosopher {phil} state {state} draws outside its box: {outside.getbbox()}")
        out.paste(frame.crop((x, y, x + w, y + h)), (state * w, 0))
    return out
