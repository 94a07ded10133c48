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


def table_fork(d, handle, tip):
    """A fork lying on the table, from its handle end to the tips of its tines,
    in the fork colours only; its shadow keeps it apart from the wood."""
    (x0, y0), (x1, y1) = handle, tip
    n = math.hypot(x1 - x0, y1 - y0)
    ux, uy = (x1 - x0) / n, (y1 - y0) / n
    px, py = -uy, ux
    neck = (x1 - ux * 7, y1 - uy * 7)
    for colour, dy in (("fork_dk", 1), ("fork", 0)):
        d.line([rnd(x0, y0 + dy), rnd(neck[0], neck[1] + dy)], fill=idx(colour), width=2)
        d.line([rnd(neck[0] - px * 2.5, neck[1] - py * 2.5 + dy), rnd(neck[0] + px * 2.5, neck[1] + py * 2.5 + dy)],
               fill=idx(colour), width=1)
        for s in (-2.5, 0, 2.5):
            a = (neck[0] + px * s, neck[1] + py * s + dy)
            b = (a[0] + ux * 6, a[1] + uy * 6)
            d.line([rnd(*a), rnd(*b)], fill=idx(colour if dy else "fork_hi"))
    d.line([rnd(x0 + ux, y0 + uy - 1), rnd(neck[0] - ux * 2, neck[1] - uy * 2 - 1)], fill=idx("fork_hi"))


def rnd(x, y):
    return (round(x), round(y))


def dots(d, cx, cy, n, gap, colour="ink"):
    start = cx - (n - 1) * gap / 2
    for i in range(n):
        x = round(start + i * gap)
        d.rectangle((x, cy, x + 1, cy + 1), fill=idx(colour))
