// gridview_win.cpp - the grid drawn over the view, the grid and guides
// drawn around the objects, the Grid Options dialog and command 6238 with
// its queue hook.
#include "imagestore/guides.h"
#include "imagestore/gridguides.h"
#include "imagestore/grid.h"
#include "imagestore/guideblock.h"
#include "imagestore/display.h"
#include "imagestore/newimage.h"
#include "imagestore/viewgeom.h"
#include "queue/queuehooks.h"
#include "queue/queuestate.h"
#include "rastertools/colorpick.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/settings.h"
#include "shell/threaddata.h"
#include "shell/winplace.h"
#include "shell/zidezlink.h"
#include "zidez/zidez.h"
#include <vector>

// Draws a window's grid over its view with GDI, sends the grid and guides not set below the
// objects to the screen, and edits grid settings in a dialog. Drawing borrows a device context
// through ViewLinesBegin, and each successful call needs its ViewLinesEnd. The dialog works on
// GridWork, which it copies back to the caller only on OK. GridCommand then puts GlobalGrid into
// the window's copy, sets or clears the view's grid bit and has the view repainted.
static COLORREF ColorRefOf(u32 rgb)
{
    // COLORREF keeps red in the low byte, the settings keep blue there: 0xFF8000 becomes 0x0080FF.
    return RGB((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
}

// LineTo leaves out its end point, so each arm covers five pixels, x - 2 to x + 2. Both arms pass
// through the centre, and an XOR pen therefore puts the centre pixel back to what it was.
void GridCrossOnDC(HDC dc, int x, int y)
{
    MoveToEx(dc, x - 2, y, nullptr);
    LineTo(dc, x + 3, y);
    MoveToEx(dc, x, y - 2, nullptr);
    LineTo(dc, x, y + 3);
}

// Draws full lines when just one axis has a spacing, crosses when both have one, and nothing when
// neither has. GRIDF_BELOW is not tested here; the caller decides which pass the grid belongs to.
void GridDrawOnWindow(VirtualImage *vi, const RECT *clip)
{
    if (!GridActive(vi) || !vi->vi_gridCopy->gs_show || !vi->vi_viewWindow)
        return;
    const GridSettings *g = vi->vi_gridCopy;
    ViewLines lines;
    // A failed begin holds no device context, so returning without ViewLinesEnd is right here and
    // nowhere further down.
    if (!ViewLinesBegin(vi, (g->gs_flags & GRIDF_XOR) != 0, ColorRefOf(g->gs_color), clip, &lines))
        return;
    HDC dc = lines.vl_dc;
    RECT rc;
    GetClientRect(lines.vl_view, &rc);
    PvRect V;
    int u = GridUnitIndex(g->gs_units);
    if (u >= 0 && ViewImageRect(vi, &V)) {
        std::vector<i32> xs(VIEW_MAP_MAX), ys(VIEW_MAP_MAX);
        const int nx = GridClientPositions(vi, g, &V, 0, xs.data(), VIEW_MAP_MAX);
        const int ny = GridClientPositions(vi, g, &V, 1, ys.data(), VIEW_MAP_MAX);
        // A spacing of zero switches the axis off, which is how the user chooses lines instead of
        // crosses.
        const bool sx = g->gs_spacing[u][0] > 0, sy = g->gs_spacing[u][1] > 0;
        if (sx && !sy) {
            // The lines run over the whole client height, not just the image; the clip set in
            // ViewLinesBegin limits them.
            for (int i = 0; i < nx; ++i) {
                MoveToEx(dc, xs[i], rc.top, nullptr);
                LineTo(dc, xs[i], rc.bottom);
            }
        } else if (!sx && sy) {
            for (int j = 0; j < ny; ++j) {
                MoveToEx(dc, rc.left, ys[j], nullptr);
                LineTo(dc, rc.right, ys[j]);
            }
        } else if (sx && sy) {
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i)
                    GridCrossOnDC(dc, xs[i], ys[j]);
        }
    }
    ViewLinesEnd(&lines);
}

// Uses the view's own device context when one is set and otherwise gets one from the window.
// vl_taken records which, so that ViewLinesEnd releases only what was taken here.
bool ViewLinesBegin(VirtualImage *vi, bool xorPen, COLORREF color, const RECT *clip, ViewLines *l)
{
    l->vl_view = (HWND)vi->vi_viewWindow;
    l->vl_taken = !vi->vi_viewDC;
    l->vl_dc = vi->vi_viewDC ? (HDC)vi->vi_viewDC : GetDC(l->vl_view);
    if (!l->vl_dc)
        return false;
    // Saved before the mode, pen and clip change, so that one RestoreDC undoes all three.
    l->vl_saved = SaveDC(l->vl_dc);
    SetROP2(l->vl_dc, xorPen ? R2_XORPEN : R2_COPYPEN);
    l->vl_pen = CreatePen(PS_SOLID, 1, color);
    SelectObject(l->vl_dc, l->vl_pen);
    // Intersecting can only narrow the clip already there; right and bottom are exclusive.
    if (clip)
        IntersectClipRect(l->vl_dc, clip->left, clip->top, clip->right, clip->bottom);
    return true;
}

void ViewLinesEnd(ViewLines *l)
{
    // Restoring comes first because it selects the old pen back, and GDI does not delete a pen
    // properly while it is selected.
    RestoreDC(l->vl_dc, l->vl_saved);
    DeleteObject(l->vl_pen);
    if (l->vl_taken)
        ReleaseDC(l->vl_view, l->vl_dc);
}

u32 GridGuidesScreenDraws;

void GridGuidesDrawScreen(PvHandle window, const i32 rect[4])
{
    // Counted before any test, so a pass that finds no record or draws no marks counts as well.
    ++GridGuidesScreenDraws;
    VirtualImage *vi = VIRecordFromWindow(window);
    if (!vi)
        return;
    RECT r = rect ? RECT{ rect[0], rect[1], rect[2], rect[3] } : RECT{};
    // The grid goes first, so guides drawn with a copying pen stay visible over it. Each has its
    // own below-the-objects bit, and one may be drawn here while the other is not.
    if (GridActive(vi) && !(vi->vi_gridCopy->gs_flags & GRIDF_BELOW))
        GridDrawOnWindow(vi, rect ? &r : nullptr);
    if (GuidesShown(vi) && !(vi->vi_guidesCopy->gd_flags & RULERF_BELOW))
        GuidesDraw(vi, rect ? &r : nullptr);
}

// On screens of 256 colours or fewer the rows hold what the screen can show.
static u32 NearestScreenColor(const VirtualImage *vi, u32 rgb)
{
    // Deeper screens show the colour as it is, and without a view window there is no device to
    // ask, so both return it unchanged.
    if (Display.di_bitsPerPixel > 8 || !vi->vi_viewWindow)
        return rgb;
    HWND view = (HWND)vi->vi_viewWindow;
    HDC dc = vi->vi_viewDC ? (HDC)vi->vi_viewDC : GetDC(view);
    if (!dc)
        return rgb;
    COLORREF c = GetNearestColor(dc, ColorRefOf(rgb));
    if (!vi->vi_viewDC)
        ReleaseDC(view, dc);
    return (u32)GetRValue(c) << 16 | (u32)GetGValue(c) << 8 | GetBValue(c);
}

void GridRowColorInit(void)
{
    GridRowColor = NearestScreenColor;
}

// ============================================================================
// { Grid Options dialog
// ============================================================================

enum {
    // The ids of the radio buttons equal the codes in GridIds. The dialog relies on this both
    // ways: stored values select a button, and a clicked id is stored as gs_state, gs_units or
    // gs_snapMode. Each group must also stay consecutive for CheckRadioButton.
    IDC_GRID_ON = 31401, IDC_GRID_OFF = 31402, IDC_GRID_TOP = 31403, IDC_GRID_SHOW = 31404,
    IDC_GRID_PIXELS = 31405, IDC_GRID_POINTS = 31408,
    IDC_GRID_SPACEX = 31409, IDC_GRID_SPACEY = 31410, IDC_GRID_ORIGX = 31411, IDC_GRID_ORIGY = 31412,
    IDC_GRID_COLOR = 31413, IDC_GRID_XOR = 31414, IDC_GRID_BELOW = 31415,
    IDC_GRID_ALWAYS = 31416, IDC_GRID_NEVER = 31418, IDD_GRID = 31400,
};

// The dialog procedure's working copy. It is a single static record, so it is filled and read back
// only between DialogLockEnter and DialogLockLeave.
static GridSettings GridWork;
// The dialog's last place on the screen, updated by WM_MOVE and used when it opens again.
static RECT GridDialogRect;

// Sets range and value of one box for unit index u, where field is in sub-units. Pixels use the
// integer mode and pointers to int, the other units the decimal mode and pointers to double; the
// pointed-to type must match the mode. Origins may be negative, spacings start at 0.
static void SpinSetup(HWND box, int u, i32 dpi, bool origin, i32 field)
{
    if (!box)
        return;
    const i32 M = (i32)MaxImageWidth;
    if (u == 0) {
        int mn = origin ? -M : 0, mx = M, v = field;
        SendMessageA(box, ZSM_INTMODE, 1, 0);
        SendMessageA(box, ZSM_SETMIN, 0, (LPARAM)&mn);
        SendMessageA(box, ZSM_SETMAX, 0, (LPARAM)&mx);
        SendMessageA(box, ZSM_SETVALUE, ZSV_SILENT, (LPARAM)&v);
        return;
    }
    static const double factor[4] = { 0, 1, 25.4, 72 }, step[4] = { 0, 0.01, 0.1, 0.1 }, scale[4] = { 0, 0.01, 0.1, 0.1 };
    static const int decimals[4] = { 0, 2, 1, 1 };
    // The limit is the largest image width expressed in the unit: 30000 pixels at 300 dpi give 100
    // inches, 2540 mm or 7200 points. The field is scaled to whole units, so 254 tenths of a
    // millimetre show as 25.4.
    double mx = (double)M / (dpi < 1 ? 300 : dpi) * factor[u], mn = origin ? -mx : 0, st = step[u], v = field * scale[u];
    SendMessageA(box, ZSM_DECIMALMODE, 1, 0);
    SendMessageA(box, ZSM_SETDECIMALS, 1, decimals[u]);
    SendMessageA(box, ZSM_SETSTEP, 1, (LPARAM)&st);
    SendMessageA(box, ZSM_SETMIN, 0, (LPARAM)&mn);
    SendMessageA(box, ZSM_SETMAX, 0, (LPARAM)&mx);
    SendMessageA(box, ZSM_SETVALUE, ZSV_SILENT, (LPARAM)&v);
}

// The spin box's value in the current unit's sub-units; false for an
// unknown unit or no value.
static bool SpinRead(HWND box, int u, i32 *out)
{
    const void *v = box ? (const void *)SendMessageA(box, ZSM_GETVALUE, 0, 0) : nullptr;
    if (!v || u < 0)
        return false;
    // The box hands back a pointer to int or to double depending on its mode, so u must be the
    // unit it was set up with. An entry of 1.25 inches gives 125, and 25.4 mm gives 254.
    if (u == 0)
        *out = *(const int *)v;
    else
        *out = RoundHalfAway(*(const double *)v * (u == 1 ? 100 : 10));
    return true;
}

static void GridSpinsSetup(HWND dlg)
{
    int u = GridUnitIndex(GridWork.gs_units);
    if (u < 0)
        return;
    // Without flags this only copies the chosen unit's pairs into gs_freq and gs_origin. It is
    // enough after a change of unit because each edit has already brought the other units up to
    // date.
    GridConvertUnits(&GridWork, 0);
    SpinSetup(GetDlgItem(dlg, IDC_GRID_SPACEX), u, GridWork.gs_dpi[0], false, GridWork.gs_freq[0]);
    SpinSetup(GetDlgItem(dlg, IDC_GRID_SPACEY), u, GridWork.gs_dpi[1], false, GridWork.gs_freq[1]);
    SpinSetup(GetDlgItem(dlg, IDC_GRID_ORIGX), u, GridWork.gs_dpi[0], true, GridWork.gs_origin[0]);
    SpinSetup(GetDlgItem(dlg, IDC_GRID_ORIGY), u, GridWork.gs_dpi[1], true, GridWork.gs_origin[1]);
}

static ColorRec ColorOfRgb(u32 rgb)
{
    ColorRec c = {};
    c.cr_blue = (u8)rgb;
    c.cr_green = (u8)(rgb >> 8);
    c.cr_red = (u8)(rgb >> 16);
    c.cr_alpha = 255;
    return c;
}

static void PickSwatch(HWND dlg, int id, u32 *rgb)
{
    ColorRec c = ColorOfRgb(*rgb);
    // Any result but 1 leaves the colour alone. The swatch is then filled from *rgb rather than
    // from the record the picker was given, so a cancelled choice does not show.
    if (PickColor(dlg, &c, -1) == 1)
        *rgb = (u32)c.cr_red << 16 | (u32)c.cr_green << 8 | c.cr_blue;
    c = ColorOfRgb(*rgb);
    FillColorBox(GetDlgItem(dlg, id), &c, 0);
}

static INT_PTR CALLBACK GridOptionsDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    // Takes the message and its parameters by address and may change them, so it has to run before
    // the switch.
    CrackCCMessage(dlg, &msg, &wp, &lp);
    switch (msg) {
    case WM_INITDIALOG: {
        // Opening the dialog proposes the grid switched on: pressing OK without another change
        // turns it on, while Cancel leaves the caller's record off.
        if (GridWork.gs_state == GRID_OFF)
            GridWork.gs_state = GRID_ON;
        CheckRadioButton(dlg, IDC_GRID_ON, IDC_GRID_OFF, GridWork.gs_state);
        CheckRadioButton(dlg, IDC_GRID_ALWAYS, IDC_GRID_NEVER, GridWork.gs_snapMode);
        CheckRadioButton(dlg, IDC_GRID_PIXELS, IDC_GRID_POINTS, GridWork.gs_units);
        CheckDlgButton(dlg, IDC_GRID_TOP, GridWork.gs_topOrigin != 0);
        CheckDlgButton(dlg, IDC_GRID_SHOW, GridWork.gs_show != 0);
        CheckDlgButton(dlg, IDC_GRID_BELOW, (GridWork.gs_flags & GRIDF_BELOW) != 0);
        CheckDlgButton(dlg, IDC_GRID_XOR, (GridWork.gs_flags & GRIDF_XOR) != 0);
        ColorRec c = ColorOfRgb(GridWork.gs_color);
        FillColorBox(GetDlgItem(dlg, IDC_GRID_COLOR), &c, 0);
        GridSpinsSetup(dlg);
        PlaceWindow(dlg, &GridDialogRect);
        return TRUE;
    }
    case WM_MOVE:
        GetWindowRect(dlg, &GridDialogRect);
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wp), code = HIWORD(wp);
        // Read for every command, but it has a meaning only for the check boxes below.
        const bool on = IsDlgButtonChecked(dlg, id) == BST_CHECKED;
        switch (id) {
        case IDOK: EndDialog(dlg, 1); return TRUE;
        case IDCANCEL: EndDialog(dlg, 2); return TRUE;
        case 6820: ShowHelpTopic(-1); return TRUE;
        case IDC_GRID_ON: case IDC_GRID_OFF: GridWork.gs_state = id; return TRUE;
        case IDC_GRID_ALWAYS: case IDC_GRID_ALWAYS + 1: case IDC_GRID_NEVER: GridWork.gs_snapMode = id; return TRUE;
        case IDC_GRID_TOP: GridWork.gs_topOrigin = on; return TRUE;
        case IDC_GRID_SHOW: GridWork.gs_show = on; return TRUE;
        case IDC_GRID_XOR: case IDC_GRID_BELOW: {
            u32 bit = id == IDC_GRID_XOR ? GRIDF_XOR : GRIDF_BELOW;
            GridWork.gs_flags = on ? GridWork.gs_flags | bit : GridWork.gs_flags & ~bit;
            return TRUE;
        }
        case IDC_GRID_PIXELS: case IDC_GRID_PIXELS + 1: case IDC_GRID_PIXELS + 2: case IDC_GRID_POINTS:
            GridWork.gs_units = id;
            GridSpinsSetup(dlg);
            return TRUE;
        case IDC_GRID_SPACEX: case IDC_GRID_SPACEY: case IDC_GRID_ORIGX: case IDC_GRID_ORIGY: {
            if (code != ZN_VALUECHANGED)
                return TRUE;
            // One entry per box in id order, matching fields: bit 1 for converting from the
            // current unit plus the item's bit, so 17 is 1 + 16 for the x spacing and 9 is 1 + 8
            // for the y origin. Only the edited item is recomputed, which spares the others
            // another rounding.
            static const u32 flags[4] = { 17, 33, 5, 9 };
            i32 *fields[4] = { &GridWork.gs_freq[0], &GridWork.gs_freq[1], &GridWork.gs_origin[0], &GridWork.gs_origin[1] };
            const int k = id - IDC_GRID_SPACEX;
            if (SpinRead(GetDlgItem(dlg, id), GridUnitIndex(GridWork.gs_units), fields[k])) {
                // Only the spacings, k of 0 and 1, are held at zero or more; an origin may lie
                // left of or below the image.
                if (k < 2 && *fields[k] < 0)
                    *fields[k] = 0;
                GridConvertUnits(&GridWork, flags[k]);
            }
            return TRUE;
        }
        case IDC_GRID_COLOR:
            if (code == ZN_PICLDOWN)
                PickSwatch(dlg, id, &GridWork.gs_color);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

// Keeps the physical size of a grid whose resolution changes (the pixel
// size for a pixel grid).
static void AdoptResolution(GridSettings *g, int axis, i32 dpi)
{
    // Leaving early keeps the stored values from being rounded again when nothing changed.
    if (dpi == g->gs_dpi[axis])
        return;
    g->gs_dpi[axis] = dpi;
    i32 (*pairs[2])[2] = { g->gs_spacing, g->gs_originU };
    for (auto p : pairs) {
        if (g->gs_units != GRID_UNIT_PIXELS) {
            // The inch pair is the source for every physical unit: 50 hundredths at 600 dpi become
            // 300 pixels. The millimetre and point pairs do not depend on the resolution and stay.
            p[0][axis] = RoundHalfAway(dpi * p[1][axis] * 0.01);
        } else {
            double v = p[0][axis];
            // For a pixel grid the pixels stay and the lengths follow: 100 pixels at 200 dpi
            // become 50 hundredths of an inch, 127 tenths of a millimetre and 360 tenths of a
            // point.
            p[1][axis] = RoundHalfAway(v / dpi * 100);
            p[2][axis] = RoundHalfAway(v / dpi * 254);
            p[3][axis] = RoundHalfAway(v / dpi * 720);
        }
    }
}

// Returns the dialog's result, 1 for OK and 2 for Cancel; *g changes only on 1. The working copy
// first takes the resolution of the window, or that of new images, so that the boxes convert with
// the right one.
int GridOptionsDialog(HWND window, GridSettings *g)
{
    DialogLockEnter();
    GridWork = *g;
    VirtualImage *vi = window ? VIRecordFromWindow(window) : nullptr;
    i32 rx, ry;
    if (vi) {
        rx = (i32)vi->vi_xResolution;
        ry = (i32)vi->vi_yResolution;
    } else {
        rx = ry = ThreadSettings() ? ThreadSettings()->sb_newImage.ni_resolution : 300;
    }
    // A resolution of zero or less becomes 300, since AdoptResolution divides by it.
    AdoptResolution(&GridWork, 0, rx > 0 ? rx : 300);
    AdoptResolution(&GridWork, 1, ry > 0 ? ry : 300);
    INT_PTR r = ModalDialog(AppInstance, IDD_GRID, FrameWindow, GridOptionsDlgProc);
    if (r == 1)
        *g = GridWork;
    DialogLockLeave();
    return (int)r;
}

// } Grid Options dialog

int GridCommand(HWND view, int dialogs)
{
    VirtualImage *vi = view ? VIRecordFromWindow(view) : nullptr;
    // With dialogs the window's copy is the starting point of the edit. Without them GlobalGrid is
    // applied as it stands, as the queue's parameters left it.
    if (dialogs) {
        if (vi && vi->vi_gridCopy)
            GlobalGrid = *vi->vi_gridCopy;
        if (GridOptionsDialog(view, &GlobalGrid) != 1)
            return 0;
    }
    if (vi) {
        // WindowGridAlloc copies GlobalGrid itself, so both branches end with the same values.
        if (!vi->vi_gridCopy)
            WindowGridAlloc(vi, 1);
        else
            *vi->vi_gridCopy = GlobalGrid;
        // Tested again because the allocation can fail; the view's grid bit then keeps its state.
        if (vi->vi_gridCopy) {
            if (vi->vi_gridCopy->gs_state == GRID_OFF)
                vi->vi_viewFlags &= ~(u32)VIVIEW_GRID;
            else
                vi->vi_viewFlags |= VIVIEW_GRID;
            if (vi->vi_viewWindow)
                InvalidateRect((HWND)vi->vi_viewWindow, nullptr, FALSE);
        }
    }
    return 1;
}
