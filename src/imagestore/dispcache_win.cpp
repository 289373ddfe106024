// dispcache_win.cpp - display caches and row display.
//
// Every shown row is stored into the window's cache and then either drawn
// at once or gathered into a batch that is drawn as one rectangle. All of
// it runs under VILock, the screen drawing included: rows come from the
// user-interface thread and from task threads.
#include "imagestore/dispcache.h"
#include "imagestore/display.h"
#include "imagestore/disprows.h"
#include "imagestore/viewgeom.h"
#include "imagestore/vimem.h"
#include "imagestore/virow.h"
#include "imagestore/vispill.h"
#include "imagestore/winpalette.h"
#include "shell/config.h"
#include "shell/mem.h"
#include <cstring>


// Rows enter through DisplayRow, which copies them into the view's cache and then adds them to the
// open batch or puts them on the screen. A full cache covers the whole client area; a band cache
// keeps a few rows, found by folding the client row modulo the band height, and is dropped when
// its batch is flushed. DisplayFlushRect draws from the cache or, without one, reads rows back
// from the image through a temporary batch. The dc_state bits tell how far the pixels and the
// index plane can be used. Locked functions call one another, so the lock must be re-entrant.
enum { MASK_MODE_BUILD = 2129 };

// {==== helpers ==============================================================

i32 DisplayBandRow(const DisplayCache *c, i32 y, i32 *band)
{
    // A missing cache, a zero height (which would divide by zero below) and negative rows all
    // answer band 0, row 0; client row 0 belongs there anyway.
    if (!c || c->dc_height <= 0 || y < 1) {
        if (band)
            *band = 0;
        return 0;
    }
    if (band)
        *band = y / c->dc_height;
    // With a band height of 16, client row 37 gives band 2 and cache row 5.
    return y % c->dc_height;
}

static HWND ViewOf(const VirtualImage *vi)
{
    return (HWND)vi->vi_viewWindow;
}

// The device context to draw with: the caller's, the record's own, or one
// got for the view (released by DCRelease).
struct DrawDC {
    HDC dc;
    // Set only when the context came from GetDC, so that DCRelease gives back nothing it did not
    // take.
    HWND got;
};

static DrawDC DCAcquire(const VirtualImage *vi, HDC given)
{
    if (given)
        return { given, nullptr };
    if (vi->vi_viewDC)
        return { (HDC)vi->vi_viewDC, nullptr };
    HWND view = ViewOf(vi);
    if (!view)
        return { nullptr, nullptr };
    // GetDC can fail and leave dc null while got is set; callers test dc before drawing, and
    // DCRelease tests both.
    return { GetDC(view), view };
}

static void DCRelease(const DrawDC &d)
{
    if (d.got && d.dc)
        ReleaseDC(d.got, d.dc);
}

// The answer tells whether a palette was really selected. Hand it to PaletteOff after drawing, so
// that only a successful selection is undone.
static bool PaletteOn(const VirtualImage *vi, HDC dc)
{
    return vi->vi_palette && SelectWindowPalette(vi, dc, 0) >= 0;
}

static void PaletteOff(const VirtualImage *vi, HDC dc, bool on)
{
    if (on)
        SelectWindowPalette(vi, dc, 1);
}

// Draws rows of 32-bit pixels (top row first, `stride` pixels apart).
static int Draw32(HDC dc, int x, int y, int w, int n, const u32 *rows, int stride, int sourceX,
                  int sourceRows, int sourceY)
{
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // The header takes the full stride as its width, so one row of the cache, or one loose row, is
    // exactly one bitmap row at 32 bits.
    bmi.bmiHeader.biWidth = stride;
    // A negative height marks a top-down bitmap, which makes sourceY count from the first row in
    // memory. sourceRows has to cover sourceY + n, or ZStretchDIBits draws nothing.
    bmi.bmiHeader.biHeight = -sourceRows;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    return ZStretchDIBits(dc, x, y, w, n, sourceX, sourceY, w, n, rows, &bmi, DIB_RGB_COLORS, SRCCOPY, 0);
}

// Draws n rows of cube indexes from `top` (the top row, rows padded to 4
// bytes). The header describes just those rows: the system's reading of a
// source origin inside a top-down bitmap differs between implementations.
static int Draw8(HDC dc, int x, int y, int w, int n, const u8 *top, int width, int sourceX)
{
    struct { BITMAPINFOHEADER h; RGBQUAD c[256]; } bmi = {};
    bmi.h.biSize = sizeof(BITMAPINFOHEADER);
    // Rows of an 8-bit bitmap are read at a 4-byte stride, so the caller's rows need that padding
    // even though the width given here leaves it out.
    bmi.h.biWidth = width;
    bmi.h.biHeight = -n;
    bmi.h.biPlanes = 1;
    bmi.h.biBitCount = 8;
    bmi.h.biClrUsed = 256;
    std::memcpy(bmi.c, CubeColorTable, sizeof bmi.c);
    return ZStretchDIBits(dc, x, y, w, n, sourceX, 0, w, n, top, (BITMAPINFO *)&bmi,
                          DIB_RGB_COLORS, SRCCOPY, 0);
}

// Draws a segment that no cache holds: one row, dithered on palette
// displays with its own first column and row as phase.
static void DrawLooseRow(VirtualImage *vi, HDC dc, const u32 *row, int x0, int n, int y)
{
    if (DisplayIsPalette()) {
        // The index row is handed over as a bitmap row and so rounded up to 4 bytes: n = 5
        // allocates 8.
        size_t bytes = ((size_t)n + 3) & ~(size_t)3;
        u8 *idx = (u8 *)MemAlloc(bytes);
        if (!idx)
            return;
        DitherRowToCube((const u8 *)row, idx, 4, x0, n, 1, y);
        bool pal = PaletteOn(vi, dc);
        Draw8(dc, x0, y, n, 1, idx, n, 0);
        PaletteOff(vi, dc, pal);
        MemFree(idx);
        return;
    }
    Draw32(dc, x0, y, n, 1, row, n, 0, 1, 0);
}

// Only a cache that passes this test can be indexed by client row directly, which is why reading
// back, scrolling and the validity calls insist on it.
static bool IsFull(const DisplayCache *c)
{
    return c && !(c->dc_state & DCS_BAND) && c->dc_pixels;
}

// Draws client rectangle (left, top, w x n) from the cache's planes.
static void DrawFromCache(VirtualImage *vi, HDC dc, int left, int top, int w, int n)
{
    DisplayCache *c = vi->vi_displayCache;
    if (!c || !c->dc_pixels || w <= 0 || n <= 0)
        return;
    // Only the top row is folded into the band. The rectangle has to be contiguous from there:
    // with 16 rows, client row 30 lands on cache row 14, and three rows from it would run past the
    // end, so the next test draws nothing.
    int cacheTop = (c->dc_state & DCS_BAND) ? DisplayBandRow(c, top, nullptr) : top;
    if (cacheTop < 0 || cacheTop + n > c->dc_height || left < 0 || left + w > c->dc_width)
        return;
    bool pal = PaletteOn(vi, dc);
    if (DisplayIsPalette() && c->dc_index) {
        // Pixels stored without dithering, or moved by a scroll, leave the index plane behind. The
        // whole plane is dithered again from the 32-bit pixels before use, and the bits are
        // cleared so that the next draw can skip the work.
        if (!(c->dc_state & DCS_BAND) && (c->dc_state & (DCS_CHANGED | DCS_INDEXSTALE))) {
            DitherRowToCube((const u8 *)c->dc_pixels, c->dc_index, 4, 0, c->dc_width, c->dc_height, 0);
            c->dc_state &= ~(u32)(DCS_CHANGED | DCS_INDEXSTALE);
        }
        // The pointer goes to the start of the cache row, not to column `left`; the column is
        // passed separately as the source x.
        Draw8(dc, left, top, w, n, c->dc_index + (size_t)cacheTop * (c->dc_width + c->dc_indexPad), c->dc_width, left);
    } else {
        Draw32(dc, left, top, w, n, c->dc_pixels, c->dc_width, left, c->dc_height, cacheTop);
    }
    PaletteOff(vi, dc, pal);
}

static void FlushPending(VirtualImage *vi, HDC given)
{
    DisplayCache *c = vi->vi_displayCache;
    if (!c || !c->dc_pending || RectIsEmptyAll(&c->dc_dirty))
        return;
    RECT r = { c->dc_dirty.left, c->dc_dirty.top, c->dc_dirty.right, c->dc_dirty.bottom };
    // The batch is emptied before the drawing, which is why the rectangle was copied out first.
    // DisplayFlushRect finds the cache present and draws straight from it, so this does not
    // recurse.
    c->dc_pending = 0;
    c->dc_dirty = {};
    DisplayFlushRect(ViewOf(vi), vi, given, &r);
}

// }====

// {==== making and freeing ===================================================

static bool ClientSize(const VirtualImage *vi, int *w, int *h)
{
    // A view without a usable client area, for instance one of zero size, falls back to the page
    // size of the record. False means that neither gives a positive size.
    RECT r;
    HWND view = ViewOf(vi);
    if (view && GetClientRect(view, &r) && r.right > 0 && r.bottom > 0) {
        *w = r.right;
        *h = r.bottom;
        return true;
    }
    *w = vi->vi_pageWidth;
    *h = vi->vi_pageHeight;
    return *w > 0 && *h > 0;
}

static void *PlaneAlloc(const VirtualImage *vi, u64 bytes)
{
    // The size arrives as 64 bits so that a product too large for size_t is refused here instead
    // of being cut short by the cast below.
    if (bytes == 0 || bytes > (u64)SIZE_MAX / 2)
        return nullptr;
    size_t size = (size_t)bytes;
    void *p = AllocVIMemoryRetry(ViewOf(vi), &size, nullptr, size, VIMEM_ZERO | VIMEM_STRIP);
    // The allocator reports the size through the pointer. A block shorter than asked for is given
    // back, since every row offset assumes the full plane.
    if (p && size < bytes) {
        FreeVIMemory(p);
        return nullptr;
    }
    return p;
}

// Builds the record and its planes and attaches them only when everything succeeded; on failure
// whatever was allocated is released and the view stays without a cache. It overwrites
// vi_displayCache, so the callers free the old cache first.
static int CacheMake(VirtualImage *vi, int w, int h, u32 state)
{
    DisplayCache *c = (DisplayCache *)MemCalloc(1, sizeof(DisplayCache));
    if (!c)
        return 0;
    c->dc_width = w;
    c->dc_height = h;
    c->dc_bytesPerPixel = 4;
    c->dc_indexPad = CubeRowPadding(w);
    c->dc_state = state;
    // Palette displays need a second plane of one cube index per pixel, with its rows padded for
    // use as an 8-bit bitmap.
    if (DisplayIsPalette()) {
        c->dc_index = (u8 *)PlaneAlloc(vi, (u64)(w + c->dc_indexPad) * (u64)h);
        if (!c->dc_index) {
            MemFree(c);
            return 0;
        }
    }
    c->dc_pixels = (u32 *)PlaneAlloc(vi, (u64)w * (u64)h * 4);
    if (!c->dc_pixels) {
        if (c->dc_index)
            FreeVIMemory(c->dc_index);
        MemFree(c);
        return 0;
    }
    vi->vi_displayCache = c;
    return 1;
}

int DisplayCacheCreate(VirtualImage *vi)
{
    VILockGuard lock;
    if (!vi || DisplayCachePolicy == CACHE_POLICY_NONE)
        return 0;
    // The old cache goes before the size and limit tests, so a refusal further down leaves the
    // view without any cache.
    DisplayCacheFree(vi);
    int w, h;
    if (!ClientSize(vi, &w, &h))
        return 0;
    // The shared section is made as high as the client area now, so that later blits of up to this
    // height find it large enough.
    DisplayDibGrow(vi, h);
    if (DisplayCacheLimit) {
        // Each pixel costs 4 bytes, plus 1 for the index plane on palette displays.
        u64 cacheSize = (u64)w * h * (DisplayIsPalette() ? 5 : 4);
        u64 bits = vi->vi_bitsPerPixel ? vi->vi_bitsPerPixel : 32;
        u64 imageSize = (u64)vi->vi_width * vi->vi_height * bits / 8;
        // No cache is made when the image takes less than the limit's percentage of the cache's
        // memory. With a 1000 x 800 client at 32 bits the cache needs 3,200,000 bytes; at a limit
        // of 50, an image of 1,500,000 bytes gives 30,000 against 32,000 and is refused, while one
        // of 1,600,000 gives 32,000 and is cached.
        if (imageSize / 100 * 100 / (u64)DisplayCacheLimit < cacheSize / 100)
            return 0;
    }
    return CacheMake(vi, w, h, DCS_INVALID);
}

int DisplayCacheCreateBand(VirtualImage *vi, int rows)
{
    VILockGuard lock;
    if (!vi || rows < 1)
        return 0;
    DisplayCacheFree(vi);
    int w, h;
    if (!ClientSize(vi, &w, &h))
        return 0;
    // More rows than the client area has would never be used.
    if (rows > h)
        rows = h;
    // Unlike DisplayCacheCreate this asks neither the policy nor the limit, so batches can gather
    // rows in views that are denied a full cache.
    return CacheMake(vi, w, rows, DCS_INVALID | DCS_BAND);
}

void DisplayCacheRecreate(VirtualImage *vi)
{
    VILockGuard lock;
    if (!vi)
        return;
    // Has to be read before the free, which clears the pointer.
    bool had = vi->vi_displayCache != nullptr;
    // Freed here and not left to DisplayCacheCreate, which returns before its own free when the
    // policy allows no caches.
    DisplayCacheFree(vi);
    if (DisplayCachePolicy == CACHE_POLICY_ALL || had)
        DisplayCacheCreate(vi);
}

void DisplayCacheFree(VirtualImage *vi)
{
    VILockGuard lock;
    DisplayCache *c = vi ? vi->vi_displayCache : nullptr;
    if (!c)
        return;
    if (c->dc_index)
        FreeVIMemory(c->dc_index);
    if (c->dc_pixels)
        FreeVIMemory(c->dc_pixels);
    MemFree(c);
    // Clearing the pointer makes a second call harmless and sends later rows down the path without
    // a cache.
    vi->vi_displayCache = nullptr;
}

// }====

// {==== batches and rows =====================================================

int DisplayBatch(VirtualImage *vi, u32 mode, HDC dc, int rows)
{
    VILockGuard lock;
    if (!vi)
        return 0;
    int acted = 0;
    DisplayCache *c = vi->vi_displayCache;
    // Flushing comes before opening, so a mode with both bits ends the running batch and starts a
    // new one in a single call.
    if ((mode & BATCH_FLUSH) && c && (c->dc_state & DCS_BATCH)) {
        FlushPending(vi, dc);
        c->dc_state &= ~(u32)DCS_BATCH;
        c->dc_pending = 0;
        c->dc_dirty = {};
        // A band cache exists for its batch alone. It is freed here, and this is why the opening
        // part below reads vi_displayCache again.
        if (c->dc_state & DCS_BAND)
            DisplayCacheFree(vi);
        acted = 1;
    }
    if (mode & BATCH_OPEN) {
        c = vi->vi_displayCache;
        if (!c) {
            // `rows` serves as the band height here and as the threshold further down. If no band
            // can be made, no batch is open and DisplayRow draws each row on its own.
            if (!DisplayCacheCreateBand(vi, rows > 0 ? rows : 1))
                return acted;
            c = vi->vi_displayCache;
            c->dc_band = -1;
            // No row from 0 up is equal or next to -2, so the first row of the batch cannot pass
            // for a continuation.
            c->dc_lastRow = -2;
        }
        c->dc_state |= DCS_BATCH;
        c->dc_pending = 0;
        c->dc_dirty = {};
        if (mode & BATCH_THRESHOLD) {
            c->dc_threshold = rows;
            c->dc_state |= DCS_THRESHOLD;
        } else {
            c->dc_threshold = 0;
            c->dc_state &= ~(u32)DCS_THRESHOLD;
        }
        acted = 1;
    }
    return acted;
}

int DisplayCacheStoreRow(VirtualImage *vi, const u32 *row, int x0, int x1, int cacheRow, int dither)
{
    VILockGuard lock;
    DisplayCache *c = vi ? vi->vi_displayCache : nullptr;
    if (!c || !c->dc_pixels || x0 < 0 || x0 > x1 || x1 >= c->dc_width || cacheRow < 0 ||
        cacheRow >= c->dc_height)
        return 0;
    // Both ends are included: columns 10 to 19 are 10 pixels.
    int n = x1 - x0 + 1;
    std::memcpy(c->dc_pixels + (size_t)cacheRow * c->dc_width + x0, row, (size_t)n * 4);
    // With dither set the index plane is kept in step row by row. Otherwise DCS_CHANGED puts the
    // work off until DrawFromCache dithers a full cache as a whole.
    if (DisplayIsPalette() && c->dc_index && dither)
        DitherRowToCube((const u8 *)row, c->dc_index + (size_t)cacheRow * (c->dc_width + c->dc_indexPad) + x0,
                        4, x0, n, 1, cacheRow);
    else
        c->dc_state |= DCS_CHANGED;
    return 1;
}

int DisplayRow(VirtualImage *vi, const u32 *row, int x0, int x1, int y)
{
    VILockGuard lock;
    if (!vi || x1 < x0)
        return 0;
    DisplayCache *c = vi->vi_displayCache;
    bool stored = false;
    if (c) {
        int cacheRow = y;
        if (c->dc_state & DCS_BAND) {
            int band = 0;
            cacheRow = DisplayBandRow(c, y, &band);
            // The dirty area is one rectangle around all pending rows. In a band a gap would make
            // it cover rows never stored: after row 3, row 7 would also draw whatever lies in the
            // slots of rows 4 to 6.
            bool adjacent = y == c->dc_lastRow || y == c->dc_lastRow + 1 || y == c->dc_lastRow - 1;
            // Must happen before the store. With 16 rows, client row 17 goes into the slot of row
            // 1 and would overwrite it while it still waits to be drawn.
            if (c->dc_pending && (band != c->dc_band || !adjacent))
                FlushPending(vi, nullptr);
            c->dc_band = band;
            c->dc_lastRow = y;
        }
        stored = DisplayCacheStoreRow(vi, row, x0, x1, cacheRow, 1) != 0;
    }
    if (stored && (c->dc_state & DCS_BATCH)) {
        // The right and bottom edges are exclusive, hence the added ones.
        PvRect add = { x0, y, x1 + 1, y + 1 };
        RectUnionNonEmpty(&c->dc_dirty, &c->dc_dirty, &add);
        ++c->dc_pending;
        // Counts stored segments, not distinct rows. A batch is drawn when it reaches its
        // threshold, or in a band at the latest after as many segments as the band has rows.
        if (((c->dc_state & DCS_THRESHOLD) && c->dc_threshold > 0 && c->dc_pending >= c->dc_threshold) ||
            ((c->dc_state & DCS_BAND) && c->dc_pending >= c->dc_height))
            FlushPending(vi, nullptr);
        return 1;
    }
    DrawDC d = DCAcquire(vi, nullptr);
    if (!d.dc)
        return 0;
    // A segment the cache refused, for example one reaching past its right edge, is drawn from the
    // caller's pixels instead.
    if (stored)
        DrawFromCache(vi, d.dc, x0, y, x1 - x0 + 1, 1);
    else
        DrawLooseRow(vi, d.dc, row, x0, x1 - x0 + 1, y);
    DCRelease(d);
    return 1;
}

// }====

// {==== drawing rectangles and reading back ==================================

void DisplayFlushRect(HWND view, VirtualImage *vi, HDC given, const RECT *rect)
{
    VILockGuard lock;
    if (!vi || !rect)
        return;
    RECT r = *rect;
    DisplayCache *c = vi->vi_displayCache;
    RECT client = { 0, 0, 0, 0 };
    if (c) {
        client.right = c->dc_width;
        // A band cache can stand for any client row, so its own height must not clip the
        // rectangle; DrawFromCache checks the folded rows.
        client.bottom = (c->dc_state & DCS_BAND) ? 0x7FFFFFFF : c->dc_height;
    } else if (view) {
        GetClientRect(view, &client);
    }
    if (r.left < client.left) r.left = client.left;
    if (r.top < client.top) r.top = client.top;
    if (r.right > client.right) r.right = client.right;
    if (r.bottom > client.bottom) r.bottom = client.bottom;
    int w = r.right - r.left, n = r.bottom - r.top;
    if (w <= 0 || n <= 0)
        return;
    // Without a cache the batch opens a band, and the flushes it causes come back to this function
    // with a cache present and take the drawing path below. If the band cannot be made, DisplayRow
    // still draws each row. The closing flush frees the band again.
    if (!c) {
        u32 *buffer = (u32 *)MemAlloc((size_t)w * 4);
        if (!buffer)
            return;
        DisplayBatch(vi, BATCH_OPEN | BATCH_THRESHOLD, given, RowBatch);
        // Rows that cannot be read back, such as those outside the image, are skipped and the
        // screen keeps what it shows there.
        for (int y = r.top; y < r.bottom; ++y)
            if (DisplayReadBackRow(vi, buffer, r.left, r.right - 1, y))
                DisplayRow(vi, buffer, r.left, r.right - 1, y);
        DisplayBatch(vi, BATCH_FLUSH, given, 0);
        MemFree(buffer);
        return;
    }
    DrawDC d = DCAcquire(vi, given);
    if (!d.dc)
        return;
    DrawFromCache(vi, d.dc, r.left, r.top, w, n);
    DCRelease(d);
}

void RepaintImageView(VirtualImage *vi, const RECT *r)
{
    if (!vi)
        return;
    RECT all;
    if (!r) {
        if (!GetClientRect(ViewOf(vi), &all))
            return;
        r = &all;
    }
    DisplayFlushRect(ViewOf(vi), vi, (HDC)vi->vi_viewDC, r);
}

// Zooms image columns ix0..ix1 (in `pixels`, the image's bytes per pixel)
// into view columns from `first` while the column map stays within the
// span; returns the count written.
static int ZoomColumns(const VirtualImage *vi, const u8 *pixels, int ix0, int ix1, int first, u32 *out)
{
    // The map gives the image column for each view column, in rising order. With entries 0 0 1 1 2
    // 2, image columns 1 to 2 and first = 2, the loop writes columns 1 1 2 2 and returns 4.
    const u16 *map = vi->vi_columnMap;
    int count = vi->vi_columnMapCount, n = 0;
    int bpp = (int)(vi->vi_bytesPerPixel ? vi->vi_bytesPerPixel : 4);
    for (int v = first; v < count && map[v] <= ix1; ++v, ++n) {
        // pixels starts at image column ix0, so `first` has to be a view column whose entry is at
        // least ix0, as FirstColumnAtLeast delivers.
        const u8 *p = pixels + (size_t)(map[v] - ix0) * bpp;
        if (vi->vi_rowFilter && bpp != 4)
            vi->vi_rowFilter(p, (u8 *)(out + n), 1);
        else
            std::memcpy(out + n, p, 4);
    }
    // Pixels that are already 4 bytes wide are filtered in place in one call for the whole run;
    // other depths went through the filter one at a time above.
    if (vi->vi_rowFilter && bpp == 4)
        vi->vi_rowFilter((const u8 *)out, (u8 *)out, (u32)n);
    return n;
}

// The first view column whose map entry is >= image column ix.
static int FirstColumnAtLeast(const VirtualImage *vi, int ix)
{
    int count = vi->vi_columnMapCount, diff = 0;
    const u16 *map = vi->vi_columnMap;
    int i = MapSearchU16(ix, map, count, &diff);
    // Without an exact hit the search may stop on either side of the gap, so the index is moved
    // both ways. For entries 0 3 6 and column 4 it ends on index 2. If every entry is smaller it
    // stays on the last one.
    if (diff != 0) {
        while (i > 0 && map[i - 1] >= ix)
            --i;
        while (i < count - 1 && map[i] < ix)
            ++i;
    } else {
        // Enlarged images repeat entries, and a hit can fall on any of the repeats; the first one
        // is wanted.
        while (i > 0 && map[i - 1] == map[i])
            --i;
    }
    return i;
}

void DisplayZoomImageRow(HWND view, const u8 *pixels, u32 **out, int ix0, int ix1, int iy,
                         int *firstColumn, int *count)
{
    *out = nullptr;
    VirtualImage *vi = VIRecordFromWindow(view);
    if (!vi || !vi->vi_columnMap || !vi->vi_rowMap || vi->vi_columnMapCount <= 0 || vi->vi_rowMapCount <= 0)
        return;
    int diff = 0;
    MapSearchU16(iy, vi->vi_rowMap, vi->vi_rowMapCount, &diff);
    const u16 *cm = vi->vi_columnMap;
    int cc = vi->vi_columnMapCount;
    // An inexact hit means that no view row shows this image row, as happens when a reduced view
    // skips rows.
    if (diff != 0 || ix1 < cm[0] || ix0 > cm[cc - 1])
        return;
    int first = FirstColumnAtLeast(vi, ix0);
    // Sized for all view columns from `first` on, the most that ZoomColumns can write. The count
    // can still be 0 when the span falls between two map entries; the row is allocated then too
    // and has to be freed.
    u32 *row = (u32 *)MemAlloc((size_t)(cc - first) * 4);
    if (!row)
        return;
    int n = ZoomColumns(vi, pixels, ix0, ix1, first, row);
    if (vi->vi_maskView[0] == MASK_MODE_BUILD)
        MaskOverlayRow((u8 *)row, n);
    *out = row;
    *firstColumn = first;
    *count = n;
}

int DisplayReadBackRow(VirtualImage *vi, u32 *out, int x0, int x1, int y)
{
    VILockGuard lock;
    if (!vi || x1 < x0)
        return 0;
    DisplayCache *c = vi->vi_displayCache;
    // A full cache answers without touching the image, and refuses a span that is not wholly
    // inside it. A band cache is passed over, since it holds only the rows of the current batch.
    if (IsFull(c)) {
        if (x0 < 0 || x1 >= c->dc_width || y < 0 || y >= c->dc_height)
            return 0;
        std::memcpy(out, c->dc_pixels + (size_t)y * c->dc_width + x0, (size_t)(x1 - x0 + 1) * 4);
        return 1;
    }
    PvPoint p0 = { x0, y }, p1 = { x1, y }, i0, i1;
    WindowToImagePointYUp(vi, &p0, &i0);
    WindowToImagePointYUp(vi, &p1, &i1);
    if (i0.y < 0 || (u32)i0.y >= vi->vi_height || !vi->vi_width)
        return 0;
    // Both ends are clamped to the image, so a span that runs over its edge still reads the part
    // that exists. The zero width test above keeps `last` from becoming -1.
    i32 last = (i32)vi->vi_width - 1;
    i32 ix0 = i0.x < 0 ? 0 : i0.x > last ? last : i0.x;
    i32 ix1 = i1.x < 0 ? 0 : i1.x > last ? last : i1.x;
    if (ix1 < ix0)
        return 0;
    u32 bpp = vi->vi_bytesPerPixel ? vi->vi_bytesPerPixel : 4;
    u8 *span = (u8 *)MemAlloc((size_t)(ix1 - ix0 + 1) * bpp);
    if (!span)
        return 0;
    int ok = 0;
    if (VIRecordGetRow(vi, span, (u32)ix0, (u32)ix1, (u32)i0.y, VIGET_UNCACHED | VIGET_DIRECT) == 0) {
        u32 *row = nullptr;
        int first = 0, n = 0;
        DisplayZoomImageRow(ViewOf(vi), span, &row, ix0, ix1, i0.y, &first, &n);
        if (row) {
            for (int x = x0; x <= x1; ++x) {
                // Map columns count from vi_viewLeft. With vi_viewLeft = 10 and first = 5, client
                // column 15 takes row[0]; columns outside the zoomed run are set to 0.
                int k = x - vi->vi_viewLeft - first;
                out[x - x0] = k >= 0 && k < n ? row[k] : 0;
            }
            MemFree(row);
            ok = 1;
        }
    }
    MemFree(span);
    return ok;
}

// }====

// {==== scrolling and validity ===============================================

int DisplayScrollCache(VirtualImage *vi, int dx, int dy)
{
    VILockGuard lock;
    DisplayCache *c = vi ? vi->vi_displayCache : nullptr;
    if (!IsFull(c) || (dx == 0 && dy == 0))
        return 0;
    // Set before the distance test, so that a scroll too far to keep anything also marks the cache
    // partly valid. The index plane is not moved and has to be dithered again.
    c->dc_state |= DCS_PARTLY | DCS_CHANGED | DCS_INDEXSTALE;
    int w = c->dc_width, h = c->dc_height;
    if (dx > w || -dx > w || dy > h || -dy > h)
        return 0;
    int keep = w - (dx < 0 ? -dx : dx);
    // With w = 100 and dx = -30, 70 pixels move from column 30 to column 0; with dx = 30 they move
    // from column 0 to column 30. The uncovered strip keeps its old pixels until it is painted.
    size_t dstOff = dx > 0 ? (size_t)dx : 0, srcOff = dx < 0 ? (size_t)-dx : 0;
    auto move = [&](int y) {
        u32 *dst = c->dc_pixels + (size_t)y * w;
        const u32 *src = c->dc_pixels + (size_t)(y - dy) * w;
        std::memmove(dst + dstOff, src + srcOff, (size_t)keep * 4);
    };
    if (keep > 0) {
        // Moving down copies from rows above, so it runs from the bottom up; the other way round a
        // source row would be overwritten before it is read. memmove takes care of the overlap
        // within a row when dy is 0.
        if (dy > 0)
            for (int y = h - 1; y >= dy; --y)
                move(y);
        else
            for (int y = 0; y < h + dy; ++y)
                move(y);
    }
    return 1;
}

int DisplayCacheMode(VirtualImage *vi, u32 mode)
{
    VILockGuard lock;
    DisplayCache *c = vi ? vi->vi_displayCache : nullptr;
    // Mode 0 changes no validity bits and only asks. The bits of `mode` are applied in the order
    // below, so a later one wins where two disagree.
    if (!IsFull(c))
        return CACHE_NONE;
    if (mode & CACHE_MODE_PARTLY)
        c->dc_state |= DCS_PARTLY;
    // A broken-off paint read every row up to the break and left the rest
    // pending: the cache is partly valid from then on, not invalid.
    if (mode & CACHE_MODE_BROKEN)
        c->dc_state = (c->dc_state | DCS_PARTLY) & ~(u32)DCS_INVALID;
    if (mode & CACHE_MODE_INVALID)
        c->dc_state |= DCS_INVALID;
    // On palette displays DCS_CHANGED stays set, because valid pixels may still wait to be
    // dithered into indexes.
    if (mode & CACHE_MODE_VALID)
        c->dc_state &= ~(u32)(DCS_PARTLY | DCS_INVALID | (DisplayIsPalette() ? 0u : (u32)DCS_CHANGED));
    if (c->dc_state & DCS_INVALID) {
        c->dc_state |= DCS_CHANGED;
        return CACHE_IS_INVALID;
    }
    if (c->dc_state & DCS_PARTLY)
        return CACHE_IS_PARTLY;
    return CACHE_IS_VALID;
}

int DisplayCacheInvalidate(VirtualImage *vi)
{
    VILockGuard lock;
    DisplayCache *c = vi ? vi->vi_displayCache : nullptr;
    if (!c)
        return 0;
    // Works on band caches too, unlike DisplayCacheMode.
    c->dc_state |= DCS_INVALID | DCS_CHANGED;
    return 1;
}

int DisplayCacheHasPoint(VirtualImage *vi, int x, int y)
{
    VILockGuard lock;
    DisplayCache *c = vi ? vi->vi_displayCache : nullptr;
    return IsFull(c) && x >= 0 && y >= 0 && x < c->dc_width && y < c->dc_height;
}

// }====
