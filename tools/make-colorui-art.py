#!/usr/bin/env python3
"""Writes the colour UI's bitmaps and cursors (src/resources/colorui/) from
the character pictures below: '#' black, '.' white, ' ' the button face
(bitmaps) or transparent (cursors), 'o' the hot spot of a cursor (black)."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "resources", "colorui")

EYEDROPPER = [
    "            ##  ",
    "           ####  ",
    "          ######",
    "        ########",
    "         ###### ",
    "        #.####  ",
    "       #...#    ",
    "      #...#     ",
    "     #...#      ",
    "    #...#       ",
    "   #...#        ",
    "  #...#         ",
    " #...#          ",
    " #..#           ",
    "#.##            ",
    "##              ",
]
LEFT_ARROW = [
    "                ",
    "                ",
    "                ",
    "         #      ",
    "        ##      ",
    "       ###      ",
    "      ####      ",
    "     #####      ",
    "     #####      ",
    "      ####      ",
    "       ###      ",
    "        ##      ",
    "         #      ",
    "                ",
    "                ",
    "                ",
]
RIGHT_ARROW = [row[::-1] for row in LEFT_ARROW]
DROP_COLOR = [
    "o               ",
    "##              ",
    "#.#             ",
    "#..#            ",
    "#...#           ",
    "#....#          ",
    "#.....#         ",
    "#......#        ",
    "#.......#       ",
    "#....#####      ",
    "#.#..#          ",
    "## #..#  ###### ",
    "#  #..#  #....# ",
    "    #..# #....# ",
    "    #### #....# ",
    "         ###### ",
]

FACE = (192, 192, 192)


def rows16(picture):
    return [(row + " " * 16)[:16] for row in picture]


def bitmap(picture, path):
    rows = rows16(picture)
    w = h = 16
    stride = w * 3
    pixels = bytearray()
    for row in reversed(rows):                       # bottom row first
        for ch in row:
            r, g, b = (0, 0, 0) if ch in "#o" else (255, 255, 255) if ch == "." else FACE
            pixels += bytes((b, g, r))
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def cursor(picture, path):
    rows = rows16(picture)
    size = 32
    hot = next((x, y) for y, row in enumerate(rows) for x, ch in enumerate(row) if ch == "o")
    xor = bytearray()
    mask = bytearray()
    for y in reversed(range(size)):
        xbits = mbits = 0
        for x in range(size):
            ch = rows[y][x] if y < 16 and x < 16 else " "
            white = ch == "."
            clear = ch == " "
            xbits = xbits << 1 | (1 if white else 0)
            mbits = mbits << 1 | (1 if clear else 0)
        xor += struct.pack(">I", xbits)
        mask += struct.pack(">I", mbits)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 1, 0, len(xor) + len(mask), 0, 0, 2, 0)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    image = info + palette + bytes(xor) + bytes(mask)
    head = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, hot[0], hot[1], len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(head + entry + image)


def main():
    os.makedirs(HERE, exist_ok=True)
    bitmap(EYEDROPPER, os.path.join(HERE, "eyedropper.bmp"))
    bitmap(LEFT_ARROW, os.path.join(HERE, "leftarrow.bmp"))
    bitmap(RIGHT_ARROW, os.path.join(HERE, "rightarrow.bmp"))
    dropper = [row.replace("#", "#") for row in EYEDROPPER]
    dropper[15] = "o#" + dropper[15][2:]
    cursor(dropper, os.path.join(HERE, "eyedropper.cur"))
    cursor(DROP_COLOR, os.path.join(HERE, "dropcolor.cur"))


if __name__ == "__main__":
    main()
