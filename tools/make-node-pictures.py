#!/usr/bin/env python3
"""Writes the 24 x 24 pictures of the node popup's buttons into
src/resources/nodes/: delete, add, break, join, the four node shapes and
the two segment kinds. Each shows a node (a small square), its handles
(thin lines ending in dots) or the segments it names. Run again after
changing a drawing; the files are committed."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "src", "resources", "nodes")
SIZE = 24
BG = (192, 192, 192)
INK = (0, 0, 0)
GREY = (128, 128, 128)
RED = (176, 0, 0)
BLUE = (0, 0, 160)


def bmp(path, pixels):
    w = h = SIZE
    rowbytes = (w * 3 + 3) & ~3
    data = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for x in range(w):
            r, g, b = pixels.get((x, y), BG)
            row += bytes((b, g, r))
        row += b"\0" * (rowbytes - len(row))
        data += row
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    filehdr = struct.pack("<2sIHHI", b"BM", 14 + len(header) + len(data), 0, 0, 14 + len(header))
    with open(path, "wb") as f:
        f.write(filehdr + header + bytes(data))


class Pic:
    def __init__(self):
        self.p = {}

    def dot(self, x, y, c=INK):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.p[(int(round(x)), int(round(y)))] = c

    def line(self, x0, y0, x1, y1, c=INK):
        n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for i in range(n + 1):
            t = i / n
            self.dot(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, c)

    def curve(self, p0, p1, p2, p3, c=INK):
        for i in range(65):
            t = i / 64
            u = 1 - t
            x = u**3 * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t**3 * p3[0]
            y = u**3 * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t**3 * p3[1]
            self.dot(x, y, c)

    def node(self, x, y, c=INK, filled=True):
        for dx in range(-2, 3):
            for dy in range(-2, 3):
                if filled or abs(dx) == 2 or abs(dy) == 2:
                    self.dot(x + dx, y + dy, c)

    def handle(self, x, y, hx, hy):
        self.line(x, y, hx, hy, GREY)
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                self.dot(hx + dx, hy + dy, BLUE)

    def frame(self):
        for i in range(SIZE):
            for e in (0, SIZE - 1):
                self.dot(i, e, GREY)
                self.dot(e, i, GREY)
        return self.p


def pic_del():
    p = Pic()
    p.curve((3, 18), (7, 6), (16, 6), (20, 18))
    p.node(12, 9, RED)
    p.line(8, 15, 16, 15, RED)
    return p.frame()


def pic_add():
    p = Pic()
    p.curve((3, 18), (7, 6), (16, 6), (20, 18))
    p.node(12, 9)
    p.line(12, 13, 12, 20, BLUE)
    p.line(9, 17, 15, 17, BLUE)
    return p.frame()


def pic_break():
    p = Pic()
    p.curve((3, 18), (4, 10), (7, 8), (10, 8))
    p.curve((14, 8), (17, 8), (20, 10), (21, 18))
    p.node(10, 8, RED, False)
    p.node(14, 8, RED, False)
    return p.frame()


def pic_join():
    p = Pic()
    p.curve((3, 18), (4, 10), (7, 8), (12, 8))
    p.curve((12, 8), (17, 8), (20, 10), (21, 18))
    p.node(12, 8, BLUE)
    return p.frame()


def pic_cusp():
    p = Pic()
    p.line(3, 19, 12, 7)
    p.line(12, 7, 21, 19)
    p.handle(12, 7, 6, 9)
    p.handle(12, 7, 18, 9)
    p.node(12, 7)
    return p.frame()


def smooth(left, right, handles):
    """Two curves meeting at a node whose handles (at these x) lie level
    with it."""
    p = Pic()
    p.curve(*left)
    p.curve(*right)
    x, y = left[3]
    for hx in handles:
        p.handle(x, y, hx, y)
    p.node(x, y)
    return p.frame()


def pic_flat():
    return smooth(((3, 19), (6, 10), (9, 9), (12, 9)), ((12, 9), (15, 9), (18, 10), (21, 19)), (5, 16))


def pic_asymm():
    return smooth(((3, 19), (5, 10), (8, 9), (10, 9)), ((10, 9), (16, 9), (19, 10), (21, 19)), (6, 19))


def pic_symm():
    return smooth(((3, 19), (6, 10), (8, 9), (12, 9)), ((12, 9), (16, 9), (18, 10), (21, 19)), (5, 19))


def pic_line():
    p = Pic()
    p.line(3, 19, 12, 5)
    p.line(12, 5, 21, 19)
    p.node(3, 19, INK, False)
    p.node(12, 5)
    p.node(21, 19, INK, False)
    return p.frame()


def pic_curv():
    p = Pic()
    p.curve((3, 19), (5, 2), (19, 2), (21, 19))
    p.node(3, 19, INK, False)
    p.node(21, 19, INK, False)
    return p.frame()


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, draw in (("del", pic_del), ("add", pic_add), ("break", pic_break), ("join", pic_join),
                       ("cusp", pic_cusp), ("flat", pic_flat), ("asymm", pic_asymm), ("symm", pic_symm),
                       ("line", pic_line), ("curv", pic_curv)):
        bmp(os.path.join(OUT, name + ".bmp"), draw())


if __name__ == "__main__":
    main()
