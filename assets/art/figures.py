"""The five philosophers, each in three states, drawn in screen coordinates
so that the frames line up with the table picture when the program draws them."""

from dataclasses import dataclass

from PIL import Image, ImageChops, ImageDraw

from . import layout as L
from .palette import INDEX, idx
from .shapes import INK, dots, fork, limb, oval


@dataclass
class Look:
    head: tuple  # centre x, y
    r: int
    facing: int  # -1 looks left, +1 right, 0 at the viewer
    profile: bool
    robe: str  # colour family: <robe>_hi, <robe>, <robe>_lo
    skin: str  # skin or tan family
    hair: str
    beard: str  # "long", "short", "none"
    hat: str  # "none", "laurel", "cap", "band"
    bubble: tuple  # centre x, y of the thought bubble


LOOKS = {
    0: Look((184, 62), 8, 0, False, "blue", "skin", "hair_white", "long", "none", (204, 55)),
    4: Look((72, 70), 9, 1, False, "ochre", "skin", "hair_brown", "short", "laurel", (104, 54)),
    1: Look((284, 70), 9, -1, False, "red", "tan", "hair_black", "short", "none", (254, 52)),
    3: Look((44, 114), 12, 1, True, "purple", "skin", "hair_red", "long", "cap", (18, 80)),
    2: Look((272, 116), 12, -1, True, "green", "tan", "hair_grey", "long", "band", (234, 84)),
}


def shade(family, level):
    return {"hi": family + "_hi", "mid": family, "lo": family + "_lo"}[level]


# ---- heads ---------------------------------------------------------------


def draw_face_front(d, lk, state):
    hx, hy = lk.head
    r, t = lk.r, lk.facing
    oval(d, hx, hy, r, r + 1, lk.skin, "ink")
    oval(d, hx - t * 2, hy + 1, r - 3, r - 3, shade(lk.skin, "hi") if lk.skin == "skin" else lk.skin)
    ex = [hx - 3 + t * 2, hx + 3 + t * 2]
    ey = hy - 1
    for x in ex:
        draw_eye(d, x, ey, state, (t, 1) if state == L.HUNGRY else (t, 0))
    d.point((hx + t * 3, hy + 2), fill=idx(shade(lk.skin, "lo")))
    draw_beard_front(d, lk)
    draw_mouth(d, hx + t * 2, hy + 5, state, small=True)


def draw_eye(d, x, y, state, look):
    if state == L.THINKING:
        d.line((x - 1, y + 1, x + 1, y + 1), fill=INK)
        d.point((x - 2, y), fill=INK)
        d.point((x + 2, y), fill=INK)
        return
    d.rectangle((x - 1, y - 1, x + 1, y + 1), fill=idx("eye_white"))
    d.point((x + look[0] if look[0] else x, y + look[1]), fill=idx("black"))
    d.line((x - 2, y - 3, x + 1, y - 3 - (state == L.HUNGRY)), fill=INK)


def draw_mouth(d, x, y, state, small=False):
    if state == L.THINKING:
        d.line((x - 1, y, x + 1, y), fill=idx("mouth"))
    elif state == L.HUNGRY:
        d.ellipse((x - 1, y - 1, x + 1, y + 2), fill=idx("mouth"))
    else:
        d.ellipse((x - 2, y - 1, x + 2, y + 2), fill=idx("mouth"))
        d.point((x, y + 1), fill=idx("tongue"))


def draw_beard_front(d, lk):
    hx, hy = lk.head
    r, t = lk.r, lk.facing
    c = lk.hair
    if lk.beard == "long":
        d.polygon([(hx - r + 1, hy + 2), (hx + r - 1, hy + 2), (hx + 3 + t, hy + r + 9),
                   (hx - 3 + t, hy + r + 9)], fill=idx(c), outline=INK)
    elif lk.beard == "short":
        d.chord((hx - r + 1, hy - 2, hx + r - 1, hy + r + 4), 10, 170, fill=idx(c), outline=INK)
    # The moustache frames the mouth so the mouth stays readable over the beard.
    d.rectangle((hx - 3 + t * 2, hy + 3, hx + 3 + t * 2, hy + 7), fill=idx(lk.skin))


def draw_hair_front(d, lk):
    hx, hy = lk.head
    r, t = lk.r, lk.facing
    c = lk.hair
    if lk.hair == "hair_white":  # bald on top, white at the sides
        oval(d, hx - r, hy - 1, 2, 4, c, "ink")
        oval(d, hx + r, hy - 1, 2, 4, c, "ink")
        d.arc((hx - 3, hy - r + 1, hx + 1, hy - r + 4), 180, 300, fill=idx("skin_hi"))
        return
    d.chord((hx - r - 1, hy - r - 2, hx + r + 1, hy + r - 2), 170, 370, fill=idx(c), outline=INK)
    d.rectangle((hx - r - 1, hy - 3, hx - r + 1, hy + 3), fill=idx(c))
    d.rectangle((hx + r - 1, hy - 3, hx + r + 1, hy + 3), fill=idx(c))
    for i in range(-r + 2, r - 1, 3):
        d.point((hx + i + t, hy - r + 1), fill=idx(c + "_lo") if c + "_lo" in INDEX else INK)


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
        d.rectangle((hx - r, hy - r + 3, hx + r, hy - r + 6), fill=idx("cloth"), outline=INK)
        d.point((hx + r - 3, hy - r + 4), fill=idx("alarm"))


def draw_head_profile(d, lk, state):
    hx, hy = lk.head
    r, f = lk.r, lk.facing
    head = (hx - r, hy - r - 1, hx + r, hy + r + 1)
    d.ellipse(head, fill=idx(lk.skin), outline=INK)
    nose = [(hx + f * (r - 1), hy - 2), (hx + f * (r + 3), hy + 3), (hx + f * (r - 1), hy + 4)]
    d.polygon(nose, fill=idx(lk.skin), outline=INK)
    d.line((hx + f * (r - 1), hy - 1, hx + f * (r - 1), hy + 3), fill=idx(lk.skin))
    # Hair over the back and the crown only; angles mirror with the facing.
    a0, a1 = (150, 295) if f > 0 else (245, 390)
    d.pieslice(head, a0, a1, fill=idx(lk.hair), outline=INK)
    oval(d, hx - f * 1, hy + 1, 2, 3, lk.skin, "ink")
    if lk.beard != "none":
        tip = r + (10 if lk.beard == "long" else 3)
        d.polygon([(hx - f * 2, hy + 4), (hx + f * (r - 4), hy + 7), (hx + f * (r - 1), hy + 9),
                   (hx + f * (r - 4), hy + tip), (hx - f * 3, hy + r)], fill=idx(lk.hair), outline=INK)
    ex, ey = hx + f * (r - 5), hy - 2
    d.line((ex - 2, ey - 3, ex + 2, ey - 3 - (state == L.HUNGRY)), fill=idx(lk.hair) if lk.hair != "hair_white" else INK)
    draw_eye(d, ex, ey, state, (f, 1) if state != L.THINKING else (f, 0))
    mx, my = hx + f * (r - 3), hy + 7
    draw_mouth(d, mx, my, state)


# ---- bodies --------------------------------------------------------------


def shoulders(lk):
    hx, hy = lk.head
    r = lk.r
    if lk.profile:
        return (hx - lk.facing * 3, hy + r + 6), None
    w = r + 4
    return (hx - w + lk.facing * 2, hy + r + 5), (hx + w + lk.facing * 2, hy + r + 5)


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


def draw_body_profile(d, lk):
    hx, hy = lk.head
    r, f = lk.r, lk.facing
    top = hy + r
    back = hx - f * (r + 4)
    front = hx + f * (r - 1)
    seat = top + 48
    chair = hx - f * (r + 10)
    d.rectangle(sorted_box(chair, top - 6, chair + f * 4, L.SCREEN_H), fill=idx("wood_lo"), outline=INK)
    pts = [(hx - f * 2, top), (hx + f * 4, top + 2), (front + f * 3, top + 16), (front + f * 2, seat - 10),
           (front + f * 26, seat - 6), (front + f * 28, seat + 8), (back, seat + 10), (back - f * 2, top + 10)]
    d.polygon(pts, fill=idx(lk.robe), outline=INK)
    d.line((back + f * 2, top + 10, back + f * 2, seat + 4), fill=idx(shade(lk.robe, "hi")), width=2)
    d.line((front + f * 4, seat - 4, front + f * 24, seat - 2), fill=idx(shade(lk.robe, "hi")))
    shin = front + f * 24
    d.polygon([(shin, seat + 6), (shin + f * 6, seat + 6), (shin + f * 5, L.SCREEN_H), (shin - f * 2, L.SCREEN_H)],
              fill=idx(shade(lk.robe, "lo")), outline=INK)


def sorted_box(x0, y0, x1, y1):
    return (min(x0, x1), min(y0, y1), max(x0, x1), max(y0, y1))


# ---- arms and what the hands hold ---------------------------------------


def plate(lk, phil):
    x, y, rx, ry = L.PLATES[phil]
    return x, y, rx, ry


def arm(d, lk, pts):
    limb(d, pts[:-1] + [pts[-1]], 4 if lk.r < 10 else 5, lk.robe)
    x, y = pts[-1]
    oval(d, x, y, 2 if lk.r < 10 else 3, 2 if lk.r < 10 else 3, lk.skin, "ink")


def draw_arms_front(d, lk, phil, state):
    hx, hy = lk.head
    r, t = lk.r, lk.facing
    sl, sr = shoulders(lk)
    px, py, prx, pry = plate(lk, phil)
    near, far = (sr, sl) if t >= 0 else (sl, sr)
    s = 1 if t >= 0 else -1
    if state == L.THINKING:
        chin = (hx + s * 3 + t * 2, hy + r + 2)
        if t == 0:
            arm(d, lk, [far, (far[0] - 1, py - 4), (px - prx - 4, py + 1)])
        else:
            arm(d, lk, [far, (far[0] - s * 2, hy + r + 24)])
        arm(d, lk, [near, (near[0] + s * 3, hy + r + 17), chin])
    elif state == L.HUNGRY and t == 0:
        for side, sh in ((-1, sl), (1, sr)):
            arm(d, lk, [sh, (sh[0] + side, py - 8), (px + side * (prx + 5), py + 1)])
    elif state == L.HUNGRY:
        arm(d, lk, [far, (far[0] - s * 2, hy + r + 24)])
        arm(d, lk, [near, (near[0] - s * 5, py - 8), (px - s * (prx + 6), py + 1)])
    else:
        for side, sh in ((-1, sl), (1, sr)):
            hand = (hx + side * (r + 6) + t, hy + 4)
            arm(d, lk, [sh, (sh[0] + side * 4, hy + r + 14), hand])
            fork(d, hand[0], hand[1] + 1, side, -5, 12)
        strand(d, hx + s * (r + 6) + t, hy - 7, hx + 2 * s + t, hy + 5)


def draw_arms_profile(d, lk, phil, state):
    hx, hy = lk.head
    r, f = lk.r, lk.facing
    sh, _ = shoulders(lk)
    px, py, prx, pry = plate(lk, phil)
    elbow = (hx + f * (r + 6), hy + r + 26)
    if state == L.THINKING:
        arm(d, lk, [sh, elbow, (hx + f * (r - 2), hy + r + 2)])
    elif state == L.HUNGRY:
        arm(d, lk, [sh, (sh[0] + f * 12, sh[1] + 20), (px - f * (prx + 6), py + 1)])
    else:
        far = (px - f * (prx - 4), py - 6)
        arm(d, lk, [(sh[0] + f * 6, sh[1] + 4), (sh[0] + f * 20, sh[1] + 16), far])
        fork(d, far[0], far[1], f * 1, 3, 11)
        hand = (hx + f * (r + 7), hy + 10)
        arm(d, lk, [sh, elbow, hand])
        fork(d, hand[0], hand[1] - 1, f * 1, -4, 12)
        strand(d, hand[0] + f * 2, hand[1] - 12, hx + f * (r - 2), hy + 6)


def strand(d, x0, y0, x1, y1):
    """Spaghetti hanging from the fork's tines into the open mouth."""
    mid = ((x0 + x1) // 2, max(y0, y1) + 2)
    d.line([(x0, y0), mid, (x1, y1)], fill=idx("pasta"), width=1)


def draw_food(d, phil):
    x, y, rx, ry = L.PLATES[phil]
    oval(d, x, y - 1, rx - 3, ry - 1, "pasta_lo")
    oval(d, x, y - 2, rx - 4, ry - 1, "pasta")
    for dx in (-rx // 2, 0, rx // 2):
        d.point((x + dx, y - 1), fill=idx("pasta_lo"))
    oval(d, x, y - 3, 2, 1, "sauce")
    d.point((x + 1, y - 4), fill=idx("leaf"))


# ---- bubbles -------------------------------------------------------------


def cloud(d, cx, cy, rx, ry):
    puffs = [(-rx * 0.55, -ry * 0.35), (0, -ry * 0.55), (rx * 0.55, -ry * 0.35), (rx * 0.6, ry * 0.3),
             (0, ry * 0.4), (-rx * 0.6, ry * 0.3)]
    pr = ry * 0.7
    for colour, grow in ((INK, 1), (idx("bubble"), 0)):
        for dx, dy in puffs:
            d.ellipse((cx + dx - pr - grow, cy + dy - pr - grow, cx + dx + pr + grow, cy + dy + pr + grow),
                      fill=colour)
        d.ellipse((cx - rx * 0.6 - grow, cy - ry * 0.5 - grow, cx + rx * 0.6 + grow, cy + ry * 0.5 + grow),
                  fill=colour)


def trail(d, x0, y0, x1, y1, sizes):
    n = len(sizes)
    for i, s in enumerate(sizes):
        x = x0 + (x1 - x0) * (i + 1) / (n + 1)
        y = y0 + (y1 - y0) * (i + 1) / (n + 1)
        d.ellipse((x - s - 1, y - s - 1, x + s + 1, y + s + 1), fill=INK)
        d.ellipse((x - s, y - s, x + s, y + s), fill=idx("bubble"))


def draw_bubble(d, lk, state):
    bx, by = lk.bubble
    hx, hy = lk.head
    big = lk.r >= 10
    rx, ry = (14, 9) if big else (11, 6) if lk.r >= 9 else (9, 6)
    if state == L.THINKING:
        trail(d, hx + (bx - hx) * 0.25, hy - lk.r, bx, by + ry, (1, 2) if big else (1,))
        cloud(d, bx, by, rx, ry)
        dots(d, bx, by, 3, 5 if big else 4)
    elif state == L.HUNGRY:
        w, h = (8, 8) if big else (6, 6)
        d.polygon([(bx - 2, by + h - 1), (bx + 2, by + h - 1), (hx + (bx - hx) * 0.4, hy - lk.r + 2)],
                  fill=idx("bubble"), outline=INK)
        d.rounded_rectangle((bx - w, by - h, bx + w, by + h), radius=3, fill=idx("bubble"), outline=INK)
        d.line((bx - 2, by + h - 1, bx + 2, by + h - 1), fill=idx("bubble"))
        d.rectangle((bx - 1, by - h + 2, bx + 1, by + h - 6), fill=idx("alarm"))
        d.rectangle((bx - 1, by + h - 4, bx + 1, by + h - 3), fill=idx("alarm"))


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


def draw_scene_frame(phil, state):
    """One philosopher in one state, on a transparent screen-sized canvas."""
    lk = LOOKS[phil]
    canvas = Image.new("P", (L.SCREEN_W, L.SCREEN_H), 0)
    layer = Image.new("P", canvas.size, 0)
    d = ImageDraw.Draw(layer)
    if lk.profile:
        draw_body_profile(d, lk)
        on_top(canvas, layer)
    else:
        draw_body_front(d, lk)
        behind_table(canvas, layer)
    layer = Image.new("P", canvas.size, 0)
    d = ImageDraw.Draw(layer)
    if lk.profile:
        draw_head_profile(d, lk, state)
    else:
        draw_hair_front(d, lk)
        draw_face_front(d, lk, state)
    draw_hat(d, lk)
    if state == L.EATING:
        draw_food(d, phil)
    (draw_arms_profile if lk.profile else draw_arms_front)(d, lk, phil, state)
    draw_bubble(d, lk, state)
    on_top(canvas, layer)
    return canvas


def sheet(phil):
    """The three frames side by side, cut from their screen positions."""
    x, y, w, h = L.box(phil)
    sw, sh = L.sheet_size(w, h)
    out = Image.new("P", (sw, sh), 0)
    for state in (L.THINKING, L.HUNGRY, L.EATING):
        frame = draw_scene_frame(phil, state)
        outside = frame.copy()
        outside.paste(0, (x, y, x + w, y + h))
        if outside.getbbox():
            raise ValueError(f"philosopher {phil} state {state} draws outside its box: {outside.getbbox()}")
        out.paste(frame.crop((x, y, x + w, y + h)), (state * w, 0))
    return out
