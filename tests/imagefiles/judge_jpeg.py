#!/usr/bin/python3
# Judges JPEG files that our encoder wrote (natively, or through the
# image-format library under Wine), by outside readers:
#   judge_jpeg.py DIR
# Every file NAME-<dpi>dpi-q<quality>.jpg in DIR that has NAME-...jpg.raw
# beside it (its expected pixels, top row first: R, G, B, or one grey byte
# for a grey picture) must
#   - be baseline sequential JPEG (SOF0), restart-free, with 0 stuffed
#     behind every 0xFF of its coded data, ending in EOI;
#   - carry the quantisation tables libjpeg makes for that quality and the
#     standard Huffman tables (compared with what PIL's libjpeg writes);
#   - make ImageMagick estimate the quality within 2;
#   - decode in PIL and in ImageMagick to pixels as close to the source as
#     libjpeg's own file of that quality and sampling (PSNR at most 0.5 dB
#     below), and above a floor (30 dB from quality 90, 45 at 100);
#   - state its resolution (PIL and ImageMagick read <dpi> dots per inch).
# The files of one NAME must grow with the quality.
import io, math, os, re, subprocess, sys
from PIL import Image

IDENTIFY = '/usr/bin/identify-im6.q16'
MAGICK = '/usr/bin/convert-im6.q16'
NAME = re.compile(r'^(?P<series>.+)-(?P<dpi>\d+)dpi-q(?P<q>\d+)\.jpg$')

SLACK_DB = 0.5

def min_psnr(q):
    # Below 90 the chroma is halved, which small pictures of sharp colour
    # edges suffer whatever the quality; libjpeg's PSNR is the real bound.
    return 12.0 if q < 90 else 30.0 if q < 100 else 45.0

def psnr(a, b):
    mse = sum((x - y) ** 2 for x, y in zip(a, b)) / len(a)
    return float('inf') if mse == 0 else 10 * math.log10(255 * 255 / mse)

def segments(data):
    """The marker segments up to the first SOS and where its coded data
    starts: (list of (marker, payload), position)."""
    if data[:2] != b'\xff\xd8':
        raise ValueError('no SOI')
    pos, segs = 2, []
    while True:
        if data[pos] != 0xFF:
            raise ValueError(f'no marker at {pos}')
        m = data[pos + 1]
        n = data[pos + 2] << 8 | data[pos + 3]
        segs.append((m, data[pos + 4:pos + 2 + n]))
        pos += 2 + n
        if m == 0xDA:
            return segs, pos

def coded_data(data, pos):
    """The coded data from pos and what follows it: (coded, tail)."""
    end = pos
    while True:
        i = data.index(b'\xff', end)
        if data[i + 1] == 0:
            end = i + 2
            continue
        if data[i + 1] == 0xD9:
            return data[pos:i], data[i:]
        raise ValueError(f'marker FF{data[i + 1]:02X} inside the coded data')

def tables(segs):
    """Quantisation tables {id: bytes} and Huffman tables {(class, id): (counts, symbols)}."""
    quant, huff = {}, {}
    for m, p in segs:
        if m == 0xDB:
            i = 0
            while i < len(p):
                if p[i] >> 4:
                    raise ValueError('16-bit quantisation table')
                quant[p[i] & 15] = p[i + 1:i + 65]
                i += 65
        elif m == 0xC4:
            i = 0
            while i < len(p):
                counts = p[i + 1:i + 17]
                n = sum(counts)
                huff[(p[i] >> 4, p[i] & 15)] = (counts, p[i + 17:i + 17 + n])
                i += 17 + n
    return quant, huff

def reference_tables(q, mode):
    """What PIL's libjpeg writes for that quality (standard Huffman tables)."""
    b = io.BytesIO()
    Image.new(mode, (16, 16), 'white' if mode == 'RGB' else 255).save(b, 'JPEG', quality=q, optimize=False)
    segs, _ = segments(b.getvalue())
    return tables(segs)

def judge(path, q, dpi, raw):
    problems = []
    data = open(path, 'rb').read()
    segs, pos = segments(data)
    markers = [m for m, _ in segs]
    if 0xC0 not in markers or any(0xC1 <= m <= 0xCF and m not in (0xC4, 0xC8, 0xCC) for m in markers):
        return [f'not baseline: markers {[hex(m) for m in markers]}']
    if 0xDD in markers:
        problems.append('restart interval present')
    _, tail = coded_data(data, pos)
    if tail != b'\xff\xd9':
        problems.append(f'{len(tail) - 2} bytes after EOI')
    sof = dict(segs)[0xC0]
    comps = sof[5]
    mode = 'L' if comps == 1 else 'RGB'
    quant, huff = tables(segs)
    want_quant, want_huff = reference_tables(q, mode)
    if quant != want_quant:
        problems.append(f'quantisation tables differ from libjpeg quality {q}')
    if huff != want_huff:
        problems.append('Huffman tables are not the standard ones')

    est = subprocess.run([IDENTIFY, '-format', '%Q', path], capture_output=True, text=True, check=True).stdout
    if abs(int(est) - q) > 2:
        problems.append(f'ImageMagick estimates quality {est}, asked {q}')
    res = subprocess.run([IDENTIFY, '-format', '%x %y %U', path], capture_output=True, text=True, check=True).stdout
    im = Image.open(path)
    if im.info.get('dpi') != (dpi, dpi):
        problems.append(f'PIL reads resolution {im.info.get("dpi")}, want {dpi}')
    if res.split()[:2] != [str(dpi), str(dpi)] or 'PixelsPerInch' not in res:
        problems.append(f'ImageMagick reads resolution {res!r}, want {dpi} per inch')

    w, h = im.size
    if len(raw) != w * h * len(mode):
        problems.append(f'{w} x {h} {mode} does not fit the {len(raw)} bytes expected')
        return problems
    b = io.BytesIO()
    sampling = 2 if mode == 'RGB' and sof[7] == 0x22 else 0
    Image.frombytes(mode, (w, h), raw).save(b, 'JPEG', quality=q, subsampling=sampling, optimize=False)
    reference = psnr(Image.open(io.BytesIO(b.getvalue())).convert(mode).tobytes(), raw)
    bound = max(min_psnr(q), min(reference, 99.0) - SLACK_DB)
    got = {
        'PIL': im.convert(mode).tobytes(),
        'ImageMagick': subprocess.run([MAGICK, path, '-depth', '8', ('gray' if mode == 'L' else 'rgb') + ':-'],
                                      capture_output=True, check=True).stdout,
    }
    for who, pixels in got.items():
        if len(pixels) != len(raw):
            problems.append(f'{who} gives {len(pixels)} bytes')
            continue
        p = psnr(pixels, raw)
        if p < bound:
            problems.append(f'{who} PSNR {p:.2f} dB below {bound:.2f} (libjpeg {reference:.2f})')
    return problems

def main():
    folder = sys.argv[1]
    series = {}
    bad = 0
    for f in sorted(os.listdir(folder)):
        m = NAME.match(f)
        if not m or not os.path.exists(os.path.join(folder, f + '.raw')):
            continue
        path = os.path.join(folder, f)
        q, dpi = int(m['q']), int(m['dpi'])
        try:
            problems = judge(path, q, dpi, open(path + '.raw', 'rb').read())
        except Exception as e:
            problems = [f'cannot judge: {e!r}']
        for p in problems:
            print(f'{f}: {p}', file=sys.stderr)
        bad += len(problems)
        series.setdefault(m['series'], []).append((q, os.path.getsize(path), f))
        print(f'{f}: judged, {os.path.getsize(path)} bytes')
    if not series:
        print('no files to judge in', folder, file=sys.stderr)
        return 1
    for name, files in series.items():
        files.sort()
        for (q0, s0, f0), (q1, s1, f1) in zip(files, files[1:]):
            if s1 <= s0:
                print(f'{f1}: {s1} bytes at quality {q1}, not more than {s0} at {q0}', file=sys.stderr)
                bad += 1
    return 1 if bad else 0

if __name__ == '__main__':
    sys.exit(main())
