// codecstatus.h - what went wrong inside a codec, and how it is shown.
//
// The byte-level codecs (TGA, TIFF directory and strips, LZW, PackBits)
// return a CodecStatus and show nothing. The format modules turn a status
// into the program's PvStatus with CodecReport, which shows the format's
// own message for a file that is not of the format or fails a check.
#pragma once
#include "platform/pvbase.h"

enum CodecStatus {
    CODEC_OK = 0,
    CODEC_ERR_IO,           // the system failed a read, write or seek (error saved)
    CODEC_ERR_NOMEM,        // a buffer could not be allocated
    CODEC_ERR_NOTFORMAT,    // not a file of this format
    CODEC_ERR_TRUNCATED,    // the data ends before what the file announces
    CODEC_ERR_DAMAGED,      // sizes, counts, offsets or codes that do not fit
    CODEC_ERR_UNSUPPORTED,  // a valid layout that the program does not convert
    CODEC_ERR_COMPRESSION,  // a compression that the program does not decode
    CODEC_ERR_MISSING,      // a required field or tag is absent
    CODEC_ERR_ARGUMENT,     // the caller asked for something out of range
};

enum CodecFormat { CODEC_FORMAT_TGA, CODEC_FORMAT_TIFF };

// Turns a status into the program's status code. Not-of-the-format,
// damaged and truncated files show "%s %s" with the format's message and
// the path, and give -4 (already reported); an unknown compression shows
// the compression message with the name of `compression` (TIFF code) and
// gives -4; missing fields and unsupported layouts give -5; system
// failures -2 (the error was saved when it happened); no memory -3.
int CodecReport(CodecFormat format, int status, const char *path, u32 compression);

// The same for a failure while rows are read after a successful open:
// truncated data gives -15 (unexpected end of file) without a box; the
// other codes as CodecReport.
int CodecReportRows(CodecFormat format, int status, const char *path);

// Name of a TIFF Compression value for the refusal message.
const char *TiffCompressionName(u32 compression);
