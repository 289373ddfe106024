// report.h - error reporting: ReportError, MessageBoxF, SaveLastError.
//
// Boxes go through MessageBoxSeam so that tests can answer them; while
// the calling thread plays a queue, single-OK boxes and reported errors go
// to the queue log and mark the command failed instead (and the box is
// left out when the queue's logging is on).
#pragma once
#include "platform/pvbase.h"

// Message-box styles and answers (the system's values).
enum PvBoxStyle : u32 {
    PV_MB_OK              = 0x0,
    PV_MB_OKCANCEL        = 0x1,
    PV_MB_YESNOCANCEL     = 0x3,
    PV_MB_YESNO           = 0x4,
    PV_MB_ICONSTOP        = 0x10,
    PV_MB_ICONQUESTION    = 0x20,
    PV_MB_ICONEXCLAMATION = 0x30,
    PV_MB_ICONINFORMATION = 0x40,
    PV_MB_TYPEMASK        = 0xF,
};
enum PvBoxAnswer { PV_IDOK = 1, PV_IDCANCEL = 2, PV_IDYES = 6, PV_IDNO = 7 };

// Shows a box: owner, text, caption, style; returns the answer.
typedef int (*MessageBoxSeamFn)(PvHandle owner, const char *text, const char *caption, u32 style);
extern MessageBoxSeamFn MessageBoxSeam;

// Owner of boxes when the caller names none (the frame window, once it
// exists).
extern PvHandle MessageBoxOwner;

int ReportError(int code, const char *caption);
int MessageBoxF(PvHandle parent, const char *caption, u32 style, const char *format, ...)
#if defined(__clang__)
    __attribute__((format(printf, 4, 5)))
#elif defined(__GNUC__)
    __attribute__((format(gnu_printf, 4, 5)))
#endif
    ;
int SaveLastError(int code);

// The text ReportError shows for a code (empty for 0 and -4); returns the
// icon style.
u32 ErrorCodeText(int code, char *out, size_t outSize);
