#!/usr/bin/python3
# Outside judges for the codec tests (native runs only).
#   judge.py pil FILE RAW MODE      PIL reads FILE; its MODE pixels, top row first, must equal RAW
#   judge.py magick FILE RAW MAP    ImageMagick's 8-bit MAP (rgb, rgba, gray) pixels, oriented
#                                   by the file's origin, must equal RAW
#   judge.py tiffinfo FILE          libtiff decodes every strip without a warning or error
#   judge.py tiffsorted FILE        every directory's tags are in ascending order
import subprocess, sys
from PIL import Image

def main():
    what, path = sys.argv[1], sys.argv[2]
    if what == 'pil':
        want = open(sys.argv[3], 'rb').read()
        got = Image.open(path).convert(sys.argv[4]).tobytes()
        return 0 if got == want else fail(f'PIL pixels differ ({len(got)} vs {len(want)} bytes)')
    if what == 'magick':
        want = open(sys.argv[3], 'rb').read()
        got = subprocess.run(['/usr/bin/convert-im6.q16', path, '-auto-orient', '-depth', '8', sys.argv[4] + ':-'],
                             capture_output=True, check=True).stdout
        return 0 if got == want else fail(f'ImageMagick pixels differ ({len(got)} vs {len(want)} bytes)')
    if what == 'tiffinfo':
        r = subprocess.run(['tiffinfo', '-D', path], capture_output=True, text=True)
        return 0 if r.returncode == 0 and not r.stderr.strip() else fail(r.stderr)
    if what == 'tiffsorted':
        out = subprocess.run(['tiffdump', path], capture_output=True, text=True, check=True).stdout
        last = -1
        for line in out.splitlines():
            if line.startswith('Directory'):
                last = -1
            elif '(' in line and ')' in line and line.split('(')[1].split(')')[0].isdigit():
                tag = int(line.split('(')[1].split(')')[0])
                if tag <= last:
                    return fail(f'tag {tag} after {last}')
                last = tag
        return 0
    return fail('unknown judge ' + what)

def fail(text):
    print(text, file=sys.stderr)
    return 1

if __name__ == '__main__':
    sys.exit(main())
