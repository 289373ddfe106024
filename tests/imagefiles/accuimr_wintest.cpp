// accuimr5.dll and the bridge's reads under Wine: files of outside writers
// (multi-page GIF and TIFF, PCX of 1, 8, 24 bits and grey, grey and colour
// JPEG, BMP of every kind) read to their pixels (opaque unless the file has
// alpha), sizes, resolutions (the default one where a file stores none),
// pages and previews; resolutions written rounded; every format the library
// writes read back by the library, and left in bin/libout with the pixels
// expected, for the PIL and ImageMagick judges that ctest runs afterwards.
#include <gtest/gtest.h>
#include <windows.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "accuimr/accuimr.h"
#include "imagefiles/accubridge.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/libcodecs.h"
#include "shell/mem.h"
#include "imagestore/newimage.h"

namespace {

// The size of the fixture pictures. 13 is no multiple of 4 or 8, so 8-bit rows pad from 13 to 16
// bytes, 24-bit rows from 39 to 40, and a 1-bit row ends inside a byte.
enum { W = 13, H = 7 };

// x and y count from the top left, and k is the page, which shifts red and green so that a wrong
// page shows. Pixel (5, 6) is 50, 240, 150 on page 0 and 110, 4, 150 on page 1, where green wraps
// from 260.
void Rgb(u32 x, u32 y, u32 k, u8 out[3])
{
    out[0] = (u8)(((x / 3) * 50 + k * 60) % 256);
    out[1] = (u8)((y * 40 + k * 20) % 256);
    out[2] = (u8)(((x + y) / 2 * 30) % 256);
}
// Pixel (5, 6) has index 8 on page 0, 13 on page 1 and 2 on page 2, where the sum 18 wraps.
u32 Index(u32 x, u32 y, u32 k) { return (x / 2 + y + k * 5) % 16; }
// Expects i from 0 to 15, where red and green do not wrap; blue does. Entry 15 is 240, 15, 144.
void Palette(u32 i, u8 out[3])
{
    out[0] = (u8)(i * 16);
    out[1] = (u8)(255 - i * 16);
    out[2] = (u8)((i * 7 * 16) % 256);
}
// A checkerboard whose cells are two pixels wide and one high.
u32 Bit(u32 x, u32 y) { return ((x / 2) + y) % 2; }

// The largest value inside 13 x 7 is 174, so the grey ramp does not wrap.
u8 Grey(u32 x, u32 y) { return (u8)(((x / 2) * 20 + y * 9) % 256); }
// Runs from 0 at the top left to 300 at the last pixel, which wraps to 44, so fully transparent
// pixels occur too.
u8 Alpha(u32 x, u32 y) { return (u8)((x * 20 + y * 10) % 256); }
// The levels of the 16-bit fixtures (make-lib-fixtures.py).
u8 Level(u32 q, u32 bits) { u32 m = (1u << bits) - 1; return (u8)((q * 255 + m / 2) / m); }

enum Kind { KIND_RGB, KIND_MAPPED, KIND_BW, KIND_GREY, KIND_565, KIND_555, KIND_RGBA };
// Gives the R, G, B expected at a top-down pixel. The two 16-bit kinds share the levels in q, and
// 555 drops the lowest bit of the 6-bit green. At (1, 1) q is 6, 10, 4: green is Level(10, 6) = 40
// for 565 and Level(5, 5) = 41 for 555.
void Want(Kind kind, u32 x, u32 y, u32 k, u8 out[3])
{
    u32 q[3] = { (x * 5 + y) % 32, (x * 3 + y * 7) % 64, (x + y * 3) % 32 };
    switch (kind) {
    // Alpha is not part of Want; the callers compare it through WantAlpha.
    case KIND_RGB: case KIND_RGBA: Rgb(x, y, k, out); break;
    case KIND_MAPPED: Palette(Index(x, y, k), out); break;
    case KIND_BW: out[0] = out[1] = out[2] = Bit(x, y) ? 255 : 0; break;
    case KIND_GREY: out[0] = out[1] = out[2] = Grey(x, y); break;
    case KIND_565: out[0] = Level(q[0], 5); out[1] = Level(q[1], 6); out[2] = Level(q[2], 5); break;
    case KIND_555: out[0] = Level(q[0], 5); out[1] = Level(q[1] >> 1, 5); out[2] = Level(q[2], 5); break;
    }
}
// Every picture but the one with alpha arrives opaque.
u8 WantAlpha(Kind kind, u32 x, u32 y) { return kind == KIND_RGBA ? Alpha(x, y) : 255; }

std::string Data(const char *name) { return std::string(PV_TEST_DATA) + "/libfiles/" + name; }
std::string OutDir() { return std::string(PV_BIN_DIR) + "/libout"; }

// Reads a page through the bridge and compares it with the formulas:
// exactly, or (minPsnr above 0) within a PSNR bound in dB.
void ExpectPage(const std::string &path, int page, Kind kind, double minPsnr = 0)
{
    double squares = 0;
    AccuImportDIB dib = {};
    // The page is an input of the read, counted from 0, so it must be set after the clearing and
    // before the call.
    dib.id_page = page;
    ASSERT_EQ(1, AccuReadImportDIB(path.c_str(), nullptr, &dib));
    ASSERT_EQ((u32)W, dib.id_width);
    ASSERT_EQ((u32)H, dib.id_height);
    for (u32 r = 0; r < (u32)H; r++) {
        u8 *row = nullptr;
        ImportDIBNextRow(&dib, &row);
        ASSERT_NE(nullptr, row);
        // Rows come bottom first while the formulas count from the top: r = 0 is y = 6.
        u32 y = H - 1 - r;
        for (u32 x = 0; x < (u32)W; x++) {
            u8 want[3];
            Want(kind, x, y, (u32)page, want);
            const u8 *px = row + x * 4;
            for (int c = 0; c < 3; c++) {
                // Pixels lie in memory as B, G, R, A, so channel 0 (red) is byte 2.
                int d = (int)px[2 - c] - (int)want[c];
                squares += (double)d * d;
                // An exact comparison stops at its first wrong channel. With a PSNR bound,
                // differences are only summed here and judged after the last row.
                if (minPsnr <= 0) {
                    ASSERT_EQ(0, d) << path << " page " << page << " pixel " << x << "," << y << " channel " << c;
                }
            }
            // Alpha must match exactly even where the colours may be off.
            ASSERT_EQ(WantAlpha(kind, x, y), px[3]) << path << " page " << page << " alpha of " << x << "," << y;
        }
    }
    FreeImportDIB(&dib);
    // A perfect match has squares of 0 and would divide by zero. Otherwise the mean is taken over
    // 13 x 7 x 3 = 273 samples: a bound of 40 dB allows a mean squared error of about 6.5, one of
    // 24 dB about 259.
    if (minPsnr > 0 && squares > 0) {
        EXPECT_GE(10 * std::log10(255.0 * 255.0 / (squares / (W * H * 3))), minPsnr) << path;
    }
}

// dpi and bits are what the library reports, not always what the file stores: the 16-bit files are
// expected as 24 bits. A psnr of 0 asks for exact pixels.
struct FileCase { const char *file; Kind kind; int pages; u32 dpi; u32 bits; double psnr; };

// The open dialog's preview of the file in a 26 x 60 box: the picture at
// twice its size, centred, bottom row first, opaque unless it has alpha.
void ExpectPreview(const std::string &path, Kind kind, double minPsnr)
{
    // A popup without a border has a client area of the full 26 x 60. The width limits the scale
    // to 26 / 13 = 2; the height alone would allow more than 8.
    HWND box = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 2 * W, 60, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, box);
    u8 *buffer = nullptr;
    u32 bw = 0, bh = 0;
    ASSERT_EQ(1, AccuPreviewFile(box, path.c_str(), nullptr, &buffer, &bw, &bh));
    DestroyWindow(box);
    ASSERT_NE(nullptr, buffer);
    ASSERT_EQ(2u * W, bw);
    ASSERT_EQ(60u, bh);
    // The picture takes 14 of the 60 rows, so top is 23 and it fills rows 23 to 36. The margins
    // are not compared here.
    const u32 top = (60 - 2 * H) / 2;
    double squares = 0;
    for (u32 r = 0; r < 2u * H; r++)
        for (u32 x = 0; x < 2u * W; x++) {
            // The preview has 4 bytes a pixel and no gap between rows, so bw alone gives the row
            // length.
            const u8 *px = buffer + ((size_t)(top + r) * bw + x) * 4;
            // Each source pixel covers a 2 x 2 block: r = 0 and 1 are source row 6, r = 12 and 13
            // are row 0.
            u32 sx = x / 2, sy = H - 1 - r / 2;
            u8 want[3];
            Want(kind, sx, sy, 0, want);
            for (int c = 0; c < 3; c++) {
                int d = (int)px[2 - c] - (int)want[c];
                squares += (double)d * d;
                if (minPsnr <= 0) {
                    ASSERT_EQ(0, d) << path << " preview pixel " << x << "," << r;
                }
            }
            ASSERT_EQ(WantAlpha(kind, sx, sy), px[3]) << path << " preview alpha " << x << "," << r;
        }
    // The preview buffer belongs to the caller and goes back through MemFree.
    MemFree(buffer);
    if (minPsnr > 0 && squares > 0) {
        EXPECT_GE(10 * std::log10(255.0 * 255.0 / (squares / (4 * W * H * 3))), minPsnr) << path;
    }
}

} // namespace

TEST(AccuLibrary, ReadsFilesOfOutsideWriters)
{
    // Must be set before the first read, since the cases without a stored resolution expect this
    // value back. It is a global and keeps the value after the test.
    DefaultResolution[0] = DefaultResolution[1] = 300;
    // Files that store no resolution take the default one (300 dpi).
    const FileCase cases[] = {
        { "pil-mapped8-pages3.gif", KIND_MAPPED, 3, 300, 8, 0 },      // GIF has no resolution
        { "magick-rgb24-pages3.tif", KIND_RGB, 3, 200, 24, 0 },
        { "pil-rgb24-nores.tif", KIND_RGB, 1, 300, 24, 0 },
        { "pil-bw1.pcx", KIND_BW, 1, 100, 1, 0 },
        { "pil-mapped8.pcx", KIND_MAPPED, 1, 100, 8, 0 },
        { "pil-grey8.pcx", KIND_GREY, 1, 100, 8, 0 },
        { "pil-rgb24.pcx", KIND_RGB, 1, 100, 24, 0 },
        { "pil-grey8.jpg", KIND_GREY, 1, 300, 8, 40 },                // JFIF with an aspect only
        { "pil-rgb24-300dpi.jpg", KIND_RGB, 1, 300, 24, 24 },
        // BMP is the library's own: every kind, none through the Imaging
        // Component (which faults on the 32-bit BI_BITFIELDS ones).
        { "magick-mapped8-rle.bmp", KIND_MAPPED, 1, 96, 8, 0 },
        { "pil-bw1.bmp", KIND_BW, 1, 150, 1, 0 },
        { "pil-mapped8.bmp", KIND_MAPPED, 1, 150, 8, 0 },
        { "pil-rgb24.bmp", KIND_RGB, 1, 150, 24, 0 },
        { "magick-mapped4.bmp", KIND_MAPPED, 1, 96, 4, 0 },
        { "magick-rgb565.bmp", KIND_565, 1, 72, 24, 0 },
        { "magick-argb32.bmp", KIND_RGBA, 1, 72, 32, 0 },
        { "hand-core-mapped8.bmp", KIND_MAPPED, 1, 300, 8, 0 },
        { "hand-core-rgb24.bmp", KIND_RGB, 1, 300, 24, 0 },
        { "hand-topdown-rgb24.bmp", KIND_RGB, 1, 150, 24, 0 },
        { "hand-rle4.bmp", KIND_MAPPED, 1, 96, 4, 0 },
        { "hand-rgb555.bmp", KIND_555, 1, 72, 24, 0 },
        { "hand-bitfields32.bmp", KIND_RGB, 1, 300, 24, 0 },
        { "hand-bitfields32-rgb.bmp", KIND_RGB, 1, 300, 24, 0 },      // faults in Wine's decoder
        { "hand-topdown-bitfields10.bmp", KIND_RGB, 1, 300, 24, 0 },
    };
    for (const FileCase &c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = Data(c.file);
        EXPECT_EQ(c.pages, AccuPageCount(path.c_str()));
        ImageFileInfo info = {};
        ASSERT_EQ(0, AccuReadFileInfo(path.c_str(), &info));
        EXPECT_EQ((u32)W, info.fi_width);
        EXPECT_EQ((u32)H, info.fi_height);
        EXPECT_EQ(c.dpi, info.fi_resolutionX);
        EXPECT_EQ(c.dpi, info.fi_resolutionY);
        EXPECT_EQ(c.bits, info.fi_bitsPerPixel);
        // fi_page is the index of the last page, not a count: 2 for a file of three pages, 0 for a
        // single one.
        EXPECT_EQ((u32)(c.pages - 1), info.fi_page);
        EXPECT_NE(0u, info.fi_fileSize);
        // Bit 0 is masked out of the comparison. The rest depends on the reported depth alone: one
        // value for 1 bit, one for 2 to 8 bits, one for anything deeper.
        EXPECT_EQ(c.bits == 1 ? 0x80700u : c.bits <= 8 ? 0x80602u : 0x80600u, info.fi_typeFlags & ~1u);
        i32 size[2] = {};
        u32 bits = 0;
        ASSERT_EQ(1, AccuGetImageSize(path.c_str(), size, &bits, 0));
        EXPECT_EQ(W, size[0]);
        EXPECT_EQ(c.bits, bits);
        for (int p = 0; p < c.pages; p++)
            ExpectPage(path, p, c.kind, c.psnr);
        // The preview shows page 0, so a file of several pages is previewed once.
        ExpectPreview(path, c.kind, c.psnr);
        // 7 is a page that none of the files has. It shows whether the call wrote to the variable:
        // with several pages it must return 1 and leave the 7, with a single page return 0 and
        // store 0.
        int page = 7;
        EXPECT_EQ(c.pages > 1 ? 1 : 0, AskImagePage(path.c_str(), &page, 0));
        EXPECT_EQ(c.pages > 1 ? 7 : 0, page);
    }
}

TEST(AccuLibrary, RefusesWhatItCannotRead)
{
    // EXPECT_GT(0, n) holds when 0 > n, so a missing file must give a negative count, not 0 pages.
    EXPECT_GT(0, AccuPageCount((std::string(PV_TEST_DATA) + "/missing.gif").c_str()));
    ImageFileInfo info = {};
    EXPECT_EQ(-1, AccuReadFileInfo((std::string(PV_TEST_DATA) + "/missing.gif").c_str(), &info));
    // A text file is no image.
    std::string bad = OutDir() + "/not-an-image.gif";
    // Fails harmlessly when the folder exists, so the result is ignored. Each test that writes
    // there makes the call itself and so can run alone or in any order.
    CreateDirectoryA(OutDir().c_str(), nullptr);
    HANDLE f = CreateFileA(bad.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n;
    WriteFile(f, "hello, no picture here", 22, &n, nullptr);
    CloseHandle(f);
    EXPECT_EQ(-1, AccuReadFileInfo(bad.c_str(), &info));
    AccuImportDIB dib = {};
    EXPECT_EQ(0, AccuReadImportDIB(bad.c_str(), nullptr, &dib));
    // The struct was cleared to 0, so the failed read itself must have set the -1.
    EXPECT_EQ(-1, dib.id_image);
    DeleteFileA(bad.c_str());
    // A page past the last one.
    dib = {};
    // The file has pages 0 to 2, so 3 is the first index past the end.
    dib.id_page = 3;
    EXPECT_EQ(0, AccuReadImportDIB(Data("pil-mapped8-pages3.gif").c_str(), nullptr, &dib));
}

TEST(AccuLibrary, LoadsAtTheWantedSize)
{
    // Width, then height: exactly twice the 13 x 7 source, so each source pixel becomes a 2 x 2
    // block.
    i32 wanted[2] = { 26, 14 };
    AccuImportDIB dib = {};
    ASSERT_EQ(1, AccuReadImportDIB(Data("pil-rgb24.pcx").c_str(), wanted, &dib));
    EXPECT_EQ(26u, dib.id_width);
    EXPECT_EQ(14u, dib.id_height);
    u8 *row = nullptr;
    // The first row delivered is row 13 of the enlarged picture, and 13 / 2 gives source row 6.
    ImportDIBNextRow(&dib, &row);          // bottom row: image row 6 of the source
    u8 want[3];
    Rgb(5, 6, 0, want);
    // Byte 42 is the red of column 10; Rgb(5, 6, 0) makes it 50.
    EXPECT_EQ(want[0], row[10 * 4 + 2]);   // column 10 comes from source column 5
    FreeImportDIB(&dib);
}

// {==== writing: every format id, read back, left for the judges

namespace {

// What PullRow needs for one write. pixels is borrowed, so the vector behind it must outlive the
// write. calls counts the rows handed over, and stopAt is the row index to refuse, or -1 for none.
struct WriteState { const u8 *pixels; u32 stride; int calls; int stopAt; };

// The library calls this for each row it wants, and a result other than 0 ends the write. A
// refused row is not counted, so refusing row 3 leaves calls at 3. The copy takes bytes from the
// start of a stored row, so bytes must not exceed the stride.
int __cdecl PullRow(u8 *row, void *user, int index, int bytes)
{
    WriteState *s = (WriteState *)user;
    if (s->stopAt >= 0 && index == s->stopAt)
        return -1;
    s->calls++;
    std::memcpy(row, s->pixels + (size_t)index * s->stride, (size_t)bytes);
    return 0;
}

// BITMAPINFO declares a single colour entry. This layout puts a full table right behind the
// header, so its address can be cast to BITMAPINFO for the library.
struct Bmi { BITMAPINFOHEADER h; RGBQUAD colors[256]; };

// The fixture picture in DIB order at 8 (mapped) or 24 bits.
std::vector<u8> Picture(Kind kind, u32 bits, Bmi *bmi, u32 *stride)
{
    *bmi = {};
    bmi->h.biSize = 40;
    bmi->h.biWidth = W;
    // A positive height means that the rows are stored bottom first, as the loop below fills them.
    bmi->h.biHeight = H;
    bmi->h.biPlanes = 1;
    bmi->h.biBitCount = (WORD)bits;
    bmi->h.biXPelsPerMeter = bmi->h.biYPelsPerMeter = 5906;   // 150 dpi
    *stride = (W * bits / 8 + 3) & ~3u;
    // The vector starts as zeros, so the padding bytes are defined. At 8 bits the stride is 16 and
    // the block 112 bytes; at 24 bits 40 and 280.
    std::vector<u8> px((size_t)*stride * H);
    // The 16 colours repeat through all 256 entries, because biClrUsed stays 0 and that means a
    // full table at 8 bits.
    for (u32 i = 0; i < 256; i++) {
        u8 c[3];
        Palette(i % 16, c);
        // RGBQUAD holds blue, green, red and a reserved byte, the reverse of what Palette returns.
        bmi->colors[i] = { c[2], c[1], c[0], 0 };
    }
    for (u32 r = 0; r < (u32)H; r++)
        for (u32 x = 0; x < (u32)W; x++) {
            u32 y = H - 1 - r;
            u8 *p = px.data() + (size_t)r * *stride;
            // At 8 bits the picture is the mapped one whatever kind says; kind matters for 24 bits
            // alone.
            if (bits == 8)
                p[x] = (u8)Index(x, y, 0);
            else {
                u8 c[3];
                Want(kind, x, y, 0, c);
                p[x * 3] = c[2]; p[x * 3 + 1] = c[1]; p[x * 3 + 2] = c[0];
            }
        }
    return px;
}

// Writes the expected pixels top row first as R, G, B, without header or padding: 273 bytes. That
// is not the DIB order of Picture, so the two must not be swapped.
void WriteRaw(const std::string &path, Kind kind)
{
    std::vector<u8> raw;
    for (u32 y = 0; y < (u32)H; y++)
        for (u32 x = 0; x < (u32)W; x++) {
            u8 c[3];
            Want(kind, x, y, 0, c);
            raw.insert(raw.end(), c, c + 3);
        }
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n;
    WriteFile(f, raw.data(), (DWORD)raw.size(), &n, nullptr);
    CloseHandle(f);
}

} // namespace

TEST(AccuLibrary, WritesEveryFormatItHas)
{
    CreateDirectoryA(OutDir().c_str(), nullptr);
    // psnr works as in FileCase, but a negative value skips the reading back, as for the TGA.
    struct Case { const char *name; int id; Kind kind; u32 bits; double psnr; } cases[] = {
        { "ours-rgb24.bmp", ACCU_BMP, KIND_RGB, 24, 0 },
        { "ours-mapped8.bmp", ACCU_BMP, KIND_MAPPED, 8, 0 },
        { "ours-mapped8-rle.bmp", ACCU_BMP_RLE, KIND_MAPPED, 8, 0 },
        { "ours-mapped8.gif", ACCU_GIF, KIND_MAPPED, 8, 0 },
        // A 13 x 7 picture of sharp colour edges, chroma halved by the
        // encoder, whose quality setting Wine ignores.
        { "ours-rgb24.jpg", ACCU_JPG, KIND_RGB, 24, 22 },
        { "ours-rgb24.pcx", ACCU_PCX, KIND_RGB, 24, 0 },
        { "ours-mapped8.pcx", ACCU_PCX, KIND_MAPPED, 8, 0 },
        { "ours-mapped8.tga", ACCU_TGA, KIND_MAPPED, 8, -1 },
        { "ours-rgb24-lzw.tif", ACCU_TIF_LZW, KIND_RGB, 24, 0 },
        { "ours-mapped8-lzw.tif", ACCU_TIF_LZW, KIND_MAPPED, 8, 0 },
    };
    AccuLibSetJpegQuality(90);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bmi bmi;
        u32 stride;
        std::vector<u8> px = Picture(c.kind, c.bits, &bmi, &stride);
        std::string path = OutDir() + "/" + c.name;
        HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, f);
        WriteState ws = { px.data(), stride, 0, -1 };
        EXPECT_EQ(0, AccuLibWriteFile(f, (const BITMAPINFO *)&bmi, c.id, PullRow, &ws));
        // The file was opened without sharing, so it must be closed before ExpectPage opens it by
        // name.
        CloseHandle(f);
        // One call for each of the 7 rows: none skipped, none asked for twice.
        EXPECT_EQ(H, ws.calls);
        WriteRaw(path + ".raw", c.kind);
        if (c.psnr >= 0)            // the library reads no TGA of its own
            ExpectPage(path, 0, c.kind, c.psnr);
    }
}

TEST(AccuLibrary, WriteEndsWhenARowIsRefusedAndRefusesUnknownIds)
{
    Bmi bmi;
    u32 stride;
    std::vector<u8> px = Picture(KIND_RGB, 24, &bmi, &stride);
    std::string path = OutDir() + "/stopped.bmp";
    CreateDirectoryA(OutDir().c_str(), nullptr);
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // Rows 0, 1 and 2 are delivered and row 3 is refused.
    WriteState ws = { px.data(), stride, 0, 3 };
    EXPECT_EQ(ACCU_ERR_CANCEL, AccuLibWriteFile(f, (const BITMAPINFO *)&bmi, ACCU_BMP, PullRow, &ws));
    EXPECT_EQ(3, ws.calls);
    // The count starts again at 0, so the check below proves that the three refusals come before
    // any row is pulled.
    ws = { px.data(), stride, 0, -1 };
    EXPECT_EQ(ACCU_ERR_FORMAT, AccuLibWriteFile(f, (const BITMAPINFO *)&bmi, 5, PullRow, &ws));
    EXPECT_EQ(ACCU_ERR_FORMAT, AccuLibWriteFile(f, (const BITMAPINFO *)&bmi, 14, PullRow, &ws));
    // The id is valid here, but the picture has 24 bits and GIF holds at most 8.
    EXPECT_EQ(ACCU_ERR_DEPTH, AccuLibWriteFile(f, (const BITMAPINFO *)&bmi, ACCU_GIF, PullRow, &ws));
    EXPECT_EQ(0, ws.calls);
    // The stopped BMP went to this same handle, so it too must leave no bytes behind, not even a
    // header.
    EXPECT_EQ(0u, GetFileSize(f, nullptr));
    CloseHandle(f);
    DeleteFileA(path.c_str());
}

TEST(AccuLibrary, ResolutionsAreWrittenRounded)
{
    // 300 dpi is 11811 pixels per metre; 11811 x 0.0254 is 299.9994.
    CreateDirectoryA(OutDir().c_str(), nullptr);
    struct Case { const char *name; int id; } cases[] = {
        { "res300.jpg", ACCU_JPG }, { "res300.bmp", ACCU_BMP }, { "res300.pcx", ACCU_PCX },
        { "res300.tif", ACCU_TIF_LZW },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bmi bmi;
        u32 stride;
        std::vector<u8> px = Picture(KIND_RGB, 24, &bmi, &stride);
        bmi.h.biXPelsPerMeter = bmi.h.biYPelsPerMeter = 11811;
        std::string path = OutDir() + "/" + c.name;
        // Read access is needed as well, because the header is read back through the same handle.
        HANDLE f = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, f);
        WriteState ws = { px.data(), stride, 0, -1 };
        ASSERT_EQ(0, AccuLibWriteFile(f, (const BITMAPINFO *)&bmi, c.id, PullRow, &ws));
        u8 head[20] = {};
        DWORD n = 0;
        // Without the rewind the read would start where the writer left the file pointer.
        SetFilePointer(f, 0, nullptr, FILE_BEGIN);
        ReadFile(f, head, sizeof head, &n, nullptr);
        CloseHandle(f);
        if (c.id == ACCU_JPG) {
            // JFIF density: dots per inch, 300 by 300.
            ASSERT_EQ(0, std::memcmp(head + 6, "JFIF", 4));
            EXPECT_EQ(1, head[13]);
            // The density is big-endian: 300 is the bytes 1 and 44. It follows the unit byte at
            // 13, where 1 means dots per inch.
            EXPECT_EQ(300, head[14] << 8 | head[15]);
            EXPECT_EQ(300, head[16] << 8 | head[17]);
        }
        ImageFileInfo info = {};
        ASSERT_EQ(0, AccuReadFileInfo(path.c_str(), &info));
        // Cutting 299.9994 instead of rounding it would give 299 here.
        EXPECT_EQ(300u, info.fi_resolutionX);
        EXPECT_EQ(300u, info.fi_resolutionY);
        // Left for the judges, with the resolution they must read.
        WriteRaw(path + ".raw", KIND_RGB);
        HANDLE d = CreateFileA((path + ".dpi").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        WriteFile(d, "300", 3, &n, nullptr);
        CloseHandle(d);
    }
}

// }==== writing

TEST(AccuLibrary, PreviewFitsAndCentresTheImage)
{
    // A 100 x 50 picture: left half red, right half blue.
    LibPicture pic;
    ASSERT_EQ(LIB_OK, LibPictureAlloc(&pic, 100, 50, 24));
    for (u32 y = 0; y < 50; y++)
        for (u32 x = 0; x < 100; x++)
            LibRow(&pic, y)[x * 3 + (x < 50 ? 2 : 0)] = 255;
    std::vector<u8> bytes;
    ASSERT_EQ(LIB_OK, BmpEncode(pic, false, &bytes));
    CreateDirectoryA(OutDir().c_str(), nullptr);
    std::string path = OutDir() + "/preview-100x50.bmp";
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n;
    WriteFile(f, bytes.data(), (DWORD)bytes.size(), &n, nullptr);
    CloseHandle(f);

    // The 100 x 50 picture scales by 56 / 100 to 56 x 28. That leaves (60 - 28) / 2 = 16 rows on
    // each side, so the picture fills rows 16 to 43.
    HWND box = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 56, 60, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, box);
    u8 *buffer = nullptr;
    u32 w = 0, h = 0;
    ASSERT_EQ(1, AccuPreviewFile(box, path.c_str(), nullptr, &buffer, &w, &h));
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(56u, w);
    EXPECT_EQ(60u, h);
    // Asked from the system at run time, because the window colour depends on the user's settings.
    COLORREF bg = GetSysColor(COLOR_WINDOW);
    auto at = [&](u32 x, u32 y) { return buffer + ((size_t)y * w + x) * 4; };
    EXPECT_EQ(GetRValue(bg), at(0, 15)[2]);          // above the picture: the window colour
    EXPECT_EQ(255, at(0, 16)[2]);                    // its first row, red at the left
    EXPECT_EQ(255, at(55, 43)[0]);                   // its last row, blue at the right
    EXPECT_EQ(GetRValue(bg), at(0, 44)[2]);
    MemFree(buffer);

    // Stopped by the user: 0 and no buffer.
    EXPECT_EQ(0, AccuPreviewFile(box, path.c_str(), [] { return 1; }, &buffer, &w, &h));
    // The variable still held the pointer freed above, so the stopped call must itself have set it
    // to null.
    EXPECT_EQ(nullptr, buffer);
    DestroyWindow(box);
    DeleteFileA(path.c_str());
}
