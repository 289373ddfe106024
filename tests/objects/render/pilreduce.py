#!/usr/bin/env python3
# pilreduce.py IN OUT WIDTH HEIGHT FACTOR: reads WIDTH x HEIGHT pixels of
# four independent 8-bit channels, writes PIL's Image.reduce(FACTOR) of them.
import sys
from PIL import Image

src, dst, w, h, n = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
with open(src, "rb") as f:
    data = f.read()
# CMYK keeps the four channels apart (no alpha premultiplication).
img = Image.frombytes("CMYK", (w, h), data).reduce(n)
with open(dst, "wb") as f:
    f.write(img.tobytes())
