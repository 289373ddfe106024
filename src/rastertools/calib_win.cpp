// calib_win.cpp - the calibration dialogs (whose layouts are absent) and
// the redraw of image windows after a calibration change.
#include "rastertools/calib.h"
#include "rastertools/cmykcalib.h"
#include "rastertools/rtcmds.h"
#include "imagestore/display.h"
#include "imagestore/imagerec.h"
#include "imagestore/vimage.h"
#include "shell/colorbar.h"
#include "shell/mem.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/settings.h"
#include "shell/toolbox.h"
#include "shell/tasks.h"
#include <cstring>

// Runs the two calibration dialogs and repaints image windows after a calibration change. Each
// dialog works on a static copy, makes it the calling thread's record while the modal dialog runs,
// then puts the real record back and hands both to its merge function. The redraw functions are
// separate entry points; they find the windows through ForEachImage or from the given view, and
// repaint them through RedrawImage.
enum { CALIB_LAYOUT = 32400, CMYK_CALIB_LAYOUT = 29000 };

// The image document windows, with their records and views.
template <typename F> static void ForEachImage(F f)
{
    if (!MdiClientWindow)
        return;
    // The next sibling is asked of w after f returns, so f must not destroy or reorder the window.
    for (HWND w = GetWindow(MdiClientWindow, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        char name[32];
        if (!GetClassNameA(w, name, sizeof name) || lstrcmpA(name, CHILD_CLASS))
            continue;
        VirtualImage *vi = ImageRecordOfWindow(w);
        HWND view = vi ? ImageViewWindow(vi) : nullptr;
        if (view)
            f(vi, view);
    }
}

static bool IsBusy(VirtualImage *vi)
{
    return vi->vi_busyMutex && IsMutexBusy((HANDLE)vi->vi_busyMutex);
}

static void RedrawImage(VirtualImage *vi, HWND view, bool reconvert, bool now)
{
    // The cache is dropped before the repaint, because UpdateWindow has the view painted before it
    // returns.
    if (reconvert)
        DisplayCacheInvalidate(vi);
    InvalidateRect(view, nullptr, FALSE);
    if (now)
        UpdateWindow(view);
}

void CalibRedrawWindows(HWND view, int all)
{
    // The screen rows pass the tables on their way out; only a palette
    // display keeps calibrated colours in its cache.
    bool reconvert = DisplayIsPalette();
    // With `all` set, the given view itself is skipped, so repainting every window takes a second
    // call with `all` 0.
    if (all) {
        ForEachImage([&](VirtualImage *vi, HWND v) {
            if (v != view)
                RedrawImage(vi, v, reconvert, false);
        });
        if (ToolboxWindow)
            InvalidateRect(ToolboxWindow, nullptr, FALSE);
        RedrawPaletteBar();
        return;
    }
    VirtualImage *vi = view ? VIRecordFromWindow(view) : nullptr;
    if (vi && vi->vi_viewWindow)
        RedrawImage(vi, (HWND)vi->vi_viewWindow, reconvert, false);
}

void CmykCalibRedrawWindows(HWND view, int all)
{
    HCURSOR old = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
    if (all) {
        ForEachImage([&](VirtualImage *vi, HWND v) {
            // Only CMYK images are repainted, and their cache is dropped on every kind of display.
            // A busy image is passed over and gets no repaint from this call.
            if (v != view && vi->vi_colorModel == COLOR_MODEL_CMYK && !IsBusy(vi))
                RedrawImage(vi, v, true, false);
        });
        PaintColorSwatches();
        RedrawPaletteBar();
    } else {
        VirtualImage *vi = view ? VIRecordFromWindow(view) : nullptr;
        if (vi && vi->vi_viewWindow && vi->vi_colorModel == COLOR_MODEL_CMYK && !IsBusy(vi))
            RedrawImage(vi, (HWND)vi->vi_viewWindow, true, true);
    }
    SetCursor(old);
}

static INT_PTR CALLBACK NoLayoutProc(HWND dlg, UINT msg, WPARAM wp, LPARAM)
{
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        // The button id is the dialog's result; IDOK is 1, the value CalibMergeFlags takes as
        // confirmed.
        EndDialog(dlg, LOWORD(wp));
        return TRUE;
    }
    return FALSE;
}

int CalibDialog(HWND view)
{
    CalibRecord *record = CalibThreadRecord();
    DialogLockEnter();
    // Static, so a second call from inside the modal dialog would overwrite the copy in use.
    static CalibRecord work;
    work = *record;
    if (!(work.cal_flags & CALIB_BUILT)) {
        for (int c = 0; c < CALIB_CHANNELS; ++c)
            CalibBuildLut(&work, c);
        work.cal_flags |= CALIB_BUILT;
    }
    // Old change marks go, so the merge sees only those set during the dialog. CALIB_PREVIEW makes
    // CalibrateBuffer map through the copy even with the mode off.
    work.cal_flags = (work.cal_flags & ~(u32)CALIB_CHANGE_MASK) | CALIB_PREVIEW;
    i32 previousMode = record->cal_mode;
    CalibSetThreadRecord(&work);
    int r = (int)ModalDialogParam(AppInstance, CALIB_LAYOUT, view ? view : FrameWindow, NoLayoutProc,
                                  (LPARAM)&work);
    CalibSetThreadRecord(record);
    // The layout is absent, so the dialog never confirms: the record stays
    // as it was. A copy buffer only the working copy took goes.
    if (work.cal_copyBuffer && work.cal_copyBuffer != record->cal_copyBuffer)
        MemFree(work.cal_copyBuffer);
    work.cal_copyBuffer = nullptr;
    work.cal_flags &= ~(u32)CALIB_PREVIEW;
    // While the record's own mode is still previousMode, redraw flags can come only from change
    // marks in the working copy.
    CalibMergeFlags(previousMode, &work, record, r);
    DialogLockLeave();
    return r;
}

int CmykCalibDialog(HWND view)
{
    CmykCalibRecord *record = CmykCalibConversionRecord();
    DialogLockEnter();
    static CmykCalibRecord work;
    work = *record;
    work.cc_flags &= ~(u32)0x50;
    CmykCalibSetThreadRecords(&work, &work);
    int r = (int)ModalDialogParam(AppInstance, CMYK_CALIB_LAYOUT, view ? view : FrameWindow, NoLayoutProc,
                                  (LPARAM)&work);
    CmykCalibSetThreadRecords(record, record);
    CmykCalibMergeFlags(&work, record, r);
    DialogLockLeave();
    return r;
}
