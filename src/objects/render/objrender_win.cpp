// objects/render/objrender_win.cpp - rendering a window's objects into its image rows in
// horizontal strips at 4x supersampling, and refilling the image with its
// canvas colour.
#include "objects/render/objrender.h"
#include <cstdio>
#include "imagestore/display.h"
#include "imagestore/imgwin.h"
#include "imagestore/vimage.h"
#include "imagestore/vimem.h"
#include "imagestore/virow.h"
#include "imagestore/vispill.h"
#include "objects/render/objdisp.h"
#include "objects/model/objreport.h"
#include "objects/render/objstrips.h"
#include "shell/config.h"
#include "shell/errors.h"
#include "shell/mem.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/threaddata.h"
#include "shell/statusbar.h"
#include "shell/trace.h"

i64 ObjRenderStripShare;

enum { CMD_RENDER_INTO_IMAGE = 6703, BATCH_ROWS = 50, LINE_NO_STRIP = 623 };

// An object, its members or its glyphs take a bitmap fill.
static bool HasBitmapFill(const ObjRecord *o)
{
    for (; o; o = o->or_next) {
        const ObjAttributes *a = o->or_attr;
        if (a && (a->oa_fillKind == OBJ_FILL_BITMAP || a->oa_edgePaintKind == OBJ_FILL_BITMAP))
            return true;
        if (ObjIsComposite(o->or_kind) && o->or_geometry &&
            HasBitmapFill(ObjMembers(const_cast<ObjRecord *>(o))->ol_head))
            return true;
    }
    return false;
}

static u32 RowFlags(void)
{
    return VIDirectRead ? (u32)VIPUT_DIRECT : 0u;
}

static int FillCanvasRows(HWND window, VirtualImage *vi);

int ObjRenderStrips(HWND window)
{
    VirtualImage *vi = VIRecordFromWindow(window);
    ObjWorld *w = vi ? vi->vi_objWorld : nullptr;
    if (!w)
        return 0;
    const i32 rows = w->ow_clip.bottom + 1;
    const i64 rowBytes = (i64)(vi->vi_bytesPerPixel ? vi->vi_bytesPerPixel : 4) * ((i64)w->ow_clip.right + 1);
    if (rows <= 0 || rowBytes <= 0)
        return 1;
    // Strip sizes are 64-bit, like the budget they come from.
    const i64 share = ObjRenderStripShare > 0 ? ObjRenderStripShare
                                              : ObjRenderShare(StartMemoryBudget, vi->vi_undoRows && PaintUndoEnabled);
    void *block = nullptr, *data = nullptr;
    i64 stripBytes = share;
    if (HasBitmapFill(w->ow_active.os_objects.ol_head)) {
        size_t size = (size_t)(rowBytes * rows);
        block = AllocVIMemoryRetry(window, &size, &data, (size_t)share, VIMEM_HEAP | VIMEM_MAPFALLBACK);
        stripBytes = block ? (i64)size : 0;
    }
    const ObjStripLayout plan = ObjStripPlan(rows, rowBytes, stripBytes);
    if (plan.sl_rowsPerStrip <= 0) {
        if (block)
            FreeVIMemory(data);
        ObjReportSourceError("objmisc", LINE_NO_STRIP);
        return 0;
    }
    const i32 rowsPerStrip = plan.sl_rowsPerStrip;
    const i32 strips = plan.sl_strips;
    w->ow_render.rs_stripBlock = block ? data : nullptr;
    DebugTrace("Rows/Image:   %d", rows);
    DebugTrace("Rows/Strip:   %d", rowsPerStrip);
    DebugTrace("Strips/Image: %d", strips);
    DebugTrace("Strip Buffer: %X", (unsigned)(uintptr_t)data);
    DebugTrace("StripHandle:  %X", (unsigned)(uintptr_t)block);
    const PolyRect whole = w->ow_clip;
    w->ow_clip.top = 0;
    w->ow_clip.bottom = rowsPerStrip - 1;
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    int result = 1;
    for (i32 n = 1; w->ow_clip.top < rows; n++) {
        char text[81];
        std::snprintf(text, sizeof text, "Rendering Strip %d of %d, Press <Esc> To Cancel.", n, strips);
        StatusPrintf(window, "%s", text);
        result = ObjDisplayAll(vi, 1);
        StatusPrintf(window, "%s", "");
        if (!result)
            break;
        w->ow_clip.top += rowsPerStrip;
        w->ow_clip.bottom = w->ow_clip.bottom + rowsPerStrip > rows - 1 ? rows - 1 : w->ow_clip.bottom + rowsPerStrip;
    }
    w->ow_clip = whole;
    if (block)
        FreeVIMemory(data);
    w->ow_render.rs_stripBlock = nullptr;
    SetCursor(old);
    return result;
}

int ObjRenderToImage(HWND window, int command)
{
    if (command != CMD_RENDER_INTO_IMAGE)
        return 1;
    VirtualImage *vi = window ? VIRecordFromWindow(window) : nullptr;
    ObjWorld *w = vi ? vi->vi_objWorld : nullptr;
    if (!w || !w->ow_active.os_objects.ol_head)
        return 1;
    ObjInvalidateRect(&w->ow_clip, vi);
    w->ow_outlineView = 0;
    ObjView v;
    const PolyRect screenClip = ObjImageRenderBegin(vi, &v);
    DisplayBatch(vi, BATCH_OPEN | BATCH_THRESHOLD, nullptr, BATCH_ROWS);
    const int result = ObjRenderStrips(window);
    DisplayBatch(vi, BATCH_FLUSH, nullptr, 0);
    ObjImageRenderEnd(vi, &v, screenClip);
    ObjWorldSyncView(vi);
    if (vi->vi_windowFlags & VIWIN_DRAW) {
        vi->vi_windowFlags &= ~(u32)VIWIN_UNRENDERED;
        // The rows now hold objects (all, or the strips rendered before a
        // stop) until the canvas is filled again.
        w->ow_renderedIn = 1;
    }
    DebugTrace("Final result = %x", (unsigned)result);
    return result;
}

int ObjExportRenderBegin(HWND window, int *keep)
{
    VirtualImage *vi = window ? VIRecordFromWindow(window) : nullptr;
    ObjWorld *w = vi ? vi->vi_objWorld : nullptr;
    *keep = 0;
    // A render command before the export left objects in a Draw window's
    // rows: rendered over them again, every object would be laid in
    // twice. The export renders over the canvas as it stands before any
    // object was rendered in, and leaves its render in the rows after the
    // write, so that the render command's result outlasts the export.
    if (w && (vi->vi_windowFlags & VIWIN_DRAW) && w->ow_renderedIn) {
        if (FillCanvasRows(window, vi) != 1)
            return 0;
        *keep = 1;
    }
    return ObjRenderToImage(window, CMD_RENDER_INTO_IMAGE);
}

void ObjExportRenderEnd(HWND window, int keep, int rendered)
{
    if (keep && rendered) {
        VirtualImage *vi = window ? VIRecordFromWindow(window) : nullptr;
        if (vi && vi->vi_objWorld)
            ObjDisplayAll(vi, 0);
        return;
    }
    ObjFillBackground(window);
}

// Writes every row of a Draw window's image with its blank canvas pixel,
// the pixel a new canvas reads (VIFillBlankRow): a refill gives the same
// pixels as a canvas never rendered into, whatever the export before it.
// 1 when every row was written, 0 after a failed write, -1 without memory
// for the row (nothing written); either failure is reported.
static int FillCanvasRows(HWND window, VirtualImage *vi)
{
    // VIFillBlankRow lays the row store's pixel, at most 8 bytes.
    u8 *row = (u8 *)MemAlloc((size_t)vi->vi_width * 8);
    if (!row) {
        ReportError(PV_ERR_NOMEM, nullptr);
        return -1;
    }
    VIFillBlankRow(vi, row, vi->vi_width);
    int filled = 1;
    DisplayBatch(vi, BATCH_OPEN | BATCH_THRESHOLD, nullptr, BATCH_ROWS);
    for (u32 y = 0; y < vi->vi_height; y++) {
        const int e = PutVIRow(window, row, 0, vi->vi_width - 1, y, RowFlags());
        if (e) {
            // The rows keep the rendered objects, and the next render would
            // lay them in twice: say so rather than only tracing it.
            DebugTrace("PutVIRow error");
            ReportError(e, nullptr);
            filled = 0;
            break;
        }
    }
    DisplayBatch(vi, BATCH_FLUSH, nullptr, 0);
    MemFree(row);
    if (filled && vi->vi_objWorld)
        vi->vi_objWorld->ow_renderedIn = 0;
    return filled;
}

void ObjFillBackground(HWND window)
{
    VirtualImage *vi = window ? VIRecordFromWindow(window) : nullptr;
    if (!vi || !vi->vi_width || !vi->vi_height)
        return;
    // Only a Draw window's image is its canvas with the objects rendered
    // in; any other image keeps its pixels (an export must not wipe them).
    if (!(vi->vi_windowFlags & VIWIN_DRAW)) {
        if (vi->vi_objWorld)
            ObjDisplayAll(vi, 0);
        return;
    }
    if (FillCanvasRows(window, vi) >= 0)
        ObjDisplayAll(vi, 0);
}

void ObjAntialiasPreview(VirtualImage *vi)
{
    ObjWorld *w = vi ? vi->vi_objWorld : nullptr;
    if (!w)
        return;
    ObjWorldSyncView(vi);
    w->ow_outlineView = 0;
    ObjView v;
    ObjViewOf(vi, &v);
    ObjMapSupersample(&v);
    w->ow_supersample = 1;
    ObjDisplayAll(vi, 0);
    ObjDisplay.ds_frameFeedback(vi);   // the pick frame, when the window is active with a selection
    w->ow_supersample = 0;
    ObjMapReset(&v);
}

void ObjSetBackground(void)
{
    HWND active = GetActiveImageWindow();
    VirtualImage *vi = active ? VIRecordFromWindow(active) : nullptr;
    SettingsBlock *s = ThreadSettings();
    if (!vi || !s)
        return;
    vi->vi_canvasColor = s->sb_canvasColor;
    ObjFillBackground(active);
}
