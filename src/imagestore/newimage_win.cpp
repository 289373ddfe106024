// newimage_win.cpp - the New Edit Window dialog (template 1900).
//
// The dialog edits a working copy of the calling thread's new-image block
// under DialogLock and copies it back on OK. It also answers to the unit,
// resolution, aspect, preset and colour-model controls, which its
// template does not hold; those choices then come from the stored block
// and from FILE:NEW.
#include "imagestore/newimage.h"
#include "imagestore/clipboard.h"
#include "imagestore/display.h"
#include "imagestore/imgwin.h"
#include "rastertools/colorpick.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/threaddata.h"
#include "shell/winplace.h"
#include "shell/zidezlink.h"
#include "zidez/zidez.h"
#include <cstdio>

// Runs a modal dialog whose state lives in these file-level variables, so one dialog at a time can
// use them. NewImageDialog fills them in a fixed order: sources, preset list, selections, then the
// working block. The dialog procedure passes control notices to handlers that change the block
// first and then push the result back into the boxes through NewImageSizeSetup, which also
// refreshes the icon and the size text. Width and height stay in pixels whatever unit is on show;
// the unit and the resolution decide how the boxes display and read them.
static NewImageParams NewImageWork;
static NewImagePresetList NewImagePresets;
static int NewImageUnitSel, NewImagePresetSel;
static RECT NewImageDialogRect;

// NewImageUnitSel must be a valid index: NewImageDialog takes it from NewImageUnitIndex, and the
// units handler checks the range before it stores a new line.
static const NewImageUnit &CurrentUnit(void) { return NewImageUnits[NewImageUnitSel]; }

static void ListSelect(HWND dlg, int id, int line)
{
    SendDlgItemMessageA(dlg, id, CB_SETCURSEL, line, 0);
}

// The mode goes first because the later messages pass bare addresses that the box has to read as
// int. The addresses are those of parameters, which works because SendMessage returns only after
// the box has handled the message.
static void SpinSetInt(HWND box, int min, int max, int value)
{
    SendMessageA(box, ZSM_INTMODE, 0, 0);
    SendMessageA(box, ZSM_SETMIN, 0, (LPARAM)&min);
    SendMessageA(box, ZSM_SETMAX, 0, (LPARAM)&max);
    SendMessageA(box, ZSM_SETVALUE, 0, (LPARAM)&value);
}

static void SpinSetDouble(HWND box, int decimals, double step, double min, double max, double value)
{
    SendMessageA(box, ZSM_DECIMALMODE, 1, 0);
    SendMessageA(box, ZSM_SETDECIMALS, decimals, 0);
    SendMessageA(box, ZSM_SETSTEP, 1, (LPARAM)&step);
    SendMessageA(box, ZSM_SETMIN, 0, (LPARAM)&min);
    SendMessageA(box, ZSM_SETMAX, 0, (LPARAM)&max);
    SendMessageA(box, ZSM_SETVALUE, 0, (LPARAM)&value);
}

// The value of a size box in pixels.
static i32 SpinPixels(HWND box)
{
    // The box answers with a pointer, to an int in pixel mode and to a double otherwise, so the
    // cast must match the mode NewImageSizeSetup set for the current unit.
    const void *value = (const void *)SendMessageA(box, ZSM_GETVALUE, 0, 0);
    if (!value)
        return 0;
    const NewImageUnit &u = CurrentUnit();
    if (u.nu_id == NI_UNIT_PIXELS)
        return *(const int *)value;
    // With nu_perInch 1, a resolution of 72 and 2.3 in the box this is 165.6, and the cast drops
    // the fraction to give 165 pixels.
    return (i32)(NewImageWork.ni_resolution * *(const double *)value / u.nu_perInch);
}

static void NewImageShowSize(HWND dlg)
{
    // NewImageOrient gets the block first because the icon below is chosen from ni_orientation.
    NewImageOrient(&NewImageWork);
    HWND button = GetDlgItem(dlg, IDC_NI_ORIENTATION);
    if (button) {
        // LoadIcon returns a shared icon, so it is not destroyed here.
        HICON icon = LoadIconA(AppInstance, MAKEINTRESOURCEA(
            NewImageWork.ni_orientation == NI_LANDSCAPE ? IDI_LANDSCAPE : IDI_PORTRAIT));
        HDC dc = GetDC(button);
        if (dc && icon)
            DrawIcon(dc, 0, 0, icon);
        // Tested apart from the icon, so that the device context is released even when the icon
        // did not load.
        if (dc)
            ReleaseDC(button, dc);
    }
    char text[64];
    snprintf(text, sizeof text, "Image size: %uk", NewImageSizeK(&NewImageWork));
    SetDlgItemTextA(dlg, IDC_NI_SIZEGROUP, text);
}

// The two clipboard presets dictate the colour model; with other presets the model in the block
// stands and just the buttons are updated. The depth is not touched here, which is why
// NewImageDialog sets it again after OK.
static void NewImageSetModelRadio(HWND dlg, i32 presetId)
{
    if (presetId == NI_PRESET_CLIPCOPY)
        NewImageWork.ni_colorModel = ClipboardImageIsCmyk() ? COLOR_MODEL_CMYK : COLOR_MODEL_RGB;
    else if (presetId == NI_PRESET_SYSCLIPCOPY)
        NewImageWork.ni_colorModel = COLOR_MODEL_RGB;
    CheckRadioButton(dlg, IDC_NI_RGB, IDC_NI_CMYK,
                     NewImageWork.ni_colorModel == COLOR_MODEL_RGB ? IDC_NI_RGB : IDC_NI_CMYK);
}

static void NewImageSizeSetup(HWND dlg)
{
    NewImageShowSize(dlg);
    HWND w = GetDlgItem(dlg, IDC_NI_WIDTH), h = GetDlgItem(dlg, IDC_NI_HEIGHT);
    const NewImageUnit &u = CurrentUnit();
    if (u.nu_id == NI_UNIT_PIXELS) {
        SpinSetInt(w, 1, (int)MaxImageWidth, NewImageWork.ni_width);
        SpinSetInt(h, 1, (int)MaxImageWidth, NewImageWork.ni_height);
        return;
    }
    // f / d is the size of one pixel in the current unit and serves as the lower limit. A zero
    // resolution counts as 1 to avoid dividing by zero. With nu_perInch 1 and 300 pixels per inch,
    // 600 pixels show as 2.
    double f = u.nu_perInch, d = NewImageWork.ni_resolution ? NewImageWork.ni_resolution : 1;
    int decimals = u.nu_id == NI_UNIT_INCHES ? 2 : 1;
    double step = u.nu_id == NI_UNIT_INCHES ? 0.01 : 0.1;
    SpinSetDouble(w, decimals, step, f / d, MaxImageWidth * f / d, NewImageWork.ni_width / d * f);
    SpinSetDouble(h, decimals, step, f / d, MaxImageWidth * f / d, NewImageWork.ni_height / d * f);
}

// The handlers use a list's line number directly as an index into the matching table, so the lines
// must be added in table order and the lists must not sort. For a control the template lacks,
// GetDlgItem gives null and the messages reach no window.
static void NewImageFillLists(HWND dlg)
{
    HWND units = GetDlgItem(dlg, IDC_NI_UNITS);
    for (const NewImageUnit &u : NewImageUnits)
        SendMessageA(units, CB_ADDSTRING, 0, (LPARAM)u.nu_name);
    ListSelect(dlg, IDC_NI_UNITS, NewImageUnitSel);
    NewImageSizeSetup(dlg);
    SpinSetInt(GetDlgItem(dlg, IDC_NI_RESOLUTION), 1, 9999, NewImageWork.ni_resolution);
    HWND aspects = GetDlgItem(dlg, IDC_NI_ASPECTS);
    for (const NewImageAspect &a : NewImageAspects)
        SendMessageA(aspects, CB_ADDSTRING, 0, (LPARAM)a.na_name);
    ListSelect(dlg, IDC_NI_ASPECTS, NewImageWork.ni_aspect);
    HWND presets = GetDlgItem(dlg, IDC_NI_PRESETS);
    for (int i = 0; i < NewImagePresets.pl_count; ++i)
        SendMessageA(presets, CB_ADDSTRING, 0, (LPARAM)NewImagePresets.pl_items[i].np_name);
    ListSelect(dlg, IDC_NI_PRESETS, NewImagePresetSel);
    NewImageSetModelRadio(dlg, NewImageWork.ni_preset);
}

// Entry 0 of the preset list stands for no preset, so the list must hold at least that entry.
// CB_SETCURSEL sends no selection notice, so this does not lead back into NewImagePresetChosen.
static void NewImagePresetNone(HWND dlg)
{
    NewImagePresetSel = 0;
    NewImageWork.ni_preset = NewImagePresets.pl_items[0].np_id;
    ListSelect(dlg, IDC_NI_PRESETS, 0);
}

static void NewImageSwapOrientation(HWND dlg)
{
    i32 id = NewImageWork.ni_preset;
    // A clipboard copy takes its size from the clipboard picture, so the swap is refused with a
    // message and the block stays as it was.
    if (id == NI_PRESET_CLIPCOPY || id == NI_PRESET_SYSCLIPCOPY) {
        bool own = id == NI_PRESET_CLIPCOPY;
        MessageBoxF(dlg, nullptr, MB_OK | MB_ICONINFORMATION, Msg(MSG_NI_ORIENT_COPY),
                    own ? "Copy ZOL Clipbd" : "Copy System Clipbd",
                    own ? "ZOL Clipboard" : "System Clipboard");
        return;
    }
    i32 t = NewImageWork.ni_width;
    NewImageWork.ni_width = NewImageWork.ni_height;
    NewImageWork.ni_height = t;
    NewImageSizeSetup(dlg);
}

static void NewImageSizeChanged(HWND dlg, int id)
{
    i32 value = SpinPixels(GetDlgItem(dlg, id));
    i32 &field = id == IDC_NI_WIDTH ? NewImageWork.ni_width : NewImageWork.ni_height;
    // The comparison is made in pixels, so a notice that brings the same pixel count keeps the
    // chosen aspect and preset. A real change makes both out of date and sets them back to entry
    // 0.
    if (value != field) {
        field = value;
        NewImageWork.ni_aspect = 0;
        ListSelect(dlg, IDC_NI_ASPECTS, 0);
        NewImagePresetNone(dlg);
    }
    // Just the icon and the text are refreshed. NewImageSizeSetup would write into the box the
    // user is still typing in.
    NewImageShowSize(dlg);
}

static void NewImageAspectChosen(HWND dlg, int line)
{
    NewImageWork.ni_aspect = line;
    NewImageApplyAspect(&NewImageWork, line);
    NewImageSizeSetup(dlg);
    // Presets 1 to pl_adjustable - 1 give way to a chosen aspect, while later ones stay selected
    // beside it. With pl_adjustable 5, preset 3 is dropped and preset 6 is kept.
    if (line > 0 && NewImagePresetSel > 0 && NewImagePresetSel < NewImagePresets.pl_adjustable)
        NewImagePresetNone(dlg);
}

static void NewImagePresetChosen(HWND dlg, int line)
{
    // CB_GETCURSEL gives -1 when no line is selected, which ends here too.
    if (line < 0 || line >= NewImagePresets.pl_count)
        return;
    NewImagePresetSel = line;
    NewImageWork.ni_preset = NewImagePresets.pl_items[line].np_id;
    NewImageSetModelRadio(dlg, NewImageWork.ni_preset);
    // Choosing no preset keeps the current width and height.
    if (line == 0)
        return;
    NewImageWork.ni_width = NewImagePresets.pl_items[line].np_width;
    NewImageWork.ni_height = NewImagePresets.pl_items[line].np_height;
    if (line < NewImagePresets.pl_adjustable) {
        NewImageWork.ni_aspect = 0;
        ListSelect(dlg, IDC_NI_ASPECTS, 0);
    }
    // An aspect can still be set here just for presets from pl_adjustable on, so it is applied to
    // the new size and NewImageAspectChosen does not drop the preset again. That call also ends in
    // NewImageSizeSetup.
    if (NewImageWork.ni_aspect != 0)
        NewImageAspectChosen(dlg, NewImageWork.ni_aspect);
    else
        NewImageSizeSetup(dlg);
}

// OK: the width and the height must each lie in 1..MaxImageWidth.
static bool NewImageAccept(HWND dlg)
{
    // 0 means the size is accepted, 1 points to the width, and other values send the focus to the
    // height box.
    int bad = NewImageCheckSize(&NewImageWork);
    if (!bad)
        return true;
    MessageBoxF(dlg, nullptr, MB_OK, Msg(MSG_NI_SIZE_RANGE), (int)MaxImageWidth);
    HWND box = GetDlgItem(dlg, bad == 1 ? IDC_NI_WIDTH : IDC_NI_HEIGHT);
    if (box) {
        SetFocus(box);
        // Selects the whole text so that typing replaces the rejected number.
        SendMessageA(box, EM_SETSEL, 0, -1);
    }
    return false;
}

static INT_PTR CALLBACK NewImageDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    // Takes the message by address and may rewrite it, so it must run before the switch.
    CrackCCMessage(dlg, &msg, &wp, &lp);
    switch (msg) {
    case WM_INITDIALOG:
        PlaceWindow(dlg, &NewImageDialogRect);
        NewImageFillLists(dlg);
        FillColorBox(GetDlgItem(dlg, IDC_NI_COLOR), &ThreadSettings()->sb_canvasColor, 0);
        return TRUE;
    case WM_MOVE:
        // The position is kept for the next PlaceWindow, so the dialog reopens where it was left.
        GetWindowRect(dlg, &NewImageDialogRect);
        return FALSE;
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT *di = (const DRAWITEMSTRUCT *)lp;
        if (di->CtlID != IDC_NI_ORIENTATION)
            return FALSE;
        if (di->itemAction == ODA_DRAWENTIRE)
            NewImageShowSize(dlg);
        else if ((di->itemAction & ODA_SELECT) && (di->itemState & ODS_SELECTED))
            NewImageSwapOrientation(dlg);
        return TRUE;
    }
    case WM_COMMAND: {
        int id = LOWORD(wp), code = HIWORD(wp);
        switch (id) {
        case IDC_NI_SIZESETUP:
            NewImageSizeSetup(dlg);
            return TRUE;
        case IDC_NI_WIDTH:
        case IDC_NI_HEIGHT:
            if (code == ZN_VALUECHANGED)
                NewImageSizeChanged(dlg, id);
            return TRUE;
        case IDC_NI_UNITS: {
            int line = (int)SendDlgItemMessageA(dlg, id, CB_GETCURSEL, 0, 0);
            // A new unit changes just the numbers on show; the pixel size stays.
            if (line >= 0 && line < (int)PV_COUNTOF(NewImageUnits) && line != NewImageUnitSel) {
                NewImageUnitSel = line;
                NewImageWork.ni_unit = NewImageUnits[line].nu_id;
                NewImageSizeSetup(dlg);
            }
            return TRUE;
        }
        case IDC_NI_RESOLUTION: {
            const int *v = (const int *)SendDlgItemMessageA(dlg, id, ZSM_GETVALUE, 0, 0);
            // A missing or non-positive value leaves the old resolution. The pixels stay fixed, so
            // at nu_perInch 1 a width of 600 shows as 2 at 300 and as 4 at 150.
            if (v && *v > 0)
                NewImageWork.ni_resolution = *v;
            NewImageSizeSetup(dlg);
            return TRUE;
        }
        case IDC_NI_ASPECTS: {
            int line = (int)SendDlgItemMessageA(dlg, id, CB_GETCURSEL, 0, 0);
            // A notice with code 0 for the line already set is ignored, while other codes apply
            // the same aspect again.
            if (line >= 0 && line < (int)PV_COUNTOF(NewImageAspects) &&
                (line != NewImageWork.ni_aspect || code != 0))
                NewImageAspectChosen(dlg, line);
            return TRUE;
        }
        case IDC_NI_PRESETS:
            NewImagePresetChosen(dlg, (int)SendDlgItemMessageA(dlg, id, CB_GETCURSEL, 0, 0));
            return TRUE;
        case IDC_NI_COLOR:
            if (code == ZN_PICLDOWN) {
                // The picker works on the thread's settings directly, outside the working block,
                // so copying the block back plays no part in it.
                PickColor(dlg, &ThreadSettings()->sb_canvasColor, ColorChooser);
                FillColorBox(GetDlgItem(dlg, IDC_NI_COLOR), &ThreadSettings()->sb_canvasColor, 0);
            }
            return TRUE;
        case IDC_NI_RGB:
        case IDC_NI_CMYK:
            NewImageWork.ni_colorModel = id == IDC_NI_RGB ? COLOR_MODEL_RGB : COLOR_MODEL_CMYK;
            // The depth follows the model and must be set before the size text is worked out from
            // the block.
            NewImageSetDepth(&NewImageWork);
            NewImageShowSize(dlg);
            return TRUE;
        case IDOK:
            if (NewImageAccept(dlg))
                EndDialog(dlg, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        case IDC_HELPBUTTON:
            ShowHelpTopic(-1);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

static void NewImageGatherSources(NewImageSources *src)
{
    *src = {};
    // Falls back to the system metrics while Display holds zero. The block was cleared first, so
    // without a system clipboard picture its size stays 0.
    src->ns_screenWidth = Display.di_width ? Display.di_width : GetSystemMetrics(SM_CXSCREEN);
    src->ns_screenHeight = Display.di_height ? Display.di_height : GetSystemMetrics(SM_CYSCREEN);
    ActiveImageSize(&src->ns_imageWidth, &src->ns_imageHeight);
    ClipboardImageSize(&src->ns_clipWidth, &src->ns_clipHeight);
    SIZE sys;
    if (SysClipImageSize(&sys)) {
        src->ns_sysClipWidth = sys.cx;
        src->ns_sysClipHeight = sys.cy;
    }
}

INT_PTR NewImageDialog(HWND owner, NewImageParams *params)
{
    DialogLockEnter();
    // Written to the caller's block itself, before the copy is taken, so it remains after Cancel
    // as well.
    if (params->ni_resolution == 0)
        params->ni_resolution = DefaultResolution[0];
    NewImageSources src;
    NewImageGatherSources(&src);
    // The preset index is looked up in this list, so the list has to be built first.
    NewImageBuildPresets(&NewImagePresets, &src);
    NewImageUnitSel = NewImageUnitIndex(params->ni_unit);
    NewImagePresetSel = NewImagePresetIndex(&NewImagePresets, params->ni_preset);
    NewImageWork = *params;
    NewImagePrepare(&NewImageWork, &NewImagePresets);
    INT_PTR r = ModalDialog(AppInstance, IDD_NEWIMAGE, owner, NewImageDlgProc);
    if (r == IDOK) {
        // A preset may have changed the colour model without its depth, so the depth is set once
        // more before the block is copied back.
        NewImageSetDepth(&NewImageWork);
        *params = NewImageWork;
    }
    DialogLockLeave();
    return r;
}
