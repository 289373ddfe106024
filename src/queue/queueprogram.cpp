// queueprogram.cpp - the options, command line and start of an outside
// program.
#include "queue/queueprogram.h"
#include "queue/queuestate.h"
#include "imagestore/vimem.h"
#include "imagestore/vispill.h"
#include "shell/errors.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/threaddata.h"
#include <cstdio>
#include <cstring>

const ProgramLauncher *ProgramLauncherSeam = &ProgramDefaultLauncher;

ProgramOptions ParseProgramOptions(const char *options)
{
    ProgramOptions o = {};
    for (const char *p = options ? options : ""; *p; ++p) {
        switch (*p) {
        case 'Q': o.po_ask = true; break;
        case 'V': o.po_separateVdm = true; break;
        case 'W': o.po_wait = true; break;
        case 'M':
            if (p[1] >= '0' && p[1] <= '9') {
                u64 n = 0;
                // The number is capped well below an overflow of n * 1024.
                while (p[1] >= '0' && p[1] <= '9') {
                    if (n < (u64)1 << 40)
                        n = n * 10 + (u64)(p[1] - '0');
                    ++p;
                }
                o.po_freeKilobytes = n;
            }
            break;
        default:
            break;
        }
    }
    return o;
}

int ProgramIsBatch(const char *path)
{
    size_t n = path ? std::strlen(path) : 0;
    if (n < 4 || path[n - 4] != '.')
        return 0;
    char ext[4];
    for (int i = 0; i < 3; ++i)
        ext[i] = (char)(path[n - 3 + i] | 0x20);
    ext[3] = 0;
    return !std::strcmp(ext, "cmd") || !std::strcmp(ext, "bat") ? 1 : 0;
}

char *QueueQuoteArgument(const char *text, int batch, char *out, size_t size)
{
    if (!size)
        return out;
    out[0] = 0;
    if (size < 3)
        return out;
    const char *src = text ? text : "";
    const size_t room = size - 3;         // both quotes and the end
    size_t n = 0, tail = 0;
    while (src[n] && n < room)
        ++n;
    // Backslashes before the closing quote are doubled (2k backslashes and
    // a quote read back as k backslashes and the end of the argument); a
    // cut that leaves no room for the doubles moves back.
    for (; !batch; --n) {
        tail = 0;
        while (tail < n && src[n - 1 - tail] == '\\')
            ++tail;
        if (n + tail <= room)
            break;
    }
    size_t used = 0;
    out[used++] = '"';
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = (unsigned char)src[i];
        out[used++] = c == '"' ? '\'' : c < 0x20 || c == 0x7F ? ' ' : (char)c;
    }
    for (size_t i = 0; i < tail; ++i)
        out[used++] = '\\';
    out[used++] = '"';
    out[used] = 0;
    return out;
}

static int StartFailed(u32 error)
{
    ThreadDataGet()->td_savedError = error;
    ReportError(PV_ERR_SYSTEM, Msg(MSG_QUEUE_EXEC_CAPTION));
    return 0;
}

int RunProgram(PvHandle window, const QueueRunRecord *record)
{
    if (!record)
        return 0;
    ProgramOptions o = ParseProgramOptions(record->rr_options);
    if (o.po_ask && MessageBoxF(nullptr, record->rr_program, PV_MB_OKCANCEL | PV_MB_ICONQUESTION, "%s",
                                Msg(MSG_QUEUE_RUN_ASK)) == PV_IDCANCEL)
        return 0;
    if (o.po_freeKilobytes > 0) {
        // Asking for the block makes image memory give up that much room.
        size_t size = (size_t)(o.po_freeKilobytes * 1024u);
        void *block = nullptr;
        AllocVIMemoryRetry(window, &size, &block, size, 32);
        if (block)
            FreeVIMemory(block);
    }
    char path[PV_MAX_PATH];
    path[0] = 0;
    u32 error = ProgramLauncherSeam->pl_find(record->rr_program, path, sizeof path);
    if (error)
        return StartFailed(error);
    if (ProgramIsBatch(path) && std::strchr(record->rr_arguments, '%')) {
        MessageBoxF(nullptr, Msg(MSG_QUEUE_EXEC_CAPTION), PV_MB_OK | PV_MB_ICONSTOP, "%s",
                    Msg(MSG_QUEUE_BATCH_PERCENT));
        return 0;
    }
    // Room for both fields whole: the line is never cut.
    char commandLine[2 * PV_MAX_PATH + 8];
    std::snprintf(commandLine, sizeof commandLine, "\"%s\" %s", path, record->rr_arguments);
    ProgramStart start = { path, commandLine, record->rr_folder[0] ? record->rr_folder : nullptr,
                           o.po_separateVdm, o.po_wait };
    error = ProgramLauncherSeam->pl_start(&start);
    if (error)
        return StartFailed(error);
    return 1;
}
