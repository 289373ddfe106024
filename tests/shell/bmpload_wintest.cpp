// The bitmap loader on files of each kind: which become screen bitmaps,
// with what bit count, and which give 0.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <string>
#include <vector>
#include "shell/bmpload.h"

namespace {

// One row says how to build a file and what the loader must do with it. The value in bits goes
// into the header and is also the bit count expected back. A negative height asks for a top-down
// file.
struct Shape {
    const char *what;
    bool fileHeader;
    u32 headerSize;
    i32 height;
    u16 bits;
    u32 tableEntries;
    bool loads;
};

// A 4-pixel-wide file whose every pixel is index 1 (or colour 0x0000FF for
// deep pixels: red).
std::string Write(const Shape &s)
{
    std::vector<u8> f;
    auto le16 = [&](u32 v) { f.push_back((u8)v); f.push_back((u8)(v >> 8)); };
    auto le32 = [&](u32 v) { le16(v & 0xFFFF); le16(v >> 16); };
    const i32 w = 4;
    u32 entry = s.headerSize == 12 ? 3 : 4;
    // Offset of the first pixel byte. With a file header, a 40-byte header and 256 entries of 4
    // bytes it is 14 + 40 + 1024 = 1078; the 12-byte header with 3-byte entries gives 14 + 12 +
    // 768 = 794.
    u32 start = (s.fileHeader ? 14 : 0) + s.headerSize + s.tableEntries * entry;
    if (s.fileHeader) {
        f.push_back('B');
        f.push_back('M');
        le32(0);
        le32(0);
        le32(start);
    }
    // The 12-byte header holds width and height as 16-bit words, the longer ones as 32-bit values,
    // so the two need separate writers.
    if (s.headerSize == 12) {
        le32(12); le16(w); le16((u32)s.height); le16(1); le16(s.bits);
    } else {
        le32(s.headerSize); le32(w); le32((u32)s.height); le16(1); le16(s.bits);
        le32(0); le32(0); le32(0); le32(0); le32(0); le32(0);
        // Fills the 108 and 124 byte headers up to the size they declare; a 40-byte header is
        // already complete here.
        while (f.size() < (s.fileHeader ? 14u : 0u) + s.headerSize)
            f.push_back(0);
    }
    for (u32 i = 0; i < s.tableEntries; ++i) {
        f.push_back(i == 1 ? 0 : 255);      // entry 1 is red, the others white
        f.push_back(i == 1 ? 0 : 255);
        f.push_back(255);
        if (entry == 4)
            f.push_back(0);
    }
    u32 rows = (u32)(s.height < 0 ? -s.height : s.height);
    // Rows are padded to whole 4-byte units: 4 pixels of 24 bits are 96 bits, so 12 bytes, while 4
    // pixels of 1 bit still take 4 bytes.
    u32 stride = (s.bits * (u32)w + 31) / 32 * 4;
    for (u32 y = 0; y < rows; ++y) {
        std::vector<u8> row(stride, 0);
        for (i32 x = 0; x < w; ++x) {
            switch (s.bits) {
            case 1: row[0] |= (u8)(0x80 >> x); break;
            case 4: row[(size_t)x / 2] |= (u8)(x % 2 ? 0x01 : 0x10); break;
            case 8: row[(size_t)x] = 1; break;
            case 24: row[(size_t)x * 3 + 2] = 255; break;
            // Little-endian 0x7C00, the five red bits of a 5-5-5 pixel.
            case 16: row[(size_t)x * 2 + 1] = 0x7C; break;
            case 32: row[(size_t)x * 4 + 2] = 255; break;
            }
        }
        f.insert(f.end(), row.begin(), row.end());
    }
    char path[MAX_PATH];
    GetTempPathA(sizeof path, path);
    std::string name = std::string(path) + "bmpload.bmp";
    FILE *out = std::fopen(name.c_str(), "wb");
    std::fwrite(f.data(), 1, f.size(), out);
    std::fclose(out);
    return name;
}

COLORREF PixelOf(HBITMAP bm, int x, int y)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    COLORREF c = GetPixel(dc, x, y);
    // The bitmap must leave the DC before the caller can delete it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

TEST(BmpLoad, KindsOfFiles)
{
    const Shape shapes[] = {
        { "1 bit", true, 40, 3, 1, 2, true },
        { "4 bits", true, 40, 3, 4, 16, true },
        { "8 bits", true, 40, 3, 8, 256, true },
        { "24 bits, 3-3-2 palette", true, 40, 3, 24, 0, true },
        { "16 bits without a table", true, 40, 3, 16, 0, false },
        { "32 bits without a table", true, 40, 3, 32, 0, false },
        { "no file header", false, 40, 3, 8, 256, true },
        { "core header", true, 12, 3, 8, 256, true },
        { "header of 108 bytes", true, 108, 3, 8, 256, false },
        { "header of 124 bytes", true, 124, 3, 8, 256, false },
        { "top-down", true, 40, -3, 8, 256, true },
    };
    for (const Shape &s : shapes) {
        SCOPED_TRACE(s.what);
        std::string path = Write(s);
        // The value -1 shows whether the loader wrote a bit count: a refused file must leave it
        // untouched.
        int bits = -1;
        HBITMAP bm = LoadBmpBitmap(path.c_str(), &bits);
        EXPECT_EQ(s.loads, bm != nullptr);
        if (bm) {
            EXPECT_EQ(s.bits, bits);
            BITMAP info;
            ASSERT_TRUE(GetObjectA(bm, sizeof info, &info));
            EXPECT_EQ(4, info.bmWidth);
            EXPECT_EQ(3, info.bmHeight);
            // All pixels are red, so one test serves each depth and both row orders.
            EXPECT_EQ(RGB(255, 0, 0), PixelOf(bm, 1, 1));
            DeleteObject(bm);
        } else {
            EXPECT_EQ(-1, bits);
        }
        DeleteFileA(path.c_str());
    }
    // The bit count pointer may be null.
    EXPECT_EQ(nullptr, LoadBmpBitmap("no such file.bmp", nullptr));
}

} // namespace
