// viewpaint_win.cpp - painting the image view from its cache or from the
// image rows, and pushing written rows to the screen.
//
// A paint whose image a task holds is put off: the update rectangle is
// remembered and painted by the next WM_PAINT, so the user-interface
// thread never waits for the length of a task.
#include "imagestore/display.h"
#include "imagestore/dispcache.h"
#include "imagestore/disprows.h"
#include "imagestore/imgwin.h"
#include "imagestore/viewgeom.h"
#include "imagestore/vimem.h"
#include "imagestore/virow.h"
#include "shell/config.h"
#include "shell/errors.h"
#include "shell/frame.h"
#include "shell/mem.h"
#include "shell/report.h"
#include "shell/tasks.h"
#include <cstring>

enum { MASK_MODE_BUILD = 2129, KEY_LAST_TAKEN = 0x108 };

// {==== helpers ==============================================================

static VirtualImage *RecordOf(HWND window)
{
    return window ? (VirtualImage *)GetWindowLongPtrA(window, IMGWIN_LONG_RECORD) : nullptr;
}

static PvRect ToPv(const RECT &r) { return { r.left, r.top, r.right, r.bottom }; }
static RECT ToRect(const PvRect &r) { return { r.left, r.top, r.right, r.bottom }; }

// The checkerboard that marks what a broken-off paint left unpainted.
static HBRUSH CheckerBrush(void)
{
    HBITMAP bm = LoadBitmapA(AppInstance, "BMP_CHKRBRD");
    if (!bm) {
        static const WORD pattern[8] = { 0x0F, 0x0F, 0x0F, 0x0F, 0xF0, 0xF0, 0xF0, 0xF0 };
        bm = CreateBitmap(8, 8, 1, 1, pattern);
    }
    if (!bm)
        return nullptr;
    HBRUSH brush = CreatePatternBrush(bm);
    DeleteObject(bm);
    return brush;
}

// Zooms image columns ix0.. (pixels at the image's bytes per pixel) into
// view columns x0..x1 of a view row.
static void ZoomRow(const VirtualImage *vi, const u8 *pixels, int ix0, int x0, int x1, u32 *out)
{
    int bpp = (int)(vi->vi_bytesPerPixel ? vi->vi_bytesPerPixel : 4);
    const u16 *map = vi->vi_columnMap;
    for (int x = x0; x <= x1; ++x) {
        const u8 *p = pixels + (size_t)(map[x] - ix0) * bpp;
        if (vi->vi_rowFilter && bpp != 4)
            vi->vi_rowFilter(p, (u8 *)(out + (x - x0)), 1);
        else
            std::memcpy(out + (x - x0), p, 4);
    }
    if (vi->vi_rowFilter && bpp == 4)
        vi->vi_rowFilter((const u8 *)out, (u8 *)out, (u32)(x1 - x0 + 1));
}

// }====

// {==== painting =============================================================

// Takes key messages queued for the MDI client and its children: a
// released space bar reads the rest uncached, a released Escape breaks off.
static bool EscapeReleased(u32 *flags)
{
    if (!MdiClientWindow)
        return false;
    MSG msg;
    bool escape = false;
    while (PeekMessageA(&msg, MdiClientWindow, WM_KEYFIRST, KEY_LAST_TAKEN, PM_REMOVE)) {
        if (msg.message != WM_KEYUP)
            continue;
        if (msg.wParam == VK_SPACE)
            *flags |= VIGET_UNCACHED | VIGET_DIRECT;
        else if (msg.wParam == VK_ESCAPE)
            escape = true;
    }
    return escape;
}

static void ImagePaintRect(HWND view, VirtualImage *vi, HDC hdc, PvRect update);

void ImageViewPaint(HWND view, PAINTSTRUCT *ps)
{
    VirtualImage *vi = RecordOf(view);
    if (!vi || !ps || !vi->vi_columnMap || !vi->vi_rowMap)
        return;
    PvRect update = ToPv(ps->rcPaint);
    if (!RectIsEmptyAll(&vi->vi_pendingPaint)) {
        RectUnionNonEmpty(&update, &update, &vi->vi_pendingPaint);
        vi->vi_pendingPaint = {};
    }
    RECT client;
    GetClientRect(view, &client);
    if (update.left < client.left) update.left = client.left;
    if (update.top < client.top) update.top = client.top;
    if (update.right > client.right) update.right = client.right;
    if (update.bottom > client.bottom) update.bottom = client.bottom;
    if (update.right <= update.left || update.bottom <= update.top)
        return;
    // The paint context is clipped to the region the system asked for; a
    // rectangle widened by what an earlier paint put off is drawn through
    // a context of the whole view, or the put-off part would stay unseen.
    RECT asked = ps->rcPaint;
    ps->rcPaint = ToRect(update);
    bool widened = update.left < asked.left || update.top < asked.top || update.right > asked.right ||
                   update.bottom > asked.bottom;
    HDC whole = widened ? GetDC(view) : nullptr;
    ImagePaintRect(view, vi, whole ? whole : ps->hdc, update);
    if (whole)
        ReleaseDC(view, whole);
}

static void ImagePaintRect(HWND view, VirtualImage *vi, HDC hdc, PvRect update)
{
    int mode = DisplayCacheMode(vi, 0);
    if (mode == CACHE_IS_VALID) {
        RECT r = ToRect(update);
        DisplayFlushRect(view, vi, hdc, &r);
        return;
    }
    // The area to read, in view columns and view rows (counted upward).
    i32 span = vi->vi_viewTop - vi->vi_viewBottom;
    i32 x0, x1, v0, v1;
    if (mode == CACHE_IS_INVALID) {
        x0 = 0;
        x1 = vi->vi_columnMapCount - 1;
        v0 = 0;
        v1 = vi->vi_rowMapCount - 1;
    } else {
        x0 = update.left;
        x1 = update.right - 1;
        v0 = span - update.bottom + 1;
        v1 = span - update.top;
    }
    if (x0 < 0) x0 = 0;
    if (v0 < 0) v0 = 0;
    if (x1 > vi->vi_columnMapCount - 1) x1 = vi->vi_columnMapCount - 1;
    if (v1 > vi->vi_rowMapCount - 1) v1 = vi->vi_rowMapCount - 1;
    if (x1 < x0 || v1 < v0)
        return;

    bool taken = false;
    if (!vi->vi_queue && vi->vi_busyMutex) {
        if (IsMutexBusy((HANDLE)vi->vi_busyMutex)) {
            RectUnionNonEmpty(&vi->vi_pendingPaint, &vi->vi_pendingPaint, &update);
            return;
        }
        DWORD w = WaitForSingleObject((HANDLE)vi->vi_busyMutex, INFINITE);
        taken = w == WAIT_OBJECT_0 || w == WAIT_ABANDONED;
    }
    vi->vi_viewDC = hdc;

    u32 flags = 0;
    int ix0 = vi->vi_columnMap[x0], ix1 = vi->vi_columnMap[x1];
    u32 bpp = vi->vi_bytesPerPixel ? vi->vi_bytesPerPixel : 4;
    u64 rowsCovered = (u64)vi->vi_rowMap[v1] - vi->vi_rowMap[v0] + 1;
    bool oneToOne = vi->vi_zoomX.num == vi->vi_zoomX.den && vi->vi_zoomY.num == vi->vi_zoomY.den;
    if (rowsCovered * (u64)vi->vi_width * bpp > (u64)(StartMemoryBudget > 0 ? StartMemoryBudget : 0) &&
        !oneToOne)
        flags |= VIGET_UNCACHED | VIGET_DIRECT;

    DisplayBatch(vi, BATCH_OPEN | BATCH_THRESHOLD, hdc, RowBatch);
    u8 *imageRow = (u8 *)MemAlloc((size_t)(ix1 - ix0 + 1) * bpp);
    u32 *viewRow = (u32 *)MemAlloc((size_t)(x1 - x0 + 1) * 4);
    int error = 0;
    bool broken = false;
    if (!imageRow || !viewRow) {
        error = PV_ERR_NOMEM;
    } else {
        bool topDown = (vi->vi_typeFlags & VITYPE_TOPDOWN) != 0;
        int step = topDown ? -1 : 1;
        int first = topDown ? v1 : v0, last = topDown ? v0 : v1;
        int shownImageRow = -1;
        for (int v = first; topDown ? v >= last : v <= last; v += step) {
            if (EscapeReleased(&flags)) {
                broken = true;
                int lo = topDown ? v0 : v, hi = topDown ? v : v1;
                PvRect rest = { x0, span - hi, x1 + 1, span - lo + 1 };
                vi->vi_pendingPaint = rest;
                if (HBRUSH brush = CheckerBrush()) {
                    RECT r = ToRect(rest);
                    FillRect(hdc, &r, brush);
                    DeleteObject(brush);
                }
                break;
            }
            int iy = vi->vi_rowMap[v];
            if (iy != shownImageRow) {
                error = VIRecordGetRow(vi, imageRow, (u32)ix0, (u32)ix1, (u32)iy, flags);
                if (error)
                    break;
                ZoomRow(vi, imageRow, ix0, x0, x1, viewRow);
                if (vi->vi_maskView[0] == MASK_MODE_BUILD)
                    MaskOverlayRow((u8 *)viewRow, x1 - x0 + 1);
                else if (vi->vi_windowFlags & VIWIN_FILLPENDING)
                    SelectionOverlayRow((u8 *)viewRow, x1 - x0 + 1);
                shownImageRow = iy;
            }
            DisplayRow(vi, viewRow, x0, x1, span - v);
        }
    }
    DisplayCacheMode(vi, error ? CACHE_MODE_INVALID : broken ? CACHE_MODE_BROKEN : CACHE_MODE_VALID);
    DisplayBatch(vi, BATCH_FLUSH, hdc, 0);
    MemFree(imageRow);
    MemFree(viewRow);
    vi->vi_viewDC = nullptr;
    if (error)
        ReportError(error, nullptr);
    if (taken)
        ReleaseMutex((HANDLE)vi->vi_busyMutex);
}

// }====

// {==== rows written into the image ==========================================

void DisplayPushRow(HWND view, const u8 *pixels, u32 x0, u32 x1, u32 y)
{
    VirtualImage *vi = RecordOf(view);
    if (!vi || !pixels || x1 < x0)
        return;
    VILockGuard lock;
    const u16 *rm = vi->vi_rowMap, *cm = vi->vi_columnMap;
    int rc = vi->vi_rowMapCount, cc = vi->vi_columnMapCount;
    if (!rm || !cm || rc <= 0 || cc <= 0 || y < rm[0] || y > rm[rc - 1] || x1 < cm[0] || x0 > cm[cc - 1])
        return;
    int diff = 0;
    int v = MapSearchU16((i32)y, rm, rc, &diff);
    if (diff != 0)
        return;
    while (v > 0 && rm[v - 1] == rm[v])
        --v;
    // The first view column showing a written column.
    int first = 0;
    while (first < cc && cm[first] < x0)
        ++first;
    int last = first;
    while (last + 1 < cc && cm[last + 1] <= x1)
        ++last;
    if (first >= cc || cm[first] > x1)
        return;
    u32 *row = (u32 *)MemAlloc((size_t)(last - first + 1) * 4);
    if (!row)
        return;
    ZoomRow(vi, pixels, (int)x0, first, last, row);
    if (vi->vi_maskView[0] == MASK_MODE_BUILD)
        MaskOverlayRow((u8 *)row, last - first + 1);
    i32 span = vi->vi_viewTop - vi->vi_viewBottom;
    for (; v < rc && rm[v] == y; ++v)
        DisplayRow(vi, row, first + vi->vi_viewLeft, last + vi->vi_viewLeft, span - v);
    MemFree(row);
}

// }====
