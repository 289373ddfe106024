// calibtext.h - the number streams of the text calibration files (.LUT,
// .CLT, .CLC): decimal integers separated by any white space, read from a
// buffer, and the fixed-width writers. Shared by the monitor and the CMYK
// calibration.
#pragma once
#include "platform/pvbase.h"
#include <string>

// Reads decimal integers from text held in memory.
struct CalibNumberReader {
    const u8 *cn_text;
    size_t cn_size;
    size_t cn_pos;
};

enum CalibNumberResult {
    CALIB_NUMBER_OK = 0,
    CALIB_NUMBER_END = 1,       // only white space was left
    CALIB_NUMBER_BAD = 2,       // the next token is not a number
};

void CalibNumberReaderInit(CalibNumberReader *r, const u8 *text, size_t size);
// The next number (optional sign, digits; values beyond +-99999999 count
// as bad), after any white space.
int  CalibNumberNext(CalibNumberReader *r, i32 *value);

// Appends value by "%4d" (or width), breaking the line after every
// `perLine` numbers and after the last (count numbers in all).
void CalibAppendTable(std::string *out, const u8 *values, int count, int perLine);
void CalibAppendNumber(std::string *out, i32 value, int width);

// Reads a whole file into `out`, refusing files over `limit` bytes (-15).
// 0, or -2 with the system error saved when it cannot be opened or read.
int  CalibReadWholeFile(const char *path, std::string *out, size_t limit);
// Reads the first `limit` bytes of a file (all of a shorter one) into
// `out`; *cut (when given) tells whether the file holds more. For files
// whose fields all lie near the start, whatever follows them. 0, or -2
// with the system error saved when it cannot be opened.
int  CalibReadFileHead(const char *path, std::string *out, size_t limit, int *cut);
// The same for a text of numbers: when the file is cut, the token the cut
// runs through is dropped too, so that a number cut in two is not read as
// a smaller one.
int  CalibReadTextHead(const char *path, std::string *out, size_t limit);
// Writes `size` bytes beside `path` and replaces the file only when all of
// them were written; 0, or -2 with the system error saved.
int  CalibWriteWholeFile(const char *path, const void *data, size_t size);
