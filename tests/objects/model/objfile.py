#!/usr/bin/env python3
"""An independent reader and maker of object and lasso files (.SKT, .LSO),
written from the format's tables, for the tests.

  objfile.py parse FILE   prints one line per object: depth kind attribute-length
                          geometry; then "layers N", "embedded NAME LENGTH ..."
                          and "end"; fails on anything short, long or unknown.
  objfile.py make DIR     writes files of versions 1 to 10 with known contents
                          (old.vN.skt) for the tests and the fuzzer's seeds.
  objfile.py bad DIR      writes damaged files: read.NAME.skt must read (with
                          the repairs below), refused.NAME.skt must be refused.

What a file may hold beyond its layout, as the program reads it: a text has
at most 256 lines; a crop or drill has two members or more, a join or union
one or more; an embedded file's name (the path's last part after a leading
drive) is no device name and holds no colon. Repaired while reading: a
line's glyph count is the number of glyphs in its list, a fill kind outside
the table (0-3, 5-7) is no fill.
"""
import struct
import sys
import os


class Short(Exception):
    pass


class File:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, n):
        if n < 0 or self.at + n > len(self.data):
            raise Short("short at %d (+%d)" % (self.at, n))
        b = self.data[self.at:self.at + n]
        self.at += n
        return b

    def byte(self):
        return self.take(1)[0]

    def word(self):
        return struct.unpack("<i", self.take(4))[0]


FILL_KINDS = (0, 1, 2, 3, 5, 6, 7)
MAX_LINES = 256
DEVICES = {"AUX", "CON", "CONIN$", "CONOUT$", "NUL", "PRN"} | \
    {p + d for p in ("COM", "LPT") for d in "123456789\xb9\xb2\xb3"}


def embedded_name(path):
    """The name an embedded file is extracted under, or None when refused."""
    if len(path) >= 2 and path[1] == ":" and path[0].isascii() and path[0].isalpha():
        path = path[2:]
    name = path.replace("/", "\\").split("\\")[-1]
    if name in ("", ".", "..") or ":" in name:
        return None
    if name.split(".")[0].rstrip(" ").upper() in DEVICES:
        return None
    return name


def colour_size(version, short):
    return 13 if version >= 6 else 4


def attributes(f, v):
    start = f.at
    f.take(4)                      # four flag bytes
    f.take(20)                     # edge opacity, nib shape, width, height, angle
    f.take(colour_size(v, True))   # edge colour
    opacity, kind, angle, cx, cy, first, count = (f.word() for _ in range(7))
    if kind in (5, 7):
        f.take((20 if v >= 9 else 256) * colour_size(v, True))
    f.take(8 * (8 + colour_size(v, False)))
    if kind == 6:
        f.take(260 if v >= 5 else 144)
        if v >= 8:
            f.take(8)
        if v >= 3:
            f.take(4)
    if v >= 7:
        f.take(8 + 1 + 12 + 2 + 16 + 13 + 13)
    return f.at - start, kind if kind in FILL_KINDS else 0


def obj_list(f, v, depth, out):
    while True:
        entry = f.word()
        if entry == 0:
            return
        if entry != 1:
            raise Short("entry word %d" % entry)
        obj(f, v, depth, out)


def obj(f, v, depth, out):
    kind = f.byte()
    if kind > 7:
        raise Short("kind %d" % kind)
    if v >= 4:
        f.word()
    f.byte()
    f.take(32)
    if v >= 2:
        f.take(16)
    if v >= 7:
        f.word()
    alen, fill = attributes(f, v)
    f.take(40)
    line = [depth, kind, alen, fill]
    out.append(line)
    if kind in (0, 1):
        f.take(16)
    elif kind in (2, 3):
        n = f.word()
        if n < 2:
            raise Short("path of %d nodes" % n)
        f.take(28 * n)
        line.append(n)
    elif kind == 4:
        lines = f.word()
        f.word()
        if v >= 2:
            f.take(4 + 8 + 20 + 4 + 144 + 8 + 16)
        if v >= 5 and f.word():
            f.take(28)
        if lines > MAX_LINES:
            raise Short("text of %d lines" % lines)
        line.append(lines)
        for _ in range(lines):
            f.take(12)
            obj_list(f, v, depth + 1, out)
    else:
        first = len(out)
        obj_list(f, v, depth + 1, out)
        members = sum(1 for o in out[first:] if o[0] == depth + 1)
        if members < {5: 1, 6: 0, 7: 2}[kind]:
            raise Short("kind %d of %d members" % (kind, members))


def parse(data):
    f = File(data)
    if f.take(2) != b"zo":
        raise Short("magic")
    kind = chr(f.byte())
    v = f.byte()
    if kind not in "ob" or not 1 <= v <= 10:
        raise Short("kind or version")
    lines = []
    if v == 10:
        w, h = f.word(), f.word()
        f.take(13)
        lines.append("canvas %d %d" % (w, h))
    if kind == "b":
        n = f.word()
        names = []
        for _ in range(n):
            path = f.take(260).split(b"\0")[0].decode("latin-1")
            length = f.word()
            if embedded_name(path) is None:
                raise Short("embedded name %r" % path)
            f.take(length)
            names.append("%s %d" % (path, length))
        lines.append("embedded " + " ".join(names))
    if v >= 7:
        n = f.word()
        f.take(260 * n)
        lines.append("layers %d" % n)
    objs = []
    obj_list(f, v, 0, objs)
    if f.at != len(data):
        raise Short("%d bytes after the end" % (len(data) - f.at))
    lines += [" ".join(str(x) for x in o) for o in objs]
    lines.append("end")
    return lines


# ---- making old files ------------------------------------------------------------

def w(*values):
    return b"".join(struct.pack("<i", x) for x in values)


def old_colour(v, r, g, b, bgr):
    if v >= 6:
        return bytes([r, g, b, 7, 0, 0, 0, 0, 7, 0, 0, 0, 7])
    return bytes([b, g, r, 9]) if bgr else bytes([r, g, b, 9])


def make_attr(v, fill_kind, ramp_first=0, ramp_count=0, centre=(0, 0), path=b"", shadow=None):
    a = bytes([1, 0, 0, 0]) + w(200, 2, 30, 40, 15)
    a += old_colour(v, 10, 20, 30, True)
    a += w(180, fill_kind, 450, centre[0], centre[1], ramp_first, ramp_count)
    if fill_kind in (5, 7):
        n = 20 if v >= 9 else 256
        a += b"".join(old_colour(v, i, 255 - i, i // 2, True) for i in range(n))
    for p in range(8):
        a += w(p * 10, -p) + old_colour(v, 100 + p, 50 + p, 5 * p, False)
    if fill_kind == 6:
        size = 260 if v >= 5 else 144
        a += path.ljust(size, b"\0")
        if v >= 8:
            a += w(17, 23)
        if v >= 3:
            a += w(0x21)
    if v >= 7:
        s = shadow or (1, 0, 44, 900, 12, 99)
        a += w(6, 8) + bytes([3]) + w(4, 5, 6) + bytes([s[0], s[1]]) + w(*s[2:])
        a += old_colour(13, 1, 2, 3, False) + old_colour(13, 4, 5, 6, False)
    return a


def make_object(v, kind, attr, geometry, sub=0, glyph=65):
    o = bytes([kind])
    if v >= 4:
        o += w(sub)
    o += bytes([glyph]) + w(1, 2, 3, 4, 5, 6, 7, 8)
    if v >= 2:
        o += w(-1, -2, 3, 4)
    if v >= 7:
        o += w(0)
    return o + attr + w(10, 20, 0, 100, 100, 200, 300, 900, 7, 8) + geometry


def make_text_record(v, lines, counts=None):
    t = w(len(lines), 0)
    if v >= 2:
        t += b"Aria" + w(0, 0) + w(24, 100, 28105, 5, -3) + w(0)
        t += b"Glyph Face".ljust(144, b"\0") + w(11, 12) + w(-50, -60, 70, 80)
    if v >= 5:
        t += w(1) + w(-120, 0, 0, 0, 700) + bytes([1, 0, 0, 0, 3, 2, 1]) + bytes([34])
    for i, (baseline, glyphs) in enumerate(lines):
        t += w(0, baseline, len(glyphs) if counts is None else counts[i])
        for g in glyphs:
            t += w(1) + g
        t += w(0)
    return t


def make_old(v):
    rect = make_object(v, 0, make_attr(v, 1), w(-10000, -10000, 10000, 10000))
    ramp = make_object(v, 1, make_attr(v, 7 if v % 2 else 5, ramp_first=3, ramp_count=25, centre=(58, -116)),
                       w(-10000, -10000, 10000, 10000))
    nodes = w(1, 2, 3, 4, 5, 6, 0, 100, 200, 300, 400, 500, 600, 16)
    path = make_object(v, 2, make_attr(v, 6, path=b"c:\\fills\\wood.tga"), w(2) + nodes)
    glyph = make_object(v, 2, make_attr(v, 1), w(2) + nodes, glyph=ord("x"))
    text = make_object(v, 4, make_attr(v, 1), make_text_record(v, [(100, [glyph]), (200, [])]))
    group = make_object(v, 6, make_attr(v, 0), w(1) + rect + w(1) + path + w(0), sub=0)
    header = b"zo" + b"o" + bytes([v])
    if v >= 10:
        header += w(320, 200) + old_colour(10, 255, 255, 255, False)
    if v >= 7:
        header += w(1) + w(7) + b"Old".ljust(256, b"\0")
    body = w(1) + rect + w(1) + ramp + w(1) + text + w(1) + group + w(0)
    return header + body


def make_file(v, objects, embedded=None):
    """A whole file of version v: the objects (records) at the top level."""
    header = b"zo" + (b"o" if embedded is None else b"b") + bytes([v])
    if v >= 10:
        header += w(320, 200) + old_colour(10, 255, 255, 255, False)
    if embedded is not None:
        header += w(len(embedded))
        for name, data in embedded:
            header += name.ljust(260, b"\0") + w(len(data)) + data
    if v >= 7:
        header += w(1) + w(7) + b"Old".ljust(256, b"\0")
    return header + b"".join(w(1) + o for o in objects) + w(0)


def make_bad():
    """(name, bytes) of files that hold what the layout allows and the
    program must not take as it stands."""
    v = 10
    square = w(-10000, -10000, 10000, 10000)
    rect = make_object(v, 0, make_attr(v, 1), square)
    nodes = w(2) + w(1, 2, 3, 4, 5, 6, 0, 100, 200, 300, 400, 500, 600, 16)
    glyph = make_object(v, 2, make_attr(v, 1), nodes, glyph=ord("g"))
    files = []

    def text(counts, glyphs=2, lines=1):
        rows = [(100 * (i + 1), [glyph] * glyphs) for i in range(lines)]
        return make_object(v, 4, make_attr(v, 1), make_text_record(v, rows, counts))

    for name, count in (("more", 5), ("fewer", 1), ("zero", 0), ("minus", -1), ("max", 0x7FFFFFFF)):
        files.append(("read.glyphs-%s" % name, make_file(v, [text([count])])))
    files.append(("read.lines-256", make_file(v, [text(None, glyphs=0, lines=MAX_LINES)])))
    files.append(("refused.lines-257", make_file(v, [text(None, glyphs=0, lines=MAX_LINES + 1)])))

    def compound(kind, sub, members):
        return make_object(v, kind, make_attr(v, 1), b"".join(w(1) + m for m in members) + w(0), sub=sub)

    files.append(("refused.crop-one", make_file(v, [compound(7, 0, [rect])])))
    files.append(("refused.drill-none", make_file(v, [compound(7, 2, [])])))
    files.append(("refused.drill-one-nested", make_file(v, [compound(6, 0, [rect, compound(7, 2, [rect])])])))
    files.append(("read.crop-two", make_file(v, [compound(7, 0, [rect, rect])])))
    files.append(("refused.join-empty", make_file(v, [compound(5, 0, [])])))
    files.append(("refused.union-empty", make_file(v, [compound(5, 1, [])])))
    files.append(("read.join-one", make_file(v, [compound(5, 0, [rect])])))
    files.append(("read.group-empty", make_file(v, [compound(6, 0, [])])))
    for kind in (4, -1, 99, 8):
        for version in (10, 5):
            obj = make_object(version, 0, make_attr(version, kind), square)
            files.append(("read.fill-%d-v%d" % (kind, version), make_file(version, [obj])))
    for stored in (b"AUX", b"nul", b"c:\\fills\\Con.tga", b"com1.bmp", b"LPT9", b"prn.txt. . ", b"NUL.",
                   b"aux .tga", b"d:/x/conout$", b"com\xb9", b"wood.tga:stream", b"c:\\fills\\wood.tga:x:$DATA",
                   b"c:wood.tga:s"):
        label = stored.decode("latin-1").replace("\\", "_").replace("/", "_").replace(":", "#")
        label = "".join(c if c.isascii() and c.isprintable() and c not in "$ " else "_" for c in label)
        files.append(("refused.embedded-%s" % label, make_file(v, [rect], [(stored, b"Q")])))
    for stored in (b"c:wood.tga", b"c:\\fills\\console.tga", b"COM10", b"lpt0.bmp", b"\\\\srv\\share\\nul0"):
        label = stored.decode("latin-1").replace("\\", "_").replace(":", "#")
        files.append(("read.embedded-%s" % label, make_file(v, [rect], [(stored, b"Q")])))
    return files


def make(folder):
    os.makedirs(folder, exist_ok=True)
    for v in range(1, 11):
        with open(os.path.join(folder, "old.v%d.skt" % v), "wb") as out:
            out.write(make_old(v))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "parse":
        try:
            print("\n".join(parse(open(sys.argv[2], "rb").read())))
        except Short as e:
            print("invalid: %s" % e)
            sys.exit(1)
    elif len(sys.argv) == 3 and sys.argv[1] == "make":
        make(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "bad":
        os.makedirs(sys.argv[2], exist_ok=True)
        for name, data in make_bad():
            with open(os.path.join(sys.argv[2], name + ".skt"), "wb") as out:
                out.write(data)
    else:
        print(__doc__)
        sys.exit(2)


if __name__ == "__main__":
    main()
