// objects/edit/objstyledlg_win.cpp - the Edge Style (28000) and Shadow Style (7700)
// dialogs with their previews. Each edits a copy of the settings' record
// under the dialog lock; OK writes the copy back.
#include "objects/edit/objattrops.h"
#include <cmath>
#include <vector>
#include "imagestore/vimage.h"
#include "objects/render/objcurve.h"
#include "objects/edit/objquery.h"
#include "objects/edit/objstartup.h"
#include "objects/model/objxform.h"
#include "rastertools/colorpick.h"
#include "rastertools/palette.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/mem.h"
#include "shell/settings.h"
#include "shell/threaddata.h"
#include "shell/winplace.h"
#include "shell/zidezlink.h"
#include "zidez/zidez.h"

// Two modal dialogs edit file-level copies of a style record: the caller's record is copied in,
// the command handlers change the copy as controls report, and the owner-drawn previews are
// painted from it. A dialog result of 1 (IDOK) copies it back to the caller; another result leaves
// the caller's record alone. The copies, the ready flags and the remembered window rectangles are
// shared by successive runs, so the entry functions hold the dialog lock from the first copy to
// the last. Text-field changes are ignored until initialisation has raised the ready flag.
void (*StyleDialogInitSeam)(HWND dialog);

// The working copies sit at file level because the dialog procedures and preview painting reach
// them without a parameter. Their contents belong to the dialog that currently holds the lock.
EdgeStyle EdgeDialogStyle;
ShadowStyle ShadowDialogStyle;

// The limits go in before the value, so the value is set against the new range and not the
// control's earlier one. All three travel by address; the sends are synchronous, so the addresses
// of these parameters stay good for as long as the control handles the message.
void StyleSetRange(HWND dialog, int id, i32 low, i32 high, i32 value)
{
    SendDlgItemMessageA(dialog, id, ZSM_SETMIN, 0, (LPARAM)&low);
    SendDlgItemMessageA(dialog, id, ZSM_SETMAX, 0, (LPARAM)&high);
    SendDlgItemMessageA(dialog, id, ZSM_SETVALUE, ZSV_SILENT, (LPARAM)&value);
}

// Reads an unsigned number and cuts it to the limit, writing the cut value back into the field:
// with a limit of 50, typing 75 leaves 50 in both. The write raises EN_CHANGE again, but the
// nested call finds 50, does not write, and so the recursion ends there. An empty field, or a
// number too large for a UINT, reads as 0.
i32 StyleLimitedEdit(HWND dialog, int id, i32 limit)
{
    BOOL ok = FALSE;
    UINT v = GetDlgItemInt(dialog, id, &ok, FALSE);
    if (!ok)
        v = 0;
    // Compared as unsigned, because an entry such as 3000000000 would turn negative as an i32 and
    // slip under the limit.
    if (v > (UINT)limit) {
        v = (UINT)limit;
        SetDlgItemInt(dialog, id, v, FALSE);
    }
    return (i32)v;
}

namespace {

enum { EDGE_ANGLE_MAX = 359, NIB_SIZE_MIN = 1, NIB_SIZE_MAX = 9999, PERCENT_MAX = 100, SOFTNESS_MAX = 50 };
enum { OFFSET_MAX = 9999 };

// The thread's own settings come first, the master block otherwise. The result can still be null
// if neither exists, so callers test it.
SettingsBlock *Settings(void)
{
    SettingsBlock *s = ThreadSettings();
    return s ? s : MasterSettings;
}

void SetValue(HWND dialog, int id, i32 value)
{
    SendDlgItemMessageA(dialog, id, ZSM_SETVALUE, ZSV_SILENT, (LPARAM)&value);
}

// The control answers with a pointer to its value, not the value itself, so it is read out at
// once. A null answer gives the fallback; callers pass the current setting, which then stays
// unchanged.
i32 ControlValue(HWND dialog, int id, i32 fallback)
{
    const i32 *v = (const i32 *)SendDlgItemMessageA(dialog, id, ZSM_GETVALUE, 0, 0);
    return v ? *v : fallback;
}

// Painting is only requested here. It happens later through WM_DRAWITEM, which reads the working
// copy as it stands by then, so several changes in a row can share one repaint.
void RedrawItem(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    InvalidateRect(item, nullptr, TRUE);
}

} // namespace

// {==== Edge Style ===================================================================

static ColorRec EdgeDialogColour;
// Zero while the controls are being filled, since SetDlgItemInt raises EN_CHANGE. Without the
// flag, merely opening the dialog could change the style through rounding: opacity 200 shows as 55
// * 100 / 255 = 21 percent, which converts back to 79 * 255 / 100 = 201.
static int EdgeReady;
// The dialog's last place on screen, recorded on WM_MOVE and handed to PlaceWindow at the next
// opening. It lasts as long as the program runs.
static RECT EdgeRect;

// The colour is edited in a variable of its own, apart from the rest of the style, and the two are
// joined again only on OK. The lock spans the copying in, the dialog and the copying out, because
// a second dialog would overwrite the same variables.
INT_PTR EdgeStyleDialog(HWND owner, EdgeStyle *style)
{
    DialogLockEnter();
    EdgeDialogStyle = *style;
    EdgeDialogColour = style->es_colour;
    const INT_PTR r = ModalDialog(AppInstance, EDGE_DLG, owner, EdgeStyleDlgProc);
    if (r == 1) {
        // Until here the copy still holds the colour it was opened with, so this must come before
        // the copy goes back to the caller.
        EdgeDialogStyle.es_colour = EdgeDialogColour;
        *style = EdgeDialogStyle;
        // OK also makes the edge colour the second colour of the settings, an effect that reaches
        // beyond the style being edited.
        if (SettingsBlock *s = Settings())
            s->sb_secondColor = EdgeDialogColour;
    }
    DialogLockLeave();
    return r;
}

void EdgeStyleRedrawPreview(HWND dialog)
{
    RedrawItem(dialog, EDGE_PREVIEW);
}

// Fits the nib's proportions into two thirds of the item's shorter side, centred. For an item
// 0,0,90,60 the base is 40; a nib 20 wide and 10 high keeps 40 across and gets 10 * 40 / 20 = 20
// down, and around centre 44,29 the box is 24,19,64,39. Returns 0, with the box unset, when the
// style has no shape.
int EdgeStylePreviewBox(const RECT *item, const EdgeStyle *style, i32 box[4])
{
    if (style->es_shape == EDGE_SHAPE_NONE)
        return 0;
    const i32 cx = (item->left + item->right - 1) >> 1, cy = (item->top + item->bottom - 1) >> 1;
    const i32 w = item->right - item->left, h = item->bottom - item->top;
    const i32 base = (2 * (w < h ? w : h)) / 3;
    i32 horizontal = base, vertical = base;
    // Sizes below 1 count as 1, which keeps the divisions below from dividing by zero. The 64-bit
    // type keeps size times base from overflowing.
    const i64 nibW = style->es_width > 0 ? style->es_width : 1, nibH = style->es_height > 0 ? style->es_height : 1;
    if (nibH < nibW)
        vertical = (i32)(nibH * base / nibW);
    else if (nibW < nibH)
        horizontal = (i32)(nibW * base / nibH);
    box[0] = cx - (horizontal >> 1);
    box[1] = cy - (vertical >> 1);
    box[2] = cx + (horizontal >> 1);
    box[3] = cy + (vertical >> 1);
    return 1;
}

// Draws with whatever pen and brush the caller has selected. A style without a shape counts as
// success with nothing drawn; 0 means that no outline could be made.
int EdgeStylePreview(const RECT *item, const EdgeStyle *style, HDC dc)
{
    i32 box[4];
    if (!EdgeStylePreviewBox(item, style, box))
        return 1;
    ContourEntry contour = {};
    const int made = style->es_shape == EDGE_SHAPE_OVAL ? ObjOvalToPolygon(box, &contour) : ObjRectToPolygon(box, &contour);
    if (!made || contour.ce_count < 1)
        return 0;
    std::vector<POINT> pts((size_t)contour.ce_count);
    const i32 cx = (box[0] + box[2]) >> 1, cy = (box[1] + box[3]) >> 1;
    // The style holds whole degrees while the rotation works in tenths, so 45 becomes 450.
    const i32 angle = style->es_angle * 10;
    double s = 0, c = 1;
    AngleSinCos(angle, &s, &c);
    for (i32 i = 0; i < contour.ce_count; i++) {
        i32 x = contour.ce_points[i].x, y = contour.ce_points[i].y;
        // An angle of 0 leaves the points exactly as the outline gave them. Otherwise each is
        // taken relative to the box centre, because the rotation turns about the origin, and moved
        // back afterwards.
        if (angle) {
            // Rotated at a hundred times the size, so the small preview
            // keeps its shape.
            x = (x - cx) * 100;
            y = (y - cy) * 100;
            RotatePoint(angle, &x, &y, s, c);
            x = x / 100 + cx;
            y = y / 100 + cy;
        }
        pts[(size_t)i] = { x, y };
    }
    // The outline's point array was allocated by the conversion and belongs to this function; the
    // points are already copied into pts, which Polygon uses.
    MemFree((void *)contour.ce_points);
    Polygon(dc, pts.data(), (int)pts.size());
    return 1;
}

static void EdgeInit(HWND dialog)
{
    EdgeStyle &e = EdgeDialogStyle;
    // A style with no edge shape also opens as an oval, so OK without touching the shape buttons
    // turns an edge on. Cancel leaves the caller's record with no shape, as only the copy was
    // changed.
    if (e.es_shape != EDGE_SHAPE_OVAL && e.es_shape != EDGE_SHAPE_RECT)
        e.es_shape = EDGE_SHAPE_OVAL;
    if (e.es_placement != EDGE_PLACE_OVER)
        e.es_placement = EDGE_PLACE_UNDER;
    // Shape and placement are stored as the ids of their radio buttons, which is why they can be
    // passed straight to CheckRadioButton and why EdgeCommand stores the id it receives. The ids
    // in a group must lie between the first and last one named.
    CheckRadioButton(dialog, EDGE_OVAL, EDGE_NONE, e.es_shape);
    CheckRadioButton(dialog, EDGE_UNDER, EDGE_OVER, e.es_placement);
    StyleSetRange(dialog, EDGE_ANGLE_SLIDER, 0, EDGE_ANGLE_MAX, e.es_angle);
    SetDlgItemInt(dialog, EDGE_ANGLE_EDIT, (UINT)e.es_angle, TRUE);
    // The dialog shows transparency, the reverse of the stored opacity: 255 gives 0 percent, 128
    // gives 49 and 0 gives 100.
    const i32 percent = (255 - e.es_opacity) * 100 / 255;
    StyleSetRange(dialog, EDGE_TRANS_SLIDER, 0, PERCENT_MAX, percent);
    SetDlgItemInt(dialog, EDGE_TRANS_EDIT, (UINT)percent, TRUE);
    StyleSetRange(dialog, EDGE_SOFT_SLIDER, 0, SOFTNESS_MAX, e.es_softness);
    SetDlgItemInt(dialog, EDGE_SOFT_EDIT, (UINT)e.es_softness, TRUE);
    StyleSetRange(dialog, EDGE_WIDTH_SPIN, NIB_SIZE_MIN, NIB_SIZE_MAX, e.es_width);
    StyleSetRange(dialog, EDGE_HEIGHT_SPIN, NIB_SIZE_MIN, NIB_SIZE_MAX, e.es_height);
    FillColorBox(GetDlgItem(dialog, EDGE_COLOUR), &EdgeDialogColour, 0);
    PlaceWindow(dialog, &EdgeRect);
    // Raised last, once the fields hold their starting values; from here on EN_CHANGE means a real
    // edit.
    EdgeReady = 1;
}

static void EdgeCommand(HWND dialog, int id, int code)
{
    EdgeStyle &e = EdgeDialogStyle;
    switch (id) {
    case EDGE_OVAL: case EDGE_RECT: case EDGE_NONE:
        e.es_shape = id;
        EdgeStyleRedrawPreview(dialog);
        break;
    case EDGE_ANGLE_EDIT:
        if (code == EN_CHANGE && EdgeReady) {
            // No success flag is requested, so a field without a number counts as angle 0.
            e.es_angle = (i32)GetDlgItemInt(dialog, id, nullptr, FALSE);
            SetValue(dialog, EDGE_ANGLE_SLIDER, e.es_angle);
            EdgeStyleRedrawPreview(dialog);
        }
        break;
    case EDGE_ANGLE_SLIDER:
        if (code == ZN_VALUECHANGED && EdgeReady)
            e.es_angle = ControlValue(dialog, id, e.es_angle);
        break;
    case EDGE_WIDTH_SPIN:
        if (code == ZN_VALUECHANGED) {
            // The horizontal size sets both, so the nib stays square.
            e.es_width = e.es_height = ControlValue(dialog, id, e.es_width);
            SetValue(dialog, EDGE_HEIGHT_SPIN, e.es_height);
            EdgeStyleRedrawPreview(dialog);
        }
        break;
    // Height changes alone, so a flat nib is made by setting the width first: width 20 gives 20 by
    // 20, then height 10 gives 20 by 10. Changing the width again makes it square once more.
    case EDGE_HEIGHT_SPIN:
        if (code == ZN_VALUECHANGED) {
            e.es_height = ControlValue(dialog, id, e.es_height);
            EdgeStyleRedrawPreview(dialog);
        }
        break;
    case EDGE_UNDER: case EDGE_OVER:
        e.es_placement = id;
        break;
    case EDGE_TRANS_EDIT:
        if (code == EN_CHANGE && EdgeReady) {
            const i32 t = StyleLimitedEdit(dialog, id, PERCENT_MAX);
            // 25 percent transparency becomes 75 * 255 / 100 = 191, which reads back as 25. The
            // preview draws neither opacity nor placement, so these cases ask for no repaint.
            e.es_opacity = (PERCENT_MAX - t) * 255 / PERCENT_MAX;
            SetValue(dialog, EDGE_TRANS_SLIDER, t);
        }
        break;
    case EDGE_SOFT_EDIT:
        if (code == EN_CHANGE && EdgeReady) {
            e.es_softness = StyleLimitedEdit(dialog, id, SOFTNESS_MAX);
            SetValue(dialog, EDGE_SOFT_SLIDER, e.es_softness);
            EdgeStyleRedrawPreview(dialog);
        }
        break;
    case EDGE_COLOUR:
        // PickColor works on the dialog's colour directly, and the box is refilled only when it
        // reports 1.
        if (code == ZN_PICLDOWN && PickColor(dialog, &EdgeDialogColour, ColorChooser) == 1)
            FillColorBox(GetDlgItem(dialog, EDGE_COLOUR), &EdgeDialogColour, 0);
        break;
    case IDOK: case IDCANCEL:
        // The button's id becomes the dialog's result, so IDOK arrives in EdgeStyleDialog as the 1
        // it tests for.
        EndDialog(dialog, id);
        break;
    case EDGE_HELP:
        ShowHelpTopic(-1);
        break;
    }
}

INT_PTR CALLBACK EdgeStyleDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Takes the message and its parameters by address and may rewrite them, so it has to run
    // before they are examined.
    CrackCCMessage(dialog, &message, &wParam, &lParam);
    switch (message) {
    case WM_INITDIALOG:
        EdgeInit(dialog);
        // The hook runs after the controls are filled, so it sees the dialog in its starting
        // state.
        if (StyleDialogInitSeam)
            StyleDialogInitSeam(dialog);
        return TRUE;
    case WM_DESTROY:
        // Lowered so that the next opening fills its fields with the handlers asleep again.
        EdgeReady = 0;
        return FALSE;
    case WM_MOVE:
        GetWindowRect(dialog, &EdgeRect);
        return FALSE;
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT *d = (const DRAWITEMSTRUCT *)lParam;
        // Only full redraws are painted; focus and selection changes alone leave the preview as it
        // is.
        if (wParam == EDGE_PREVIEW && d && (d->itemAction & ODA_DRAWENTIRE)) {
            FillRect(d->hDC, &d->rcItem, (HBRUSH)GetStockObject(WHITE_BRUSH));
            HGDIOBJ oldBrush = SelectObject(d->hDC, GetStockObject(BLACK_BRUSH));
            EdgeStylePreview(&d->rcItem, &EdgeDialogStyle, d->hDC);
            // The device context belongs to the sender of the message, so its own brush goes back
            // in before returning.
            SelectObject(d->hDC, oldBrush);
            return TRUE;
        }
        return FALSE;
    }
    case WM_COMMAND:
        EdgeCommand(dialog, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

void EdgeStyleSetColor(EdgeStyle *style, const ColorRec *color)
{
    if (style && color)
        style->es_colour = *color;
}

// }====

// {==== Shadow Style =================================================================

static int ShadowOpen;
static RECT ShadowRect;

// The frame window owns the dialog, while the window argument is passed on as the init parameter,
// used there to find the image and its selection. Unlike the edge dialog, the colour is edited
// inside the copy itself, and OK touches no settings.
INT_PTR ShadowStyleDialog(HWND window, ShadowStyle *style)
{
    DialogLockEnter();
    ShadowDialogStyle = *style;
    const INT_PTR r = ModalDialogParam(AppInstance, SHADOW_DLG, FrameWindow, ShadowStyleDlgProc, (LPARAM)window);
    if (r == 1)
        *style = ShadowDialogStyle;
    DialogLockLeave();
    return r;
}

// Both discs are given as left, bottom, right, top. For an item 0,0,60,60 the radius is 20 and the
// object disc 9,49,49,9; angle 90 with offset 10 gives dx 10 and dy 0, so the shadow is
// 19,49,59,9. The vertical shift is subtracted because y grows downwards. The offset is used
// unscaled, one pixel per unit, so a large one carries the shadow out of the preview.
void ShadowPreviewDiscs(const RECT *item, const ShadowStyle *style, i32 object[4], i32 shadow[4])
{
    const i32 right = item->right - 1, bottom = item->bottom - 1;
    const i32 cx = (item->left + right) >> 1, cy = (item->top + bottom) >> 1;
    const i32 w = right - item->left + 1, h = bottom - item->top + 1;
    const i32 d = ((w < h ? w : h) * 2) / 3, r = d / 2;
    // Angle 0 points straight up, 90 to the right.
    const double a = (90.0 - style->ss_angle) * 0.01745329277777778;
    const double offset = style->ss_offset;
    const i32 dy = (i32)(std::sin(a) * offset), dx = (i32)(offset * std::cos(a));
    object[0] = cx - r; object[1] = cy + r; object[2] = cx + r; object[3] = cy - r;
    shadow[0] = cx - r + dx; shadow[1] = cy + r - dy; shadow[2] = cx + r + dx; shadow[3] = cy - r - dy;
}

// The shadow goes down first so that the object disc covers the part beneath it. The null pen
// keeps both discs free of an outline.
void ShadowPreviewDraw(const RECT *item, const ShadowStyle *style, HDC dc)
{
    i32 object[4], shadow[4];
    ShadowPreviewDiscs(item, style, object, shadow);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    if (style->ss_mode != SHADOW_NONE)
        Ellipse(dc, shadow[0], shadow[1], shadow[2], shadow[3]);
    HBRUSH light = CreateSolidBrush(RGB(240, 240, 240));
    if (light)
        SelectObject(dc, light);
    Ellipse(dc, object[0], object[1], object[2], object[3]);
    // The old brush is selected again before the light one is deleted, since a brush must not be
    // deleted while a device context still uses it.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    if (light)
        DeleteObject(light);
}

static void ShadowInit(HWND dialog, HWND window)
{
    ShadowStyle &s = ShadowDialogStyle;
    // A style with no shadow opens with the background mode chosen, in the copy only.
    if (s.ss_mode != SHADOW_BACK && s.ss_mode != SHADOW_OBJECTS)
        s.ss_mode = SHADOW_BACK;
    CheckRadioButton(dialog, SHADOW_DLG_NONE, SHADOW_DLG_OBJECTS, s.ss_mode);
    const i32 percent = (i32)((255 - s.ss_opacity) * (1.0 / 255) * 100.0);
    StyleSetRange(dialog, SHADOW_TRANS_SLIDER, 0, PERCENT_MAX, percent);
    SetDlgItemInt(dialog, SHADOW_TRANS_EDIT, (UINT)percent, TRUE);
    StyleSetRange(dialog, SHADOW_SOFT_SLIDER, 0, SOFTNESS_MAX, s.ss_softness);
    SetDlgItemInt(dialog, SHADOW_SOFT_EDIT, (UINT)s.ss_softness, TRUE);
    StyleSetRange(dialog, SHADOW_OFFSET_SPIN, 0, OFFSET_MAX, s.ss_offset);
    // The angle is a double, so it is range-checked before the conversion, which is undefined for
    // values an i32 cannot hold; negative, huge and NaN angles show as 0. The record keeps its own
    // value until the field is edited: 45.5 shows as 45 but stays 45.5.
    const i32 angle = s.ss_angle > 0 && s.ss_angle < 1e9 ? (i32)s.ss_angle : 0;
    StyleSetRange(dialog, SHADOW_ANGLE_SLIDER, 0, EDGE_ANGLE_MAX, angle);
    SetDlgItemInt(dialog, SHADOW_ANGLE_EDIT, (UINT)angle, FALSE);
    FillColorBox(GetDlgItem(dialog, SHADOW_COLOUR), &s.ss_colour, 0);
    VirtualImage *vi = window ? VIRecordFromWindow(window) : nullptr;
    // The choice makes sense only with several objects selected, so without an image or a multiple
    // selection the box is disabled.
    EnableWindow(GetDlgItem(dialog, SHADOW_ANGLE_ONLY_CHECK), vi && ObjMultiSelected(vi) ? TRUE : FALSE);
    CheckDlgButton(dialog, SHADOW_ANGLE_ONLY_CHECK, BST_UNCHECKED);
    // The flag starts cleared at each opening, to match the unchecked box, whatever the caller's
    // record held.
    s.ss_flags &= ~(u32)SHADOW_ANGLE_ONLY;
    RedrawItem(dialog, SHADOW_PREVIEW);
    PlaceWindow(dialog, &ShadowRect);
    ShadowOpen = 1;
}

// Cases that change what the preview may show leave by break and reach the repaint at the end; the
// others return and skip it.
static void ShadowCommand(HWND dialog, int id, int code)
{
    ShadowStyle &s = ShadowDialogStyle;
    switch (id) {
    case SHADOW_DLG_NONE: case SHADOW_DLG_BACK: case SHADOW_DLG_OBJECTS:
        s.ss_mode = id;
        break;
    case SHADOW_OFFSET_SPIN:
        if (code != ZN_VALUECHANGED && code != ZN_GROUPSTATE)
            return;
        s.ss_offset = ControlValue(dialog, id, s.ss_offset);
        break;
    case SHADOW_ANGLE_EDIT:
        if (code != EN_CHANGE || !ShadowOpen)
            return;
        // The angle is kept as typed, even above 359: 400 stays in the record and previews like
        // 40, since sine and cosine repeat.
        s.ss_angle = (double)GetDlgItemInt(dialog, id, nullptr, FALSE);
        // The slider would write its own 359 back into the edit over a
        // larger angle: it follows only angles it can show.
        if (s.ss_angle <= EDGE_ANGLE_MAX)
            SetValue(dialog, SHADOW_ANGLE_SLIDER, (i32)s.ss_angle);
        break;
    case SHADOW_SOFT_EDIT:
        if (code != EN_CHANGE || !ShadowOpen)
            return;
        s.ss_softness = StyleLimitedEdit(dialog, id, SOFTNESS_MAX);
        SetValue(dialog, SHADOW_SOFT_SLIDER, s.ss_softness);
        break;
    case SHADOW_TRANS_EDIT: {
        if (code != EN_CHANGE || !ShadowOpen)
            return;
        const i32 t = StyleLimitedEdit(dialog, id, PERCENT_MAX);
        s.ss_opacity = (i32)((PERCENT_MAX - t) * 0.01 * 255.0);
        SetValue(dialog, SHADOW_TRANS_SLIDER, t);
        break;
    }
    case SHADOW_COLOUR:
        if (code != ZN_PICLDOWN)
            return;
        if (PickColor(dialog, &s.ss_colour, ColorChooser) == 1)
            FillColorBox(GetDlgItem(dialog, SHADOW_COLOUR), &s.ss_colour, 0);
        break;
    case SHADOW_ANGLE_ONLY_CHECK:
        if (IsDlgButtonChecked(dialog, id) == BST_CHECKED)
            s.ss_flags |= SHADOW_ANGLE_ONLY;
        else
            s.ss_flags &= ~(u32)SHADOW_ANGLE_ONLY;
        return;
    case IDOK: case IDCANCEL:
        EndDialog(dialog, id);
        return;
    case SHADOW_HELP:
        ShowHelpTopic(-1);
        return;
    default:
        return;
    }
    RedrawItem(dialog, SHADOW_PREVIEW);
}

INT_PTR CALLBACK ShadowStyleDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    CrackCCMessage(dialog, &message, &wParam, &lParam);
    switch (message) {
    case WM_INITDIALOG:
        // The init parameter carries the image window only in this message, so it is used here and
        // not stored.
        ShadowInit(dialog, (HWND)lParam);
        if (StyleDialogInitSeam)
            StyleDialogInitSeam(dialog);
        return TRUE;
    case WM_DESTROY:
        ShadowOpen = 0;
        return FALSE;
    case WM_MOVE:
        GetWindowRect(dialog, &ShadowRect);
        return FALSE;
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT *d = (const DRAWITEMSTRUCT *)lParam;
        if (wParam == SHADOW_PREVIEW && d && (d->itemAction & ODA_DRAWENTIRE)) {
            // The white ground is laid first, because the discs do not cover the item and an
            // earlier shadow would remain visible.
            FillRect(d->hDC, &d->rcItem, (HBRUSH)GetStockObject(WHITE_BRUSH));
            ShadowPreviewDraw(&d->rcItem, &ShadowDialogStyle, d->hDC);
            return TRUE;
        }
        return FALSE;
    }
    case WM_COMMAND:
        ShadowCommand(dialog, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// }====
