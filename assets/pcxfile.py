"""Reads and writes the one PCX flavour the program loads: version 5,
run-length encoded, 8 bits per pixel, one plane, 256-colour palette at the end."""

import struct

HEADER_SIZE = 128
PALETTE_MARK = 0x0C
MAX_RUN = 63


def _encode_row(row):
    out = bytearray()
    i, n = 0, len(row)
    while i < n:
        v = row[i]
        run = 1
        while i + run < n and run < MAX_RUN and row[i + run] == v:
            run += 1
        # A lone byte below C0h stands for itself; anything else needs a count byte.
        if run == 1 and v < 0xC0:
            out.append(v)
        else:
            out += bytes((0xC0 | run, v))
        i += run
    return out


def header(width, height):
    h = bytearray(HEADER_SIZE)
    struct.pack_into("<BBBBHHHHHH", h, 0, 10, 5, 1, 8, 0, 0, width - 1, height - 1, 320, 200)
    struct.pack_into("<BHHHH", h, 65, 1, width, 1, 0, 0)
    return bytes(h)


def encode(width, height, pixels, palette):
    """pixels: width*height palette indices, row after row; palette: 768 bytes RGB."""
    if width % 2 or height % 2:
        raise ValueError("width and height must be even, the loader rounds them up")
    if len(pixels) != width * height or len(palette) != 768:
        raise ValueError("pixel or palette size does not match")
    body = bytearray(header(width, height))
    for y in range(height):
        body += _encode_row(pixels[y * width:(y + 1) * width])
    body.append(PALETTE_MARK)
    body += bytes(palette)
    return bytes(body)


class Picture:
    def __init__(self, fields, width, height, pixels, palette):
        self.fields = fields
        self.width = width
        self.height = height
        self.pixels = pixels
        self.palette = palette

    def at(self, x, y):
        return self.pixels[y * self.width + x]


def parse_header(data):
    names = ("manufacturer", "version", "encoding", "bpp", "xmin", "ymin", "xmax", "ymax")
    fields = dict(zip(names, struct.unpack_from("<BBBBHHHH", data, 0)))
    fields["nplanes"] = data[65]
    fields["bytesperline"] = struct.unpack_from("<H", data, 66)[0]
    return fields


def decode(data):
    """Decodes as the program's loader does: one stream of width*height bytes."""
    if len(data) < HEADER_SIZE + 769:
        raise ValueError("file too short for a header and a palette")
    fields = parse_header(data)
    width = (fields["xmax"] + 1 + 1) // 2 * 2
    height = (fields["ymax"] + 1 + 1) // 2 * 2
    size = width * height
    out = bytearray()
    pos = HEADER_SIZE
    end = len(data) - 769
    while len(out) < size:
        if pos >= end:
            raise ValueError("image data ends before the last pixel")
        c = data[pos]
        pos += 1
        if c < 0xC0:
            out.append(c)
        else:
            out += bytes((data[pos],)) * (c - 0xC0)
            pos += 1
    if pos != end or data[end] != PALETTE_MARK:
        raise ValueError("image data does not end at the palette mark")
    return Picture(fields, width, height, bytes(out[:size]), data[-768:])


def load(path):
    with open(path, "rb") as f:
        return decode(f.read())
