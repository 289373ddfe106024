// queuefilehooks.cpp - the queue hooks of the file commands: they reset
// the commands' settings before a line is read, read and write "PLUGIN="
// (a format named by its description) and refuse an objects-file line
// without a file name. The hooks work on the calling thread's settings.
#include "queue/queuehooks.h"
#include "queue/queuefiles.h"
#include "queue/queuestate.h"
#include "queue/queuetable.h"
#include "imagefiles/fmttable.h"
#include "imagestore/vimage.h"
#include "objects/edit/objquery.h"
#include "shell/cmdids.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/threaddata.h"
#include <cstring>

namespace {

// Resets, parses and records the per-thread settings that a queued file command works with, one
// hook per command family, switched on the code it is called with. A reset puts neutral values in
// the settings block, a parameter code turns a quoted format description into a type through the
// format table, and a record code writes that description back for plug-in types, those numbered
// 100 and up. The reset has to run before a line is parsed, since parsing overwrites only the
// words the line names. A return of 0 means nothing to object to; other values are queue error
// codes.
enum { SAVE_WORD_TYPE = 1, SAVE_WORD_PLUGIN = 7, FIRST_PLUGIN_TYPE = 100 };

// Falls back to the master block when the thread has none; that can be null too, so each hook
// tests the result.
SettingsBlock *Settings(void)
{
    SettingsBlock *s = ThreadSettings();
    return s ? s : MasterSettings;
}

u32 RowId(const QueueState *qs)
{
    return qs && qs->qs_command ? qs->qs_command->qc_id : 0;
}

// Reads the quoted description behind the current parameter's name: the
// table index of the format it names, or -1 with *code set.
int ReadPlugin(QueueState *qs, int *code)
{
    *code = 0;
    const char *name = qs->qs_param ? qs->qs_param->qp_name : "";
    size_t nameLen = std::strlen(name);
    size_t tokenLen = qs->qs_cursor ? std::strlen(qs->qs_cursor) : 0;
    // The step is capped at the text that is left, so the cursor never passes the terminator. With
    // the name PLUGIN= it moves 7 characters and stands on the opening quote.
    qs->qs_cursor += tokenLen < nameLen ? tokenLen : nameLen;
    char value[PV_MAX_PATH];
    value[0] = 0;
    int r = QueueReadFileName(qs, value);
    if (r) {
        *code = r;
        return -1;
    }
    // An empty description would name an unused plug-in slot.
    int index = value[0] ? FormatIndexByDesc(value) : -1;
    // The description that matched nothing is handed over as the error text, and the caller gets
    // -1 together with the code.
    if (index < 0) {
        QueueSetError(qs, value);
        *code = QP_UNKNOWN_CMD;
    }
    return index;
}

// Appends  PLUGIN="description"  at the cursor for a plug-in type.
void WritePlugin(QueueState *qs, i32 type)
{
    // Built-in types, and the -1 that a reset leaves, lie below 100 and add nothing to the line.
    if (type < FIRST_PLUGIN_TYPE)
        return;
    int index = FormatIndexByType(type);
    if (index < 0 || !ImageFormatTable[index].fe_description || !qs->qs_cursor)
        return;
    const char *parts[] = { " ", qs->qs_param ? qs->qs_param->qp_name : "PLUGIN=", "\"",
                            ImageFormatTable[index].fe_description, "\"" };
    // Keeps the last byte of the line buffer for the terminator; text that would reach it is cut
    // off.
    char *end = qs->qs_lineBuffer + QUEUE_LINE_MAX - 1;
    char *p = qs->qs_cursor;
    for (const char *part : parts)
        for (const char *c = part; *c && p < end; ++c)
            *p++ = *c;
    *p = 0;
    qs->qs_cursor = p;
}

} // namespace

int QueueFileOpenHook(PvHandle, QueueState *qs, int code)
{
    SettingsBlock *s = Settings();
    if (!s || !qs)
        return 0;
    switch (code) {
    case QH_RESET:
        // -1 means that no format was named; recording it later writes no parameter.
        s->sb_fileType = (u32)-1;
        s->sb_imageNumber = 0;
        s->sb_openFlags = 0;
        return 0;
    case QH_PARAM: {
        int r;
        // On failure the type stays as the reset left it and only the error code goes back.
        int index = ReadPlugin(qs, &r);
        if (index >= 0)
            s->sb_fileType = (u32)ImageFormatTable[index].fe_type;
        return r;
    }
    case QH_RECORD_PARAM:
        WritePlugin(qs, (i32)s->sb_fileType);
        return 0;
    default:
        return 0;
    }
}

int QueueFileSaveHook(PvHandle window, QueueState *qs, int code)
{
    SettingsBlock *s = Settings();
    if (!s || !qs)
        return 0;
    const bool saveAs = RowId(qs) == CMD_FILE_SAVE_AS;
    u32 *words = s->sb_saveOptions.so_words;
    switch (code) {
    case QH_RESET: {
        s->sb_imageFile[0] = 0;
        VirtualImage *vi = window ? VIRecordFromWindow(window) : nullptr;
        int index = vi ? FormatIndexByType(vi->vi_formatType) : -1;
        if (index >= 0) {
            SettingsLockEnter();
            FormatSaveOptionsGet(index, &s->sb_saveOptions);
            SettingsLockLeave();
        }
        // Must follow the fetch above, which brings in the type of the image's current format; a
        // save-as line starts with no type chosen.
        if (saveAs)
            words[SAVE_WORD_TYPE] = (u32)-1;
        return 0;
    }
    case QH_PARAM: {
        if (!saveAs)
            return 0;
        int r;
        int index = ReadPlugin(qs, &r);
        if (index >= 0) {
            // Type and plug-in word change together; the other options stay as the reset loaded
            // them.
            words[SAVE_WORD_TYPE] = (u32)ImageFormatTable[index].fe_type;
            words[SAVE_WORD_PLUGIN] = ImageFormatTable[index].fe_plugin;
        }
        return r;
    }
    case QH_RECORD_PARAM:
        if (saveAs)
            WritePlugin(qs, (i32)words[SAVE_WORD_TYPE]);
        return 0;
    default:
        return 0;
    }
}

int QueueObjectsFileHook(PvHandle window, QueueState *qs, int code)
{
    SettingsBlock *s = Settings();
    if (!s || !qs)
        return 0;
    if (code == QH_RESET) {
        s->sb_objectsFile[0] = 0;
        return 0;
    }
    if (code != QH_PARSED)
        return 0;
    // Without an image or an object world there is nothing to save or load by name, so the line
    // passes.
    VirtualImage *vi = window ? VIRecordFromWindow(window) : nullptr;
    if (!vi || !vi->vi_objWorld)
        return 0;
    const char *name = s->sb_objectsFile;
    // A plain save takes the name the object world already has, so the line itself need not give
    // one.
    if (RowId(qs) == CMD_FILE_SAVE_OBJS)
        name = ObjWorldFileName(vi);
    if (name && name[0])
        return 0;
    MessageBoxF(nullptr, Msg(MSG_QUEUE_ERROR_CAPTION), PV_MB_OK | PV_MB_ICONEXCLAMATION, "%s",
                Msg(MSG_QUEUE_OBJS_NAME_MISSING));
    return QP_PROCESS_ERR;
}

int QueueExecPluginHook(PvHandle, QueueState *, int)
{
    return 0;
}
