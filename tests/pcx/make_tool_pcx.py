"""Makes 8-bit PCX files with tools we did not write, and what each tool reads back.

usage: make_tool_pcx.py OUTDIR CONVERT
  src.png           the source picture: 38 x 25, 256 colours in a palette
  pil.pcx           written by Pillow; pil.idx, pil.pal: its indices and palette as Pillow reads them
  im.pcx            written by ImageMagick; im.rgb: its pixels as ImageMagick reads them
"""
import subprocess
import sys

from PIL import Image

out, convert = sys.argv[1], sys.argv[2]
W, H = 38, 25  # even width; odd height, so the loader decodes one row more

src = Image.new("P", (W, H))
src.putpalette([(i * 7 + k * 85) % 256 for i in range(256) for k in range(3)])
src.putdata([(x * 13 + y * 29 + (x * y) % 7) % 256 for y in range(H) for x in range(W)])
src.save(f"{out}/src.png")

src.save(f"{out}/pil.pcx")
back = Image.open(f"{out}/pil.pcx")
assert back.mode == "P", back.mode
open(f"{out}/pil.idx", "wb").write(bytes(back.getdata()))
open(f"{out}/pil.pal", "wb").write(bytes(back.getpalette()[:768]).ljust(768, b"\0"))

subprocess.run([convert, f"{out}/src.png", "-type", "Palette", f"PCX:{out}/im.pcx"], check=True)
subprocess.run([convert, f"{out}/im.pcx", "-depth", "8", f"RGB:{out}/im.rgb"], check=True)
