#!/usr/bin/env python3
"""Draws the pictures of the toolbar's buttons (BMP_TLBAR_*) as 16-colour
Windows bitmaps, and writes src/resources/toolbar.rc, which names them (with the queue
file names of the macro buttons and the tips of the default layout).

Every picture is 19 x 19 pixels: a rounded tile in the colour of the
button's family (file, edit, view, effects, image, arrange, window and
bars, tools, macros), with the button's short label in a 3 x 5 pixel font,
one or two lines, in the family's ink. Light grey (192) is the background:
the bitmap buttons load their pictures with the 3-D system colours mapped,
so it becomes the button face.

Run from the repository root: python3 tools/make-toolbar-bitmaps.py
The output is committed; run it again after changing the table below.
"""
import os
import struct

# (index, resource suffix, label lines, family)
BUTTONS = [
    (1, "NEWFILE", "NEW", "file"), (2, "OPENFILE", "OPEN", "file"),
    (3, "CLOSEFILE", "CLOS", "file"), (4, "SAVE", "SAVE", "file"),
    (5, "SAVEAS", "SAVE AS", "file"), (6, "SAVEOBJ", "SAVE OBJ", "file"),
    (7, "SAVEOBJAS", "OBJ AS", "file"), (8, "SAVESELECTEDAS", "SEL AS", "file"),
    (9, "MERGEOBJECTS", "MRG OBJ", "file"), (10, "ALPHASAVE", "MSK SAVE", "file"),
    (11, "ALPHALOAD", "MSK LOAD", "file"), (12, "ALPHAMERGE", "MSK +", "file"),
    (13, "ALPHASUBTRACT", "MSK -", "file"), (14, "ALPHAINTERSECT", "MSK X", "file"),
    (15, "CLIPBDLOAD", "CLP LOAD", "edit"), (16, "CLIPBDSAVE", "CLP SAVE", "edit"),
    (17, "CLIPBDCLEAR", "CLP CLR", "edit"), (18, "CLIPBDCOPYSYS", "CLP SYS", "edit"),
    (19, "CLIPBDSYSCOPY", "SYS CLP", "edit"), (20, "ACQUIRE", "ACQ", "file"),
    (21, "EXPORTFILE", "EXP", "file"), (22, "IMPORT_AI", "AI", "file"),
    (23, "PAGESETUP", "PAGE SET", "file"), (24, "PRINT", "PRNT", "file"),
    (25, "PRINTERSETUP", "PRN SET", "file"), (26, "PREFERENCES", "PREF", "prefs"),
    (27, "DISPLAY", "DISP", "prefs"), (28, "SYSTEM", "SYS", "prefs"),
    (29, "VMM", "VMM", "prefs"), (30, "PLUGINS", "PLUG", "prefs"),
    (31, "OBJECTS", "OBJ", "prefs"), (32, "COLOR", "COL", "prefs"),
    (33, "CUSTTOOLBAR", "TBAR", "prefs"), (34, "CALIBRATION", "CAL", "prefs"),
    (35, "WARNINGS", "WARN", "prefs"), (36, "EXIT", "EXIT", "file"),
    (37, "UNDO", "UNDO", "edit"), (38, "REDO", "REDO", "edit"),
    (39, "UNDOSUSPEND", "UNDO OFF", "edit"), (40, "UNDOFLUSH", "UNDO CLR", "edit"),
    (41, "CUT", "CUT", "edit"), (42, "COPY", "COPY", "edit"),
    (43, "COPYSYSTEM", "COPY SYS", "edit"), (44, "PASTE", "PAST", "edit"),
    (45, "PASTE_SYSTEM", "PAST SYS", "edit"), (46, "PASTE_FILE", "PAST FILE", "edit"),
    (47, "DUPE", "DUPE", "edit"), (48, "CLEAR", "CLR", "edit"),
    (49, "CROP", "CROP", "edit"), (50, "ALL", "ALL", "edit"),
    (51, "DESELECT", "NONE", "edit"), (52, "NEXT", "NEXT", "edit"),
    (53, "PREV", "PREV", "edit"), (54, "TEXT", "TEXT", "edit"),
    (55, "QUEUE_EDIT", "Q EDIT", "macro"), (56, "QUEUE_RECORD", "Q REC", "macro"),
    (57, "QUEUE_PLAY", "Q PLAY", "macro"), (58, "APPLYTOOL", "APLY TOOL", "edit"),
    (59, "APPLYFULL", "APLY FULL", "edit"), (60, "PREVIEW", "PREV IEW", "edit"),
    (61, "FINAL", "FINL", "edit"), (62, "APPLYCANCEL", "ESC", "edit"),
    (63, "PAGE", "PAGE", "view"), (64, "1TO1", "1:1", "view"),
    (65, "ZOOMIN", "ZOOM +", "view"), (66, "ZOOMOUT", "ZOOM -", "view"),
    (67, "FULL", "FULL", "view"), (68, "GRID", "GRID", "view"),
    (69, "RULERS", "RULR", "view"), (70, "GLOW", "GLOW", "effect"),
    (71, "EMBOSS", "EMBS", "effect"), (72, "SHADOW", "SHAD", "effect"),
    (73, "FILTER_BLUR", "BLUR", "effect"), (74, "FILTER_SHARPEN", "SHRP", "effect"),
    (75, "FILTER_UNSHARP", "UNSH", "effect"), (76, "FILTER_EXPLODE", "EXPL", "effect"),
    (77, "FILTER_SMEAR", "SMER", "effect"), (78, "FILTER_EDGES", "EDGE", "effect"),
    (79, "FILTER_OIL", "OIL", "effect"), (80, "FILTER_RELIEF", "RLF", "effect"),
    (81, "FILTER_CUSTOM", "CUST", "effect"), (82, "IMAGECONTROL", "CTRL", "effect"),
    (83, "REMAP", "RMAP", "effect"), (84, "HICON", "HCON", "effect"),
    (85, "POSTERIZE", "POST", "effect"), (86, "MONOCHROME", "MONO", "effect"),
    (87, "IMAGE_MASK", "MASK", "image"), (88, "IMAGE_PLANE", "PLN", "image"),
    (89, "IMAGE_SCALE", "SIZE", "image"), (90, "IMAGE_WARP", "WARP", "image"),
    (91, "IMAGE_SHADE", "SHDE", "image"), (92, "ARRNG_TOFRONT", "TO FRNT", "arrange"),
    (93, "ARRNG_TOBACK", "TO BACK", "arrange"), (94, "ARRNG_PULL", "PULL", "arrange"),
    (95, "ARRNG_PUSH", "PUSH", "arrange"), (96, "ARRNG_GROUP", "GRP", "arrange"),
    (97, "ARRNG_UNGROUP", "UN GRP", "arrange"), (98, "ARRNG_JOIN", "JOIN", "arrange"),
    (99, "ARRNG_OVERLAP", "UNIO", "arrange"), (100, "ARRNG_BREAK", "BRK", "arrange"),
    (101, "LINK", "LINK", "window"), (102, "UNLINK", "UN LINK", "window"),
    (103, "CASCADE", "CASC", "window"), (104, "TILE", "TILE", "window"),
    (105, "ARRANGE", "ICON", "window"), (106, "RESTORE", "REST", "window"),
    (107, "REFRESH", "RFSH", "window"), (108, "CLOSEALL", "CLOS ALL", "window"),
    (109, "SHOWBRUSHES", "BRSH", "bars"), (110, "SHOWCOLORPALETTE", "CBAR", "bars"),
    (111, "SHOWDENSITOMETER", "DENS", "bars"), (112, "SHOWLASSSOEDIT", "LSSO", "bars"),
    (113, "SHOWSTATUSBAR", "STAT", "bars"), (114, "SHOWTASKMAN", "TASK", "bars"),
    (115, "SHOWTOOLBAR", "TBAR", "bars"), (116, "SHOWTOOLBOX", "TBOX", "bars"),
    (117, "SHOWIMAGEINFO", "INFO", "bars"), (118, "HELPINDEX", "HELP", "bars"),
    (119, "BRTB_OPTIONS", "BR OPT", "tools"), (120, "BRTB_LOAD", "BR LOAD", "tools"),
    (121, "BRTB_APPEND", "BR +", "tools"), (122, "BRTB_SAVE", "BR SAVE", "tools"),
    (123, "BRTB_NEW", "BR NEW", "tools"), (124, "LASSO_OPTIONS", "LS OPT", "tools"),
    (125, "LASSO_LOAD", "LS LOAD", "tools"), (126, "LASSO_MERGE", "LS +", "tools"),
    (127, "LASSO_SAVE", "LS SAVE", "tools"), (128, "LASSO_SAVESEL", "LS SEL", "tools"),
    (129, "DENSI_OPTIONS", "DN OPT", "tools"),
    (150, "NEWOBJS", "NEW OBJ", "file"), (151, "OPENOBJS", "OPEN OBJ", "file"),
    (152, "CMYKCALIB", "CMYK CAL", "prefs"),
    (168, "MASK_INVERT", "MSK INV", "image"), (169, "MASK_WIPE", "MSK WIPE", "image"),
    (170, "MASK_ERASE", "MSK ERAS", "image"), (171, "VIEW_LAYOUT", "LINE", "view"),
    (172, "ARRNG_CROP", "CROP", "arrange"), (173, "ARRNG_UNCROP", "UN CROP", "arrange"),
    (174, "QUEUE_RESUME", "Q RES", "macro"), (175, "QUEUE_CANCEL", "Q CAN", "macro"),
    (176, "WINDOW_NEXT", "WIN +", "window"), (177, "WINDOW_PREV", "WIN -", "window"),
    (178, "APPLY_UNDO", "UNDO APLY", "edit"), (179, "APPLY_UNDOFULL", "UNDO FULL", "edit"),
    (180, "OBJSHADOW", "OBJ SHAD", "arrange"), (181, "ARRNG_DRILL", "DRIL", "arrange"),
]
for k in range(20):
    BUTTONS.append((130 + k, "MACRO_%02d" % (k + 1), "M %d" % (k + 1), "macro"))
for k in range(15):
    BUTTONS.append((153 + k, "MACRO_%02d" % (21 + k), "M %d" % (21 + k), "macro"))

TIPS = [
    (6000, "New Edit Window"), (6001, "Open an Image File"), (6005, "Save"),
    (6010, "Print"), (6100, "Undo"), (6101, "Redo"), (6102, "Cut"), (6103, "Copy"),
    (6104, "Paste"), (6109, "Apply Tool"), (6110, "Apply to the Full Image"),
    (6200, "Page View"), (6201, "View 1:1"),
]

# The 16 colours of the pictures (blue, green, red order in the file).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]  # as (red, green, blue)
BLACK, DKRED, DKGREEN, OLIVE, NAVY, PURPLE, TEAL, FACE, GREY, RED, GREEN, YELLOW, BLUE, \
    MAGENTA, CYAN, WHITE = range(16)

# family: (tile, edge, ink)
FAMILIES = {
    "file":    (WHITE, NAVY, NAVY),
    "edit":    (WHITE, DKGREEN, DKGREEN),
    "view":    (CYAN, TEAL, BLACK),
    "effect":  (YELLOW, OLIVE, BLACK),
    "image":   (WHITE, PURPLE, PURPLE),
    "arrange": (WHITE, DKRED, DKRED),
    "window":  (WHITE, TEAL, TEAL),
    "bars":    (WHITE, GREY, BLACK),
    "tools":   (WHITE, OLIVE, OLIVE),
    "prefs":   (WHITE, GREY, NAVY),
    "macro":   (NAVY, BLACK, WHITE),
}

FONT = {  # 3 x 5, rows top first
    "A": "010101111101101", "B": "110101110101110", "C": "011100100100011",
    "D": "110101101101110", "E": "111100110100111", "F": "111100110100100",
    "G": "011100101101011", "H": "101101111101101", "I": "111010010010111",
    "J": "001001001101010", "K": "101101110101101", "L": "100100100100111",
    "M": "101111111101101", "N": "110101101101101", "O": "010101101101010",
    "P": "110101110100100", "Q": "010101101110011", "R": "110101110101101",
    "S": "011100010001110", "T": "111010010010010", "U": "101101101101111",
    "V": "101101101101010", "W": "101101111111101", "X": "101101010101101",
    "Y": "101101010010010", "Z": "111001010100111",
    "0": "111101101101111", "1": "010110010010111", "2": "110001010100111",
    "3": "110001010001110", "4": "101101111001001", "5": "111100110001110",
    "6": "011100111101111", "7": "111001010010010", "8": "111101111101111",
    "9": "111101111001110", ":": "000010000010000", "+": "000010111010000",
    "-": "000000111000000",
}

SIZE = 19   # the 24 x 24 buttons draw a 2-pixel edge around it


def draw(label, family):
    tile, edge, ink = FAMILIES[family]
    px = [[FACE] * SIZE for _ in range(SIZE)]
    # Rounded tile over the whole picture, corners cut.
    for y in range(SIZE):
        for x in range(SIZE):
            corner = (x in (0, SIZE - 1)) and (y in (0, SIZE - 1))
            if corner:
                continue
            border = x in (0, SIZE - 1) or y in (0, SIZE - 1)
            px[y][x] = edge if border else tile
    lines = label.split()
    if len(lines) > 2:
        lines = [lines[0], "".join(lines[1:])]
    for line in lines:
        if len(line) > 4:
            raise SystemExit("label line too long: %r" % label)
    top = (SIZE - (len(lines) * 6 - 1)) // 2
    for i, line in enumerate(lines):
        width = len(line) * 4 - 1
        left = (SIZE - width) // 2
        for j, ch in enumerate(line):
            bits = FONT[ch]
            for r in range(5):
                for c in range(3):
                    if bits[r * 3 + c] == "1":
                        px[top + i * 6 + r][left + j * 4 + c] = ink
    return px


def write_bmp(path, px):
    h = len(px)
    w = len(px[0])
    stride = ((w * 4 + 31) // 32) * 4
    rows = b""
    for y in range(h - 1, -1, -1):   # bottom row first
        row = bytearray(stride)
        for x in range(w):
            v = px[y][x]
            if x % 2 == 0:
                row[x // 2] |= v << 4
            else:
                row[x // 2] |= v
        rows += bytes(row)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    offset = 14 + 40 + len(table)
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 4, 0, len(rows), 2835, 2835, 16, 16)
    filehdr = b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(filehdr + header + table + rows)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    out = os.path.join(root, "src", "resources", "toolbar")
    os.makedirs(out, exist_ok=True)
    rc = ["// toolbar.rc - pictures of the toolbar's buttons (19 x 19, 16 colours), drawn by",
          "// tools/make-toolbar-bitmaps.py; do not edit by hand.", ""]
    for index, name, label, family in sorted(BUTTONS):
        file = name.lower() + ".bmp"
        write_bmp(os.path.join(out, file), draw(label, family))
        rc.append('BMP_TLBAR_%-18s BITMAP "toolbar/%s"' % (name, file))
    # The queue file of each macro button (its picture is the queue's name
    # with the extension BMP), and the hover tips of the default layout.
    rc += ["", "STRINGTABLE", "BEGIN"]
    for k in range(35):
        rc.append('    %d, "MACRO_%s.QUE"' % (4001 + k, "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[k]))
    for cmd, text in TIPS:
        rc.append('    %d, "%s"' % (cmd, text))
    rc.append("END")
    with open(os.path.join(root, "src", "resources", "toolbar.rc"), "w") as f:
        f.write("\n".join(rc) + "\n")


if __name__ == "__main__":
    main()
