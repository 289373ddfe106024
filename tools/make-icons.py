#!/usr/bin/env python3
"""Writes the program's icons (32x32, 24-bit) into src/resources/.

The frame icon: a palette-like square with a pen stroke. Run again after
changing the drawing; the .ico files are committed."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "src", "resources")


def ico(path, pixels, size=32):
    # BITMAPINFOHEADER with double height (XOR + AND masks), 24 bits.
    rowbytes = (size * 3 + 3) & ~3
    maskbytes = ((size + 31) // 32) * 4
    xor = bytearray()
    for y in range(size - 1, -1, -1):
        row = bytearray()
        for x in range(size):
            r, g, b = pixels(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (rowbytes - len(row))
        xor += row
    mask = b"\0" * (maskbytes * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 24, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    image = header + bytes(xor) + mask
    data = struct.pack("<HHH", 0, 1, 1)
    data += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 24, len(image), 22)
    with open(path, "wb") as f:
        f.write(data + image)


def frame_icon(x, y):
    if x in (0, 31) or y in (0, 31):
        return (40, 40, 40)
    # four colour wells
    if 3 <= x <= 14 and 3 <= y <= 14:
        return (220, 40, 40)
    if 17 <= x <= 28 and 3 <= y <= 14:
        return (40, 170, 60)
    if 3 <= x <= 14 and 17 <= y <= 28:
        return (40, 80, 220)
    if 17 <= x <= 28 and 17 <= y <= 28:
        return (240, 200, 40)
    # a diagonal pen stroke
    if abs(x - y) <= 1:
        return (20, 20, 20)
    return (235, 235, 235)


def page_icon(landscape):
    # A sheet of paper lying (landscape) or standing (portrait).
    w, h = (28, 20) if landscape else (20, 28)
    x0, y0 = (32 - w) // 2, (32 - h) // 2

    def pixels(x, y):
        if x0 <= x < x0 + w and y0 <= y < y0 + h:
            if x in (x0, x0 + w - 1) or y in (y0, y0 + h - 1):
                return (0, 0, 0)
            # a few lines of "text"
            if (y - y0) % 4 == 2 and x0 + 3 <= x < x0 + w - 3:
                return (128, 128, 128)
            return (255, 255, 255)
        return (192, 192, 192)
    return pixels


if __name__ == "__main__":
    ico(os.path.join(OUT, "pictavore.ico"), frame_icon)
    ico(os.path.join(OUT, "landscape.ico"), page_icon(True))
    ico(os.path.join(OUT, "portrait.ico"), page_icon(False))
