// The CMYK ink model: conversion both ways, in place and apart, the
// computed tables, the table and point files (round trips, prefixes,
// damaged files), the start-up load and the PREFERENCES:CMYK hook.
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include "queue/queuefixture.h"
#include "rastertools/cmykcalib.h"
#include "shell/config.h"
#include "shell/errors.h"

namespace {

// Checks the CMYK ink model byte for byte: rows of ink are converted with known tables, table and
// point files are written, damaged and read back, and the start-up load and the queue command are
// run on files in a temporary folder. Tests that need a record of their own take one from Fresh
// and delete it; the load tests change the master record, which the fixture saves before a test
// and puts back after it. The reading tests fill a record with marked values first, so that a
// refused file shows up as a record left byte for byte the same.
std::string TempFolder()
{
    // A random number in the name keeps runs that share the temporary folder apart.
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("pvcmyk_" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    // The slash at the end is relied on: the tests append a bare file name to the result.
    return dir.string() + "/";
}

// Reads the file byte for byte. Binary mode matters because the cut test compares string offsets
// with parser lengths, and translated line ends would shift them. A file that can't be opened
// gives an empty string.
std::string ReadText(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The stream closes on return, so the bytes are on disk before the
// caller hands the path to a reader.
void WriteText(const std::string &path, const std::string &text)
{
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// Surrounds each test with a copy of the shared calibration state, since the load and the queue
// line write to the master record and the black threshold is a global too. The base fixture is set
// up first and torn down last.
class CmykTest : public QueueTest {
protected:
    void SetUp() override {
        QueueTest::SetUp();
        // Copied before the test body runs, so TearDown can put back the whole record, flags and
        // points included.
        saved = new CmykCalibRecord(CmykCalibMaster);
        savedThreshold = CmykBlackThreshold;
        folder = TempFolder();
    }
    void TearDown() override {
        CmykCalibSetThreadRecords(nullptr, nullptr);
        CmykCalibMaster = *saved;
        delete saved;
        CmykBlackThreshold = savedThreshold;
        // The module path may point into this test's folder, which is about to be deleted, so it
        // is cleared first.
        ConfigSetModulePath(nullptr);
        // With an error code, remove_all reports failure without throwing, so a file still held
        // open can't end the test run.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        QueueTest::TearDown();
    }
    // Owned by the fixture: allocated in SetUp, copied back and deleted in TearDown.
    CmykCalibRecord *saved;
    i32 savedThreshold;
    std::string folder;
};

// Returns a new record with the start values. The caller owns it and has to delete it.
CmykCalibRecord *Fresh()
{
    CmykCalibRecord *r = new CmykCalibRecord;
    CmykCalibRecordInit(r);
    return r;
}

TEST_F(CmykTest, InksWithoutContaminationAreTheComplement)
{
    CmykCalibRecord *r = Fresh();
    // Zeroing all the tables turns off contamination and grey balance at once; only the output
    // curve is then filled in, as the identity, so each result is simply 255 minus the ink.
    std::memset(r->cc_tables, 0, sizeof r->cc_tables);
    for (int i = 0; i < 256; ++i)
        r->cc_tables[CMYK_T_OUTPUT][i] = (u8)i;
    // Three pixels of five bytes, the last byte being alpha. The third has inks 10, 200, 77 and no
    // black, which gives 245, 55, 178 with alpha 5.
    u8 px[3 * 5] = { 0, 0, 0, 0, 17, 255, 255, 255, 0, 99, 10, 200, 77, 0, 5 };
    CmykConvertRowWith(r, px, 3, 5, CMYK_TO_RGB);
    const u8 want[12] = { 255, 255, 255, 17, 0, 0, 0, 99, 245, 55, 178, 5 };
    // Output pixels are four bytes, so 15 bytes shrink to 12; the three left at the end of the
    // buffer are not compared.
    EXPECT_EQ(0, std::memcmp(px, want, sizeof want));
    delete r;
}

TEST_F(CmykTest, StartValuesContaminateAndBalanceCyan)
{
    CmykCalibRecord *r = Fresh();
    // Percentages are cut down, not rounded: 30 % of 255 is 76.5 and gives 76.
    EXPECT_EQ(76, r->cc_tables[CMYK_T_MAGENTA_BY_CYAN][255]);   // 30 %
    EXPECT_EQ(38, r->cc_tables[CMYK_T_YELLOW_BY_CYAN][255]);    // 15 %
    // Gamma 100 over a table starting at 0: entry i is i + 1 up to 254.
    for (int t : { (int)CMYK_T_BLACK, (int)CMYK_T_OUTPUT }) {
        for (int i = 0; i < 255; ++i)
            ASSERT_EQ(i == 0 ? 0 : i + 1, r->cc_tables[t][i]) << t << " " << i;
        // The i + 1 rule would give 256 here, so the curve stops at 255 and its last two entries
        // are equal.
        EXPECT_EQ(255, r->cc_tables[t][255]);
    }
    // Cyan 255: magenta 76 (table 0); yellow 38 by cyan (table 1) and 22
    // by that magenta (table 2, 30 %): 60. Grey balance 22 %: cyan loses
    // T6[255 - 60] = 42, magenta T6[76 - 60] = 3; the output curve adds 1.
    u8 px[4] = { 0, 0, 255, 0 };
    // The ink bytes run yellow, magenta, cyan, black, so the 255 in byte 2 is cyan, and byte 0 of
    // the result shows the yellow sum of 60 plus the 1 of the output curve.
    CmykConvertRowWith(r, px, 1, 4, CMYK_TO_RGB);
    EXPECT_EQ(255 - 61, px[0]);
    EXPECT_EQ(255 - 74, px[1]);
    EXPECT_EQ(255 - 214, px[2]);
    EXPECT_EQ(0, px[3]);
    delete r;
}

TEST_F(CmykTest, RgbToInksGeneratesBlackAndKeepsAlpha)
{
    CmykCalibRecord *r = Fresh();
    // Set here because the threshold is a global the conversion reads, not a field of the record.
    // The fixture restores it.
    CmykBlackThreshold = 0;
    u8 black[8] = { 0, 0, 0, 7, 0, 0, 0, 8 };
    CmykConvertRowWith(r, black, 2, 4, 0);
    // RGB black turns wholly into the black ink and the three colour inks stay 0. In four-byte
    // output black takes the place of alpha, so the 7 and 8 are gone.
    const u8 want4[8] = { 0, 0, 0, 255, 0, 0, 0, 255 };
    EXPECT_EQ(0, std::memcmp(black, want4, 8));

    // Five-byte output: alpha to byte 4, written from the last pixel back.
    u8 row[10] = { 255, 255, 255, 11, 0, 0, 0, 22 };
    // Growing in place from four to five bytes needs the backward order: pixel 0 is written to
    // bytes 0 to 4, but byte 4 is where pixel 1 begins, so going forward would destroy its first
    // byte before it is read.
    CmykConvertRowWith(r, row, 2, 5, 0);
    const u8 want5[10] = { 0, 0, 0, 0, 11, 0, 0, 0, 255, 22 };
    EXPECT_EQ(0, std::memcmp(row, want5, 10));

    // At a threshold of 255 no black is generated.
    CmykBlackThreshold = 255;
    u8 grey[4] = { 100, 100, 100, 0 };
    // Three equal inks are the case where black could replace the most, so a black of 0 here shows
    // that the threshold holds it back.
    CmykConvertRowWith(r, grey, 1, 4, 0);
    EXPECT_EQ(0, grey[3]);
    delete r;
}

// Converts random pixels one at a time in a small buffer, then the whole row in place, and expects
// the same bytes. A conversion that overwrote input it had yet to read would differ between the
// two.
TEST_F(CmykTest, RowsConvertedInPlaceEqualPixelsConvertedApart)
{
    CmykCalibRecord *r = Fresh();
    // The fixed seed makes a failing pixel come back on the next run.
    std::mt19937 rng(5);
    for (int mode : { (int)CMYK_TO_RGB, 0 })
        for (int bpp : { 4, 5 }) {
            SCOPED_TRACE(testing::Message() << mode << " " << bpp);
            const int n = 300;
            // Five bytes per pixel is the wider of the two layouts, so the buffer holds input and
            // output in every mode.
            std::vector<u8> row((size_t)n * 5);
            for (u8 &b : row)
                b = (u8)rng();
            std::vector<u8> apart((size_t)n * 5);
            for (int i = 0; i < n; ++i) {
                u8 one[5];
                // To RGB the input step is bpp and the output step 4; to inks it is the other way
                // round. Five bytes are copied even for a four-byte pixel, which stays inside the
                // row since it has room for n * 5.
                std::memcpy(one, &row[(size_t)i * (mode == CMYK_TO_RGB ? bpp : 4)], 5);
                CmykConvertRowWith(r, one, 1, bpp, mode);
                std::memcpy(&apart[(size_t)i * (mode == CMYK_TO_RGB ? 4 : bpp)], one, mode == CMYK_TO_RGB ? 4 : bpp);
            }
            CmykConvertRowWith(r, row.data(), n, bpp, mode);
            // Only the output bytes count: when five-byte pixels shrink to four, the end of the
            // row still holds old input.
            size_t outBytes = (size_t)n * (mode == CMYK_TO_RGB ? 4 : bpp);
            EXPECT_EQ(0, std::memcmp(row.data(), apart.data(), outBytes));
        }
    // The image store's filter is the five-byte conversion.
    u8 ink[5] = { 1, 2, 250, 30, 77 }, viaRow[5], viaFilter[4];
    // The row call overwrites its buffer and the filter writes to a separate one, so the ink is
    // copied to leave the filter its input.
    std::memcpy(viaRow, ink, 5);
    CmykConvertRow(nullptr, viaRow, 1, 5, CMYK_TO_RGB);
    CmykRowToRgb(ink, viaFilter, 1);
    EXPECT_EQ(0, std::memcmp(viaRow, viaFilter, 4));
    delete r;
}

TEST_F(CmykTest, FilesRoundTripAndEveryCutTableFileIsRefused)
{
    CmykCalibRecord *r = Fresh();
    const i32 p[7] = { 10, 20, 5, 7, 0, 3, 40 };
    std::memcpy(r->cc_percent, p, sizeof p);
    r->cc_gamma[0] = 80;
    r->cc_gamma[1] = 130;
    // The tables are derived from the percentages and gammas, so they are built after those are
    // set; otherwise the file would pair new parameters with old tables.
    CmykCalibBuildTables(r);
    r->cc_pointCount = 4;
    for (int t = 0; t < CMYK_TABLES; ++t)
        for (int k = 0; k < 4; ++k) {
            r->cc_points[t][k].cp_x = k * 80;
            r->cc_points[t][k].cp_y = (t * 13 + k * 50) % 256;
        }
    std::string clt = folder + "ink.clt", clc = folder + "ink.CLC";
    ASSERT_EQ(0, CmykCalibWriteFiles(clt.c_str(), clc.c_str(), r, 0));
    CmykCalibRecord *back = Fresh();
    ASSERT_EQ(0, CmykCalibReadFiles(clt.c_str(), clc.c_str(), back));
    EXPECT_EQ(0, std::memcmp(r->cc_tables, back->cc_tables, sizeof r->cc_tables));
    EXPECT_EQ(0, std::memcmp(r->cc_percent, back->cc_percent, sizeof r->cc_percent));
    EXPECT_EQ(0, std::memcmp(r->cc_gamma, back->cc_gamma, sizeof r->cc_gamma));
    ASSERT_EQ(4, back->cc_pointCount);
    for (int t = 0; t < CMYK_TABLES; ++t)
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(r->cc_points[t][k].cp_x, back->cc_points[t][k].cp_x);
            EXPECT_EQ(r->cc_points[t][k].cp_y, back->cc_points[t][k].cp_y);
        }

    // Any cut before the last table number leaves the record alone; the
    // parameters after the tables are optional.
    std::string text = ReadText(clt);
    // Finds the space before the last table number: the inner search skips the final newline and
    // stops at the one that ends the table rows, the outer goes back from there to a space. A
    // prefix of lastTable + 1 bytes ends with that space and holds no digit of the number; one
    // byte more does, and is accepted.
    size_t lastTable = text.rfind(' ', text.rfind('\n', text.size() - 2) - 1);
    CmykCalibRecord *keep = Fresh();
    // A marked entry makes the record differ from the start values, so a parser that reset it
    // before failing would be caught.
    keep->cc_tables[3][3] = 42;
    CmykCalibRecord *t = new CmykCalibRecord;
    for (size_t n = 0; n < text.size(); ++n) {
        *t = *keep;
        int rc = CmykCalibParseTexts((const u8 *)text.data(), n, nullptr, 0, t);
        if (n <= lastTable + 1) {
            ASSERT_EQ(PV_ERR_EOF, rc) << n;
            ASSERT_EQ(0, std::memcmp(t, keep, sizeof *t)) << n;
        } else if (rc) {
            // Stops at the first refused length, as the following lengths would probably repeat
            // the same failure.
            ADD_FAILURE() << "cut at " << n << " of " << text.size();
            break;
        }
    }
    delete t;
    delete keep;
    delete back;
    delete r;
}

TEST_F(CmykTest, DamagedFilesAreRefusedAndBadPointsVoidThePointFile)
{
    CmykCalibRecord *r = Fresh();
    std::string clt = folder + "a.clt", clc = folder + "a.clc";
    ASSERT_EQ(0, CmykCalibWriteFiles(clt.c_str(), nullptr, r, 0));
    std::string good = ReadText(clt);
    // Replaces the first four characters, which hold the first number, by a value above 255, a
    // negative one and a letter; the last text simply ends after 500 characters.
    const std::string damaged[] = { "300" + good.substr(4), "  -1" + good.substr(4), "   x" + good.substr(4),
                                    good.substr(0, 500) };
    CmykCalibRecord *keep = Fresh();
    keep->cc_tables[0][0] = 9;
    CmykCalibRecord *t = new CmykCalibRecord;
    for (const std::string &d : damaged) {
        WriteText(clt, d);
        *t = *keep;
        EXPECT_EQ(PV_ERR_EOF, CmykCalibReadFiles(clt.c_str(), nullptr, t));
        EXPECT_EQ(0, std::memcmp(t, keep, sizeof *t));
    }
    *t = *keep;
    // A file that can't be opened has a code of its own, apart from the one for damaged contents.
    EXPECT_EQ(PV_ERR_SYSTEM, CmykCalibReadFiles((folder + "none.clt").c_str(), nullptr, t));
    EXPECT_EQ(0, std::memcmp(t, keep, sizeof *t));

    // 130 point lines keep 128; one value out of range voids them all.
    WriteText(clt, good);
    std::string points;
    for (int k = 0; k < 130; ++k) {
        for (int tb = 0; tb < CMYK_TABLES; ++tb)
            points += std::to_string(k) + " " + std::to_string(255 - k) + " ";
        points += "\n";
    }
    WriteText(clc, points);
    ASSERT_EQ(0, CmykCalibReadFiles(clt.c_str(), clc.c_str(), t));
    EXPECT_EQ(128, t->cc_pointCount);
    EXPECT_EQ(127, t->cc_points[8][127].cp_x);
    EXPECT_EQ(128, t->cc_points[8][127].cp_y);
    // Files of more than a megabyte whose data is whole: the tables and
    // parameters followed by blank lines, and 20000 point lines.
    std::string lines;
    for (int k = 0; k < 20000; ++k)
        lines += points.substr(0, points.find('\n') + 1);
    ASSERT_GT(lines.size(), 1u << 20);
    WriteText(clt, good + std::string((3u << 19), '\n'));
    WriteText(clc, points + lines);
    *t = *keep;
    ASSERT_EQ(0, CmykCalibReadFiles(clt.c_str(), clc.c_str(), t));
    EXPECT_EQ(0, std::memcmp(r->cc_tables, t->cc_tables, sizeof r->cc_tables));
    EXPECT_EQ(128, t->cc_pointCount);
    EXPECT_EQ(127, t->cc_points[8][127].cp_x);
    // A number the megabyte cuts in two is not read as a smaller one: the
    // last gamma, 130, is cut after "13" and stays as it was.
    std::string head = good.substr(0, good.rfind('\n', good.size() - 2) + 1) + "1 2 3 4 5 6 7 80 ";
    // Spaces fill the text up to two bytes short of a megabyte (1048576), so "13" are its last two
    // bytes and the 0 of 130 is the first byte beyond.
    WriteText(clt, head + std::string((1u << 20) - 2 - head.size(), ' ') + "130\n");
    *t = *keep;
    ASSERT_EQ(0, CmykCalibReadFiles(clt.c_str(), nullptr, t));
    EXPECT_EQ(7, t->cc_percent[6]);
    EXPECT_EQ(80, t->cc_gamma[0]);
    EXPECT_EQ(keep->cc_gamma[1], t->cc_gamma[1]);
    WriteText(clt, good);
    // The tables are good, so the read still succeeds; only the points are given up. The three
    // default points take over, and the middle one, at 128, lies on the table just loaded.
    WriteText(clc, points.substr(0, 200) + " 256 " + points.substr(200));
    ASSERT_EQ(0, CmykCalibReadFiles(clt.c_str(), clc.c_str(), t));
    ASSERT_EQ(3, t->cc_pointCount);
    EXPECT_EQ(128, t->cc_points[0][1].cp_x);
    EXPECT_EQ(t->cc_tables[0][128], t->cc_points[0][1].cp_y);
    delete t;
    delete keep;
    delete r;
}

TEST_F(CmykTest, StartUpKeepsTheComputedTablesUnlessTheFilesAreWhole)
{
    CmykCalibRecord *computed = Fresh();
    // The load looks for DEFAULT.CLT in the folder of the module path. The program file named here
    // need not exist.
    ConfigSetModulePath((folder + "pictavore.exe").c_str());
    WriteText(folder + "DEFAULT.CLT", "  12  13\n");
    // Spoils one entry first, so the comparison below shows that the load computes the tables anew
    // and doesn't just leave the old ones.
    CmykCalibMaster.cc_tables[0][200] = 1;
    CmykCalibLoadDefault(1);
    EXPECT_EQ(0, std::memcmp(computed->cc_tables, CmykCalibMaster.cc_tables, sizeof computed->cc_tables));
    // The file name is set even though the file was refused.
    EXPECT_EQ(folder + "DEFAULT.CLT", std::string(CmykCalibFileName));

    CmykCalibRecord *ink = Fresh();
    for (int i = 0; i < 256; ++i)
        ink->cc_tables[CMYK_T_GREY_BALANCE][i] = (u8)(i / 3);
    ASSERT_EQ(0, CmykCalibWriteFiles((folder + "DEFAULT.CLT").c_str(), nullptr, ink, 0));
    CmykCalibLoadDefault(1);
    EXPECT_EQ(0, std::memcmp(ink->cc_tables, CmykCalibMaster.cc_tables, sizeof ink->cc_tables));
    EXPECT_TRUE(CmykCalibMaster.cc_flags & CMYK_BUILT);
    delete ink;
    delete computed;
}

TEST_F(CmykTest, QueueLineLoadsATablePairOrFailsTheLine)
{
    CmykCalibRecord *ink = Fresh();
    // A reversed output curve can't be mistaken for the computed one, which rises.
    for (int i = 0; i < 256; ++i)
        ink->cc_tables[CMYK_T_OUTPUT][i] = (u8)(255 - i);
    std::string clt = folder + "print.clt";
    ASSERT_EQ(0, CmykCalibWriteFiles(clt.c_str(), nullptr, ink, 0));
    EXPECT_EQ(0, Parse(("PREFERENCES:CMYK FILENAME=" + clt).c_str()));
    EXPECT_EQ(0, std::memcmp(ink->cc_tables, CmykCalibMaster.cc_tables, sizeof ink->cc_tables));
    EXPECT_EQ(3, CmykCalibMaster.cc_pointCount);   // no point file: the defaults
    EXPECT_TRUE(Boxes().empty());

    WriteText(clt, "1 2 3");
    // Cleared so that the 1 below can only come from the line that follows.
    qs->qs_commandFailed = 0;
    EXPECT_EQ(5, Parse(("PREFERENCES:CMYK FILENAME=" + clt).c_str()));
    EXPECT_EQ(1u, qs->qs_commandFailed);
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(clt, Boxes()[0].caption);
    // The failed line leaves the tables of the earlier successful load in force.
    EXPECT_EQ(0, std::memcmp(ink->cc_tables, CmykCalibMaster.cc_tables, sizeof ink->cc_tables));

    // With an image window the load asks for both redraws.
    CmykCalibMaster.cc_flags &= ~(u32)CMYK_CHANGE_MASK;
    ASSERT_EQ(0, CmykCalibWriteFiles(clt.c_str(), nullptr, ink, 0));
    // Calling the hook directly bypasses the queue line that would give the file name, so the
    // global it loads from is filled by hand.
    std::snprintf(CmykCalibFileName, sizeof CmykCalibFileName, "%s", clt.c_str());
    // The 1 is no real window; it only has to differ from null to take the path with an image
    // window.
    EXPECT_EQ(0, CmykCalibQueueHook((PvHandle)1, qs, 3));
    EXPECT_EQ((u32)(CMYK_REDRAW_ALL | CMYK_REDRAW_ONE), CmykCalibMaster.cc_flags & (CMYK_REDRAW_ALL | CMYK_REDRAW_ONE));
    delete ink;
}

TEST(CmykFlags, MergeAndPointPaths)
{
    struct Case { u32 source; int result; u32 want; };
    // The result decides which source flags count: with 1 the two file flags each ask for their
    // own redraw and a dialog change asks for none; with 2 the dialog change counts and the file
    // flags don't.
    const Case cases[] = {
        { CMYK_FILE_LOADED_A, 1, CMYK_REDRAW_ONE }, { CMYK_FILE_LOADED_B, 1, CMYK_REDRAW_ALL },
        { CMYK_DIALOG_CHANGED, 1, 0 }, { CMYK_DIALOG_CHANGED, 2, CMYK_REDRAW_ONE },
        { CMYK_FILE_LOADED_A | CMYK_FILE_LOADED_B, 2, 0 },
    };
    for (const Case &c : cases) {
        CmykCalibRecord src = {}, r = {};
        src.cc_flags = c.source;
        CmykCalibMergeFlags(&src, &r, c.result);
        EXPECT_EQ(c.want, r.cc_flags) << c.source << " " << c.result;
    }
    struct PathCase { const char *in, *out; };
    // Only an extension in the last part of the path is replaced: the dot in "d.ir" belongs to a
    // folder, so .CLC is appended to "f", and "p.q.clt" loses just its last extension.
    const PathCase paths[] = { { "C:\\a\\b.clt", "C:\\a\\b.CLC" }, { "x", "x.CLC" }, { "d.ir\\f", "d.ir\\f.CLC" },
                               { "./p.q.clt", "./p.q.CLC" } };
    for (const PathCase &p : paths) {
        char out[PV_MAX_PATH];
        CmykCalibPointPath(p.in, out, sizeof out);
        EXPECT_STREQ(p.out, out);
    }
}

} // namespace
