# Decodes a PNG with Pillow and prints: mode width height / palette hex / pixels hex.
import sys
from PIL import Image

img = Image.open(sys.argv[1])
img.load()
print(img.mode, img.width, img.height)
pal = img.getpalette() or []
print(bytes(pal).hex() or "-")
print(img.tobytes().hex())
