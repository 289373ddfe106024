// imgfilelib_win.cpp - the reading side of the image-format library bridge:
// the image-library mutex, the header reads, the import read into a DIB,
// the page question and the two small dialogs of library files.
#include "imagefiles/accubridge.h"
#include "accuimr/accuimr.h"
#include "imagefiles/fmtfile.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/fmttable.h"
#include "imagefiles/rowlayout.h"
#include "imagefiles/msg_imagefiles.h"
#include "imagestore/imgwin.h"
#include "imagestore/newimage.h"
#include "resources/resource.h"
#include "shell/errors.h"
#include "shell/frame.h"
#include "shell/mem.h"
#include "shell/msgtable.h"
#include "shell/framehelp.h"
#include "shell/winplace.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/statusbar.h"
#include "shell/tasks.h"
#include "imagefiles/filedlgids.h"
#include "zidez/zidez.h"
#include <cstdio>
#include <cstring>

// Reads files through the image-format library, for header facts, whole imports and previews, with
// one process-wide mutex around those reads. TakeLibrary creates the mutex on first use, and a
// successful take is paired with ReleaseLibrary on the way out. Header reads fill an ImageFileInfo
// from a callback that then cancels the read. An import runs AccuReadImportDIB, then
// ImportDIBNextRow per row, then FreeImportDIB, which gives back the library image that the rows
// come from. ImageFileUsesLibrary decides whether a file takes this path, and AskImagePage picks
// the page of a file with several.
HANDLE ImageLibMutex;
u32 ImageLibOptions;

// {==== the image-library mutex

HANDLE ImageFileMutexOpen(HANDLE current)
{
    if (IsWin32s())
        return nullptr;
    if (current)
        return current;
    SECURITY_ATTRIBUTES sa = { sizeof sa, nullptr, TRUE };
    // Created unowned, so the thread that makes it must wait for it like any other.
    HANDLE m = CreateMutexA(&sa, FALSE, nullptr);
    if (!m)
        return nullptr;
    // Two threads may make one at the same time: the first stored wins.
    HANDLE old = InterlockedCompareExchangePointer(&ImageLibMutex, m, nullptr);
    // The loser closes its own handle and takes the winner's; with two mutexes both threads could
    // enter the library at once.
    if (old) {
        CloseHandle(m);
        return old;
    }
    return m;
}

void ImageFileMutexClose(void)
{
    // The handle is swapped out before it is closed, so a second call finds null and does not
    // close it again.
    HANDLE m = InterlockedExchangePointer(&ImageLibMutex, nullptr);
    if (m && !IsWin32s())
        CloseHandle(m);
}

// Takes the library: 1 with the mutex held (or on Win32s, without one),
// 0 when there is none, or, with busyTest, when another thread holds it.
static int TakeLibrary(bool busyTest)
{
    ImageLibMutex = ImageFileMutexOpen(ImageLibMutex);
    // A null handle means two things: on Win32s work goes on without a lock, elsewhere the mutex
    // could not be made and the library is refused.
    if (!ImageLibMutex)
        return IsWin32s() ? 1 : 0;
    // busyTest turns a wait into a refusal: previews and ordinary header reads give up, while
    // imports and size queries wait their turn.
    if (busyTest && IsMutexBusy(ImageLibMutex))
        return 0;
    WaitForSingleObject(ImageLibMutex, INFINITE);
    return 1;
}

static void ReleaseLibrary(void)
{
    // A Win32 mutex belongs to the thread that took it, so this must run on that same thread, once
    // per successful take.
    if (ImageLibMutex)
        ReleaseMutex(ImageLibMutex);
}

// A file opened for reading with writing by others refused.
static HANDLE OpenForRead(const char *path)
{
    // Failure is INVALID_HANDLE_VALUE, not null, here as from CreateFileA.
    if (!path || !*path)
        return INVALID_HANDLE_VALUE;
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// }==== the image-library mutex
// {==== header reads

int __cdecl AccuHeaderOnlyCallback(const BITMAPINFO *header, void *user)
{
    ImageFileInfo *info = (ImageFileInfo *)user;
    if (header && info) {
        const BITMAPINFOHEADER &h = header->bmiHeader;
        AccuInfoFromHeader(info, h.biWidth, h.biHeight, h.biBitCount, h.biCompression, h.biXPelsPerMeter,
                           h.biYPelsPerMeter, (u32)DefaultResolution[0], (u32)DefaultResolution[1]);
    }
    // Cancelling stops the read once the header is known, so no pixels are decoded. The callers
    // therefore count ACCU_ERR_CANCEL as success.
    return ACCU_ERR_CANCEL;
}

int __cdecl AccuReadRowCallback(u8 *, void *, int, int)
{
    return -1;
}

int AccuPageCount(const char *path)
{
    return AccuLibPageCount(path);
}

int AccuReadFileInfo(const char *path, ImageFileInfo *info)
{
    if (!info)
        return -1;
    // With bit 0 of the options set the call waits for the library instead of returning -2.
    if (!TakeLibrary(!(info->fi_options & 1)))
        return -2;
    // An error count is also at most 1, so a page asked for in a file of one or unknown pages
    // falls back to the first.
    int pages = AccuLibPageCount(path);
    if (pages <= 1)
        info->fi_page = 0;
    HANDLE f = OpenForRead(path);
    if (f == INVALID_HANDLE_VALUE) {
        ReleaseLibrary();
        return -1;
    }
    int r = AccuLibReadFile(f, 0, (int)info->fi_page, AccuReadRowCallback, info, AccuHeaderOnlyCallback);
    // fi_page goes in as the page wanted and comes out as the last page's index, 4 for a file of 5
    // pages. This must follow the read, which still needs the wanted page.
    if (pages > 1)
        info->fi_page = (u32)(pages - 1);
    CloseHandle(f);
    FmtFileFacts(path, info);
    ReleaseLibrary();
    return r == 0 || r == ACCU_ERR_CANCEL ? 0 : -1;
}

int AccuGetImageSize(const char *path, i32 size[2], u32 *bits, int page)
{
    if (!size)
        return 0;
    if (!TakeLibrary(false))
        return 0;
    HANDLE f = OpenForRead(path);
    if (f == INVALID_HANDLE_VALUE) {
        ReleaseLibrary();
        return 0;
    }
    // The facts are gathered in a local record, so a failed read leaves the caller's size and bits
    // unchanged.
    ImageFileInfo info = {};
    int r = AccuLibReadFile(f, 0, page, AccuReadRowCallback, &info, AccuHeaderOnlyCallback);
    CloseHandle(f);
    ReleaseLibrary();
    if (r != 0 && r != ACCU_ERR_CANCEL)
        return 0;
    size[0] = (i32)info.fi_width;
    size[1] = (i32)info.fi_height;
    if (bits)
        *bits = info.fi_bitsPerPixel;
    return 1;
}

// }==== header reads
// {==== the import read

namespace {
struct AccuProgressState { HWND ps_window; int ps_started; };
}

static int __stdcall AccuProgressCallback(void *user, int n)
{
    AccuProgressState *s = (AccuProgressState *)user;
    // A negative result tells the library to stop, and the import then ends without an image.
    if (EscPressed(nullptr))
        return -1;
    if (!s->ps_started) {
        // Only the first call passes on the library's n. It is raised to at least 1 because
        // ProgressStep gets -1 for each step and 0 at the end.
        ProgressStep(s->ps_window, n > 0 ? n : 1);
        s->ps_started = 1;
    }
    ProgressStep(s->ps_window, -1);
    return 0;
}

int AccuReadImportDIB(const char *path, const i32 *wanted, AccuImportDIB *dib)
{
    if (!dib)
        return 0;
    if (!TakeLibrary(false))
        return 0;
    // Set before anything can fail below, so that FreeImportDIB after a failed read has no library
    // image to free.
    dib->id_image = -1;
    AccuLibSetLoadSize(wanted ? wanted[0] : 0, wanted ? wanted[1] : 0);
    HANDLE f = OpenForRead(path);
    if (f == INVALID_HANDLE_VALUE) {
        // The system error is saved first, because reporting and releasing make calls that could
        // replace it.
        SaveLastError(PV_ERR_SYSTEM);
        ReportError(PV_ERR_SYSTEM, path);
        ReleaseLibrary();
        return 0;
    }
    AccuProgressState ps = { GetActiveImageWindow(), 0 };
    char name[PV_MAX_PATH];
    FileNameOfPath(path, name);
    StatusPrintf(ps.ps_window, Msg(MSG_LIB_READING), name, Msg(MSG_LIB_PRESS_ESC));
    AccuLibSetProgress(&ps, AccuProgressCallback, 1);
    INT_PTR image = AccuLibLoadPage(f, 0, dib->id_page);
    // Cleared straight after the load, since ps lives on this stack frame and must not be reached
    // later.
    AccuLibSetProgress(nullptr, nullptr, 0);
    ProgressStep(ps.ps_window, 0);
    StatusPrintf(ps.ps_window, "%s", "");

    bool ok = false;
    HGLOBAL g = nullptr;
    BITMAPINFOHEADER *bh = nullptr;
    if (image >= 0) {
        int w = 0, h = 0, bits = 0;
        g = AccuLibGetDIB(image, &w, &h, &bits);
        // On success the block stays locked, as id_bits points into it; FreeImportDIB unlocks it.
        bh = g ? (BITMAPINFOHEADER *)GlobalLock(g) : nullptr;
        AccuDibLayout l;
        if (bh && AccuDibFind((const u8 *)bh, GlobalSize(g), &l)) {
            // The row is widened in place, so the buffer must hold both the stored bytes and 4
            // bytes per pixel. Ten 4-bit pixels take 5 bytes stored but 40 widened: 10 cells of 4.
            size_t cells = l.dl_width > l.dl_packed ? l.dl_width : l.dl_packed;
            dib->id_rowBuffer = (u8 *)MemCalloc(cells, 4);
            if (dib->id_rowBuffer) {
                dib->id_width = l.dl_width;
                dib->id_height = l.dl_height;
                dib->id_bitsPerPixel = l.dl_bits;
                dib->id_stride = l.dl_stride;
                dib->id_packed = l.dl_packed;
                dib->id_bits = (const u8 *)bh + l.dl_pixelOffset;
                std::memcpy(dib->id_table, l.dl_table, sizeof dib->id_table);
                // Points into dib itself, so a copied record would still refer to the first one's
                // table.
                dib->id_colorTable = l.dl_hasTable ? dib->id_table : nullptr;
                ok = true;
            }
        }
    }
    CloseHandle(f);
    if (!ok) {
        // The block is unlocked while the image still exists; id_image stays -1, so nothing is
        // freed twice.
        if (bh)
            GlobalUnlock(g);
        if (image >= 0)
            AccuLibFreeImage(image);
    } else {
        dib->id_header = bh;
        dib->id_dib = g;
        dib->id_image = image;
        dib->id_nextRow = 0;
        dib->id_flags |= ACCU_DIB_LOADED;
    }
    ReleaseLibrary();
    return ok ? 1 : 0;
}

void ImportDIBNextRow(AccuImportDIB *dib, u8 **row)
{
    if (!dib)
        return;
    // A null row skips one: the counter moves on without a copy. Past the last row *row is left as
    // it was. The pointer handed out is the same buffer each time, so a row lasts only until the
    // next call.
    if (row && dib->id_rowBuffer && dib->id_nextRow < dib->id_height) {
        // Rows come in stored order, bottom row first, as AccuDibFind refuses top-down DIBs. The
        // step is id_stride, but only id_packed bytes are copied, leaving out the padding.
        std::memcpy(dib->id_rowBuffer, dib->id_bits + (size_t)dib->id_nextRow * dib->id_stride, dib->id_packed);
        if (dib->id_colorTable)
            ExpandPaletteRow(dib->id_rowBuffer, dib->id_colorTable, (i32)dib->id_width, (int)dib->id_bitsPerPixel);
        else
            ConvertRowDepth(dib->id_rowBuffer, (i32)dib->id_width, (int)((dib->id_bitsPerPixel + 7) / 8),
                            ROW_LAYOUT_32BIT);
        *row = dib->id_rowBuffer;
    }
    dib->id_nextRow++;
}

void FreeImportDIB(AccuImportDIB *dib)
{
    if (!dib)
        return;
    // Unlocks before the image is freed. Each handle is then reset, so a second call does nothing
    // more.
    if (dib->id_header && dib->id_dib)
        GlobalUnlock(dib->id_dib);
    dib->id_header = nullptr;
    if (dib->id_image >= 0) {
        TakeLibrary(false);
        AccuLibFreeImage(dib->id_image);
        ReleaseLibrary();
    }
    dib->id_image = -1;
    MemFree(dib->id_rowBuffer);
    dib->id_rowBuffer = nullptr;
    dib->id_flags &= ~(u32)ACCU_DIB_LOADED;
}

// }==== the import read
// {==== the page question and the two dialogs

static RECT PageDialogRect, PhotoCdDialogRect;

static INT_PTR CALLBACK ImagePageDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dlg, DWLP_USER, lp);
        // The caller's int carries the page count in and the chosen page number, from 1, out.
        int pages = *(int *)lp;
        char text[160];
        std::snprintf(text, sizeof text, Msg(MSG_LIB_PAGES), pages);
        SetDlgItemTextA(dlg, IDC_PAGE_TEXT, text);
        HWND spin = GetDlgItem(dlg, IDC_PAGE_SPIN);
        i32 lo = 1, hi = pages, v = 1;
        SendMessageA(spin, ZSM_SETMIN, 0, (LPARAM)&lo);
        SendMessageA(spin, ZSM_SETMAX, 0, (LPARAM)&hi);
        SendMessageA(spin, ZSM_SETVALUE, 0, (LPARAM)&v);
        PlaceWindow(dlg, &PageDialogRect);
        return TRUE;
    }
    case WM_MOVE:
        GetWindowRect(dlg, &PageDialogRect);
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK: {
            // The control answers with a pointer; if it gives none, the caller's value stays the
            // page count.
            const i32 *v = (const i32 *)SendDlgItemMessageA(dlg, IDC_PAGE_SPIN, ZSM_GETVALUE, 0, 0);
            int *value = (int *)GetWindowLongPtrA(dlg, DWLP_USER);
            if (v && value)
                *value = *v;
            EndDialog(dlg, 1);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dlg, 2);
            return TRUE;
        case IDC_HELP_BUTTON:
            ShowHelpTopic(-1);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

INT_PTR ImagePageDialog(HWND owner, int *value)
{
    DialogLockEnter();
    INT_PTR r = ModalDialogParam(AppInstance, IDD_IMAGE_PAGE, owner, ImagePageDlgProc, (LPARAM)value);
    DialogLockLeave();
    return r;
}

// The six resolution buttons by index.
static const int PhotoCdButtons[6] = { 32005, 32004, 32003, 32006, 32007, 32008 };

static INT_PTR CALLBACK PhotoCdDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    int *index = (int *)GetWindowLongPtrA(dlg, DWLP_USER);
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dlg, DWLP_USER, lp);
        int *in = (int *)lp;
        // A start index outside 0..5 becomes 0.
        int i = *in < 0 || *in > 5 ? 0 : *in;
        // Stored one higher, because GetPropA gives 0 for a missing property and index 0 must
        // differ from that. The choice waits here until OK, so Cancel leaves the caller's index
        // alone.
        SetPropA(dlg, "PvPcdIndex", (HANDLE)(INT_PTR)(i + 1));
        // Button ids do not follow the indexes: index 0 is 32005 and index 2 is 32003. The range
        // given here must still span all six.
        CheckRadioButton(dlg, 32003, 32008, PhotoCdButtons[i]);
        ShowWindow(GetDlgItem(dlg, 32008), SW_HIDE);
        PlaceWindow(dlg, &PhotoCdDialogRect);
        return TRUE;
    }
    case WM_MOVE:
        GetWindowRect(dlg, &PhotoCdDialogRect);
        return FALSE;
    case WM_DESTROY:
        // Windows expects a window's properties to be removed before it is gone.
        RemovePropA(dlg, "PvPcdIndex");
        return FALSE;
    case WM_COMMAND: {
        int id = LOWORD(wp);
        for (int i = 0; i < 6; i++)
            if (id == PhotoCdButtons[i]) {
                SetPropA(dlg, "PvPcdIndex", (HANDLE)(INT_PTR)(i + 1));
                return TRUE;
            }
        if (id == IDOK) {
            // Undoes the offset: button 32006 has index 3, is stored as 4 and comes back as 3.
            if (index)
                *index = (int)(INT_PTR)GetPropA(dlg, "PvPcdIndex") - 1;
            EndDialog(dlg, 1);
            return TRUE;
        }
        if (id == IDCANCEL) {
            EndDialog(dlg, 2);
            return TRUE;
        }
        if (id == IDC_HELP_BUTTON) {
            ShowHelpTopic(-1);
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

INT_PTR PhotoCDOptionsDialog(HWND owner, int *index)
{
    DialogLockEnter();
    INT_PTR r = ModalDialogParam(AppInstance, IDD_PHOTOCD, owner, PhotoCdDlgProc, (LPARAM)index);
    DialogLockLeave();
    return r;
}

int AskImagePage(const char *path, int *page, int ask)
{
    // Returns 0 for a single page, 1 for several and -1 when the user cancels. With ask 0 and
    // several pages, *page is not written.
    int pages = AccuLibPageCount(path);
    if (pages < 2) {
        if (page)
            *page = 0;
        return 0;
    }
    if (!ask)
        return 1;
    int value = pages;
    if (ImagePageDialog(FrameWindow, &value) != 1)
        return -1;
    // The dialog counts from 1 and *page from 0, so a typed 3 gives page 2.
    int p = AccuPageFromValue(value, pages);
    if (page)
        *page = p;
    return 1;
}

// }==== the page question and the two dialogs

int ImageFileUsesLibrary(const char *path, int type, int askPage)
{
    int index = FormatIndexByType(type);
    if (index < 0)
        return 0;
    int lib = (ImageFormatTable[index].fe_flags & FMTF_LIBRARY) ? 1 : 0;
    bool ask = askPage && type != 28;
    // TIFF has no library flag and starts at 0; the file's contents may change that. If the probe
    // fails, it stays 0.
    if (type == FMT_TYPE_TIFF) {
        ImageFileInfo info = {};
        if (ImageFileProbe(path, type, &info) == 0) {
            bool compressed = (info.fi_typeFlags & IMGF_COMPRESSED) != 0;
            // Bit 0 of ImageLibOptions stops compression alone from choosing the library. An
            // uncompressed 24-bit TIFF keeps 0, while a colour-mapped or 1-bit one gets 1 either
            // way.
            if (compressed && !(ImageLibOptions & 1))
                lib = 1;
            else if (!(info.fi_typeFlags & IMGF_COLORMAPPED) && info.fi_bitsPerPixel >= 8)
                ;   // the capability bit decides
            else
                lib = 1;
        }
    }
    if (ask && lib == 1) {
        int page = 0;
        // Called with ask 0, so no dialog appears; it only tells whether there are several pages,
        // which turns 1 into 1025 (1 + 1024).
        if (AskImagePage(path, &page, 0) == 1)
            lib = 1025;
    }
    return lib;
}

// {==== the preview read

u16 DefaultPreviewAspect = 100, ScreenPreviewAspect = 100;

namespace {
struct PreviewAbort { int (*pa_abort)(void); int pa_stopped; };
}

static int __stdcall AccuAbortCallback(void *user, int)
{
    PreviewAbort *a = (PreviewAbort *)user;
    if (a->pa_abort && a->pa_abort()) {
        // Remembered so that, after the load, a stop by the caller can be told from a file the
        // library could not read.
        a->pa_stopped = 1;
        return -1;
    }
    return 0;
}

int AccuPreviewFile(HWND control, const char *path, int (*abort)(void), u8 **buffer, u32 *width, u32 *height)
{
    if (!buffer || !width || !height)
        return 0;
    *buffer = nullptr;
    PreviewAbort pa = { abort, 0 };
    auto stopped = [&pa]() { return pa.pa_stopped || (pa.pa_abort && pa.pa_abort()); };
    // Returns 0 when the preview was stopped or could not start, and 1 when it is finished, even
    // without a picture; *buffer is then null.
    if (stopped() || !TakeLibrary(true))
        return 0;
    int result = 1;
    bool failed = true;
    INT_PTR image = -1;
    HGLOBAL g = nullptr;
    const u8 *dib = nullptr;
    u8 *row = nullptr;
    // Runs once; each break leads to the shared cleanup below, which relies on failed and result
    // as they stand.
    do {
        i32 info[ACCU_INFO_WORDS] = {};
        if (AccuLibFileInfo(path, info) < 0 || stopped())
            break;
        RECT r;
        if (!control || !IsWindow(control) || !GetClientRect(control, &r) || r.right <= 0 || r.bottom <= 0) {
            result = 0;
            break;
        }
        u32 cw = (u32)r.right, ch = (u32)r.bottom;
        *width = cw;
        *height = ch;
        u8 *buf = (u8 *)MemAlloc((size_t)cw * ch * 4);
        if (!buf)
            break;
        *buffer = buf;
        COLORREF bg = GetSysColor(COLOR_WINDOW);
        // The whole client area gets the window colour in B, G, R order, so the margins around a
        // smaller picture are already painted.
        for (size_t i = 0; i < (size_t)cw * ch; i++) {
            buf[i * 4] = GetBValue(bg);
            buf[i * 4 + 1] = GetGValue(bg);
            buf[i * 4 + 2] = GetRValue(bg);
            buf[i * 4 + 3] = 0;
        }
        // The ratio in percent, 200 against 100 giving 200, multiplied in 64 bits so that it
        // cannot overflow; without two positive values the default applies.
        u32 aspect = info[6] > 0 && info[7] > 0 ? (u32)((i64)info[6] * 100 / info[7]) : DefaultPreviewAspect;
        u32 pw, ph;
        AccuPreviewFit(cw, ch, (u32)info[1], (u32)info[2], aspect, ScreenPreviewAspect, &pw, &ph);
        if (!pw || !ph)
            break;
        AccuLibSetLoadSize((int)pw, (int)ph);
        AccuLibSetProgress(&pa, AccuAbortCallback, 1);
        image = AccuLibLoadFile(path);
        AccuLibSetProgress(nullptr, nullptr, 0);
        if (pa.pa_stopped) {
            result = 0;
            break;
        }
        if (image < 0 || stopped())
            break;
        int w = 0, h = 0, bits = 0;
        g = AccuLibGetDIB(image, &w, &h, &bits);
        dib = g ? (const u8 *)GlobalLock(g) : nullptr;
        AccuDibLayout l;
        if (!dib || !AccuDibFind(dib, GlobalSize(g), &l))
            break;
        size_t cells = l.dl_width > l.dl_packed ? l.dl_width : l.dl_packed;
        row = (u8 *)MemAlloc(cells * 4);
        if (!row)
            break;
        // Centres the fitted size: a height of 60 in a client of 100 starts at row 20.
        u32 y0 = (ch - (ph < ch ? ph : ch)) / 2, x0 = (cw - (pw < cw ? pw : cw)) / 2;
        // The loaded image may differ from the size asked for, so its real size is cut to the
        // space left from the start point. Without this the copy could run past buf.
        u32 rows = l.dl_height < ch - y0 ? l.dl_height : ch - y0;
        u32 cols = l.dl_width < cw - x0 ? l.dl_width : cw - x0;
        for (u32 y = 0; y < rows; y++) {
            std::memcpy(row, dib + l.dl_pixelOffset + (size_t)y * l.dl_stride, l.dl_packed);
            if (l.dl_hasTable)
                ExpandPaletteRow(row, l.dl_table, (i32)l.dl_width, (int)l.dl_bits);
            else
                ConvertRowDepth(row, (i32)l.dl_width, (int)((l.dl_bits + 7) / 8), ROW_LAYOUT_32BIT);
            // DIB rows are copied in stored order, so buf also has its bottom row first.
            std::memcpy(buf + ((size_t)(y0 + y) * cw + x0) * 4, row, (size_t)cols * 4);
        }
        failed = false;
    } while (false);
    if (stopped())
        result = 0;
    MemFree(row);
    // A half-made picture is never handed out: on failure or a stop the buffer goes and the
    // pointer is null again.
    if ((failed || result == 0) && *buffer) {
        MemFree(*buffer);
        *buffer = nullptr;
    }
    // The order counts: unlock the block, free the image that supplied it, and only then let other
    // threads into the library.
    if (dib)
        GlobalUnlock(g);
    if (image >= 0)
        AccuLibFreeImage(image);
    ReleaseLibrary();
    return result;
}

// }==== the preview read
