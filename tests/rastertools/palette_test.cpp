// The palette table and its files: the built-in palette, .PAL and .COL
// round trips and the reader's cases, refused files leaving the palette
// as it was, .WPL files, and the palette arithmetic of the colour dialogs
// and the ramp strip.
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include "rastertools/palette.h"
#include "rastertools/rampdesc.h"
#include "shell/errors.h"

namespace {

// Makes a folder with a random number in its name, so that runs side by side hardly meet. The
// slash at the end lets callers append a bare file name. The caller has to remove the folder.
std::string TempFolder()
{
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("pvpal_" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir.string() + "/";
}

// Binary mode keeps bytes from being translated. A file that cannot be opened comes back as an
// empty vector, which the callers' size and content checks then catch.
std::vector<u8> ReadBytes(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<u8>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Opening for output empties a file that already exists, so afterwards the path holds these bytes
// and nothing older.
void WriteBytes(const std::string &path, const std::vector<u8> &bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write((const char *)bytes.data(), (std::streamsize)bytes.size());
}

// The built-in colours come as 3-byte triples, 768 bytes in all. They are copied to the front of a
// zeroed table, and PaletteFromRgbTable widens them in place, so it has to run before pt_colors is
// read.
PaletteTable Builtin()
{
    PaletteTable p;
    std::memset(&p, 0, sizeof p);
    std::memcpy(&p, PaletteBuiltinRgb(), PALETTE_SIZE * 3);
    PaletteFromRgbTable(&p);
    return p;
}

// A colour-map-only TGA header with the given map length and entry bits.
std::vector<u8> Header(int count, int bits, int idLength = 0)
{
    std::vector<u8> h(PALETTE_HEADER_BYTES, 0);
    h[0] = (u8)idLength;
    h[1] = 1;
    // The map length is stored low byte first: 300 is 0x012C and goes in as 0x2C, 0x01.
    h[5] = (u8)count;
    h[6] = (u8)(count >> 8);
    h[7] = (u8)bits;
    // The ID text lies between the header and the colour map, so callers append their entries
    // after it.
    h.resize(h.size() + (size_t)idLength, 'x');
    return h;
}

// Packs a colour as 0xRRGGBB. Alpha is left out and has to be compared on its own.
u32 Rgb(const ColorRec &c) { return (u32)c.cr_red << 16 | (u32)c.cr_green << 8 | c.cr_blue; }

TEST(Palette, BuiltinTableWidensToFullRecords)
{
    PaletteTable p = Builtin();
    struct Row { int entry; u32 rgb; } rows[] = {
        { 0, 0x000000 }, { 1, 0xFF0000 }, { 31, 0xFF00FF }, { 83, 0x009C5D }, { 112, 0xFFFFFF },
        { 127, 0x000000 }, { 143, 0xFF0000 }, { 224, 0x004040 }, { 254, 0xFFFF00 }, { 255, 0x000000 },
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.entry);
        const ColorRec &c = p.pt_colors[r.entry];
        EXPECT_EQ(r.rgb, Rgb(c));
        EXPECT_EQ(255, c.cr_alpha);
        EXPECT_EQ(255, c.cr_hlsAlpha);
        EXPECT_EQ(255, c.cr_cmykAlpha);
    }
    // Red in CMYK is magenta and yellow; a grey keeps hue byte 0.
    EXPECT_EQ(255, p.pt_colors[1].cr_magenta);
    EXPECT_EQ(255, p.pt_colors[1].cr_yellow);
    EXPECT_EQ(0, p.pt_colors[1].cr_cyan);
    // For a grey the lightness is the grey level itself, here 0x77, and with no saturation the hue
    // has no meaning, so it is held at 0.
    EXPECT_EQ(0, p.pt_colors[120].cr_hue);
    EXPECT_EQ(0x77, p.pt_colors[120].cr_light);

    ColorRec strip[RAMP_STRIP_SIZE];
    PaletteCopyRampStrip(&p, strip);
    EXPECT_EQ(0xFFFFFFu, Rgb(strip[0]));      // sixteen greys, white first
    EXPECT_EQ(0x000000u, Rgb(strip[15]));
    EXPECT_EQ(0x990000u, Rgb(strip[19]));     // then dark reds
}

TEST(Palette, FilesRoundTripAndReadEveryEntrySize)
{
    std::string dir = TempFolder();
    PaletteTable p = Builtin();
    // Alpha 77 and the reserved byte differ from what widening the built-in table gives, so a
    // reader that rebuilt the records from RGB alone would fail the memcmp below.
    p.pt_colors[5].cr_alpha = 77;
    p.pt_colors[5].cr_reserved[1] = 9;   // .PAL keeps the record whole

    // .PAL: byte for byte; .COL: B, G, R, A with the models recomputed.
    ASSERT_EQ(0, WritePaletteFile((dir + "a.pal").c_str(), &p, PALETTE_FILTER_PAL));
    // 256 records of 16 bytes make the 4096 bytes after the header.
    EXPECT_EQ((size_t)PALETTE_HEADER_BYTES + 4096, ReadBytes(dir + "a.pal").size());
    PaletteTable back;
    // Clearing the target first means that a match can come only from what the reader stored.
    std::memset(&back, 0, sizeof back);
    ASSERT_EQ(0, ReadPaletteFile((dir + "a.pal").c_str(), &back));
    EXPECT_EQ(0, std::memcmp(&p, &back, sizeof p));

    // The name ends in .pal but the filter asks for .COL, and the filter decides here: 256 entries
    // of 4 bytes give 1024 bytes, and header byte 7 says 32 bits per entry.
    ASSERT_EQ(0, WritePaletteFile((dir + "b.pal").c_str(), &p, PALETTE_FILTER_COL));
    std::vector<u8> col = ReadBytes(dir + "b.pal");
    ASSERT_EQ((size_t)PALETTE_HEADER_BYTES + 1024, col.size());
    EXPECT_EQ(32, col[7]);
    // The target is filled with 0xEE, so a field the reader failed to set would show up as a
    // mismatch.
    std::memset(&back, 0xEE, sizeof back);
    ASSERT_EQ(0, ReadPaletteFile((dir + "b.pal").c_str(), &back));
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        SCOPED_TRACE(i);
        ColorRec want = p.pt_colors[i];
        want.cr_reserved[0] = want.cr_reserved[1] = want.cr_reserved[2] = 0xEE;
        // The file holds four bytes per entry, so the HLS and CMYK fields have to be derived
        // again. The expected record goes through the same sync, which also carries the changed
        // alpha of entry 5.
        ColorRecSyncModels(&want, COLOR_SYNC_FROM_RGB);
        EXPECT_EQ(Rgb(want), Rgb(back.pt_colors[i]));
        EXPECT_EQ(want.cr_alpha, back.pt_colors[i].cr_alpha);
        EXPECT_EQ(want.cr_cmykAlpha, back.pt_colors[i].cr_cmykAlpha);
        EXPECT_EQ(want.cr_cyan, back.pt_colors[i].cr_cyan);
        EXPECT_EQ(want.cr_light, back.pt_colors[i].cr_light);
    }

    // Bytes after the colour map belong to no field, however many: a
    // whole file followed by more than a megabyte reads as the file.
    {
        std::vector<u8> big = ReadBytes(dir + "a.pal");
        // 3 << 19 is 1,572,864 extra bytes, one and a half times a megabyte.
        big.resize(big.size() + (3u << 19), 0x5A);
        std::ofstream(dir + "big.pal", std::ios::binary).write((const char *)big.data(), (std::streamsize)big.size());
        std::memset(&back, 0, sizeof back);
        ASSERT_EQ(0, ReadPaletteFile((dir + "big.pal").c_str(), &back));
        EXPECT_EQ(0, std::memcmp(&p, &back, sizeof p));
    }

    // The kind follows the extension ".COL" whatever the filter.
    ASSERT_EQ(0, WritePaletteFile((dir + "c.COL").c_str(), &p, PALETTE_FILTER_PAL));
    EXPECT_EQ((size_t)PALETTE_HEADER_BYTES + 1024, ReadBytes(dir + "c.COL").size());

    struct Case {
        const char *name;
        std::vector<u8> bytes;
        int changed;      // entries replaced from 0 on
        u32 rgb0, rgb1;   // their colours
        int alpha0, alpha1;
    };
    std::vector<Case> cases;
    {   // 3-byte entries: entry 0 transparent, the others opaque.
        // Entries are stored blue first, so the bytes 0x10, 0x20, 0x30 read as colour 0x302010.
        // With no alpha in the file, the reader supplies 0 for entry 0 and 255 for the next.
        std::vector<u8> f = Header(2, 24);
        f.insert(f.end(), { 0x10, 0x20, 0x30, 0x40, 0x50, 0x60 });
        cases.push_back({ "24-bit", f, 2, 0x302010, 0x605040, 0, 255 });
    }
    {   // 1-byte entries are greys; an ID text is skipped.
        // The ID text is five bytes of 'x', which is 0x78. A reader that did not skip it would
        // return 0x787878 as the first grey.
        std::vector<u8> f = Header(2, 8, 5);
        f.insert(f.end(), { 0x33, 0xCC });
        cases.push_back({ "grey with ID", f, 2, 0x333333, 0xCCCCCC, 0, 255 });
    }
    {   // 15-bit entries.
        // The two words are 0x001F and 0x7C00, low byte first. Blue sits in the lowest five bits
        // and red in bits 10 to 14, and a full field of 31 widens to 255.
        std::vector<u8> f = Header(2, 15);
        f.insert(f.end(), { 0x1F, 0x00, 0x00, 0x7C });
        cases.push_back({ "15-bit", f, 2, 0x0000FF, 0xFF0000, 0, 255 });
    }
    {   // 6-byte entries: the first four bytes count.
        // 48 bits are 6 bytes per entry. The fourth byte is taken as alpha, giving 4 and 8, and
        // the two 9s are stepped over so that entry 1 starts at the 5.
        std::vector<u8> f = Header(2, 48);
        f.insert(f.end(), { 1, 2, 3, 4, 9, 9, 5, 6, 7, 8, 9, 9 });
        cases.push_back({ "6-byte", f, 2, 0x030201, 0x070605, 4, 8 });
    }
    {   // 16 whole records replace entries 0..15 only.
        // 128 bits are 16 bytes, the size of a whole record. Entry 0 is black with its red set to
        // 0x42, and entry 1 is pure red with alpha 0x11, so both colour and alpha are seen to come
        // from the file.
        std::vector<u8> f = Header(16, 128);
        PaletteTable q = Builtin();
        q.pt_colors[0].cr_red = 0x42;
        q.pt_colors[1].cr_alpha = 0x11;
        f.insert(f.end(), (u8 *)&q, (u8 *)&q + 16 * sizeof(ColorRec));
        cases.push_back({ "16 records", f, 16, 0x420000, 0xFF0000, 255, 0x11 });
    }
    {   // A map length above 256 reads 256 entries.
        // The header promises 300 entries but only 256 are present. The read still succeeds, so
        // the length must be cut to 256 before the reader checks for the end of the data.
        std::vector<u8> f = Header(300, 32);
        for (int i = 0; i < PALETTE_SIZE; ++i)
            f.insert(f.end(), { (u8)i, 0, 0, 200 });
        cases.push_back({ "300 entries", f, 256, 0x000000, 0x000001, 200, 200 });
    }
    // Red 0xAB with alpha 0xCD marks entries the reader has not touched, and the loop below
    // compares them as whole records.
    PaletteTable start;
    std::memset(&start, 0, sizeof start);
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        start.pt_colors[i].cr_red = 0xAB;
        start.pt_colors[i].cr_alpha = 0xCD;
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PaletteTable q = start;
        ASSERT_EQ(0, ReadPaletteBytes(c.bytes.data(), c.bytes.size(), &q));
        EXPECT_EQ(c.rgb0, Rgb(q.pt_colors[0]));
        EXPECT_EQ(c.rgb1, Rgb(q.pt_colors[1]));
        EXPECT_EQ(c.alpha0, q.pt_colors[0].cr_alpha);
        EXPECT_EQ(c.alpha1, q.pt_colors[1].cr_alpha);
        // Starts at the first entry the file did not supply. For the 300-entry case that is 256,
        // and nothing is left to compare.
        for (int i = c.changed; i < PALETTE_SIZE; ++i)
            ASSERT_EQ(0, std::memcmp(&start.pt_colors[i], &q.pt_colors[i], sizeof(ColorRec))) << i;
    }
    std::filesystem::remove_all(dir);
}

TEST(Palette, RefusedFilesLeaveThePaletteUnchanged)
{
    PaletteTable p = Builtin();
    PaletteTable before = p;
    u8 file[PALETTE_HEADER_BYTES + 4096];
    size_t n = PaletteFileBytes(&p, 0, file);
    // Every proper prefix of a valid file ends early.
    for (size_t len = 0; len < n; ++len) {
        // A new copy for each length keeps a change made by one refused read from showing up in
        // the next.
        PaletteTable q = p;
        ASSERT_EQ(PV_ERR_EOF, ReadPaletteBytes(file, len, &q)) << len;
        ASSERT_EQ(0, std::memcmp(&q, &before, sizeof q)) << len;
    }
    // Each row changes one byte of a valid file. 136 bits would be 17 bytes, one more than a whole
    // record, and an ID length of 1 moves the map on by one byte so that its last entry is cut
    // short.
    struct Damage { const char *name; int offset; u8 value; int result; } damages[] = {
        { "0-bit entries", 7, 0, PV_ERR_BADTYPE },
        { "entries of 17 bytes", 7, 136, PV_ERR_BADTYPE },
        { "an ID text pushes the map past the end", 0, 1, PV_ERR_EOF },
    };
    u8 shortFile[PALETTE_HEADER_BYTES + 4096];
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.name);
        // Restores the valid file, so the damages do not add up.
        std::memcpy(shortFile, file, n);
        shortFile[d.offset] = d.value;
        PaletteTable q = p;
        EXPECT_EQ(d.result, ReadPaletteBytes(shortFile, n, &q));
        EXPECT_EQ(0, std::memcmp(&q, &before, sizeof q));
    }
    PaletteTable q = p;
    // A file that cannot be opened has its own code, apart from those for bad contents, and the
    // palette is left alone here too.
    EXPECT_EQ(PV_ERR_SYSTEM, ReadPaletteFile("/nonexistent/folder/x.pal", &q));
    EXPECT_EQ(0, std::memcmp(&q, &before, sizeof q));
}

TEST(Palette, FailedWriteKeepsTheOldFile)
{
    std::string dir = TempFolder();
    PaletteTable p = Builtin();
    std::string path = dir + "keep.pal";
    // Three bytes no writer here would produce, so any rewriting of the old file is seen.
    WriteBytes(path, { 1, 2, 3 });
    // The file beside it cannot be made: a folder stands in its way.
    std::filesystem::create_directories(path + ".$$$");
    // WritePaletteFile reports success as 0, so any other value means failure.
    EXPECT_NE(0, WritePaletteFile(path.c_str(), &p, PALETTE_FILTER_PAL));
    EXPECT_EQ(std::vector<u8>({ 1, 2, 3 }), ReadBytes(path));
    u32 colors[WPL_COLORS] = { 0x0A0A0A };
    WriteBytes(dir + "keep.wpl", { 7 });
    std::filesystem::create_directories(dir + "keep.wpl.$$$");
    // The .WPL functions count the other way from WritePaletteFile: 1 is success and 0 is failure.
    EXPECT_EQ(0, WplWriteFile((dir + "keep.wpl").c_str(), colors));
    EXPECT_EQ(std::vector<u8>({ 7 }), ReadBytes(dir + "keep.wpl"));
    std::filesystem::remove_all(dir);
}

TEST(Palette, CustomColourFiles)
{
    std::string dir = TempFolder();
    u32 colors[WPL_COLORS];
    // The entry number goes into the low byte, so entries differ and a wrong order would show.
    for (int i = 0; i < WPL_COLORS; ++i)
        colors[i] = 0x000A0A0Au + (u32)i;
    ASSERT_EQ(1, WplWriteFile((dir + "c.wpl").c_str(), colors));
    std::vector<u8> bytes = ReadBytes(dir + "c.wpl");
    ASSERT_EQ((size_t)WPL_FILE_BYTES, bytes.size());
    // Colours are stored low byte first, four bytes each: 0x000A0A0A opens the file with 0x0A, and
    // the next colour, 0x000A0A0B, starts at byte 4 with 0x0B.
    EXPECT_EQ(0x0A, bytes[0]);
    EXPECT_EQ(0x0B, bytes[4]);
    // Sixteen colours of 4 bytes need 64 bytes. One byte less is refused, and one byte more is
    // ignored.
    struct Case { size_t size; int result; } cases[] = { { 63, 0 }, { 64, 1 }, { 65, 1 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<u8> f(bytes);
        f.resize(c.size, 0xEE);
        WriteBytes(dir + "t.wpl", f);
        u32 got[WPL_COLORS];
        std::memset(got, 0, sizeof got);
        EXPECT_EQ(c.result, WplReadFile((dir + "t.wpl").c_str(), got));
        // After a refused read the last entry still holds the 0 it was cleared to.
        EXPECT_EQ(c.result ? colors[15] : 0u, got[15]);
    }
    std::filesystem::remove_all(dir);
}

TEST(Palette, SpreadFindAndPercentages)
{
    PaletteTable p = Builtin();
    // redA goes into entry 0 and redB into entry 4 whatever the order of a and b. A quarter of 255
    // is 63.75 and gives 64. The middle, 127.5, gives 128 going up and 127 going down, so the
    // swapped row, which also wants 128, shows that the spread starts from the lower entry.
    struct Spread { int a, b, redA, redB; int want[3]; } spreads[] = {
        { 0, 4, 0, 255, { 64, 128, 191 } },
        { 4, 0, 0, 255, { 64, 128, 191 } },   // the order of the ends does not matter
        { 0, 4, 255, 0, { 191, 127, 64 } },
    };
    for (const Spread &s : spreads) {
        PaletteTable q = p;
        q.pt_colors[0].cr_red = (u8)s.redA;
        q.pt_colors[4].cr_red = (u8)s.redB;
        u8 alpha2 = q.pt_colors[2].cr_alpha = 33;
        PaletteSpread(&q, s.a, s.b, 0);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(s.want[k], q.pt_colors[1 + k].cr_red) << k;
        EXPECT_EQ(alpha2, q.pt_colors[2].cr_alpha);       // alphas stay
    }
    PaletteTable q = p;
    // Neighbouring entries have nothing between them, so the table must not change at all.
    PaletteSpread(&q, 10, 11, 0);
    EXPECT_EQ(0, std::memcmp(&q, &p, sizeof q));
    q.pt_colors[20].cr_alpha = q.pt_colors[20].cr_hlsAlpha = q.pt_colors[20].cr_cmykAlpha = 0;
    // The last argument switches from colours to alphas. Entry 20 has alpha 0 and entry 22 still
    // has 255, so the one between gets 127.5, rounded up to 128.
    PaletteSpread(&q, 20, 22, 1);
    EXPECT_EQ(128, q.pt_colors[21].cr_alpha);
    EXPECT_EQ(128, q.pt_colors[21].cr_cmykAlpha);
    EXPECT_EQ(Rgb(p.pt_colors[21]), Rgb(q.pt_colors[21]));  // colours stay in alpha mode

    ColorRec c = p.pt_colors[16];        // pure green: entries 16, 175
    // Two entries match, and the search returns the lower number.
    EXPECT_EQ(16, PaletteFindColor(&p, &c, PALETTE_MODEL_RGB));
    EXPECT_EQ(16, PaletteFindColor(&p, &c, PALETTE_MODEL_CMYK));
    c.cr_alpha = 255;
    // Only alpha is compared in this model, and as the whole palette is opaque, entry 0 already
    // matches.
    EXPECT_EQ(0, PaletteFindColor(&p, &c, PALETTE_MODEL_ALPHA));
    c.cr_red = 1;
    // No entry is green with a trace of red, and a search without a match returns -1.
    EXPECT_EQ(-1, PaletteFindColor(&p, &c, PALETTE_MODEL_RGB));

    // Percent is byte * 100 / 255 rounded to nearest: 1 gives 0.39 and so 0, while 2 gives 0.78
    // and so 1.
    struct Pct { int byte, percent; } pcts[] = { { 0, 0 }, { 1, 0 }, { 2, 1 }, { 128, 50 }, { 255, 100 } };
    for (const Pct &t : pcts)
        EXPECT_EQ(t.percent, ColorPercentFromByte(t.byte)) << t.byte;
    // The way back rounds too: 50 percent is 127.5 and gives 128, and 1 percent is 2.55 and gives
    // 3.
    EXPECT_EQ(128, ColorByteFromPercent(50));
    EXPECT_EQ(255, ColorByteFromPercent(100));
    EXPECT_EQ(3, ColorByteFromPercent(1));
}

TEST(Ramp, MasterValuesRangeStripAndMarker)
{
    RampDescriptor d;
    PaletteTable p = Builtin();
    ColorRec strip[RAMP_TABLE_SIZE];
    RampDescriptorInitMaster(&d, &p, strip);
    EXPECT_EQ(RAMP_4PT, d.rd_type);
    EXPECT_EQ(0xFFFFFFu, Rgb(d.rd_records[1]));
    EXPECT_EQ(0x64, d.rd_records[0].cr_light);
    EXPECT_EQ(0x808080u, Rgb(d.rd_records[4]));
    EXPECT_EQ(0x32, d.rd_records[4].cr_black);
    EXPECT_EQ(500, d.rd_centreY);
    EXPECT_EQ(1, d.rd_first);
    EXPECT_EQ(31, d.rd_last);
    // The descriptor keeps the palette's address, not a copy, so the palette has to outlive it.
    EXPECT_EQ(&p, d.rd_palette);
    // RampWords reads the descriptor as an array of words, and word 26 must be the 31 held by
    // rd_last. A field added or moved ahead of it would break that.
    EXPECT_EQ(31u, RampWords(&d)[26]);   // as the queue's rows address it

    // Both ends are held within cells 0 to 19. When first lies beyond last, as in 12..3, first is
    // pulled down to last, so at least one cell remains.
    struct Range { i32 first, last, wantFirst, wantLast; } ranges[] = {
        { 1, 31, 1, 19 }, { 0, 6, 0, 6 }, { 25, 255, 19, 19 }, { 12, 3, 3, 3 }, { -4, -1, 0, 0 },
    };
    for (const Range &r : ranges) {
        i32 f, l;
        RampStripRange(r.first, r.last, &f, &l);
        EXPECT_EQ(r.wantFirst, f) << r.first << ".." << r.last;
        EXPECT_EQ(r.wantLast, l) << r.first << ".." << r.last;
    }

    // 20 cells in 200 pixels: (200 - 42) / 20 = 7 wide, 182 used, 9 margin.
    RampStripLayout s;
    RampStripMeasure(0, 19, 200, 20, &s);
    EXPECT_EQ(20, s.sl_count);
    EXPECT_EQ(7, s.sl_cellWidth);
    EXPECT_EQ(16, s.sl_cellHeight);
    EXPECT_EQ(9, s.sl_left);
    // Cells stand 9 pixels apart, 7 wide plus a gap of 2. Cell 0 starts at 9 + 2 = 11 and owns x
    // up to 19, and cell 1 begins at 20. Left of the first cell the answer is -1, but right of the
    // last it stays 19.
    struct Hit { i32 x; int cell; } hits[] = { { 0, -1 }, { 10, -1 }, { 11, 0 }, { 19, 0 }, { 20, 1 }, { 199, 19 } };
    for (const Hit &h : hits)
        EXPECT_EQ(h.cell, RampStripCellAt(&s, h.x)) << h.x;
    RampStripMeasure(200, 255, 200, 20, &s);   // out of range: one cell
    EXPECT_EQ(1, s.sl_count);

    i32 left, top, cx, cy;
    // Positions run from 0 to 1000 over the room the marker leaves free: 110 - 10 = 100 pixels
    // across and 90 - 10 = 80 down, so 500 gives 50 and 40. In the next call a vertical 1000 lands
    // at top 0.
    RampMarkerPlace(500, 500, 110, 90, 10, 10, &left, &top);
    EXPECT_EQ(50, left);
    EXPECT_EQ(40, top);
    RampMarkerPlace(0, 1000, 110, 90, 10, 10, &left, &top);
    EXPECT_EQ(0, left);
    EXPECT_EQ(0, top);
    RampMarkerCentre(100, 0, 110, 90, 10, 10, &cx, &cy);
    EXPECT_EQ(1000, cx);
    EXPECT_EQ(0, cy);
    // Pixel positions outside the free room are clamped: 250 is past the limit of 100 and gives
    // 1000, and -5 gives 0.
    RampMarkerCentre(250, -5, 110, 90, 10, 10, &cx, &cy);
    EXPECT_EQ(1000, cx);
    EXPECT_EQ(0, cy);

    // The count is held between 2 and 20.
    struct Count { i32 in, out; } counts[] = { { 25, 20 }, { 1, 2 }, { 7, 7 } };
    for (const Count &c : counts)
        EXPECT_EQ(c.out, RampClampCount(c.in));
}

}  // namespace
