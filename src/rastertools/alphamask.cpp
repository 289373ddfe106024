// alphamask.cpp - the portable steps of the alpha-mask commands: the
// filter and type checks, the mask record, the row loop of a mask save and
// the queue hooks.
#include "rastertools/alphamask.h"
#include "imagefiles/fmtfile.h"
#include "imagefiles/fmtos.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/fmttable.h"
#include "imagefiles/rowlayout.h"
#include "imagestore/vihooks.h"
#include "imagestore/vimage.h"
#include "imagestore/virow.h"
#include "queue/queuetargets.h"
#include "shell/errors.h"
#include "shell/mem.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/threaddata.h"
#include "queue/queuestate.h"
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

// Saves an image's alpha channel as an 8-bit grey file. AlphaMaskSaveRun builds a record for the
// mask from the source image, opens a writer on it, lets AlphaMaskWriteRows copy one byte per
// pixel row by row, then closes the writer and frees the record. That record carries size,
// orientation, type and path through these steps, so it must outlive the close. The name and type
// checks serve the commands before a save starts, and the queue hooks reset the settings those
// commands read.
const char AlphaMaskFilter[] =
    "Mask (*.MSK)\0*.msk\0Targa (*.TGA)\0*.tga\0Tiff (*.TIF)\0*.tif\0"
    "All Images\0*.msk;*.tga;*.tif\0All Files (*.*)\0*.*\0";

void (*AlphaMaskStatusSeam)(PvHandle window, const char *text);

int AlphaMaskFilterType(int filterIndex)
{
    // A .msk file holds Targa data under another extension, so both entries give one type.
    if (filterIndex == MASK_FILTER_MSK || filterIndex == MASK_FILTER_TGA)
        return FMT_TYPE_TGA;
    if (filterIndex == MASK_FILTER_TIF)
        return FMT_TYPE_TIFF;
    return FMT_TYPE_UNKNOWN;
}

void AlphaMaskSaveOptions(SaveOptions *o, int type, u32 compression)
{
    // Words not set below stay 0. AlphaMaskSaveRun itself reads back only word 1 (type) and word 4
    // (compression).
    std::memset(o, 0, sizeof *o);
    o->so_words[1] = (u32)type;
    o->so_words[2] = 8;
    o->so_words[3] = 0;
    o->so_words[4] = compression;
    o->so_words[6] = 0;
    o->so_words[9] = 8;
}

int AlphaMaskRefuseName(const char *path)
{
    const char *ext = FileExtensionOf(path);
    if (strcasecmp(ext, "BAK") != 0)
        return 0;
    char text[PV_MAX_PATH + 80];
    std::snprintf(text, sizeof text, Msg(MSG_MASK_BAD_EXTENSION), ext);
    // The finished text goes through "%s", so a percent sign in the file's extension is not taken
    // as a format.
    MessageBoxF(nullptr, nullptr, PV_MB_OK | PV_MB_ICONEXCLAMATION, "%s", text);
    return 1;
}

int AlphaMaskCheckType(const char *path, int type)
{
    // A known type wins over the extension: "a.tga" chosen under the Tiff entry stays TIFF. Only
    // an unknown type is looked up by name.
    if (type == FMT_TYPE_UNKNOWN) {
        type = FormatCheckOpByName(path, -1, FMT_MASK_ALPHA_MASK);
        if (type == FMT_TYPE_UNKNOWN)
            return FMT_TYPE_UNKNOWN;
    }
    // A type from the filter or the queue has had no check yet, so it is tested here as well.
    return FormatCheckOp(type, FMT_MASK_ALPHA_MASK) ? type : FMT_TYPE_UNKNOWN;
}

VirtualImage *AlphaMaskMakeRecord(const VirtualImage *src, const char *path, int type, u32 compression)
{
    VirtualImage *m = (VirtualImage *)MemCalloc(1, sizeof(VirtualImage));
    if (!m)
        return nullptr;
    m->vi_width = src->vi_width;
    m->vi_height = src->vi_height;
    m->vi_offsetX = src->vi_offsetX;
    m->vi_offsetY = src->vi_offsetY;
    m->vi_xResolution = src->vi_xResolution;
    m->vi_yResolution = src->vi_yResolution;
    m->vi_bytesPerPixel = src->vi_bytesPerPixel;
    // Only the two orientation bits come from the source. Its other flags, such as compression,
    // must not describe the mask, whose compression is set from the argument.
    m->vi_typeFlags = (src->vi_typeFlags & (IMGF_RIGHT_TO_LEFT | IMGF_TOP_DOWN)) | IMGF_MONOCHROME;
    if (compression)
        m->vi_typeFlags |= IMGF_COMPRESSED;
    m->vi_bitsPerPixel = 8;
    m->vi_formatType = type;
    m->vi_file = PV_INVALID_FILE;
    std::snprintf(m->vi_path, sizeof m->vi_path, "%s", path);
    // Moves past every separator, so "C:\masks\a.msk" and "C:a.msk" both give "a.msk". A path
    // without separators is its own name.
    const char *name = path;
    for (const char *p = path; *p; p++)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    std::snprintf(m->vi_name, sizeof m->vi_name, "%s", name);
    return m;
}

void AlphaMaskFreeRecord(VirtualImage *mask)
{
    MemFree(mask);
}

int AlphaMaskWriteRows(PvHandle window, VirtualImage *mask)
{
    VirtualImage *src = window ? VIRecordFromWindow(window) : nullptr;
    // The loop takes its width and height from the source but fills row buffers obtained for the
    // mask, so the sizes must match or the copy would overrun a row.
    if (!src || !mask || src->vi_width != mask->vi_width || src->vi_height != mask->vi_height)
        return ReportError(PV_ERR_REPORTED, nullptr);
    u32 getFlags = FMT_GET_SAVE | (VIDirectRead ? (u32)VIGET_DIRECT : 0u)
                 | (VISequentialLend ? (u32)VIGET_BORROW : 0u);
    // The row store's pixel size describes the rows as read; the record's own value is the
    // fallback when the store has none.
    u32 w = src->vi_width, h = src->vi_height, bpp = src->vi_rowStore.rs_bytesPerPixel;
    if (!bpp)
        bpp = src->vi_bytesPerPixel;
    bool topDown = (mask->vi_typeFlags & IMGF_TOP_DOWN) != 0;
    bool mirror = (mask->vi_typeFlags & IMGF_RIGHT_TO_LEFT) != 0;
    int type = mask->vi_formatType;
    u8 *row = ThreadRowScratch((size_t)w * bpp);
    VIProgress(window, VIPROGRESS_START, (int)h);
    u8 *out = nullptr;
    // Supplies the buffer for the first row. Each FmtWriteNextRow takes the filled buffer and sets
    // out for the next row, so out must not be kept across that call.
    int e = FmtStartWrite(type, mask, &out);
    for (u32 i = 0; e == PV_OK && i < h; i++) {
        if (FmtEscapeSeam()) {
            e = PV_ERR_CANCELLED;
            break;
        }
        if (!out) {
            e = PV_ERR_BADTYPE;
            break;
        }
        // With 4 rows and the top-down flag, the source rows are read as 3, 2, 1, 0; without it as
        // 0, 1, 2, 3.
        u32 y = topDown ? h - 1 - i : i;
        e = VIRecordGetRow(src, row, 0, w - 1, y, getFlags);
        if (e)
            break;
        // Alpha is the last byte of a pixel: with 4 bytes per pixel the loop reads offsets 3, 7,
        // 11 and so on.
        const u8 *a = row + bpp - 1;
        for (u32 x = 0; x < w; x++, a += bpp)
            out[x] = *a;
        // Mirrors in place after the copy, when a pixel is one byte, hence the pixel size of 1.
        if (mirror)
            MirrorRow(out, out, (i32)w, 1);
        e = FmtWriteNextRow(type, mask, &out);
        VIProgress(window, VIPROGRESS_STEP, 0);
    }
    // Reached after an error or Escape too, so a block borrowed by the row reads does not stay
    // lent after the save.
    if (getFlags & VIGET_BORROW)
        VILendBlockFor(src, VIThreadLendRecord(), nullptr, 0);
    VIProgress(window, VIPROGRESS_END, 0);
    return ReportError(e, mask->vi_path);
}

int AlphaMaskSaveRun(PvHandle window, const char *path, const SaveOptions *options)
{
    VirtualImage *src = window ? VIRecordFromWindow(window) : nullptr;
    if (!src)
        return 1;
    int type = (int)options->so_words[1];
    VirtualImage *mask = AlphaMaskMakeRecord(src, path, type, options->so_words[4]);
    if (!mask) {
        ReportError(PV_ERR_NOMEM, Msg(MSG_VI_NO_STRUCT));
        return 1;
    }
    // A failed open leaves no writer to close, so only the record is freed.
    int e = FmtOpenWrite(type, mask->vi_path, mask, 1);
    if (e) {
        ReportError(e, mask->vi_path);
        AlphaMaskFreeRecord(mask);
        return 1;
    }
    if (AlphaMaskStatusSeam) {
        char kind[96], text[PV_MAX_PATH + 128];
        ImageTypeTextOf(mask->vi_width, mask->vi_height, mask->vi_bitsPerPixel, mask->vi_typeFlags, kind,
                        sizeof kind);
        std::snprintf(text, sizeof text, Msg(MSG_MASK_SAVING), mask->vi_name, kind);
        AlphaMaskStatusSeam(window, text);
    }
    int rows = AlphaMaskWriteRows(window, mask);
    if (AlphaMaskStatusSeam)
        AlphaMaskStatusSeam(window, "");
    // The writer completes the file only when every row went in; an
    // unfinished write is closed as incomplete: its temporary file goes
    // and an existing mask of that name stays as it was.
    int close = FmtCloseWrite(type, mask);
    // A failed row loop has already been reported; a close error gets its own message only when
    // the rows went well.
    if (!rows && close)
        ReportError(close, mask->vi_path);
    AlphaMaskFreeRecord(mask);
    return rows || close ? 1 : 0;
}

// The block a hook works on: the thread's own settings, which the parser
// copies to and from the staging block around the parameters.
static SettingsBlock *HookSettings(void)
{
    // A thread without its own settings gets the staging block, so the hooks need no null check.
    SettingsBlock *s = ThreadSettings();
    return s ? s : &StagingSettings;
}

int MaskSaveQueueHook(PvHandle, QueueState *, int code)
{
    if (code == QH_RESET) {
        SettingsBlock *s = HookSettings();
        // Without this, a queue command lacking a file name would reuse the previous one. An empty
        // name makes AskMaskName return 0, which ends the command.
        s->sb_maskFile[0] = 0;
        s->sb_saveOptions.so_words[1] = (u32)FMT_TYPE_UNKNOWN;
    }
    return QP_RUN;
}

int MaskLoadQueueHook(PvHandle, QueueState *, int code)
{
    if (code == QH_RESET) {
        SettingsBlock *s = HookSettings();
        s->sb_maskFile[0] = 0;
        // The load command reads its type from sb_fileType, while the save command uses the save
        // options. Unknown makes AlphaMaskCheckType go by the extension.
        s->sb_fileType = (u32)FMT_TYPE_UNKNOWN;
    }
    return QP_RUN;
}
