# Prints the 256 glyphs of a PSF1 font in code page 437 order, one hex line
# each ("-" where Python's codec cannot name the code), found through the
# font's own Unicode table.
import gzip
import sys

data = gzip.open(sys.argv[1]).read()
assert data[0:2] == b"\x36\x04"
count = 512 if data[2] & 1 else 256
size = data[3]
table = {}
pos = 4 + count * size
for glyph in range(count):
    seq = False
    while pos + 2 <= len(data):
        cp = data[pos] | data[pos + 1] << 8
        pos += 2
        if cp == 0xFFFF:
            break
        if cp == 0xFFFE:
            seq = True
        elif not seq:
            table.setdefault(cp, glyph)
for code in range(256):
    if code < 0x20 or code == 0x7F:
        print("-")
        continue
    glyph = table.get(ord(bytes([code]).decode("cp437")), code)
    print(data[4 + glyph * size:4 + (glyph + 1) * size].hex())
