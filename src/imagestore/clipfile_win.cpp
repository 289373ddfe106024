// clipfile_win.cpp - the internal clipboard's file commands: loading an
// image file into it (6060) and saving it to one (6061), each as a task.
#include "imagestore/clipboard.h"
#include "imagestore/clipcmds.h"
#include "imagefiles/saveopts.h"
#include "imagestore/imgwin.h"
#include "imagestore/msg_imagestore.h"
#include "imagestore/newimage.h"
#include "imagestore/vimage.h"
#include "imagestore/virow.h"
#include "imagefiles/filedlg.h"
#include "imagefiles/fmtfile.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/fmttable.h"
#include "imagefiles/rowlayout.h"
#include "queue/queuestate.h"
#include "queue/queuetargets.h"
#include "shell/command.h"
#include "shell/config.h"
#include "shell/errors.h"
#include "shell/frame.h"
#include "shell/mem.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/statusbar.h"
#include "shell/tasks.h"
#include "shell/threaddata.h"
#include "shell/toolbar.h"
#include <cstdio>
#include <cstring>

// Moves the internal clipboard's image between its row store and an image file, one row at a time
// on a task thread. Each command takes the file name and format from the settings when a queue
// supplies them, else from a dialog, and StartFileTask passes them to a worker. The worker fills a
// temporary image record for the format calls, which go in the order open, start, next row, close.
// Loading holds the clipboard lock from ClipAllocImage until the file is closed. ClipFileTaskDone
// then updates the buttons and frees the task.
enum { CMD_CLIP_LOAD = 6060, CMD_CLIP_SAVE = 6061, SAVE_WORD_TYPE = 1, SAVE_WORD_BITS = 2, SAVE_WORD_COMPRESS = 4 };

// A playing queue answers for the user unless its step has QF_DIALOG set, which brings the dialogs
// back.
static bool QueueSupplies(void)
{
    const QueueState *qs = ThreadQueue();
    return QueueIsPlaying(qs) && !(qs->qs_flags & QF_DIALOG);
}

// Returns a pointer into path, just after the last separator: "C:\img\a.tif" and "C:a.tif" both
// give "a.tif". A path without a separator comes back whole, and one ending in a separator gives
// an empty name.
static const char *NameOf(const char *path)
{
    const char *n = path;
    for (const char *p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            n = p + 1;
    return n;
}

static void ClipFileTaskDone(TaskDesc *t)
{
    SignalAlert();
    // Only a load has a window here, the temporary one made for it. A save runs on the clipboard's
    // own phantom window, which must stay.
    if (t->tk_command == CMD_CLIP_LOAD && t->tk_params[1])
        DestroyWindow((HWND)t->tk_params[1]);
    ClipUpdateButtons(t->tk_view);
    TaskDescFree(t);
}

static int StartFileTask(HWND window, VirtualImage *image, HWND view, u32 command, TaskWorkerFn worker,
                         const char *path, int type)
{
    TaskDesc *t = TaskDescNew();
    char *copy = (char *)MemAlloc(PV_MAX_PATH);
    if (!t || !copy) {
        if (t)
            TaskDescFree(t);
        MemFree(copy);
        ReportError(PV_ERR_NOMEM, nullptr);
        return 0;
    }
    // The task gets its own copy, because the caller's string is the settings' sb_clipboardFile,
    // which a later command can overwrite while the task runs.
    std::snprintf(copy, PV_MAX_PATH, "%s", path);
    t->tk_worker = worker;
    t->tk_view = view;
    t->tk_image = image;
    t->tk_command = command;
    t->tk_owned = copy;
    t->tk_params[0] = (uintptr_t)(intptr_t)type;
    t->tk_params[1] = command == CMD_CLIP_LOAD ? (uintptr_t)window : 0;
    t->tk_completion = ClipFileTaskDone;
    TaskCreateThread(window, 0, 0, TaskThreadMain, t, 0, nullptr);
    return 1;
}

// ============================================================================
// { Loading (6060)
// ============================================================================

static i32 ClipLoadFileTask(TaskDesc *t)
{
    ClipboardRec *clip = ClipboardPtr;
    const char *path = (const char *)t->tk_owned;
    const int type = (int)(intptr_t)t->tk_params[0];
    // This record describes the file to the format calls. The clipboard's own record is left alone
    // until ClipAllocImage, so a file that cannot be opened leaves the old image in place.
    VirtualImage *rec = (VirtualImage *)MemCalloc(1, sizeof(VirtualImage));
    if (!rec) {
        ReportError(PV_ERR_NOMEM, path);
        return 1;
    }
    rec->vi_file = PV_INVALID_FILE;
    std::snprintf(rec->vi_path, sizeof rec->vi_path, "%s", path);
    std::snprintf(rec->vi_name, sizeof rec->vi_name, "%s", NameOf(path));
    ImageFileInfo info = {};
    // The pixel size has to be known before FmtOpenRead, hence the separate probe. If the probe
    // fails, the file is treated as not CMYK and the open decides whether there is an error.
    const bool cmykFile = ImageFileProbe(path, type, &info) == 0 && (info.fi_typeFlags & IMGF_CMYK);
    // Five bytes are the four inks and alpha, four are the three colours and alpha; alpha is the
    // last byte in both.
    const u32 bpp = cmykFile ? 5 : 4;
    int e = FmtOpenRead(type, path, rec, bpp, FMT_OPEN_READ_ONLY);
    bool opened = e == PV_OK, locked = false;
    const i32 w = (i32)rec->vi_width, h = (i32)rec->vi_height;
    if (e == PV_OK) {
        // From here on the old clipboard image is gone, even if the load is cancelled later.
        // ClipAllocImage shows its own message, which is why its error turns into PV_ERR_REPORTED.
        e = ClipAllocImage(clip, w, h, (i32)bpp);
        if (e)
            e = PV_ERR_REPORTED;
        locked = e == PV_OK;
    }
    if (e == PV_OK) {
        char kind[96];
        ImageTypeTextOf(rec->vi_width, rec->vi_height, rec->vi_bitsPerPixel, rec->vi_typeFlags, kind, sizeof kind);
        StatusPrintf(FrameWindow, Msg(MSG_CLIP_READING), rec->vi_name, kind);
        e = FmtStartRead(type, rec);
    }
    // The row order flags are read after the open and start calls, which work on this record and
    // may set them.
    const bool topDown = (rec->vi_typeFlags & IMGF_TOP_DOWN) != 0;
    const bool mirror = (rec->vi_typeFlags & IMGF_RIGHT_TO_LEFT) != 0;
    // A file with fewer bits than the full pixel has no alpha of its own: 24 bits against 32, or
    // 32-bit CMYK against 40. Its alpha bytes are then filled in below.
    const bool noAlpha = rec->vi_bitsPerPixel < (cmykFile ? 40u : 32u);
    u8 *flipped = ThreadDataGet()->td_rowBufferB;
    for (i32 i = 0; i < h && e == PV_OK; ++i) {
        if (EscPressed(nullptr)) {
            e = PV_ERR_CANCELLED;
            break;
        }
        u8 *row = nullptr;
        e = FmtReadNextRow(type, rec, &row);
        if (e || !row)
            break;
        // Mirroring writes to a second buffer and moves row there, so the alpha filling and the
        // store below work on whichever buffer is current.
        if (mirror) {
            MirrorRow(row, flipped, w, (int)bpp);
            row = flipped;
        }
        // Makes every pixel opaque. With 4 bytes per pixel, the alpha of pixel 2 is at byte 2 * 4
        // + 3 = 11.
        if (noAlpha)
            for (i32 x = 0; x < w; ++x)
                row[(size_t)x * bpp + bpp - 1] = 255;
        // The store counts rows from the bottom, so a top-down file is turned over: with h = 600
        // the first file row goes to y = 599 and the last to 0.
        const i32 y = topDown ? h - 1 - i : i;
        e = RowStorePutRow(t->tk_view, clip->cb_store, row, 0, (u32)w - 1, (u32)y, 0);
        ProgressPercent(t->tk_view, i + 1, h);
    }
    // CLIPF_HOLDS is set only after the rows went in without an error. A cancelled or failed load
    // leaves it cleared by ClipAllocImage, so the partial rows never count as an image.
    if (e == PV_OK) {
        clip->cb_x = rec->vi_offsetX;
        clip->cb_y = rec->vi_offsetY;
        // A zero in the file's aspect means it is not given and becomes 100, so 0:0 is stored as
        // 100:100, square pixels.
        clip->cb_aspect[0] = rec->vi_pixelAspect.num ? rec->vi_pixelAspect.num : 100;
        clip->cb_aspect[1] = rec->vi_pixelAspect.den ? rec->vi_pixelAspect.den : 100;
        clip->cb_flags |= CLIPF_FROMFILE | CLIPF_HOLDS;
        // The clipboard's record is used again for the next image, so the flag must be cleared as
        // well as set.
        if (cmykFile)
            clip->cb_image->vi_typeFlags |= VITYPE_CMYK;
        else
            clip->cb_image->vi_typeFlags &= ~(u32)VITYPE_CMYK;
    }
    StatusPrintf(FrameWindow, "%s", "");
    if (opened)
        FmtCloseRead(type, rec);
    // Released after the flags and origin are set, so the next holder finds them complete, and
    // before the error message, which may stay open for a while.
    if (locked)
        ClipReleaseImage(clip);
    MemFree(rec);
    if (e) {
        ReportError(e, path);
        return 1;
    }
    return 0;
}

// Returns 1 when the task was started and 2 when the user cancelled or nothing could be started.
int ClipLoadFileCmd(HWND view)
{
    SettingsBlock *s = ThreadSettings();
    if (!QueueSupplies()) {
        // The dialog works on copies, so cancelling leaves the settings as they were.
        char path[PV_MAX_PATH], dir[PV_MAX_PATH];
        std::snprintf(path, sizeof path, "%s", s->sb_clipboardFile);
        std::snprintf(dir, sizeof dir, "%s", ImageFilePath);
        int filter = 1, index = -1;
        if (ImageFileDialog(FrameWindow, path, nullptr, dir, 0, "Open Image File", &filter, &index,
                            FMT_MASK_CLIPBOARD_FILE) != 1)
            return 2;
        // An index of -1 means the dialog fixed no format. It is stored as (u32)-1, and the signed
        // test below turns it back into -1.
        s->sb_fileType = index >= 0 ? (u32)ImageFormatTable[index].fe_type : (u32)-1;
        std::snprintf(s->sb_clipboardFile, sizeof s->sb_clipboardFile, "%s", path);
    }
    const int index = (i32)s->sb_fileType < 0 ? -1 : FormatIndexByType((int)s->sb_fileType);
    const int type = FormatCheckOpByName(s->sb_clipboardFile, index, FMT_MASK_CLIPBOARD_FILE);
    if (type < 0 || !FrameWindow)
        return 2;
    // The load runs on a temporary phantom window with its own record, because the clipboard may
    // have no window yet; ClipAllocImage makes that one when needed. ClipFileTaskDone destroys the
    // temporary window.
    HWND phantom = CreatePhantomWindow(FrameWindow);
    VirtualImage *vi = phantom ? VIRecordFromWindow(phantom) : nullptr;
    if (!vi) {
        if (phantom)
            DestroyWindow(phantom);
        return 2;
    }
    return StartFileTask(phantom, vi, view, CMD_CLIP_LOAD, ClipLoadFileTask, s->sb_clipboardFile, type) ? 1 : 2;
}

// } Loading

// ============================================================================
// { Saving (6061)
// ============================================================================

static i32 ClipSaveFileTask(TaskDesc *t)
{
    ClipboardRec *clip = ClipboardPtr;
    const char *path = (const char *)t->tk_owned;
    const int type = (int)(intptr_t)t->tk_params[0];
    const SaveOptions &so = ThreadSettings()->sb_saveOptions;
    const VIRowStore *store = clip->cb_store;
    // The command checked for an image before starting the task, but the clipboard may have been
    // emptied since then. The task then ends without a message.
    if (!store)
        return 1;
    VirtualImage *rec = (VirtualImage *)MemCalloc(1, sizeof(VirtualImage));
    if (!rec) {
        ReportError(PV_ERR_NOMEM, path);
        return 1;
    }
    // The clipboard store has no resolution or canvas colour, so they come from the view's image,
    // or from the defaults when there is no such image.
    VirtualImage *from = t->tk_view ? VIRecordFromWindow(t->tk_view) : nullptr;
    rec->vi_file = PV_INVALID_FILE;
    if (from) {
        rec->vi_xResolution = from->vi_xResolution;
        rec->vi_yResolution = from->vi_yResolution;
        rec->vi_canvasColor = from->vi_canvasColor;
    } else {
        rec->vi_canvasColor = ThreadSettings()->sb_canvasColor;
        rec->vi_yResolution = (u32)(DefaultResolution[1] > 0 ? DefaultResolution[1] : 300);
        // The horizontal resolution follows from the vertical one and the aspect in percent,
        // rounded by the 50: 300 with an aspect of 110 gives (33000 + 50) / 100 = 330.
        rec->vi_xResolution = (u32)((rec->vi_yResolution * DefaultPixelAspect + 50) / 100);
    }
    std::snprintf(rec->vi_path, sizeof rec->vi_path, "%s", path);
    std::snprintf(rec->vi_name, sizeof rec->vi_name, "%s", NameOf(path));
    rec->vi_formatType = type;
    rec->vi_width = store->rs_width;
    rec->vi_height = store->rs_height;
    rec->vi_pixelAspect = { 100, 100 };
    rec->vi_bytesPerPixel = store->rs_bytesPerPixel;
    // With no depth chosen, the store's own is used: 4 bytes give 32 bits, 5 bytes give 40.
    rec->vi_bitsPerPixel = so.so_words[SAVE_WORD_BITS] ? so.so_words[SAVE_WORD_BITS] : 8 * store->rs_bytesPerPixel;
    if (rec->vi_bitsPerPixel <= 8) {
        // 8 bits or fewer: the clipboard goes out as an 8-bit grey image.
        rec->vi_bitsPerPixel = 8;
        rec->vi_typeFlags |= VITYPE_GREY;
    }
    if (so.so_words[SAVE_WORD_COMPRESS] & 1)
        rec->vi_typeFlags |= VITYPE_COMPRESSED;
    if (rec->vi_bitsPerPixel == 16 && so.so_words[6])
        rec->vi_typeFlags |= IMGF_DITHER16;
    if (ClipboardImageIsCmyk())
        rec->vi_typeFlags |= VITYPE_CMYK;
    const i32 w = (i32)rec->vi_width, h = (i32)rec->vi_height;
    // The index can be -1 and a format can lack a description, but the status message needs a
    // string in either case.
    const int fmt = FormatIndexByType(type);
    const char *desc = fmt >= 0 && ImageFormatTable[fmt].fe_description ? ImageFormatTable[fmt].fe_description : "";
    if (PreAllocate)
        StatusPrintf(FrameWindow, Msg(MSG_CLIP_PREALLOC), rec->vi_name);
    // The writer writes beside the target and puts its file in place only
    // when every row arrived: a cancelled or failed save leaves the old
    // file whole, so nothing is deleted here by name.
    int e = FmtOpenWrite(type, path, rec, store->rs_bytesPerPixel);
    const bool opened = e == PV_OK;
    // The format module owns this buffer. FmtStartWrite supplies the first one and each
    // FmtWriteNextRow may move the pointer, so a row is read into the thread's buffer and then
    // copied to wherever buffer points.
    u8 *buffer = nullptr;
    StatusPrintf(FrameWindow, Msg(MSG_CLIP_SAVING), rec->vi_name, desc);
    if (e == PV_OK)
        e = FmtStartWrite(type, rec, &buffer);
    // Read after the open and start calls, because the format may set its row order in the record
    // there.
    const bool topDown = (rec->vi_typeFlags & IMGF_TOP_DOWN) != 0;
    const bool mirror = (rec->vi_typeFlags & IMGF_RIGHT_TO_LEFT) != 0;
    const u32 bpp = store->rs_bytesPerPixel;
    u8 *row = ThreadDataGet()->td_rowBufferA;
    for (i32 i = 0; i < h && e == PV_OK; ++i) {
        if (EscPressed(nullptr)) {
            e = PV_ERR_CANCELLED;
            break;
        }
        // The reverse of the loading rule: a top-down format gets store row h - 1 first, since row
        // 0 is the bottom one.
        const i32 y = topDown ? h - 1 - i : i;
        e = RowStoreGetRow(t->tk_view, clip->cb_store, row, 0, (u32)w - 1, (u32)y, 0);
        if (e || !buffer)
            break;
        if (mirror)
            MirrorRow(row, buffer, w, (int)bpp);
        else
            std::memcpy(buffer, row, (size_t)w * bpp);
        e = FmtWriteNextRow(type, rec, &buffer);
        ProgressPercent(t->tk_view, i + 1, h);
    }
    // The file is closed after a failure or cancel too. The result of closing counts only when all
    // went well before, so the first error is the one reported, yet a save that fails while
    // closing is still a failure.
    if (opened) {
        int c = FmtCloseWrite(type, rec);
        if (e == PV_OK)
            e = c;
    }
    StatusPrintf(FrameWindow, "%s", "");
    MemFree(rec);
    if (e) {
        ReportError(e, path);
        return 1;
    }
    return 0;
}

int ClipSaveFileCmd(HWND view)
{
    ClipboardRec *clip = ClipboardPtr;
    // The window and record are needed besides the image, because the save task runs on them.
    if (!ClipHoldsImage() || !clip->cb_phantom || !clip->cb_image)
        return 2;
    SettingsBlock *s = ThreadSettings();
    int type;
    if (QueueSupplies()) {
        // Any negative type means none was chosen and becomes -1; FormatCheckOpByName then gets
        // only the file name to go by.
        const int index = (i32)s->sb_saveOptions.so_words[SAVE_WORD_TYPE] < 0
                              ? -1 : FormatIndexByType((int)s->sb_saveOptions.so_words[SAVE_WORD_TYPE]);
        type = FormatCheckOpByName(s->sb_clipboardFile, index, FMT_MASK_CLIPBOARD_FILE);
    } else {
        char path[PV_MAX_PATH], dir[PV_MAX_PATH];
        std::snprintf(path, sizeof path, "%s", s->sb_clipboardFile);
        std::snprintf(dir, sizeof dir, "%s", ImageFilePath);
        int filter = 1, index = -1;
        if (ImageFileDialog(FrameWindow, path, nullptr, dir, 1, "Export Image File", &filter, &index,
                            FMT_MASK_CLIPBOARD_FILE) != 1)
            return 2;
        // The name is kept as soon as the file dialog is accepted, so it stays in the settings
        // even when the options dialog is cancelled afterwards.
        std::snprintf(s->sb_clipboardFile, sizeof s->sb_clipboardFile, "%s", path);
        type = FormatCheckOpByName(path, index, FMT_MASK_CLIPBOARD_FILE);
        if (type < 0)
            return 2;
        // The chosen format's row (from the filter, else from the name)
        // goes through that format's options dialog; only accepted options
        // reach the settings the save task reads.
        if (index < 0)
            index = FormatIndexByType(type);
        // The options are edited in a copy, which starts from the current settings and then takes
        // what is kept for the chosen format.
        SaveOptions options = s->sb_saveOptions;
        if (index >= 0)
            FormatSaveOptionsGet(index, &options);
        if (ImageSaveOptionsDialog(FrameWindow, &options) != 1)
            return 2;
        // The structure is copied as a whole under the settings lock, so another thread that takes
        // the lock never sees half old and half new options.
        SettingsLockEnter();
        s->sb_saveOptions = options;
        SettingsLockLeave();
    }
    // Catches the queue's case, where the name and type from the settings may fit no format that
    // can save; the dialog branch has already returned for it.
    if (type < 0)
        return 2;
    return StartFileTask(clip->cb_phantom, clip->cb_image, view, CMD_CLIP_SAVE, ClipSaveFileTask,
                         s->sb_clipboardFile, type) ? 1 : 2;
}

// } Saving
