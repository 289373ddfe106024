// The bitmap file reader: the depths and header forms it reads, and
// damaged headers that must not make it read or allocate past the file.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "shell/dibfile.h"

namespace {

// Describes one bitmap to build, by default 3 x 2 at 8 bits. The counts in the header are separate
// from what is really written, so a test can make a header that promises more than the file holds.
struct BmpShape {
    bool fileHeader = true;
    u32 headerSize = 40;
    i32 width = 3, height = 2;
    u16 bits = 8;
    u32 compression = 0;
    u32 sizeImage = 0;
    u32 clrUsed = 0;
    u32 tableEntries = 0;        // entries actually written
    i64 bitsBytes = -1;          // -1: the full rows
};

// Lays out the optional 14-byte file header, the bitmap header, the colour table and the rows, in
// that order. Fields are written as given without checks, since the refusal tests need bad ones.
std::vector<u8> MakeBmp(const BmpShape &s)
{
    std::vector<u8> f;
    // Low byte first, as bitmap files store numbers: 0x1234 becomes 34 12.
    auto le16 = [&](u32 v) { f.push_back((u8)v); f.push_back((u8)(v >> 8)); };
    auto le32 = [&](u32 v) { le16(v & 0xFFFF); le16(v >> 16); };
    // The 12-byte core header goes with three-byte colours; the longer headers use four bytes.
    u32 entry = s.headerSize == 12 ? 3 : 4;
    u32 tableBytes = s.tableEntries * entry;
    // Where the rows begin, stored in the file header. With 256 colours and a 40-byte header this
    // is 14 + 40 + 1024 = 1078.
    u32 start = (s.fileHeader ? 14 : 0) + s.headerSize + tableBytes;
    if (s.fileHeader) {
        f.push_back('B');
        f.push_back('M');
        le32(0);
        le32(0);
        le32(start);
    }
    if (s.headerSize == 12) {
        le32(12);
        // A core header has only 16 bits for each dimension, so larger values lose their upper
        // half here.
        le16((u32)s.width);
        le16((u32)s.height);
        le16(1);
        le16(s.bits);
    } else {
        le32(s.headerSize);
        le32((u32)s.width);
        le32((u32)s.height);
        le16(1);
        le16(s.bits);
        le32(s.compression);
        le32(s.sizeImage);
        le32(2835);
        le32(2835);
        le32(s.clrUsed);
        le32(0);
        // Pads longer headers with zeros, 68 bytes for size 108, so that the table still starts
        // where the header size says.
        for (u32 i = 40; i < s.headerSize; ++i)
            f.push_back(0);
    }
    for (u32 i = 0; i < s.tableEntries; ++i) {
        // The three factors differ so that swapped channels are noticed. Values wrap at 256: blue
        // of entry 86 is 258, stored as 2.
        f.push_back((u8)(i * 3));        // blue
        f.push_back((u8)(i * 5));        // green
        f.push_back((u8)(i * 7));        // red
        if (entry == 4)
            f.push_back(0xEE);           // the reader writes 0 here
    }
    // Widened before negation, because the most negative 32-bit height has no positive counterpart
    // in 32 bits.
    u64 rows = (u64)(s.height < 0 ? -(i64)s.height : s.height);
    // Rows are padded to whole 32-bit units: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3
    // units, so 12 bytes.
    u64 full = ((u64)s.bits * (u64)(u32)s.width + 31) / 32 * 4 * rows;
    u64 n = s.bitsBytes < 0 ? full : (u64)s.bitsBytes;
    // The limit of 1 MB matters for the bad shapes: width -3 taken as unsigned would otherwise ask
    // for gigabytes.
    for (u64 i = 0; i < n && i < (1u << 20); ++i)
        f.push_back((u8)(0x40 + i));
    return f;
}

// Runs the header step alone and returns its status. The reader works on the vector's memory, so
// the file has to live until the call returns, which a temporary argument does.
int Read(const std::vector<u8> &file, DibFileInfo *info)
{
    ImgIo io;
    ImgIoFromMemory(&io, file.data(), file.size());
    return DibReadHeader(&io, 0, info);
}

// Goes through both steps: the header fills info, info gives the block size, and the second read
// fills the block. The status is that of the last step run; if the header is refused the block is
// empty.
std::vector<u8> Packed(const std::vector<u8> &file, int *status)
{
    ImgIo io;
    ImgIoFromMemory(&io, file.data(), file.size());
    DibFileInfo info;
    *status = DibReadHeader(&io, 0, &info);
    // Leaves before DibPackedSize, which must not size a block from a refused header.
    if (*status != DIB_FILE_OK)
        return {};
    std::vector<u8> block((size_t)DibPackedSize(&info));
    *status = DibReadPacked(&io, &info, block.data(), block.size());
    return block;
}

TEST(DibFile, DepthsAndTheirTables)
{
    struct Row { u16 bits; u32 entries; u32 colors; u64 stride; };
    // Stride is for 3 pixels: 3, 12 and 24 bits all round up to 4 bytes, while 72 and 96 bits need
    // 12.
    const Row rows[] = {
        { 1, 2, 2, 4 }, { 4, 16, 16, 4 }, { 8, 256, 256, 4 }, { 24, 0, 0, 12 }, { 32, 0, 0, 12 },
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.bits);
        BmpShape s;
        s.bits = r.bits;
        s.tableEntries = r.entries;
        std::vector<u8> file = MakeBmp(s);
        DibFileInfo info;
        ASSERT_EQ(DIB_FILE_OK, Read(file, &info));
        EXPECT_EQ(r.colors, info.di_colors);
        // The file says 0 colours used, so the reader must take the count from the depth and fill
        // it in, for example 256 at 8 bits.
        EXPECT_EQ(r.colors, info.di_header.dh_clrUsed);
        EXPECT_EQ(r.stride * 2, info.di_rowBytes);
        EXPECT_EQ(info.di_rowBytes, info.di_header.dh_sizeImage);
        EXPECT_EQ(14u + 40 + r.entries * 4, info.di_bitsOffset);
        // Looks at entry 1, bytes 4 to 7 of the table, because entry 0 is black and would hide a
        // wrong channel order. The last byte was 0xEE in the file.
        if (r.colors > 1) {
            EXPECT_EQ(3, info.di_table[4]);
            EXPECT_EQ(5, info.di_table[5]);
            EXPECT_EQ(7, info.di_table[6]);
            EXPECT_EQ(0, info.di_table[7]);
        }
        int st;
        std::vector<u8> block = Packed(file, &st);
        ASSERT_EQ(DIB_FILE_OK, st);
        ASSERT_EQ(40 + r.colors * 4 + info.di_rowBytes, block.size());
        // The packed block has no file header, so its rows start at 40 plus the table, while those
        // in the file start at di_bitsOffset.
        EXPECT_EQ(0, std::memcmp(block.data() + 40 + r.colors * 4, file.data() + info.di_bitsOffset,
                                 (size_t)info.di_rowBytes));
    }
}

TEST(DibFile, WithoutFileHeaderTheBitsFollowTheTable)
{
    BmpShape s;
    s.fileHeader = false;
    s.bits = 4;
    s.tableEntries = 16;
    DibFileInfo info;
    // With no file header there is no stored offset to rows, so it is worked out from the header
    // and table: 40 + 64 = 104.
    ASSERT_EQ(DIB_FILE_OK, Read(MakeBmp(s), &info));
    EXPECT_EQ(40u + 16 * 4, info.di_bitsOffset);
}

TEST(DibFile, CoreHeaderReadsAsTheInformationHeader)
{
    BmpShape core, full;
    core.headerSize = 12;
    core.tableEntries = full.tableEntries = 256;
    int a, b;
    std::vector<u8> pa = Packed(MakeBmp(core), &a);
    std::vector<u8> pb = Packed(MakeBmp(full), &b);
    ASSERT_EQ(DIB_FILE_OK, a);
    ASSERT_EQ(DIB_FILE_OK, b);
    // The core table is 768 bytes in the file but 1024 in the block, because each colour is
    // widened to four bytes. Both blocks come to 40 + 1024 + 8 = 1072.
    ASSERT_EQ(pa.size(), pb.size());
    // Same header apart from the resolutions (0 for a core file) and
    // clrImportant; same table and bits.
    DibHeader ha, hb;
    DibHeaderGet(pa.data(), &ha);
    DibHeaderGet(pb.data(), &hb);
    EXPECT_EQ(40u, ha.dh_size);
    EXPECT_EQ(hb.dh_width, ha.dh_width);
    EXPECT_EQ(hb.dh_height, ha.dh_height);
    EXPECT_EQ(hb.dh_sizeImage, ha.dh_sizeImage);
    EXPECT_EQ(256u, ha.dh_clrUsed);
    EXPECT_EQ(256u, ha.dh_clrImportant);
    EXPECT_EQ(0, ha.dh_xPelsPerMeter);
    EXPECT_EQ(0, std::memcmp(pa.data() + 40, pb.data() + 40, pa.size() - 40));
}

TEST(DibFile, RefusedHeaders)
{
    struct Row { const char *what; BmpShape shape; int status; };
    // Starts from a full table of 256 colours and then applies the change, so each row spells out
    // only what is wrong with it.
    auto shape = [](auto f) { BmpShape s; s.tableEntries = 256; f(s); return s; };
    // The huge colour count times 4 wraps to 4 in 32 bits and would pass for a tiny table. Depth 7
    // comes with two colours and a matching table, so that only the depth is at fault.
    const Row rows[] = {
        { "header 108", shape([](BmpShape &s) { s.headerSize = 108; }), DIB_ERR_HEADER },
        { "header 124", shape([](BmpShape &s) { s.headerSize = 124; }), DIB_ERR_HEADER },
        { "huge colour count", shape([](BmpShape &s) { s.clrUsed = 0x40000001; }), DIB_ERR_COLORS },
        { "257 colours", shape([](BmpShape &s) { s.clrUsed = 257; s.tableEntries = 257; }), DIB_ERR_COLORS },
        { "table cut short", shape([](BmpShape &s) { s.tableEntries = 100; s.bitsBytes = 0; }), DIB_ERR_SHORT },
        { "wrapping width x height", shape([](BmpShape &s) {
              // One row is 0x40000000 x 4 bytes, which is 2^32 and becomes 0 in 32 bits, so a
              // narrow calculation would see an empty image.
              s.bits = 32; s.tableEntries = 0; s.width = 0x40000000; s.height = 4; s.bitsBytes = 0; }),
          DIB_ERR_SIZE },
        { "65536 x 65536", shape([](BmpShape &s) {
              // No single dimension is extreme here, but the product is 2^32 bytes, which also
              // wraps to 0.
              s.bits = 8; s.width = 65536; s.height = 65536; s.bitsBytes = 0; }), DIB_ERR_SIZE },
        { "zero width", shape([](BmpShape &s) { s.width = 0; }), DIB_ERR_SIZE },
        { "negative width", shape([](BmpShape &s) { s.width = -3; }), DIB_ERR_SIZE },
        { "zero height", shape([](BmpShape &s) { s.height = 0; }), DIB_ERR_SIZE },
        { "depth 7", shape([](BmpShape &s) { s.bits = 7; s.clrUsed = 2; s.tableEntries = 2; }), DIB_ERR_SIZE },
        { "run-length", shape([](BmpShape &s) { s.compression = 1; }), DIB_ERR_COMPRESSED },
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        DibFileInfo info;
        EXPECT_EQ(r.status, Read(MakeBmp(r.shape), &info));
    }
    DibFileInfo info;
    // The signature is right, but the data ends inside the 14-byte file header.
    const u8 tiny[] = { 'B', 'M', 0, 0 };
    ImgIo io;
    ImgIoFromMemory(&io, tiny, sizeof tiny);
    EXPECT_EQ(DIB_ERR_SHORT, DibReadHeader(&io, 0, &info));
}

TEST(DibFile, TheRowsAreSizedByTheirShapeNotByTheHeader)
{
    // An image size below the rows (1 byte for 3 x 2 x 8 bits), a file that
    // ends inside its rows and a top-down file without an image size all
    // give a block of full rows; what the file lacks reads as zeros.
    struct Row { const char *what; u32 sizeImage; i32 height; i64 bitsBytes; };
    const Row rows[] = {
        { "image size 1", 1, 2, -1 },
        { "image size 4 GB", 0xFFFFFFFF, 2, -1 },
        { "short rows", 0, 2, 5 },
        { "top-down", 0, -2, -1 },
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        BmpShape s;
        s.tableEntries = 256;
        s.sizeImage = r.sizeImage;
        s.height = r.height;
        s.bitsBytes = r.bitsBytes;
        std::vector<u8> file = MakeBmp(s);
        int st;
        std::vector<u8> block = Packed(file, &st);
        ASSERT_EQ(DIB_FILE_OK, st);
        // Header, 256 colours of 4 bytes and two rows of 4 bytes: 1072 for every row of the table,
        // whatever size the file claimed.
        ASSERT_EQ(40u + 1024 + 8, block.size());
        DibHeader h;
        DibHeaderGet(block.data(), &h);
        EXPECT_EQ(8u, h.dh_sizeImage);
        // The sign survives, so a top-down image stays top-down and its rows are not reordered.
        EXPECT_EQ(r.height, h.dh_height);
        const u8 *bits = block.data() + 40 + 1024;
        // For the short file 5 of the 8 bytes exist: 0x40 to 0x44 are expected first, then three
        // zeros.
        size_t have = r.bitsBytes < 0 ? 8 : (size_t)r.bitsBytes;
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(i < have ? (u8)(0x40 + i) : 0, bits[i]) << i;
    }
}

TEST(DibFile, NumColorsAndPaletteSize)
{
    DibHeader h = {};
    h.dh_size = 40;
    h.dh_bitCount = 8;
    EXPECT_EQ(256u, DibNumColors(&h));
    EXPECT_EQ(1024u, DibPaletteSize(&h));
    // A nonzero colours-used field takes precedence over the 256 that the depth allows.
    h.dh_clrUsed = 20;
    EXPECT_EQ(20u, DibNumColors(&h));
    // The 20 from above is still set but must be ignored for this header size: 4 bits give 16
    // colours, at 3 bytes each 48.
    h.dh_size = 12;
    h.dh_bitCount = 4;
    EXPECT_EQ(16u, DibNumColors(&h));     // a core header has no colours-used field
    EXPECT_EQ(48u, DibPaletteSize(&h));
    // Pixels of 16 bits hold their colour directly, so there is no table to count.
    h.dh_bitCount = 16;
    EXPECT_EQ(0u, DibNumColors(&h));
}

} // namespace
