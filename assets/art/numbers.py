"""The seat numbers: a dark card on the wall above each far seat and on the
floor beside each near one, its philosopher's number (1-5, as the panel and
the text display count them) in white. Large and square enough to read in
terminal symbols at 80 x 25, where a column is five pixels wide."""

from . import layout as L
from .palette import idx

# 3 x 5 cells per digit; each cell is one symbol column wide at 80 x 25.
DIGITS = {
    1: (".#.", "##.", ".#.", ".#.", "###"),
    2: ("###", "..#", "###", "#..", "###"),
    3: ("###", "..#", ".##", "..#", "###"),
    4: ("#.#", "#.#", "###", "..#", "..#"),
    5: ("###", "#..", "###", "..#", "###"),
}
CELL_W, CELL_H = 5, 4
MARGIN = 2
CARD_W = 3 * CELL_W + 2 * MARGIN
CARD_H = 5 * CELL_H + 2 * MARGIN

CARD, FIGURE = idx("number_card"), idx("number_digit")


def number_of(phil):
    return phil + 1


def draw_number(d, phil):
    x0, y0 = L.NUMBERS[phil]
    d.rectangle((x0, y0, x0 + CARD_W - 1, y0 + CARD_H - 1), fill=CARD)
    for r, row in enumerate(DIGITS[number_of(phil)]):
        for c, on in enumerate(row):
            if on == "#":
                x, y = x0 + MARGIN + c * CELL_W, y0 + MARGIN + r * CELL_H
                d.rectangle((x, y, x + CELL_W - 1, y + CELL_H - 1), fill=FIGURE)
