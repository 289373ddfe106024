// Monitor calibration: the tables against their formula, the mapping of
// rows, the three file kinds (round trips, every prefix, damaged files),
// the change flags and the queue hook of PREFERENCES:CALIB.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include "queue/queuefixture.h"
#include "rastertools/calib.h"
#include "rastertools/calibtext.h"
#include "shell/config.h"
#include "shell/errors.h"

namespace {

// Makes a new folder under the system's temporary directory, its name ending in a random number so
// that runs side by side stay apart. The returned path ends in "/", and callers depend on that
// because they append bare file names to it.
std::string TempFolder()
{
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("pvcalib_" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir.string() + "/";
}

// Reads the whole file in binary mode, so line ends in text tables are counted as stored. A file
// that cannot be opened gives an empty vector, so callers check the size or the contents.
std::vector<u8> ReadBytes(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<u8>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), (std::streamsize)bytes.size());
}

// Keeps the master as it was around each test.
class CalibTest : public QueueTest {
protected:
    // The master's copy buffer pointer is parked in `saved` and cleared in the live record. A test
    // then grows a buffer of its own, and TearDown can free that one without touching the buffer
    // that was there before.
    void SetUp() override {
        QueueTest::SetUp();
        saved = CalibMaster;
        CalibMaster.cal_copyBuffer = nullptr;
        CalibMaster.cal_copyPixels = 0;
        folder = TempFolder();
    }
    // The order matters: the test's buffer is freed while the master still points to it, and only
    // then is the saved record put back. Clearing the thread record drops a pointer that may lead
    // to a local of the finished test.
    void TearDown() override {
        CalibRecordFreeBuffer(&CalibMaster);
        CalibSetThreadRecord(nullptr);
        CalibMaster = saved;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        QueueTest::TearDown();
    }
    CalibRecord saved;
    std::string folder;
};

// Compares the calibration itself: gamma, black, offset, white and the three tables. Mode, format,
// flags and the copy buffer are left out, since they may differ between a record that was written
// and one that was read back.
bool SameValues(const CalibRecord &a, const CalibRecord &b)
{
    return a.cal_gammaPercent == b.cal_gammaPercent && !std::memcmp(a.cal_black, b.cal_black, sizeof a.cal_black) &&
           !std::memcmp(a.cal_offset, b.cal_offset, sizeof a.cal_offset) &&
           !std::memcmp(a.cal_white, b.cal_white, sizeof a.cal_white) &&
           !std::memcmp(a.cal_lut, b.cal_lut, sizeof a.cal_lut);
}

TEST(CalibLut, TablesFollowTheGammaBlackAndWhiteFormula)
{
    // The cases include sums outside the usable gamma range: 500 + 255 must act as 500 and 1 - 255
    // as 1. Black 255 with white 0 turns the ends of the table round.
    struct Case { i32 gamma, offset, black, white; };
    const Case cases[] = {
        { 100, 0, 0, 255 }, { 100, 100, 0, 255 }, { 100, 0, 0, 200 }, { 100, 0, 40, 255 },
        { 50, 0, 0, 255 }, { 180, -30, 20, 230 }, { 500, 255, 0, 255 }, { 1, -255, 255, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.gamma << "+" << c.offset << " b" << c.black << " w" << c.white);
        CalibRecord r;
        CalibRecordInit(&r);
        r.cal_gammaPercent = c.gamma;
        r.cal_offset[0] = c.offset;
        r.cal_black[0] = c.black;
        r.cal_white[0] = c.white;
        CalibBuildLut(&r, 0);
        CalibBuildLut(&r, 1);
        // Gamma and channel offset are added, limited to 1..500 and turned into the exponent 100 /
        // g. A sum of 100 gives exponent 1, a straight line; 50 gives exponent 2, so entry 128
        // becomes 128 * 128 / 255, rounded to 64.
        long double g = std::min(500, std::max(1, c.gamma + c.offset)), e = 100.0L / g;
        EXPECT_EQ(c.black, r.cal_lut[0][0]);
        EXPECT_EQ(c.white, r.cal_lut[0][255]);
        for (int i = 1; i < 255; ++i) {
            // An entry is the power curve, plus a black lift that fades towards 255, minus a white
            // cut that grows towards 255. With gamma 100 and white 200, entry 128 is 128 + 0 - 55
            // * 16384 / 65025; the cut of 13.86 rounds to 14, which leaves 114.
            long double parts[3] = { std::pow((long double)i, e) * std::pow(255.0L, 1 - e),
                                     c.black * (long double)(255 - i) * (255 - i) / 65025,
                                     (255 - c.white) * (long double)i * i / 65025 };
            bool tie = false;
            long double v = 0;
            // Each part is rounded by itself before the sum. Rounding the total once instead could
            // differ by one from the expected entry.
            for (int k = 0; k < 3; ++k) {
                long double f = parts[k] - std::floor(parts[k]);
                tie |= std::fabs(f - 0.5L) < 1e-7L;
                v += (k == 2 ? -1 : 1) * std::floor(parts[k] + 0.5L);
            }
            if (tie)
                continue;   // the C libraries' pow may round either way there
            EXPECT_EQ((int)std::min(255.0L, std::max(0.0L, v)), r.cal_lut[0][i]) << "entry " << i;
        }
        // The other channel keeps the neutral curve but for the shared gamma.
        if (c.gamma == 100) {
            // Channel 1 was built with its own offset 0, black 0 and white 255, so at gamma 100 it
            // must be the identity. A value leaking over from channel 0 would show here.
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ(i, r.cal_lut[1][i]);
        }
    }
}

TEST_F(CalibTest, RowsPassTheTablesOnlyWhileOnOrPreviewed)
{
    // Three different tables are used so that a swapped channel shows. Pixels lie in memory as
    // blue, green, red, while the tables are indexed red, green, blue; byte 0 therefore goes
    // through table 2 and byte 2 through table 0.
    CalibRecordInit(&CalibMaster);
    for (int i = 0; i < 256; ++i) {
        CalibMaster.cal_lut[0][i] = (u8)(255 - i);   // red
        CalibMaster.cal_lut[1][i] = (u8)(i / 2);     // green
        CalibMaster.cal_lut[2][i] = (u8)(i ^ 0x55);  // blue
    }
    u8 px[8] = { 10, 20, 30, 40, 50, 60, 70, 80 };
    const u8 orig[8] = { 10, 20, 30, 40, 50, 60, 70, 80 };
    EXPECT_EQ(px, CalibrateBuffer(px, 2, 4, 0));   // mode off
    EXPECT_EQ(0, std::memcmp(px, orig, 8));
    CalibMaster.cal_mode = 1;
    EXPECT_EQ(px, CalibrateBuffer(px, 4, 2, 0));   // two bytes a pixel: unchanged
    EXPECT_EQ(0, std::memcmp(px, orig, 8));

    // With a copy: the caller's pixels stay.
    u8 *copy = CalibrateBuffer(px, 2, 4, CALIB_BUFFER_COPY);
    ASSERT_NE(px, copy);
    EXPECT_EQ(0, std::memcmp(px, orig, 8));
    // The fourth byte of each pixel passes unchanged, so 40 and 80 stay.
    const u8 want4[8] = { 10 ^ 0x55, 10, 255 - 30, 40, 50 ^ 0x55, 30, 255 - 70, 80 };
    EXPECT_EQ(0, std::memcmp(copy, want4, 8));
    // In place, three bytes a pixel.
    EXPECT_EQ(px, CalibrateBuffer(px, 2, 3, 0));
    // Two pixels of three bytes cover six bytes. The last two, 70 and 80, lie past the row and
    // must not be written. The input is still the original one because the call before worked on a
    // copy.
    const u8 want3[8] = { 10 ^ 0x55, 10, 255 - 30, 40 ^ 0x55, 25, 255 - 60, 70, 80 };
    EXPECT_EQ(0, std::memcmp(px, want3, 8));

    // Off, but previewed by the dialog's working copy on this thread.
    CalibRecord work = CalibMaster;
    // The struct copy also took over the master's buffer pointer. It is cleared so that the two
    // records do not own the same memory: `work` is freed at the end of this test and the master
    // in TearDown.
    work.cal_copyBuffer = nullptr;
    work.cal_copyPixels = 0;
    work.cal_mode = 0;
    work.cal_flags |= CALIB_PREVIEW;
    CalibSetThreadRecord(&work);
    u8 one[4] = { 0, 0, 0, 9 };
    CalibrateBuffer(one, 1, 4, 0);
    EXPECT_EQ(0x55, one[0]);
    EXPECT_EQ(255, one[2]);
    CalibSetThreadRecord(nullptr);
    CalibRecordFreeBuffer(&work);
}

TEST_F(CalibTest, CopyBufferGrowsForRowsWiderThanAnyBefore)
{
    CalibRecordInit(&CalibMaster);
    CalibMaster.cal_mode = 1;
    for (int i = 0; i < 256; ++i)
        CalibMaster.cal_lut[2][i] = (u8)(i + 1);
    // The widths go up, down and up again, so the buffer has to grow, serve a shorter row and grow
    // once more. The check on the last pixel shows that the whole width was mapped; table 2 turns
    // its blue 7 into 8.
    for (i32 width : { 16, 8192, 100, 9000 }) {
        SCOPED_TRACE(width);
        std::vector<u8> row((size_t)width * 4, 7);
        u8 *mapped = CalibrateBuffer(row.data(), width, 4, CALIB_BUFFER_COPY);
        ASSERT_NE(row.data(), mapped);
        EXPECT_EQ(8, mapped[(size_t)(width - 1) * 4]);
        EXPECT_EQ(7, row[0]);
    }
    EXPECT_GE(CalibMaster.cal_copyPixels, 9000u);
}

// Gives a record in which every channel has other values: gamma 140 with the offsets -20, 0 and 35
// makes 120, 140 and 175. The tables are built last because they are computed from the fields set
// before.
CalibRecord Sample(int format)
{
    CalibRecord r;
    CalibRecordInit(&r);
    r.cal_format = format;
    r.cal_gammaPercent = 140;
    const i32 off[3] = { -20, 0, 35 }, black[3] = { 3, 0, 9 }, white[3] = { 250, 255, 240 };
    std::memcpy(r.cal_offset, off, sizeof off);
    std::memcpy(r.cal_black, black, sizeof black);
    std::memcpy(r.cal_white, white, sizeof white);
    for (int c = 0; c < 3; ++c)
        CalibBuildLut(&r, c);
    return r;
}

TEST_F(CalibTest, EachFormatRoundTripsAndEveryPrefixKeepsTheRecord)
{
    for (int format : { CALIB_FORMAT_ZCP, CALIB_FORMAT_AGP, CALIB_FORMAT_LUT }) {
        SCOPED_TRACE(format);
        CalibRecord r = Sample(format);
        // The file's extension is just the format number and names no known kind, so writing and
        // reading must go by cal_format.
        std::string path = folder + "round." + std::to_string(format);
        ASSERT_EQ(0, CalibWriteFile(&r, path.c_str()));
        std::vector<u8> bytes = ReadBytes(path);
        if (format != CALIB_FORMAT_LUT) {
            ASSERT_EQ((size_t)CALIB_FILE_SIZE, bytes.size());
        }
        CalibRecord back;
        CalibRecordInit(&back);
        back.cal_format = format;
        ASSERT_EQ(0, CalibReadFile(&back, path.c_str()));
        // The text kind carries just the 768 table numbers. Gamma and white therefore keep what
        // CalibRecordInit gave them, though the sample had 140 and 250.
        if (format == CALIB_FORMAT_LUT) {
            EXPECT_EQ(0, std::memcmp(r.cal_lut, back.cal_lut, sizeof r.cal_lut));
            EXPECT_EQ(100, back.cal_gammaPercent);
            EXPECT_EQ(255, back.cal_white[0]);
        } else {
            EXPECT_TRUE(SameValues(r, back));
        }
        // Every shorter file is refused and changes nothing.
        CalibRecord keep;
        CalibRecordInit(&keep);
        keep.cal_format = format;
        // One entry is made unusual, so a parser that reset or partly filled the record before
        // failing would be caught by the comparison of the whole struct.
        keep.cal_lut[1][7] = 99;
        // Finds where the last number starts: first back over trailing blanks and line ends, then
        // back to the space before the digits. A prefix longer than this holds at least one digit
        // of that number; "240" cut to "2" is still a number.
        size_t lastNumber = bytes.size();
        while (lastNumber > 0 && (bytes[lastNumber - 1] == '\n' || bytes[lastNumber - 1] == ' '))
            --lastNumber;
        while (lastNumber > 0 && bytes[lastNumber - 1] != ' ')
            --lastNumber;
        // Lengths start at 0, so empty input is covered and must also report PV_ERR_EOF.
        for (size_t n = 0; n < bytes.size(); ++n) {
            CalibRecord t = keep;
            int rc = CalibParseBytes(&t, format, bytes.data(), n);
            if (format == CALIB_FORMAT_LUT && rc == 0) {
                // A text cut inside its last number still holds 768
                // numbers; any earlier cut does not.
                ASSERT_GT(n, lastNumber);
                continue;
            }
            ASSERT_EQ(PV_ERR_EOF, rc) << n;
            ASSERT_EQ(0, std::memcmp(&t, &keep, sizeof t)) << n;
        }
    }
}

TEST_F(CalibTest, BinaryHeadersAreConvertedAndOutOfRangeValuesReplaced)
{
    // Builds a binary file image: a 16-bit g at byte 0, three floats from byte 2, three whites
    // from 14, three blacks from 20 and the 768 table bytes from 26. The 16-bit values are stored
    // low byte first.
    auto header = [](u16 g, float f, u16 white, u16 black) {
        std::string d(CALIB_FILE_SIZE, '\0');
        auto put16 = [&](int at, u16 v) { d[at] = (char)(v & 255); d[at + 1] = (char)(v >> 8); };
        put16(0, g);
        for (int c = 0; c < 3; ++c) {
            std::memcpy(&d[2 + 4 * c], &f, 4);
            put16(14 + 2 * c, white);
            put16(20 + 2 * c, black);
        }
        for (int i = 0; i < 768; ++i)
            d[26 + i] = (char)(i % 256);
        return d;
    };
    struct Case { int format; u16 g; float f; u16 white, black; i32 gamma, offset, wantWhite, wantBlack; };
    // Values out of range fall back to a neutral value and are not clamped to the nearest limit:
    // black 256 becomes 0, not 255, and gamma 501 becomes 100, not 500. An offset of 256 or NaN
    // becomes 0.
    const Case cases[] = {
        { CALIB_FORMAT_ZCP, 0, 0.0f, 255, 0, 100, 0, 255, 0 },          // gamma 0 loads as 100
        { CALIB_FORMAT_ZCP, 150, -12.9f, 300, 256, 150, -12, 255, 0 },  // truncated; ranges replaced
        { CALIB_FORMAT_ZCP, 501, 256.0f, 0, 255, 100, 0, 0, 255 },
        { CALIB_FORMAT_ZCP, 120, NAN, 10, 20, 120, 0, 10, 20 },
        { CALIB_FORMAT_AGP, 0, 2.2f, 255, 0, 120, 0, 255, 0 },
        { CALIB_FORMAT_AGP, (u16)-50, 1.1f, 255, 0, 60, 0, 255, 0 },     // g is signed
        { CALIB_FORMAT_AGP, 0, 1e30f, 255, 0, 120, 0, 255, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " g" << c.g << " f" << c.f);
        std::string d = header(c.g, c.f, c.white, c.black);
        CalibRecord r;
        CalibRecordInit(&r);
        ASSERT_EQ(0, CalibParseBytes(&r, c.format, (const u8 *)d.data(), d.size()));
        // The checks look at different channels for offset, white and black, so a wrong stride in
        // the header would show as well.
        EXPECT_EQ(c.gamma, r.cal_gammaPercent);
        EXPECT_EQ(c.offset, r.cal_offset[1]);
        EXPECT_EQ(c.wantWhite, r.cal_white[2]);
        EXPECT_EQ(c.wantBlack, r.cal_black[0]);
        // The table comes from the file and is not rebuilt from the header. In the third case,
        // with black 255, the formula would give 250 for entry 5 instead of the stored 5.
        EXPECT_EQ(5, r.cal_lut[0][5]);
    }
    // Written back, the .AGP neutral header gives g = 0 and floats 2.2.
    CalibRecord agp;
    CalibRecordInit(&agp);
    agp.cal_format = CALIB_FORMAT_AGP;
    agp.cal_gammaPercent = 120;
    std::string path = folder + "n.agp";
    ASSERT_EQ(0, CalibWriteFile(&agp, path.c_str()));
    std::vector<u8> b = ReadBytes(path);
    ASSERT_EQ((size_t)CALIB_FILE_SIZE, b.size());
    EXPECT_EQ(0, b[0] | b[1] << 8);
    float f;
    // Byte 6 is the float of the second channel, 2 + 4 * 1.
    std::memcpy(&f, &b[6], 4);
    EXPECT_FLOAT_EQ(2.2f, f);
}

TEST_F(CalibTest, DamagedLutFilesAreRefused)
{
    // A valid text of 768 numbers, 0 to 255 three times over, with 20 numbers on a line. The
    // damaged cases are all derived from it.
    std::string good;
    for (int i = 0; i < 768; ++i)
        good += (i ? (i % 20 == 0 ? "\n" : " ") : "") + std::to_string(i % 256);
    const std::string cases[] = {
        good.substr(0, good.rfind(' ')),      // a number short
        "256 " + good,                        // out of range first
        "-1 " + good,
        "12x " + good,
        good.substr(0, 100) + " abc " + good,
    };
    CalibRecord keep;
    CalibRecordInit(&keep);
    keep.cal_format = CALIB_FORMAT_LUT;
    for (const std::string &text : cases) {
        CalibRecord t = keep;
        std::string path = folder + "bad.lut";
        WriteBytes(path, text);
        EXPECT_EQ(PV_ERR_EOF, CalibReadFile(&t, path.c_str()));
        EXPECT_EQ(0, std::memcmp(&t, &keep, sizeof t));
    }
    CalibRecord t = keep;
    // A file that cannot be opened gives another error than one with bad contents, and the record
    // again stays as it was.
    EXPECT_EQ(PV_ERR_SYSTEM, CalibReadFile(&t, (folder + "missing.lut").c_str()));
    EXPECT_EQ(0, std::memcmp(&t, &keep, sizeof t));
    // The undamaged text must load, which shows that the refusals above come from the damage.
    // Numbers 256 and 257 of the text land in entry 255 of the first table and entry 0 of the
    // second.
    EXPECT_EQ(0, CalibParseBytes(&t, CALIB_FORMAT_LUT, (const u8 *)good.data(), good.size()));
    EXPECT_EQ(255, t.cal_lut[0][255]);
    EXPECT_EQ(0, t.cal_lut[1][0]);
}

TEST(CalibFlags, MergeTurnsChangesIntoRedraws)
{
    enum { ONE = CALIB_REDRAW_ONE, ALL = CALIB_REDRAW_ALL, M = CALIB_MODE_CHANGED,
           T8 = CALIB_TABLES_CHANGED, T32 = CALIB_TABLES_NEW };
    struct Case { i32 now, before; int result; u32 source, want; };
    // Switching the mode on or off asks for redraws whatever the source flags say. With the mode
    // on before and after, table changes count with result 1 but not with result 2; with it off
    // both times they ask for nothing.
    const Case cases[] = {
        { 1, 0, 1, 0, ALL | ONE }, { 1, 0, 2, M, ALL }, { 1, 0, 1, M | T8, ALL | ONE },
        { 1, 1, 1, T8, ONE }, { 1, 1, 1, T32, ALL }, { 1, 1, 1, M, 0 },
        { 1, 1, 2, M, ONE }, { 1, 1, 2, T8 | T32, 0 },
        { 0, 1, 2, 0, ONE | ALL }, { 0, 0, 1, M, ONE }, { 0, 0, 1, T8 | T32, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.now << c.before << " r" << c.result << " s" << c.source);
        CalibRecord src = {}, r = {};
        src.cal_flags = c.source;
        r.cal_mode = c.now;
        // Both records start zeroed, so the flags compared afterwards come from this call alone.
        // The source's change bits must not show up in the result.
        CalibMergeFlags(c.before, &src, &r, c.result);
        EXPECT_EQ(c.want, r.cal_flags);
    }
}

TEST_F(CalibTest, QueueLinesLoadFilesAndSwitchTheMode)
{
    CalibRecord r = Sample(CALIB_FORMAT_LUT);
    std::string lut = folder + "monitor.lut", bad = folder + "short.zcp";
    ASSERT_EQ(0, CalibWriteFile(&r, lut.c_str()));
    // 100 bytes are too few for the binary kind, so loading this file must fail.
    WriteBytes(bad, std::string(100, '\1'));
    CalibRecordInit(&CalibMaster);

    EXPECT_EQ(0, Parse(("PREFERENCES:CALIB FILENAME=" + lut + " STATE=ON").c_str()));
    EXPECT_EQ(1, CalibMaster.cal_mode);
    EXPECT_EQ(CALIB_FORMAT_LUT, CalibMaster.cal_format);
    EXPECT_EQ(0, std::memcmp(r.cal_lut, CalibMaster.cal_lut, sizeof r.cal_lut));
    // Switched on: everything is redrawn.
    EXPECT_EQ((u32)(CALIB_TABLES_CHANGED | CALIB_TABLES_NEW | CALIB_REDRAW_ONE | CALIB_REDRAW_ALL),
              CalibMaster.cal_flags & CALIB_CHANGE_MASK);

    // A file that fails leaves the tables and marks the command failed.
    CalibRecord before = CalibMaster;
    // Cleared first, so that the 1 checked below comes from this line and not from an earlier one.
    qs->qs_commandFailed = 0;
    EXPECT_EQ(5, Parse(("PREFERENCES:CALIB FILENAME=" + bad).c_str()));
    EXPECT_EQ(1u, qs->qs_commandFailed);
    // The format already follows the new file's extension although its contents were refused; the
    // tables are what a failed load leaves alone.
    EXPECT_EQ(CALIB_FORMAT_ZCP, CalibMaster.cal_format);
    EXPECT_EQ(0, std::memcmp(before.cal_lut, CalibMaster.cal_lut, sizeof before.cal_lut));

    // Off again without a file: both redraws.
    EXPECT_EQ(0, Parse("PREFERENCES:CALIB STATE=OFF"));
    EXPECT_EQ(0, CalibMaster.cal_mode);
    // The table bits of the first load are gone: a line without a file sets the change flags anew
    // and does not add to the old ones.
    EXPECT_EQ((u32)(CALIB_REDRAW_ONE | CALIB_REDRAW_ALL), CalibMaster.cal_flags & CALIB_CHANGE_MASK);
    EXPECT_EQ(0, std::memcmp(before.cal_lut, CalibMaster.cal_lut, sizeof before.cal_lut));
}

TEST_F(CalibTest, StartUpLoadsTheDefaultFileOrKeepsTheBuiltTables)
{
    // The start-up code looks for DEFAULT.ZCP beside the module, so the module path is pointed
    // into the test folder. No such program file is created there, just the path is used.
    ConfigSetModulePath((folder + "pictavore.exe").c_str());
    CalibRecordInit(&CalibMaster);
    CalibRecord built = CalibMaster;
    WriteBytes(folder + "DEFAULT.ZCP", std::string(500, '\7'));   // short: refused
    CalibStartupShutdown(1);
    // The name is kept even though the file was refused, while the values stay those of the built
    // record.
    EXPECT_EQ(folder + "DEFAULT.ZCP", std::string(CalibFileName));
    EXPECT_TRUE(SameValues(built, CalibMaster));
    CalibRecord r = Sample(CALIB_FORMAT_ZCP);
    ASSERT_EQ(0, CalibWriteFile(&r, (folder + "DEFAULT.ZCP").c_str()));
    CalibStartupShutdown(1);
    EXPECT_TRUE(SameValues(r, CalibMaster));
    EXPECT_EQ(0, CalibMaster.cal_mode);   // only STATE= switches it on
    CalibStartupShutdown(0);
    EXPECT_EQ(nullptr, CalibMaster.cal_copyBuffer);
    // The path is reset before TearDown deletes the folder it names.
    ConfigSetModulePath(nullptr);
}

TEST(CalibPath, FormatFollowsTheExtension)
{
    struct Case { const char *path; int format; };
    // Case does not matter and the last dot decides, so "c..Agp" counts. The whole extension must
    // match, and a dot in a folder name before a backslash is no extension. Anything else gives 0.
    const Case cases[] = {
        { "a.zcp", CALIB_FORMAT_ZCP }, { "C:\\x\\B.LUT", CALIB_FORMAT_LUT }, { "c..Agp", CALIB_FORMAT_AGP },
        { "dir.zcp\\file", 0 }, { "a.zcpx", 0 }, { "noext", 0 }, { "a.txt", 0 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.format, CalibFormatOfPath(c.path)) << c.path;
}

} // namespace
