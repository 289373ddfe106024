// display_win.cpp - display capabilities, the shared screen DIB section
// and ZStretchDIBits.
//
// Deep rows reach the screen through one DIB section as wide as the
// screen, selected into a memory device context: each row is calibrated
// for the monitor while it is copied in, then one blit shows the lot.
// Where no DIB section can be made the rows are converted to the device's
// depth and drawn in bands through a device-compatible bitmap.
#include "imagestore/display.h"
#include "platform/threadexit.h"
#include "imagestore/disprows.h"
#include "imagestore/vihooks.h"
#include "imagestore/viewgeom.h"
#include "imagestore/vimem.h"
#include "imagestore/winpalette.h"
#include "rastertools/calib.h"
#include "shell/config.h"
#include "shell/errors.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/mem.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/winplace.h"
#include <cstring>
#include <vector>

// Screen capabilities are read once into Display, and ZStretchDIBits uses them to pick a way of
// drawing. Bitmaps of up to 8 bits go straight to the system. Deep ones are put into top-first row
// order and copied into the shared section for one blit or, where that cannot be used, converted
// band by band. DisplayDibInit has to run before either deep path, so both the blitter and
// DisplayDibGrow call it. The section and the band resources are kept between calls and changed
// under the lock, until DisplayShutdown frees them.
DisplayInfo Display;
int DisplayDibDisabled;

// {==== state ================================================================

typedef HBITMAP (WINAPI *CreateDibSectionFn)(HDC, const BITMAPINFO *, UINT, void **, HANDLE, DWORD);

// The header template: 40 bytes and 256 u16 palette indexes.
struct DibHeader {
    BITMAPINFOHEADER dh_header;
    WORD dh_indexes[256];
};
// 40 bytes of header and 256 indexes of 2 bytes make 552, so this also proves that there is no
// padding between them.
static_assert(sizeof(DibHeader) == 552, "header template of 552 bytes");

// A header with a full colour table, for the 8-bit cube rows.
struct DibHeaderRgb {
    BITMAPINFOHEADER dh_header;
    RGBQUAD dh_colors[256];
};

static DibHeader DisplayDibHeader;
// Looked up at run time; while it is null no section is made and deep rows take the band path.
static CreateDibSectionFn CreateDibSectionProc;
static bool DibInitDone;

// The bitmap stays selected in memDC for its whole life. `replaced` is what it displaced and must
// be selected back before the bitmap is deleted.
static struct {
    HBITMAP bitmap;
    u8 *bits;
    HDC memDC;
    HGDIOBJ replaced;
    int width, height, bitCount;
} Dib;

// Made at start-up and kept until shut-down: a one-row device bitmap of
// screen width.
static HBITMAP OneRowBitmap;

// Band resources of the converting path (under VILock).
static struct {
    // The device is asked once, on the first band drawn, and again only after BandFree has cleared
    // the record.
    bool known;
    int deviceBytes;     // bytes per pixel of the bands
    bool banding;        // the device bands by itself
    u8 *buffer;
    size_t bufferSize;
    HBITMAP bitmap;
    // Size of the kept bitmap, which is reused while the bands have exactly this size.
    int bitmapW, bitmapH;
    HDC memDC;
} Band;

// }====

// {==== start-up and shut-down ==============================================

static void ReadCaps(HDC dc)
{
    Display.di_bitsPerPixel = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    // Whole bytes only: a 4-bit screen gives 0 here, so use di_bitsPerPixel where shallow displays
    // matter.
    Display.di_bytesPerPixel = Display.di_bitsPerPixel / 8;
    Display.di_width = Display.di_width2 = GetDeviceCaps(dc, HORZRES);
    Display.di_height = Display.di_height2 = GetDeviceCaps(dc, VERTRES);
    Display.di_aspect = 100;
}

int DisplayInit(void)
{
    OnSysColorChange();
    InitCubePalette();
    HDC dc = GetDC(nullptr);
    if (!dc) {
        MessageBoxF(nullptr, nullptr, MB_OK | MB_ICONSTOP, "%s", Msg(MSG_NO_DC));
        return 0;
    }
    int version = GetDeviceCaps(dc, DRIVERVERSION);
    int raster = GetDeviceCaps(dc, RASTERCAPS);
    if (version < 0x300) {
        ReleaseDC(nullptr, dc);
        MessageBoxF(nullptr, nullptr, MB_OK | MB_ICONSTOP, "%s", Msg(MSG_DISPLAY_V3));
        return 0;
    }
    // Runs before DisplayDibInit, which then finds di_width filled in and need not get a context
    // of its own.
    ReadCaps(dc);
    if (!(raster & RC_BITBLT)) {
        ReleaseDC(nullptr, dc);
        MessageBoxF(nullptr, nullptr, MB_OK | MB_ICONSTOP, "%s", Msg(MSG_DISPLAY_BITBLT));
        return 0;
    }
    // Only an unset value is filled in.
    if (DisplayAspect[1] == 0)
        DisplayAspect[1] = Display.di_aspect;
    if (!OneRowBitmap) {
        DibHeader *h = (DibHeader *)MemCalloc(1, sizeof(DibHeader));
        if (!h) {
            ReleaseDC(nullptr, dc);
            ReportError(PV_ERR_NOMEM, nullptr);
            return 0;
        }
        h->dh_header.biSize = sizeof(BITMAPINFOHEADER);
        h->dh_header.biWidth = Display.di_width;
        h->dh_header.biHeight = 1;
        h->dh_header.biPlanes = 1;
        h->dh_header.biBitCount = 32;
        UINT usage = DIB_RGB_COLORS;
        // On palette displays the colour table holds indexes into the palette of the context
        // instead of colours, here simply 0 to 255.
        if (Display.di_bitsPerPixel <= 8) {
            for (int i = 0; i < 256; ++i)
                h->dh_indexes[i] = (WORD)i;
            usage = DIB_PAL_COLORS;
        }
        // Without the initialising flag and bits the call only creates a bitmap that suits the
        // device; its contents are undefined. The header is needed just for the call and is freed
        // at once.
        OneRowBitmap = CreateDIBitmap(dc, &h->dh_header, 0, nullptr, (BITMAPINFO *)h, usage);
        MemFree(h);
        if (!OneRowBitmap) {
            ReleaseDC(nullptr, dc);
            MessageBoxF(nullptr, nullptr, MB_OK | MB_ICONSTOP, "%s", Msg(MSG_CREATEDIB_FAILED));
            return 0;
        }
    }
    ReleaseDC(nullptr, dc);
    DisplayDibInit();
    return 1;
}

static void PushRowHook(PvHandle window, const u8 *pixels, u32 x0, u32 x1, u32 y, u32)
{
    VirtualImage *vi = VIRecordFromWindow(window);
    // A record without a view window has nothing to show, so its rows are dropped here.
    if (vi && vi->vi_viewWindow)
        DisplayPushRow((HWND)vi->vi_viewWindow, pixels, x0, x1, y);
}

void DisplayDibInit(void)
{
    if (DibInitDone)
        return;
    DibInitDone = true;
    std::memset(&DisplayDibHeader, 0, sizeof DisplayDibHeader);
    for (int i = 0; i < 256; ++i)
        DisplayDibHeader.dh_indexes[i] = (WORD)i;
    if (!IsWin32s())
        CreateDibSectionProc = (CreateDibSectionFn)(void *)GetModuleProc("GDI32.DLL", "CreateDIBSection");
    // Covers callers that get here without DisplayInit, such as a first use through the exported
    // ZStretchDIBits.
    if (!Display.di_width) {
        HDC dc = GetDC(nullptr);
        if (dc) {
            ReadCaps(dc);
            ReleaseDC(nullptr, dc);
        }
    }
    if (!CubePalette)
        InitCubePalette();
    VIDisplayPushRowHook = PushRowHook;
}

static void DibFree(void)
{
    // A bitmap cannot be deleted while it is selected into a context, so the old object goes back
    // first, then the bitmap and last the context are deleted.
    if (Dib.memDC && Dib.replaced)
        SelectObject(Dib.memDC, Dib.replaced);
    if (Dib.bitmap)
        DeleteObject(Dib.bitmap);
    if (Dib.memDC)
        DeleteDC(Dib.memDC);
    Dib = {};
}

static void BandFree(void)
{
    // The band bitmap is selected only during a blit and can be deleted directly.
    if (Band.bitmap)
        DeleteObject(Band.bitmap);
    if (Band.memDC)
        DeleteDC(Band.memDC);
    MemFree(Band.buffer);
    Band = {};
}

void DisplayShutdown(void)
{
    VILockGuard lock;
    if (OneRowBitmap)
        DeleteObject(OneRowBitmap);
    OneRowBitmap = nullptr;
    FreeCubePalette();
    BandFree();
    DibFree();
    // A hook that someone else has installed since is left alone.
    if (VIDisplayPushRowHook == PushRowHook)
        VIDisplayPushRowHook = nullptr;
    // Lets a later DisplayDibInit do the whole set-up again.
    DibInitDone = false;
}

// }====

// {==== the shared DIB section ===============================================

int DisplayDibGrow(VirtualImage *vi, int rows)
{
    VILockGuard lock;
    DisplayDibInit();
    int want = DisplayIsPalette() ? 8 : 32;
    // The 0 returned here, for a section already large enough, and for a failure are the same, so
    // callers that need the section have to look at Dib.bitmap.
    if (Display.di_bitsPerPixel < 8 || !CreateDibSectionProc || DisplayDibDisabled || rows <= 0)
        return 0;
    if (Dib.bitmap && Dib.bitCount == want && Dib.height >= rows)
        return 0;
    int height = rows;
    if (Dib.bitmap && Dib.bitCount == want && Dib.height > height)
        height = Dib.height;
    if (Dib.memDC && Dib.replaced)
        SelectObject(Dib.memDC, Dib.replaced);
    Dib.replaced = nullptr;
    if (Dib.bitmap)
        DeleteObject(Dib.bitmap);
    // From here on the old section is gone. The fields are cleared so that a failure below leaves
    // a plain "no section" state and no pointer to freed bits; memDC is kept for the next attempt.
    Dib.bitmap = nullptr;
    Dib.bits = nullptr;
    Dib.height = 0;

    HWND frame = FrameWindow;
    HDC ref = GetDC(frame);
    if (!ref)
        return 0;
    HPALETTE old = nullptr;
    if (vi && GetWindowPaletteHandle(vi))
        old = SelectPalette(ref, GetWindowPaletteHandle(vi), FALSE);
    DibHeaderRgb h = {};
    h.dh_header.biSize = sizeof(BITMAPINFOHEADER);
    h.dh_header.biWidth = Display.di_width > 0 ? Display.di_width : GetSystemMetrics(SM_CXSCREEN);
    // A positive height makes the section bottom-up, which DrawThroughSection allows for when it
    // places rows.
    h.dh_header.biHeight = height;
    h.dh_header.biPlanes = 1;
    h.dh_header.biBitCount = (WORD)want;
    if (want == 8)
        std::memcpy(h.dh_colors, CubeColorTable, sizeof h.dh_colors);
    void *bits = nullptr;
    HBITMAP bm = CreateDibSectionProc(ref, (BITMAPINFO *)&h, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bm && !Dib.memDC)
        Dib.memDC = CreateCompatibleDC(ref);
    if (bm && !Dib.memDC) {
        DeleteObject(bm);
        bm = nullptr;
    }
    if (old)
        SelectPalette(ref, old, FALSE);
    ReleaseDC(frame, ref);
    // A bitmap whose bits cannot be reached is of no use, because rows are written by direct
    // copying.
    if (!bm || !bits) {
        if (bm)
            DeleteObject(bm);
        return 0;
    }
    Dib.bitmap = bm;
    Dib.bits = (u8 *)bits;
    Dib.width = h.dh_header.biWidth;
    Dib.height = height;
    Dib.bitCount = want;
    Dib.replaced = SelectObject(Dib.memDC, bm);
    return 1;
}

// }====

// {==== ZStretchDIBits =======================================================

// Scratch row of the calling thread (rows are calibrated one at a time).
namespace {
struct CalibratedRow { std::vector<u8> bytes; };
}

static u8 *ScratchRow(size_t bytes)
{
    // The buffer belongs to the calling thread and only grows. The pointer holds until a later
    // call on that thread needs more bytes, so it must not be kept.
    std::vector<u8> &scratch = PerThread<CalibratedRow>().bytes;
    try {
        if (scratch.size() < bytes)
            scratch.resize(bytes);
    } catch (...) {
        return nullptr;
    }
    return scratch.data();
}

// The rows of the source rectangle in the order they appear on the screen
// from the top: memory row of the first, and the step between them.
struct RowOrder { i64 first; int step; };

static RowOrder SourceRows(bool topDown, int ys, int hs, bool flipped)
{
    // Visual top first: a bottom-up source's top row is its last.
    RowOrder o = topDown ? RowOrder{ ys, 1 } : RowOrder{ (i64)ys + hs - 1, -1 };
    // Flipping starts at the other end and steps the other way. For ys = 2 and hs = 3, a top-down
    // source is read 2, 3, 4 and a bottom-up one 4, 3, 2; flipped, the two change places.
    if (flipped)
        o = topDown ? RowOrder{ (i64)ys + hs - 1, -1 } : RowOrder{ ys, 1 };
    return o;
}

static int DrawThroughSection(HDC dc, int xd, int yd, int wd, int hd, int xs, int ws, int hs,
                              const u8 *bits, size_t stride, RowOrder order, DWORD rop, DWORD flags)
{
    // -1 sends the caller to the band path, while 0 or more is the final answer, a failed blit
    // included.
    if (ws > Dib.width || hs > Dib.height || Dib.bitCount != 32)
        return -1;
    // GDI may still have queued work on the section; it has to finish before the bits are written
    // directly.
    GdiFlush();
    for (int r = 0; r < hs; ++r) {
        const u8 *src = bits + (size_t)(order.first + (i64)order.step * r) * stride + (size_t)xs * 4;
        // In a bottom-up section the top row is the last in memory: with 768 rows, r = 0 goes to
        // row 767. The picture therefore starts at 0,0 of memDC whatever the height of the
        // section. Rows of 4-byte pixels need no padding.
        u8 *dst = Dib.bits + (size_t)(Dib.height - 1 - r) * (size_t)Dib.width * 4;
        std::memcpy(dst, src, (size_t)ws * 4);
        if (!(flags & ZSTRETCH_NOCALIB)) {
            // The result may be the same buffer or another one; in the latter case it has to be
            // copied back, since the blit reads the section.
            u8 *mapped = CalibrateBuffer(dst, ws, 4, 0);
            if (mapped != dst)
                std::memcpy(dst, mapped, (size_t)ws * 4);
        }
    }
    SetStretchBltMode(dc, COLORONCOLOR);
    BOOL ok = StretchBlt(dc, xd, yd, wd, hd, Dib.memDC, 0, 0, ws, hs, rop);
    // Makes sure the blit has read the section before the next call writes over it.
    GdiFlush();
    return ok ? hs : 0;
}

static int DrawInBands(HDC dc, int xd, int yTop, int wd, int xs, int ws, int hs, const u8 *bits,
                       size_t stride, int srcBytes, RowOrder order, DWORD rop, DWORD flags)
{
    if (!Band.known) {
        int bytes = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES) / 8;
        // Devices of 2 or 4 bytes get 24-bit bands, and SetDIBits converts these to the real
        // format. Less than 8 bits per pixel gives 0, and nothing is drawn.
        Band.deviceBytes = bytes == 2 || bytes == 4 ? 3 : bytes;
        Band.banding = (GetDeviceCaps(dc, RASTERCAPS) & RC_BANDING) != 0;
        Band.known = true;
    }
    int db = Band.deviceBytes;
    if (db <= 0)
        return 0;
    // Bitmap rows end on 4-byte boundaries: 101 pixels of 3 bytes are 303 bytes, rounded up to
    // 304.
    size_t rowBytes = ((size_t)ws * db + 3) & ~(size_t)3;
    int band = DisplayBandHeight(hs, RowBatch, ws, db, Band.banding);
    if (Band.bufferSize < rowBytes * band) {
        MemFree(Band.buffer);
        Band.buffer = nullptr;
        Band.bufferSize = 0;
        // When memory is short the band is halved until it fits, for example 64, 32, 16, and
        // drawing gives up only when a single row cannot be had. The loop below then works with
        // the smaller band.
        while (!(Band.buffer = (u8 *)MemAlloc(rowBytes * band)) && band >= 2)
            band /= 2;
        if (!Band.buffer)
            return 0;
        Band.bufferSize = rowBytes * band;
    }
    u8 *scratch = ScratchRow((size_t)ws * srcBytes);
    if (!scratch)
        return 0;
    if (!Band.memDC && !(Band.memDC = CreateCompatibleDC(dc)))
        return 0;
    for (int done = 0; done < hs; done += band) {
        int n = hs - done < band ? hs - done : band;
        // The last band is often shorter and needs its own bitmap: 150 rows in bands of 64 are
        // drawn as 64, 64 and 22.
        if (!Band.bitmap || Band.bitmapW != ws || Band.bitmapH != n) {
            if (Band.bitmap)
                DeleteObject(Band.bitmap);
            Band.bitmap = CreateCompatibleBitmap(dc, ws, n);
            Band.bitmapW = ws;
            Band.bitmapH = n;
            if (!Band.bitmap)
                return 0;
        }
        // The band buffer is bottom-up: its last row is the band's top.
        for (int j = 0; j < n; ++j) {
            // For the second band of 64 rows, j = 0 takes visual row 127 and j = 63 takes row 64.
            int visual = done + (n - 1 - j);
            const u8 *src = bits + (size_t)(order.first + (i64)order.step * visual) * stride +
                            (size_t)xs * srcBytes;
            // Calibration gets a copy, so the caller's pixels are not written to.
            std::memcpy(scratch, src, (size_t)ws * srcBytes);
            const u8 *row = scratch;
            if (!(flags & ZSTRETCH_NOCALIB))
                row = CalibrateBuffer(scratch, ws, srcBytes, 0);
            ConvertRowToDevice(row, Band.buffer + (size_t)j * rowBytes, ws, srcBytes, db);
        }
        BITMAPINFO bmi = {};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = ws;
        bmi.bmiHeader.biHeight = n;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = (WORD)(db * 8);
        // SetDIBits requires that the bitmap is not selected into any context, which is why it is
        // selected afterwards and put back at the end of each round.
        if (!SetDIBits(dc, Band.bitmap, 0, (UINT)n, Band.buffer, &bmi, DIB_RGB_COLORS))
            return 0;
        HGDIOBJ old = SelectObject(Band.memDC, Band.bitmap);
        if (!old)
            return 0;
        SetStretchBltMode(dc, COLORONCOLOR);
        // The width is stretched to wd, but each source row takes one row on the screen; the
        // band's offset `done` is therefore used as the screen offset too.
        StretchBlt(dc, xd, yTop + done, wd, n, Band.memDC, 0, 0, ws, n, rop);
        SelectObject(Band.memDC, old);
    }
    return hs;
}

extern "C" __declspec(dllexport) int WINAPI ZStretchDIBits(
    HDC dc, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs,
    const void *bitsIn, const BITMAPINFO *info, UINT usage, DWORD rop, DWORD flags)
{
    if (!dc || !bitsIn || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return 0;
    const BITMAPINFOHEADER &h = info->bmiHeader;
    int bitCount = h.biBitCount;
    // 64 bits keep the negation and the sums of the range test below from overflowing.
    i64 width = h.biWidth, height = h.biHeight < 0 ? -(i64)h.biHeight : h.biHeight;
    bool topDown = h.biHeight < 0;
    // The source rectangle must lie inside the bitmap it names.
    if (wd == 0 || hd == 0 || ws <= 0 || hs <= 0 || xs < 0 || ys < 0 || width <= 0 ||
        (i64)xs + ws > width || (i64)ys + hs > height)
        return 0;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
        bitCount != 32)
        return 0;
    // Returns before the lock, since this path uses neither the section nor the band resources.
    if (bitCount <= 8)
        return StretchDIBits(dc, xd, yd, wd, hd, xs, ys, ws, hs, bitsIn, info, usage, rop) ? hs : 0;
    if (h.biCompression == BI_BITFIELDS) {
        const DWORD *masks = (const DWORD *)info->bmiColors;
        // Bit fields are accepted only where they describe the same layout as plain 32-bit pixels,
        // so the rest of the code need not know about masks.
        if (bitCount != 32 || masks[0] != 0xFF0000 || masks[1] != 0xFF00 || masks[2] != 0xFF)
            return 0;
    } else if (h.biCompression != BI_RGB) {
        return 0;
    }
    // 101 pixels of 24 bits are 2424 bits, which round up to 76 double words or 304 bytes.
    size_t stride = (size_t)((width * bitCount + 31) / 32 * 4);
    const u8 *bits = (const u8 *)bitsIn;
    bool flipped = hd < 0;
    RowOrder order = SourceRows(topDown, ys, hs, flipped);
    // A negative height names the bottom row and draws upwards at the source's own height: yd = 99
    // with 100 rows starts at row 0. The reversed row order does the flipping, so both paths can
    // draw downwards.
    int yTop = flipped ? yd + 1 - hs : yd;
    int hDest = flipped ? hs : hd;

    VILockGuard lock;
    DisplayDibInit();
    // On palette displays the section holds 8-bit indexes, so deep rows go through bands there.
    // The limit of twice the screen height, or 2048 rows when that is unknown, keeps one tall
    // source from growing the section without bound.
    if (bitCount == 32 && CreateDibSectionProc && !DisplayDibDisabled && !DisplayIsPalette() &&
        hs <= 2 * (Display.di_height > 0 ? Display.di_height : 1024)) {
        DisplayDibGrow(nullptr, hs);
        // The section itself is tested, because DisplayDibGrow also returns 0 when the existing
        // one is large enough.
        if (Dib.bitmap) {
            int r = DrawThroughSection(dc, xd, yTop, wd, hDest, xs, ws, hs, bits, stride, order, rop, flags);
            if (r >= 0)
                return r;
        }
    }
    return DrawInBands(dc, xd, yTop, wd, xs, ws, hs, bits, stride, bitCount / 8, order, rop, flags);
}

// }====
