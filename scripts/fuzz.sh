#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build/fuzz) and runs each for a
# bounded time, every one seeded: the codecs with the codec test files (the
# image-format library's BMP reader with every BMP fixture, its resolution
# reader with the JPEG and TIFF ones), the
# configuration reader with the default pv.ini, the queue-line parser with
# the lines of the tests and a dictionary of the command table's words, the
# scan converter with a few shapes, the object-file reader with files of
# every version and damaged files made by tests/objects/model/objfile.py.
# Every input gets a time limit, so a hang fails in seconds; what a failing
# target found is kept under
# build/fuzz-findings/<target>/ and its path printed.
#   scripts/fuzz.sh [seconds per target, default 60]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
cmake -S "$root" -B "$root/build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPV_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
targets=()
for f in "$root"/tests/fuzz/*_fuzz.cpp; do
    targets+=("$(basename "$f" .cpp)")
done
cmake --build "$root/build/fuzz" -j "${PV_JOBS:-$(nproc)}" --target "${targets[@]}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings="$root/build/fuzz-findings"

# The queue-line target: every quoted upper-case word of the command table,
# its parameters and value lists as a dictionary; every test line that
# starts with a command word as a seed (after the target's mode byte).
queue_seeds() {
    python3 - "$root" "$1" "$2" <<'PY'
import os, re, sys
root, corpus, dictionary = sys.argv[1:4]
src = os.path.join(root, "src", "queue")
words = set()
for name in ("queuecommands.cpp", "queueparams.cpp", "queuevalues.cpp", "queuekeywords.cpp"):
    path = os.path.join(src, name)
    if os.path.exists(path):
        words.update(re.findall(r'"([A-Z\[][A-Z0-9#_:+\-\]=.]*)"', open(path, encoding="latin-1").read()))
with open(dictionary, "w") as d:
    for w in sorted(words):
        d.write('"%s"\n' % w.replace("\\", "\\\\").replace('"', '\\"'))
commands = {w for w in words if ":" in w or w.startswith("[")}
lines = set()
for folder, _, files in os.walk(os.path.join(root, "tests")):
    for f in files:
        if f.endswith(".cpp") or f.endswith(".h"):
            text = open(os.path.join(folder, f), encoding="latin-1").read()
            for s in re.findall(r'"((?:[^"\\\n]|\\.)*)"', text):
                s = s.strip()
                if s and s.split(" ")[0] in commands:
                    lines.add(s)
for i, line in enumerate(sorted(lines)):
    with open(os.path.join(corpus, "line%04d" % i), "wb") as out:
        out.write(bytes([i % 24]) + line.encode("latin-1"))
PY
}

# The scan converter's input: flags, clip (4 bytes), pen rows (count, then
# left/right pairs), then contours (count, then x/y byte pairs).
poly_seeds() {
    python3 - "$1" <<'PY'
import os, sys
corpus = sys.argv[1]
clip = [8, 8, 47, 47]
pen = [2, 1, 1, 2, 2, 1, 1]   # 1 + 2 rows
shapes = {
    "triangle": [[10, 10, 80, 20, 40, 90]],
    "square": [[20, 20, 70, 20, 70, 70, 20, 70]],
    "star": [[48, 5, 60, 40, 95, 40, 66, 60, 78, 95, 48, 72, 18, 95, 30, 60, 1, 40, 36, 40]],
    "two-squares": [[10, 10, 50, 10, 50, 50, 10, 50], [30, 30, 70, 30, 70, 70, 30, 70]],
    "hole": [[5, 5, 90, 5, 90, 90, 5, 90], [30, 30, 30, 60, 60, 60, 60, 30]],
}
for flags in (0x00, 0x01, 0x02, 0x04, 0x0D, 0x25):
    for name, contours in shapes.items():
        data = [flags] + clip + pen
        for c in contours:
            data += [len(c) // 2] + c
        with open(os.path.join(corpus, "%s-%02x" % (name, flags)), "wb") as out:
            out.write(bytes(data))
PY
}

status=0
for target in "${targets[@]}"; do
    corpus="$work/$target"
    mkdir -p "$corpus"
    extra=()
    case $target in
        tga_fuzz)  cp "$root"/tests/data/codecs/*.tga "$corpus/" ;;
        tiff_fuzz) cp "$root"/tests/data/codecs/*.tif "$corpus/" ;;
        config_fuzz) cp "$root"/tests/data/pv_defaults.ini "$corpus/" ;;
        calibfile_fuzz) cp "$root"/tests/data/calib/seed.zcp "$root"/tests/data/calib/seed.agp \
            "$root"/tests/data/calib/seed.lut "$corpus/" ;;
        cmykfile_fuzz) cp "$root"/tests/data/calib/seed.clt "$corpus/" ;;
        queueparse_fuzz)
            queue_seeds "$corpus" "$work/queue.dict"
            extra=(-dict="$work/queue.dict") ;;
        poly_fuzz) poly_seeds "$corpus" ;;
        dib_fuzz)  cp "$root"/src/resources/toolbar/*.bmp "$corpus/" ;;
        pcx_fuzz)  cp "$root"/tests/data/libfiles/*.pcx "$corpus/" ;;
        bmp_fuzz)  cp "$root"/tests/data/libfiles/*.bmp "$root"/src/resources/toolbar/*.bmp "$corpus/" ;;
        libres_fuzz)
            # The page byte first, then the file.
            for f in "$root"/tests/data/libfiles/*.jpg "$root"/tests/data/libfiles/*.tif \
                     "$root"/tests/data/codecs/*.tif; do
                { printf '\000'; cat "$f"; } >"$corpus/$(basename "$f")"
            done ;;
        guides_fuzz) cp "$root"/tests/data/guides/*.gud "$corpus/" ;;
        clipdib_fuzz) cp "$root"/tests/data/dib/*.dib "$corpus/" ;;
        palette_fuzz) cp "$root"/tests/data/palette/seed.* "$corpus/" ;;
        objio_fuzz) python3 "$root"/tests/objects/model/objfile.py make "$corpus"
                    python3 "$root"/tests/objects/model/objfile.py bad "$corpus" ;;
        ai_fuzz) cp "$root"/tests/data/ai/*.ai "$corpus/" ;;
        glyphoutline_fuzz) cp "$root"/tests/data/glyph/*.ggo "$corpus/" ;;
    esac
    if [ -z "$(ls -A "$corpus")" ]; then
        echo "no seeds for $target" >&2
        status=1
        continue
    fi
    kept="$findings/$target"
    mkdir -p "$kept"
    echo "fuzzing $target for ${seconds}s ($(ls "$corpus" | wc -l) seeds)"
    # The targets' temporary files go to the work folder, which goes at the end.
    mkdir -p "$work/tmp"
    (cd "$work" && TMPDIR="$work/tmp" "$root/build/fuzz/$target" -max_total_time="$seconds" -max_len=8192 \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 -artifact_prefix="$kept/" \
        "${extra[@]}" "$corpus" >"$work/$target.log" 2>&1) || {
        status=1
        tail -40 "$work/$target.log"
        echo "$target failed; its findings are kept in $kept/"
        ls -l "$kept"
    }
    rmdir "$kept" 2>/dev/null || true      # nothing found: no folder left
done
rmdir "$findings" 2>/dev/null || true
exit $status
