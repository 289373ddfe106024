// queuetable.h - the macro language's command table and its records.
//
// A queue line names a command by a word ("FILE:NEW") or a bracketed
// keyword ("[LOOP]"), followed by parameters "NAME=v1,v2". Each command is
// one QueueCommand row; its parameters are QueueParam records whose
// QueueValue records read a value text and write it straight into the
// settings variable the command's handler reads (the staging settings, a
// process-wide variable, or a field of QueueWork for the keywords). The
// same records turn the current settings back into text for the recorder.
//
// Stages of the language, one file each:
//   queuetoken.cpp    QueueNextToken, UnescapeText
//   queueparse.cpp    QueueParseLine (and the parse dump for tests)
//   queuevalues.cpp   QueueParseValues, QueueReadNumber, QueueCheckRange,
//                     QueueFormatValues, QueueInitRanges
//   queuefiles.cpp    QueueReadFileName and its substitutions
//   queuecommands.cpp the command rows and QueueFindCommand
//   queueparams.cpp   every command's parameter list
//   queueloop.cpp     the loop stack's 64-bit counter arithmetic
#pragma once
#include "platform/pvbase.h"

struct QueueState;

// hook(image edit window or none, queue state, hook code) -> parse code.
typedef int (*QueueHookFn)(PvHandle window, QueueState *qs, int code);

// One word of an enumeration or flag pair.
struct QueueEnumEntry {
    const char *qe_name;
    u32 qe_reserved;        // 0
    i32 qe_value;
    double qe_double;       // the value of kind 10 entries
};

// Value kinds (the first field of a QueueValue).
enum QueueValueKind : u32 {
    QV_INT          = 0,    // 32-bit signed
    QV_INT_ALT      = 1,    // same as 0
    QV_FLOAT        = 2,    // 32-bit float
    QV_DOUBLE       = 3,
    QV_TEXT         = 4,    // file-name text into a char array (max + 1)
    QV_TEXT_PTR     = 5,    // into the buffer a char* target points to
    QV_HEX          = 6,    // 32-bit word, recorded as hexadecimal
    QV_INT16        = 7,
    QV_LOOKUP       = 8,    // index into a table of 32-bit values
    QV_ENUM         = 9,
    QV_ENUM_DOUBLE  = 10,
    QV_BITS16_23    = 11,   // bytes of a 32-bit colour word
    QV_BITS8_15     = 12,
    QV_BITS0_7      = 13,
    QV_BITS24_31    = 14,
    QV_RED          = 15,   // bytes of a ColorRec
    QV_GREEN        = 16,
    QV_BLUE         = 17,
    QV_ALPHA        = 18,   // the three alpha bytes 3, 7 and 12
    QV_CYAN         = 19,
    QV_MAGENTA      = 20,
    QV_YELLOW       = 21,
    QV_BLACK        = 22,
    QV_INT8         = 28,
    QV_ENUM8        = 29,   // low byte of the entry's value
    QV_FLAGPAIR     = 30,   // entry 0 ANDs its value in, entry 1 ORs
};

// QueueValue flags.
enum QueueValueFlags : u32 {
    QVF_DEFAULT_VAR = 0x2,  // the default is read from qv_defaultVar
    QVF_MIN_VAR     = 0x4,  // the minimum from qv_minVar
    QVF_MAX_VAR     = 0x8,  // the maximum from qv_maxVar
    QVF_OPTIONAL    = 0x10, // a missing value is no error
};

struct QueueValue {
    u32 qv_kind;
    void *qv_target;            // none: the text is read, nothing stored
    i32 qv_default, qv_min, qv_max;          // integer kinds
    double qv_ddefault, qv_dmin, qv_dmax;    // kinds 2 and 3
    u32 qv_flags;
    const void *qv_list;        // QueueEnumEntry[] or, for kind 8, i32[]
    const i32 *qv_defaultVar, *qv_minVar, *qv_maxVar;   // flags 2, 4, 8
};

// QueueParam flags.
enum QueueParamFlags : u32 {
    QPF_HOOK_READS  = 0x1,  // the hook reads it (hook code 4)
    QPF_MUST_EXIST  = 0x2,  // a file name that must exist
    QPF_OUTPUT      = 0x4,  // an output file that must be creatable
    QPF_PATH        = 0x8,  // path or program: substitutions, no checks
    QPF_HOOK_WRITES = 0x10, // the hook writes it when recording (code 5)
};

struct QueueParam {
    const char *qp_name;    // ends with '='; "" ends a list
    u32 qp_reserved;        // 0
    u32 qp_count;           // 0..5
    QueueValue *qp_values;
    u32 qp_flags;
};

// QueueCommand flags.
enum QueueCommandFlags : u32 {
    QCF_KEYWORD = 0x1,
    QCF_UI_THREAD = 0x2,    // runs on the user-interface thread
};

struct QueueCommand {
    const char *qc_name;    // "" ends the table
    u32 qc_id;
    QueueHookFn qc_hook;
    const QueueParam *qc_params;
    u32 qc_flags;
    u32 qc_reserved;        // 0
};

enum { QUEUE_COMMAND_COUNT = 224, QUEUE_VALUE_MAX = 5, QUEUE_NAME_MAX = 260 };

// The table: QUEUE_COMMAND_COUNT rows, then a row with an empty name.
extern const QueueCommand QueueCommandTable[QUEUE_COMMAND_COUNT + 1];

// First row with the id (id != 0), else the first whose name equals
// `name` ignoring case; none when nothing matches.
const QueueCommand *QueueFindCommand(const char *name, u32 id);

// First parameter of the row whose name and `token` agree, ignoring case,
// over the length of the shorter of the two; none when none does.
const QueueParam *QueueFindParam(const QueueCommand *row, const char *token);

// Reads the values of the state's current parameter, starting at the
// state's cursor (just behind the name). Returns 0, 5, 7, 8, 10 or 12.
int  QueueParseValues(QueueState *qs);

// Reads the number at the state's cursor: a double for kinds 2 and 3
// (*outDouble), else an integer widened to 64 bits (*outInt), so that a
// loop counter or a written number beyond 32 bits fails the range check
// instead of wrapping.
void QueueReadNumber(QueueState *qs, u32 kind, i64 *outInt, double *outDouble);

// True when the value lies outside the record's inclusive range.
bool QueueCheckRange(i64 value, double dvalue, const QueueValue *v);

// Stores three limits into one record (as doubles for kinds 2 and 3).
void QueueSetValueLimits(QueueValue *v, double def, double min, double max);
// Fills the ranges of the double-valued records; done at start-up, and
// harmless to repeat.
void QueueInitRanges(void);

// Writes the parameter's name and its values from their targets, as the
// recorder does, into out; returns the length written (0 when the
// parameter has no value records or does not fit).
size_t QueueFormatValues(const QueueParam *param, char *out, size_t outSize);

// The enumeration of image type words shared by every "TYPE=".
extern const QueueEnumEntry QueueImageTypeWords[52];
