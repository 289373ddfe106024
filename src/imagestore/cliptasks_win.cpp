// cliptasks_win.cpp - the internal clipboard's tasks: out to the Windows
// clipboard (6063), in from it (6064) and poured into a new canvas (1985
// own clipboard, 1987 Windows clipboard).
#include "imagestore/clipboard.h"
#include "imagestore/clipcmds.h"
#include "imagestore/display.h"
#include "imagestore/imgwin.h"
#include "imagestore/msg_imagestore.h"
#include "imagestore/newimage.h"
#include "imagestore/vimage.h"
#include "imagestore/virow.h"
#include "rastertools/cmykcalib.h"
#include "rastertools/pixrow.h"
#include "rastertools/rtstartup.h"
#include "shell/command.h"
#include "shell/config.h"
#include "shell/errors.h"
#include "shell/frame.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/statusbar.h"
#include "shell/tasks.h"
#include "shell/threaddata.h"
#include "shell/toolbar.h"
#include "queue/queuetargets.h"
#include <algorithm>
#include <cstring>

// Copies pictures one row at a time between the internal clipboard, the Windows clipboard and a
// new canvas, on worker threads. A command function first checks that its source or window is
// there, then StartTask fills a TaskDesc and starts the thread. The worker returns 0 when the copy
// is complete and 1 otherwise, and the completion function frees the TaskDesc. The workers share
// the record at ClipboardPtr and work in the thread's own row buffers. Two of them change cb_flags
// during the copy, so those flags must be put right before the clipboard is released.
enum { CMD_CLIP_TO_SYSTEM = 6063, CMD_CLIP_FROM_SYSTEM = 6064, CMD_PAINT_MODE = 6072 };

// A record without an image counts as not CMYK.
static bool ClipIsCmyk(const ClipboardRec *clip)
{
    return clip->cb_image && (clip->cb_image->vi_typeFlags & VITYPE_CMYK);
}

// The colour must hold at least bpp bytes, which is five for CMYK pixels with alpha.
static void FillColorRow(u8 *row, i32 count, const u8 *color, i32 bpp)
{
    for (i32 i = 0; i < count; ++i)
        std::memcpy(row + (size_t)i * bpp, color, (size_t)bpp);
}

// The canvas colour as a pixel of bpp bytes in the model.
static void CanvasPixel(bool cmyk, i32 bpp, u8 *out)
{
    const ColorRec &c = ThreadSettings()->sb_canvasColor;
    if (cmyk) {
        out[0] = c.cr_yellow; out[1] = c.cr_magenta; out[2] = c.cr_cyan; out[3] = c.cr_black;
        // The fifth byte is the alpha, set opaque; 4-byte CMYK pixels have none.
        if (bpp > 4)
            out[4] = 255;
    } else {
        // Four bytes are written whatever bpp is, so the buffer must have room for them.
        out[0] = c.cr_blue; out[1] = c.cr_green; out[2] = c.cr_red; out[3] = c.cr_alpha;
    }
}

// Starts a task on the window whose image mutex it is to hold.
static int StartTask(HWND window, VirtualImage *image, HWND view, u32 command, TaskWorkerFn worker,
                     TaskCompletionFn completion, uintptr_t p0 = 0)
{
    // Returns 0 only when no descriptor could be had, and that error is already reported here.
    TaskDesc *t = TaskDescNew();
    if (!t) {
        ReportError(PV_ERR_NOMEM, nullptr);
        return 0;
    }
    t->tk_worker = worker;
    t->tk_view = view;
    t->tk_image = image;
    t->tk_command = command;
    t->tk_completion = completion;
    t->tk_params[0] = p0;
    // The completion of 6064 finds the window it must destroy here, while slot 0 carries the
    // preset id for ClipToNewImageTask.
    t->tk_params[1] = (uintptr_t)window;
    TaskCreateThread(window, 0, 0, TaskThreadMain, t, 0, nullptr);
    return 1;
}

void ClipUpdateButtons(HWND view)
{
    static const int Commands[] = { 6061, 6062, 6063, 6064, 6105, 6104, 6123 };
    UpdateCommandButtons(view ? VIRecordFromWindow(view) : nullptr, (int)PV_COUNTOF(Commands), Commands);
}

static void ClipSystemTaskDone(TaskDesc *t)
{
    SignalAlert();
    // Only 6064 made its window just for the task. The window of 6063 is the clipboard's own
    // cb_phantom and has to outlive the copy.
    if (t->tk_command == CMD_CLIP_FROM_SYSTEM && t->tk_params[1])
        DestroyWindow((HWND)t->tk_params[1]);
    ClipUpdateButtons(t->tk_view);
    TaskDescFree(t);
}

// ============================================================================
// { 6063: the internal clipboard out to the Windows clipboard
// ============================================================================

static i32 ClipToSystemTask(TaskDesc *t)
{
    ClipboardRec *clip = ClipboardPtr;
    const VIRowStore *s = clip->cb_store;
    if (!s)
        return 1;
    const i32 w = (i32)s->rs_width, h = (i32)s->rs_height, bpp = clip->cb_bytesPerPixel;
    // Any setting other than 4 gives 24-bit rows.
    const i32 depth = SystemClipboardDepth == 4 ? 4 : 3;
    HGLOBAL handle;
    size_t stride;
    u8 *dib = SysClipBeginDib(w, h, depth, &handle, &stride);
    if (!dib)
        return 1;
    const bool cmyk = ClipIsCmyk(clip);
    u8 bg[8];
    CanvasPixel(cmyk, bpp, bg);
    // The alpha is resolved against the canvas colour unless the picture came from a file or
    // COPYOVER is on; then the rows go out as stored.
    const bool compose = !(clip->cb_flags & CLIPF_FROMFILE) && !CopyOver;
    u8 *row = ThreadDataGet()->td_rowBufferA, *work = ThreadDataGet()->td_rowBufferB;
    StatusPrintf(FrameWindow, "%s %s", Msg(MSG_CLIP_TO_SYSTEM), Msg(MSG_CLIP_PRESS_ESC));
    int e = PV_OK;
    for (i32 y = 0; y < h; ++y) {
        if (EscPressed(nullptr)) {
            e = PV_ERR_CANCELLED;
            break;
        }
        e = RowStoreGetRow(t->tk_view, clip->cb_store, row, 0, (u32)w - 1, (u32)y, 0);
        if (e)
            break;
        if (compose) {
            // RowCopyUnderAlpha leaves its result in the work row, so the background must be laid
            // down afresh for every row.
            FillColorRow(work, w, bg, bpp);
            RowCopyUnderAlpha(row, work, w, 0, nullptr, bpp);
            std::memcpy(row, work, (size_t)w * bpp);
        }
        // This comes after the composing because the background pixel is in the clipboard's own
        // model, and before DibPackRow because that reads B, G, R, A pixels of 4 bytes.
        if (cmyk)
            CmykConvertRow(nullptr, row, w, bpp, CMYK_TO_RGB);
        DibPackRow(row, dib + (size_t)y * stride, w, depth);
        ProgressPercent(t->tk_view, y + 1, h);
    }
    StatusPrintf(FrameWindow, "%s", "");
    // Reached after Esc or a failed row too, so the handle from SysClipBeginDib is finished on
    // every path; the error is reported afterwards.
    SysClipEndDib(handle);
    if (e) {
        ReportError(e, nullptr);
        return 1;
    }
    return 0;
}

int ClipToSystemCmd(HWND view)
{
    ClipboardRec *clip = ClipboardPtr;
    if (!ClipHoldsImage() || !clip->cb_phantom)
        return 1;
    // StartTask gives 1 for a started task, while this command returns 0 for it.
    return StartTask(clip->cb_phantom, clip->cb_image, view, CMD_CLIP_TO_SYSTEM, ClipToSystemTask,
                     ClipSystemTaskDone) ? 0 : 1;
}

// } 6063

// ============================================================================
// { 6064: the Windows clipboard into the internal clipboard
// ============================================================================

static i32 ClipFromSystemTask(TaskDesc *t)
{
    ClipboardRec *clip = ClipboardPtr;
    // From here on each way out has to call SysClipClose.
    if (SysClipOpenImage(clip) != 0)
        return 1;
    const i32 w = clip->cb_dib.di_width, h = clip->cb_dib.di_height;
    if (ClipAllocImage(clip, w, h, 4) != 0) {
        SysClipClose(clip);
        return 1;
    }
    // Taken after ClipAllocImage, so any flag that call changes survives the restore below.
    const u32 saved = clip->cb_flags;
    // Marks the record as standing for the Windows picture while ClipGetRow fetches rows;
    // RowStorePutRow writes straight to cb_store.
    clip->cb_flags |= CLIPF_FROMSYSTEM;
    u8 *row = ThreadDataGet()->td_rowBufferA;
    StatusPrintf(FrameWindow, "%s %s", Msg(MSG_CLIP_FROM_SYSTEM), Msg(MSG_CLIP_PRESS_ESC));
    int e = PV_OK;
    for (i32 y = 0; y < h && e == PV_OK; ++y) {
        if (EscPressed(nullptr)) {
            e = PV_ERR_CANCELLED;
            break;
        }
        e = ClipGetRow(t->tk_view, clip, row, 0, w - 1, y, 0);
        if (!e)
            e = RowStorePutRow(t->tk_view, clip->cb_store, row, 0, (u32)w - 1, (u32)y, 0);
    }
    StatusPrintf(FrameWindow, "%s", "");
    // On Esc or an error CLIPF_HOLDS stays as it was before the loop; only a complete copy sets it
    // below.
    clip->cb_flags = saved & ~(u32)CLIPF_FROMSYSTEM;
    if (e == PV_OK) {
        clip->cb_x = clip->cb_y = 0;
        clip->cb_aspect[0] = clip->cb_aspect[1] = 100;
        // Dropping CLIPF_FROMFILE lets later copies compose this picture by its alpha again.
        clip->cb_flags = (clip->cb_flags & ~(u32)CLIPF_FROMFILE) | CLIPF_HOLDS;
        // The rows just stored are 4-byte B, G, R, A pixels, and ClipIsCmyk would misread them if
        // the bit were left from an earlier picture.
        clip->cb_image->vi_typeFlags &= ~(u32)VITYPE_CMYK;
    }
    ClipReleaseImage(clip);
    SysClipClose(clip);
    if (e) {
        ReportError(e, nullptr);
        return 1;
    }
    return 0;
}

int ClipFromSystemCmd(HWND view)
{
    if (!FrameWindow)
        return 1;
    // The hidden window supplies the image record the task runs on; ClipSystemTaskDone destroys
    // it.
    HWND phantom = CreatePhantomWindow(FrameWindow);
    VirtualImage *vi = phantom ? VIRecordFromWindow(phantom) : nullptr;
    // No task will run in this case, so the window has to be destroyed here.
    if (!vi) {
        if (phantom)
            DestroyWindow(phantom);
        return 1;
    }
    return StartTask(phantom, vi, view, CMD_CLIP_FROM_SYSTEM, ClipFromSystemTask, ClipSystemTaskDone) ? 0 : 1;
}

// } 6064

// ============================================================================
// { Pouring a clipboard into a new canvas
// ============================================================================

static i32 ClipToNewImageTask(TaskDesc *t)
{
    ClipboardRec *clip = ClipboardPtr;
    const int source = (int)t->tk_params[0];
    VirtualImage *target = t->tk_image;
    HWND view = t->tk_view;
    i32 sw, sh, sbpp;
    bool scmyk;
    const u32 saved = clip->cb_flags;
    if (source == NI_PRESET_SYSCLIPCOPY) {
        if (SysClipOpenImage(clip) != 0)
            return 1;
        // Must be set before overlay is worked out below, which tests it.
        clip->cb_flags |= CLIPF_FROMSYSTEM;
        sw = clip->cb_dib.di_width;
        sh = clip->cb_dib.di_height;
        sbpp = 4;
        scmyk = false;
    } else {
        // Paired with ClipReleaseImage, also on the early return for a missing store.
        ClipWaitImage(clip, 1);
        if (!clip->cb_store) {
            ClipReleaseImage(clip);
            return 1;
        }
        sw = (i32)clip->cb_store->rs_width;
        sh = (i32)clip->cb_store->rs_height;
        sbpp = clip->cb_bytesPerPixel;
        scmyk = ClipIsCmyk(clip);
    }
    // Only the common part is copied, from row 0 and column 0: an 800 x 600 clipboard poured into
    // a 640 x 700 canvas gives 640 x 600.
    const i32 w = std::min(sw, (i32)target->vi_width), h = std::min(sh, (i32)target->vi_height);
    const i32 tbpp = (i32)target->vi_bytesPerPixel;
    const bool tcmyk = target->vi_colorModel == COLOR_MODEL_CMYK;
    // Pictures from a file or from Windows replace the canvas rows, alpha included; others are
    // laid over the canvas by their alpha unless COPYOVER is on.
    const bool overlay = !(clip->cb_flags & (CLIPF_FROMFILE | CLIPF_FROMSYSTEM)) && !CopyOver;
    u8 *row = ThreadDataGet()->td_rowBufferA, *under = ThreadDataGet()->td_rowBufferB;
    StatusPrintf(view, "%s %s", Msg(MSG_CLIP_COPY_FROM), Msg(MSG_CLIP_PRESS_ESC));
    // The rows reach the screen in batches as they are written.
    DisplayBatch(target, BATCH_OPEN | BATCH_THRESHOLD, nullptr, RowBatch);
    int e = PV_OK;
    for (i32 y = 0; y < h && e == PV_OK; ++y) {
        if (EscPressed(nullptr)) {
            e = PV_ERR_CANCELLED;
            break;
        }
        e = ClipGetRow(view, clip, row, 0, w - 1, y, 0);
        if (e)
            break;
        // The conversion goes through RGB. A 5-byte CMYK row bound for a 4-byte CMYK canvas takes
        // both steps, an RGB row bound for a CMYK canvas only the second.
        if (scmyk != tcmyk || sbpp != tbpp) {
            if (scmyk)
                CmykConvertRow(nullptr, row, w, sbpp, CMYK_TO_RGB);
            if (tcmyk)
                CmykConvertRow(nullptr, row, w, tbpp, 0);
        }
        if (overlay) {
            // The blend needs both rows in the canvas's pixel format, so it follows the
            // conversion. The result lands in the under row, which is then written back.
            e = GetVIRow(view, under, 0, (u32)w - 1, (u32)y, 0);
            if (e)
                break;
            RowCopyUnderAlpha(row, under, w, 0, nullptr, tbpp);
            e = PutVIRow(view, under, 0, (u32)w - 1, (u32)y, 0);
        } else {
            e = PutVIRow(view, row, 0, (u32)w - 1, (u32)y, 0);
        }
        ProgressPercent(view, y + 1, h);
    }
    // Also runs after Esc or an error, so rows already written still reach the screen.
    DisplayBatch(target, BATCH_FLUSH, nullptr, 0);
    StatusPrintf(view, "%s", "");
    // Undoes CLIPF_FROMSYSTEM for a Windows source, before the record is let go.
    clip->cb_flags = saved;
    if (source == NI_PRESET_SYSCLIPCOPY)
        SysClipClose(clip);
    else
        ClipReleaseImage(clip);
    if (e) {
        ReportError(e, nullptr);
        return 1;
    }
    return 0;
}

static void ClipNewImageDone(TaskDesc *t)
{
    SignalAlert();
    HWND view = t->tk_view;
    // The view may have been closed while the worker ran; the descriptor is freed below either
    // way.
    if (view && IsWindow(view)) {
        HWND child = GetParent(view);
        // The command is sent only if the new canvas is still the active image window.
        if (child && child == GetActiveImageWindow())
            FrameCommand(view, WM_COMMAND, CMD_PAINT_MODE, 0);
        InvalidateRect(view, nullptr, FALSE);
        const SettingsBlock *s = ThreadSettings();
        if (s && s->sb_tool == 2104)
            BrushToolOp(view, 1);
    }
    TaskDescFree(t);
}

int ClipToNewImageCmd(HWND view, int presetId)
{
    VirtualImage *vi = view ? VIRecordFromWindow(view) : nullptr;
    if (!vi)
        return 2;
    // Only asks whether Windows holds a picture; the size goes unused and the task opens the
    // clipboard itself.
    if (presetId == NI_PRESET_SYSCLIPCOPY) {
        SIZE size;
        if (!SysClipImageSize(&size))
            return 2;
    } else if (!ClipHoldsImage()) {
        return 2;
    }
    // Here 1 means started and 2 not started, unlike the 0 and 1 of the two clipboard commands.
    return StartTask(GetParent(view), vi, view, 0, ClipToNewImageTask, ClipNewImageDone, (uintptr_t)presetId) ? 1 : 2;
}

// } Pouring
