// tiffread_bench - reading LZW strips with the horizontal predictor
// (TiffReadRows: the whole image, strip by strip) against libtiff reading
// the same file (TIFFReadEncodedStrip into the image) in the same run.
// Both sides open the file, read every row and close it; the rounds turn
// about (BenchTimePair) and the best of each counts. Both outputs are
// checked against the pixels the file was written from.
//
// The files are written by libtiff, so our reader also meets an outside
// writer's code streams: RGB, RGBA and grey, a photo-like picture
// (smooth shading with a little noise: long strings) and a noisy one
// (short strings, many Clear codes), libtiff's default strips (about 8 KB)
// and tall ones.
//   scripts/bench.sh native tiffread_bench   (optimised; native only: libtiff)
#include <tiffio.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "imagefiles/imgio.h"
#include "imagefiles/tiffstrip.h"
#include "imagestore/vios.h"
#include "platform/fileio.h"

#include "benchtime.h"

namespace {

// The full-resolution directory (tiffdir.h names it; its field-type names
// clash with libtiff's, so it is not included here).
const u32 KindFull = 0;

struct Case {
    const char *name;
    u32 width, height, samples, rowsPerStrip;   // rowsPerStrip 0: libtiff's default
    bool noisy;
};

std::vector<u8> Picture(const Case &c)
{
    std::vector<u8> px((size_t)c.width * c.height * c.samples);
    u32 seed = 99;
    for (u32 y = 0; y < c.height; y++)
        for (u32 x = 0; x < c.width; x++)
            for (u32 s = 0; s < c.samples; s++) {
                seed = seed * 1103515245u + 12345u;
                u32 r = seed >> 16;
                u32 v = c.noisy ? r : (x * (s + 1) / 9 + y * (3 - s % 3) / 7 + (r & 3)) + (s == 3 ? 128 : 0);
                px[((size_t)y * c.width + x) * c.samples + s] = (u8)v;
            }
    return px;
}

bool WriteFile(const std::string &path, const Case &c, const std::vector<u8> &px)
{
    TIFF *t = TIFFOpen(path.c_str(), "w");
    if (!t)
        return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, c.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, c.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, c.samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, c.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    if (c.samples == 4) {
        u16 extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, c.rowsPerStrip ? c.rowsPerStrip : TIFFDefaultStripSize(t, 0));
    const size_t rowBytes = (size_t)c.width * c.samples;
    std::vector<u8> row(rowBytes);
    for (u32 y = 0; y < c.height; y++) {
        std::memcpy(row.data(), &px[y * rowBytes], rowBytes);   // libtiff differences the row in place
        if (TIFFWriteScanline(t, row.data(), y, 0) < 0) {
            TIFFClose(t);
            return false;
        }
    }
    TIFFClose(t);
    return true;
}

bool OursRead(const std::string &path, std::vector<u8> &out)
{
    PvFile f = FileOpen(path.c_str(), FOPEN_READ, 0);
    if (f == PV_INVALID_FILE)
        return false;
    ImgIo io;
    ImgIoFromFile(&io, f);
    bool ok = TiffReadLayout(&io, KindFull) != 0;
    const TiffLayout *l = ok ? TiffReaderLayout(&io) : nullptr;
    // One strip per call, as the format module asks for them.
    for (u32 y = 0; ok && y < l->tl_length; y += l->tl_rowsPerStrip) {
        u32 n = l->tl_length - y < l->tl_rowsPerStrip ? l->tl_length - y : l->tl_rowsPerStrip;
        size_t at = (size_t)y * l->tl_rowBytes;
        ok = TiffReadRows(&io, KindFull, 0, y, n, &out[at], out.size() - at) == n;
    }
    TiffCloseReader(&io);
    ImgIoFree(&io);
    FileClose(f);
    return ok;
}

bool LibtiffRead(const std::string &path, std::vector<u8> &out)
{
    TIFF *t = TIFFOpen(path.c_str(), "r");
    if (!t)
        return false;
    bool ok = true;
    const tstrip_t strips = TIFFNumberOfStrips(t);
    size_t at = 0;
    for (tstrip_t s = 0; ok && s < strips; s++) {
        tmsize_t n = TIFFReadEncodedStrip(t, s, &out[at], (tmsize_t)(out.size() - at));
        ok = n > 0;
        at += ok ? (size_t)n : 0;
    }
    TIFFClose(t);
    return ok && at == out.size();
}

} // namespace

// An argument picks the cases whose names contain it (for profiling).
int main(int argc, char **argv)
{
    char folder[PV_MAX_PATH];
    if (!VIOsTempFolder(folder, sizeof folder)) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    TIFFSetWarningHandler(nullptr);
    const Case cases[] = {
        { "RGB photo, default strips", 3000, 2000, 3, 0, false },
        { "RGB photo, 64-row strips", 3000, 2000, 3, 64, false },
        { "RGBA photo, default strips", 3000, 2000, 4, 0, false },
        { "grey photo, default strips", 3000, 2000, 1, 0, false },
        { "RGB noise, default strips", 3000, 2000, 3, 0, true },
        { "RGB odd width 1237, 7-row strips", 1237, 1999, 3, 7, false },
    };
    std::printf("LZW + horizontal predictor, whole file read (ms per read; ratio = libtiff time / ours)\n");
    int bad = 0;
    for (const Case &c : cases) {
        if (argc > 1 && !std::strstr(c.name, argv[1]))
            continue;
        const std::string path = std::string(folder) + "pvbench_lzw.tif";
        std::vector<u8> px = Picture(c);
        if (!WriteFile(path, c, px)) {
            std::fprintf(stderr, "libtiff could not write %s\n", path.c_str());
            return 1;
        }
        std::vector<u8> ours(px.size()), theirs(px.size());
        if (!OursRead(path, ours) || !LibtiffRead(path, theirs)) {
            std::printf("  %-34s read failed\n", c.name);
            bad = 1;
            continue;
        }
        if (ours != px || theirs != px) {
            std::printf("  %-34s pixels differ (ours %s, libtiff %s)\n", c.name, ours == px ? "same" : "differ",
                        theirs == px ? "same" : "differ");
            bad = 1;
            continue;
        }
        double to, tl;
        BenchTimePair([&] { OursRead(path, ours); }, [&] { LibtiffRead(path, theirs); }, 0.15, 9, &to, &tl);
        const double mb = (double)px.size() / 1e6;
        std::printf("  %-34s ours %7.2f  libtiff %7.2f  ratio %.2f  (%.0f MB/s decoded)\n", c.name, to * 1e3,
                    tl * 1e3, tl / to, mb / to);
        bad |= ours != px || theirs != px;
        std::remove(path.c_str());
    }
    return bad;
}
