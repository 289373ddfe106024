#!/usr/bin/env python3
"""Writes the Illustrator import fixtures into tests/data/ai/.

Each fixture is a small .AI text made only of the 24 path and colour
operators the import reads (m M l L c C f F s S k K w W b B U u g G y Y v V),
comments and unknown words. Both the native tests and the Ghostscript judge
read these files.
    tools/make-ai-fixtures.py [output folder]
"""
import math
import os
import sys

HEADER = "%!PS-Adobe-3.0\n%%Creator: fixture script\n"

FIXTURES = {
    # comments and unknown operators only: nothing is imported
    "comments": HEADER + "%%BoundingBox: 0 0 100 100\n%%EndComments\n",
    "unknown": HEADER + "1 2 3 Xa\n0 0 0 1 Xk\n/Name Ln\nq Q\n",
    # a move and one line: a fill needs three nodes, a stroke two
    "twonodes-fill": HEADER + "10 20 m\n30 40 l\nf\n",
    "twonodes-stroke": HEADER + "10 20 m\n30 40 l\ns\n",
    # a grey filled triangle, a CMYK stroked open path with a width
    "triangle-grey": HEADER + "0.25 g\n100 100 m\n400 100 l\n250 400 L\nf\n",
    "open-cmyk": HEADER + "0 0 0 1 K\n4 w\n100 100 m\n200 300 l\n300 100 l\nS\n",
    # fill and stroke, closed: both colours and the nib
    "fillstroke": HEADER + "0.5 g\n0 G\n2 w\n100 100 m\n300 100 l\n300 300 l\n100 300 l\nb\n",
    # the three curve forms
    "curves": HEADER + "0.2 g\n100 100 m\n150 50 250 50 300 100 c\n350 150 300 250 v\n150 300 100 200 y\nf\n",
    # two filled paths between u and U: one joined object (even-odd hole)
    "compound": HEADER + "0.3 g\nu\n100 100 m\n500 100 l\n500 500 l\n100 500 l\nf\n"
                         "200 200 m\n400 200 l\n400 400 l\n200 400 l\nf\nU\n",
    # a grey change between them hands the paths on separately
    "compound-broken": HEADER + "0.3 g\nu\n100 100 m\n300 100 l\n300 300 l\nf\n"
                                "0.6 g\n400 100 m\n600 100 l\n600 300 l\nf\nU\n",
    # far from the origin on both axes: still centred on the image
    "far": HEADER + "0.4 g\n5000 6000 m\n5300 6000 l\n5300 6200 l\n5000 6200 l\nf\n",
    "negative": HEADER + "0.4 g\n-3000 -2000 m\n-2700 -2000 l\n-2850 -1800 l\nf\n",
    # eight operands and an operator: the 8th token is taken as the operator
    "too-many": HEADER + "0 0 m\n1 2 3 4 5 6 7 8 c\n",
}


def long_path(count):
    # a convex polygon of count corners on a circle: the corners after
    # the 1,023rd are dropped, which cuts a chord off the circle
    lines = [HEADER, "0.5 g\n", "200 0 m\n"]
    for i in range(1, count):
        a = 2 * math.pi * i / count
        lines.append("%.3f %.3f l\n" % (200 * math.cos(a), 200 * math.sin(a)))
    lines.append("f\n")
    return "".join(lines)


FIXTURES["nodes-1100"] = long_path(1100)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "tests", "data", "ai")
    os.makedirs(out, exist_ok=True)
    for name, text in sorted(FIXTURES.items()):
        with open(os.path.join(out, name + ".ai"), "w", newline="\n") as f:
            f.write(text)


if __name__ == "__main__":
    main()
