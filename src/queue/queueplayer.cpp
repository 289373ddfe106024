// queueplayer.cpp - the queue player's line loop, its error classes and
// the error program.
#include "queue/queueplayer.h"
#include "queue/queuefiles.h"
#include "queue/queuelog.h"
#include "queue/queueloop.h"
#include "queue/queueparse.h"
#include "queue/queueprogram.h"
#include "queue/queuestate.h"
#include "queue/queuetable.h"
#include "queue/queuetext.h"
#include "shell/absent.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include <cstring>

const QueuePlayerHost *QueuePlayerHostSeam = &QueuePlayerDefaultHost;

namespace {

// The message record of the command being run.
struct QueueCommandMessage {
    PvHandle cm_window;
    u32 cm_message;
    u32 cm_id;
    intptr_t cm_lParam;
};
// The state keeps a pointer to this record, so the pointer holds only while the thread that set it
// lives.
thread_local QueueCommandMessage CurrentMessage;

enum { PENDING_NONE = -1, WM_COMMAND_ID = 0x0111, MB_QUEUE_ERROR = PV_MB_OK | PV_MB_ICONEXCLAMATION };
// Next adds one to the line index; Stay keeps the index the handler set; Carry starts another pass
// with the pending code, without reading a line.
enum class After { Next, Stay, Carry };

struct Play {
    PvHandle window;
    QueueState *qs;
    bool stop = false, quit = false;
    int pending = PENDING_NONE;
    bool test() const { return (qs->qs_flags & QF_TEST_MODE) != 0; }
    const char *storedLine() const
    {
        // An index out of range or an empty slot gives "", so callers need no null check.
        if (!qs->qs_lines || qs->qs_currentLine < 0 || qs->qs_currentLine >= qs->qs_lineCount)
            return "";
        const char *line = qs->qs_lines[qs->qs_currentLine];
        return line ? line : "";
    }
    void stopWhen(u32 errorClass)
    {
        // In test mode the stop classes are ignored and the play goes on past the error.
        if ((qs->qs_flags & errorClass) && !test())
            stop = true;
    }
};

// Stays on the loop's end line, steps the counter and either repeats the
// body or closes the loop behind its end.
After LoopEnd(Play &p)
{
    QueueState *qs = p.qs;
    if (qs->qs_loopDepth < 0)
        return After::Next;
    qs->qs_flags |= QF_WILD_NEXT | QF_NUM_NEXT | QF_LIST_NEXT;
    QueueLoop &l = qs->qs_loops[qs->qs_loopDepth];
    l.ql_endLine = qs->qs_currentLine;
    // Both lines are copied before the step, which may close this loop. With first 3 and end 6, a
    // repeat sets the index to 3 and a finished loop sets it to 7.
    i32 first = l.ql_firstLine;
    i32 end = l.ql_endLine;
    if (QueueLoopStep(qs)) {
        qs->qs_currentLine = end + 1;
        if (qs->qs_findHandle) {
            FindFileClose(qs->qs_findHandle);
            qs->qs_findHandle = nullptr;
        }
    } else {
        qs->qs_currentLine = first;
    }
    return After::Stay;
}

After RunCommand(Play &p)
{
    QueueState *qs = p.qs;
    const QueueCommand *row = qs->qs_command;
    // Keyword lines whose hook let them through ([LOG] once its file is
    // open, [FILECHAR]) have nothing to run.
    if (p.test() || !row || !row->qc_id || (row->qc_flags & QCF_KEYWORD))
        return After::Next;
    CurrentMessage = { qs->qs_targetWindow, WM_COMMAND_ID, row->qc_id, 0 };
    qs->qs_commandMessage = &CurrentMessage;
    QueuePlayerHostSeam->ph_runCommand(qs, row->qc_id, (row->qc_flags & QCF_UI_THREAD) != 0);
    // Unbound here because the Carry returns below skip the unbinding at the end of the pass.
    QueuePlayerHostSeam->ph_bindTarget(qs, 0);
    if (qs->qs_commandFailed) {
        p.pending = QP_PROCESS_ERR;
        return After::Carry;
    }
    if ((qs->qs_flags & QF_DIALOG) && !p.test()) {
        // A command run in dialog mode clears the flag when its dialog was
        // confirmed: a cancelled dialog ends the queue quietly.
        p.pending = QP_END_QUIET;
        return After::Carry;
    }
    return After::Next;
}

After Handle(Play &p, int code)
{
    QueueState *qs = p.qs;
    switch (code) {
    case QP_SKIP:
    case QP_SKIP2:
        return After::Next;
    case QP_LOOP:
        // The depth is the index of the innermost open loop, -1 for none, so the new index must
        // stay below QUEUE_LOOP_DEPTH.
        if (qs->qs_loopDepth + 1 < QUEUE_LOOP_DEPTH) {
            QueueLoopOpen(qs, qs->qs_currentLine + 1, qs->qs_lineCount - 1);
            qs->qs_currentLine += 1;
        } else {
            MessageBoxF(nullptr, Msg(MSG_QUEUE_ERROR_CAPTION), MB_QUEUE_ERROR, "%s\nQueue Line:\n%s",
                        Msg(MSG_QUEUE_NESTED_LOOPS), p.storedLine());
            QueueRunOnError(p.window, qs, code);
            p.stop = true;
        }
        return After::Stay;
    case QP_END_QUIET:
        QueuePlayerHostSeam->ph_status(qs, "");
        p.quit = true;
        return After::Stay;
    case QP_PROCESS_ERR:
        // The stop is only a mark: the error program still runs before the run loop sees it.
        p.stopWhen(QF_END_PROCESS);
        QueueRunOnError(p.window, qs, code);
        return After::Next;
    case QP_UNKNOWN_CMD:
        MessageBoxF(nullptr, Msg(MSG_QUEUE_ERROR_CAPTION), MB_QUEUE_ERROR, "%s\n\"%s\"",
                    Msg(MSG_QUEUE_UNKNOWN_CMD), QueueErrorText(qs));
        p.stopWhen(QF_END_COMMAND);
        QueueRunOnError(p.window, qs, code);
        return After::Next;
    case QP_SYNTAX_ERR:
    case QP_BLANK_ARG:
    case QP_RANGE_ERR: {
        const char *what = Msg(code == QP_SYNTAX_ERR ? MSG_QUEUE_SYNTAX
                               : code == QP_BLANK_ARG ? MSG_QUEUE_BLANK_ARG : MSG_QUEUE_RANGE);
        MessageBoxF(nullptr, Msg(MSG_QUEUE_ERROR_CAPTION), MB_QUEUE_ERROR, "%s\n\"%s\"\nQueue Line:\n%s",
                    what, QueueErrorText(qs), p.storedLine());
        p.stopWhen(code == QP_RANGE_ERR ? QF_END_RANGE : QF_END_SYNTAX);
        QueueRunOnError(p.window, qs, code);
        return After::Next;
    }
    case QP_LOOP_END:
        return LoopEnd(p);
    case QP_LIST_END:
        if (qs->qs_loopDepth < 0)
            return After::Next;
        {
            QueueLoop &l = qs->qs_loops[qs->qs_loopDepth];
            // The counter is set one increment short of its end (end 10, increment 2 gives 8), so
            // the step in LoopEnd finds the list used up.
            l.ql_counter = l.ql_end - l.ql_increment;
            qs->qs_currentLine = l.ql_endLine;
        }
        return LoopEnd(p);
    case QP_DIALOG: {
        char *word = qs->qs_cursor;
        // The parser ended the keyword with a zero in place, so the rest starts one behind it: an
        // 8-character word at offset 0 puts it at offset 9.
        char *rest = word ? word + std::strlen(word) + 1 : nullptr;
        while (rest && qs->qs_lineEnd && rest < qs->qs_lineEnd && *rest == ' ')
            ++rest;
        if (rest && qs->qs_lineEnd && rest < qs->qs_lineEnd && *rest) {
            qs->qs_flags |= QF_DIALOG;
            qs->qs_cursor = rest;
            // The rest is parsed as a line of its own and its code carried, which keeps QF_DIALOG
            // set until RunCommand tests it.
            p.pending = QueueParseLine(p.window, qs);
        } else {
            QueueSetError(qs, Msg(MSG_QUEUE_DIALOG_ALONE));
            p.pending = QP_SYNTAX_ERR;
        }
        return After::Carry;
    }
    case QP_UPDATE:
        QueuePlayerHostSeam->ph_commit(qs);
        return After::Next;
    case QP_SUSPEND:
        // Cleared first, so that finding the flag set after the step means the suspension was
        // cancelled.
        qs->qs_flags &= ~(u32)QF_DIALOG;
        QueueSuspendStep(qs);
        if (qs->qs_flags & QF_DIALOG) {
            p.pending = QP_END_QUIET;
            return After::Carry;
        }
        return After::Next;
    default:
        return RunCommand(p);
    }
}

} // namespace

void QueuePlayerReset(QueueState *qs)
{
    CurrentMessage = {};
    qs->qs_commandMessage = &CurrentMessage;
    qs->qs_flags &= ~(u32)(QF_RECORDING | QF_WILD_NEXT | QF_NUM_NEXT | QF_LIST_NEXT | QF_LOGGING |
                           QF_LOG_LINES);
    qs->qs_flags |= QF_PLAYING | QF_END_PROCESS | QF_END_COMMAND | QF_END_SYNTAX | QF_END_RANGE |
                    QF_WILD_RESTART | QF_NUM_RESTART | QF_LIST_RESTART;
    QueueCloseFiles(qs);
    qs->qs_findData = FindFileData{};
    qs->qs_listFileName[0] = 0;
    qs->qs_listLine[0] = 0;
    qs->qs_numberedName[0] = 0;
    // With no program name QueueRunOnError does nothing.
    qs->qs_errorProgram.rr_program[0] = 0;
    qs->qs_logFileName[0] = 0;
    qs->qs_loopDepth = -1;
    qs->qs_currentLine = 0;
}

void QueuePlayerRun(PvHandle window, QueueState *qs)
{
    Play p;
    p.window = window;
    p.qs = qs;
    if (!qs->qs_lines)
        return;
    while (!p.stop && !p.quit && qs->qs_currentLine < qs->qs_lineCount) {
        // Polled before carried codes too, so an Escape drops a code still pending.
        if (QueuePlayerHostSeam->ph_escape(qs))
            break;
        QueuePlayerHostSeam->ph_bindTarget(qs, 1);
        // Read after the binding, which may have cleared a target window that is gone.
        p.window = qs->qs_targetWindow ? qs->qs_targetWindow : window;
        qs->qs_commandFailed = 0;
        int code = p.pending;
        p.pending = PENDING_NONE;
        if (code == PENDING_NONE) {
            const char *line = p.storedLine();
            if (qs->qs_flags & QF_LOG_LINES)
                QueueLog(qs, 1, line);
            if (p.test())
                QueueTestLineHook(qs);
            // Parsing writes zeros into its text; working on a copy keeps the stored line whole
            // for loop repeats and messages.
            QueueSetLine(qs, line);
            code = QueueParseLine(window, qs);
        }
        After after = Handle(p, code);
        if (after == After::Carry)
            continue;
        if (after == After::Next)
            qs->qs_currentLine += 1;
        QueuePlayerHostSeam->ph_bindTarget(qs, 0);
        qs->qs_flags &= ~(u32)QF_DIALOG;
        if (qs->qs_currentLine >= qs->qs_lineCount && !p.stop && !p.quit && qs->qs_loopDepth >= 0) {
            // A loop still open at the end of the queue ends there.
            qs->qs_currentLine = qs->qs_lineCount - 1;
            p.pending = QP_LOOP_END;
        }
    }
}

void QueuePlayerFinish(QueueState *qs)
{
    QueueCloseFiles(qs);
    qs->qs_flags &= ~(u32)(QF_LOGGING | QF_LOG_LINES | QF_PLAYING);
}

void QueueSuspendStep(QueueState *qs)
{
    if (qs->qs_suspendTime > 0) {
        QueuePlayerHostSeam->ph_sleep(qs->qs_suspendTime);
        // After a timed pause the flag is cleared here; without a time that is left to the host.
        qs->qs_flags &= ~(u32)QF_SUSPENDED;
        return;
    }
    QueuePlayerHostSeam->ph_suspend(qs);
}

void QueueRunOnError(PvHandle window, QueueState *qs, int)
{
    const QueueRunRecord &e = qs->qs_errorProgram;
    if (!e.rr_program[0])
        return;
    // The arguments are filled in on a copy, so the queue's record stays empty and the next error
    // passes its own context.
    QueueRunRecord run = e;
    if (!run.rr_arguments[0]) {
        // The context without the line break that ends a log line.
        char context[QUEUE_ERROR_MAX];
        QueueTextCopy(context, QueueErrorText(qs), sizeof context - 1);
        size_t n = std::strlen(context);
        while (n && (context[n - 1] == '\n' || context[n - 1] == '\r'))
            context[--n] = 0;
        QueueQuoteArgument(context, ProgramIsBatch(run.rr_program), run.rr_arguments, sizeof run.rr_arguments);
    }
    RunProgram(window, &run);
}
