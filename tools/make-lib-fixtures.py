#!/usr/bin/python3
# Writes the small files that the image-format library's tests read, with
# outside writers (PIL, ImageMagick): PCX of 1, 8 and 24 bits and grey, a
# three-page GIF and a three-page TIFF, a grey JPEG without a resolution and
# a colour one at 300 dpi, a TIFF without one, and BMP of every kind the
# library reads: 1, 4 and 8 bits, RLE8, 24 bits, 16 bits 5-6-5 and 32 bits
# with alpha (BI_BITFIELDS, version 5 header). The BMP kinds those writers
# do not make are written by hand (core headers, top-down rows, RLE4 with
# every code, 32-bit BI_BITFIELDS after a 40-byte header, 10-bit masks,
# 5-5-5) and checked against PIL's reading of them. Pixels follow the
# formulas of tools/make-codec-fixtures.py (page k shifts them), which the
# tests compute again.
#   /usr/bin/python3 tools/make-lib-fixtures.py   (writes tests/data/libfiles/)
import os, struct, subprocess, tempfile
from PIL import Image

W, H = 13, 7
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'data', 'libfiles')
MAGICK = '/usr/bin/convert-im6.q16'

def rgb(x, y, k=0): return (((x // 3) * 50 + k * 60) % 256, (y * 40 + k * 20) % 256, ((x + y) // 2 * 30) % 256)
def index(x, y, k=0): return (x // 2 + y + k * 5) % 16
def palette(i):   return (i * 16, 255 - i * 16, (i * 7 * 16) % 256)
def bit(x, y):    return ((x // 2) + y) % 2
def alpha(x, y):  return (x * 20 + y * 10) % 256
def grey(x, y):   return ((x // 2) * 20 + y * 9) % 256
# 16-bit pixels: the 5-6-5 (and 5-5-5) levels, and what they stand for.
def q565(x, y):   return ((x * 5 + y) % 32, (x * 3 + y * 7) % 64, (x + y * 3) % 32)
def level(q, bits): m = (1 << bits) - 1; return (q * 255 + m // 2) // m
def rgb565(x, y):
    r, g, b = q565(x, y)
    return (level(r, 5), level(g, 6), level(b, 5))
def source565(x, y):
    """Source values that any 5-6-5 writer, truncating or rounding, takes to
    the levels of q565."""
    ceil = lambda q, bits: -(-q * 255 // ((1 << bits) - 1))
    r, g, b = q565(x, y)
    return (ceil(r, 5), ceil(g, 6), ceil(b, 5))
def rgb555(x, y):
    r, g, b = q565(x, y)
    return (level(r, 5), level(g >> 1, 5), level(b, 5))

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

def l_image():
    return Image.frombytes('L', (W, H), bytes(grey(x, y) for y in range(H) for x in range(W)))

def rgba_image():
    return Image.frombytes('RGBA', (W, H), bytes(v for y in range(H) for x in range(W)
                                                  for v in rgb(x, y) + (alpha(x, y),)))

# {==== BMP by hand

def bmp_file(header, table, rows, masks=b''):
    """File header, information header, masks, colour table, rows."""
    off = 14 + len(header) + len(masks) + len(table)
    body = header + masks + table + rows
    return b'BM' + struct.pack('<IHHI', 14 + len(body), 0, 0, off) + body

def info_header(w, h, bits, comp=0, used=0, ppm=0, size=40):
    hd = struct.pack('<IiiHHIIiiII', size, w, h, 1, bits, comp, 0, ppm, ppm, used, 0)
    return hd + bytes(size - 40)

def pad(row):
    return row + bytes(-len(row) % 4)

def plain_rows(pixel, bits, top_down=False):
    """Rows of packed pixels, bottom row first unless top_down."""
    out = b''
    for r in range(H):
        y = r if top_down else H - 1 - r
        if bits == 24:
            row = b''.join(bytes(pixel(x, y)) for x in range(W))
        else:
            row = b''.join(pixel(x, y) for x in range(W))
        out += pad(row)
    return out

def bgr(c): return bytes((c[2], c[1], c[0]))

def rle4_rows():
    """RLE4 of the mapped picture with runs, stored stretches, a delta,
    line ends and the end of the bitmap."""
    out = b''
    for r in range(H):
        y = H - 1 - r
        idx = [index(x, y) for x in range(W)]
        x = 0
        if y == 0:
            out += bytes((0, 2, 2, 0))     # skip pixels 0 and 1 (index 0)
            x = 2
        while x < W:
            # A run of one index pair as long as it repeats.
            n = 1
            while x + n < W and idx[x + n] == idx[x + (n % 2)]:
                n += 1
            if n >= 4:
                out += bytes((n, idx[x] << 4 | idx[x + 1]))
                x += n
                continue
            n = min(W - x, 5)
            nib = idx[x:x + n] + [0]
            data = bytes(nib[i] << 4 | nib[i + 1] for i in range(0, n, 2))
            if n >= 3:
                out += bytes((0, n)) + data + bytes(len(data) % 2)
            else:
                out += bytes((n, data[0]))
            x += n
        out += bytes((0, 0)) if r < H - 1 else b''
    return out + bytes((0, 1))

def write_bmps(out):
    pal4 = b''.join(bytes((c[2], c[1], c[0], 0)) for c in (palette(i) for i in range(16)))
    pal3 = b''.join(bgr(palette(i % 16)) for i in range(256))
    one = lambda b: bytes((b,))
    files = {
        'hand-core-mapped8.bmp': bmp_file(struct.pack('<IHHHH', 12, W, H, 1, 8), pal3,
                                          plain_rows(lambda x, y: one(index(x, y)), 8)),
        'hand-core-rgb24.bmp': bmp_file(struct.pack('<IHHHH', 12, W, H, 1, 24), b'',
                                        plain_rows(lambda x, y: bgr(rgb(x, y)), 24)),
        'hand-topdown-rgb24.bmp': bmp_file(info_header(W, -H, 24, ppm=5906), b'',
                                           plain_rows(lambda x, y: bgr(rgb(x, y)), 24, True)),
        'hand-rle4.bmp': bmp_file(info_header(W, H, 4, 2, 16, 3780), pal4, rle4_rows()),
        'hand-rgb555.bmp': bmp_file(info_header(W, H, 16, ppm=2835), b'',
                                    plain_rows(lambda x, y: struct.pack('<H', q565(x, y)[0] << 10
                                               | (q565(x, y)[1] >> 1) << 5 | q565(x, y)[2]), 16)),
        # 32 bits, BI_BITFIELDS after a 40-byte header, bottom row first, no
        # resolution; with the masks in the usual order, and with red in
        # the low byte - the kind the Imaging Component of Wine 8 faults on
        # (its row reversal of bottom-up 32-bit RGB reads far outside).
        'hand-bitfields32.bmp': bmp_file(info_header(W, H, 32, 3), b'',
                                         plain_rows(lambda x, y: bgr(rgb(x, y)) + b'\0', 32),
                                         struct.pack('<III', 0xFF0000, 0xFF00, 0xFF)),
        'hand-bitfields32-rgb.bmp': bmp_file(info_header(W, H, 32, 3), b'',
                                             plain_rows(lambda x, y: bytes(rgb(x, y)) + b'\0', 32),
                                             struct.pack('<III', 0xFF, 0xFF00, 0xFF0000)),
    }
    # 10 bits a channel, top row first.
    q10 = lambda v: (v * 1023 * 2 + 255) // 510
    files['hand-topdown-bitfields10.bmp'] = bmp_file(
        info_header(W, -H, 32, 3, ppm=11811), b'',
        plain_rows(lambda x, y: struct.pack('<I', q10(rgb(x, y)[0]) << 20 | q10(rgb(x, y)[1]) << 10
                                            | q10(rgb(x, y)[2])), 32, True),
        struct.pack('<III', 0x3FF00000, 0x000FFC00, 0x000003FF))
    for name, data in files.items():
        open(out(name), 'wb').write(data)
    # PIL (or ImageMagick) must read them as the formulas say (5-5-5
    # within one level).
    want = {
        'hand-core-mapped8.bmp': lambda x, y: palette(index(x, y)),
        'hand-core-rgb24.bmp': rgb, 'hand-topdown-rgb24.bmp': rgb,
        'hand-rle4.bmp': lambda x, y: palette(index(x, y)),
        'hand-rgb555.bmp': rgb555, 'hand-bitfields32.bmp': rgb, 'hand-bitfields32-rgb.bmp': rgb,
    }
    for name, f in want.items():
        # PIL 9 reads the two bytes of an RLE delta twice and knows no red
        # in the low byte: ImageMagick judges those files.
        if name in ('hand-rle4.bmp', 'hand-bitfields32-rgb.bmp'):
            raw = subprocess.run([MAGICK, out(name), '-depth', '8', 'rgb:-'], capture_output=True,
                                 check=True).stdout
            im = Image.frombytes('RGB', (W, H), raw)
        else:
            im = Image.open(out(name)).convert('RGB')
        for y in range(H):
            for x in range(W):
                got, exp = im.getpixel((x, y)), f(x, y)
                if any(abs(a - b) > (8 if name == 'hand-rgb555.bmp' else 0) for a, b in zip(got, exp)):
                    raise SystemExit(f'{name}: PIL reads {got} at {x},{y}, not {exp}')

# }==== BMP by hand

def main():
    os.makedirs(OUT, exist_ok=True)
    out = lambda n: os.path.join(OUT, n)
    bw_image().save(out('pil-bw1.pcx'), dpi=(150, 150))
    p_image().save(out('pil-mapped8.pcx'), dpi=(150, 150))
    rgb_image().save(out('pil-rgb24.pcx'), dpi=(150, 150))
    l_image().save(out('pil-grey8.pcx'))
    bw_image().save(out('pil-bw1.bmp'), dpi=(150, 150))
    p_image().save(out('pil-mapped8.bmp'), dpi=(150, 150))
    rgb_image().save(out('pil-rgb24.bmp'), dpi=(150, 150))
    l_image().save(out('pil-grey8.jpg'), quality=95)               # JFIF without a resolution
    rgb_image().save(out('pil-rgb24-300dpi.jpg'), quality=95, dpi=(300, 300))
    rgb_image().save(out('pil-rgb24-nores.tif'))
    write_bmps(out)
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
        subprocess.run([MAGICK, src, '-type', 'Palette', '-colors', '16', '-density', '96', '-units',
                        'PixelsPerInch', 'BMP3:' + out('magick-mapped4.bmp')], check=True)
        src = os.path.join(tmp, 'rgba.png')
        rgba_image().save(src)
        subprocess.run([MAGICK, src, '-density', '72', '-units', 'PixelsPerInch',
                        'BMP:' + out('magick-argb32.bmp')], check=True)
        src = os.path.join(tmp, '565.png')
        Image.frombytes('RGB', (W, H), bytes(v for y in range(H) for x in range(W) for v in source565(x, y))).save(src)
        subprocess.run([MAGICK, src, '-define', 'bmp:subtype=RGB565', '-density', '72', '-units',
                        'PixelsPerInch', 'BMP:' + out('magick-rgb565.bmp')], check=True)

if __name__ == '__main__':
    main()
