// queuekeywords.cpp - the hooks of the bracketed keywords, as far as the
// line parser needs them: each answers the parse code that tells the
// player what the keyword does, and resets the keyword's values before
// its parameters are read. What the player does with the codes (opening
// loops, suspending, writing the log) belongs to the player and the log.
#include "queue/queuehooks.h"
#include "queue/queueparse.h"
#include "queue/queuefiles.h"
#include "queue/queuelog.h"
#include "queue/queueplayer.h"
#include "queue/queuestate.h"
#include "queue/queuetable.h"
#include "shell/cmdids.h"
#include "shell/errors.h"
#include "shell/mem.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include <climits>
#include <cstdio>
#include <cstring>

// Turns each keyword's hook call into a QP_ result, choosing by the qc_id of the state's current
// command. Keywords with parameters, such as [LOOP] or [LOG], answer QP_RUN to QH_RESET and do
// their real work at a later code. Those without, such as [QUIT] or [LOOPEND], give their verdict
// at QH_RESET and skip otherwise. The hooks keep nothing of their own: all they remember goes into
// the QueueState, where the other code of the queue finds it.
static u32 KeywordOf(const QueueState *qs)
{
    return qs && qs->qs_command ? qs->qs_command->qc_id : 0;
}

// The text behind the keyword on the line (empty when the line ends).
static const char *RestOfLine(QueueState *qs)
{
    char *p = qs->qs_cursor;
    if (!p)
        return "";
    // The scan may look at no byte past the line buffer, even if the keyword has no terminator.
    char *limit = qs->qs_lineBuffer + QUEUE_LINE_MAX - 1;
    while (p < limit && *p)
        ++p;
    // The keyword ends in a null inside the buffer and its text follows: in "[ECHO]", null, "Hi",
    // p stops at the null and p + 1 is the H.
    if (p >= limit || !qs->qs_lineEnd || p + 1 > qs->qs_lineEnd)
        return "";
    return p + 1;
}

int QueueHookMessage(PvHandle, QueueState *qs, int code)
{
    // Acting on this one code shows a message once per line, although the hook is called with
    // several codes.
    if (code != QH_RESET)
        return QP_SKIP;
    if (KeywordOf(qs) == CMD_KW_PAUSE) {
        const char *rest = RestOfLine(qs);
        char *text = *rest ? UnescapeText(rest) : nullptr;
        // The text goes through "%s", so a percent sign typed in the queue line is not taken as a
        // format.
        int answer = MessageBoxF(nullptr, Msg(MSG_QUEUE_PAUSE_CAPTION),
                                 PV_MB_OKCANCEL | PV_MB_ICONINFORMATION, "%s",
                                 text ? text : Msg(MSG_QUEUE_PAUSE_TEXT));
        MemFree(text);
        return answer == PV_IDCANCEL ? QP_END_QUIET : QP_SKIP;
    }
    if (KeywordOf(qs) == CMD_KW_ECHO)
        QueuePlayerHostSeam->ph_status(qs, RestOfLine(qs));
    return QP_SKIP;     // [REM]: a comment
}

int QueueHookFlow(PvHandle, QueueState *qs, int code)
{
    switch (KeywordOf(qs)) {
    case CMD_KW_LOOP:
        if (code == QH_RESET) {
            qs->qs_loopStart = 0;
            // Without TIMES= the loop is practically endless: from 0 in steps of 1 its end value
            // is 2147483647.
            qs->qs_loopRepetitions = INT_MAX;
            qs->qs_loopIncrement = 1;
            return QP_RUN;
        }
        return code == QH_PARSED || code == QH_PARSED_TEST ? QP_LOOP : QP_SKIP;
    case CMD_KW_LOOPEND: return code == QH_RESET ? QP_LOOP_END : QP_SKIP;
    case CMD_KW_QUIT:    return code == QH_RESET ? QP_END_QUIET : QP_SKIP;
    case CMD_KW_DIALOG:  return code == QH_RESET ? QP_DIALOG : QP_SKIP;
    case CMD_KW_UPDATE:  return code == QH_RESET ? QP_UPDATE : QP_SKIP;
    case CMD_KW_RESTART:
        if (code == QH_RESET)
            return QP_RUN;
        if (code == QH_PARSED || code == QH_PARSED_TEST)
            return QP_SKIP2;
        if (code == QH_DEFAULTS)
            qs->qs_flags |= QF_WILD_RESTART | QF_NUM_RESTART | QF_LIST_RESTART;
        return QP_SKIP;
    case CMD_KW_LIST:
        if (code == QH_RESET) {
            qs->qs_listFileName[0] = 0;
            // The old wildcard search and list file must go before a new list name is read.
            QueueCloseFiles(qs);
            return QP_RUN;
        }
        if (code == QH_PARSED || code == QH_PARSED_TEST)
            qs->qs_flags |= QF_LIST_RESTART;
        return QP_SKIP;
    case CMD_KW_SUSPEND:
        if (code == QH_RESET) {
            qs->qs_suspendTime = 0;
            return QP_RUN;
        }
        // QH_PARSED_TEST is left out here, so a test run does not suspend the queue.
        if (code == QH_PARSED) {
            qs->qs_flags |= QF_SUSPENDED;
            return QP_SUSPEND;
        }
        if (code == QH_PARAM || code == QH_RECORD_PARAM)
            return QP_RUN;
        if (code == QH_DEFAULTS)
            qs->qs_flags |= QF_SUSPEND_BOX | QF_UPDATE;
        return QP_SKIP;
    default:
        return QP_SKIP;
    }
}

int QueueHookLog(PvHandle, QueueState *qs, int code)
{
    switch (KeywordOf(qs)) {
    case CMD_KW_LOG:
        if (code == QH_RESET) {
            qs->qs_logFileName[0] = 0;
            qs->qs_flags &= ~(u32)(QF_LOGGING | QF_LOG_LINES);
            return QP_RUN;
        }
        if (code == QH_PARSED || code == QH_PARSED_TEST) {
            if (!qs->qs_logFileName[0])
                return QP_SKIP;
            // The log starts empty, with its own name as the first line.
            char name[PV_MAX_PATH];
            // QueueLog empties qs_logFileName when it fails, and the error report below still
            // needs the name.
            std::strcpy(name, qs->qs_logFileName);
            // Mode "w" empties the file; it is closed at once because QueueLog opens it again to
            // append.
            std::FILE *f = std::fopen(qs->qs_logFileName, "w");
            if (f && std::fclose(f) == 0) {
                qs->qs_flags |= QF_LOGGING;
                int r = QueueLog(qs, 1, qs->qs_logFileName);
                if (r == 0)
                    return QP_RUN;
            }
            SaveLastError(0);
            qs->qs_logFileName[0] = 0;
            qs->qs_flags &= ~(u32)(QF_LOGGING | QF_LOG_LINES);
            QueueBeepSeam(500, 125);
            ReportError(PV_ERR_SYSTEM, name);
            return QP_PROCESS_ERR;
        }
        return QP_SKIP;
    case CMD_KW_ONERROR:
        if (code == QH_RESET)
            return QP_RUN;
        if (code == QH_PARSED || code == QH_PARSED_TEST) {
            // PROG= is the one parameter [ONERROR] cannot do without.
            if (!qs->qs_errorProgram.rr_program[0]) {
                QueueSetError(qs, Msg(MSG_QUEUE_NO_PROGRAM));
                return QP_SYNTAX_ERR;
            }
        }
        return QP_SKIP;
    case CMD_KW_ERROR:
        if (code == QH_RESET)
            return QP_RUN;
        // All four error classes end the queue by default; PROCESS=, COMMAND=, SYNTAX= and RANGE=
        // change single bits.
        if (code == QH_DEFAULTS)
            qs->qs_flags |= QF_END_PROCESS | QF_END_COMMAND | QF_END_SYNTAX | QF_END_RANGE;
        return QP_SKIP;
    default:
        return QP_SKIP;
    }
}
