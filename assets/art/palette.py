"""The one palette of all seven pictures. Every component is a multiple of 4,
so the 6-bit colour registers show exactly these colours."""

# Order fixes the indices; append, never reorder, or every picture changes.
# The three state marks take the text display's label colours (grey, green,
# red): 168 is 42 in the 6-bit registers, which show it as AAh.
COLOURS = [
    ("clear", (0, 0, 0)),  # transparent in sprites and banner
    ("black", (0, 0, 0)),  # black that must stay visible
    ("ink", (28, 20, 24)),
    ("wall_hi", (216, 196, 152)),
    ("wall", (196, 172, 128)),
    ("wall_lo", (164, 136, 100)),
    ("wall_dk", (120, 96, 68)),
    ("panel", (124, 76, 44)),
    ("panel_lo", (96, 56, 32)),
    ("tile_a", (176, 100, 64)),
    ("tile_b", (148, 80, 52)),
    ("tile_line", (108, 56, 36)),
    ("shadow", (96, 52, 36)),
    ("wood_hi", (212, 148, 84)),
    ("wood", (180, 116, 60)),
    ("wood_lo", (136, 80, 40)),
    ("wood_dk", (88, 48, 24)),
    ("plate_hi", (252, 252, 248)),
    ("plate", (220, 220, 224)),
    ("plate_lo", (132, 148, 196)),
    ("metal_hi", (248, 248, 252)),
    ("metal", (188, 196, 208)),
    ("metal_dk", (84, 92, 112)),
    ("pasta", (248, 212, 96)),
    ("pasta_lo", (212, 164, 52)),
    ("sauce", (212, 48, 32)),
    ("leaf", (72, 168, 60)),
    ("skin_hi", (252, 212, 172)),
    ("skin", (232, 176, 132)),
    ("skin_lo", (188, 124, 88)),
    ("tan_hi", (212, 156, 108)),
    ("tan", (176, 116, 72)),
    ("tan_lo", (128, 80, 48)),
    ("hair_white", (244, 244, 240)),
    ("hair_grey", (168, 168, 176)),
    ("hair_grey_lo", (112, 112, 124)),
    ("hair_brown", (120, 68, 32)),
    ("hair_brown_lo", (76, 40, 20)),
    ("hair_black", (48, 40, 44)),
    ("hair_red", (196, 92, 36)),
    ("hair_red_lo", (140, 56, 20)),
    ("eye_white", (248, 248, 248)),
    ("mouth", (112, 20, 24)),
    ("tongue", (220, 96, 104)),
    ("blue_hi", (120, 164, 236)),
    ("blue", (64, 104, 200)),
    ("blue_lo", (36, 60, 136)),
    ("red_hi", (236, 104, 92)),
    ("red", (188, 48, 44)),
    ("red_lo", (120, 24, 28)),
    ("green_hi", (128, 204, 100)),
    ("green", (60, 148, 60)),
    ("green_lo", (28, 92, 36)),
    ("purple_hi", (184, 128, 216)),
    ("purple", (128, 72, 168)),
    ("purple_lo", (80, 40, 112)),
    ("ochre_hi", (248, 196, 88)),
    ("ochre", (216, 140, 36)),
    ("ochre_lo", (152, 88, 20)),
    ("bubble", (252, 252, 252)),
    ("alarm", (232, 32, 32)),
    ("sky_hi", (184, 216, 244)),
    ("sky", (116, 172, 228)),
    ("hill", (96, 148, 84)),
    ("gold", (232, 188, 64)),
    ("gold_lo", (168, 120, 32)),
    ("cloth", (236, 228, 204)),
    ("cloth_lo", (196, 184, 152)),
    ("book_a", (152, 40, 40)),
    ("book_b", (40, 84, 140)),
    ("book_c", (60, 120, 56)),
    ("band", (168, 168, 168)),
    ("band_hi", (212, 212, 212)),
    ("band_lo", (84, 84, 84)),
    ("text_red", (252, 84, 84)),
    ("text_yellow", (252, 252, 84)),
    ("text_white", (252, 252, 252)),
    ("text_grey", (168, 168, 168)),
    ("band_dark", (24, 24, 32)),
    ("band_dark_hi", (56, 56, 72)),
    ("napkin", (168, 36, 40)),
    ("napkin_lo", (112, 20, 28)),
    ("mark_thinking", (168, 168, 168)),
    ("mark_hungry", (0, 168, 0)),
    ("mark_eating", (168, 0, 0)),
    ("teal_hi", (96, 196, 188)),
    ("teal", (40, 132, 132)),
    ("teal_lo", (20, 80, 88)),
    ("brown_hi", (176, 120, 84)),
    ("brown", (128, 80, 52)),
    ("brown_lo", (84, 48, 32)),
    # The seat numbers' card and figure: used by them alone.
    ("number_card", (20, 24, 44)),
    ("number_digit", (252, 252, 232)),
]

# Entries 248-255 belong to the forks on the table and to nothing else.
FORK_FIRST = 248
FORK_COLOURS = [
    ("fork_dk", (40, 44, 72)),
    ("fork_lo", (100, 116, 164)),
    ("fork", (164, 188, 236)),
    ("fork_hi", (236, 244, 252)),
]

INDEX = {name: i for i, (name, _) in enumerate(COLOURS)}
INDEX.update({name: FORK_FIRST + i for i, (name, _) in enumerate(FORK_COLOURS)})


def idx(name):
    return INDEX[name]


def palette_bytes():
    """768 bytes; entries past the named colours stay black and unused."""
    out = bytearray(768)
    for name, rgb in COLOURS + FORK_COLOURS:
        i = INDEX[name]
        out[3 * i:3 * i + 3] = bytes(rgb)
    return bytes(out)


def _check():
    assert len(COLOURS) <= FORK_FIRST and len(FORK_COLOURS) <= 256 - FORK_FIRST
    assert len(INDEX) == len(COLOURS) + len(FORK_COLOURS), "colour names must be unique"
    for name, rgb in COLOURS + FORK_COLOURS:
        assert all(c % 4 == 0 for c in rgb), name


_check()
