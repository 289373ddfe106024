// fmtfile.cpp - what the TGA and TIFF drivers share: opening, reopening
// and closing image files, writing a new file beside the old one, file
// facts, the file probe and the disk-space check.
#include "imagefiles/fmtfile.h"
#include "imagefiles/codecstatus.h"
#include "imagefiles/fmtos.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/fmttable.h"
#include "imagefiles/imgfilelib.h"
#include "imagefiles/rowlayout.h"
#include "imagefiles/tgafile.h"
#include "imagefiles/tiffile.h"
#include "imagefiles/tiffstate.h"
#include "imagestore/vimage.h"
#include "platform/findfile.h"
#include "queue/queuetargets.h"
#include "shell/errors.h"
#include "shell/mem.h"
#include "shell/report.h"
#include <atomic>
#include <cstdio>
#include <cstring>

// {==== start-up and thread end

void ImageFormatsInit(void)
{
    // Each call fills the TGA or TIFF row of ImageFormatProcs; until then the default slots refuse
    // to open files of these types.
    TgaInstallDriver();
    TifInstallDriver();
}

void ImageFilesThreadEnd(void)
{
    TiffReleaseThreadState();
}

// }==== start-up and thread end
// {==== shared by the drivers

FmtStateHeader *FmtStateOf(const VirtualImage *vi)
{
    FmtStateHeader *h = vi ? (FmtStateHeader *)vi->vi_formatState : nullptr;
    // vi_formatState is untyped, so the magic in its first word decides whether it may be read as
    // a header; a state of another kind counts as none.
    return h && h->fs_magic == FMT_STATE_MAGIC ? h : nullptr;
}

FmtStateHeader *FmtReaderOf(const VirtualImage *vi)
{
    FmtStateHeader *h = FmtStateOf(vi);
    // A record being saved has the writer's header on top, linked to the reader it replaced. The
    // walk skips writers until it meets a reader; a null link or one without the magic ends it
    // with null.
    while (h && h->fs_writing)
        h = h->fs_prevState && ((FmtStateHeader *)h->fs_prevState)->fs_magic == FMT_STATE_MAGIC
            ? (FmtStateHeader *)h->fs_prevState : nullptr;
    return h;
}

FmtStateHeader *FmtStateOfFormat(const VirtualImage *vi, int format)
{
    FmtStateHeader *h = FmtStateOf(vi);
    return h && h->fs_format == format ? h : nullptr;
}

int FmtTakeState(VirtualImage *vi, int format)
{
    FmtStateHeader *h = FmtStateOf(vi);
    // A reader of the wanted format stays open and attached, and the answer is still 1, so the
    // caller must expect to find a state there.
    if (!h || h->fs_format == format)
        return h && h->fs_writing ? 0 : 1;
    if (h->fs_writing)
        return 0;
    // The close hook gets only vi, so it runs while the state is still attached. Both pointers are
    // cleared after the free, or later row calls would reach the old format's hooks with freed
    // memory.
    if (vi->vi_rowOps && vi->vi_rowOps->vr_close)
        vi->vi_rowOps->vr_close(vi);
    MemFree(h);
    vi->vi_formatState = nullptr;
    vi->vi_rowOps = nullptr;
    return 1;
}

u32 FmtNextGeneration(void)
{
    static std::atomic<u32> counter{ 0 };
    // The first number given out is 1, so the 0 of a fresh state from FmtNewState stands for a
    // file not yet opened.
    return ++counter;
}

FmtStateHeader *FmtNewState(size_t size, int format)
{
    FmtStateHeader *h = (FmtStateHeader *)MemCalloc(1, size);
    if (!h)
        return nullptr;
    h->fs_magic = FMT_STATE_MAGIC;
    h->fs_format = format;
    // Set explicitly because the close and reopen paths compare fs_file with PV_INVALID_FILE; the
    // zeroed rest already means a reader with empty paths.
    h->fs_file = PV_INVALID_FILE;
    return h;
}

int FmtOpenReaderFile(VirtualImage *vi, FmtStateHeader *h, const char *path, u32 openFlags)
{
    // The state is attached before the open, so after a failure the image still holds h, with no
    // row hooks.
    vi->vi_formatState = h;
    vi->vi_rowOps = nullptr;
    PvFile file;
    int e = FmtOpenExisting(path, openFlags, &vi->vi_typeFlags, &file);
    if (e)
        return e;
    h->fs_file = file;
    h->fs_generation = FmtNextGeneration();
    ImgIoFromFile(&h->fs_io, file);
    vi->vi_file = file;
    return PV_OK;
}

int FmtOpenExisting(const char *path, u32 openFlags, u32 *typeFlags, PvFile *file)
{
    *file = PV_INVALID_FILE;
    if (!(openFlags & FMT_OPEN_READ_ONLY))
        *file = FileOpen(path, FOPEN_READWRITE, 0);
    // Reached both when reading only was asked for and when the read-write open failed, so either
    // way the image is marked as one that cannot be rewritten in place.
    if (*file == PV_INVALID_FILE) {
        *file = FileOpen(path, FOPEN_READ, FSHARE_READ);
        if (*file == PV_INVALID_FILE) {
            // Asked while the failed open's error is still the current one. The answer is dropped;
            // on Windows the call matters because it sets errno.
            FmtOsTooManyFiles();
            return SaveLastError(PV_ERR_SYSTEM);
        }
        *typeFlags |= IMGF_READ_ONLY | IMGF_NO_REWRITE;
    }
    return PV_OK;
}

int FmtReopenFile(VirtualImage *vi)
{
    // Going through FmtReaderOf reopens the file the rows come from, even while a writer's state
    // is on top of the record.
    FmtStateHeader *h = FmtReaderOf(vi);
    if (!h)
        return PV_ERR_NOFILEINFO;
    // A file still open keeps its generation, so layouts cached for it stay valid.
    if (h->fs_file != PV_INVALID_FILE)
        return PV_OK;
    // Unlike FmtOpenExisting this does not fall back to reading only: an image without the mark
    // gets an error when the file can no longer be opened for writing.
    PvFile f = (vi->vi_typeFlags & IMGF_READ_ONLY) ? FileOpen(vi->vi_path, FOPEN_READ, FSHARE_READ)
                                                   : FileOpen(vi->vi_path, FOPEN_READWRITE, 0);
    if (f == PV_INVALID_FILE) {
        FmtOsTooManyFiles();
        return SaveLastError(PV_ERR_SYSTEM);
    }
    h->fs_file = f;
    ImgIoFromFile(&h->fs_io, f);
    // The file may have changed while it was closed: layouts cached per
    // thread are read again.
    h->fs_generation = FmtNextGeneration();
    vi->vi_file = f;
    return PV_OK;
}

void FmtCloseFile(VirtualImage *vi)
{
    // The state itself stays attached, which is what lets FmtReopenFile open the file again. A
    // second call finds the handle already invalid and closes nothing.
    FmtStateHeader *h = FmtReaderOf(vi);
    if (h && h->fs_file != PV_INVALID_FILE) {
        FileClose(h->fs_file);
        h->fs_file = PV_INVALID_FILE;
    }
    if (vi)
        vi->vi_file = PV_INVALID_FILE;
}

// A name for a new file in the folder of path that does not exist yet.
static bool TempNameBeside(const char *path, char *out, size_t size)
{
    static std::atomic<u32> serial{ 0 };
    // Becomes the length of the path up to and including its last separator: 7 for C:\img\a.tga, 0
    // for a bare name.
    size_t folder = 0;
    for (size_t i = 0; path[i]; i++)
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':')
            folder = i + 1;
    for (int tries = 0; tries < 100; tries++) {
        // The multiplier is odd, so the low 20 bits used in the name do not repeat within 2^20
        // successive serials, and each retry tests a different name. The address of out varies the
        // names further.
        u32 n = (++serial * 2654435761u) ^ (u32)(uintptr_t)out;
        int len = std::snprintf(out, size, "%.*s~PV%05X.TMP", (int)folder, path, n & 0xFFFFF);
        // A truncated name would denote some other file, so it is refused instead of tried.
        if (len < 0 || (size_t)len >= size)
            return false;
        if (!FindFileExists(out))
            return true;
    }
    return false;
}

int FmtTargetWritable(const char *path)
{
    return FileMayReplace(path) ? PV_OK : SaveLastError(PV_ERR_SYSTEM);
}

int FmtCreateBeside(FmtStateHeader *h, const char *path, u32 sharing)
{
    h->fs_file = PV_INVALID_FILE;
    h->fs_tempPath[0] = 0;
    // The >= leaves room for the terminating zero, which the strcpy below relies on.
    if (!path || std::strlen(path) >= sizeof h->fs_finalPath
        || !TempNameBeside(path, h->fs_tempPath, sizeof h->fs_tempPath))
        return PV_ERR_SYSTEM;
    std::strcpy(h->fs_finalPath, path);
    // A read-only target is refused before anything is written beside it
    // (the replace at the end would refuse it too).
    if (int e = FmtTargetWritable(path)) {
        // An empty temp path tells FmtFinishWrite that there is nothing to replace or delete.
        h->fs_tempPath[0] = 0;
        return e;
    }
    h->fs_file = FileOpen(h->fs_tempPath, FOPEN_READWRITE | FOPEN_CREATE, sharing);
    if (h->fs_file == PV_INVALID_FILE) {
        h->fs_tempPath[0] = 0;
        return SaveLastError(PV_ERR_SYSTEM);
    }
    ImgIoFromFile(&h->fs_io, h->fs_file);
    // Set only once the file is open; from here FmtReaderOf skips this header and the read helpers
    // refuse it.
    h->fs_writing = 1;
    return PV_OK;
}

int FmtFinishWrite(FmtStateHeader *h, bool complete)
{
    // Closed before the replace or delete, since Windows refuses to move or delete a file held
    // open without sharing.
    if (h->fs_file != PV_INVALID_FILE) {
        FileClose(h->fs_file);
        h->fs_file = PV_INVALID_FILE;
    }
    if (!h->fs_tempPath[0])
        return complete ? PV_OK : PV_ERR_SYSTEM;
    int e = PV_OK;
    // The system error is saved at once, before deleting the temporary file can overwrite it. A
    // cancelled write leaves e at PV_OK.
    if (complete && !FileReplace(h->fs_tempPath, h->fs_finalPath))
        e = SaveLastError(PV_ERR_SYSTEM);
    if (!complete || e)
        FileDelete(h->fs_tempPath);
    h->fs_tempPath[0] = 0;
    // The marks go only after the replace succeeded, so a failed save leaves the image modified.
    // fs_source is dropped either way.
    if (complete && !e && h->fs_source)
        VIClearModified(h->fs_source);
    h->fs_source = nullptr;
    return e;
}

bool FmtProbeFile(const char *path, int (*probe)(ImgIo *io, ImageFileInfo *info), ImageFileInfo *info)
{
    PvFile f = path ? FileOpen(path, FOPEN_READ, FSHARE_READ) : PV_INVALID_FILE;
    if (f == PV_INVALID_FILE)
        return false;
    // Lives on this stack and reads a handle closed right after the probe, so the probe must not
    // keep a pointer to it.
    ImgIo io;
    ImgIoFromFile(&io, f);
    int st = probe(&io, info);
    FileClose(f);
    return st == CODEC_OK;
}

bool FmtPairConverts(int from, int to)
{
    // Equal layouts need no conversion, so this holds even for values the switch does not name.
    if (from == to)
        return true;
    switch (from) {
    case ROW_LAYOUT_BITS: return to >= 1 && to <= 4;
    case ROW_LAYOUT_GREY: case ROW_LAYOUT_15BIT: case ROW_LAYOUT_24BIT:
        return to >= 1 && to <= 4;
    case ROW_LAYOUT_32BIT: return to >= 1 && to <= 5;
    case ROW_LAYOUT_40BIT: return to == 4;
    }
    return false;
}

// }==== shared by the drivers
// {==== file facts and the probe

void FmtFileFacts(const char *path, ImageFileInfo *info)
{
    static thread_local char dateText[64];
    u64 size = 0;
    FmtFileTime t;
    int readOnly = 0;
    // Emptied first, so a file that cannot be looked at yields an empty date and size 0 instead of
    // the previous file's date.
    dateText[0] = 0;
    if (FmtOsFileFacts(path, &size, &t, &readOnly)) {
        std::snprintf(dateText, sizeof dateText, "%d/%d/%d (%d:%d:%d)", t.ft_month, t.ft_day,
                      t.ft_year, t.ft_hour, t.ft_minute, t.ft_second);
        if (readOnly)
            info->fi_typeFlags |= IMGF_READ_ONLY | IMGF_NO_REWRITE;
    }
    // Clamped, not cut: a file of 5368709120 bytes is given as 4294967295, where a plain cast
    // would give 1073741824.
    info->fi_fileSize = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)size;
    info->fi_dateText = dateText;
}

int ImageFileProbe(const char *path, int type, ImageFileInfo *info)
{
    int r = -1;
    if (path && info) {
        // A negative type means the format is chosen by the file's extension.
        int index = type >= 0 ? FormatIndexByType(type) : FormatIndexByExt(FileExtensionOf(path));
        if (index >= 0 && (u32)index < ImageFormatCount) {
            const ImageFormatEntry &e = ImageFormatTable[index];
            info->fi_type = e.fe_type;
            // Must come before the plain TIFF branch: only a caller that set fi_page to 1 or more,
            // on a file of at least two pages, is sent to AccuReadFileInfo. Other TIFF files go to
            // the TIFF driver.
            if (e.fe_type == FMT_TYPE_TIFF && info->fi_page >= 1 && AccuPageCount(path) >= 2)
                r = AccuReadFileInfo(path, info);
            else if (e.fe_type == FMT_TYPE_TGA)
                r = TgaGetFileInfo(path, info);
            else if (e.fe_type == FMT_TYPE_TIFF)
                r = TifGetFileInfo(path, info);
            else if (!(e.fe_flags & FMTF_PLUGIN))
                r = AccuReadFileInfo(path, info);
        }
    }
    if (path && info && FmtRemovableSeam(path))
        info->fi_typeFlags |= IMGF_REMOVABLE;
    return r;
}

// }==== file facts and the probe
// {==== disk space

int EnsureDiskSpace(const char *path, PvFile file, u64 bytes)
{
    // Also keeps the seek below from landing one byte before the current position.
    if (bytes == 0)
        return PV_OK;
    if (!PreAllocate) {
        u64 cluster = 0, freeClusters = 0;
        // A volume that cannot tell its free space is not refused: the
        // writes themselves fail cleanly when the disk is full.
        if (!path || !FmtVolumeSpaceSeam(path, &cluster, &freeClusters) || cluster == 0)
            return PV_OK;
        // Rounds up without the overflow that adding cluster - 1 could cause: 10000 bytes in
        // clusters of 4096 need 2 + 1 = 3.
        u64 need = bytes / cluster + (bytes % cluster ? 1 : 0);
        return freeClusters < need ? PV_ERR_DISKFULL : PV_OK;
    }
    i64 p = FileTell(file);
    // Writing only the last byte makes the file grow over the whole range: from position 100, 50
    // bytes put the zero at 149.
    if (p < 0 || FileSeek(file, p + (i64)bytes - 1, FSEEK_SET) < 0)
        return SaveLastError(PV_ERR_SYSTEM);
    u8 zero = 0;
    bool ok = FileWrite(file, &zero, 1) == 1;
    if (!ok)
        SaveLastError(PV_ERR_SYSTEM);
    // Goes back to p and cuts the file there, so the caller writes on from where it was. Anything
    // the file held beyond p is lost.
    if (FileSeek(file, p, FSEEK_SET) != p || !FileSetEnd(file)) {
        // After a failed write the error already saved is the one to report, so it is not
        // overwritten.
        if (ok)
            SaveLastError(PV_ERR_SYSTEM);
        return PV_ERR_SYSTEM;
    }
    return ok ? PV_OK : PV_ERR_SYSTEM;
}

// }==== disk space

// {==== row helpers the drivers share ====

bool FmtSpanOk(const VirtualImage *vi, u32 x0, u32 x1, u32 y)
{
    // x1 is inclusive, so a valid span has at least one column, and an image of width 0 has none.
    return x0 <= x1 && x1 < vi->vi_width && y < vi->vi_height;
}

u32 FmtStoredRowOf(const FmtStateHeader *h, const VirtualImage *vi, u32 y)
{
    // With 10 rows, image row 0 is stored row 9. y must be below the height, or the unsigned
    // subtraction wraps.
    return (h->fs_fileFlags & IMGF_TOP_DOWN) ? vi->vi_height - 1 - y : y;
}

u32 FmtStoreBpp(const VirtualImage *vi)
{
    return vi->vi_rowStore.rs_bytesPerPixel ? vi->vi_rowStore.rs_bytesPerPixel : vi->vi_bytesPerPixel;
}

void FmtFinishSpan(const VirtualImage *vi, const FmtStateHeader *h, u8 *row, u32 delivered,
                   u8 *buffer, u32 x0, u32 x1)
{
    u32 bpp = FmtStoreBpp(vi), w = vi->vi_width;
    // The whole row is converted, not just the span, because mirroring moves pixels across the
    // full width. Mirroring comes second and so uses the store's pixel size.
    if (bpp != delivered)
        ConvertRowDepth(row, (i32)w, (int)delivered, (int)bpp);
    if (h->fs_fileFlags & IMGF_RIGHT_TO_LEFT)
        MirrorRow(row, row, (i32)w, (int)bpp);
    std::memcpy(buffer, row + (size_t)x0 * bpp, (size_t)(x1 - x0 + 1) * bpp);
}

void FmtSpanForFile(const VirtualImage *vi, const FmtStateHeader *h, const u8 *buffer, u8 *tmp,
                    u32 delivered, u32 *x0, u32 *x1)
{
    u32 bpp = FmtStoreBpp(vi), count = *x1 - *x0 + 1;
    // tmp needs room for the span in the wider of the two layouts, as the conversion works in
    // place.
    std::memcpy(tmp, buffer, (size_t)count * bpp);
    if (bpp != delivered)
        ConvertRowDepth(tmp, (i32)count, (int)bpp, (int)delivered);
    if (h->fs_fileFlags & IMGF_RIGHT_TO_LEFT) {
        MirrorRow(tmp, tmp, (i32)count, (int)delivered);
        // In a row 100 wide, columns 10..19 become 80..89. The new start is computed first because
        // it needs the old *x1.
        u32 w = vi->vi_width, f0 = w - 1 - *x1;
        *x1 = w - 1 - *x0;
        *x0 = f0;
    }
}

int FmtReadSpan(VirtualImage *vi, FmtStateHeader *h, FmtDeliverRow deliver, u32 delivered,
                bool toStore, u8 *buffer, u32 x0, u32 x1, u32 y)
{
    if (!h || h->fs_writing)
        return PV_ERR_NOFILEINFO;
    if (!FmtSpanOk(vi, x0, x1, y))
        return PV_ERR_BADTYPE;
    u8 *row;
    int e = deliver(vi, h, FmtStoredRowOf(h, vi, y), &row);
    if (e)
        return e;
    // This may convert and mirror the driver's own row in place, so afterwards it need not hold
    // the delivered pixels. The other branch does not mirror: there x0 and x1 count columns as the
    // file stores them.
    if (toStore)
        FmtFinishSpan(vi, h, row, delivered, buffer, x0, x1);
    else
        std::memcpy(buffer, row + (size_t)x0 * delivered, (size_t)(x1 - x0 + 1) * delivered);
    return PV_OK;
}

int FmtReadRowAt(VirtualImage *vi, FmtStateHeader *h, FmtDeliverRow deliver, u32 *next, u8 **row)
{
    if (!h || h->fs_writing)
        return PV_ERR_NOFILEINFO;
    if (*next >= vi->vi_height)
        return PV_ERR_EOF;
    // Counts rows in file order, without FmtStoredRowOf. It advances before the read, so a row
    // that fails is passed over by the next call.
    u32 stored = (*next)++;
    if (!row)
        return PV_OK;
    return deliver(vi, h, stored, row);
}
