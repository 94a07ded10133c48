"""The scene as the program composes it, reduced to what the picture check asks
about: which screen pixels each frame covers, where the forks and the state
marks are, and whose sprite is on top of them for a given state vector.
Screen pixels are numbered y * 320 + x."""

import itertools

from art import layout as L

W = L.SCREEN_W
FORK_ENTRIES = range(248, 256)
# The text display's label colours, light grey, green and red, as the 6-bit
# colour registers hold them (42 shows as AAh).
STATE_RGB = ((168, 168, 168), (0, 168, 0), (168, 0, 0))
STATE_NAMES = ("thinking", "hungry", "eating")
LOOKALIKE = 40  # colours nearer than this to a state colour could be read as it
CELL = 4  # a quarter of the size: one shown pixel for every 4 x 4
CELL_FULL = 12  # of the 16 pixels in a cell, enough of the mark's colour to read it


def components(pic, colours, rows):
    """Groups of pixels of the given colours that touch, corners included."""
    todo = {y * W + x for y in range(rows) for x in range(W) if pic.at(x, y) in colours}
    groups = []
    while todo:
        stack = [todo.pop()]
        group = set(stack)
        while stack:
            p = stack.pop()
            x, y = p % W, p // W
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    n = (y + dy) * W + x + dx
                    if n in todo and 0 <= x + dx < W:
                        todo.remove(n)
                        group.add(n)
                        stack.append(n)
        groups.append(group)
    return sorted(groups, key=min)


def distance(a, b):
    return sum((u - v) ** 2 for u, v in zip(a, b)) ** 0.5


class Scene:
    """The scenes of the lock-and-grant builds; with `sheets` (philosopher ->
    file) and `poses`, those of the fork builds, whose frames are poses."""

    def __init__(self, pics, sheets=None, poses=3):
        self.table = pics["mesa.pcx"]
        pal = self.table.palette
        self.rgb = [tuple(pal[3 * v:3 * v + 3]) for v in range(256)]
        self.values = {}
        self.poses = poses
        for phil, name, x, y, w, h in L.SPRITES:
            for state in range(poses):
                self.values[phil, state] = frame_pixels(pics[sheets[phil] if sheets else name], x, y, w, h, state)
        self.opaque = {key: set(v) for key, v in self.values.items()}
        self.forks = components(self.table, FORK_ENTRIES, L.SCREEN_H)
        self.hidden_forks = [(p % W, p // W) for g in self.forks for p in sorted(g) if p // W >= L.VISIBLE_H]
        self.fork_colour_elsewhere = {}
        for name, pic in pics.items():
            if name == "mesa.pcx":
                continue
            hit = next(((x, y) for y in range(pic.height) for x in range(pic.width)
                        if pic.at(x, y) in FORK_ENTRIES), None)
            if hit:
                self.fork_colour_elsewhere[name] = hit
        self.marks = {key: {p for p, v in px.items() if self.rgb[v] == STATE_RGB[L.state_of(key[1])]}
                      for key, px in self.values.items()}
        self.lookalikes = self._lookalikes()

    def where(self, group):
        n = len(group)
        return (round(sum(p % W for p in group) / n), round(sum(p // W for p in group) / n))

    def _lookalikes(self):
        """(where, state, colour) for every colour shown that could pass for a
        state's colour without being that state's own mark."""
        used = [("mesa.pcx", None, set(self.table.pixels))]
        for (phil, pose), px in self.values.items():
            state = L.state_of(pose)
            used.append((f"philosopher {phil} {pose_name(pose)}", state, set(px.values())))
        found = set()
        for where, own, values in used:
            for v in values:
                for s, colour in enumerate(STATE_RGB):
                    if distance(self.rgb[v], colour) < LOOKALIKE and not (s == own and self.rgb[v] == colour):
                        found.add((where, s, self.rgb[v]))
        return sorted(found)

    def nearest_head(self, mark):
        cx, cy = self.where(mark)
        return min(L.HEADS, key=lambda p: distance((cx, cy), L.HEADS[p]))

    @staticmethod
    def valid_states():
        """Every state vector with no two neighbours eating."""
        for states in itertools.product(range(3), repeat=5):
            if not any(states[i] == L.EATING == states[(i + 1) % 5] for i in range(5)):
                yield states

    @staticmethod
    def valid_poses():
        """Every pose vector of the fork builds: no two neighbours eating and
        no fork in two hands. A superset of what either fork build reaches."""
        for poses in itertools.product(range(L.POSES), repeat=5):
            claims = [k for phil, pose in enumerate(poses) for k in L.forks_held(phil, pose)]
            if len(claims) == len(set(claims)):
                yield poses

    def compose(self, states):
        """For every fork and mark pixel, the philosopher whose sprite is on top."""
        ask = set().union(*(g for g in self.forks), *(self.marks[p, states[p]] for p in range(5)))
        top = {}
        for phil, *_ in L.SPRITES:  # drawing order: a later sprite covers an earlier one
            top.update((p, phil) for p in ask & self.opaque[phil, states[phil]])
        return top

    def readable_cells(self, phil, states, top):
        """Cells of the quarter-size picture that show this philosopher's mark."""
        counts = {}
        for p in self.marks[phil, states[phil]]:
            if top.get(p) == phil and p // W < L.VISIBLE_H:
                cell = (p % W // CELL, p // W // CELL)
                counts[cell] = counts.get(cell, 0) + 1
        return sum(1 for n in counts.values() if n >= CELL_FULL)


def pose_name(pose):
    if pose == L.HUNGRY_LEFT:
        return "hungry with his left fork"
    if pose == L.HUNGRY_RIGHT:
        return "hungry with his right fork"
    return STATE_NAMES[pose]


def frame_pixels(pic, x, y, w, h, state):
    """Screen pixel -> colour of one frame's opaque pixels, clipped as the blitter clips."""
    out = {}
    for j in range(h):
        for i in range(w):
            v = pic.at(state * w + i, j)
            if v and x + i < W and y + j < L.SCREEN_H:
                out[(y + j) * W + x + i] = v
    return out
