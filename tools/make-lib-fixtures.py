#!/usr/bin/python3
# Writes the small files that the image-format library's tests read, with
# outside writers (PIL, ImageMagick): PCX of 1, 8 and 24 bits, a run-length
# BMP, a three-page GIF and a three-page TIFF. Pixels follow the formulas of
# tools/make-codec-fixtures.py (page k shifts them), which the tests compute
# again.
#   /usr/bin/python3 tools/make-lib-fixtures.py   (writes tests/data/libfiles/)
import os, subprocess, tempfile
from PIL import Image

W, H = 13, 7
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'data', 'libfiles')
MAGICK = '/usr/bin/convert-im6.q16'

def rgb(x, y, k=0): return (((x // 3) * 50 + k * 60) % 256, (y * 40 + k * 20) % 256, ((x + y) // 2 * 30) % 256)
def index(x, y, k=0): return (x // 2 + y + k * 5) % 16
def palette(i):   return (i * 16, 255 - i * 16, (i * 7 * 16) % 256)
def bit(x, y):    return ((x // 2) + y) % 2

def rgb_image(k=0):
    return Image.frombytes('RGB', (W, H), bytes(v for y in range(H) for x in range(W) for v in rgb(x, y, k)))

def p_image(k=0):
    im = Image.frombytes('P', (W, H), bytes(index(x, y, k) for y in range(H) for x in range(W)))
    im.putpalette([c for i in range(256) for c in palette(i % 16)])
    return im

def bw_image():
    im = Image.new('1', (W, H))
    im.putdata([255 if bit(x, y) else 0 for y in range(H) for x in range(W)])
    return im

def main():
    os.makedirs(OUT, exist_ok=True)
    out = lambda n: os.path.join(OUT, n)
    bw_image().save(out('pil-bw1.pcx'), dpi=(150, 150))
    p_image().save(out('pil-mapped8.pcx'), dpi=(150, 150))
    rgb_image().save(out('pil-rgb24.pcx'), dpi=(150, 150))
    frames = [p_image(k) for k in range(3)]
    frames[0].save(out('pil-mapped8-pages3.gif'), save_all=True, append_images=frames[1:], optimize=False)
    with tempfile.TemporaryDirectory() as tmp:
        pages = []
        for k in range(3):
            p = os.path.join(tmp, f'p{k}.png')
            rgb_image(k).save(p)
            pages.append(p)
        subprocess.run([MAGICK] + pages + ['-density', '200', '-units', 'PixelsPerInch', '-compress', 'none',
                        out('magick-rgb24-pages3.tif')], check=True)
        src = os.path.join(tmp, 'pal.png')
        p_image().save(src)
        subprocess.run([MAGICK, src, '-type', 'Palette', '-density', '96', '-units', 'PixelsPerInch',
                        '-compress', 'RLE', 'BMP3:' + out('magick-mapped8-rle.bmp')], check=True)

if __name__ == '__main__':
    main()
