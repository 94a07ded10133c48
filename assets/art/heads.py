"""Heads: a face for those who look at us across the table, the back of the
head for the two who sit with their backs to us."""

from dataclasses import dataclass

from . import layout as L
from .palette import INDEX, idx
from .shapes import INK, oval


@dataclass
class Look:
    phil: int
    r: int
    view: str  # "front": behind the table facing us; "back": in front of it
    facing: int  # front view: -1 looks left, +1 right, 0 at us
    robe: str  # colour family: <robe>_hi, <robe>, <robe>_lo
    skin: str  # skin or tan family
    hair: str
    beard: str  # "long", "short", "none"
    hat: str  # "none", "laurel", "cap", "band"

    @property
    def head(self):
        return L.HEADS[self.phil]


def shade(family, level):
    return {"hi": family + "_hi", "mid": family, "lo": family + "_lo"}[level]


def draw_face(d, lk, state):
    hx, hy = lk.head
    r, t = lk.r, lk.facing
    oval(d, hx, hy, r, r + 1, lk.skin, "ink")
    oval(d, hx - t * 2, hy + 1, r - 3, r - 3, shade(lk.skin, "hi") if lk.skin == "skin" else lk.skin)
    for x in (hx - 3 + t * 2, hx + 3 + t * 2):
        draw_eye(d, x, hy - 1, state, (t, 1) if state != L.THINKING else (t, 0))
    d.point((hx + t * 3, hy + 2), fill=idx(shade(lk.skin, "lo")))
    draw_beard(d, lk)
    draw_mouth(d, hx + t * 2, hy + 5, state)


def draw_eye(d, x, y, state, look):
    if state == L.THINKING:  # closed, deep in thought
        d.line((x - 1, y + 1, x + 1, y + 1), fill=INK)
        d.point((x - 2, y), fill=INK)
        d.point((x + 2, y), fill=INK)
        return
    d.rectangle((x - 1, y - 1, x + 1, y + 1), fill=idx("eye_white"))
    d.point((x + look[0], y + look[1]), fill=idx("black"))
    d.line((x - 2, y - 3, x + 1, y - 3 - (state == L.HUNGRY)), fill=INK)


def draw_mouth(d, x, y, state):
    if state == L.THINKING:
        d.line((x - 1, y, x + 1, y), fill=idx("mouth"))
    elif state == L.HUNGRY:
        d.ellipse((x - 1, y - 1, x + 1, y + 2), fill=idx("mouth"))
    else:
        d.ellipse((x - 2, y - 1, x + 2, y + 2), fill=idx("mouth"))
        d.point((x, y + 1), fill=idx("tongue"))


def draw_beard(d, lk):
    hx, hy = lk.head
    r, t = lk.r, lk.facing
    if lk.beard == "long":
        d.polygon([(hx - r + 1, hy + 2), (hx + r - 1, hy + 2), (hx + 3 + t, hy + r + 9),
                   (hx - 3 + t, hy + r + 9)], fill=idx(lk.hair), outline=INK)
    elif lk.beard == "short":
        d.chord((hx - r + 1, hy - 2, hx + r - 1, hy + r + 4), 10, 170, fill=idx(lk.hair), outline=INK)
    # The moustache frames the mouth so the mouth stays readable over the beard.
    d.rectangle((hx - 3 + t * 2, hy + 3, hx + 3 + t * 2, hy + 7), fill=idx(lk.skin))


def draw_hair_front(d, lk):
    hx, hy = lk.head
    r, t = lk.r, lk.facing
    c = lk.hair
    if c == "hair_white":  # bald on top, white at the sides
        oval(d, hx - r, hy - 1, 2, 4, c, "ink")
        oval(d, hx + r, hy - 1, 2, 4, c, "ink")
        d.arc((hx - 3, hy - r + 1, hx + 1, hy - r + 4), 180, 300, fill=idx("skin_hi"))
        return
    d.chord((hx - r - 1, hy - r - 2, hx + r + 1, hy + r - 2), 170, 370, fill=idx(c), outline=INK)
    d.rectangle((hx - r - 1, hy - 3, hx - r + 1, hy + 3), fill=idx(c))
    d.rectangle((hx + r - 1, hy - 3, hx + r + 1, hy + 3), fill=idx(c))
    for i in range(-r + 2, r - 1, 3):
        d.point((hx + i + t, hy - r + 1), fill=idx(c + "_lo") if c + "_lo" in INDEX else INK)


def draw_head_back(d, lk):
    """The back of the head: ears at the sides, hair over the rest."""
    hx, hy = lk.head
    r = lk.r
    d.rectangle((hx - 4, hy + r - 1, hx + 4, hy + r + 3), fill=idx(lk.skin), outline=INK)
    for side in (-1, 1):
        oval(d, hx + side * r, hy + 1, 2, 4, lk.skin, "ink")
    if lk.hair == "hair_white":  # bald, with a white fringe round the back
        oval(d, hx, hy, r, r + 1, lk.skin, "ink")
        oval(d, hx - 3, hy - 4, r - 6, r - 7, shade(lk.skin, "hi") if lk.skin == "skin" else lk.skin)
        d.chord((hx - r, hy - r - 1, hx + r, hy + r + 1), 0, 180, fill=idx(lk.hair), outline=INK)
        d.rectangle((hx - r + 1, hy, hx + r - 1, hy + 1), fill=idx(lk.hair))
        return
    oval(d, hx, hy, r, r + 1, lk.hair, "ink")
    lo = lk.hair + "_lo" if lk.hair + "_lo" in INDEX else "ink"
    for i in range(-r + 4, r - 3, 4):
        d.line((hx + i, hy - r + 5, hx + i + 1, hy + r - 4), fill=idx(lo))


def draw_hat(d, lk):
    hx, hy = lk.head
    r = lk.r
    if lk.hat == "laurel":
        for i, x in enumerate(range(hx - r, hx + r + 1, 3)):
            y = hy - r + 1 + abs(x - hx) // 3
            d.ellipse((x - 1, y - 2 + i % 2, x + 1, y), fill=idx("leaf"), outline=idx("green_lo"))
    elif lk.hat == "cap":
        d.chord((hx - r, hy - r - 5, hx + r, hy - r + 9), 180, 360, fill=idx("hair_black"), outline=INK)
        d.rectangle((hx - r - 1, hy - r + 1, hx + r + 1, hy - r + 3), fill=idx("gold"), outline=INK)
    elif lk.hat == "band":
        d.rectangle((hx - r, hy - r + 4, hx + r, hy - r + 7), fill=idx("cloth"), outline=INK)
        for side in (-1, 1):
            d.line((hx + side * 2, hy - r + 7, hx + side * 4, hy - r + 13), fill=idx("cloth"), width=2)


def draw_head(d, lk, state):
    if lk.view == "front":
        draw_hair_front(d, lk)
        draw_face(d, lk, state)
    else:
        draw_head_back(d, lk)
    draw_hat(d, lk)
