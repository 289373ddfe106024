// objects/edit/objfile_win.cpp - the object and lasso file commands: saving a window's
// objects, reading a file into a window (open, merge, new window), the
// embedded bitmap-fill files and their clean-up at exit. The bytes are
// made and checked by model/objio.cpp.
#include "objects/edit/objfile.h"
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "imagestore/vimage.h"
#include "objects/edit/layers.h"
#include "objects/model/layertable.h"
#include "objects/render/objdisp.h"
#include "objects/edit/objdrawimage.h"
#include "objects/edit/objframe.h"
#include "objects/render/objfills.h"
#include "objects/model/objio.h"
#include "objects/edit/objquery.h"
#include "objects/model/objreport.h"
#include "objects/edit/objselect.h"
#include "objects/edit/objstartup.h"
#include "objects/edit/objundo.h"
#include "platform/fileio.h"
#include "shell/cmdids.h"
#include "shell/config.h"
#include "shell/errors.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/threaddata.h"

// Saves the objects of a window to a file and reads such a file back as a replacement, a merge or
// a new window. Saving builds all the bytes in memory, then WriteBeside swaps them in through a
// temporary file. Reading parses the loaded file twice: once without side effects, then with
// callbacks that extract embedded bitmaps and load fills. An undo checkpoint comes before OpenInto
// or MergeInto changes the object list. The extraction folder is kept per thread, so reading and
// clean-up must run on the same thread.
static const char SourceName[] = "objio";

VirtualImage *ObjReadNewWindow;
int ObjBitmapLoadFailed;
i64 ObjWriteFailAfter = -1;

// Per thread: the extraction folder (full path, empty until made) and
// whether the file being read has embedded files.
static thread_local char tlsExtractFolder[PV_MAX_PATH];
static thread_local int tlsEmbedded;

const char *ObjExtractFolder(void) { return tlsExtractFolder; }

int ObjRenderObjectsCommand(void) { return 0; }

// The wait cursor for the rest of a scope; the previous one comes back.
struct WaitCursor {
    HCURSOR wc_previous;
    WaitCursor() : wc_previous(SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(wc_previous); }
};

// Reports the pending system error, so callers set or restore the last error just before the call.
// The result can be returned as it is: it tells the caller that the user has seen a message.
static int ReportSystem(const char *path)
{
    ReportError(SaveLastError(PV_ERR_SYSTEM), path);
    return PV_ERR_REPORTED;
}

static void ReportInvalid(const char *path)
{
    MessageBoxF(MessageBoxOwner, nullptr, PV_MB_OK | PV_MB_ICONEXCLAMATION, Msg(MSG_OBJ_INVALID_FILE), path);
}

// {==== writing ====

static int FillEntry(void *, i32 index, char *path, i32 *param1, i32 *param2)
{
    u32 flags;
    return BitmapFillEntryGet(index, path, param1, param2, &flags);
}

// Appends a whole file; 0 when it cannot be opened or read (it is then
// embedded empty).
static int FileBytes(void *, const char *path, ObjBytes *out)
{
    PvFile f = FileOpen(path, FOPEN_READ, FSHARE_READ);
    if (f == PV_INVALID_FILE)
        return 0;
    i64 length = FileLength(f);
    // A negative length is a failed query; both that and a file over 2147483647 bytes skip the
    // loop and return 0.
    int ok = length >= 0 && length <= 0x7FFFFFFF;
    char buffer[65520];
    // Reads in pieces of at most 65520 bytes: a file of 100000 bytes takes one read of 65520 and
    // one of 34480.
    for (i64 left = length; ok && left > 0;) {
        size_t n = FileRead(f, buffer, (size_t)(left < (i64)sizeof buffer ? left : (i64)sizeof buffer));
        // A read that yields nothing must end the loop, because left would no longer shrink.
        if (n == 0)
            ok = 0;
        ObjBytesAppend(out, buffer, n);
        left -= (i64)n;
    }
    FileClose(f);
    // The appends are not checked one by one; a failed one shows in bf_failed, tested once here.
    return ok && !out->bf_failed;
}

// A name beside the target that does not exist yet.
static int TempBeside(const char *path, char *out, size_t size)
{
    // For "a.skt" the candidates are "a.skt.~pv0" to "a.skt.~pv99"; when all exist the save is
    // given up.
    for (int n = 0; n < 100; n++) {
        int len = std::snprintf(out, size, "%s.~pv%d", path, n);
        // snprintf returns the length it needed, so a value of size or more means the name was cut
        // and would point to some other file.
        if (len < 0 || (size_t)len >= size)
            return 0;
        if (GetFileAttributesA(out) == INVALID_FILE_ATTRIBUTES)
            return 1;
    }
    return 0;
}

// Writes the bytes to a new file beside the target, then replaces the
// target with it; on any failure the target stays as it was.
static int WriteBeside(const char *path, const ObjBytes *b)
{
    char temp[PV_MAX_PATH + 16];
    if (!FileMayReplace(path))
        return ReportSystem(path);
    if (!TempBeside(path, temp, sizeof temp)) {
        // TempBeside may fail without a system error of its own; this one gives the report a
        // reason.
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return ReportSystem(path);
    }
    PvFile f = FileOpen(temp, FOPEN_WRITE | FOPEN_CREATE, 0);
    if (f == PV_INVALID_FILE)
        return ReportSystem(path);
    size_t want = b->bf_size;
    // With a limit of 10 and 500 bytes to save, 10 are written and the test against bf_size below
    // then fails, which runs the same path as a full disk.
    if (ObjWriteFailAfter >= 0 && (u64)ObjWriteFailAfter < want)
        want = (size_t)ObjWriteFailAfter;
    bool ok = FileWrite(f, b->bf_data, want) == want && want == b->bf_size;
    // A short write can leave the last error at zero, and the message would then describe a
    // success.
    if (!ok && GetLastError() == ERROR_SUCCESS)
        SetLastError(ERROR_WRITE_FAULT);
    // Kept here because closing and deleting the file can overwrite the last error before it is
    // reported.
    u32 error = GetLastError();
    FileClose(f);
    // The replace comes after the close: the file was opened without sharing, so it could not be
    // renamed while open.
    if (ok && !FileReplace(temp, path)) {
        ok = false;
        error = GetLastError();
    }
    if (!ok) {
        FileDelete(temp);
        SetLastError(error);
        return ReportSystem(path);
    }
    return PV_OK;
}

int ObjWriteFile(const char *path, VirtualImage *vi, int selectedOnly)
{
    ObjWorld *w = vi ? vi->vi_objWorld : nullptr;
    if (!w)
        return PV_OK;
    WaitCursor wait;
    ObjWriteSource src = {};
    // The source only borrows the window's list and layer table; they must not change until
    // ObjWriteBytes returns.
    src.ws_objects = &w->ow_active.os_objects;
    src.ws_selectedOnly = selectedOnly;
    src.ws_layers = LayerTableOf(vi);
    src.ws_width = (i32)vi->vi_width;
    src.ws_height = (i32)vi->vi_height;
    src.ws_canvas = vi->vi_canvasColor;
    src.ws_embed = SaveBitmapsWithObjects == 1;
    src.ws_fillEntry = FillEntry;
    src.ws_fileBytes = FileBytes;
    ObjBytes b = {};
    if (!ObjWriteBytes(&src, &b)) {
        ObjBytesFree(&b);
        return ObjReportSourceError(SourceName, __LINE__);
    }
    int e = WriteBeside(path, &b);
    ObjBytesFree(&b);
    if (e)
        return e;
    // Reached only after the file was replaced, so a failed save leaves the window marked as
    // changed. A lasso world does not touch the flag, as lassos are not the window's own document.
    if (!w->ow_lasso)
        vi->vi_windowFlags &= ~(u32)VIWIN_OBJCHANGED;
    return PV_OK;
}

// }====

// {==== reading ====

// Makes "temp<n>" in the current folder for n = 1 to 9999 and keeps its
// full path: the file dialogs move the current folder later.
static int MakeTempDir(void)
{
    // One folder serves all later reads on this thread; its name is never chosen twice.
    if (tlsExtractFolder[0])
        return 1;
    for (int n = 1; n <= 9999; n++) {
        char name[16];
        std::snprintf(name, sizeof name, "temp%d", n);
        if (CreateDirectoryA(name, nullptr)) {
            DWORD len = GetFullPathNameA(name, sizeof tlsExtractFolder, tlsExtractFolder, nullptr);
            // A length of at least the buffer size means the full path did not fit. The new folder
            // is removed and the name emptied, so that a later read starts again.
            if (len == 0 || len >= sizeof tlsExtractFolder) {
                RemoveDirectoryA(name);
                tlsExtractFolder[0] = 0;
                return 0;
            }
            return 1;
        }
        // Only a name already in use moves on to the next number. Another error, such as a folder
        // without write access, would repeat for all the remaining names.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return 0;
    }
    return 0;
}

// Travels as the untyped context of the read sink to Extract and FillLoad, and brings back whether
// a message was shown.
struct ReadContext {
    VirtualImage *rc_vi;
    const char *rc_path;
    int rc_reported;            // a system error was shown already
};

// Returns 0 to stop the read. A path that is too long sets no rc_reported, so ObjReadFile shows
// the invalid-file message for it; the file errors report themselves first.
static int Extract(void *ctx, const char *name, const u8 *bytes, size_t length)
{
    ReadContext *rc = (ReadContext *)ctx;
    char target[PV_MAX_PATH];
    int len = std::snprintf(target, sizeof target, "%s\\%s", tlsExtractFolder, name);
    if (len < 0 || (size_t)len >= sizeof target)
        return 0;
    PvFile f = FileOpen(target, FOPEN_WRITE | FOPEN_CREATE, 0);
    if (f == PV_INVALID_FILE) {
        ReportSystem(target);
        rc->rc_reported = 1;
        return 0;
    }
    bool ok = FileWrite(f, bytes, length) == length;
    // Taken before the close, which may change it.
    u32 error = GetLastError();
    FileClose(f);
    if (!ok) {
        FileDelete(target);
        SetLastError(error ? error : ERROR_WRITE_FAULT);
        ReportSystem(target);
        rc->rc_reported = 1;
    }
    return ok;
}

static i32 FillLoad(void *ctx, const char *path, int embedded, i32 param1, i32 param2)
{
    ReadContext *rc = (ReadContext *)ctx;
    char mapped[PV_MAX_PATH];
    if (embedded) {
        // The copy in the extraction folder, under the same file name.
        char name[PV_MAX_PATH];
        if (!ObjEmbeddedName(path, name, sizeof name))
            return -1;
        int len = std::snprintf(mapped, sizeof mapped, "%s\\%s", tlsExtractFolder, name);
        if (len < 0 || (size_t)len >= sizeof mapped)
            return -1;
        path = mapped;
    }
    // The temporary flag marks copies in the extraction folder. ObjTempCleanup deletes by this
    // flag, so a bitmap loaded from the user's own path must not carry it.
    return BitmapFillLoad(path, rc->rc_vi, 0, 1, param1, param2, embedded ? (u32)BITMAP_FILL_TEMPORARY : 0u);
}

// The whole file in memory, or null after reporting.
static u8 *LoadWhole(const char *path, size_t *size)
{
    PvFile f = FileOpen(path, FOPEN_READ, FSHARE_READ);
    if (f == PV_INVALID_FILE) {
        ReportSystem(path);
        return nullptr;
    }
    i64 length = FileLength(f);
    u8 *data = nullptr;
    // The extra byte makes the request non-zero for an empty file, where malloc could otherwise
    // return null and look like a lack of memory. The caller frees the block.
    if (length >= 0 && length <= 0x7FFFFFFF)
        data = (u8 *)std::malloc((size_t)length + 1);
    if (!data) {
        FileClose(f);
        // Without a block, a valid length means the file is too large or memory ran out; a
        // negative one means the system could not tell the length.
        if (length >= 0)
            ObjReportSourceError(SourceName, __LINE__);
        else
            ReportSystem(path);
        return nullptr;
    }
    size_t got = length ? FileRead(f, data, (size_t)length) : 0;
    FileClose(f);
    if (got != (size_t)length) {
        std::free(data);
        ReportSystem(path);
        return nullptr;
    }
    *size = got;
    return data;
}

// An object world always selects what was merged. A lasso world does so only under the pick or
// node tool, and not when the thread has no settings.
static bool SelectsMerged(const ObjWorld *w)
{
    if (!w->ow_lasso)
        return true;
    SettingsBlock *s = ThreadSettings();
    return s && (s->sb_tool == CMD_TOOL_PICK || s->sb_tool == CMD_TOOL_NODES);
}

// Moves the read objects to the end of the world's list, selected where
// the world selects them; the first layer becomes the active one.
static void MergeInto(VirtualImage *vi, ObjList *read)
{
    ObjWorld *w = vi->vi_objWorld;
    ObjList *objects = &w->ow_active.os_objects;
    bool select = SelectsMerged(w);
    // Taking the head and appending at the tail keeps the objects in file order.
    while (ObjRecord *o = read->ol_head) {
        ObjListUnlink(read, o);
        ObjListAppend(objects, o);
        if (w->ow_outlineView && !ObjDisplayKind(o, o->or_transform, vi))
            break;
        if (select) {
            o->or_selected = 1;
            ObjSelectedCount++;
            ObjCurrent = o;
        }
    }
    ObjListFree(read);
    ObjSortByLayer(vi);
    SelectionFrameUpdate(0, vi);
    // Full view draws once, after the sort, so that the layers overlap correctly; outline view has
    // already drawn each object in the loop.
    if (!w->ow_outlineView)
        ObjDisplayAll(vi, 0);
    FrameFeedback(vi);
    if (LayerTable *t = LayerTableOf(vi)) {
        // All flags are cleared first so that the first layer ends as the only active one.
        for (i32 i = 0; i < t->lt_count; i++)
            t->lt_records[i].lr_flags &= ~(u32)LAYER_ACTIVE;
        t->lt_active = 0;
        t->lt_records[0].lr_flags |= LAYER_ACTIVE;
    }
}

static void OpenInto(VirtualImage *vi, ObjList *read, const char *path)
{
    ObjWorld *w = vi->vi_objWorld;
    ObjListFree(&w->ow_active.os_objects);
    // The list changes owner by a plain copy of its header; read is emptied right after, so the
    // records are not owned twice.
    w->ow_active.os_objects = *read;
    *read = {};
    if (w->ow_outlineView)
        ObjInvalidateRect(&w->ow_clip, vi);
    ObjSortByLayer(vi);
    ObjDisplayAll(vi, 0);
    // Only an object world takes over the path as its file name and counts as unchanged after the
    // open.
    if (!w->ow_lasso) {
        vi->vi_windowFlags &= ~(u32)VIWIN_OBJCHANGED;
        std::snprintf(w->ow_fileName, sizeof w->ow_fileName, "%s", path);
    }
}

int ObjReadFile(const char *path, VirtualImage *vi, int merge, int newWindow, VirtualImage **made)
{
    ObjBitmapLoadFailed = 0;
    ObjReadNewWindow = nullptr;
    if (made)
        *made = nullptr;
    size_t size = 0;
    u8 *data = LoadWhole(path, &size);
    if (!data)
        return PV_ERR_REPORTED;
    // A dry run first: a damaged file is refused before a window is made
    // or anything is extracted.
    const ObjReadSink dry = { 0, nullptr, nullptr, nullptr };
    ObjReadResult r;
    if (!ObjReadBytes(data, size, &dry, &r)) {
        std::free(data);
        ReportInvalid(path);
        return PV_ERR_REPORTED;
    }
    // The dry run's objects are not used, only its header; they are freed before the second pass
    // fills r again.
    ObjListFree(&r.rr_objects);
    if (newWindow) {
        vi = CreateDrawImage(r.rr_header.fh_width, r.rr_header.fh_height, &r.rr_header.fh_canvas, 1);
        if (!vi || !vi->vi_objWorld) {
            std::free(data);
            ReportInvalid(path);
            return PV_ERR_REPORTED;
        }
        ObjWorldSyncView(vi);
        ObjReadNewWindow = vi;
        if (made)
            *made = vi;
        // A new window has no objects to merge with, and the plain open also gives it the file
        // name.
        merge = 0;
    }
    ObjWorld *w = vi ? vi->vi_objWorld : nullptr;
    // Without an object world the call succeeds and changes nothing, though a damaged file has
    // been refused by now.
    if (!w) {
        std::free(data);
        return PV_OK;
    }
    vi->vi_windowFlags |= VIWIN_BITMAPFRESH;
    WaitCursor wait;
    tlsEmbedded = r.rr_header.fh_kind == 'b';
    if (tlsEmbedded && !MakeTempDir()) {
        tlsEmbedded = 0;
        std::free(data);
        ReportInvalid(path);
        return PV_ERR_REPORTED;
    }
    ReadContext rc = { vi, path, 0 };
    // The active layer's id goes to the reader, with index 0 standing in when the window has no
    // layer table.
    const ObjReadSink sink = { LayerIdAt(vi, LayerTableOf(vi) ? LayerTableOf(vi)->lt_active : 0), Extract, FillLoad,
                               &rc };
    int ok = ObjReadBytes(data, size, &sink, &r);
    std::free(data);
    tlsEmbedded = 0;
    // Copied before the result is tested, so a caller also sees the bitmap failure when the read
    // fails.
    ObjBitmapLoadFailed = r.rr_fillFailed;
    if (!ok) {
        if (!rc.rc_reported)
            ReportInvalid(path);
        return PV_ERR_REPORTED;
    }
    // The window's list is still untouched here; without a checkpoint the read objects are dropped
    // and the window stays as it was.
    if (!ObjUndoCheckpointAll(vi)) {
        ObjListFree(&r.rr_objects);
        return PV_ERR_REPORTED;
    }
    // The old selection must go first, or the merged objects would be added to it and counted with
    // it.
    ObjDeselectAll((HWND)vi->vi_viewWindow);
    if (merge)
        MergeInto(vi, &r.rr_objects);
    else
        OpenInto(vi, &r.rr_objects, path);
    LayersListSync(vi);
    return PV_OK;
}

// }====

void ObjTempCleanup(void)
{
    if (!tlsExtractFolder[0] || BitmapFillCount() == 0)
        return;
    for (i32 i = 0; i < BitmapFillCount(); i++) {
        char path[PV_MAX_PATH];
        i32 p1, p2;
        u32 flags;
        if (BitmapFillEntryGet(i, path, &p1, &p2, &flags) && (flags & BITMAP_FILL_TEMPORARY))
            FileDelete(path);
    }
    // Fails while other files remain in it.
    RemoveDirectoryA(tlsExtractFolder);
}
