// queueparse.cpp - parsing one queue line into the settings.
//
// The line's command row is found by its first token; its hook may reset
// the command's settings (code 2) or take the line itself. The parameters
// are then read on QueueWork, the process-wide working copy of the queue
// state, with the thread's settings moved into the staging settings and
// back (SettingsSyncGlobals) under SettingsLock. The hook concludes with
// code 3 (7 in test mode).
#include "queue/queueparse.h"
#include "queue/queuestate.h"
#include "queue/queuetable.h"
#include "queue/queuetext.h"
#include "shell/msgtable.h"
#include "shell/settings.h"
#include "shell/threaddata.h"
#include <cstdio>
#include <cstring>

static thread_local QueueParseTrace LastParse;

const QueueParseTrace *QueueLastParse(void) { return &LastParse; }

size_t QueueSetLine(QueueState *qs, const char *text)
{
    size_t n = text ? std::strlen(text) : 0;
    if (n > QUEUE_LINE_MAX - 1)
        n = QUEUE_LINE_MAX - 1;
    if (n)
        std::memcpy(qs->qs_lineBuffer, text, n);
    qs->qs_lineBuffer[n] = 0;
    qs->qs_lineGuard = 0;
    qs->qs_cursor = qs->qs_lineBuffer;
    qs->qs_lineEnd = qs->qs_lineBuffer + n;
    return n;
}

// True when p lies in the state's line text (before its end of line).
static bool BeforeEnd(const QueueState *qs, const char *p)
{
    const char *end = qs->qs_lineEnd;
    const char *base = qs->qs_lineBuffer;
    if (!end || end < base || end > base + QUEUE_LINE_MAX - 1)
        end = base + std::strlen(base);
    return p >= base && p < end;
}

// Just behind the terminating zero of the text at p, kept inside the line
// buffer.
static char *Behind(QueueState *qs, char *p)
{
    char *limit = qs->qs_lineBuffer + QUEUE_LINE_MAX - 1;
    char *q = p;
    while (q < limit && *q)
        ++q;
    return q < limit ? q + 1 : limit;
}

static void TraceParam(const QueueParam *p)
{
    if (LastParse.pt_count < QUEUE_TRACE_MAX)
        LastParse.pt_params[LastParse.pt_count++] = p;
}

// Reads the parameters of the line on QueueWork; returns the first code.
static int ParseParams(PvHandle window, const QueueCommand *row)
{
    QueueState *work = &QueueWork;
    ThreadData *td = ThreadDataGet();
    int code = QP_RUN;
    work->qs_cursor = Behind(work, work->qs_cursor);
    if (!BeforeEnd(work, work->qs_cursor))
        return QP_RUN;
    char *token = QueueNextToken(work->qs_cursor, " ");
    while (token && code == QP_RUN) {
        const QueueParam *param = QueueFindParam(row, token);
        if (!param) {
            QueueSetError(work, token);
            work->qs_cursor = token;
            return QP_SYNTAX_ERR;
        }
        work->qs_param = param;
        work->qs_cursor = token;
        char *last = token;         // the last text read: its zero ends it
        TraceParam(param);
        if (param->qp_count && !(param->qp_flags & QPF_HOOK_READS)) {
            size_t nameLen = std::strlen(param->qp_name);
            size_t tokenLen = std::strlen(token);
            // A token shorter than the name ("FILEN") has no value text.
            work->qs_cursor = token + (tokenLen < nameLen ? tokenLen : nameLen);
            char *tokenCursor = td->td_queueCursor;
            code = QueueParseValues(work);
            td->td_queueCursor = tokenCursor;
            if (work->qs_cursor && BeforeEnd(work, work->qs_cursor))
                last = work->qs_cursor;
        } else if (row->qc_hook) {
            // The hook sees the thread's own state and settings.
            char *tokenCursor = td->td_queueCursor;
            ptrdiff_t offset = tokenCursor ? tokenCursor - work->qs_lineBuffer : -1;
            SettingsSyncGlobals(1);
            QueueState *own = td->td_queue;
            code = row->qc_hook(window, own, QH_PARAM);
            SettingsSyncGlobals(0);
            td->td_queueCursor = offset >= 0 ? work->qs_lineBuffer + offset : nullptr;
            if (work->qs_cursor && BeforeEnd(work, work->qs_cursor))
                last = work->qs_cursor;
        }
        if (code != QP_RUN)
            break;
        char *next = Behind(work, last);
        // The values may have ended before the token did; the tokenizer
        // then goes on behind the last value read.
        if (!BeforeEnd(work, next))
            break;
        token = QueueNextToken(next, " ");
    }
    return code;
}

int QueueParseLine(PvHandle window, QueueState *qs)
{
    LastParse = QueueParseTrace{};
    LastParse.pt_code = QP_SYNTAX_ERR;
    ThreadData *td = ThreadDataGet();
    if (!qs)
        return QP_SYNTAX_ERR;
    if (!qs->qs_cursor || qs->qs_cursor < qs->qs_lineBuffer ||
        qs->qs_cursor >= qs->qs_lineBuffer + QUEUE_LINE_MAX)
        qs->qs_cursor = qs->qs_lineBuffer;
    qs->qs_lineGuard = 0;
    qs->qs_lineBuffer[QUEUE_LINE_MAX - 1] = 0;

    char *word = QueueNextToken(qs->qs_cursor, " ");
    if (!word) {
        QueueSetError(qs, Msg(MSG_QUEUE_COMMAND_MISSING));
        return QP_SYNTAX_ERR;
    }
    const QueueCommand *row = QueueFindCommand(word, 0);
    if (!row) {
        QueueSetError(qs, word);
        LastParse.pt_code = QP_UNKNOWN_CMD;
        return QP_UNKNOWN_CMD;
    }
    LastParse.pt_command = row;
    qs->qs_command = row;
    qs->qs_cursor = word;
    if (row->qc_hook) {
        int code = row->qc_hook(window, qs, QH_RESET);
        if (code != QP_RUN) {
            LastParse.pt_code = code;
            return code;
        }
    }

    // The hook may have replaced the thread's state; work on the current one.
    QueueState *own = td->td_queue;
    bool swapped = own != qs;
    td->td_queue = qs;
    SettingsLockEnter();
    SettingsSyncGlobals(0);
    int code = ParseParams(window, row);
    SettingsSyncGlobals(1);
    SettingsLockLeave();
    if (swapped)
        td->td_queue = own;

    if (code == QP_RUN && row->qc_hook)
        code = row->qc_hook(window, qs, (qs->qs_flags & QF_TEST_MODE) ? QH_PARSED_TEST : QH_PARSED);
    LastParse.pt_code = code;
    return code;
}

int QueueDumpParse(PvHandle window, QueueState *qs, const char *line, char *out, size_t outSize)
{
    QueueSetLine(qs, line);
    int code = QueueParseLine(window, qs);
    if (!outSize)
        return code;
    const QueueParseTrace *t = QueueLastParse();
    size_t len = 0;
    auto add = [&](const char *text) {
        size_t n = std::strlen(text);
        if (len + n + 1 > outSize)
            n = outSize - 1 - len;
        std::memcpy(out + len, text, n);
        len += n;
        out[len] = 0;
    };
    out[0] = 0;
    char head[64];
    if (t->pt_command) {
        add(t->pt_command->qc_name);
        std::snprintf(head, sizeof head, " %u code=%d\n", t->pt_command->qc_id, code);
    } else {
        std::snprintf(head, sizeof head, "? code=%d\n", code);
    }
    add(head);
    bool failed = code == QP_PROCESS_ERR || code == QP_UNKNOWN_CMD || code == QP_SYNTAX_ERR ||
                  code == QP_RANGE_ERR || code == QP_LIST_END || code == QP_BLANK_ARG;
    if (failed) {
        add("error=");
        add(QueueErrorText(qs));
        add("\n");
    }
    // Values as the settings now hold them: the staging settings are
    // filled from the thread's block first.
    SettingsLockEnter();
    SettingsSyncGlobals(0);
    for (u32 i = 0; i < t->pt_count; ++i) {
        char text[1200];
        if (QueueFormatValues(t->pt_params[i], text, sizeof text))
            add(text);
        else
            add(t->pt_params[i]->qp_name);
        add("\n");
    }
    SettingsLockLeave();
    return code;
}
