// dirtyrows.cpp - the row loop of a native save: every row in stored
// order into a new file, or only the modified rows back into the image's
// own file.
#include "imagefiles/fmtfile.h"
#include "imagefiles/fmtos.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/rowlayout.h"
#include "imagestore/vihooks.h"
#include "imagestore/vimage.h"
#include "imagestore/vimem.h"
#include "imagestore/virow.h"
#include "imagestore/vispill.h"
#include "shell/errors.h"
#include "shell/report.h"
#include "shell/threaddata.h"
#include <cerrno>
#include <vector>

// Rows in stored order: from the top down for top-down files.
struct RowOrder {
    u32 height;
    bool topDown;
    u32 At(u32 i) const { return topDown ? height - 1 - i : i; }
};

static int WriteSequential(PvHandle window, VirtualImage *src, VirtualImage *image, u32 getFlags)
{
    int type = image->vi_formatType;
    u32 w = image->vi_width, bpp = src->vi_rowStore.rs_bytesPerPixel;
    RowOrder order = { image->vi_height, (image->vi_typeFlags & IMGF_TOP_DOWN) != 0 };
    u8 *buffer = nullptr;
    int e = FmtStartWrite(type, image, &buffer);
    for (u32 i = 0; e == PV_OK && i < order.height; i++) {
        if (FmtEscapeSeam()) {
            e = PV_ERR_CANCELLED;
            break;
        }
        if (!buffer) {
            e = PV_ERR_BADTYPE;
            break;
        }
        e = VIRecordGetRow(src, buffer, 0, w - 1, order.At(i), getFlags);
        if (e)
            break;
        if (image->vi_typeFlags & IMGF_RIGHT_TO_LEFT)
            MirrorRow(buffer, buffer, (i32)w, (int)bpp);
        e = FmtWriteNextRow(type, image, &buffer);
        VIProgress(window, VIPROGRESS_STEP, 0);
    }
    return e;
}

// Reopens the image's file for reading and writing with buffers, freeing
// other images' file handles while the process has none left.
static int ReopenForWriting(VirtualImage *vi)
{
    int type = vi->vi_formatType;
    u32 xres = vi->vi_xResolution, yres = vi->vi_yResolution;
    ZoomRatio aspect = vi->vi_pixelAspect;
    FmtCloseRead(type, vi);
    int e;
    for (;;) {
        errno = 0;
        e = FmtOpenRead(type, vi->vi_path, vi, 4, FMT_OPEN_BUFFERS);
        if (e != PV_ERR_SYSTEM || errno != EMFILE || !VIReleaseFileHandle(nullptr))
            break;
    }
    vi->vi_xResolution = xres;
    vi->vi_yResolution = yres;
    vi->vi_pixelAspect = aspect;
    return e;
}

static int WriteInPlace(PvHandle window, VirtualImage *vi, u32 getFlags)
{
    int type = vi->vi_formatType;
    int e = ReopenForWriting(vi);
    if (e)
        return e;
    VIRowStore *rs = &vi->vi_rowStore;
    u32 w = vi->vi_width;
    bool topDown = (vi->vi_typeFlags & IMGF_TOP_DOWN) != 0;
    bool writeBack = (vi->vi_typeFlags & IMGF_WRITE_BACK) != 0;
    u8 *row = ThreadRowScratch((size_t)w * rs->rs_bytesPerPixel);
    for (u32 k = 0; e == PV_OK && k < rs->rs_stripCount; k++) {
        u32 idx = topDown ? rs->rs_stripCount - 1 - k : k;
        u32 first = idx * rs->rs_rowsPerStrip;
        u32 rows = rs->rs_height - first < rs->rs_rowsPerStrip ? rs->rs_height - first : rs->rs_rowsPerStrip;
        for (u32 j = 0; e == PV_OK && j < rows; j++) {
            u32 r = topDown ? rows - 1 - j : j;
            u32 y = first + r;
            if (FmtEscapeSeam()) {
                e = PV_ERR_CANCELLED;
                break;
            }
            if (writeBack) {
                // Only strips in memory can hold rows the file lacks; the
                // strip stays put while it is written.
                VILockGuard lock;
                VIStrip *s = &rs->rs_strips[idx];
                u8 &rf = rs->rs_rowFlags[y];
                if (s->vs_data && (rf & (VIROW_LOADED | VIROW_WRITTEN)) == (VIROW_LOADED | VIROW_WRITTEN))
                    e = FmtWriteSegment(type, vi, s->vs_data + (size_t)r * rs->rs_rowBytes, 0, w - 1, y);
                if (!e)
                    rf &= (u8)~VIROW_WRITTEN;
            } else if (rs->rs_rowFlags[y] & VIROW_WRITTEN) {
                e = VIRecordGetRow(vi, row, 0, w - 1, y, getFlags);
                if (!e)
                    e = FmtWriteSegment(type, vi, row, 0, w - 1, y);
                if (!e) {
                    VILockGuard lock;
                    rs->rs_rowFlags[y] &= (u8)~VIROW_WRITTEN;
                }
            }
            VIProgress(window, VIPROGRESS_STEP, 0);
        }
        if (e == PV_OK) {
            VILockGuard lock;
            rs->rs_strips[idx].vs_flags &= (u8)~VISTRIP_MODIFIED;
        }
    }
    int f = FmtWriteSegment(type, vi, nullptr, 0, 0, 0);
    if (!e)
        e = f;
    FmtCloseRead(type, vi);
    return e;
}

int ImageWriteDirtyRows(PvHandle window, VirtualImage *image, u32 writeFlags)
{
    if (!image)
        return ReportError(PV_ERR_REPORTED, nullptr);
    // The rows come from the window's own record; a copy of it made for
    // the save shares its row store but has a writer as its driver state.
    VirtualImage *src = window ? VIRecordFromWindow(window) : nullptr;
    if (!src)
        src = image;
    bool lend = !(writeFlags & FMT_WRITE_NOLEND);
    u32 getFlags = FMT_GET_SAVE | (VIDirectRead ? (u32)VIGET_DIRECT : 0u) | (lend ? (u32)VIGET_BORROW : 0u);
    VIProgress(window, VIPROGRESS_START, (int)image->vi_height);
    int e;
    if (writeFlags & FMT_WRITE_INPLACE) {
        e = WriteInPlace(window, src, getFlags);
    } else {
        e = WriteSequential(window, src, image, getFlags);
        FmtStateHeader *h = FmtStateOf(image);
        if (e == PV_OK && h && h->fs_writing)
            h->fs_source = src;     // cleared when the file is complete and in place
        else if (e == PV_OK)
            VIClearModified(src);
    }
    if (lend)
        VILendBlockFor(src, VIThreadLendRecord(), nullptr, 0);
    if (e == PV_OK && (writeFlags & FMT_WRITE_INPLACE)) {
        VILockGuard lock;
        src->vi_viewFlags &= ~(u32)VIVIEW_MODIFIED;
    }
    VIProgress(window, VIPROGRESS_END, 0);
    return ReportError(e, image->vi_path);
}
