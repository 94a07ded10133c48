"""Small drawing helpers shared by the room, the figures and the banners."""

import math

from .palette import idx

INK = idx("ink")


def oval(d, cx, cy, rx, ry, fill, outline=None):
    box = (round(cx - rx), round(cy - ry), round(cx + rx), round(cy + ry))
    d.ellipse(box, fill=idx(fill), outline=idx(outline) if outline else None)


def limb(d, pts, width, fill):
    """A sleeve or arm: a thick stroke with a dark rim and round ends."""
    pts = [(round(x), round(y)) for x, y in pts]
    for w, colour in ((width + 2, INK), (width, idx(fill))):
        d.line(pts, fill=colour, width=w, joint="curve")
        for x, y in (pts[0], pts[-1]):
            r = w / 2 - 0.5
            d.ellipse((x - r, y - r, x + r, y + r), fill=colour)


def fork(d, x, y, ux, uy, length):
    """A fork from its handle end (x, y) towards its tines along (ux, uy)."""
    n = math.hypot(ux, uy)
    ux, uy = ux / n, uy / n
    px, py = -uy, ux
    neck = (x + ux * (length - 4), y + uy * (length - 4))
    d.line([(round(x), round(y)), (round(neck[0]), round(neck[1]))], fill=idx("metal"), width=1)
    for s in (-1.5, 1.5):
        d.line([rnd(neck[0] - px * 0.5, neck[1] - py * 0.5), rnd(neck[0] + px * s, neck[1] + py * s)],
               fill=idx("metal"))
    for s in (-1.5, 0, 1.5):
        a = (neck[0] + px * s, neck[1] + py * s)
        b = (a[0] + ux * 4, a[1] + uy * 4)
        d.line([rnd(*a), rnd(*b)], fill=idx("metal_hi"))


def rnd(x, y):
    return (round(x), round(y))


def dots(d, cx, cy, n, gap, colour="ink"):
    start = cx - (n - 1) * gap / 2
    for i in range(n):
        x = round(start + i * gap)
        d.rectangle((x, cy, x + 1, cy + 1), fill=idx(colour))
