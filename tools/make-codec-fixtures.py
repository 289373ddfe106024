#!/usr/bin/python3
# Writes the small TGA and TIFF files the codec tests read, with outside
# writers (PIL, ImageMagick, libtiff's tiffcp) and a few by hand for kinds
# those writers do not make. Pixels follow the formulas below, which the
# tests compute again, so no reference dumps are needed.
#   /usr/bin/python3 tools/make-codec-fixtures.py   (writes tests/data/codecs/)
import os, struct, subprocess, sys, tempfile
from PIL import Image

W, H = 13, 7
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'data', 'codecs')

def rgb(x, y):    return ((x // 3) * 50 % 256, (y * 40) % 256, ((x + y) // 2 * 30) % 256)
def alpha(x, y):  return (x * 20 + y * 10) % 256
def grey(x, y):   return ((x // 2) * 20 + y * 9) % 256
def index(x, y):  return (x // 2 + y) % 16
def palette(i):   return (i * 16, 255 - i * 16, (i * 7 * 16) % 256)
def bit(x, y):    return ((x // 2) + y) % 2
def cmyk(x, y):   return (x * 19 % 256, y * 31 % 256, (x + y) * 11 % 256, (x // 4) * 60 % 256)

def image(mode):
    if mode == 'RGB':
        data = bytes(v for y in range(H) for x in range(W) for v in rgb(x, y))
    elif mode == 'RGBA':
        data = bytes(v for y in range(H) for x in range(W) for v in rgb(x, y) + (alpha(x, y),))
    elif mode == 'L':
        data = bytes(grey(x, y) for y in range(H) for x in range(W))
    elif mode == 'P':
        data = bytes(index(x, y) for y in range(H) for x in range(W))
    elif mode == '1':
        im = Image.new('1', (W, H))
        im.putdata([255 if bit(x, y) else 0 for y in range(H) for x in range(W)])
        return im
    elif mode == 'CMYK':
        data = bytes(v for y in range(H) for x in range(W) for v in cmyk(x, y))
    im = Image.frombytes(mode, (W, H), data)
    if mode == 'P':
        im.putpalette([c for i in range(256) for c in palette(i % 16)])
    return im

def path(name): return os.path.join(OUT, name)

def run(*args): subprocess.run(args, check=True)

def tga_by_hand(name, image_type, bits, rows, descriptor=0, map_bytes=b'', map_len=0, map_bits=0):
    header = struct.pack('<BBBHHBHHHHBB', 0, 1 if map_len else 0, image_type, 0, map_len, map_bits,
                         0, 0, W, H, bits, descriptor)
    with open(path(name), 'wb') as f:
        f.write(header + map_bytes + rows)

def main():
    os.makedirs(OUT, exist_ok=True)
    # TGA through PIL: bottom-up (PIL's default) and top-down, raw and RLE.
    for mode, tag in (('RGB', 'rgb24'), ('RGBA', 'rgba32'), ('L', 'grey8'), ('P', 'mapped8')):
        im = image(mode)
        im.save(path(f'pil-{tag}-bottomup.tga'))
        im.save(path(f'pil-{tag}-rle-bottomup.tga'), compression='tga_rle')
        im.save(path(f'pil-{tag}-rle-topdown.tga'), compression='tga_rle', orientation=1)
    # TGA through ImageMagick: RLE true colour, top-down. (ImageMagick 6
    # keeps a TGA's orientation as a property: given no orientation it
    # writes top-first rows marked bottom-up, so one is set.)
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, 'src.png')
        image('RGB').save(src)
        run('/usr/bin/convert-im6.q16', src, '-orient', 'TopLeft', '-compress', 'RLE',
            path('magick-rgb24-rle-topdown.tga'))
    # 16-bit 5-5-5 and 1-bit grey by hand, bottom-up.
    rows16 = b''.join(struct.pack('<H', 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3))
                      for y in reversed(range(H)) for x in range(W) for (r, g, b) in [rgb(x, y)])
    tga_by_hand('hand-rgb16-bottomup.tga', 2, 16, rows16)
    rows1 = b''
    for y in reversed(range(H)):
        bits = [bit(x, y) for x in range(W)] + [0] * 3
        rows1 += bytes(sum(bits[i + k] << (7 - k) for k in range(8)) for i in range(0, 16, 8))
    tga_by_hand('hand-grey1-bottomup.tga', 3, 1, rows1)

    # TIFF: a plain source per kind, then tiffcp variants.
    for mode, tag in (('RGB', 'rgb24'), ('RGBA', 'rgba32'), ('L', 'grey8'), ('P', 'palette8'),
                      ('1', 'bw1'), ('CMYK', 'cmyk32')):
        src = path(f'pil-{tag}-none.tif')
        image(mode).save(src)
        if tag in ('rgb24', 'grey8'):
            run('tiffcp', '-c', 'lzw', '-r', '3', src, path(f'tiffcp-{tag}-lzw-r3.tif'))
            run('tiffcp', '-c', 'lzw:2', '-r', '2', src, path(f'tiffcp-{tag}-lzw-pred-r2.tif'))
            run('tiffcp', '-c', 'packbits', '-r', '4', src, path(f'tiffcp-{tag}-packbits-r4.tif'))
            run('tiffcp', '-B', '-r', '1', src, path(f'tiffcp-{tag}-be-none-r1.tif'))
            run('tiffcp', '-B', '-c', 'lzw:2', src, path(f'tiffcp-{tag}-be-lzw-pred.tif'))
    run('tiffcp', '-p', 'separate', '-r', '3', path('pil-rgb24-none.tif'), path('tiffcp-rgb24-planar-r3.tif'))
    run('tiffcp', '-c', 'lzw', path('pil-cmyk32-none.tif'), path('tiffcp-cmyk32-lzw.tif'))
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, 'src.png')
        image('RGB').save(src)
        run('/usr/bin/convert-im6.q16', src, '-compress', 'LZW', path('magick-rgb24-lzw.tif'))
        run('/usr/bin/convert-im6.q16', src, '-compress', 'RLE', path('magick-rgb24-packbits.tif'))
        # Two pages: each directory carries the page flag.
        image('L').save(os.path.join(tmp, 'g.png'))
        run('/usr/bin/convert-im6.q16', src, os.path.join(tmp, 'g.png'), '-compress', 'None',
            path('magick-rgb24-grey8-pages.tif'))
    # Page flags on both directories, and a first directory marked as a
    # reduced-resolution image.
    pages = path('magick-rgb24-grey8-pages.tif')
    for d in ('0', '1'):
        run('tiffset', '-d', d, '-s', '254', '2', pages)
    reduced = path('magick-reduced-rgb24-then-grey8.tif')
    with open(pages, 'rb') as f, open(reduced, 'wb') as g:
        g.write(f.read())
    run('tiffset', '-d', '0', '-s', '254', '1', reduced)
    # White-is-zero grey.
    run('tiffcp', path('pil-grey8-none.tif'), path('tiffcp-grey8-none-miniswhite.tif'))
    data = bytes(255 - grey(x, y) for y in range(H) for x in range(W))
    im = Image.frombytes('L', (W, H), data)
    im.save(path('pil-grey8-miniswhite.tif'), tiffinfo={262: 0})
    os.remove(path('tiffcp-grey8-none-miniswhite.tif'))

if __name__ == '__main__':
    main()
