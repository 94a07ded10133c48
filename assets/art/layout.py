"""Where everything sits on the 320x200 screen. The sprite boxes are fixed by
the program; the rest is placed so that every plate and fork stays in view and
every philosopher can reach his two forks from inside his own box."""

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
    "bingen.pcx": "LA CENA DE LOS FILOSOFOS - INTERBLOQUEO CON TENEDORES SIN ORDEN",
    "borden.pcx": "LA CENA DE LOS FILOSOFOS - TENEDORES EN ORDEN SIN INTERBLOQUEO",
}
BANNER_H = 10

THINKING, HUNGRY, EATING = 0, 1, 2
# The fork builds (tovra_ingenuo, tovra_ordenado) also show a hungry
# philosopher with one fork in hand, his left or his right: their sheets hold
# the three frames of the others and these two after them.
HUNGRY_LEFT, HUNGRY_RIGHT = 3, 4
POSES = 5
FORK_SHEETS = {phil: f"tfilo{phil + 1}.pcx" for phil in range(5)}


def state_of(pose):
    """The state a pose shows: one fork in hand is still hungry."""
    return HUNGRY if pose >= HUNGRY_LEFT else pose


def forks_held(phil, pose):
    """The forks, numbered as the protocol numbers them, in his hands."""
    left, right = (phil - 1) % 5, phil
    return {EATING: [left, right], HUNGRY_LEFT: [left], HUNGRY_RIGHT: [right]}.get(pose, [])

# Table top: an ellipse seen from slightly above.
TABLE_CX, TABLE_CY, TABLE_RX, TABLE_RY = 165, 120, 102, 30
TABLE_EDGE = 6  # the visible thickness of the top below its front rim
WALL_BOTTOM = 84

# Head centres. 0, 4 and 1 sit behind the table facing us; 3 and 2 sit in
# front of it with their backs to us, so their hands reach the near forks.
HEADS = {0: (178, 64), 1: (262, 66), 2: (228, 140), 3: (84, 140), 4: (92, 68)}

# Top left corner of each seat number's card: on the wall above a far seat,
# on the floor beside a near one, where no frame of any pose ever reaches.
# Each figure starts on a column of five pixels, as a terminal of 80 x 25
# cells divides the picture.
NUMBERS = {0: (168, 12), 1: (248, 12), 2: (273, 160), 3: (18, 160), 4: (83, 12)}

# Plate centres, one per philosopher; half-width and half-height of each.
PLATES = {
    0: (181, 99, 10, 4),
    1: (240, 106, 10, 4),
    2: (202, 122, 12, 5),
    3: (110, 122, 12, 5),
    4: (96, 106, 10, 4),
}

# Fork k lies between philosophers k and k + 1 (mod 5): it is k's right fork
# and k + 1's left fork in the protocol. Each is given by its two ends, the
# one philosopher k takes and the one k + 1 takes; the tines are at the end
# named by the third field. Forks 2 and 4 bridge the gaps between boxes that
# do not meet (x 125-156 and x 136-152), so they are long.
FORKS = {
    0: ((202, 100), (225, 104), 1),
    1: ((254, 114), (240, 126), 0),
    2: ((165, 145), (117, 143), 0),
    3: ((67, 118), (89, 122), 1),
    4: ((130, 101), (160, 98), 0),
}


def box(phil):
    for p, name, x, y, w, h in SPRITES:
        if p == phil:
            return x, y, w, h
    raise KeyError(phil)


def forks_of(phil):
    """The philosopher's left and right fork, and the end of each he takes."""
    left, right = (phil - 1) % 5, phil
    return ((left, FORKS[left][1]), (right, FORKS[right][0]))


def sheet_size(w, h, poses=3):
    return (poses * w + 1) // 2 * 2, (h + 1) // 2 * 2


def in_table(x, y, margin=0):
    """True where the table top (with its front edge) covers the screen."""
    dx = (x - TABLE_CX) / (TABLE_RX + margin)
    dy = (y - TABLE_CY) / (TABLE_RY + margin)
    if dx * dx + dy * dy <= 1.0:
        return True
    dy = (y - TABLE_CY - TABLE_EDGE) / (TABLE_RY + margin)
    return y >= TABLE_CY and dx * dx + dy * dy <= 1.0
