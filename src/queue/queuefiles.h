// queuefiles.h - file-name values of queue parameters: wildcards, '#'
// numbering from the innermost loop counter and '@' list files.
#pragma once
#include "platform/pvbase.h"

struct QueueState;

// The four parts of a Windows path (drive "C:", folder with its trailing
// separator, base name, extension with its point). Each part holds at
// most PV_MAX_PATH - 1 characters; longer parts are cut.
struct QueuePathParts {
    char pp_drive[PV_MAX_PATH];
    char pp_folder[PV_MAX_PATH];
    char pp_base[PV_MAX_PATH];
    char pp_ext[PV_MAX_PATH];
};
void QueuePathSplit(const char *path, QueuePathParts *parts);
// Joins the parts into out (outSize characters, cut to fit).
void QueuePathJoin(const QueuePathParts *parts, char *out, size_t outSize);

// Reads the value text at the state's cursor as a file name into name
// (PV_MAX_PATH characters). Returns 0, 5 (process error, reported) or 10
// (the wildcard search or the list file has ended).
int  QueueReadFileName(QueueState *qs, char *name);
// Builds the state's numbered name from text and the innermost counter.
void QueueNumberName(QueueState *qs, const char *text);
// Merges the trailing digits of digits into the trailing run of number
// characters of pattern (in place).
void QueueFillNumber(QueueState *qs, const char *digits, char *pattern);
// Reads the next non-empty list line into the state: 0, 5 or 10.
int  QueueReadListLine(QueueState *qs);
// Mode 0: the file must exist; mode 5: it must be creatable (an existing
// file passes). Reports the failure and returns false.
bool QueueCheckFile(const char *name, int mode);
// Writes number right-aligned into a field of width characters with
// decimals places (buffer holds bufferSize characters).
void FormatFixedNumber(i64 number, char *buffer, size_t bufferSize, int decimals, int width);
// Closes the state's wildcard search and list file.
void QueueCloseFiles(QueueState *qs);

// The tone sounded before a process error is reported (a seam for tests).
extern void (*QueueBeepSeam)(u32 frequency, u32 milliseconds);
