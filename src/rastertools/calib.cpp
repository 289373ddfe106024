// calib.cpp - monitor calibration: the record, its tables, the mapping of
// screen rows, the calibration files and the queue hook.
#include "rastertools/calib.h"
#include "rastertools/calibtext.h"
#include "platform/fileio.h"
#include "queue/queuestate.h"
#include "shell/config.h"
#include "shell/errors.h"
#include "shell/mem.h"
#include "shell/report.h"
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// {==== records ===============================================================

void CalibRecordInit(CalibRecord *r)
{
    // The clear also drops the copy buffer pointer without freeing it, so call this only on a
    // record that owns no buffer.
    std::memset(r, 0, sizeof *r);
    r->cal_channelGroup = CALIB_GROUP_GAMMA;
    r->cal_gammaPercent = 100;
    for (int c = 0; c < CALIB_CHANNELS; ++c)
        r->cal_white[c] = 255;
    r->cal_format = CALIB_FORMAT_ZCP;
    // Only after the values above, which CalibBuildLut reads. With gamma 100, black 0 and white
    // 255 each table maps a byte to itself: the exponent is 1 and the scale 255^0 = 1.
    for (int c = 0; c < CALIB_CHANNELS; ++c)
        CalibBuildLut(r, c);
    r->cal_flags = CALIB_BUILT;
}

static CalibRecord MakeMaster(void)
{
    CalibRecord r;
    CalibRecordInit(&r);
    return r;
}

// Built before anything maps a row, so the tables are always in place.
CalibRecord CalibMaster = MakeMaster();
char CalibFileName[PV_MAX_PATH];

// Null: the master. Threads the program never set up start here too.
static thread_local CalibRecord *ThreadRecord;
// The mode from before a queue line's parameters were read.
static thread_local i32 KeptMode;

CalibRecord *CalibThreadRecord(void)
{
    return ThreadRecord ? ThreadRecord : &CalibMaster;
}

void CalibSetThreadRecord(CalibRecord *record)
{
    // The master is kept as null, like on a thread that never set a record. Any other pointer is
    // kept as it is, so the record must outlive its use on this thread.
    ThreadRecord = record == &CalibMaster ? nullptr : record;
}

void CalibRecordFreeBuffer(CalibRecord *r)
{
    MemFree(r->cal_copyBuffer);
    r->cal_copyBuffer = nullptr;
    // The size goes back to 0 with the pointer; otherwise CalibrateBuffer would find the row
    // fitting and copy it to null.
    r->cal_copyPixels = 0;
}

// }====

// {==== tables and mapping ====================================================

static i32 Clamp(i32 v, i32 lo, i32 hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

static double Round(double x)
{
    return std::trunc(x + 0.5);
}

void CalibBuildLut(CalibRecord *r, int channel)
{
    if (channel < 0 || channel >= CALIB_CHANNELS)
        return;
    // The sum is clamped to at least 1, which keeps the next line from dividing by zero: gamma 100
    // with offset -255 gives 1, not -155.
    i32 g = Clamp(r->cal_gammaPercent + r->cal_offset[channel], 1, 500);
    double e = 100.0 / g;
    i32 b = Clamp(r->cal_black[channel], 0, 255);
    i32 w = Clamp(r->cal_white[channel], 0, 255);
    u8 *lut = r->cal_lut[channel];
    lut[0] = (u8)b;
    lut[255] = (u8)w;
    const double scale = std::pow(255.0, 1.0 - e);
    for (int i = 254; i >= 1; --i) {
        // A power curve that keeps 255 at 255, raised by black most at the dark end and lowered by
        // white most at the bright end. For gamma 200, black 40, white 235 and i = 64, e is 0.5
        // and the scale about 15.97, so the terms are 128, 22 and 1, and the entry is 149.
        double v = Round(std::pow((double)i, e) * scale)
                 + Round(b * (double)(255 - i) * (255 - i) / 65025.0)
                 - Round((255 - w) * (double)i * i / 65025.0);
        lut[i] = (u8)Clamp((i32)v, 0, 255);
    }
}

u8 *CalibrateBuffer(u8 *pixels, i32 count, i32 bytesPerPixel, u32 flags)
{
    CalibRecord *r = CalibThreadRecord();
    if (!pixels || count <= 0 || bytesPerPixel < 3)
        return pixels;
    // A record under preview is mapped even when its mode is off. Early returns hand back the
    // input pointer, so a caller that asked for a copy must not assume it got one.
    if (r->cal_mode != 1 && !(r->cal_flags & CALIB_PREVIEW))
        return pixels;
    u8 *p = pixels;
    size_t bytes = (size_t)count * (size_t)bytesPerPixel;
    if (flags & CALIB_BUFFER_COPY) {
        // Grown to the widest row asked for, never sized once: a desktop
        // wider than the screen the program started on still fits.
        if ((size_t)r->cal_copyPixels * 4 < bytes) {
            size_t pixelsNeeded = (bytes + 3) / 4;
            // The new block is taken before the old one is freed, so a failed allocation leaves
            // the record's buffer usable and the row comes back unmapped. Old contents need no
            // moving, as the whole row is copied in below.
            u8 *grown = (u8 *)MemAlloc(pixelsNeeded * 4);
            if (!grown)
                return pixels;
            MemFree(r->cal_copyBuffer);
            r->cal_copyBuffer = grown;
            r->cal_copyPixels = (u32)pixelsNeeded;
        }
        std::memcpy(r->cal_copyBuffer, pixels, bytes);
        p = r->cal_copyBuffer;
    }
    // The tables run red, green, blue while the pixel bytes run blue, green, red, hence the
    // crossed order below. A fourth byte is left as it is.
    const u8 *red = r->cal_lut[0], *green = r->cal_lut[1], *blue = r->cal_lut[2];
    u8 *q = p;
    if (bytesPerPixel == 4) {
        for (i32 i = 0; i < count; ++i, q += 4) {
            q[0] = blue[q[0]];
            q[1] = green[q[1]];
            q[2] = red[q[2]];
        }
    } else {
        for (i32 i = 0; i < count; ++i, q += bytesPerPixel) {
            q[0] = blue[q[0]];
            q[1] = green[q[1]];
            q[2] = red[q[2]];
        }
    }
    return p;
}

// }====

// {==== files =================================================================

static u32 Le16(const u8 *p) { return (u32)p[0] | (u32)p[1] << 8; }
static float LeFloat(const u8 *p)
{
    u32 bits = (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
static void Put16(u8 *p, u32 v) { p[0] = (u8)v; p[1] = (u8)(v >> 8); }
static void PutFloat(u8 *p, float f)
{
    u32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    for (int i = 0; i < 4; ++i)
        p[i] = (u8)(bits >> (8 * i));
}

// trunc(x) as a 32-bit value, or `fallback` when x is not finite or lies
// far outside any field's range (a damaged float must not overflow).
static i32 TruncChecked(double x, i32 fallback)
{
    // A negated range test, because NaN fails both comparisons and so takes the fallback too.
    if (!(x > -1e6 && x < 1e6))
        return fallback;
    return (i32)std::trunc(x);
}

int CalibFormatOfPath(const char *path)
{
    if (!path)
        return 0;
    const char *dot = nullptr;
    // A separator forgets the dot found so far, so a dot in a folder name does not count:
    // "a.zcp\night" gives 0, while "a.b\night.lut" is judged by "lut".
    for (const char *p = path; *p; ++p) {
        if (*p == '.')
            dot = p;
        else if (*p == '\\' || *p == '/')
            dot = nullptr;
    }
    if (!dot)
        return 0;
    while (*dot == '.')
        ++dot;
    char ext[4] = { 0 };
    for (int i = 0; i < 3 && dot[i]; ++i)
        ext[i] = (char)std::toupper((unsigned char)dot[i]);
    // ext holds at most three characters, so "lutx" would pass as LUT without this check of the
    // full length.
    if (std::strlen(dot) != 3)
        return 0;
    if (!std::strcmp(ext, "ZCP")) return CALIB_FORMAT_ZCP;
    if (!std::strcmp(ext, "LUT")) return CALIB_FORMAT_LUT;
    if (!std::strcmp(ext, "AGP")) return CALIB_FORMAT_AGP;
    return 0;
}

// The values and tables a file carries.
struct CalibFileValues {
    i32 gamma, offset[3], white[3], black[3];
    u8 lut[CALIB_CHANNELS][CALIB_LUT_SIZE];
};

static int ParseBinary(CalibFileValues *v, bool agp, const u8 *d, size_t size)
{
    if (size < CALIB_FILE_HEADER)
        return PV_ERR_EOF;
    if (agp) {
        i32 g = (i16)Le16(d);   // signed in this format
        v->gamma = (i32)std::trunc((g + 100) * 1.2 + 0.5);
        // Each float is the channel's own gamma, not an offset: 3.3 / 2.2 * 120 = 180, which with
        // a gamma of 150 becomes offset 30. The fallback stays far above 255 even after the
        // subtraction, so an unusable float ends as offset 0 below.
        for (int c = 0; c < 3; ++c)
            v->offset[c] = TruncChecked(LeFloat(d + 2 + 4 * c) / 2.2 * 120 + 0.5, 1000000) - v->gamma;
    } else {
        v->gamma = (i32)Le16(d);
        for (int c = 0; c < 3; ++c)
            v->offset[c] = TruncChecked(LeFloat(d + 2 + 4 * c), 1000000);
    }
    for (int c = 0; c < 3; ++c) {
        v->white[c] = (i32)Le16(d + 14 + 2 * c);
        v->black[c] = (i32)Le16(d + 20 + 2 * c);
    }
    // Values out of range are replaced, not refused: gamma 0 becomes 100, white 300 becomes 255,
    // black 300 becomes 0. Whites and blacks are read unsigned and need no lower check.
    if (v->gamma < 1 || v->gamma > 500)
        v->gamma = 100;
    for (int c = 0; c < 3; ++c) {
        if (v->offset[c] < -255 || v->offset[c] > 255)
            v->offset[c] = 0;
        if (v->white[c] > 255)
            v->white[c] = 255;
        if (v->black[c] > 255)
            v->black[c] = 0;
    }
    if (size < CALIB_FILE_SIZE)
        return PV_ERR_EOF;
    std::memcpy(v->lut, d + CALIB_FILE_HEADER, sizeof v->lut);
    return 0;
}

static int ParseLut(CalibFileValues *v, const u8 *d, size_t size)
{
    CalibNumberReader r;
    CalibNumberReaderInit(&r, d, size);
    // The red, green and blue tables in turn, 768 numbers in all; further numbers are not read. A
    // single value such as 256 or -1 refuses the file.
    for (int c = 0; c < CALIB_CHANNELS; ++c)
        for (int i = 0; i < CALIB_LUT_SIZE; ++i) {
            i32 n;
            if (CalibNumberNext(&r, &n) != CALIB_NUMBER_OK || n < 0 || n > 255)
                return PV_ERR_EOF;
            v->lut[c][i] = (u8)n;
        }
    // The text carries no settings, so neutral ones go with its tables. A later CalibBuildLut
    // would replace the loaded curve with a straight one.
    v->gamma = 100;
    for (int c = 0; c < 3; ++c) {
        v->offset[c] = 0;
        v->black[c] = 0;
        v->white[c] = 255;
    }
    return 0;
}

int CalibParseBytes(CalibRecord *record, int format, const u8 *data, size_t size)
{
    CalibFileValues v;
    int rc = format == CALIB_FORMAT_LUT ? ParseLut(&v, data, size)
                                        : ParseBinary(&v, format == CALIB_FORMAT_AGP, data, size);
    if (rc)
        return rc;
    // Taken whole, and only now.
    record->cal_gammaPercent = v.gamma;
    for (int c = 0; c < 3; ++c) {
        record->cal_offset[c] = v.offset[c];
        record->cal_black[c] = v.black[c];
        record->cal_white[c] = v.white[c];
    }
    std::memcpy(record->cal_lut, v.lut, sizeof v.lut);
    record->cal_flags |= CALIB_BUILT;
    return 0;
}

int CalibReadFile(CalibRecord *record, const char *path)
{
    if (!record || !path)
        return PV_ERR_SYSTEM;
    // The record's format, not the path, decides how the file is read, so callers set it first.
    int format = record->cal_format;
    std::string bytes;
    int rc;
    if (format == CALIB_FORMAT_LUT) {
        rc = CalibReadWholeFile(path, &bytes, 1u << 20);
    } else {
        // Only the first CALIB_FILE_SIZE bytes belong to the file.
        PvFile f = FileOpen(path, FOPEN_READ, FSHARE_READ);
        if (f == PV_INVALID_FILE)
            return SaveLastError(PV_ERR_SYSTEM);
        u8 buffer[CALIB_FILE_SIZE];
        size_t got = 0;
        while (got < sizeof buffer) {
            size_t n = FileRead(f, buffer + got, sizeof buffer - got);
            if (!n)
                break;
            got += n;
        }
        FileClose(f);
        bytes.assign((const char *)buffer, got);
        rc = 0;
    }
    if (rc)
        return rc;
    return CalibParseBytes(record, format, (const u8 *)bytes.data(), bytes.size());
}

int CalibWriteFile(const CalibRecord *r, const char *path)
{
    if (!r || !path)
        return PV_ERR_SYSTEM;
    if (r->cal_format == CALIB_FORMAT_LUT) {
        std::string text;
        for (int c = 0; c < CALIB_CHANNELS; ++c)
            CalibAppendTable(&text, r->cal_lut[c], CALIB_LUT_SIZE, 20);
        return CalibWriteWholeFile(path, text.data(), text.size());
    }
    u8 d[CALIB_FILE_SIZE];
    if (r->cal_format == CALIB_FORMAT_AGP) {
        // Gamma 180 is stored as trunc(150 - 99.5) = 50, which ParseBinary turns back into (50 +
        // 100) * 1.2 = 180.
        double g = std::trunc(r->cal_gammaPercent / 1.2 - 99.5);
        Put16(d, (u32)(i32)g);
        for (int c = 0; c < 3; ++c)
            PutFloat(d + 2 + 4 * c, (float)((r->cal_offset[c] + r->cal_gammaPercent) / 120.0 * 2.2));
    } else {
        Put16(d, (u32)r->cal_gammaPercent);
        for (int c = 0; c < 3; ++c)
            PutFloat(d + 2 + 4 * c, (float)r->cal_offset[c]);
    }
    for (int c = 0; c < 3; ++c) {
        Put16(d + 14 + 2 * c, (u32)r->cal_white[c]);
        Put16(d + 20 + 2 * c, (u32)r->cal_black[c]);
    }
    std::memcpy(d + CALIB_FILE_HEADER, r->cal_lut, sizeof r->cal_lut);
    return CalibWriteWholeFile(path, d, sizeof d);
}

// }====

// {==== change flags, start-up and the queue hook ============================

void CalibMergeFlags(i32 previousMode, const CalibRecord *source, CalibRecord *r, int result)
{
    bool now = r->cal_mode == 1, before = previousMode == 1;
    u32 s = source->cal_flags, set = 0;
    if (now && !before) {
        set |= CALIB_REDRAW_ALL;
        // When the mode alone is marked as changed, only CALIB_REDRAW_ALL is set; with changed
        // tables, or without a mode mark, the current window is added.
        if (!((s & CALIB_MODE_CHANGED) && !(s & CALIB_TABLES_CHANGED)))
            set |= CALIB_REDRAW_ONE;
    } else if (now && before) {
        if (result == 1) {
            if (s & CALIB_TABLES_CHANGED) set |= CALIB_REDRAW_ONE;
            if (s & CALIB_TABLES_NEW) set |= CALIB_REDRAW_ALL;
        } else if (s & CALIB_MODE_CHANGED) {
            set |= CALIB_REDRAW_ONE;
        }
    } else if (!now && before) {
        set |= CALIB_REDRAW_ONE | CALIB_REDRAW_ALL;
    } else if (s & CALIB_MODE_CHANGED) {
        set |= CALIB_REDRAW_ONE;
    }
    r->cal_flags |= set;
}

int CalibLoadDefault(CalibRecord *record, int operation)
{
    if (operation != 0 || !record)
        return 0;
    char module[PV_MAX_PATH] = "";
    ProgramModulePath(module, sizeof module);
    std::snprintf(CalibFileName, sizeof CalibFileName, "%s", "DEFAULT.ZCP");
    MakeProgramPath(CalibFileName, sizeof CalibFileName, module);
    record->cal_format = CALIB_FORMAT_ZCP;
    return CalibReadFile(record, CalibFileName);
}

void CalibStartupShutdown(int start)
{
    if (start) {
        if (!(CalibMaster.cal_flags & CALIB_BUILT)) {
            for (int c = 0; c < CALIB_CHANNELS; ++c)
                CalibBuildLut(&CalibMaster, c);
            CalibMaster.cal_flags |= CALIB_BUILT;
        }
        CalibLoadDefault(&CalibMaster, 0);   // a missing file keeps the built tables
    } else {
        CalibRecordFreeBuffer(&CalibMaster);
    }
}

int CalibQueueHook(PvHandle, QueueState *qs, int code)
{
    CalibRecord *r = CalibThreadRecord();
    if (code == 2) {
        // CalibLoadDefault leaves the default file's path here; without this, a line that names no
        // file would read that one again at code 3.
        CalibFileName[0] = 0;
        r->cal_flags &= ~(u32)CALIB_CHANGE_MASK;
        // Kept per thread, so code 3 must follow on the same thread for the comparison of modes to
        // hold.
        KeptMode = r->cal_mode;
        return 0;
    }
    if (code != 3)
        return 0;
    if (CalibFileName[0]) {
        if (int format = CalibFormatOfPath(CalibFileName))
            r->cal_format = format;
        if (CalibReadFile(r, CalibFileName) != 0) {
            if (qs)
                qs->qs_commandFailed = 1;
            return 5;
        }
        // With the mode on before and after, these two flags make CalibMergeFlags set both redraw
        // flags. A failed read has returned before this point and sets none.
        r->cal_flags |= CALIB_TABLES_CHANGED | CALIB_TABLES_NEW;
    }
    CalibMergeFlags(KeptMode, r, r, 1);
    return 0;
}

// }====
