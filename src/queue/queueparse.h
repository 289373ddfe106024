// queueparse.h - the queue line tokenizer and parser.
//
// Usage:
//   1. Copy the line into the state's line buffer (QueueSetLine does it,
//      cutting it to the buffer), which sets the cursor and end of line.
//   2. QueueParseLine finds the command row, lets its hook reset (code 2),
//      reads every parameter into the staging settings under SettingsLock
//      (through QueueWork), lets the hook conclude (code 3, or 7 in test
//      mode) and returns a parse code (QueueParseCode).
//   3. On failure the state's error context names the word at fault.
// The parser changes the line buffer: tokens are terminated in place.
#pragma once
#include "platform/pvbase.h"

struct QueueState;
struct QueueCommand;
struct QueueParam;

// Next token of the thread's tokenizer: with a start the cursor moves
// there first. Double quotes keep blanks inside one token; the closing
// quote ends it. Returns none at the end of the text.
char *QueueNextToken(char *start, const char *delimiters);

// Copies text into the state's line buffer (at most QUEUE_LINE_MAX - 1
// characters) and sets its cursor and end of line. Returns the length
// copied.
size_t QueueSetLine(QueueState *qs, const char *text);

// Parses the line at the state's cursor; returns a parse code.
int QueueParseLine(PvHandle window, QueueState *qs);

// A new copy of text with "\n" and "\t" turned into line break and tab
// and "\x" into x; the caller frees it with MemFree. None without memory.
char *UnescapeText(const char *text);

// The parameters the calling thread's last QueueParseLine read (for the
// parse dump and for tests).
enum { QUEUE_TRACE_MAX = 32 };
struct QueueParseTrace {
    const QueueCommand *pt_command;
    int pt_code;
    u32 pt_count;
    const QueueParam *pt_params[QUEUE_TRACE_MAX];
};
const QueueParseTrace *QueueLastParse(void);

// Parses `line` on the state and writes what the parser produced: the
// command word and id, the parse code, the error context when the code is
// not 0, then each parameter read with the values its targets now hold,
// one per line. Returns the parse code.
int QueueDumpParse(PvHandle window, QueueState *qs, const char *line, char *out, size_t outSize);
