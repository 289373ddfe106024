// queueprogram.h - running outside programs: "EXEC:USER" and the error
// program of "[ONERROR]".
//
// The program is found as the system finds one (".exe" assumed) and that
// very file is started, its path quoted on the command line, so a path
// with blanks can never start another program that shares its first
// word. The arguments follow as they are given; the error context that
// [ONERROR] passes goes as one quoted argument (QueueQuoteArgument).
//
// A batch program (".cmd", ".bat") runs under the command interpreter,
// which replaces %NAME% in its command line by the variable's value and
// has no escape for '%' there: arguments holding '%' cannot reach a batch
// program as written, so such a start is refused with a message.
//
// The options are upper-case letters anywhere in the options text:
// "Q" asks first, "M" followed by digits frees that many kilobytes of
// image memory before the start, "V" runs 16-bit programs in a separate
// virtual machine, "W" waits until the program ends.
#pragma once
#include "platform/pvbase.h"

struct QueueRunRecord;

struct ProgramStart {
    const char *ps_application;   // the program file found
    char *ps_commandLine;         // "\"application\" arguments"
    const char *ps_folder;        // none: the current folder
    bool ps_separateVdm;
    bool ps_wait;
};

struct ProgramLauncher {
    // Finds the program: 0 with its full path, else the system's error.
    u32 (*pl_find)(const char *program, char *path, size_t size);
    // Starts it (and waits when asked): 0, else the system's error.
    u32 (*pl_start)(const ProgramStart *start);
};

extern const ProgramLauncher *ProgramLauncherSeam;
extern const ProgramLauncher ProgramDefaultLauncher;

// The option letters of an options text.
struct ProgramOptions {
    bool po_ask, po_separateVdm, po_wait;
    u64 po_freeKilobytes;        // "M" and its number; 0: none
};
ProgramOptions ParseProgramOptions(const char *options);

// 1 when the program file is a batch program (".cmd" or ".bat", any case).
int ProgramIsBatch(const char *path);

// Writes text as one double-quoted argument: double quotes become single
// quotes and control characters blanks; cut to fit. For a program that
// splits its command line by the system's rules, backslashes that end the
// text are doubled so that they do not escape the closing quote; a batch
// program (batch 1) takes its arguments as written, quotes and all, and
// gets them single. Returns out.
char *QueueQuoteArgument(const char *text, int batch, char *out, size_t size);

// Starts the program of the record. Non-zero when it was started; 0 when
// the user declined at the question, a batch program was given arguments
// with '%', or the start failed (reported with the caption "EXEC:USER").
int RunProgram(PvHandle window, const QueueRunRecord *record);
