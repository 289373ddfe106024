// queuerecord.cpp - switching the recorder and building recorded lines.
#include "queue/queuerecord.h"
#include "queue/queuerun.h"
#include "queue/queuestate.h"
#include "queue/queuestore.h"
#include "queue/queuetable.h"
#include "shell/errors.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/settings.h"
#include <cstring>

// Appends text at the cursor, as far as the line buffer holds it.
static void AppendAtCursor(QueueState *qs, const char *text)
{
    // Keeps the last byte for the terminator, so a line holds at most QUEUE_LINE_MAX - 1
    // characters; text beyond that is cut without a report.
    char *end = qs->qs_lineBuffer + QUEUE_LINE_MAX - 1;
    char *p = qs->qs_cursor;
    while (*text && p < end)
        *p++ = *text++;
    *p = 0;
    qs->qs_cursor = p;
}

int QueueBuildLine(PvHandle window, QueueState *qs)
{
    const QueueCommand *row = qs->qs_command;
    if (!row)
        return QP_UNKNOWN_CMD;
    qs->qs_lineBuffer[0] = 0;
    qs->qs_cursor = qs->qs_lineBuffer;
    AppendAtCursor(qs, row->qc_name);
    int result = 0;
    SettingsLockEnter();
    SettingsSyncGlobals(0);
    for (const QueueParam *p = row->qc_params; p && p->qp_name && p->qp_name[0]; ++p) {
        // Set before either branch, so a hook called for this parameter can tell from the state
        // which one is meant.
        qs->qs_param = p;
        // Values are formatted here unless the parameter is flagged QPF_HOOK_WRITES or lacks a
        // count or values; those go to the row's hook, and without a hook they add nothing.
        if (p->qp_count && p->qp_values && !(p->qp_flags & QPF_HOOK_WRITES)) {
            char text[QUEUE_LINE_MAX];
            // The space is added only once there is text, so a parameter that formats to nothing
            // leaves no gap.
            if (QueueFormatValues(p, text, sizeof text)) {
                AppendAtCursor(qs, " ");
                AppendAtCursor(qs, text);
            }
        } else if (row->qc_hook) {
            result = row->qc_hook(window, qs, QH_RECORD_PARAM);
        }
    }
    SettingsLockLeave();
    qs->qs_lineEnd = qs->qs_cursor;
    return result;
}

int QueueRecord(void *window, QueueState *qs, void *name, int commandId, int operation)
{
    if (!qs)
        return 0;
    switch (operation) {
    case QR_START:
        // Recording and playing exclude each other: starting to record clears the playing flag.
        qs->qs_flags = (qs->qs_flags | QF_RECORDING) & ~(u32)QF_PLAYING;
        return 0;
    case QR_STOP:
        qs->qs_flags &= ~(u32)QF_RECORDING;
        return 0;
    case QR_TOGGLE:
        if (qs->qs_flags & QF_RECORDING)
            qs->qs_flags &= ~(u32)QF_RECORDING;
        else
            qs->qs_flags = (qs->qs_flags | QF_RECORDING) & ~(u32)QF_PLAYING;
        return 0;
    case QR_COMMAND:
        break;
    default:
        return 0;
    }
    const QueueCommand *row = QueueFindCommand(name ? (const char *)name : "", (u32)commandId);
    if (!row)
        return 0;
    // Must come before the hook and QueueBuildLine, which takes its row from the state.
    qs->qs_command = row;
    PvHandle view = (PvHandle)window;
    if (row->qc_hook) {
        int veto = row->qc_hook(view, qs, QH_RECORD_LINE);
        if (veto)
            return veto;
    }
    if (QueueBuildLine(view, qs) != 0)
        return 0;
    int length = (int)std::strlen(qs->qs_lineBuffer);
    // The count doubles as the index of the new line and grows only after a successful store, so a
    // failure leaves it matching the stored lines.
    if (QueueStoreLine(qs, qs->qs_lineBuffer, qs->qs_lineCount, length) == 0)
        qs->qs_lineCount += 1;
    else
        ReportError(PV_ERR_NOMEM, Msg(MSG_QUEUE_RECORD_FAILED));
    return 0;
}
