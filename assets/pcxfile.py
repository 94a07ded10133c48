"""Reads the one PCX flavour the program loads, as its loader does: version 5,
run-length encoded, 8 bits per pixel, one plane, 256-colour palette at the end.
Pillow writes the pictures (make_pictures.py)."""

import struct

HEADER_SIZE = 128
PALETTE_MARK = 0x0C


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
