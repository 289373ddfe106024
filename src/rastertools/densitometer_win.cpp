// densitometer_win.cpp - the densitometer toolbox, its commands and the
// sampling under the mouse.
#include "rastertools/densitometer.h"
#include "imagestore/gridtypes.h"
#include "imagestore/viewgeom.h"
#include "queue/queuestate.h"
#include "queue/queuetargets.h"
#include "rastertools/msg_rastertools.h"
#include "shell/cmdids.h"
#include "shell/config.h"
#include "shell/errors.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/tasks.h"
#include "shell/toolbox.h"

// Keeps the process-wide densitometer state and drives it from commands and mouse moves. Settings
// flow from the configuration values into DensitometerSet through a refresh; the options dialog
// writes back to the configuration values and not to the set, so a refresh has to follow it. A
// mouse move becomes an image point and a colour, is stored in DensitometerLast and is then
// formatted into its readout, from which a window takes its texts. DensitometerVisible, not the
// window handle, decides whether moves are sampled.
enum { DENS_LAYOUT = 2900, DENS_OPTIONS_LAYOUT = 2930 };

HWND DensitometerWindow;
// Radius 0 with the average needs no sample buffer, so a null pointer with 0 slots is a valid
// starting state.
DensitometerSettings DensitometerSet = { 0, DENS_TOP_RGB, DENS_BOTTOM_OFF, DENS_COORDS_PIXELS,
                                         DENS_METHOD_AVERAGE, nullptr, 0 };
DensitometerLastSample DensitometerLast;
static bool OptionsRunning;

void DensitometerSettingsRefresh(void)
{
    // pv.ini and queue lines may give any number: -1 would sample nothing
    // and divide by zero, a large value overflow the buffer size.
    DensitometerRadius = DensitometerClampRadius(DensitometerRadius);
    // The buffer fields stay as they are. A radius raised here can outgrow the buffer;
    // DensitometerSample then takes one of the size it needs.
    DensitometerSet.ds_radius = DensitometerRadius;
    DensitometerSet.ds_top = DensitometerDisplayTop;
    DensitometerSet.ds_bottom = DensitometerDisplayBottom;
    DensitometerSet.ds_coords = DensitometerDisplayCoords;
    DensitometerSet.ds_method = DensitometerMethod;
}

// Closing or cancelling only hides the window. It lives on until DensitometerDestroy, so the next
// show reuses it.
static INT_PTR CALLBACK DensitometerProc(HWND dlg, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_CLOSE:
        DensitometerHide();
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDCANCEL) {
            DensitometerHide();
            return TRUE;
        }
        break;
    }
    return FALSE;
}

HWND DensitometerCreate(void)
{
    if (DensitometerWindow)
        return DensitometerWindow;
    // The layout is absent from the resources: this gives no window.
    if (!FindResourceA(AppInstance, MAKEINTRESOURCEA(DENS_LAYOUT), (LPCSTR)RT_DIALOG))
        return nullptr;
    DensitometerWindow = CreateDialogParamA(AppInstance, MAKEINTRESOURCEA(DENS_LAYOUT), FrameWindow,
                                            DensitometerProc, 0);
    if (DensitometerWindow)
        RestoreToolboxPosition(DENS_LAYOUT, DensitometerWindow);
    return DensitometerWindow;
}

static void CheckMenus(bool on)
{
    UINT state = MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED);
    if (DrawModeMenu)
        CheckMenuItem(DrawModeMenu, CMD_SHOW_DENSITOMETER, state);
    // Both modes may share one menu, which is then set only once.
    if (PaintModeMenu && PaintModeMenu != DrawModeMenu)
        CheckMenuItem(PaintModeMenu, CMD_SHOW_DENSITOMETER, state);
}

int DensitometerShow(void)
{
    DensitometerSettingsRefresh();
    if (!DensitometerCreate())
        return 0;
    if (DensitometerVisible) {
        ShowWindow(DensitometerWindow, SW_SHOWNOACTIVATE);
        CheckMenus(true);
    }
    return 1;
}

void DensitometerHide(void)
{
    if (DensitometerWindow)
        ShowWindow(DensitometerWindow, SW_HIDE);
    CheckMenus(false);
    // This also ends the sampling, as DensitometerUpdate returns at once while the value is 0.
    DensitometerVisible = 0;
}

void ShowDensitometer(void)
{
    if (DensitometerVisible)
        DensitometerShow();
    else
        DensitometerHide();
}

void DensitometerDestroy(void)
{
    // The position has to be saved while the window still exists. The sample buffer is freed in
    // either case, because sampling can take one without a window.
    if (DensitometerWindow) {
        SaveToolboxPosition(DENS_LAYOUT, DensitometerWindow);
        DestroyWindow(DensitometerWindow);
        DensitometerWindow = nullptr;
    }
    DensitometerSampleBufferFree(&DensitometerSet);
}

void DensitometerFormat(VirtualImage *vi, DensitometerSettings *s, const ColorRec *color, const PvPoint *at)
{
    if (!DensitometerVisible || !vi)
        return;
    DensitometerFormatTexts(s, color, at->x, DensitometerLast.dl_yShown, vi->vi_xResolution,
                            vi->vi_yResolution, &DensitometerLast.dl_readout);
    if (!DensitometerWindow)
        return;
    const DensitometerReadout &r = DensitometerLast.dl_readout;
    for (int b = 0; b < DENS_BLOCKS; ++b)
        for (int f = 0; f < DENS_FIELDS; ++f) {
            // Ids run in fives per block: block 1, field 3 has its label at 2909 and its value at
            // 2919. Fields the model does not use are empty texts, which wipe what an earlier
            // model left there.
            SetDlgItemTextA(DensitometerWindow, 2901 + 5 * b + f, r.dr_label[b][f]);
            SetDlgItemTextA(DensitometerWindow, 2911 + 5 * b + f, r.dr_value[b][f]);
        }
    SetDlgItemTextA(DensitometerWindow, 2923, r.dr_x);
    SetDlgItemTextA(DensitometerWindow, 2924, r.dr_y);
    SetDlgItemTextA(DensitometerWindow, 2929, r.dr_unit);
}

void DensitometerUpdate(VirtualImage *vi, DensitometerSettings *s, LPARAM packed)
{
    // The window never exists (its layout is absent): the densitometer
    // counts as shown while its visibility setting is on.
    if (!DensitometerVisible || !vi || !s)
        return;
    if (vi->vi_busyMutex && IsMutexBusy((HANDLE)vi->vi_busyMutex))
        return;
    DensitometerSettingsRefresh();
    // The casts to short keep the sign: a pointer left of the client area arrives as 0xFFFF and
    // must become -1, not 65535.
    PvPoint at = { (short)LOWORD(packed), (short)HIWORD(packed) };
    ColorRec color = DensitometerLast.dl_color;
    // With both colour readouts off only the point is converted, and the stored colour stays the
    // previous one. The subtraction turns the downward client y into one that grows upwards.
    if (s->ds_top == DENS_TOP_OFF && s->ds_bottom == DENS_BOTTOM_OFF) {
        PvPoint view = { at.x, vi->vi_viewTop - at.y };
        if (!WindowToImagePointInView(vi, &view, &at))
            return;
    } else if (!DensitometerSample(vi, s, &color, &at)) {
        return;
    }
    DensitometerLast.dl_color = color;
    DensitometerLast.dl_point = at;
    // Rows count from the bottom. In an image 100 rows high, row 0 is shown as 99 when the ruler
    // starts at the top, and row 99 as 0.
    DensitometerLast.dl_yShown = GlobalGuides.gd_rulerTopOrigin ? (i32)vi->vi_height - at.y - 1 : at.y;
    ++DensitometerLast.dl_count;
    DensitometerFormat(vi, s, &color, &at);
}

static INT_PTR CALLBACK OptionsProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    // WM_INITDIALOG stores the pointer to the working copy here, and later messages fetch it
    // again.
    DensitometerSettings *work = (DensitometerSettings *)GetWindowLongPtrA(dlg, DWLP_USER);
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dlg, DWLP_USER, lp);
        work = (DensitometerSettings *)lp;
        CheckRadioButton(dlg, DENS_TOP_OFF, DENS_TOP_CMYK, work->ds_top);
        CheckRadioButton(dlg, DENS_BOTTOM_OFF, DENS_BOTTOM_CMYK, work->ds_bottom);
        CheckRadioButton(dlg, DENS_COORDS_OFF, DENS_COORDS_POINTS, work->ds_coords);
        CheckRadioButton(dlg, DENS_METHOD_AVERAGE, DENS_METHOD_FREQUENT, work->ds_method);
        return TRUE;
    case WM_COMMAND: {
        int id = LOWORD(wp);
        if (id == IDOK || id == IDCANCEL) {
            EndDialog(dlg, id);
            return TRUE;
        }
        // The button ids are themselves the setting values, so an id is stored unchanged in the
        // group whose range holds it. An id outside the four ranges changes nothing.
        if (id >= DENS_TOP_OFF && id <= DENS_TOP_CMYK) work->ds_top = id;
        else if (id >= DENS_BOTTOM_OFF && id <= DENS_BOTTOM_CMYK) work->ds_bottom = id;
        else if (id >= DENS_COORDS_OFF && id <= DENS_COORDS_POINTS) work->ds_coords = id;
        else if (id >= DENS_METHOD_AVERAGE && id <= DENS_METHOD_FREQUENT) work->ds_method = id;
        return TRUE;
    }
    }
    return FALSE;
}

INT_PTR DensitometerOptionsDialog(HWND owner, DensitometerSettings *s)
{
    if (OptionsRunning)
        return 2;
    OptionsRunning = true;
    DialogLockEnter();
    // The dialog edits a copy, so a cancel leaves no trace. The copy shares the ds_samples
    // pointer, but only the plain values are taken back, and the buffer's ownership stays with
    // `s`.
    DensitometerSettings work = *s;
    INT_PTR r = ModalDialogParam(AppInstance, DENS_OPTIONS_LAYOUT, owner, OptionsProc, (LPARAM)&work);
    // 1 is IDOK. The values go to the configuration, and `s` sees them only after the caller's
    // refresh.
    if (r == 1) {
        DensitometerRadius = DensitometerClampRadius(work.ds_radius);
        DensitometerDisplayTop = work.ds_top;
        DensitometerDisplayBottom = work.ds_bottom;
        DensitometerDisplayCoords = work.ds_coords;
        DensitometerMethod = work.ds_method;
    }
    DialogLockLeave();
    OptionsRunning = false;
    return r;
}

int DensitometerCommand(HWND, int commandId, QueueState *qs)
{
    bool playing = QueueIsPlaying(qs);
    if (commandId == CMD_SHOW_DENSITOMETER) {
        // A playing queue has set the visibility through VISIBLE=.
        if (!playing)
            DensitometerVisible = !DensitometerVisible;
        ShowDensitometer();
        return 0;
    }
    if (commandId != CMD_DENSITOMETER_OPTIONS)
        return 0;
    DensitometerSettingsRefresh();
    // A playing queue opens no dialog and goes on with the configuration values as they stand.
    // Otherwise any end but OK leaves the command here.
    if (!playing && DensitometerOptionsDialog(FrameWindow, &DensitometerSet) != 1)
        return 0;
    DensitometerSettingsRefresh();
    // At radius 255 a median needs 511 x 511 = 261121 slots, about 2 MB. A failure is reported,
    // but the command still goes on to the display.
    if (!DensitometerSampleBuffer(&DensitometerSet))
        ReportError(PV_ERR_NOMEM, Msg(MSG_DENS_SAMPLE_TOO_LARGE));
    if (DensitometerVisible) {
        if (DensitometerWindow)
            ShowWindow(DensitometerWindow, SW_HIDE);
        DensitometerShow();
    }
    return 0;
}
