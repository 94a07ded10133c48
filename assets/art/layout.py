"""Where everything sits on the 320x200 screen. The sprite boxes are fixed by
the program; the rest is placed so that every plate and fork stays in view."""

SCREEN_W, SCREEN_H = 320, 200
VISIBLE_H = 189  # the banner owns rows 189 and below

# Draw order, philosopher, file, x, y, frame width, frame height.
SPRITES = [
    (0, "filo1.pcx", 153, 45, 63, 141),
    (4, "filo5.pcx", 43, 44, 93, 154),
    (1, "filo2.pcx", 205, 42, 115, 158),
    (3, "filo4.pcx", 0, 38, 125, 162),
    (2, "filo3.pcx", 157, 35, 142, 165),
]

BANNERS = {
    "bbuzon.pcx": "LA CENA DE LOS FILOSOFOS - SOLUCION CON BUZONES",
    "bsemaf.pcx": "LA CENA DE LOS FILOSOFOS - SOLUCION CON SEMAFOROS",
}
BANNER_H = 10

THINKING, HUNGRY, EATING = 0, 1, 2

# Table top: an ellipse seen from slightly above.
TABLE_CX, TABLE_CY, TABLE_RX, TABLE_RY = 165, 120, 102, 30
TABLE_EDGE = 6  # the visible thickness of the top below its front rim
WALL_BOTTOM = 84

# Plate centres, one per philosopher; half-width and half-height of each.
PLATES = {
    0: (184, 99, 10, 4),
    1: (238, 107, 10, 4),
    2: (214, 136, 12, 5),
    3: (108, 135, 12, 5),
    4: (96, 108, 10, 4),
}

# Fork k lies between philosophers k and (k + 1) mod 5: centre and direction.
FORKS = {
    (0, 1): (213, 99, 1),
    (1, 2): (240, 121, -1),
    (2, 3): (160, 142, 1),
    (3, 4): (90, 123, -1),
    (4, 0): (142, 100, -1),
}


def box(phil):
    for p, name, x, y, w, h in SPRITES:
        if p == phil:
            return x, y, w, h
    raise KeyError(phil)


def sheet_size(w, h):
    return (3 * w + 1) // 2 * 2, (h + 1) // 2 * 2


def in_table(x, y, margin=0):
    """True where the table top (with its front edge) covers the screen."""
    dx = (x - TABLE_CX) / (TABLE_RX + margin)
    dy = (y - TABLE_CY) / (TABLE_RY + margin)
    if dx * dx + dy * dy <= 1.0:
        return True
    dy = (y - TABLE_CY - TABLE_EDGE) / (TABLE_RY + margin)
    return y >= TABLE_CY and dx * dx + dy * dy <= 1.0
