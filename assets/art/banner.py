"""The banner pictures: a band ten rows high with the build's words in a
5x7 font of our own. Only the first ten rows ever reach the screen."""

from PIL import Image

from .layout import BANNER_H
from .palette import idx

GLYPHS = {
    "A": ".###.|#...#|#...#|#####|#...#|#...#|#...#",
    "B": "####.|#...#|#...#|####.|#...#|#...#|####.",
    "C": ".###.|#...#|#....|#....|#....|#...#|.###.",
    "D": "####.|#...#|#...#|#...#|#...#|#...#|####.",
    "E": "#####|#....|#....|####.|#....|#....|#####",
    "F": "#####|#....|#....|####.|#....|#....|#....",
    "I": "###|.#.|.#.|.#.|.#.|.#.|###",
    "L": "#....|#....|#....|#....|#....|#....|#####",
    "M": "#...#|##.##|#.#.#|#.#.#|#...#|#...#|#...#",
    "N": "#...#|##..#|#.#.#|#..##|#...#|#...#|#...#",
    "O": ".###.|#...#|#...#|#...#|#...#|#...#|.###.",
    "R": "####.|#...#|#...#|####.|#.#..|#..#.|#...#",
    "Q": ".###.|#...#|#...#|#...#|#.#.#|#..#.|.##.#",
    "S": ".####|#....|#....|.###.|....#|....#|####.",
    "T": "#####|..#..|..#..|..#..|..#..|..#..|..#..",
    "U": "#...#|#...#|#...#|#...#|#...#|#...#|.###.",
    "Z": "#####|....#|...#.|..#..|.#...|#....|#####",
    "-": "....|....|....|####|....|....|....",
    " ": "...|...|...|...|...|...|...",
}

# Per build: band, its top and bottom edge, and the colour of each word.
STYLES = {
    "bbuzon.pcx": {"band": "band", "top": "band_hi", "bottom": "band_lo",
                   "words": {"BUZONES": "red", "SOLUCION": "ink", "CON": "ink"}, "text": "blue_lo"},
    "bsemaf.pcx": {"band": "black", "top": "red_lo", "bottom": "red_lo",
                   "words": {"SEMAFOROS": "text_white"}, "text": "text_red"},
    "bingen.pcx": {"band": "black", "top": "red", "bottom": "red",
                   "words": {"INTERBLOQUEO": "red", "TENEDORES": "text_white"}, "text": "text_red"},
    "borden.pcx": {"band": "black", "top": "green", "bottom": "green",
                   "words": {"ORDEN": "text_white", "TENEDORES": "text_white"}, "text": "text_red"},
}

FADE = ((1, 0, 0, 0), (1, 0, 1, 0), (1, 1, 1, 0))  # light, medium, dark shade, as in the text banner


def text_width(text):
    return sum(len(GLYPHS[c].split("|")[0]) + 1 for c in text)


def put_text(px, x, y, text, colour_of):
    for word_start, word in _words(text):
        colour = colour_of(word)
        for c in word:
            rows = GLYPHS[c].split("|")
            for j, row in enumerate(rows):
                for i, bit in enumerate(row):
                    if bit == "#":
                        px[x + i, y + j] = colour
            x += len(rows[0]) + 1


def _words(text):
    out, start = [], 0
    for part in text.split(" "):
        out.append((start, part + " "))
        start += len(part) + 1
    out[-1] = (out[-1][0], out[-1][1][:-1])
    return out


def fade(px, x0, step, band, shade_colour, h):
    """Three 4-column blocks from sparse to dense, like the shade characters."""
    for b, pattern in enumerate(FADE):
        for i in range(4):
            for y in range(h):
                on = pattern[(i + y) % 4] if b < 2 else pattern[(i + 2 * y) % 4]
                px[x0 + step * (b * 4 + i), y] = band if on else shade_colour


def banner_picture(name, text):
    style = STYLES[name]
    body = text_width(text) + 8
    w = 12 + body + 12 + 2
    w += w % 2
    img = Image.new("P", (w, BANNER_H), 0)
    px = img.load()
    band = idx(style["band"])
    for x in range(12, 12 + body):
        for y in range(BANNER_H):
            px[x, y] = band
        px[x, 0] = idx(style["top"])
        px[x, BANNER_H - 1] = idx(style["bottom"])
    fade(px, 0, 1, band, 0, BANNER_H)
    fade(px, w - 3, -1, band, idx("black"), BANNER_H)
    # The rightmost columns are opaque black: what the banner leaves behind
    # as it slides left is then the same black the mode switch gave the rows.
    for x in (w - 2, w - 1):
        for y in range(BANNER_H):
            px[x, y] = idx("black")
    words = style["words"]
    put_text(px, 16, 1, text, lambda word: idx(words.get(word.strip(), style["text"])))
    return img
