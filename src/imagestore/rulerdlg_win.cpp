// rulerdlg_win.cpp - the Ruler Options and Set Guide dialogs, the guides
// file buttons, command 6239 and the VIEW:RULERS queue hook.
#include "imagestore/guides.h"
#include "imagestore/guideblock.h"
#include "imagestore/rulerunits.h"
#include "imagestore/newimage.h"
#include "queue/queuehooks.h"
#include "queue/queuestate.h"
#include "rastertools/colorpick.h"
#include "shell/config.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/threaddata.h"
#include "shell/winplace.h"
#include "shell/zidezlink.h"
#include "zidez/zidez.h"
#include <commdlg.h>
#include <cstdio>
#include <cstring>
#include <initializer_list>

// Lets the user edit ruler settings and guide positions, and applies them to a window.
// RulerOptionsDialog and SetGuideDialog share one static working block and window, which they fill
// under the dialog lock and copy back when the result is 1. RulersCommand sits above the options
// dialog: it edits GlobalGuides, hands the outcome to the window's own block and then shows, hides
// or redraws the rulers. The ids of the on/off and unit radio buttons are also the values stored
// in the block, so they cannot be renumbered by themselves.
enum {
    IDD_RULERS = 31500, IDC_RULER_ON = 31501, IDC_RULER_OFF = 31502, IDC_RULER_TOP = 31503,
    IDC_RULER_SHOWGUIDES = 31504, IDC_RULER_PIXELS = 31505, IDC_RULER_POINTS = 31508,
    IDC_RULER_ORIGX = 31509, IDC_RULER_ORIGY = 31510, IDC_RULER_COLOR = 31511, IDC_RULER_XOR = 31512,
    IDC_RULER_BELOW = 31513, IDC_GUIDES_CLEAR = 31514, IDC_GUIDES_LOAD = 31515, IDC_GUIDES_MERGE = 31516,
    IDC_GUIDES_SAVE = 31517, IDC_RULER_LOCK = 31518, IDC_RULER_SNAP = 31519,
    IDD_SETGUIDE = 31550, IDC_SETGUIDE_VALUE = 31551, IDC_SETGUIDE_UNIT = 31552,
};

static GuidesBlock GuidesWork;          // the dialog copy, under DialogLock
// The window whose image limits the guide positions. It may be null, in which case there is no
// image, and it is set back to null when a dialog ends.
static HWND GuidesWorkWindow;
static RECT RulerDialogRect, SetGuideDialogRect;

static i32 DefaultDpi(void)
{
    return DefaultResolution[0] > 0 ? DefaultResolution[0] : 300;
}

// The limits go in before the value. ZSV_SILENT goes with the value because the dialogs answer a
// change notice by reading the box back into the block.
static void SpinInt(HWND box, int mn, int mx, int v)
{
    SendMessageA(box, ZSM_INTMODE, 1, 0);
    SendMessageA(box, ZSM_SETMIN, 0, (LPARAM)&mn);
    SendMessageA(box, ZSM_SETMAX, 0, (LPARAM)&mx);
    SendMessageA(box, ZSM_SETVALUE, ZSV_SILENT, (LPARAM)&v);
}

static void SpinDouble(HWND box, int decimals, double step, double mn, double mx, double v)
{
    SendMessageA(box, ZSM_DECIMALMODE, 1, 0);
    SendMessageA(box, ZSM_SETDECIMALS, 1, decimals);
    SendMessageA(box, ZSM_SETSTEP, 1, (LPARAM)&step);
    SendMessageA(box, ZSM_SETMIN, 0, (LPARAM)&mn);
    SendMessageA(box, ZSM_SETMAX, 0, (LPARAM)&mx);
    SendMessageA(box, ZSM_SETVALUE, ZSV_SILENT, (LPARAM)&v);
}

static const double UnitFactor[4] = { 1, 1, 25.4, 72 }, UnitScale[4] = { 1, 0.01, 0.1, 0.1 };
static const int UnitDecimals[4] = { 0, 2, 1, 1 };

// The spin's value in sub-units of unit index u.
static bool SpinSubUnits(HWND box, int u, i32 *out)
{
    // With no box or no value the result is false and *out keeps what it held.
    const void *v = box ? (const void *)SendMessageA(box, ZSM_GETVALUE, 0, 0) : nullptr;
    if (!v)
        return false;
    *out = u == 0 ? *(const int *)v : RoundHalfAway(*(const double *)v * (u == 1 ? 100 : 10));
    return true;
}

// Loads both origin boxes from the values stored for the current unit, so switching units needs no
// conversion of the text on show. An unknown unit leaves the boxes alone.
static void RulerOptionsSetOrigin(HWND dlg, GuidesBlock *b)
{
    int u = RulerUnitIndex(b->gd_rulerUnits);
    if (u < 0)
        return;
    const i32 W = (i32)MaxImageWidth;
    for (int a = 0; a < 2; ++a) {
        HWND box = GetDlgItem(dlg, a == 0 ? IDC_RULER_ORIGX : IDC_RULER_ORIGY);
        if (!box)
            continue;
        if (u == 0) {
            SpinInt(box, -W, W, b->gd_originU[0][a]);
        } else {
            // A resolution below 1 counts as 300. The limit is the largest image width turned into
            // the unit, and the origin may lie that far on either side of zero.
            double r = b->gd_rulerDpi[a] < 1 ? 300 : b->gd_rulerDpi[a], mx = W / r * UnitFactor[u];
            SpinDouble(box, UnitDecimals[u], UnitScale[u], -mx, mx, b->gd_originU[u][a] * UnitScale[u]);
        }
    }
    RulerConvertUnits(b, 0);
}

// Clearing, merging and saving need at least one guide in the block, while loading stays
// available. GuidesFileCommand calls this after each command because the counts may have changed.
static void EnableGuideButtons(HWND dlg, const GuidesBlock *b)
{
    const BOOL any = b->gd_vertCount > 0 || b->gd_horzCount > 0;
    for (int id : { IDC_GUIDES_CLEAR, IDC_GUIDES_MERGE, IDC_GUIDES_SAVE })
        if (HWND w = GetDlgItem(dlg, id))
            EnableWindow(w, any);
}

static int GuidesFileDialog(HWND owner, char *path, int id)
{
    // The file dialog also reads this buffer as the initial name, so it must start out empty.
    char file[PV_MAX_PATH] = "";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    // The filter list ends with two nulls: the one written here and the one the literal adds.
    ofn.lpstrFilter = "Guides Files (*.GUD)\0*.gud\0All Files (*.*)\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = ObjectFilePath;
    ofn.lpstrDefExt = "gud";
    ofn.lpstrTitle = id == IDC_GUIDES_SAVE ? "Save Guides" : "Load Guides";
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST |
                (id == IDC_GUIDES_SAVE ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    BOOL ok = id == IDC_GUIDES_SAVE ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    if (!ok)
        return 0;
    std::snprintf(path, PV_MAX_PATH, "%s", file);
    if (ofn.nFileOffset > 0 && ofn.nFileOffset < PV_MAX_PATH) {
        std::memcpy(ObjectFilePath, file, ofn.nFileOffset);
        ObjectFilePath[ofn.nFileOffset] = 0;
    }
    return 1;
}

static void GuidesFileCommand(HWND dlg, GuidesBlock *b, int id)
{
    char path[PV_MAX_PATH];
    if (id == IDC_GUIDES_CLEAR) {
        // The slots are freed before the counts drop to zero because the counts bound these loops.
        // The test against GUIDES_MAX keeps a count that is too large inside the arrays.
        for (i32 i = 0; i < b->gd_vertCount && i < GUIDES_MAX; ++i)
            b->gd_vert[i] = GUIDE_FREE;
        for (i32 i = 0; i < b->gd_horzCount && i < GUIDES_MAX; ++i)
            b->gd_horz[i] = GUIDE_FREE;
        b->gd_vertCount = b->gd_horzCount = 0;
    } else if (id == IDC_GUIDES_LOAD || id == IDC_GUIDES_MERGE) {
        // A merge is refused only when both lists are full; room in one of them is enough to go
        // on.
        if (id == IDC_GUIDES_MERGE && b->gd_vertCount >= GUIDES_MAX && b->gd_horzCount >= GUIDES_MAX) {
            MessageBoxF(FrameWindow, Msg(MSG_GUIDES_CAPTION), MB_OK, Msg(MSG_GUIDES_FULL), (int)GUIDES_MAX);
        } else if (GuidesFileDialog(dlg, path, id)) {
            // Without a window the reader gets a null image.
            VirtualImage *vi = GuidesWorkWindow ? VIRecordFromWindow(GuidesWorkWindow) : nullptr;
            int r = GuidesReadFile(vi, b, path, id == IDC_GUIDES_LOAD ? GUIDES_REPLACE : GUIDES_MERGE);
            if (r)
                ReportError(r, path);
            else
                std::snprintf(GlobalGuides.gd_guidesFile, PV_MAX_PATH, "%s", path);
        }
    } else if (id == IDC_GUIDES_SAVE) {
        if ((b->gd_vertCount > 0 || b->gd_horzCount > 0) && GuidesFileDialog(dlg, path, id)) {
            int r = GuidesWriteFile(b, path);
            if (r)
                ReportError(r, path);
            else
                std::snprintf(GlobalGuides.gd_guidesFile, PV_MAX_PATH, "%s", path);
        }
    }
    EnableGuideButtons(dlg, b);
}

// The low byte is blue, so 0xFF8000 becomes red 255, green 128 and blue 0. Alpha is set to full
// because the stored colour has none.
static ColorRec ColorOf(u32 rgb)
{
    ColorRec c = {};
    c.cr_blue = (u8)rgb;
    c.cr_green = (u8)(rgb >> 8);
    c.cr_red = (u8)(rgb >> 16);
    c.cr_alpha = 255;
    return c;
}

static INT_PTR CALLBACK RulerOptionsDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    CrackCCMessage(dlg, &msg, &wp, &lp);
    GuidesBlock *b = &GuidesWork;
    switch (msg) {
    case WM_INITDIALOG: {
        // Opening the dialog with the rulers off selects them as on, so a plain OK turns them on.
        // Cancel drops this along with the rest of the working copy.
        if (b->gd_rulerState == RULER_OFF)
            b->gd_rulerState = RULER_ON;
        CheckRadioButton(dlg, IDC_RULER_ON, IDC_RULER_OFF, b->gd_rulerState);
        CheckDlgButton(dlg, IDC_RULER_TOP, b->gd_rulerTopOrigin != 0);
        CheckDlgButton(dlg, IDC_RULER_SHOWGUIDES, b->gd_showGuides != 0);
        CheckDlgButton(dlg, IDC_RULER_BELOW, (b->gd_flags & RULERF_BELOW) != 0);
        CheckDlgButton(dlg, IDC_RULER_LOCK, (b->gd_flags & RULERF_LOCKED) != 0);
        CheckDlgButton(dlg, IDC_RULER_SNAP, (b->gd_flags & RULERF_SNAP) != 0);
        CheckDlgButton(dlg, IDC_RULER_XOR, (b->gd_flags & RULERF_XOR) != 0);
        CheckRadioButton(dlg, IDC_RULER_PIXELS, IDC_RULER_POINTS, b->gd_rulerUnits);
        ColorRec c = ColorOf(b->gd_guidesColor);
        FillColorBox(GetDlgItem(dlg, IDC_RULER_COLOR), &c, 0);
        RulerOptionsSetOrigin(dlg, b);
        EnableGuideButtons(dlg, b);
        PlaceWindow(dlg, &RulerDialogRect);
        return TRUE;
    }
    case WM_MOVE:
        GetWindowRect(dlg, &RulerDialogRect);
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wp), code = HIWORD(wp);
        // Read from whichever control sent the command; just the check box cases use it.
        const bool on = IsDlgButtonChecked(dlg, id) == BST_CHECKED;
        switch (id) {
        // The callers test for 1, so a dialog that fails to open counts as not accepted.
        case IDOK: EndDialog(dlg, 1); return TRUE;
        case IDCANCEL: EndDialog(dlg, 2); return TRUE;
        case 6820: ShowHelpTopic(-1); return TRUE;
        case IDC_RULER_ON: case IDC_RULER_OFF: b->gd_rulerState = id; return TRUE;
        case IDC_RULER_TOP: b->gd_rulerTopOrigin = on; return TRUE;
        case IDC_RULER_SHOWGUIDES: b->gd_showGuides = on; return TRUE;
        case IDC_RULER_PIXELS: case IDC_RULER_PIXELS + 1: case IDC_RULER_PIXELS + 2: case IDC_RULER_POINTS:
            b->gd_rulerUnits = id;
            RulerOptionsSetOrigin(dlg, b);
            return TRUE;
        case IDC_RULER_ORIGX: case IDC_RULER_ORIGY:
            if (code == ZN_VALUECHANGED) {
                const int a = id == IDC_RULER_ORIGX ? 0 : 1;
                // Converts just the axis that was edited, so the other one does not go through
                // another round of rounding.
                if (SpinSubUnits(GetDlgItem(dlg, id), RulerUnitIndex(b->gd_rulerUnits), &b->gd_rulerOrigin[a]))
                    RulerConvertUnits(b, RULERCONV_FROMCURRENT | (a == 0 ? RULERCONV_X : RULERCONV_Y));
            }
            return TRUE;
        case IDC_RULER_COLOR:
            if (code == ZN_PICLDOWN) {
                ColorRec c = ColorOf(b->gd_guidesColor);
                if (PickColor(dlg, &c, -1) == 1)
                    b->gd_guidesColor = (u32)c.cr_red << 16 | (u32)c.cr_green << 8 | c.cr_blue;
                // Read again from the block, so that after a cancelled pick the box shows the
                // stored colour whatever the picker left in c.
                c = ColorOf(b->gd_guidesColor);
                FillColorBox(GetDlgItem(dlg, id), &c, 0);
            }
            return TRUE;
        case IDC_RULER_XOR: case IDC_RULER_BELOW: case IDC_RULER_LOCK: case IDC_RULER_SNAP: {
            const u32 bit = id == IDC_RULER_XOR ? RULERF_XOR : id == IDC_RULER_BELOW ? RULERF_BELOW
                          : id == IDC_RULER_LOCK ? RULERF_LOCKED : RULERF_SNAP;
            b->gd_flags = on ? b->gd_flags | bit : b->gd_flags & ~bit;
            return TRUE;
        }
        case IDC_GUIDES_CLEAR: case IDC_GUIDES_LOAD: case IDC_GUIDES_MERGE: case IDC_GUIDES_SAVE:
            GuidesFileCommand(dlg, b, id);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

int RulerOptionsDialog(HWND window, GuidesBlock *block)
{
    DialogLockEnter();
    GuidesWork = *block;
    GuidesWorkWindow = window;
    VirtualImage *vi = window ? VIRecordFromWindow(window) : nullptr;
    // The rulers measure at the image's own resolution, or at the default one when there is no
    // image.
    i32 res[2] = { vi ? (i32)vi->vi_xResolution : DefaultDpi(), vi ? (i32)vi->vi_yResolution : DefaultDpi() };
    for (int a = 0; a < 2; ++a) {
        i32 r = res[a] > 0 ? res[a] : 300;
        // An unchanged resolution keeps the stored values as they are, free of new rounding.
        if (r == GuidesWork.gd_rulerDpi[a])
            continue;
        GuidesWork.gd_rulerDpi[a] = r;
        // In pixel units the pixel origin is kept and the others are worked out from it: 150
        // pixels at 300 become 50 hundredths of an inch, 127 tenths of a millimeter and 360 tenths
        // of a point.
        if (GuidesWork.gd_rulerUnits == RULER_UNIT_PIXELS) {
            double px = GuidesWork.gd_originU[0][a];
            GuidesWork.gd_originU[1][a] = RoundHalfAway(px / r * 100);
            GuidesWork.gd_originU[2][a] = RoundHalfAway(px / r * 254);
            GuidesWork.gd_originU[3][a] = RoundHalfAway(px / r * 720);
        } else {
            // Otherwise the physical position is kept and the pixels follow: 50 hundredths of an
            // inch at 600 become 300 pixels.
            GuidesWork.gd_originU[0][a] = RoundHalfAway(r * GuidesWork.gd_originU[1][a] * 0.01);
        }
    }
    INT_PTR result = ModalDialog(AppInstance, IDD_RULERS, FrameWindow, RulerOptionsDlgProc);
    if (result == 1)
        *block = GuidesWork;
    // Cleared while the lock is still held, so the next dialog cannot pick up this window.
    GuidesWorkWindow = nullptr;
    DialogLockLeave();
    return (int)result;
}

// ============================================================================
// { Set Guide
// ============================================================================

static void SetGuideInitValue(HWND dlg, GuidesBlock *b)
{
    // Without an image there is no upper limit to give, so the box and the unit label stay as they
    // are.
    VirtualImage *vi = GuidesWorkWindow ? VIRecordFromWindow(GuidesWorkWindow) : nullptr;
    if (!vi)
        return;
    const bool horz = (b->gd_flags & RULERF_SETHORZ) != 0;
    // A horizontal guide is a row and a vertical one a column, so the last valid position is the
    // height or the width less one.
    const i32 M = (i32)(horz ? vi->vi_height : vi->vi_width) - 1;
    int u = RulerUnitIndex(b->gd_rulerUnits);
    if (u < 0)
        u = 0;
    static const char *const labels[4] = { "Pixels", "Inches", "Millimeters", "Points" };
    SetDlgItemTextA(dlg, IDC_SETGUIDE_UNIT, labels[u]);
    HWND box = GetDlgItem(dlg, IDC_SETGUIDE_VALUE);
    if (!box)
        return;
    if (u == 0) {
        SpinInt(box, 0, M, 0);
    } else {
        // Rows use the vertical resolution, index 1, and columns the horizontal one.
        double r = b->gd_rulerDpi[horz ? 1 : 0] < 1 ? 300 : b->gd_rulerDpi[horz ? 1 : 0];
        SpinDouble(box, UnitDecimals[u], UnitScale[u], 0, M / r * UnitFactor[u], 0);
    }
}

// Stores the box's value as the new guide in the first free slot.
static void SetGuideReadValue(HWND dlg, GuidesBlock *b)
{
    // Writes to the slot just past the counted guides and leaves the count alone, so repeated
    // calls replace the same pending guide. SetGuideDialog makes it permanent by raising the
    // count.
    VirtualImage *vi = GuidesWorkWindow ? VIRecordFromWindow(GuidesWorkWindow) : nullptr;
    const bool horz = (b->gd_flags & RULERF_SETHORZ) != 0;
    int u = RulerUnitIndex(b->gd_rulerUnits);
    i32 v = 0;
    // A value that cannot be read counts as 0.
    if (!SpinSubUnits(GetDlgItem(dlg, IDC_SETGUIDE_VALUE), u < 0 ? 0 : u, &v))
        v = 0;
    i32 px = GuideConvertValue(b, v, b->gd_rulerUnits, horz ? GUIDECONV_Y : GUIDECONV_X);
    // With the origin at the top, the row is mirrored before it is stored: in an image 600 high, 0
    // becomes 599.
    if (horz && b->gd_rulerTopOrigin && vi)
        px = (i32)vi->vi_height - px - 1;
    // A full list has no pending slot, so the value is not stored.
    i32 n = horz ? b->gd_horzCount : b->gd_vertCount;
    if (n >= 0 && n < GUIDES_MAX)
        (horz ? b->gd_horz : b->gd_vert)[n] = px;
}

static INT_PTR CALLBACK SetGuideDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    CrackCCMessage(dlg, &msg, &wp, &lp);
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowTextA(dlg, (GuidesWork.gd_flags & RULERF_SETHORZ) ? "Set Horizontal Guide" : "Set Vertical Guide");
        SetGuideInitValue(dlg, &GuidesWork);
        // Comes after the box is set up, so the pending slot holds a valid position even if the
        // user changes nothing.
        SetGuideReadValue(dlg, &GuidesWork);
        PlaceWindow(dlg, &SetGuideDialogRect);
        return TRUE;
    case WM_MOVE:
        GetWindowRect(dlg, &SetGuideDialogRect);
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK:
            // Read once more, so that a value with no change notice before OK is taken too.
            SetGuideReadValue(dlg, &GuidesWork);
            EndDialog(dlg, 1);
            return TRUE;
        case IDCANCEL: EndDialog(dlg, 2); return TRUE;
        case 6820: ShowHelpTopic(-1); return TRUE;
        case IDC_SETGUIDE_VALUE:
            if (HIWORD(wp) == ZN_VALUECHANGED)
                SetGuideReadValue(dlg, &GuidesWork);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

int SetGuideDialog(HWND view, GuidesBlock *block)
{
    DialogLockEnter();
    GuidesWork = *block;
    GuidesWorkWindow = view;
    INT_PTR result = ModalDialog(AppInstance, IDD_SETGUIDE, FrameWindow, SetGuideDlgProc);
    if (result == 1) {
        const bool horz = (GuidesWork.gd_flags & RULERF_SETHORZ) != 0;
        i32 &n = horz ? GuidesWork.gd_horzCount : GuidesWork.gd_vertCount;
        // Raises the count over the pending guide and marks the next slot free, if there is one:
        // with 3 guides, slot 3 becomes the fourth guide and slot 4 is freed. A full list keeps
        // its count.
        if (n < GUIDES_MAX) {
            ++n;
            if (n < GUIDES_MAX)
                (horz ? GuidesWork.gd_horz : GuidesWork.gd_vert)[n] = GUIDE_FREE;
        }
        *block = GuidesWork;
    }
    GuidesWorkWindow = nullptr;
    DialogLockLeave();
    return (int)result;
}

// } Set Guide

int RulersCommand(HWND view, int dialogsForWindow, int dialogs)
{
    VirtualImage *vi = view ? VIRecordFromWindow(view) : nullptr;
    // The dialog edits GlobalGuides, so the window's own settings are copied there first when they
    // are to be the starting point.
    if (vi && vi->vi_guidesCopy && dialogsForWindow)
        GlobalGuides = *vi->vi_guidesCopy;
    // Returns 0 when the dialog is not accepted, leaving the window's block as it was. With
    // dialogs zero the global settings are applied without asking.
    if (dialogs && RulerOptionsDialog(view, &GlobalGuides) != 1)
        return 0;
    // With no image the global settings are all there is to change.
    if (!vi)
        return 1;
    if (!vi->vi_guidesCopy)
        WindowGuidesAlloc(vi, 1);
    else
        *vi->vi_guidesCopy = GlobalGuides;
    // If no block could be made for the window, the command ends here and leaves the view flags
    // unchanged.
    if (!vi->vi_guidesCopy)
        return 1;
    // Keeps just the ruler bit, to tell later whether visibility changed or the rulers merely need
    // drawing again.
    const u32 before = vi->vi_viewFlags & VIVIEW_RULERS;
    if (vi->vi_guidesCopy->gd_rulerState == RULER_OFF) {
        vi->vi_viewFlags &= ~(u32)VIVIEW_RULERS;
        // -1 lies outside the image, so no old marker position is left for when the rulers return.
        vi->vi_guidesCopy->gd_markerX = vi->vi_guidesCopy->gd_markerY = -1;
    } else {
        vi->vi_viewFlags |= VIVIEW_RULERS;
    }
    // A change in visibility goes through RulersShow on the parent window. Otherwise the rulers
    // are redrawn in place and the view is repainted without erasing its background.
    if ((vi->vi_viewFlags & VIVIEW_RULERS) != before) {
        RulersShow(GetParent(view));
    } else {
        RulersRedraw(vi, 12);
        InvalidateRect(view, nullptr, FALSE);
    }
    return 1;
}
