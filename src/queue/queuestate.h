// queuestate.h - QueueState: one macro queue being played or recorded,
// its flags and template, the hook protocol and the parse codes.
#pragma once
#include "platform/pvbase.h"
#include "platform/findfile.h"

struct QueueCommand;
struct QueueParam;

enum { QUEUE_LINE_MAX = 1024, QUEUE_LOOP_DEPTH = 10, QUEUE_ERROR_MAX = 1024,
       QUEUE_LIST_LINE_MAX = PV_MAX_PATH };

// Flag word of a QueueState.
enum QueueFlags : u32 {
    QF_RECORDING    = 0x1,
    QF_PLAYING      = 0x2,
    QF_END_PROCESS  = 0x4,      // a process error ends the queue (PROCESS=)
    QF_END_COMMAND  = 0x8,      // an unknown command ends it (COMMAND=)
    QF_END_SYNTAX   = 0x10,     // SYNTAX=
    QF_END_RANGE    = 0x20,     // RANGE=
    QF_TEST_MODE    = 0x40,     // lines are parsed, nothing is run
    QF_WILD_RESTART = 0x80,
    QF_NUM_RESTART  = 0x100,
    QF_LIST_RESTART = 0x200,
    QF_WILD_NEXT    = 0x400,
    QF_NUM_NEXT     = 0x800,
    QF_LIST_NEXT    = 0x1000,
    QF_LOGGING      = 0x2000,
    QF_TIMESTAMP    = 0x4000,
    QF_LOG_LINES    = 0x10000,
    QF_DIALOG       = 0x20000,  // [DIALOG]; after a suspension: cancelled
    QF_SUSPENDED    = 0x40000,
    QF_SUSPEND_BOX  = 0x80000,
    QF_UPDATE       = 0x100000,
};

// Hook codes: hook(image window, QueueState, code).
enum QueueHookCode {
    QH_RECORD_LINE  = 1,
    QH_RESET        = 2,
    QH_PARSED       = 3,
    QH_PARAM        = 4,
    QH_RECORD_PARAM = 5,
    QH_DEFAULTS     = 6,
    QH_PARSED_TEST  = 7,
};

// Parse codes of the line parser and the hooks.
enum QueueParseCode {
    QP_RUN          = 0,
    QP_SKIP         = 1,
    QP_SKIP2        = 2,
    QP_LOOP         = 3,
    QP_END_QUIET    = 4,
    QP_PROCESS_ERR  = 5,
    QP_UNKNOWN_CMD  = 6,
    QP_SYNTAX_ERR   = 7,
    QP_RANGE_ERR    = 8,
    QP_LOOP_END     = 9,
    QP_LIST_END     = 10,
    QP_DIALOG       = 11,
    QP_BLANK_ARG    = 12,
    QP_UPDATE       = 13,
    QP_SUSPEND      = 14,
};

// Program to run: "EXEC:USER" and "[ONERROR]".
struct QueueRunRecord {
    char rr_program[PV_MAX_PATH];
    char rr_arguments[PV_MAX_PATH];
    char rr_folder[PV_MAX_PATH - 1];
    char rr_options[41];
};

// One open loop. The end value and the counter are 64-bit: repetitions x
// increment + start overflows 32 bits for large counts or increments.
struct QueueLoop {
    i32 ql_start, ql_repetitions, ql_increment;
    i64 ql_end;          // repetitions x increment + start
    i64 ql_counter;
    i32 ql_firstLine, ql_endLine;
};

struct QueueState {
    char   qs_fileName[PV_MAX_PATH];
    char **qs_lines;            // owned by the queue store
    i32    qs_lineCount;
    i32    qs_lineStore3;
    i32    qs_currentLine;
    const QueueCommand *qs_command;
    const QueueParam   *qs_param;
    char  *qs_cursor;           // into qs_lineBuffer
    char   qs_lineBuffer[QUEUE_LINE_MAX];
    u32    qs_lineGuard;        // always 0: the line copy stays terminated
    char  *qs_lineEnd;          // into qs_lineBuffer
    u32    qs_commandFailed;
    // The text an error message quotes (a command word, a parameter's
    // text, a fixed message). Each state holds its own copy, so a message
    // shown later never quotes a buffer another queue has reused.
    char   qs_errorText[QUEUE_ERROR_MAX];
    void  *qs_commandMessage;
    i32    qs_loopStart, qs_loopRepetitions, qs_loopIncrement;
    FindFileData qs_findData;   // the last wildcard match
    PvHandle qs_findHandle;     // open wildcard search, or none
    char   qs_numberChar[2];
    char   qs_fillChar[2];
    char   qs_numberedName[512];
    char   qs_listChar[2];
    char   qs_listFileName[262];
    void  *qs_listFile;         // the open list file (FILE *), or none
    char   qs_listLine[PV_MAX_PATH];
    char   qs_logFileName[PV_MAX_PATH];
    QueueRunRecord qs_errorProgram;
    QueueLoop qs_loops[QUEUE_LOOP_DEPTH];
    i32    qs_loopDepth;        // -1: no loop open
    PvHandle qs_targetWindow;
    PvHandle qs_taskWindow;
    u32    qs_flags;
    u32    qs_suspendTime;
    i32    qs_suspendPos[4];    // left, top, width, height (dialog units)
    char   qs_suspendCaption[512];
    char   qs_suspendMessage[512];
    PvHandle qs_suspendDialog;
    PvHandle qs_resumeEvent;    // set when a suspended player may go on
    void  *qs_lineLock;         // held by the player through each line (a lock word)
    i32    qs_lineHeld;         // the player holds qs_lineLock
    PvHandle qs_paintOwed;      // a view painted without its objects during a line
};

// The template of every queue state (increment 1, '#', '0', '@',
// "QUEUE.LOG", loop depth -1, dialog position 6, 6, 160, 54).
void QueueStateInitTemplate(QueueState *qs);

// Sets the error context to a copy of text (cut to fit); AppendError adds
// to it.
void QueueSetError(QueueState *qs, const char *text);
void QueueAppendError(QueueState *qs, const char *text);
// The error context (never null).
inline const char *QueueErrorText(const QueueState *qs) { return qs->qs_errorText; }

// True when the state plays a queue.
inline bool QueueIsPlaying(const QueueState *qs) { return qs && (qs->qs_flags & QF_PLAYING); }
