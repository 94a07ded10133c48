"""The table picture: the room, the table, five plates and five forks."""

from PIL import Image, ImageDraw

from . import layout as L
from .numbers import draw_number
from .palette import idx
from .shapes import oval, table_fork


def draw_wall(d):
    d.rectangle((0, 0, 319, L.WALL_BOTTOM), fill=idx("wall"))
    for row, top in enumerate(range(6, 62, 11)):
        d.line((0, top, 319, top), fill=idx("wall_lo"))
        d.line((0, top + 1, 319, top + 1), fill=idx("wall_hi"))
        for x in range(-20 + (row % 2) * 17, 320, 34):
            d.line((x, top + 1, x, top + 10), fill=idx("wall_lo"))
    d.rectangle((0, 0, 319, 5), fill=idx("wood_lo"))
    d.line((0, 5, 319, 5), fill=idx("wood_dk"))
    d.rectangle((0, 62, 319, L.WALL_BOTTOM), fill=idx("panel"))
    d.line((0, 62, 319, 62), fill=idx("wood_hi"))
    for x in range(12, 320, 28):
        d.rectangle((x, 66, x + 20, L.WALL_BOTTOM - 4), outline=idx("panel_lo"))
    d.line((0, L.WALL_BOTTOM, 319, L.WALL_BOTTOM), fill=idx("wood_dk"))


def draw_window(d, x0, y0, w, h):
    x1, y1 = x0 + w, y0 + h
    d.rectangle((x0 - 2, y0 + w // 2 - 2, x1 + 2, y1 + 2), fill=idx("wall_dk"))
    d.pieslice((x0 - 2, y0 - 2, x1 + 2, y0 + w + 2), 180, 360, fill=idx("wall_dk"))
    d.rectangle((x0, y0 + w // 2, x1, y1), fill=idx("sky"))
    d.pieslice((x0, y0, x1, y0 + w), 180, 360, fill=idx("sky_hi"))
    d.rectangle((x0, y1 - 10, x1, y1), fill=idx("hill"))
    d.line((x0 + w // 2, y0, x0 + w // 2, y1), fill=idx("wood_dk"), width=2)
    d.line((x0, y0 + h // 2 + 4, x1, y0 + h // 2 + 4), fill=idx("wood_dk"), width=2)
    d.rectangle((x0 - 4, y1 + 2, x1 + 4, y1 + 4), fill=idx("wood"), outline=idx("wood_dk"))


def draw_shelf(d, x0, y0, w):
    colours = ("book_a", "book_b", "book_c", "gold_lo", "book_b", "book_a", "book_c")
    x = x0 + 2
    for i, c in enumerate(colours):
        bw, bh = 3 + i % 2, 9 + (i * 5) % 4
        d.rectangle((x, y0 - bh, x + bw - 1, y0 - 1), fill=idx(c), outline=idx("ink"))
        x += bw + (1 if i % 3 == 2 else 0)
    d.rectangle((x + 2, y0 - 7, x + 8, y0 - 1), fill=idx("cloth"), outline=idx("ink"))
    d.rectangle((x0, y0, x0 + w, y0 + 2), fill=idx("wood"), outline=idx("wood_dk"))


def draw_floor(img):
    px = img.load()
    horizon = 16
    for y in range(L.WALL_BOTTOM + 1, L.SCREEN_H):
        depth = y - horizon
        v = 1400.0 / depth
        v_above = 1400.0 / (depth - 1)
        for x in range(L.SCREEN_W):
            u = (x - 160) * 12.0 / depth
            u_left = (x - 161) * 12.0 / depth
            if int(v) != int(v_above) or int(u // 1) != int(u_left // 1):
                px[x, y] = idx("tile_line")
            else:
                px[x, y] = idx("tile_a") if (int(u // 1) + int(v)) % 2 else idx("tile_b")


def draw_table(d):
    cx, cy, rx, ry, edge = L.TABLE_CX, L.TABLE_CY, L.TABLE_RX, L.TABLE_RY, L.TABLE_EDGE
    oval(d, cx, cy + 48, rx - 4, 16, "shadow")
    for x, top, bottom, colour in ((122, 136, 166, "wood_dk"), (206, 136, 166, "wood_dk"),
                                   (88, 140, 184, "wood_lo"), (238, 140, 184, "wood_lo")):
        d.rectangle((x, top, x + 5, bottom), fill=idx(colour), outline=idx("ink"))
    oval(d, cx, cy + edge, rx, ry, "wood_lo", "ink")
    d.rectangle((cx - rx + 1, cy, cx + rx - 1, cy + edge - 1), fill=idx("wood_lo"))
    d.line((cx - rx, cy, cx - rx, cy + edge), fill=idx("ink"))
    d.line((cx + rx, cy, cx + rx, cy + edge), fill=idx("ink"))
    oval(d, cx, cy, rx, ry, "wood", "ink")
    d.arc((cx - rx + 4, cy - ry + 2, cx + rx - 4, cy + ry - 2), 200, 340, fill=idx("wood_hi"))
    for i, (dx, dy, w) in enumerate(((-40, -6, 40), (10, 6, 56), (-70, 8, 24), (44, -14, 30))):
        d.line((cx + dx, cy + dy, cx + dx + w, cy + dy), fill=idx("wood_lo" if i % 2 else "wood_hi"))


def draw_plate(d, phil):
    x, y, rx, ry = L.PLATES[phil]
    oval(d, x, y + 1, rx, ry, "plate_lo")
    oval(d, x, y, rx, ry, "plate_hi", "plate_lo")
    oval(d, x, y, rx - 4, ry - 2, "plate")


def draw_fork(d, k):
    a, b, tines = L.FORKS[k]
    table_fork(d, *((b, a) if tines == 0 else (a, b)))


# Chair backs behind the three far seats: philosopher and half-width of the back.
CHAIRS = ((0, 18), (4, 19), (1, 19))


def draw_chair_back(d, phil, half):
    hx, hy = L.HEADS[phil]
    for x in (hx - half, hx + half):
        d.rectangle((x - 1, hy - 4, x + 1, L.TABLE_CY), fill=idx("wood_lo"), outline=idx("ink"))
    d.rectangle((hx - half - 2, hy - 6, hx + half + 2, hy - 3), fill=idx("wood"), outline=idx("ink"))


def table_picture():
    img = Image.new("P", (L.SCREEN_W, L.SCREEN_H), idx("black"))
    draw_floor(img)
    d = ImageDraw.Draw(img)
    draw_wall(d)
    draw_window(d, 18, 14, 28, 36)
    draw_window(d, 274, 14, 28, 36)
    draw_shelf(d, 112, 40, 48)
    for chair in CHAIRS:
        draw_chair_back(d, *chair)
    draw_table(d)
    for phil in range(5):
        draw_plate(d, phil)
    for k in L.FORKS:
        draw_fork(d, k)
    for phil in L.NUMBERS:
        draw_number(d, phil)
    return img

