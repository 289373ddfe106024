// sysclip_win.cpp - the Windows clipboard: our DIBs out (Export to
// Clipboard, command 6063), another program's DIB or bitmap in, and its
// text typed into the active text entry (6123).
#include "imagestore/clipboard.h"
#include "imagestore/msg_imagestore.h"
#include "imagestore/newimage.h"
#include "imagestore/vimage.h"
#include "imagestore/virow.h"
#include "objects/edit/objquery.h"
#include "objects/edit/objtextentry.h"
#include "queue/queuetargets.h"
#include "rastertools/cmykcalib.h"
#include "shell/config.h"
#include "shell/errors.h"
#include "shell/frame.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/statusbar.h"
#include "shell/tasks.h"
#include "shell/threaddata.h"
#include <cstring>
#include <vector>

// Carries images and text between the program and the Windows clipboard. For export,
// SysClipBeginDib opens the clipboard and returns a locked pixel area, ClipCopyRows fills it row
// by row, and SysClipEndDib hands the block over and closes the clipboard. For import,
// SysClipOpenImage keeps the clipboard open and its data locked in the ClipboardRec until
// SysClipClose. The clipboard is one resource for the whole desktop, so a successful begin or open
// has to be followed by its matching end. Failures that a box has already shown come back as
// PV_ERR_REPORTED.
static void InUseBox(void)
{
    MessageBoxF(nullptr, nullptr, MB_ICONEXCLAMATION, "%s", Msg(MSG_CLIP_IN_USE));
}

static void ExclamationBox(MessageId id)
{
    MessageBoxF(nullptr, nullptr, MB_ICONEXCLAMATION, "%s", Msg(id));
}

// ============================================================================
// { Our DIB out
// ============================================================================

u8 *SysClipBeginDib(i32 width, i32 height, i32 bytesPerPixel, HGLOBAL *handle, size_t *stride)
{
    *handle = nullptr;
    if (!OpenClipboard(FrameWindow)) {
        InUseBox();
        return nullptr;
    }
    // Emptying also makes the frame window the clipboard's owner, which SetClipboardData needs
    // later. The old contents are gone from here on, even if the allocation below fails.
    EmptyClipboard();
    // DIB rows are padded to four bytes: 5 pixels of 3 bytes take 16 bytes, not 15.
    const size_t rowBytes = DibStride(width, 8 * bytesPerPixel);
    const u64 bytes = DIB_INFO_HEADER + (u64)rowBytes * (u64)height;
    // The block starts zeroed: rows a cancelled or failed copy never
    // reaches hold no leftover memory.
    HGLOBAL h = bytes < ((u64)1 << 40) ? GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, (SIZE_T)bytes)
                                       : nullptr;
    u8 *p = h ? (u8 *)GlobalLock(h) : nullptr;
    // On this path the clipboard is closed and *handle stays null, so the caller must not go on to
    // SysClipEndDib.
    if (!p) {
        if (h)
            GlobalFree(h);
        CloseClipboard();
        ReportError(PV_ERR_NOMEM, Msg(MSG_CLIP_SYSTEM));
        return nullptr;
    }
    DibWriteHeader(p, width, height, bytesPerPixel, DefaultResolution[0], DefaultResolution[1]);
    *handle = h;
    *stride = rowBytes;
    return p + DIB_INFO_HEADER;
}

// The block must be unlocked before it is handed over. Once SetClipboardData succeeds the system
// owns it, so it is freed here only when that call fails. A null handle just closes the clipboard.
void SysClipEndDib(HGLOBAL handle)
{
    if (handle) {
        GlobalUnlock(handle);
        if (!SetClipboardData(CF_DIB, handle))
            GlobalFree(handle);
    }
    CloseClipboard();
}

// The canvas colour in the model of the rows (inks for CMYK).
static void CanvasColor(bool cmyk, u8 out[4])
{
    const ColorRec &c = ThreadSettings()->sb_canvasColor;
    // Yellow, magenta and cyan take the places of blue, green and red, so both models keep one
    // byte layout with black in the alpha position.
    if (cmyk) {
        out[0] = c.cr_yellow; out[1] = c.cr_magenta; out[2] = c.cr_cyan; out[3] = c.cr_black;
    } else {
        out[0] = c.cr_blue; out[1] = c.cr_green; out[2] = c.cr_red; out[3] = c.cr_alpha;
    }
}

// Bytes per pixel of an exported DIB: a setting other than 4 counts as 3.
static i32 ClipDepth(void)
{
    return SystemClipboardDepth == 4 ? 4 : 3;
}

// The bounds are inclusive: x0 = 10 and x1 = 19 copy 10 columns. Row y0 lands at the start of the
// DIB's pixels and each later row one stride further on.
int ClipCopyRows(HWND view, ClipboardRec *, i32 x0, i32 y0, i32 x1, i32 y1, i32, i32)
{
    VirtualImage *vi = VIRecordFromWindow(view);
    if (!vi || x1 < x0 || y1 < y0)
        return PV_ERR_REPORTED;
    const i32 w = x1 - x0 + 1, h = y1 - y0 + 1, depth = ClipDepth();
    HGLOBAL handle;
    size_t stride;
    // From here until SysClipEndDib the clipboard is open, so the loop below leaves by break and
    // never by return.
    u8 *dib = SysClipBeginDib(w, h, depth, &handle, &stride);
    if (!dib)
        return PV_ERR_REPORTED;
    const bool cmyk = vi->vi_colorModel == COLOR_MODEL_CMYK;
    const u32 bpp = vi->vi_bytesPerPixel ? vi->vi_bytesPerPixel : 4;
    u8 bg[4];
    // The RGB form is right for CMYK images too, because their rows are converted before they are
    // composited.
    CanvasColor(false, bg);
    u8 *row = ThreadDataGet()->td_rowBufferA, *work = ThreadDataGet()->td_rowBufferB;
    StatusPrintf(view, "%s %s", Msg(MSG_CLIP_TO_SYSTEM), Msg(MSG_CLIP_PRESS_ESC));
    int e = PV_OK;
    for (i32 y = y0; y <= y1 && e == PV_OK; ++y) {
        if (EscPressed(nullptr)) {
            e = PV_ERR_CANCELLED;
            break;
        }
        e = GetVIRow(view, row, (u32)x0, (u32)x1, (u32)y, 0);
        if (e)
            break;
        // Converted in place and before the mask handling, which works on the fourth byte as
        // alpha.
        if (cmyk)
            CmykConvertRow(vi, row, w, (i32)bpp, CMYK_TO_RGB);
        // At 3 bytes the alpha becomes 255, so the composite below sees opaque pixels; at 4 bytes
        // the row's own fourth byte is kept. This test comes first, so such a row is never
        // inverted by the next branch.
        if (vi->vi_maskView[0] == 30901) {
            if (depth == 3)
                for (i32 i = 0; i < w; ++i)
                    row[4 * i + 3] = 255;
        } else if (vi->vi_maskView[1] == 30905) {
            for (i32 i = 0; i < w; ++i)
                row[4 * i + 3] = (u8)(255 - row[4 * i + 3]);
        }
        // A 24-bit DIB has nowhere to keep alpha, so its rows are flattened over the canvas
        // colour. A 32-bit DIB is flattened only when CopyOver is set; otherwise its alpha goes
        // out with the pixels.
        if (CopyOver || depth == 3) {
            std::memcpy(work, row, (size_t)w * 4);
            RowCompositeOverColor(work, w, bg);
            DibPackRow(work, dib + (size_t)(y - y0) * stride, w, depth);
        } else {
            DibPackRow(row, dib + (size_t)(y - y0) * stride, w, depth);
        }
        ProgressPercent(view, y - y0 + 1, h);
    }
    StatusPrintf(view, "%s", "");
    // Reached after Esc or a failed read as well: the rows copied so far still go to the
    // clipboard, and the clipboard is closed before the error is reported.
    SysClipEndDib(handle);
    if (e) {
        ReportError(e, nullptr);
        return PV_ERR_REPORTED;
    }
    return PV_OK;
}

// } Our DIB out

// ============================================================================
// { Another program's image in
// ============================================================================

HPALETTE CopyPaletteHandle(HPALETTE palette)
{
    // The clipboard owns the palette it returns, so the import works on a copy that it can delete.
    // No palette, an empty one or one above 256 entries gives null.
    if (!palette)
        return nullptr;
    UINT n = GetPaletteEntries(palette, 0, 0, nullptr);
    if (n == 0 || n > 256)
        return nullptr;
    std::vector<u8> mem(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
    LOGPALETTE *lp = (LOGPALETTE *)mem.data();
    // 0x300 is the version number Windows requires in a LOGPALETTE.
    lp->palVersion = 0x300;
    lp->palNumEntries = (WORD)n;
    GetPaletteEntries(palette, 0, n, lp->palPalEntry);
    return CreatePalette(lp);
}

// Builds a packed DIB (header, colour table, rows) in a movable block. GetDIBits runs twice: first
// to learn the size of the rows, then to fetch them into the enlarged block. The caller owns the
// unlocked result; null means failure.
HGLOBAL DibFromBitmap(HBITMAP bitmap, DWORD compression, WORD bitCount, HPALETTE palette)
{
    BITMAP bm;
    if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm))
        return nullptr;
    // Zero asks for the bitmap's own depth; depths from 9 to 15 are raised to 16 because a DIB has
    // no such formats.
    if (bitCount == 0)
        bitCount = (WORD)(bm.bmPlanes * bm.bmBitsPixel);
    if (bitCount > 8 && bitCount < 16)
        bitCount = 16;
    BITMAPINFOHEADER bi = {};
    bi.biSize = sizeof bi;
    bi.biWidth = bm.bmWidth;
    bi.biHeight = bm.bmHeight;
    bi.biPlanes = 1;
    bi.biBitCount = bitCount;
    bi.biCompression = compression;
    // Up to 8 bits the table has one 4-byte entry per colour: 8 bits need 4 << 8 = 1024 bytes.
    // 24-bit rows have no table.
    const size_t table = bitCount <= 8 ? ((size_t)4 << bitCount) : bitCount == 16 || bitCount == 32 ? 12 : 0;
    HDC dc = GetDC(nullptr);
    if (!dc)
        return nullptr;
    HPALETTE old = palette ? SelectPalette(dc, palette, FALSE) : nullptr;
    if (palette)
        RealizePalette(dc);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof bi + table);
    bool ok = false;
    if (h) {
        BITMAPINFOHEADER *p = (BITMAPINFOHEADER *)GlobalLock(h);
        *p = bi;
        // With a null pixel pointer GetDIBits only completes the header, including biSizeImage.
        GetDIBits(dc, bitmap, 0, (UINT)bm.bmHeight, nullptr, (BITMAPINFO *)p, DIB_RGB_COLORS);
        bi = *p;
        GlobalUnlock(h);
        // A size left at zero is worked out from the padded row: 5 pixels at 24 bits are (120 +
        // 31) / 32 * 4 = 16 bytes, times the height. Compressed forms get half as much again as a
        // margin.
        if (bi.biSizeImage == 0) {
            bi.biSizeImage = (DWORD)(((u64)bi.biBitCount * (u64)bi.biWidth + 31) / 32 * 4 * (u64)bm.bmHeight);
            if (compression != BI_RGB)
                bi.biSizeImage = bi.biSizeImage * 3 / 2;
        }
        // The block may move, so it is unlocked before this call and its pointer taken again
        // afterwards. If growing fails, the old block is still valid and is freed below because ok
        // stays false.
        HGLOBAL grown = GlobalReAlloc(h, sizeof bi + table + bi.biSizeImage, GMEM_MOVEABLE);
        if (grown) {
            h = grown;
            p = (BITMAPINFOHEADER *)GlobalLock(h);
            *p = bi;
            ok = GetDIBits(dc, bitmap, 0, (UINT)bm.bmHeight, (u8 *)p + sizeof bi + table, (BITMAPINFO *)p,
                           DIB_RGB_COLORS) != 0;
            GlobalUnlock(h);
        }
        if (!ok) {
            GlobalFree(h);
            h = nullptr;
        }
    }
    // The palette has to leave the DC before the caller can delete it.
    if (palette)
        SelectPalette(dc, old, FALSE);
    ReleaseDC(nullptr, dc);
    return h;
}

// Does nothing without a handle, so a second call is harmless. The clipboard is closed last,
// because a block that is not owned belongs to it and must be unlocked while it is still open.
void SysClipClose(ClipboardRec *clip)
{
    if (!clip->cb_winHandle)
        return;
    if (clip->cb_winData)
        GlobalUnlock(clip->cb_winHandle);
    if (clip->cb_winOwned)
        GlobalFree(clip->cb_winHandle);
    clip->cb_winHandle = nullptr;
    clip->cb_winData = nullptr;
    clip->cb_winOwned = false;
    clip->cb_winSize = 0;
    CloseClipboard();
}

// On success the clipboard stays open and the block locked, with cb_dib describing the image,
// until SysClipClose. A call while data is already held returns at once.
int SysClipOpenImage(ClipboardRec *clip)
{
    if (clip->cb_winData)
        return PV_OK;
    if (!IsClipboardFormatAvailable(CF_DIB) && !IsClipboardFormatAvailable(CF_BITMAP)) {
        ExclamationBox(MSG_CLIP_NO_IMAGE);
        return PV_ERR_REPORTED;
    }
    if (!OpenClipboard(FrameWindow)) {
        InUseBox();
        return PV_ERR_REPORTED;
    }
    HGLOBAL h = nullptr;
    bool owned = false;
    // A DIB is preferred since it needs no conversion. Its handle stays the clipboard's property,
    // so owned remains false and it is never freed here.
    if (IsClipboardFormatAvailable(CF_DIB)) {
        h = GetClipboardData(CF_DIB);
    } else {
        HPALETTE pal = nullptr;
        if (IsClipboardFormatAvailable(CF_PALETTE))
            pal = CopyPaletteHandle((HPALETTE)GetClipboardData(CF_PALETTE));
        // A device bitmap has no alpha: deeper than 8 bits it comes as
        // 24-bit rows, which read as opaque (a 32-bit request would give
        // pixels with a zero fourth byte, fully transparent).
        HBITMAP bitmap = (HBITMAP)GetClipboardData(CF_BITMAP);
        BITMAP bm = {};
        WORD bits = bitmap && GetObjectA(bitmap, sizeof bm, &bm) && bm.bmPlanes * bm.bmBitsPixel > 8 ? 24 : 0;
        h = DibFromBitmap(bitmap, BI_RGB, bits, pal ? pal : (HPALETTE)GetStockObject(DEFAULT_PALETTE));
        if (pal)
            DeleteObject(pal);
        owned = true;
        if (!h) {
            CloseClipboard();
            ReportError(PV_ERR_NOMEM, Msg(MSG_CLIP_SYSTEM));
            return PV_ERR_REPORTED;
        }
    }
    const u8 *data = h ? (const u8 *)GlobalLock(h) : nullptr;
    if (!data) {
        if (owned && h)
            GlobalFree(h);
        CloseClipboard();
        ExclamationBox(MSG_CLIP_NO_IMAGE);
        return PV_ERR_REPORTED;
    }
    // The record is filled before the header is checked, so that SysClipClose can undo everything
    // if the check fails.
    clip->cb_winHandle = h;
    clip->cb_winOwned = owned;
    clip->cb_winData = data;
    clip->cb_winSize = GlobalSize(h);
    // Another program's header is checked against the block it came in.
    if (DibParse(data, clip->cb_winSize, &clip->cb_dib) != DIB_OK) {
        SysClipClose(clip);
        ExclamationBox(MSG_CLIP_UNSUPPORTED);
        return PV_ERR_REPORTED;
    }
    return PV_OK;
}

// A quiet query: it shows no box, and returns 0 with *size untouched when there is no usable
// image.
int SysClipImageSize(SIZE *size)
{
    // This also gives up while an import of our own holds the clipboard; the CloseClipboard below
    // would otherwise end that import's hold on its data.
    if (GetOpenClipboardWindow())
        return 0;
    if (!OpenClipboard(FrameWindow))
        return 0;
    int ok = 0;
    if (IsClipboardFormatAvailable(CF_DIB)) {
        HGLOBAL h = GetClipboardData(CF_DIB);
        const u8 *p = h ? (const u8 *)GlobalLock(h) : nullptr;
        DibInfo d;
        if (p && DibParse(p, GlobalSize(h), &d) == DIB_OK) {
            size->cx = d.di_width;
            size->cy = d.di_height;
            ok = 1;
        }
        if (p)
            GlobalUnlock(h);
    } else if (IsClipboardFormatAvailable(CF_BITMAP)) {
        BITMAP bm;
        HBITMAP b = (HBITMAP)GetClipboardData(CF_BITMAP);
        if (b && GetObjectA(b, sizeof bm, &bm)) {
            size->cx = bm.bmWidth;
            size->cy = bm.bmHeight;
            ok = 1;
        }
    }
    CloseClipboard();
    return ok;
}

// Both queries work without opening the clipboard, so they cannot disturb a program that has it
// open.
int SysClipHasText(void) { return IsClipboardFormatAvailable(CF_TEXT) ? 1 : 0; }
int SysClipHasImage(void) { return IsClipboardFormatAvailable(CF_DIB) || IsClipboardFormatAvailable(CF_BITMAP) ? 1 : 0; }

// } Another program's image in

int ClipPasteText(HWND view)
{
    if (!TextEntryActive()) {
        VirtualImage *vi = view ? VIRecordFromWindow(view) : nullptr;
        const SettingsBlock *s = ThreadSettings();
        // The message follows the view's own draw flag, or the thread's mode when the view has no
        // record.
        bool draw = vi ? (vi->vi_windowFlags & VIWIN_DRAW) != 0 : (s && s->sb_mode == MODE_DRAW);
        MessageBoxF(nullptr, nullptr, MB_ICONINFORMATION, "%s", Msg(draw ? MSG_CLIP_TEXT_OBJECTS : MSG_CLIP_TEXT_LASSOS));
        return PV_ERR_REPORTED;
    }
    if (!IsClipboardFormatAvailable(CF_TEXT)) {
        ExclamationBox(MSG_CLIP_UNSUPPORTED);
        return PV_ERR_REPORTED;
    }
    if (!OpenClipboard(FrameWindow)) {
        InUseBox();
        return PV_ERR_REPORTED;
    }
    HGLOBAL h = GetClipboardData(CF_TEXT);
    // Read as unsigned so that characters above 127 reach the text entry as 128 to 255 and not as
    // negative codes.
    const unsigned char *text = h ? (const unsigned char *)GlobalLock(h) : nullptr;
    if (!text) {
        CloseClipboard();
        ExclamationBox(MSG_CLIP_UNSUPPORTED);
        return PV_ERR_REPORTED;
    }
    // Another program's text may lack its terminating zero: never read past
    // the block.
    const size_t size = GlobalSize(h);
    for (size_t i = 0; i < size && text[i]; ++i) {
        // Esc ends the typing but is no error: the characters already entered stay, and the result
        // is PV_OK.
        if (EscPressed(nullptr))
            break;
        ObjTextEntryChar((int)text[i], 0, view);
    }
    GlobalUnlock(h);
    CloseClipboard();
    return PV_OK;
}
