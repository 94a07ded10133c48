"""The build tree must carry the committed pictures, byte for byte."""

import os
import sys

NAMES = (["mesa.pcx"] + [f"filo{i}.pcx" for i in range(1, 6)] + ["bbuzon.pcx", "bsemaf.pcx"]
         + [f"tfilo{i}.pcx" for i in range(1, 6)] + ["bingen.pcx", "borden.pcx"])


def main(src, dst):
    bad = []
    for name in NAMES:
        with open(os.path.join(src, name), "rb") as a:
            want = a.read()
        path = os.path.join(dst, name)
        if not os.path.exists(path):
            bad.append(f"{name}: missing from {dst}")
            continue
        with open(path, "rb") as b:
            if b.read() != want:
                bad.append(f"{name}: differs from the committed file")
    for b in bad:
        print("FAULT:", b)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
