#!/usr/bin/env python3
# Draws the Tools toolbox's button bitmaps and the tool cursors into
# src/resources/toolbox: plain line pictures on the button grey.
import math, os, struct, sys

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'src', 'resources', 'toolbox')
os.makedirs(out, exist_ok=True)
GREY, BLACK, WHITE = (192, 192, 192), (0, 0, 0), (255, 255, 255)


def bmp(name, w, h, draw):
    px = [[GREY] * w for _ in range(h)]
    def put(x, y, c=BLACK):
        if 0 <= x < w and 0 <= y < h:
            px[y][x] = c
    draw(put, w, h)
    stride = (w * 3 + 3) & ~3
    rows = b''.join(bytes(v for p in px[y] for v in (p[2], p[1], p[0])) + b'\0' * (stride - w * 3)
                    for y in range(h - 1, -1, -1))
    head = struct.pack('<2sIHHI', b'BM', 54 + len(rows), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    open(os.path.join(out, name + '.bmp'), 'wb').write(head + info + rows)


def line(put, x0, y0, x1, y1):
    n = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(n + 1):
        put(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n))


def rect(put, x0, y0, x1, y1):
    for a, b, c, d in ((x0, y0, x1, y0), (x1, y0, x1, y1), (x1, y1, x0, y1), (x0, y1, x0, y0)):
        line(put, a, b, c, d)


def oval(put, cx, cy, rx, ry):
    for i in range(120):
        t = i * math.pi / 60
        put(round(cx + rx * math.cos(t)), round(cy + ry * math.sin(t)))


def letter_t(put, x, y):
    line(put, x, y, x + 8, y)
    line(put, x + 4, y, x + 4, y + 11)


def arrow(put, x, y):
    for i in range(10):
        line(put, x, y + i, x + i // 2, y + i)
    line(put, x, y, x + 7, y + 7)
    line(put, x + 3, y + 8, x + 6, y + 13)


S = 24
pictures = {
    'moverhand': lambda p, w, h: (rect(p, 7, 8, 16, 19), line(p, 9, 3, 9, 8), line(p, 12, 3, 12, 8), line(p, 15, 4, 15, 8)),
    'zoomtool': lambda p, w, h: (oval(p, 10, 10, 6, 6), line(p, 14, 14, 20, 20), line(p, 15, 14, 21, 20)),
    'toolnodes': lambda p, w, h: (line(p, 4, 18, 19, 5), rect(p, 3, 17, 6, 20), rect(p, 17, 3, 20, 6)),
    'toolpick': lambda p, w, h: arrow(p, 8, 4),
    'tooloval': lambda p, w, h: oval(p, 11, 12, 8, 6),
    'tooldraw': lambda p, w, h: [p(x, 12 + round(6 * math.sin(x / 3.0))) for x in range(3, 21)],
    'toolrect': lambda p, w, h: rect(p, 4, 6, 19, 17),
    'tooltext': lambda p, w, h: letter_t(p, 7, 6),
    'toolfill': lambda p, w, h: (rect(p, 4, 5, 19, 18), [line(p, 5, y, 18, y) for y in range(12, 18)]),
    'tooledge': lambda p, w, h: [rect(p, 4 + i, 5 + i, 19 - i, 18 - i) for i in range(2)],
    'toolshadow': lambda p, w, h: (rect(p, 4, 4, 15, 15), [line(p, 7, y, 18, y) for y in (18, 19)],
                                   [line(p, x, 7, x, 19) for x in (18, 19)]),
}
for name, draw in pictures.items():
    bmp('tlbox_' + name, S, S if name not in ('toolfill', 'tooledge', 'toolshadow') else 16, draw)


# The fill-style panel's buttons (24 x 18) and its close arrow (12 x 10).
def shade(put, x0, y0, x1, y1, level):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            put(x, y, level(x, y))


panel = {
    'toolfills': lambda p, w, h: (rect(p, 4, 3, 19, 14), shade(p, 5, 4, 18, 13, lambda x, y: BLACK)),
    'applyramps': lambda p, w, h: (rect(p, 4, 3, 19, 14),
                                   shade(p, 5, 4, 18, 13, lambda x, y: (x * 14 - 60,) * 3)),
    'fillbitmap': lambda p, w, h: (rect(p, 4, 3, 19, 14),
                                   shade(p, 5, 4, 18, 13, lambda x, y: BLACK if (x // 2 + y // 2) % 2 else WHITE)),
    'fillnone': lambda p, w, h: (rect(p, 4, 3, 19, 14), line(p, 4, 14, 19, 3)),
}
for name, draw in panel.items():
    bmp('tlbox_' + name, 24, 18, draw)
bmp('closearrow', 12, 10, lambda p, w, h: [line(p, 2 + i, 2 + i, 9 - i, 2 + i) for i in range(4)])


def cur(name, hot, draw):
    w = h = 32
    on = [[0] * w for _ in range(h)]
    def put(x, y, c=BLACK):
        if 0 <= x < w and 0 <= y < h:
            on[y][x] = 1
    draw(put)
    xor = b''.join(bytes(sum(0x80 >> b for b in range(8) if on[y][x * 8 + b]) for x in range(4))
                   for y in range(h - 1, -1, -1))
    andm = b''.join(bytes(0xFF ^ sum(0x80 >> b for b in range(8) if on[y][x * 8 + b]) for x in range(4))
                    for y in range(h - 1, -1, -1))
    info = struct.pack('<IiiHHIIiiII', 40, w, h * 2, 1, 1, 0, len(xor) + len(andm), 0, 0, 2, 0)
    body = info + b'\0\0\0\0' + b'\xff\xff\xff\0' + xor + andm
    head = struct.pack('<HHH', 0, 2, 1) + struct.pack('<BBBBHHII', w, h, 2, 0, hot[0], hot[1], len(body), 22)
    open(os.path.join(out, name + '.cur'), 'wb').write(head + body)


def cross(put, c=15):
    line(put, c, 4, c, 26)
    line(put, 4, c, 26, c)


cursors = {
    'brushempty': ((15, 15), lambda p: oval(p, 15, 15, 6, 6)),
    'moverhand': ((12, 12), lambda p: (rect(p, 7, 8, 16, 19), line(p, 9, 3, 9, 8), line(p, 12, 3, 12, 8))),
    'zoomin': ((10, 10), lambda p: (oval(p, 10, 10, 7, 7), line(p, 7, 10, 13, 10), line(p, 10, 7, 10, 13), line(p, 15, 15, 24, 24))),
    'zoomout': ((10, 10), lambda p: (oval(p, 10, 10, 7, 7), line(p, 7, 10, 13, 10), line(p, 15, 15, 24, 24))),
    'toolnodes': ((1, 1), lambda p: (arrow(p, 1, 1), rect(p, 10, 14, 14, 18))),
    'toolfills': ((3, 27), lambda p: (rect(p, 8, 6, 20, 18), line(p, 3, 27, 8, 18))),
    'toolmagic': ((2, 29), lambda p: (line(p, 2, 29, 22, 9), oval(p, 24, 7, 3, 3))),
    'toolpick': ((1, 1), lambda p: arrow(p, 1, 1)),
    'tooldraw': ((2, 29), lambda p: (line(p, 2, 29, 22, 9), line(p, 3, 29, 23, 9), line(p, 2, 29, 6, 29))),
    'ovalcross': ((15, 15), lambda p: (cross(p), oval(p, 23, 23, 4, 3))),
    'rectcross': ((15, 15), lambda p: (cross(p), rect(p, 20, 20, 27, 26))),
    'tooltext': ((15, 15), lambda p: (line(p, 15, 5, 15, 25), line(p, 12, 5, 18, 5), line(p, 12, 25, 18, 25))),
    'fill_border': ((3, 27), lambda p: (rect(p, 8, 6, 22, 20), rect(p, 10, 8, 20, 18), line(p, 3, 27, 8, 20))),
    'crosshair': ((15, 15), lambda p: cross(p)),
    'doublecross': ((15, 15), lambda p: (cross(p), line(p, 17, 4, 17, 26), line(p, 4, 17, 26, 17))),
    'point': ((15, 15), lambda p: rect(p, 14, 14, 16, 16)),
    'size_ns': ((15, 15), lambda p: (line(p, 15, 3, 15, 27), line(p, 11, 7, 15, 3), line(p, 19, 7, 15, 3),
                                      line(p, 11, 23, 15, 27), line(p, 19, 23, 15, 27))),
}
for name, (hot, draw) in cursors.items():
    cur(name, hot, draw)
