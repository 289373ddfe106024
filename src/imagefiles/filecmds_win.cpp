// filecmds_win.cpp - export to a file and to the Windows clipboard, the
// native write of an export, the hollow Open Image File, image information
// and the exchange of two files.
#include "imagefiles/filecmds.h"
#include "imagefiles/accubridge.h"
#include "imagefiles/exportjob.h"
#include "imagefiles/filedlg.h"
#include "imagefiles/fmtfile.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/fmttable.h"
#include "imagefiles/msg_imagefiles.h"
#include "imagefiles/saveopts.h"
#include "imagestore/clipboard.h"
#include "imagestore/imginfo.h"
#include "imagestore/imgwin.h"
#include "imagestore/vimage.h"
#include "objects/render/objrender.h"
#include "objects/edit/objselect.h"
#include "queue/queuestate.h"
#include "queue/queuetargets.h"
#include "rastertools/colorrec.h"
#include "shell/errors.h"
#include "shell/frame.h"
#include "shell/mem.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/statusbar.h"
#include "shell/tasks.h"
#include "shell/threaddata.h"
#include "shell/trace.h"
#include "shell/winplace.h"
#include <cstdio>
#include <cstring>

// Runs the image-file commands: export to a file or the clipboard, plain save and the start of an
// open. ExportImageCommand settles the options by dialog, from the image itself or from a playing
// queue, copies them with the path into an ExportJob and renders the objects into the pixels
// around a direct call of SaveImageWorker. That worker hands the job to the library or writes it
// through the format driver, and then moves the image's record onto the new file. OpenImageCommand
// instead gives its descriptor to a thread. The commands share the thread's settings block, which
// carries path, type and options between dialogs, queue and worker.
i32 ImageDialogMode = 28203;
char ImageDialogDir[PV_MAX_PATH];
int OpenFilterIndex, ExportFilterIndex;

// The MSG_NUM values are reason codes, not MessageIds: SaveNeedsSaveAs returns 172 or 173, and
// ExportImageCommand translates them into message table entries when a queue gives no file name.
enum {
    CMD_EXPORT = 6006, CMD_OPEN_DROPPED = 6080, CMD_CLIP_COPY = 6140,
    MSG_NUM_BLANK = 171, MSG_NUM_SAVE_AS = 172, MSG_NUM_CANNOT = 173, TYPE_PHOTOCD = 28,
};

// A queue plays on this thread and allows no dialog.
static bool QuietQueue(void)
{
    // Both conditions count: a playing queue with QF_DIALOG set gives false, so its commands still
    // show their dialogs.
    QueueState *qs = ThreadQueue();
    return QueueIsPlaying(qs) && !(qs->qs_flags & QF_DIALOG);
}

// {==== small shared operations

int SaveNeedsSaveAs(const VirtualImage *vi)
{
    // A null record gives 0, the same answer as an image that can be saved under its own name, so
    // callers check for an image first.
    if (!vi)
        return 0;
    int index = FormatIndexByType(vi->vi_formatType);
    // Tested before the file itself, so an image that has no file and also a format that cannot be
    // saved gives 173, not 172.
    if (index < 0 || (ImageFormatTable[index].fe_flags & FMTF_NO_SAVE))
        return MSG_NUM_CANNOT;
    // Depths under 8 bits are raised to 8 when saved, so a 1-bit image gets 172 even if its own
    // file is writable.
    if (!(vi->vi_viewFlags & VIVIEW_HASFILE) || vi->vi_bitsPerPixel < 8)
        return MSG_NUM_SAVE_AS;
    DWORD a = GetFileAttributesA(vi->vi_path);
    // INVALID_FILE_ATTRIBUTES has all bits set, the read-only bit included. Without the first test
    // a file that no longer exists would count as read-only.
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY))
        return MSG_NUM_SAVE_AS;
    return 0;
}

// Three renames through a temporary name beside the first file: first to temp, second to first,
// temp to second. The order matters because MoveFileA fails when its target exists, and each step
// frees the name the next one needs. The second argument is also an output that a failure can
// overwrite, so it must be a buffer of PV_MAX_PATH characters and not a path the caller still
// needs.
int FileSwap(const char *first, char *second)
{
    char temp[PV_MAX_PATH];
    if (!TempFileBeside(first, temp, sizeof temp)) {
        std::snprintf(second, PV_MAX_PATH, "%s", first);
        return SaveLastError(PV_ERR_SYSTEM);
    }
    if (!MoveFileExA(first, temp, MOVEFILE_REPLACE_EXISTING)) {
        // The error is saved before DeleteFileA, which can replace the thread's last error with
        // its own.
        int e = SaveLastError(PV_ERR_SYSTEM);
        DeleteFileA(temp);
        std::snprintf(second, PV_MAX_PATH, "%s", temp);
        return e;
    }
    if (!MoveFileA(second, first)) {
        // The first file's content stays under the temporary name.
        int e = SaveLastError(PV_ERR_SYSTEM);
        std::snprintf(second, PV_MAX_PATH, "%s", first);
        return e;
    }
    if (!MoveFileA(temp, second))
        return SaveLastError(PV_ERR_SYSTEM);
    return 0;
}

void FileDateText(HANDLE file, char *text, u32 *size)
{
    // Without a pointer for the high half, GetFileSize gives only the low 32 bits: a file of 4 GB
    // plus 10 bytes is shown as 10.
    if (size)
        *size = GetFileSize(file, nullptr);
    if (!text)
        return;
    FILETIME ft, local;
    // Zeroed first so that a file whose time cannot be read or converted gives "0/0/0 (0:0:0)" and
    // not stack contents.
    SYSTEMTIME st = {};
    if (GetFileTime(file, nullptr, nullptr, &ft) && FileTimeToLocalFileTime(&ft, &local))
        FileTimeToSystemTime(&local, &st);
    std::sprintf(text, "%d/%d/%d (%d:%d:%d)", st.wMonth, st.wDay, st.wYear, st.wHour, st.wMinute, st.wSecond);
}

// }==== small shared operations
// {==== the native write

namespace {
// The file-describing fields of a record, kept to undo a failed export.
struct RecordFacts {
    char rf_path[PV_MAX_PATH], rf_name[PV_MAX_PATH];
    i32 rf_type;
    u32 rf_bits, rf_flags;
};
// Must run before the save touches the record. Besides the undo, the kept depth and flags later
// tell SaveImageWorker what the source was like before the new format's values came in.
void KeepFacts(const VirtualImage *vi, RecordFacts *f)
{
    std::memcpy(f->rf_path, vi->vi_path, sizeof f->rf_path);
    std::memcpy(f->rf_name, vi->vi_name, sizeof f->rf_name);
    f->rf_type = vi->vi_formatType;
    f->rf_bits = vi->vi_bitsPerPixel;
    f->rf_flags = vi->vi_typeFlags;
}
// Puts back only the descriptive fields. Driver state, resolution and view flags stay as they are,
// so closing the writer is a separate step.
void RestoreFacts(VirtualImage *vi, const RecordFacts *f)
{
    std::memcpy(vi->vi_path, f->rf_path, sizeof f->rf_path);
    std::memcpy(vi->vi_name, f->rf_name, sizeof f->rf_name);
    vi->vi_formatType = f->rf_type;
    vi->vi_bitsPerPixel = f->rf_bits;
    vi->vi_typeFlags = f->rf_flags;
}
// The library takes formats flagged for it, 8-bit output that is not grey (photometric 1), and
// compressed TIFF up to 24 bits. A compressed 32-bit TIFF without the library flag therefore stays
// with the native driver, while a compressed 24-bit one does not.
bool UsesLibrary(const u32 *o)
{
    return (o[SO_FLAGS] & FMTF_LIBRARY) || (o[SO_BITS] == 8 && o[SO_PHOTOMETRIC] == 1)
        || ((i32)o[SO_TYPE] == FMT_TYPE_TIFF && o[SO_COMPRESSION] && o[SO_BITS] <= 24);
}
} // namespace

// Writes in one of three ways: in place, where only modified rows go back into the own file; to a
// .BAK file that is then swapped with the original; or to the path of the job. Returns 0 when
// written and 1 on failure. The descriptor and its job remain the caller's.
int SaveImageWorker(TaskDesc *t)
{
    if (!t || !t->tk_owned || !t->tk_image)
        return 1;
    const ExportJob *job = (const ExportJob *)t->tk_owned;
    const u32 *o = job->ej_options.so_words;
    if (UsesLibrary(o))
        return AccuSaveImage(t);

    VirtualImage *vi = t->tk_image;
    HWND view = t->tk_view;
    SettingsBlock *s = ThreadSettings();
    bool saveAs = t->tk_command == CMD_EXPORT;
    // In-place writing needs backup mode 1, since it leaves no old file to keep. Any other mode,
    // or a format flagged IMGF_NO_REWRITE, goes through the .BAK file.
    bool inPlace = !saveAs && !(vi->vi_typeFlags & IMGF_NO_REWRITE) && s && s->sb_backupMode == 1;
    bool hasFile = (vi->vi_viewFlags & VIVIEW_HASFILE) != 0;
    RecordFacts before;
    KeepFacts(vi, &before);

    VirtualImage *w = vi;
    // An image with a file keeps its own record as the source of rows while a copy describes the
    // output. Without a file the record itself becomes the writer's, which is why the failure
    // paths call RestoreFacts only when w equals vi.
    if (hasFile && !inPlace) {
        w = (VirtualImage *)MemAlloc(sizeof(VirtualImage));
        if (!w) {
            MessageBoxF(FrameWindow, nullptr, PV_MB_OK | PV_MB_ICONSTOP, "%s %s", Msg(MSG_ERR_NOMEM),
                        Msg(MSG_LIB_NO_VI_STRUCT));
            return 1;
        }
        std::memcpy(w, vi, sizeof *w);
        // The copy is shallow and would otherwise share the reader's driver state. Cleared, it
        // gets a state of its own from FmtOpenWrite, and the source can still be read during the
        // save. The copy owns nothing else, so a plain MemFree ends it.
        w->vi_formatState = nullptr;
        w->vi_rowOps = nullptr;
    }
    bool adopt = false, swap = false;
    i32 type = (i32)o[SO_TYPE];
    if (saveAs) {
        std::snprintf(w->vi_path, sizeof w->vi_path, "%s", job->ej_path);
        FileNameOfPath(job->ej_path, w->vi_name);
        adopt = hasFile;
        w->vi_formatType = type;
        w->vi_bitsPerPixel = o[SO_BITS];
        // Flags that describe the old encoding are dropped and set again from the options, so a
        // compressed source exported without compression does not keep IMGF_COMPRESSED.
        u32 f = w->vi_typeFlags & ~(u32)(IMGF_MONOCHROME | IMGF_COMPRESSED | IMGF_LZW | IMGF_DITHER16);
        if (w->vi_bitsPerPixel <= 8) {
            f |= IMGF_GREY8;
            w->vi_bitsPerPixel = 8;
        } else
            f &= ~(u32)IMGF_GREY8;
        if (o[SO_COMPRESSION] & 1)
            f |= IMGF_COMPRESSED;
        // Compression is a pair of bits: 1 sets IMGF_COMPRESSED and 2 sets IMGF_LZW, so the value
        // 3 sets both. PlainSaveOptions packs them the same way.
        if (o[SO_COMPRESSION] & 2)
            f |= IMGF_LZW;
        if (o[SO_DITHER] && w->vi_bitsPerPixel == 16)
            f |= IMGF_DITHER16;
        w->vi_typeFlags = f;
    } else if (!inPlace) {
        char *dot = std::strrchr(w->vi_path, '.');
        char *slash = std::strrchr(w->vi_path, '\\');
        // Only a dot after the last backslash starts an extension: "C:\a.b\pic.tga" becomes
        // "C:\a.b\pic.BAK", and "C:\a.b\pic" becomes "C:\a.b\pic.BAK" without losing part of the
        // folder name.
        if (dot && (!slash || dot > slash))
            *dot = 0;
        size_t n = std::strlen(w->vi_path);
        std::snprintf(w->vi_path + n, sizeof w->vi_path - n, ".BAK");
        swap = true;
    }

    int result = 1;
    char kind[64];
    if (!inPlace) {
        if (PreAllocate) {
            StatusPrintf(view, Msg(MSG_PREALLOCATING), w->vi_name);
            ProgressStep(view, 100);
        }
        // The driver writes beside the target and puts the file in place
        // only when it is complete: a failure here leaves the target alone.
        int e = FmtOpenWrite(w->vi_formatType, w->vi_path, w, vi->vi_bytesPerPixel);
        if (PreAllocate) {
            ProgressStep(view, 0);
            StatusPrintf(view, "%s", "");
        }
        if (e) {
            ReportError(e, w->vi_path);
            if (w == vi)
                RestoreFacts(vi, &before);
            // A record that had no file must not keep the name of one that was never written.
            if (!hasFile)
                vi->vi_path[0] = 0;
            if (w != vi)
                MemFree(w);
            return 1;
        }
    }
    if ((w->vi_typeFlags & IMGF_SEQUENTIAL) || w->vi_bitsPerPixel < 32
        || ((w->vi_typeFlags & IMGF_CMYK) && w->vi_bitsPerPixel < 40)) {
        // Set on both records: the copy was taken before this point, and the row loop reads from
        // the window's record while it writes through the copy.
        vi->vi_typeFlags |= IMGF_PARTIAL;
        vi->vi_typeFlags &= ~(u32)IMGF_WRITE_BACK;
        if (w != vi) {
            w->vi_typeFlags |= IMGF_PARTIAL;
            w->vi_typeFlags &= ~(u32)IMGF_WRITE_BACK;
        }
    }
    u32 wflags = inPlace ? (u32)FMT_WRITE_INPLACE : 0u;
    // Stops the row loop from borrowing and lending row blocks when the output holds less than the
    // source did, as with a 32-bit image saved at 24 bits, or when it becomes sequential. The kept
    // facts supply the source's values.
    if (hasFile && !(before.rf_flags & IMGF_SEQUENTIAL) && !inPlace
        && ((w->vi_typeFlags & IMGF_SEQUENTIAL) || w->vi_bitsPerPixel < before.rf_bits))
        wflags |= FMT_WRITE_NOLEND;
    ImageTypeTextOf(w->vi_width, w->vi_height, w->vi_bitsPerPixel, w->vi_typeFlags, kind, sizeof kind);
    StatusPrintf(view, Msg(MSG_SAVING), w->vi_name, kind);
    int e = ImageWriteDirtyRows(view, w, wflags);
    if (!inPlace) {
        // Runs after a failed write too, because the driver's state has to be released. Its code
        // is reported only if the row loop had no error, so the user sees the first failure alone.
        int c = FmtCloseWrite(w->vi_formatType, w);
        if (c && !e)
            e = ReportError(c, w->vi_path);
    }
    if (!e) {
        result = 0;
        // The record may still hold its old file open for reading. It is closed before the swap,
        // as Windows refuses to rename a file whose open handle does not share deletion.
        if (!inPlace && w != vi && vi->vi_formatState) {
            int fi = FormatIndexByType(vi->vi_formatType);
            if (fi >= 0 && (ImageFormatTable[fi].fe_flags & FMTF_NATIVE))
                FmtCloseRead(vi->vi_formatType, vi);
        }
        if (swap) {
            char second[PV_MAX_PATH];
            // FileSwap can overwrite its second argument on failure, so it gets a copy; the path
            // in w is still needed for the report and for the delete below.
            std::snprintf(second, sizeof second, "%s", w->vi_path);
            if (FileSwap(vi->vi_path, second) != 0) {
                ReportError(PV_ERR_SYSTEM, w->vi_path);
                // Before the swap the .BAK file holds the new image and the original name the old
                // one; afterwards it is the reverse. With backup mode 1 the old content is not
                // wanted, so the .BAK file is deleted.
                result = 1;
            } else if (s && s->sb_backupMode == 1)
                DeleteFileA(w->vi_path);
        }
        if (adopt) {
            vi->vi_formatType = w->vi_formatType;
            std::memcpy(vi->vi_path, w->vi_path, sizeof vi->vi_path);
            std::memcpy(vi->vi_name, w->vi_name, sizeof vi->vi_name);
        }
        if (!inPlace && result == 0) {
            // The record takes the new file's description.
            ZoomRatio aspect = vi->vi_pixelAspect;
            u32 rx = vi->vi_xResolution, ry = vi->vi_yResolution, bpp = vi->vi_bytesPerPixel;
            u32 writtenFlags = w->vi_typeFlags;
            // Cleared so that flags of the former format cannot remain beside those the driver
            // sets for the new file. If the open fails, the flags used for writing are restored
            // instead.
            vi->vi_typeFlags = 0;
            int r = FmtOpenRead(vi->vi_formatType, vi->vi_path, vi, 4, 0);
            if (r) {
                ReportError(r, vi->vi_path);
                if (!hasFile)
                    vi->vi_path[0] = 0;
                vi->vi_typeFlags = writtenFlags;
                result = 1;
            } else {
                FmtCloseRead(vi->vi_formatType, vi);
                if (vi->vi_bitsPerPixel < 32 || ((writtenFlags & IMGF_CMYK) && w->vi_bitsPerPixel < 40))
                    vi->vi_typeFlags |= IMGF_PARTIAL;
                vi->vi_typeFlags &= ~(u32)IMGF_WRITE_BACK;
                if (vi->vi_typeFlags & IMGF_SEQUENTIAL) {
                    MemFree(vi->vi_formatState);
                    vi->vi_formatState = nullptr;
                    vi->vi_rowOps = nullptr;
                }
                HWND frame = view ? GetParent(view) : nullptr;
                if (frame)
                    SetWindowTextA(frame, BuildImageCaption(view));
            }
            vi->vi_pixelAspect = aspect;
            vi->vi_xResolution = rx;
            vi->vi_yResolution = ry;
            vi->vi_bytesPerPixel = bpp;
        }
        if (result == 0)
            vi->vi_viewFlags |= VIVIEW_HASFILE;
    } else {
        // Nothing of an incomplete file is left; the target is as it was.
        if (w == vi)
            RestoreFacts(vi, &before);
        if (!hasFile)
            vi->vi_path[0] = 0;
    }
    StatusPrintf(view, "%s", "");
    if (w != vi)
        MemFree(w);
    return result;
}

// }==== the native write
// {==== export

int ExportImageDialog(VirtualImage *vi, SaveOptions *options, char *path)
{
    // Stays -1 unless the dialog picks a format, so an OK without a usable format ends like a
    // cancel.
    int index = -1;
    if (ImageFileDialog(FrameWindow, path, vi, ImageDialogDir, 1, Msg(MSG_DLG_EXPORT_TITLE), &ExportFilterIndex,
                        &index, FMT_MASK_DIALOG) != 1 || index < 0)
        return -1;
    u32 *w = options->so_words;
    // The lock covers only the copying out of the shared format table. It is released before the
    // options dialog, which would otherwise hold up other threads for as long as it is open.
    SettingsLockEnter();
    FormatSaveOptionsGet(index, options);
    w[SO_FLAGS] = ImageFormatTable[index].fe_flags;
    u32 tableBits = ImageFormatTable[index].fe_bitsPerPixel;
    bool kept = FormatSaveOptionsKept(index);
    SettingsLockLeave();
    // The format's own options: as the user last accepted them, else
    // adapted to the image (never to what an export in another format wrote).
    SaveOptionsForImage(options, tableBits, kept, vi);
    i32 type = (i32)w[SO_TYPE];
    // Plug-in types, numbered from FMT_TYPE_PLUGIN up, skip the options dialog, and their options
    // are not stored back. For the others the options are stored only after OK, so a cancel leaves
    // the remembered ones unchanged.
    if (type < FMT_TYPE_PLUGIN) {
        if (ImageSaveOptionsDialog(FrameWindow, options) != 1)
            return -1;
        SettingsLockEnter();
        FormatSaveOptionsPut(index, options);
        SettingsLockLeave();
    }
    return type;
}

// The options of a plain save: the image's own format entry, adapted.
static int PlainSaveOptions(VirtualImage *vi, SaveOptions *options)
{
    int index = FormatIndexByType(vi->vi_formatType);
    if (index < 0)
        return 2;
    u32 *w = options->so_words;
    SettingsLockEnter();
    FormatSaveOptionsGet(index, options);
    w[SO_FLAGS] = ImageFormatTable[index].fe_flags;
    SettingsLockLeave();
    u32 f = vi->vi_typeFlags;
    w[SO_BITS] = vi->vi_bitsPerPixel < 8 ? 8 : vi->vi_bitsPerPixel;
    // Grey is tested first and wins over CMYK; everything else is colour, 1. An 8-bit image that
    // is neither grey nor CMYK thus gets bits 8 and photometric 1, the pair that sends it to the
    // library.
    w[SO_PHOTOMETRIC] = (f & (IMGF_GREY8 | IMGF_MONOCHROME)) ? 0 : (f & IMGF_CMYK) ? 2 : 1;
    w[SO_COMPRESSION] = ((f & IMGF_COMPRESSED) ? 1u : 0u) + ((f & IMGF_LZW) ? 2u : 0u);
    w[SO_DITHER] = (f & IMGF_DITHER16) ? 1 : 0;
    i32 own = (i32)w[SO_TYPE];
    if (own < FMT_TYPE_PLUGIN && ((f & IMGF_COLORMAPPED) || own == FMT_TYPE_JPEG) && !QuietQueue()) {
        // A colour-mapped image borrows the GIF type for the dialog only. The real type is put
        // back before the answer is looked at, so a cancel does not leave GIF in the settings.
        if (f & IMGF_COLORMAPPED)
            w[SO_TYPE] = FMT_TYPE_GIF;
        int r = ImageSaveOptionsDialog(FrameWindow, options);
        w[SO_TYPE] = (u32)own;
        if (r != 1)
            return 2;
    }
    return 0;
}

int ExportImageCommand(HWND view, int commandId)
{
    VirtualImage *vi = view ? VIRecordFromWindow(view) : nullptr;
    if (!vi)
        return 2;
    SettingsBlock *s = ThreadSettings();
    if (!s)
        return 2;
    // A reason turns a plain save into an export, so the user is asked for a name. The reason is
    // kept because a quiet queue cannot ask and shows it as the message if its file name is blank.
    int why = SaveNeedsSaveAs(vi);
    if (why)
        commandId = CMD_EXPORT;
    else
        why = MSG_NUM_BLANK;
    bool quiet = QuietQueue();
    if (commandId != CMD_EXPORT) {
        if (PlainSaveOptions(vi, &s->sb_saveOptions))
            return 2;
    } else if (!quiet) {
        if (ExportImageDialog(vi, &s->sb_saveOptions, s->sb_imageFile) < 0)
            return 2;
    }
    u32 *w = s->sb_saveOptions.so_words;
    if (quiet) {
        // With no dialog to fill them in, the type comes from the file name when the queue left it
        // at -1, and the flags come from the table, since UsesLibrary decides by them.
        if ((i32)w[SO_TYPE] == -1)
            w[SO_TYPE] = (u32)FormatTypeOfName(s->sb_imageFile);
        int index = FormatIndexByType((i32)w[SO_TYPE]);
        if (index >= 0)
            w[SO_FLAGS] = ImageFormatTable[index].fe_flags;
        if (commandId == CMD_EXPORT && !s->sb_imageFile[0]) {
            MessageId m = why == MSG_NUM_SAVE_AS ? MSG_MUST_SAVE_AS : why == MSG_NUM_CANNOT ? MSG_TYPE_CANNOT_SAVE
                                                                                             : MSG_NAME_BLANK;
            MessageBoxF(nullptr, vi->vi_path, PV_MB_OK | PV_MB_ICONEXCLAMATION, "%s", Msg(m));
            return 2;
        }
    }
    ExportJob *job = (ExportJob *)MemCalloc(1, sizeof(ExportJob));
    TaskDesc *t = job ? TaskDescNew() : nullptr;
    if (!t) {
        MemFree(job);
        ReportError(PV_ERR_NOMEM, nullptr);
        return 2;
    }
    // The job gets its own copy of path and options, so the worker does not depend on the settings
    // block, which later commands change.
    std::snprintf(job->ej_path, sizeof job->ej_path, "%s", s->sb_imageFile);
    job->ej_options = s->sb_saveOptions;
    t->tk_worker = SaveImageWorker;
    t->tk_view = view;
    t->tk_image = vi;
    t->tk_command = (u32)commandId;
    t->tk_owned = job;

    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    ObjDeselectAll(view);
    int keep = 0;
    const int rendered = ObjExportRenderBegin(view, &keep);
    if (rendered) {
        DebugTrace("pre save");
        // Called directly on this thread, so the rendered pixels stay in place until the write
        // ends. The outcome goes into tk_result only: the command returns 1 for "ran" even when
        // the save failed.
        t->tk_result = SaveImageWorker(t);
        DebugTrace("post save");
        ObjExportRenderEnd(view, keep, rendered);
        DebugTrace("post save update");
    } else {
        DebugTrace("Final Render Failed");
        // The end call is made after a failed render as well, with the values the begin call gave,
        // so that whatever was begun is wound up.
        ObjExportRenderEnd(view, keep, rendered);
    }
    SetCursor(old);
    // Frees the job too, as the descriptor owns it through tk_owned.
    TaskDescFree(t);
    return 1;
}

// Returns 2 without an image, 1 when the objects could not be rendered, and otherwise the code of
// the copy.
int ExportToClipboard(HWND view)
{
    VirtualImage *vi = view ? VIRecordFromWindow(view) : nullptr;
    if (!vi)
        return 2;
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    ObjDeselectAll(view);
    int result, keep = 0;
    const int rendered = ObjExportRenderBegin(view, &keep);
    if (rendered) {
        DebugTrace("pre clipboard");
        // The corners are inclusive, hence the minus one: an image 640 wide is copied from column
        // 0 to column 639.
        result = ClipCopyRows(view, nullptr, 0, 0, (i32)vi->vi_width - 1, (i32)vi->vi_height - 1, CMD_CLIP_COPY, 0);
        DebugTrace("post clipboard");
        ObjExportRenderEnd(view, keep, rendered);
        DebugTrace("post save update");
    } else {
        DebugTrace("Final Render Failed");
        ObjExportRenderEnd(view, keep, rendered);
        result = 1;
    }
    SetCursor(old);
    return result;
}

// }==== export
// {==== Open Image File (hollow)

static i32 OpenImageTaskStub(TaskDesc *)
{
    return 0;
}

// Frees the descriptor together with the path it owns; OpenImageCommand does not touch either once
// the thread has been started.
static void OpenImageTaskDone(TaskDesc *t)
{
    SignalAlert();
    TaskDescFree(t);
}

// Settles file, type and page, stores them in the settings block and starts a task thread with a
// copy. Returns 1 when it gets as far as starting the task, and 2 when it is cancelled, refused or
// short of memory.
int OpenImageCommand(HWND view, int commandId)
{
    SettingsBlock *s = ThreadSettings();
    if (!s)
        return 2;
    bool quiet = QuietQueue();
    int type;
    if (quiet || commandId == CMD_OPEN_DROPPED) {
        type = (i32)s->sb_fileType;
        // A dropped file is always typed by its name, because sb_fileType may still hold the type
        // of an earlier open. A queue's type is used unless it is -1.
        if (type == -1 || commandId == CMD_OPEN_DROPPED)
            type = FormatTypeOfName(s->sb_imageFile);
    } else {
        int index = -1;
        if (ImageFileDialog(FrameWindow, s->sb_imageFile, nullptr, ImageDialogDir, 0, Msg(MSG_DLG_OPEN_TITLE),
                            &OpenFilterIndex, &index, FMT_MASK_DIALOG) != 1)
            return 2;
        type = index >= 0 ? ImageFormatTable[index].fe_type : -1;
    }
    if (type < 0 || FormatIndexByType(type) < 0) {
        MessageBoxF(nullptr, nullptr, PV_MB_OK | PV_MB_ICONEXCLAMATION, "%s", Msg(MSG_ERR_BADTYPE));
        return 2;
    }
    s->sb_fileType = (u32)type;
    int mode = ImageFileUsesLibrary(s->sb_imageFile, type, 0);
    int page = (int)s->sb_imageNumber;
    if (type != TYPE_PHOTOCD) {
        // A quiet queue passes 0 and ignores a negative answer, keeping the page it has. Otherwise
        // a negative answer cancels the open, and any page above 0 forces mode 1.
        int r = AskImagePage(s->sb_imageFile, &page, quiet ? 0 : 1);
        if (!quiet && r < 0)
            return 2;
        if (page > 0)
            mode = 1;
    } else if (quiet)
        AskImagePage(s->sb_imageFile, &page, 0);
    else if (PhotoCDOptionsDialog(FrameWindow, &page) != 1)
        return 2;
    s->sb_imageNumber = (u32)page;
    TaskDesc *t = TaskDescNew();
    // Allocated only if the descriptor exists, so the single test of path covers both failures.
    char *path = t ? (char *)MemAlloc(PV_MAX_PATH) : nullptr;
    if (!path) {
        if (t)
            TaskDescFree(t);
        ReportError(PV_ERR_NOMEM, nullptr);
        return 2;
    }
    std::snprintf(path, PV_MAX_PATH, "%s", s->sb_imageFile);
    t->tk_worker = OpenImageTaskStub;
    t->tk_view = view;
    t->tk_command = (u32)commandId;
    t->tk_owned = path;
    t->tk_params[0] = (uintptr_t)type;
    t->tk_params[1] = (uintptr_t)mode;
    t->tk_params[2] = (uintptr_t)page;
    t->tk_completion = OpenImageTaskDone;
    DWORD id = 0;
    TaskCreateThread(nullptr, 0, 0, TaskThreadMain, t, 0, &id);
    return 1;
}

// }==== Open Image File
