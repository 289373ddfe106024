// accuimr5.dll writes JPEG with its own encoder under Wine: the quality set
// before a write (ordinal 40) decides the file, which holds the bytes
// JpegEncode makes of the same picture (the Imaging Component's encoder,
// which Wine lets ignore the quality, is not used); the Imaging Component
// reads the files back close to their pixels; ImageMagick and PIL judge
// them (tests/imagefiles/judge_jpeg.py) in bin/libout/jpeg-lib.
#include <gtest/gtest.h>
#include <windows.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "accuimr/accuimr.h"
#include "imagefiles/accubridge.h"
#include "imagefiles/jpegenc.h"
#include "imagefiles/libcodecs.h"
#include "jpeg_wintestutil.h"

using namespace jpegtest;

namespace {

enum { PW = 40, PH = 26 };

// R, G, B of top-down pixel (x, y), or its grey.
void Source(u32 x, u32 y, u8 out[3])
{
    out[0] = (u8)(30 + x * 5);
    out[1] = (u8)(x > 25 && y > 8 ? 220 : 40 + y * 6);
    out[2] = (u8)((x / 5 + y / 4) % 2 ? 180 : 70);
}
u8 SourceGrey(u32 x, u32 y) { u8 c[3]; Source(x, y, c); return (u8)((c[0] + 2 * c[1] + c[2]) / 4); }

struct Bmi { BITMAPINFOHEADER h; RGBQUAD colors[256]; };

// The write as the program's save makes it: 24 bits, or 8-bit grey with
// the grey ramp; DIB rows, the bottom first.
struct Write {
    Bmi bmi = {};
    u32 stride = 0;
    std::vector<u8> rows;
    explicit Write(bool grey, u32 dpm) {
        bmi.h.biSize = 40;
        bmi.h.biWidth = PW;
        bmi.h.biHeight = PH;
        bmi.h.biPlanes = 1;
        bmi.h.biBitCount = grey ? 8 : 24;
        bmi.h.biXPelsPerMeter = bmi.h.biYPelsPerMeter = (LONG)dpm;
        GreyPalette(bmi.colors);
        stride = (PW * (grey ? 1 : 3) + 3) & ~3u;
        rows.assign((size_t)stride * PH, 0);
        for (u32 r = 0; r < (u32)PH; r++)
            for (u32 x = 0; x < (u32)PW; x++) {
                u32 y = PH - 1 - r;
                u8 *p = rows.data() + (size_t)r * stride;
                if (grey)
                    p[x] = SourceGrey(x, y);
                else {
                    u8 c[3];
                    Source(x, y, c);
                    p[x * 3] = c[2]; p[x * 3 + 1] = c[1]; p[x * 3 + 2] = c[0];
                }
            }
    }
    // The same picture as the library's codecs hold it.
    LibPicture Picture() const {
        LibPicture pic;
        LibPictureAlloc(&pic, PW, PH, bmi.h.biBitCount);
        pic.lp_xDpm = (u32)bmi.h.biXPelsPerMeter;
        pic.lp_yDpm = (u32)bmi.h.biYPelsPerMeter;
        if (bmi.h.biBitCount == 8) {
            std::memcpy(pic.lp_palette, bmi.colors, sizeof bmi.colors);
            pic.lp_colors = 256;
        }
        pic.lp_pixels = rows;
        return pic;
    }
};

int __cdecl PullRow(u8 *row, void *user, int index, int bytes)
{
    const Write *w = (const Write *)user;
    std::memcpy(row, w->rows.data() + (size_t)index * w->stride, (size_t)bytes);
    return 0;
}

// Writes through the library at a quality; the file's bytes.
std::vector<u8> LibWrite(const Write &w, int quality, const std::string &path)
{
    AccuLibSetJpegQuality(quality);
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, f);
    EXPECT_EQ(0, AccuLibWriteFile(f, (const BITMAPINFO *)&w.bmi, ACCU_JPG, PullRow, (void *)&w));
    CloseHandle(f);
    return FileBytes(path);
}

// PSNR in dB of the file as the Imaging Component reads it back.
double ReadBackPsnr(const std::string &path, bool grey)
{
    AccuImportDIB dib = {};
    EXPECT_EQ(1, AccuReadImportDIB(path.c_str(), nullptr, &dib));
    double squares = 0;
    for (u32 r = 0; r < dib.id_height; r++) {
        u8 *row = nullptr;
        ImportDIBNextRow(&dib, &row);
        u32 y = dib.id_height - 1 - r;
        for (u32 x = 0; x < dib.id_width; x++) {
            u8 c[3];
            Source(x, y, c);
            if (grey)
                c[0] = c[1] = c[2] = SourceGrey(x, y);
            for (int k = 0; k < 3; k++) {
                double d = (double)row[x * 4 + 2 - k] - c[k];
                squares += d * d;
            }
        }
    }
    EXPECT_EQ((u32)PW, dib.id_width);
    EXPECT_EQ((u32)PH, dib.id_height);
    FreeImportDIB(&dib);
    double mse = squares / (PW * PH * 3);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

} // namespace

TEST(AccuLibraryJpeg, TheQualitySetBeforeAWriteDecidesTheFile)
{
    std::string dir = FreshFolder("jpeg-lib");
    for (bool grey : { false, true }) {
        SCOPED_TRACE(grey ? "grey" : "colour");
        Write w(grey, grey ? 11811 : 5906);       // 300 and 150 dpi
        std::vector<u8> last;
        double lastPsnr = 0;
        for (int q : { 1, 10, 50, 75, 90, 100 }) {
            SCOPED_TRACE(q);
            char name[80];
            std::snprintf(name, sizeof name, "\\lib-%s-%ddpi-q%03d.jpg", grey ? "grey8" : "rgb24", grey ? 300 : 150, q);
            std::string path = dir + name;
            std::vector<u8> file = LibWrite(w, q, path);
            // Our encoder's bytes: the library did not hand the quality to
            // an encoder that could ignore it.
            std::vector<u8> ours;
            ASSERT_EQ(LIB_OK, JpegEncode(w.Picture(), q, &ours));
            EXPECT_EQ(ours, file);
            EXPECT_EQ(WantedDqt(q, grey), Segment(file, 0xDB));
            Density d = DensityOf(file);
            EXPECT_EQ(1, d.units);
            EXPECT_EQ(grey ? 300 : 150, d.x);
            EXPECT_EQ(grey ? 300 : 150, d.y);
            EXPECT_GT(file.size(), last.size());
            last = file;
            double p = ReadBackPsnr(path, grey);
            EXPECT_GE(p, lastPsnr - 0.5);
            lastPsnr = p;
            // The expected pixels for the judge, top row first.
            std::vector<u8> raw;
            for (u32 y = 0; y < (u32)PH; y++)
                for (u32 x = 0; x < (u32)PW; x++) {
                    u8 c[3];
                    Source(x, y, c);
                    if (grey)
                        raw.push_back(SourceGrey(x, y));
                    else
                        raw.insert(raw.end(), c, c + 3);
                }
            PutFile(path + ".raw", raw);
        }
        EXPECT_GE(lastPsnr, 45.0);                   // quality 100
    }
    // Out of range: held to 1..100.
    Write w(false, 5906);
    EXPECT_EQ(LibWrite(w, 1, dir + "\\clamp-a.tmp"), LibWrite(w, -7, dir + "\\clamp-b.tmp"));
    EXPECT_EQ(LibWrite(w, 100, dir + "\\clamp-a.tmp"), LibWrite(w, 400, dir + "\\clamp-b.tmp"));
    DeleteFileA((dir + "\\clamp-a.tmp").c_str());
    DeleteFileA((dir + "\\clamp-b.tmp").c_str());

    bool skipped = false;
    std::string said = JudgeFolder(dir, &skipped);
    if (skipped)
        GTEST_SKIP() << "no python3 and ImageMagick of the host beside this system";
    EXPECT_EQ("", said);
}
