#!/usr/bin/env python3
"""Writes the pictures of the Layers toolbox into src/resources/layers/:
the 14 x 14 state bitmaps of the list lines, the add and delete button
pictures, the drop cursor and the small drop arrow. Run again after
changing a drawing; the files are committed."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "src", "resources", "layers")

BG = (192, 192, 192)
INK = (0, 0, 0)
GREY = (128, 128, 128)


def bmp(path, size, pixels):
    w, h = size
    rowbytes = (w * 3 + 3) & ~3
    data = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for x in range(w):
            r, g, b = pixels(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (rowbytes - len(row))
        data += row
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    filehdr = struct.pack("<2sIHHI", b"BM", 14 + len(header) + len(data), 0, 0, 14 + len(header))
    with open(path, "wb") as f:
        f.write(filehdr + header + bytes(data))


def mono_image(size, mask_of, ink_of):
    """A 1-bit AND mask and 1-bit XOR image: ink pixels black, others clear."""
    w, h = size
    rb = ((w + 31) // 32) * 4
    xor = bytearray()
    andm = bytearray()
    for y in range(h - 1, -1, -1):
        xr = bytearray(rb)
        ar = bytearray(rb)
        for x in range(w):
            if not mask_of(x, y):
                ar[x // 8] |= 0x80 >> (x % 8)
            elif not ink_of(x, y):
                xr[x // 8] |= 0x80 >> (x % 8)
        xor += xr
        andm += ar
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 1, 0, len(xor) + len(andm), 0, 0, 2, 0)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    return header + palette + bytes(xor) + bytes(andm)


def write_icon(path, size, mask_of, ink_of, cursor=None):
    image = mono_image(size, mask_of, ink_of)
    w, h = size
    kind = 2 if cursor else 1
    data = struct.pack("<HHH", 0, kind, 1)
    hx, hy = cursor if cursor else (1, 1)
    data += struct.pack("<BBBBHHII", w, h, 2, 0, hx, hy if cursor else 1, len(image), 22)
    with open(path, "wb") as f:
        f.write(data + image)


def state(draw):
    def pixels(x, y):
        if x in (0, 13) or y in (0, 13):
            return GREY
        return draw(x, y) or BG
    return pixels


def active(x, y):        # a filled arrow pointing right
    return INK if 3 <= x <= 10 and abs(y - 6.5) <= (10 - x) * 0.6 + 0.5 else None


def inactive(x, y):
    return None


def edit(x, y):          # a pencil: a diagonal bar
    return INK if 2 <= x <= 11 and abs((13 - x) - y) <= 1 else None


def noedit(x, y):        # the pencil struck out
    if edit(x, y):
        return GREY
    return (200, 0, 0) if abs(x - y) <= 0 and 2 <= x <= 11 else None


def visible(x, y):       # an eye: an oval with a pupil
    dx, dy = (x - 6.5) / 5.8, (y - 6.5) / 3.8
    d = dx * dx + dy * dy
    if (x - 6.5) ** 2 + (y - 6.5) ** 2 <= 2.5:
        return INK
    return INK if 0.55 <= d <= 1.05 else None


def invisible(x, y):     # a closed eye: one curved line
    return GREY if 2 <= x <= 11 and y == 7 + (1 if 4 <= x <= 9 else 0) else None


def button(sign):
    def pixels(x, y):
        if x in (0, 15) or y in (0, 15):
            return GREY
        if 4 <= y <= 11 and 4 <= x <= 11:
            if 7 <= y <= 8 or (sign == "+" and 7 <= x <= 8):
                return INK
        return BG
    return pixels


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, draw in (("active", active), ("inactive", inactive), ("edit", edit),
                       ("noedit", noedit), ("visible", visible), ("invisible", invisible)):
        bmp(os.path.join(OUT, name + ".bmp"), (14, 14), state(draw))
    bmp(os.path.join(OUT, "add.bmp"), (16, 16), button("+"))
    bmp(os.path.join(OUT, "del.bmp"), (16, 16), button("-"))

    # The drop cursor: an arrow with a small bar under it, hot spot at its tip.
    def cur_mask(x, y):
        arrow = x >= 1 and y >= 1 and x - 1 <= (y - 1) // 2 + 1 and y <= 16
        bar = 8 <= x <= 22 and 20 <= y <= 23
        return arrow or bar

    def cur_ink(x, y):
        inner = x >= 2 and y >= 3 and x - 2 < (y - 3) // 2 and y <= 15
        bar = 9 <= x <= 21 and 21 <= y <= 22
        return not (inner or bar)

    write_icon(os.path.join(OUT, "droplayer.cur"), (32, 32), cur_mask, cur_ink, cursor=(1, 1))

    # The drop arrow: a small black triangle pointing right (10 x 6 used).
    def arr_mask(x, y):
        return x < 10 and y < 7 and abs(y - 3) <= (x + 1) // 3

    write_icon(os.path.join(OUT, "smallarrow2.ico"), (16, 16), arr_mask, lambda x, y: True)


if __name__ == "__main__":
    main()
