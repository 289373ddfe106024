// report.cpp - ReportError, MessageBoxF and the saved system error.
#include "shell/report.h"
#include "shell/errors.h"
#include "shell/msgtable.h"
#include "shell/threaddata.h"
#include "platform/sysapi.h"
#include "queue/queuelog.h"
#include "queue/queuestate.h"
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Turns error codes and formatted messages into boxes or queue log entries. A failing routine
// stores the system error per thread with SaveLastError, ReportError later has ErrorCodeText word
// it, and then clears it. Boxes go out through this replaceable function pointer.
MessageBoxSeamFn MessageBoxSeam = SysMessageBox;
PvHandle MessageBoxOwner;

// Hands the code back so that a caller can save and return in one expression. Call it right after
// the failure, before another system call replaces the error.
int SaveLastError(int code)
{
    ThreadDataGet()->td_savedError = SysLastError();
    return code;
}

// While a queue plays, a reported message goes to its log (the message and
// the box caption) and marks the line's command as failed.
static void QueueReportToLog(QueueState *qs, const char *caption, const char *text)
{
    QueueLog(qs, 2, text, caption);
    qs->qs_commandFailed = 1;
}

// Falls back to the numbered unknown-error text when the system has no wording for the code.
static void SystemCodeText(u32 code, char *out, size_t outSize)
{
    if (!SysErrorText(code, out, outSize))
        std::snprintf(out, outSize, Msg(MSG_ERR_UNKNOWN_CODE), (int)code);
}

u32 ErrorCodeText(int code, char *out, size_t outSize)
{
    static const struct { int code; MessageId text; } Fixed[] = {
        { PV_ERR_CANCELLED,  MSG_ERR_CANCELLED },
        { PV_ERR_NOMEM,      MSG_ERR_NOMEM },
        { PV_ERR_BADTYPE,    MSG_ERR_BADTYPE },
        { PV_ERR_SPILLFULL,  MSG_ERR_SPILLFULL },
        { PV_ERR_NOVIMEM,    MSG_ERR_NOVIMEM },
        { PV_ERR_UNDOROW,    MSG_ERR_UNDOROW },
        { PV_ERR_UNDOSPILL,  MSG_ERR_UNDOSPILL },
        { PV_ERR_CLIPSPILL,  MSG_ERR_CLIPSPILL },
        { PV_ERR_NOTEMPBUF,  MSG_ERR_NOTEMPBUF },
        { PV_ERR_DISKFULL,   MSG_ERR_DISKFULL },
        { PV_ERR_NOFILEINFO, MSG_ERR_NOFILEINFO },
        { PV_ERR_EOF,        MSG_ERR_EOF },
    };
    // Cleared first so that the early return leaves an empty string; outSize must be at least 1.
    out[0] = 0;
    if (code == PV_OK || code == PV_ERR_REPORTED)
        return 0;
    for (const auto &f : Fixed) {
        if (f.code == code) {
            std::snprintf(out, outSize, "%s", Msg(f.text));
            return code == PV_ERR_CANCELLED ? PV_MB_ICONEXCLAMATION : PV_MB_ICONSTOP;
        }
    }
    if (code == PV_ERR_SYSTEM) {
        // A saved error of 0 counts as none, and the C library's errno supplies the text instead.
        u32 saved = ThreadDataGet()->td_savedError;
        if (saved)
            SystemCodeText(saved, out, outSize);
        else
            std::snprintf(out, outSize, "%s", std::strerror(errno));
        return PV_MB_ICONSTOP;
    }
    // Positive codes are taken as system error numbers themselves.
    if (code > 0 || code == PV_ERR_OBJROW) {
        SystemCodeText((u32)code, out, outSize);
        return PV_MB_ICONSTOP;
    }
    std::snprintf(out, outSize, Msg(MSG_ERR_UNKNOWN_CODE), code);
    return PV_MB_ICONSTOP;
}

int ReportError(int code, const char *caption)
{
    ThreadData *td = ThreadDataGet();
    if (code != PV_OK && code != PV_ERR_REPORTED) {
        if (!caption || !*caption)
            caption = Msg(MSG_PRODUCT_NAME);
        char text[512];
        u32 icon = ErrorCodeText(code, text, sizeof text);
        QueueState *qs = td->td_queue;
        bool showBox = true;
        if (QueueIsPlaying(qs)) {
            QueueReportToLog(qs, caption, text);
            // Without logging the box still appears, although the command is already marked as
            // failed.
            if (qs->qs_flags & QF_LOGGING)
                showBox = false;
        }
        if (showBox)
            MessageBoxSeam(MessageBoxOwner, text, caption, PV_MB_OK | icon);
    }
    // Cleared even when nothing was shown, so that an old error cannot word a later PV_ERR_SYSTEM
    // report.
    td->td_savedError = 0;
    return code;
}

int MessageBoxF(PvHandle parent, const char *caption, u32 style, const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 511 characters.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (!caption || !*caption)
        caption = Msg(MSG_PRODUCT_NAME);
    if (!parent)
        parent = MessageBoxOwner;
    QueueState *qs = ThreadQueue();
    // The mask strips the icon bits: 0x30 leaves 0, a plain OK box, while 0x31 leaves 1. Boxes
    // that ask a question are still shown during a queue, since their answer is needed.
    if ((style & PV_MB_TYPEMASK) == PV_MB_OK && QueueIsPlaying(qs)) {
        QueueReportToLog(qs, caption, text);
        // Answers as if the user had pressed OK.
        if (qs->qs_flags & QF_LOGGING)
            return PV_IDOK;
    }
    return MessageBoxSeam(parent, text, caption, style);
}
