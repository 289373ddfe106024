// codecstatus.cpp - codec failures to program status codes and messages.
#include "imagefiles/codecstatus.h"
#include "shell/errors.h"
#include "shell/msgtable.h"
#include "shell/report.h"

// Turns codec results into program status codes, showing a message box where the code alone would
// not explain the failure. CodecReport returns PV_ERR_REPORTED once it has shown a box, and
// TiffCompressionName supplies the scheme's name for one of them. CodecReportRows handles failures
// while reading rows and passes all but truncation on to CodecReport.
const char *TiffCompressionName(u32 compression)
{
    switch (compression) {
    case 2: return Msg(MSG_TIF_COMP_HUFFMAN);
    case 3: return Msg(MSG_TIF_COMP_FAX3);
    case 4: return Msg(MSG_TIF_COMP_FAX4);
    default: return Msg(MSG_TIF_COMP_UNKNOWN);
    }
}

int CodecReport(CodecFormat format, int status, const char *path, u32 compression)
{
    bool tga = format == CODEC_FORMAT_TGA;
    if (!path)
        path = "";
    switch (status) {
    case CODEC_OK:
        return PV_OK;
    case CODEC_ERR_IO:
        return PV_ERR_SYSTEM;
    case CODEC_ERR_NOMEM:
        return PV_ERR_NOMEM;
    case CODEC_ERR_NOTFORMAT:
        MessageBoxF(nullptr, nullptr, PV_MB_OK | PV_MB_ICONEXCLAMATION, "%s %s",
                    Msg(tga ? MSG_TGA_NOT_TGA : MSG_TIF_NOT_TIF), path);
        return PV_ERR_REPORTED;
    case CODEC_ERR_COMPRESSION:
        if (!tga) {
            MessageBoxF(nullptr, nullptr, PV_MB_OK | PV_MB_ICONEXCLAMATION, "%s '%s'",
                        Msg(MSG_TIF_COMPRESSION), TiffCompressionName(compression));
            return PV_ERR_REPORTED;
        }
        return PV_ERR_BADTYPE;
    case CODEC_ERR_UNSUPPORTED:
    case CODEC_ERR_MISSING:
    case CODEC_ERR_ARGUMENT:
        return PV_ERR_BADTYPE;
    case CODEC_ERR_TRUNCATED:
    case CODEC_ERR_DAMAGED:
    // A status not listed above is also reported as a damaged file.
    default:
        MessageBoxF(nullptr, nullptr, PV_MB_OK | PV_MB_ICONEXCLAMATION, "%s %s",
                    Msg(tga ? MSG_TGA_DAMAGED : MSG_TIF_DAMAGED), path);
        return PV_ERR_REPORTED;
    }
}

int CodecReportRows(CodecFormat format, int status, const char *path)
{
    // A file that ends early gives PV_ERR_EOF without a box here, whereas CodecReport would call
    // it damaged.
    if (status == CODEC_ERR_TRUNCATED)
        return PV_ERR_EOF;
    return CodecReport(format, status, path, 0);
}
