"""What tells a philosopher's state from afar, in the text display's colours:
a grey thought cloud, a green sign, a red napkin. Each is big enough to read
when the scene is shown at a quarter of its size."""

import math

from . import layout as L
from .palette import idx
from .shapes import INK, dots

THINK, HUNGER, MEAL = idx("mark_thinking"), idx("mark_hungry"), idx("mark_eating")

# Centre and half-size of each philosopher's cloud and sign: beside his own
# head, on the side away from his neighbours.
PLACES = {
    0: ((202, 56), (10, 7)),
    4: ((62, 58), (14, 9)),
    1: ((292, 56), (14, 9)),
    3: ((38, 138), (18, 12)),
    2: ((274, 138), (18, 12)),
}


def cloud(d, cx, cy, rx, ry):
    puffs = [(-rx * 0.55, -ry * 0.35), (0, -ry * 0.55), (rx * 0.55, -ry * 0.35), (rx * 0.6, ry * 0.3),
             (0, ry * 0.4), (-rx * 0.6, ry * 0.3)]
    pr = ry * 0.7
    for colour, grow in ((INK, 1), (THINK, 0)):
        for dx, dy in puffs:
            d.ellipse((cx + dx - pr - grow, cy + dy - pr - grow, cx + dx + pr + grow, cy + dy + pr + grow),
                      fill=colour)
        d.ellipse((cx - rx * 0.6 - grow, cy - ry * 0.5 - grow, cx + rx * 0.6 + grow, cy + ry * 0.5 + grow),
                  fill=colour)


def trail(d, head, r, mark, sizes):
    """Small puffs from the edge of the head towards the cloud."""
    (hx, hy), (bx, by) = head, mark
    n = len(sizes)
    for i, s in enumerate(sizes):
        f = (i + 1) / (n + 1)
        x = hx + (bx - hx) * f
        y = hy - r * 0.6 + (by - hy + r * 0.6) * f
        d.ellipse((x - s - 1, y - s - 1, x + s + 1, y + s + 1), fill=INK)
        d.ellipse((x - s, y - s, x + s, y + s), fill=THINK)


def thought(d, lk):
    (bx, by), (rx, ry) = PLACES[lk.phil]
    trail(d, lk.head, lk.r, (bx, by), (1, 2) if lk.r >= 10 else (1,))
    cloud(d, bx, by, rx, ry)
    dots(d, bx, by, 3, 5 if rx >= 14 else 4)


def sign(d, lk):
    """A green board with a white '!', its point towards the head."""
    (bx, by), (rx, ry) = PLACES[lk.phil]
    w, h = rx - 2, ry + 3
    hx, hy = lk.head
    n = math.hypot(hx - bx, hy - by)
    ux, uy = (hx - bx) / n, (hy - by) / n
    edge = min(w / abs(ux) if ux else 1e9, h / abs(uy) if uy else 1e9)
    tip = (bx + ux * (edge + 6), by + uy * (edge + 6))
    root = (bx + ux * (edge - 2), by + uy * (edge - 2))
    d.polygon([(root[0] - uy * 3, root[1] + ux * 3), tip, (root[0] + uy * 3, root[1] - ux * 3)],
              fill=HUNGER, outline=INK)
    d.rounded_rectangle((bx - w, by - h, bx + w, by + h), radius=3, fill=HUNGER, outline=INK)
    white = idx("eye_white")
    bar = max(1, w // 4)
    d.rectangle((bx - bar, by - h + 3, bx + bar - 1 + (bar == 1), by + h - 7), fill=white)
    d.rectangle((bx - bar, by + h - 5, bx + bar - 1 + (bar == 1), by + h - 3), fill=white)


def bib(d, lk):
    """A napkin tucked in under the chin, over the robe and the beard."""
    hx, hy = lk.head
    r, t = lk.r, lk.facing
    top = hy + r + 1
    w = r + 1
    pts = [(hx - w + t, top), (hx + w + t, top), (hx + w + 2 + t, top + r + 4), (hx + t, top + r + 9),
           (hx - w - 2 + t, top + r + 4)]
    d.polygon(pts, fill=MEAL, outline=INK)
    d.line((hx - w + 2 + t, top + 1, hx + w - 2 + t, top + 1), fill=idx("cloth"))


def knot(d, lk):
    """Seen from behind, the napkin shows as its knot and two loose ends."""
    hx, hy = lk.head
    r = lk.r
    y = hy + r + 5
    for side in (-1, 1):
        d.polygon([(hx, y), (hx + side * 15, y - 8), (hx + side * 16, y + 7)], fill=MEAL, outline=INK)
        d.polygon([(hx + side * 1, y + 1), (hx + side * 9, y + 18), (hx + side * 3, y + 21)], fill=MEAL, outline=INK)
    d.ellipse((hx - 4, y - 4, hx + 4, y + 4), fill=MEAL, outline=INK)


def draw_mark(d, lk, state):
    if state == L.THINKING:
        thought(d, lk)
    elif state == L.HUNGRY:
        sign(d, lk)
    else:
        (bib if lk.view == "front" else knot)(d, lk)
