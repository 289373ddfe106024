// cmykcalib.cpp - the CMYK calibration model: tables, row conversion both
// ways, the table and point files, and the queue hook.
#include "rastertools/cmykcalib.h"
#include "rastertools/calibtext.h"
#include "queue/queuestate.h"
#include "shell/config.h"
#include "shell/errors.h"
#include "shell/report.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// {==== records ===============================================================

void CmykCalibRecordInit(CmykCalibRecord *r)
{
    // Steps build on each other: the zeroed record gives the black and output tables a first entry
    // of 0 and a point count of 0, and the percentages and gammas must be in place before the
    // tables are computed from them.
    std::memset(r, 0, sizeof *r);
    r->cc_dialogState[0] = 1;
    r->cc_dialogState[2] = 1;
    static const i32 Percents[CMYK_PERCENTS] = { 30, 15, 30, 0, 0, 0, 22 };
    std::memcpy(r->cc_percent, Percents, sizeof Percents);
    r->cc_gamma[0] = r->cc_gamma[1] = 100;
    r->cc_tableCount = CMYK_TABLES;
    CmykCalibBuildTables(r);
    r->cc_flags = CMYK_BUILT;
}

static CmykCalibRecord MakeMaster(void)
{
    CmykCalibRecord r;
    CmykCalibRecordInit(&r);
    return r;
}

// Computed before anything converts a row: the start values' tables stand
// until a file replaces them.
CmykCalibRecord CmykCalibMaster = MakeMaster();
// Empty means there is nothing for the queue hook to load.
char CmykCalibFileName[PV_MAX_PATH];
i32 CmykBlackThreshold = 0;

// Borrowed pointers, one pair per thread: whoever sets a record must keep it alive until the
// thread's pointers are replaced.
static thread_local CmykCalibRecord *ConversionRecord;   // null: the master
static thread_local CmykCalibRecord *EditedRecord;

CmykCalibRecord *CmykCalibConversionRecord(void)
{
    return ConversionRecord ? ConversionRecord : &CmykCalibMaster;
}

CmykCalibRecord *CmykCalibEditedRecord(void)
{
    return EditedRecord ? EditedRecord : &CmykCalibMaster;
}

void CmykCalibSetThreadRecords(CmykCalibRecord *conversion, CmykCalibRecord *edited)
{
    // The master's own address is stored as null, so a thread given the master explicitly is in
    // the same state as one that was not set up.
    ConversionRecord = conversion == &CmykCalibMaster ? nullptr : conversion;
    EditedRecord = edited == &CmykCalibMaster ? nullptr : edited;
}

// }====

// {==== conversion ============================================================

static inline int Limit(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

typedef u8 CmykTables[CMYK_TABLES][CMYK_TABLE_SIZE];

// One ink pixel to blue, green, red. All arithmetic in signed integers,
// divisions truncating toward zero.
static inline void InkToRgb(const CmykTables &T, int y, int m, int c, int k, u8 *out)
{
    // Contamination of magenta by cyan and yellow; an excess over full
    // ink is taken out of the hue.
    m += T[0][c] + T[5][y];
    // With yellow 0, cyan 200 and the start tables, full magenta rises to 255 + 60 = 315. Cyan
    // then changes by (0 - 200) * 60 / 315 = -38 to 162, and magenta is cut to 255. The divisor is
    // positive because magenta exceeds 255 and the other inks do not, and the changed ink stays
    // between its old value and the smaller one, so it still fits a table index.
    if (m > 255) {
        if (y < c)
            c += (y - c) * (m - 255) / (m - y);
        else
            y += (c - y) * (m - 255) / (m - c);
        m = 255;
    }
    // The yellow step looks up these values and may then alter cyan or magenta; the cyan step
    // still needs magenta as it stood here.
    const int c0 = c, m0 = m;
    y += T[1][c0] + T[2][m0];
    if (y > 255) {
        if (m < c)
            c += (m - c) * (y - 255) / (y - m);
        else
            m += (c - m) * (y - 255) / (y - c);
        y = 255;
    }
    // Taken after the cut to 255, since the raw sum could run past the end of table 4.
    const int y0 = y;
    c += T[3][m0] + T[4][y0];
    if (c > 255) {
        if (y > m)
            y += (m - y) * (c - 255) / (c - m);
        else
            m += (y - m) * (c - 255) / (c - y);
        c = 255;
    }
    // Black ink.
    const int b = T[7][k];
    // Adding 255 before the shift makes both ends exact: b = 0 leaves the ink as it is, and b =
    // 255 on an ink of 0 gives (65025 + 255) >> 8 = 255.
    c += ((255 - c) * b + 255) >> 8;
    m += ((255 - m) * b + 255) >> 8;
    y += ((255 - y) * b + 255) >> 8;
    // Grey balance: the largest and the middle ink lose by their distance
    // from the smallest. Ties keep the order cyan, magenta, yellow.
    int *ink[3] = { &c, &m, &y };
    // Three compare-and-swap steps sort the pointers, not the values, so the subtractions below
    // land directly in c, m and y. The strict comparison is what keeps ties in order.
    if (*ink[1] > *ink[0]) { int *t = ink[0]; ink[0] = ink[1]; ink[1] = t; }
    if (*ink[2] > *ink[1]) { int *t = ink[1]; ink[1] = ink[2]; ink[2] = t; }
    if (*ink[1] > *ink[0]) { int *t = ink[0]; ink[0] = ink[1]; ink[1] = t; }
    const int small = *ink[2];
    // Both distances are measured before either ink is reduced. With the start table, inks of 200,
    // 100 and 50 lose 33 and 11, becoming 167, 89 and 50. A table from a file may take away more
    // than an ink holds, which is why the output curve's index goes through Limit.
    const int dLarge = *ink[0] - small, dMiddle = *ink[1] - small;
    *ink[0] -= T[6][Limit(dLarge)];
    *ink[1] -= T[6][Limit(dMiddle)];
    // Output curve.
    out[0] = (u8)(255 - T[8][Limit(y)]);
    out[1] = (u8)(255 - T[8][Limit(m)]);
    out[2] = (u8)(255 - T[8][Limit(c)]);
}

// Blue, green, red to yellow, magenta, cyan, black.
static inline void RgbToInk(const CmykTables &T, int blue, int green, int red, u8 *out)
{
    int c = 255 - red, m = 255 - green, y = 255 - blue;
    int k0 = c < m ? c : m;
    if (y < k0)
        k0 = y;
    int black = 0;
    // The test is strict: at threshold 0 a colour with no grey part gets no black, and from 255
    // upwards none is generated. When black is used, the whole grey part leaves the inks and a
    // quarter more than it goes into black: 100 gives 125, and 204 already reaches 255.
    if (CmykBlackThreshold < k0) {
        c -= k0;
        m -= k0;
        y -= k0;
        black = k0 + k0 * 25 / 100;
        if (black > 255)
            black = 255;
    }
    // Unlike the other direction, all three corrections look up these values, so a change made by
    // one step does not alter the table index of the next.
    const int c1 = c, m1 = m, y1 = y;
    m -= T[0][c1] + T[5][y1];
    // An ink cannot go below zero, so the shortfall is moved into the smaller of the other two.
    // For cyan 200 with no magenta or yellow, the start table gives magenta -60; yellow gains (0 -
    // 200) * -60 / (200 + 60) = 46 and magenta becomes 0. The divisor is positive because magenta
    // is negative here and the other inks are not.
    if (m < 0) {
        if (y > c)
            c += (c - y) * m / (y - m);
        else
            y += (y - c) * m / (c - m);
        m = 0;
    }
    y -= T[2][m1] + T[1][c1];
    if (y < 0) {
        if (m > c)
            c += (c - m) * y / (m - y);
        else
            m += (m - c) * y / (c - y);
        y = 0;
    }
    c -= T[3][m1] + T[4][y1];
    if (c < 0) {
        if (y < m)
            y += (y - m) * c / (m - c);
        else
            m += (m - y) * c / (y - c);
        c = 0;
    }
    out[0] = (u8)Limit(y);
    out[1] = (u8)Limit(m);
    out[2] = (u8)Limit(c);
    out[3] = (u8)black;
}

// Works in place, so the direction of each loop matters: it keeps input that is still to be read
// from being overwritten by output of another width.
void CmykConvertRowWith(const CmykCalibRecord *r, u8 *pixels, i32 count, i32 bpp, int mode)
{
    if (!r || !pixels || count <= 0 || bpp < 4)
        return;
    const CmykTables &T = r->cc_tables;
    if (mode == CMYK_TO_RGB) {
        // Output pixels are never wider than input ones: forwards, each
        // pixel read whole before its output is written.
        for (i32 i = 0; i < count; ++i) {
            // The cast makes the offset a size_t product, so a long row does not overflow 32-bit
            // arithmetic.
            const u8 *in = pixels + (size_t)i * bpp;
            u8 alpha = bpp >= 5 ? in[4] : 0;
            u8 rgb[3];
            InkToRgb(T, in[0], in[1], in[2], in[3], rgb);
            u8 *out = pixels + (size_t)i * 4;
            out[0] = rgb[0];
            out[1] = rgb[1];
            out[2] = rgb[2];
            out[3] = alpha;
        }
    } else {
        // Output may be wider: from the last pixel backwards.
        for (i32 i = count - 1; i >= 0; --i) {
            // With five-byte ink pixels, pixel 1 is read from bytes 4 to 7 and written to 5 to 9.
            // Going forwards, that would destroy byte 8, where pixel 2 begins.
            const u8 *in = pixels + (size_t)i * 4;
            u8 alpha = in[3];
            u8 ink[4];
            RgbToInk(T, in[0], in[1], in[2], ink);
            u8 *out = pixels + (size_t)i * bpp;
            std::memcpy(out, ink, 4);
            if (bpp >= 5)
                out[4] = alpha;
        }
    }
}

void CmykConvertRow(void *, u8 *pixels, i32 count, i32 bpp, int mode)
{
    CmykConvertRowWith(CmykCalibConversionRecord(), pixels, count, bpp, mode);
}

void PBConvertCMYKtoRGB(u8 *pixels, i32 count, i32 bpp)
{
    CmykConvertRowWith(CmykCalibConversionRecord(), pixels, count, bpp, CMYK_TO_RGB);
}

void CmykRowToRgb(const u8 *in, u8 *out, u32 count)
{
    const CmykTables &T = CmykCalibConversionRecord()->cc_tables;
    for (u32 i = 0; i < count; ++i, in += 5, out += 4) {
        // Alpha and the inks are read before the output is stored, and the output position does
        // not overtake the input, which is what lets both pointers name the same buffer.
        u8 alpha = in[4], rgb[3];
        InkToRgb(T, in[0], in[1], in[2], in[3], rgb);
        out[0] = rgb[0];
        out[1] = rgb[1];
        out[2] = rgb[2];
        out[3] = alpha;
    }
}

// }====

// {==== tables and points =====================================================

static void BuildGammaTable(u8 *t, i32 gamma)
{
    // The curve runs between two fixed ends: the last entry is set to 255 here, while entry 0 is
    // an input that the table must already hold. A table whose entry 0 came from a file therefore
    // keeps it when it is rebuilt.
    t[255] = 255;
    const int first = t[0];
    const int d = t[255] - first;
    const int ad = d < 0 ? -d : d;
    // Keeps the division below from meeting zero or a negative gamma.
    if (gamma < 1)
        gamma = 1;
    const double e = 100.0 / gamma;
    for (int i = 254; i >= 1; --i) {
        int v = 0;
        if (ad) {
            double x = (double)ad * (i + 1) / 255.0;
            // Equals ad * ((i + 1) / 255) ^ (100 / gamma), rounded to nearest. At gamma 100 and
            // first entry 0 this gives i + 1, so entry 1 is 2 and entry 254 is 255; at gamma 200
            // entry 63 is 128.
            v = (int)std::trunc(std::pow(x, e) * std::pow((double)ad, 1.0 - e) + 0.5);
        }
        t[i] = (u8)Limit(d < 0 ? first - v : first + v);
    }
}

// Slope of a table at x, from its neighbours.
static float TableSlope(const u8 *t, int x)
{
    // At either end the missing neighbour is replaced by x itself, so the difference is taken over
    // one step instead of two.
    int a = x > 0 ? x - 1 : 0, b = x < 255 ? x + 1 : 255;
    return b > a ? (float)(t[b] - t[a]) / (float)(b - a) : 0.0f;
}

static void FillSlopes(CmykCalibRecord *r)
{
    for (int t = 0; t < CMYK_TABLES; ++t)
        for (int p = 0; p < r->cc_pointCount; ++p) {
            CmykControlPoint &cp = r->cc_points[t][p];
            cp.cp_slope = TableSlope(r->cc_tables[t], Limit(cp.cp_x));
        }
}

void CmykCalibSetPoints(CmykCalibRecord *r)
{
    // One count serves all nine tables, so the default x positions are written for all of them
    // together.
    if (r->cc_pointCount < 3) {
        r->cc_pointCount = 3;
        static const i32 X[3] = { 0, 128, 255 };
        for (int t = 0; t < CMYK_TABLES; ++t)
            for (int p = 0; p < 3; ++p)
                r->cc_points[t][p].cp_x = X[p];
    }
    // Must come before the loops below and FillSlopes, which index the point arrays up to this
    // count.
    if (r->cc_pointCount > CMYK_MAX_POINTS)
        r->cc_pointCount = CMYK_MAX_POINTS;
    for (int t = 0; t < CMYK_TABLES; ++t)
        for (int p = 0; p < r->cc_pointCount; ++p) {
            CmykControlPoint &cp = r->cc_points[t][p];
            // Overwrites y with the table's value, so the tables have to be final before this is
            // called.
            cp.cp_y = r->cc_tables[t][Limit(cp.cp_x)];
        }
    FillSlopes(r);
}

void CmykCalibBuildTables(CmykCalibRecord *r)
{
    // Straight lines through zero: 30 percent turns 200 into 60. Limit holds the result in a byte
    // for percentages outside 0 to 100, so 150 percent of 200 is stored as 255.
    for (int t = 0; t < CMYK_PERCENTS; ++t)
        for (int i = 0; i < CMYK_TABLE_SIZE; ++i)
            r->cc_tables[t][i] = (u8)Limit(i * r->cc_percent[t] / 100);
    BuildGammaTable(r->cc_tables[CMYK_T_BLACK], r->cc_gamma[0]);
    BuildGammaTable(r->cc_tables[CMYK_T_OUTPUT], r->cc_gamma[1]);
    // Comes last because the points read their y from the finished tables.
    CmykCalibSetPoints(r);
}

// }====

// {==== files =================================================================

int CmykCalibParseTexts(const u8 *tableText, size_t tableSize, const u8 *pointText, size_t pointSize,
                        CmykCalibRecord *record)
{
    // Everything goes into a copy, taken only when the table file is whole.
    static thread_local CmykCalibRecord work;
    // Starting from the caller's record lets values absent from the text keep their present
    // setting.
    work = *record;
    CalibNumberReader r;
    CalibNumberReaderInit(&r, tableText, tableSize);
    for (int t = 0; t < CMYK_TABLES; ++t)
        for (int i = 0; i < CMYK_TABLE_SIZE; ++i) {
            i32 v;
            // A damaged table would act as full contamination: refused.
            if (CalibNumberNext(&r, &v) != CALIB_NUMBER_OK || v < 0 || v > 255)
                return PV_ERR_EOF;
            work.cc_tables[t][i] = (u8)v;
        }
    // These numbers are optional: a file with just the 2304 table values is accepted, and reading
    // stops at the first one that is missing or unreadable.
    for (int p = 0; p < CMYK_PERCENTS + CMYK_GAMMAS; ++p) {
        i32 v;
        if (CalibNumberNext(&r, &v) != CALIB_NUMBER_OK)
            break;
        if (p < CMYK_PERCENTS)
            work.cc_percent[p] = v;
        else
            work.cc_gamma[p - CMYK_PERCENTS] = v;
    }
    work.cc_pointCount = 0;
    if (pointText) {
        CalibNumberReader pr;
        CalibNumberReaderInit(&pr, pointText, pointSize);
        bool valid = true;
        int count = 0;
        // Each round takes one point for all nine tables, 18 numbers as x, y pairs in table order.
        while (count < CMYK_MAX_POINTS) {
            i32 v[2 * CMYK_TABLES];
            bool whole = true;
            for (int n = 0; n < 2 * CMYK_TABLES && whole; ++n)
                whole = CalibNumberNext(&pr, &v[n]) == CALIB_NUMBER_OK;
            // An incomplete last group is dropped and the points before it stay, whereas an
            // out-of-range number discards them all.
            if (!whole)
                break;
            for (int n = 0; n < 2 * CMYK_TABLES; ++n)
                if (v[n] < 0 || v[n] > 255)
                    valid = false;
            if (!valid)
                break;
            for (int t = 0; t < CMYK_TABLES; ++t) {
                work.cc_points[t][count].cp_x = v[2 * t];
                work.cc_points[t][count].cp_y = v[2 * t + 1];
            }
            ++count;
        }
        // A point outside the tables voids the point file.
        work.cc_pointCount = valid ? count : 0;
    }
    // Too few points, or no point file, leads to the three default points with y taken from the
    // tables just read.
    if (work.cc_pointCount < 3) {
        work.cc_pointCount = 0;
        CmykCalibSetPoints(&work);
    } else {
        // Points from the file keep their own y, even where it differs from the table; the slopes
        // alone are computed from the tables.
        FillSlopes(&work);
    }
    work.cc_flags |= CMYK_BUILT;
    *record = work;
    return 0;
}

int CmykCalibReadFiles(const char *tablePath, const char *pointPath, CmykCalibRecord *record)
{
    if (!tablePath || !record)
        return PV_ERR_SYSTEM;
    // The tables and parameters, and the 128 points kept, lie in the first
    // few kilobytes of their files; what follows them is not read. A
    // megabyte leaves room for any spacing between the numbers.
    enum { TEXT_LIMIT = 1 << 20 };
    std::string tables, points;
    int rc = CalibReadTextHead(tablePath, &tables, TEXT_LIMIT);
    if (rc)
        return rc;
    // A point file that cannot be read is no error; the parser then falls back to default points.
    bool havePoints = pointPath && CalibReadTextHead(pointPath, &points, TEXT_LIMIT) == 0;
    return CmykCalibParseTexts((const u8 *)tables.data(), tables.size(),
                               havePoints ? (const u8 *)points.data() : nullptr, points.size(), record);
}

int CmykCalibWriteFiles(const char *tablePath, const char *pointPath, const CmykCalibRecord *r, int)
{
    if (!tablePath || !r)
        return PV_ERR_SYSTEM;
    std::string text;
    // The order tables, percentages, gammas is the one CmykCalibParseTexts reads back, so both
    // must change together.
    for (int t = 0; t < CMYK_TABLES; ++t)
        CalibAppendTable(&text, r->cc_tables[t], CMYK_TABLE_SIZE, 20);
    for (int p = 0; p < CMYK_PERCENTS; ++p)
        CalibAppendNumber(&text, r->cc_percent[p], 6);
    for (int g = 0; g < CMYK_GAMMAS; ++g)
        CalibAppendNumber(&text, r->cc_gamma[g], 6);
    text.append("\n");
    // A failure here returns before the point file is touched.
    int rc = CalibWriteWholeFile(tablePath, text.data(), text.size());
    if (rc || !pointPath)
        return rc;
    text.clear();
    int count = r->cc_pointCount < CMYK_MAX_POINTS ? r->cc_pointCount : CMYK_MAX_POINTS;
    for (int p = 0; p < count; ++p) {
        // One line per point, with x and y for each table in turn, matching the groups of 18 the
        // parser expects.
        for (int t = 0; t < CMYK_TABLES; ++t) {
            CalibAppendNumber(&text, r->cc_points[t][p].cp_x, 4);
            CalibAppendNumber(&text, r->cc_points[t][p].cp_y, 4);
        }
        text.append("\n");
    }
    return CalibWriteWholeFile(pointPath, text.data(), text.size());
}

void CmykCalibPointPath(const char *tablePath, char *out, size_t outSize)
{
    if (!outSize)
        return;
    size_t n = std::strlen(tablePath), dot = n;
    // Searches backwards for the extension and stops at a folder separator, so a dot in a folder
    // name is not mistaken for one: "v1.2\INK" becomes "v1.2\INK.CLC", and "A.B.CLT" becomes
    // "A.B.CLC". Counting i one above the index lets the unsigned loop end at 0.
    for (size_t i = n; i > 0; --i) {
        char ch = tablePath[i - 1];
        if (ch == '\\' || ch == '/' || ch == ':')
            break;
        if (ch == '.') {
            dot = i - 1;
            break;
        }
    }
    std::snprintf(out, outSize, "%.*s.CLC", (int)dot, tablePath);
}

// }====

// {==== start-up, change flags and the queue hook ============================

void CmykCalibLoadDefault(int start)
{
    char module[PV_MAX_PATH] = "";
    ProgramModulePath(module, sizeof module);
    char points[PV_MAX_PATH] = "DEFAULT.CLC";
    std::snprintf(CmykCalibFileName, sizeof CmykCalibFileName, "%s", "DEFAULT.CLT");
    MakeProgramPath(CmykCalibFileName, sizeof CmykCalibFileName, module);
    MakeProgramPath(points, sizeof points, module);
    // The default path is put into CmykCalibFileName for either value of start; the master is
    // touched just for a start.
    if (!start)
        return;
    if (CmykCalibReadFiles(CmykCalibFileName, points, &CmykCalibMaster) != 0) {
        // Missing or damaged: the computed tables stand.
        CmykCalibBuildTables(&CmykCalibMaster);
    }
    CmykCalibMaster.cc_flags |= CMYK_BUILT;
}

void CmykCalibMergeFlags(const CmykCalibRecord *source, CmykCalibRecord *record, int result)
{
    // Copied first because source and record may be the same, as in the queue hook. Bits are only
    // added here; the queue hook's code 2 clears them.
    u32 s = source->cc_flags;
    if (result == 1) {
        if (s & CMYK_FILE_LOADED_A) record->cc_flags |= CMYK_REDRAW_ONE;
        if (s & CMYK_FILE_LOADED_B) record->cc_flags |= CMYK_REDRAW_ALL;
    } else if (s & CMYK_DIALOG_CHANGED) {
        record->cc_flags |= CMYK_REDRAW_ONE;
    }
}

int CmykCalibQueueHook(PvHandle window, QueueState *qs, int code)
{
    CmykCalibRecord *r = CmykCalibConversionRecord();
    // Code 2 resets for a new command: no file name and no change flags. The mask leaves
    // CMYK_BUILT set, as the tables remain usable. Code 3 then loads whatever name has been filled
    // in since.
    if (code == 2) {
        CmykCalibFileName[0] = 0;
        r->cc_flags &= ~(u32)CMYK_CHANGE_MASK;
        return 0;
    }
    if (code != 3 || !CmykCalibFileName[0])
        return 0;
    char points[PV_MAX_PATH];
    CmykCalibPointPath(CmykCalibFileName, points, sizeof points);
    // Loads into the calling thread's conversion record; on failure that record keeps its previous
    // tables.
    int rc = CmykCalibReadFiles(CmykCalibFileName, points, r);
    if (rc) {
        ReportError(rc, CmykCalibFileName);
        if (qs)
            qs->qs_commandFailed = 1;
        return 5;
    }
    // Without a window no redraw is requested. With one, both file flags are set and turned at
    // once into the two redraw flags.
    if (window) {
        r->cc_flags |= CMYK_FILE_LOADED_A | CMYK_FILE_LOADED_B;
        CmykCalibMergeFlags(r, r, 1);
    }
    return 0;
}

// }====
