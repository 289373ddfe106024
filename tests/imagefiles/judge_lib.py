#!/usr/bin/python3
# Judges the files the image-format library wrote under Wine (the Windows
# test leaves each as NAME with NAME.raw, its expected R, G, B pixels, top
# row first): PIL and ImageMagick must read the same pixels, JPEG within a
# PSNR bound; where NAME.dpi gives a resolution, PIL must read that one
# (to the nearest dot per inch).
#   judge_lib.py DIR
import math, os, subprocess, sys
from PIL import Image

MAGICK = '/usr/bin/convert-im6.q16'
JPEG_PSNR_DB = 22.0   # 13 x 7 pixels of sharp colour edges, chroma halved

def psnr(a, b):
    mse = sum((x - y) ** 2 for x, y in zip(a, b)) / len(a)
    return float('inf') if mse == 0 else 10 * math.log10(255 * 255 / mse)

def main():
    folder = sys.argv[1]
    files = sorted(f for f in os.listdir(folder) if os.path.exists(os.path.join(folder, f + '.raw')))
    if not files:
        print('no files to judge in', folder, file=sys.stderr)
        return 1
    bad = 0
    for f in files:
        path = os.path.join(folder, f)
        want = open(path + '.raw', 'rb').read()
        readers = {
            'PIL': lambda: Image.open(path).convert('RGB').tobytes(),
            'ImageMagick': lambda: subprocess.run([MAGICK, path, '-auto-orient', '-depth', '8', 'rgb:-'],
                                                  capture_output=True, check=True).stdout,
        }
        for who, read in readers.items():
            try:
                got = read()
            except Exception as e:
                print(f'{f}: {who} cannot read it: {e}', file=sys.stderr)
                bad += 1
                continue
            if len(got) != len(want):
                print(f'{f}: {who} size differs ({len(got)} vs {len(want)} bytes)', file=sys.stderr)
                bad += 1
            elif f.endswith('.jpg'):
                p = psnr(got, want)
                if p < JPEG_PSNR_DB:
                    print(f'{f}: {who} PSNR {p:.1f} dB below {JPEG_PSNR_DB}', file=sys.stderr)
                    bad += 1
            elif got != want:
                print(f'{f}: {who} pixels differ', file=sys.stderr)
                bad += 1
        if os.path.exists(path + '.dpi'):
            want_dpi = int(open(path + '.dpi').read())
            dpi = Image.open(path).info.get('dpi')
            if not dpi or any(round(float(v)) != want_dpi for v in dpi):
                print(f'{f}: PIL reads {dpi} dpi, not {want_dpi}', file=sys.stderr)
                bad += 1
        print(f'{f}: judged')
    return 1 if bad else 0

if __name__ == '__main__':
    sys.exit(main())
