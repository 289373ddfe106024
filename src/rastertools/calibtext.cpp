// calibtext.cpp - number streams of the text calibration files.
#include "rastertools/calibtext.h"
#include "platform/fileio.h"
#include "shell/errors.h"
#include "shell/report.h"
#include <cstdio>

// Turns white-space separated integers into values and back, and moves whole files between disk
// and memory. A reader keeps only a pointer to the caller's text and a position, so the text must
// outlive it; after this call, CalibNumberNext is called until it returns something other than
// CALIB_NUMBER_OK. The file readers differ in what they do past the limit: one fails, the others
// cut.
void CalibNumberReaderInit(CalibNumberReader *r, const u8 *text, size_t size)
{
    r->cn_text = text;
    r->cn_size = size;
    r->cn_pos = 0;
}

static bool IsSpace(u8 c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

int CalibNumberNext(CalibNumberReader *r, i32 *value)
{
    while (r->cn_pos < r->cn_size && IsSpace(r->cn_text[r->cn_pos]))
        ++r->cn_pos;
    if (r->cn_pos >= r->cn_size)
        return CALIB_NUMBER_END;
    size_t p = r->cn_pos;
    bool negative = false;
    if (r->cn_text[p] == '-' || r->cn_text[p] == '+')
        negative = r->cn_text[p++] == '-';
    i64 v = 0;
    size_t digits = 0;
    while (p < r->cn_size && r->cn_text[p] >= '0' && r->cn_text[p] <= '9') {
        // Digits stop adding up once v passes 99999999, so a long run cannot overflow; 100000000
        // is refused below.
        if (v <= 99999999)
            v = v * 10 + (r->cn_text[p] - '0');
        ++p;
        ++digits;
    }
    if (!digits || v > 99999999)
        return CALIB_NUMBER_BAD;
    // A number runs to white space or the end, as a scanner of integers
    // separated by white space sees it; "12x" is not a number here.
    if (p < r->cn_size && !IsSpace(r->cn_text[p]))
        return CALIB_NUMBER_BAD;
    // The position moves past a number only on success, so after CALIB_NUMBER_BAD another call
    // fails at the same place.
    r->cn_pos = p;
    *value = (i32)(negative ? -v : v);
    return CALIB_NUMBER_OK;
}

void CalibAppendNumber(std::string *out, i32 value, int width)
{
    char text[24];
    std::snprintf(text, sizeof text, "%*d", width, (int)value);
    out->append(text);
}

void CalibAppendTable(std::string *out, const u8 *values, int count, int perLine)
{
    for (int i = 0; i < count; ++i) {
        // Width 4 leaves at least one blank before a value up to 255, which keeps neighbours apart
        // for CalibNumberNext.
        CalibAppendNumber(out, values[i], 4);
        if ((i + 1) % perLine == 0 || i == count - 1)
            out->append("\n");
    }
}

int CalibReadWholeFile(const char *path, std::string *out, size_t limit)
{
    out->clear();
    PvFile f = FileOpen(path, FOPEN_READ, FSHARE_READ);
    if (f == PV_INVALID_FILE)
        return SaveLastError(PV_ERR_SYSTEM);
    char chunk[4096];
    int result = 0;
    for (;;) {
        size_t n = FileRead(f, chunk, sizeof chunk);
        if (n == 0)
            break;
        // Checked before appending, so `out` never exceeds the limit; on this error it holds only
        // the file's beginning.
        if (out->size() + n > limit) {
            result = PV_ERR_EOF;
            break;
        }
        out->append(chunk, n);
    }
    FileClose(f);
    return result;
}

int CalibReadFileHead(const char *path, std::string *out, size_t limit, int *cut)
{
    out->clear();
    if (cut)
        *cut = 0;
    PvFile f = FileOpen(path, FOPEN_READ, FSHARE_READ);
    if (f == PV_INVALID_FILE)
        return SaveLastError(PV_ERR_SYSTEM);
    char chunk[4096];
    for (;;) {
        // One byte past the limit says whether the file goes on.
        size_t want = limit + 1 - out->size();
        // With limit 5000 and full reads, 4096 bytes come first, then at most 905; a total of 5001
        // is cut to 5000 and reported.
        size_t n = FileRead(f, chunk, want < sizeof chunk ? want : sizeof chunk);
        if (n == 0)
            break;
        out->append(chunk, n);
        if (out->size() > limit) {
            out->resize(limit);
            if (cut)
                *cut = 1;
            break;
        }
    }
    FileClose(f);
    return 0;
}

int CalibReadTextHead(const char *path, std::string *out, size_t limit)
{
    int cut = 0;
    int rc = CalibReadFileHead(path, out, limit, &cut);
    if (rc || !cut)
        return rc;
    size_t keep = out->size();
    // The cut may have split a number, so the text goes back to the last white space: "12 3" out
    // of "12 34" becomes "12 ". Without any white space, nothing is left.
    while (keep && !IsSpace((u8)(*out)[keep - 1]))
        --keep;
    out->resize(keep);
    return 0;
}

int CalibWriteWholeFile(const char *path, const void *data, size_t size)
{
    std::string temp = std::string(path) + ".$$$";
    PvFile f = FileOpen(temp.c_str(), FOPEN_WRITE | FOPEN_CREATE, 0);
    if (f == PV_INVALID_FILE)
        return SaveLastError(PV_ERR_SYSTEM);
    bool whole = FileWrite(f, data, size) == size;
    // The error is saved before FileClose can change it.
    int result = whole ? 0 : SaveLastError(PV_ERR_SYSTEM);
    FileClose(f);
    if (whole && !FileReplace(temp.c_str(), path))
        result = SaveLastError(PV_ERR_SYSTEM);
    // Until FileReplace succeeds, the target keeps its old contents; only the temporary file has
    // to go.
    if (result)
        FileDelete(temp.c_str());
    return result;
}
