// colordlg_win.cpp - the Color Palette dialog (28400): 256 patches shown
// half at a time, a current colour edited by sliders in RGB, HLS, CMYK or
// alpha, Copy and Spread between patches, palette files, the screen pick,
// colour drags, and the ramp section that edits a fill ramp.
//
// The dialog works on copies (one run at a time, under the DialogLock);
// only OK writes them back.
#include "rastertools/colordlg.h"
#include "imagestore/imgwin.h"
#include "imagestore/vimage.h"
#include "rastertools/colorpick.h"
#include "rastertools/rampshade.h"
#include "shell/colorbar.h"
#include "shell/config.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/settings.h"
#include "shell/winplace.h"
#include "shell/zidezlink.h"
#include "zidez/zidez.h"
#include <cstdio>
#include <cstring>
#include <vector>

HWND ColorPaletteDialogWindow;

// {==== state ==============================================================

enum { MODEL_RGB = 0, MODEL_HLS = 1, MODEL_CMYK = 2, MODEL_ALPHA = 3 };
// Two pages of 16 x 8 = 128 patches make up the 256 palette entries. The 2-pixel margin equals the
// gap between patches and is just wide enough for the two rings that FrameBox draws round a patch
// on the edge.
enum { GRID_MARGIN = 2, GRID_COLUMNS = 16, GRID_ROWS = 8, HALF_ENTRIES = 128 };
enum { GREY_BACKGROUND = 153, INK_BACKGROUND = 127 };

// One static instance serves the running dialog. Values in it outlive a run, so OnInitDialog and
// RunColorPaletteDialog have to reset whatever must not carry over to the next one.
struct ColorDlgState {
    // working copies
    PaletteTable cd_palette;
    // The current colour: the sliders show it, WriteThrough stores it in the selection, and a drag
    // from a patch or the colour box carries it.
    ColorRec cd_color;
    RampDescriptor cd_ramp;
    ColorRec cd_strip[RAMP_TABLE_SIZE];
    i32 cd_first, cd_last;            // strip range of the run
    // dialog state
    int cd_copyArmed;
    int cd_spread;                    // 0 off, 1 first patch, 2 second patch
    int cd_spreadStart;
    // Each is -1 when nothing is selected. cd_selPatch indexes the whole palette (0 to 255), not
    // the half on show; cd_selCorner indexes rd_records, with 4 for the centre marker; cd_selStrip
    // indexes cd_strip itself, not the cell's position on screen.
    int cd_selPatch, cd_selCorner, cd_selStrip;
    int cd_rampShown;
    // Set as the last step of OnInitDialog and cleared on WM_DESTROY. While it is 0, edit and
    // slider changes and WM_MOVE are ignored, so filling the controls cannot count as user input.
    int cd_ready;
    int cd_updating;                  // sliders being set: edits' changes are ours
    // Patch size without the 2-pixel gap. Zero means not measured yet and makes the next draw
    // compute it.
    int cd_patchW, cd_patchH;
    // 0 idle, 1 pressed, 2 moved since the press. Only state 2 drops on release, so a plain click
    // changes no target.
    int cd_patchDrag, cd_boxDrag;
    int cd_centreDrag;                // 0 none, 1 centre, 2 colour pressed on a box, 3 dragged
    int cd_dragRecord;
    // Cursor position in screen coordinates at the last step of a marker drag; the next move is
    // taken as the difference from it.
    POINT cd_dragLast;
    // The ramp centre when the button went down. Release compares against it to skip a preview
    // render when the marker has not moved.
    i32 cd_pressCentreX, cd_pressCentreY;
    // Filled by RampStripDraw and read by the strip's hit tests, so clicks are resolved against
    // the cells as they were last measured.
    RampStripLayout cd_layout;
    HCURSOR cd_dropCursor, cd_noDropCursor;
};
static ColorDlgState Cd;

// Kept from run to run.
static int ShownHalf;
// Holds only RGB, HLS or CMYK. Alpha mode overrides it through SliderModel without changing it, so
// the user's choice is back in the next colour run.
static int ColorModelIndex;
static RECT DialogRects[2];           // without, with the ramp section

// Holds colours by value and no pointers into Cd, so a ramp copied in one run of the dialog can be
// pasted in a later one.
struct RampClip {
    i32 rc_type;                      // -1 empty
    ColorRec rc_records[RAMP_RECORDS];
    ColorRec rc_strip[RAMP_TABLE_SIZE];
    i32 rc_last;
    i32 rc_centreX, rc_centreY;
    i32 rc_angle;
};
static RampClip RampClipboard = { -1, {}, {}, 0, 500, 500, 0 };

// Both tests count: alpha mode belongs to the ramp section, so a run without that section edits
// colours whatever rd_mode says.
static int AlphaMode(void) { return Cd.cd_ramp.rd_mode == RAMP_MODE_ALPHA && Cd.cd_rampShown; }
static int SliderModel(void) { return AlphaMode() ? MODEL_ALPHA : ColorModelIndex; }
static int PictureIsCmyk(void) { return !AlphaMode() && ColorDisplayModel() == COLOR_MODEL_CMYK; }
static bool IsStripType(i32 t) { return t == RAMP_CIRC || t == RAMP_LINE; }

// }====

// {==== pictures ===========================================================

// A patch's pixel: grey of its alpha in alpha mode, its inks in a CMYK
// picture, else blue, green, red.
static u32 PatchPixel(const ColorRec *c, int cmyk)
{
    // The multiplication repeats the byte in the three low channels: alpha 0x80 gives 0x808080.
    if (AlphaMode())
        return (u32)c->cr_alpha * 0x010101u;
    if (cmyk)
        return (u32)c->cr_yellow | (u32)c->cr_magenta << 8 | (u32)c->cr_cyan << 16 | (u32)c->cr_black << 24;
    return (u32)c->cr_red << 16 | (u32)c->cr_green << 8 | c->cr_blue;
}

static u32 BackgroundPixel(int cmyk)
{
    // In a CMYK picture the result is 0x7F7F7F: half strength in yellow, magenta and cyan with the
    // black byte left at 0. Otherwise it is the grey 0x999999.
    return cmyk ? (u32)INK_BACKGROUND * 0x010101u : (u32)GREY_BACKGROUND * 0x010101u;
}

// The description is on the stack and points into the caller's vector. SendMessageA returns only
// after the control has handled the message, so both stay alive for the length of the call.
static void SendPicture(HWND control, std::vector<u32> &pixels, int w, int h, int cmyk)
{
    if (!control)
        return;
    PictureImage pic = {};
    pic.pi_format = PICFMT_BASE | PICFMT_TOPFIRST | (cmyk ? PICFMT_CMYK : 0);
    pic.pi_pixels = pixels.data();
    pic.pi_bitsPerPixel = 32;
    pic.pi_width = w;
    pic.pi_height = h;
    SendMessageA(control, ZPM_SETPICTURE, 0, (LPARAM)&pic);
}

// False on an empty area or when memory runs out, and callers then skip the drawing. Catching here
// keeps an exception from unwinding through the window procedure.
static bool MakeBuffer(std::vector<u32> &pixels, int w, int h, u32 fill)
{
    if (w <= 0 || h <= 0)
        return false;
    try {
        pixels.assign((size_t)w * h, fill);
    } catch (...) {
        return false;
    }
    return true;
}

// Does no clipping, so the caller must keep the rectangle inside the buffer. FrameBox, in
// contrast, tests each pixel.
static void FillRect32(std::vector<u32> &px, int stride, int x0, int y0, int w, int h, u32 v)
{
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            px[(size_t)y * stride + x] = v;
}

// A two-pixel frame round the box at x0, y0 of w x h: white outside, black
// inside; openRight leaves the right side out.
static void FrameBox(std::vector<u32> &px, int stride, int height, int x0, int y0, int w, int h, int cmyk, int openRight)
{
    // CMYK values count ink, so white is 0 and black has every ink byte full, the reverse of the
    // RGB case.
    u32 white = cmyk ? 0u : 0xFFFFFFu, black = cmyk ? 0xFFFFFFFFu : 0u;
    for (int ring = 0; ring < 2; ++ring) {
        u32 v = ring == 0 ? white : black;
        // For a box at x0 = 2 with w = 10, covering pixels 2 to 11, ring 0 runs from 0 to 13 and
        // ring 1 from 1 to 12. The frame therefore lies wholly in the gaps and hides nothing of
        // the patch.
        int l = x0 - 2 + ring, t = y0 - 2 + ring, r = x0 + w + 1 - ring, b = y0 + h + 1 - ring;
        auto put = [&](int x, int y) {
            if (x >= 0 && y >= 0 && x < stride && y < height)
                px[(size_t)y * stride + x] = v;
        };
        for (int x = l; x <= r; ++x) {
            put(x, t);
            put(x, b);
        }
        for (int y = t; y <= b; ++y) {
            put(l, y);
            if (!openRight)
                put(r, y);
        }
    }
}

// }====

// {==== patches ============================================================

static void ColorDlgDrawPatches(HWND dlg, int resize)
{
    HWND grid = GetDlgItem(dlg, CD_GRID);
    if (!grid)
        return;
    RECT r;
    GetClientRect(grid, &r);
    if (resize || Cd.cd_patchW <= 0) {
        // 34 is the left margin of 2 plus 16 gaps of 2, and 18 is the same for 8 rows. A client
        // width of 290 gives (290 - 34) / 16 = 16 pixels a patch; the last patch ends at 288,
        // leaving 2 pixels for its frame.
        Cd.cd_patchW = (r.right - 34) / GRID_COLUMNS;
        Cd.cd_patchH = (r.bottom - 18) / GRID_ROWS;
        if (Cd.cd_patchW < 1) Cd.cd_patchW = 1;
        if (Cd.cd_patchH < 1) Cd.cd_patchH = 1;
    }
    int w = GRID_COLUMNS * Cd.cd_patchW + 34, h = GRID_ROWS * Cd.cd_patchH + 18;
    if (resize) {
        RECT wr;
        GetWindowRect(grid, &wr);
        MapWindowPoints(nullptr, dlg, (POINT *)&wr, 2);
        // bw and bh are the control's border thickness. The window shrinks round its own centre to
        // fit whole patches: a client width of 300 still gives 16-pixel patches and a 290-pixel
        // picture, so 5 pixels go from each side.
        int bw = (wr.right - wr.left) - r.right, bh = (wr.bottom - wr.top) - r.bottom;
        int cx = (wr.left + wr.right) / 2, cy = (wr.top + wr.bottom) / 2;
        MoveWindow(grid, cx - (w + bw) / 2, cy - (h + bh) / 2, w + bw, h + bh, TRUE);
    }
    int cmyk = PictureIsCmyk();
    std::vector<u32> px;
    if (!MakeBuffer(px, w, h, BackgroundPixel(cmyk)))
        return;
    for (int row = 0; row < GRID_ROWS; ++row) {
        for (int col = 0; col < GRID_COLUMNS; ++col) {
            // Palette index of the cell: on the second half, row 2 and column 3 give 128 + 32 + 3
            // = 163.
            int e = ShownHalf * HALF_ENTRIES + GRID_COLUMNS * row + col;
            FillRect32(px, w, GRID_MARGIN + col * (Cd.cd_patchW + 2), GRID_MARGIN + row * (Cd.cd_patchH + 2),
                       Cd.cd_patchW, Cd.cd_patchH, PatchPixel(&Cd.cd_palette.pt_colors[e], cmyk));
        }
    }
    // Between the two clicks of a Spread the first patch is framed, with its right side open, in
    // place of the selection. No frame is drawn when the patch lies on the half that is hidden.
    int framed = Cd.cd_spread == 2 ? Cd.cd_spreadStart : Cd.cd_selPatch;
    if (framed >= 0 && framed / HALF_ENTRIES == ShownHalf) {
        int i = framed % HALF_ENTRIES;
        FrameBox(px, w, h, GRID_MARGIN + (i % GRID_COLUMNS) * (Cd.cd_patchW + 2),
                 GRID_MARGIN + (i / GRID_COLUMNS) * (Cd.cd_patchH + 2), Cd.cd_patchW, Cd.cd_patchH, cmyk,
                 Cd.cd_spread == 2);
    }
    SendPicture(grid, px, w, h, cmyk);
}

// Inverse of the layout in ColorDlgDrawPatches; returns a palette index or -1. The gap right of
// and below a patch counts as part of it: at 16 pixels a patch, x from 2 to 19 is column 0 and 20
// starts column 1.
static int ColorDlgPatchAt(int x, int y)
{
    // Must come before the division, which rounds toward zero: x = 1 would give (1 - 2) / 18 = 0
    // and wrongly hit the first column.
    if (x < GRID_MARGIN || y < GRID_MARGIN)
        return -1;
    int row = (y - GRID_MARGIN) / (Cd.cd_patchH + 2), col = (x - GRID_MARGIN) / (Cd.cd_patchW + 2);
    if (row < 0 || row >= GRID_ROWS || col < 0 || col >= GRID_COLUMNS)
        return -1;
    return GRID_COLUMNS * row + col + ShownHalf * HALF_ENTRIES;
}

// }====

// {==== sliders ============================================================

static void SetSliderValue(HWND dlg, int i, i32 v)
{
    // Silent: a running screen pick ends on any notification outside the
    // edits, and the dialog's own updates are no user's change.
    SendDlgItemMessageA(dlg, CD_SLIDER0 + i, ZSM_SETVALUE, ZSV_SILENT, (LPARAM)&v);
}

// Loads cd_color into the controls of the active model and hides the components that model lacks.
// It changes no colour, so it may be called after any change to cd_color or to the model.
static void ColorDlgShowSliders(HWND dlg)
{
    static const struct { int count; i32 max; const char *labels[4]; COLORREF colors[4]; } Models[4] = {
        { 3, 255, { "R", "G", "B", "" }, { RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), 0 } },
        { 3, 255, { "H", "L", "S", "" }, { RGB(255, 128, 0), RGB(255, 255, 255), RGB(128, 128, 128), 0 } },
        { 4, 100, { "C", "M", "Y", "K" }, { RGB(0, 255, 255), RGB(255, 0, 255), RGB(255, 255, 0), RGB(0, 0, 0) } },
        { 1, 255, { "A", "", "", "" }, { RGB(255, 255, 255), 0, 0, 0 } },
    };
    int m = SliderModel();
    const ColorRec &c = Cd.cd_color;
    i32 values[4] = { 0, 0, 0, 0 };
    switch (m) {
    case MODEL_RGB: values[0] = c.cr_red; values[1] = c.cr_green; values[2] = c.cr_blue; break;
    case MODEL_HLS: values[0] = c.cr_hue; values[1] = c.cr_light; values[2] = c.cr_sat; break;
    case MODEL_CMYK:
        // Inks are stored as bytes but shown as percentages; ColorDlgSetComponent converts back
        // the other way.
        values[0] = ColorPercentFromByte(c.cr_cyan);
        values[1] = ColorPercentFromByte(c.cr_magenta);
        values[2] = ColorPercentFromByte(c.cr_yellow);
        values[3] = ColorPercentFromByte(c.cr_black);
        break;
    default: values[0] = c.cr_alpha; break;
    }
    // SetDlgItemInt raises EN_CHANGE before it returns. Without this flag OnCommand would treat
    // each refresh as typing and feed half-loaded components back into cd_color.
    Cd.cd_updating = 1;
    for (int i = 0; i < CD_COMPONENTS; ++i) {
        bool shown = i < Models[m].count;
        int show = shown ? SW_SHOW : SW_HIDE;
        ShowWindow(GetDlgItem(dlg, CD_SLIDER0 + i), show);
        ShowWindow(GetDlgItem(dlg, CD_EDIT0 + i), show);
        ShowWindow(GetDlgItem(dlg, CD_LABEL0 + i), show);
        if (!shown)
            continue;
        i32 lo = 0, hi = Models[m].max;
        // The range goes in before the value. On a switch from CMYK to RGB a value such as 255
        // would otherwise meet the old maximum of 100.
        SendDlgItemMessageA(dlg, CD_SLIDER0 + i, ZSM_SETMIN, 0, (LPARAM)&lo);
        SendDlgItemMessageA(dlg, CD_SLIDER0 + i, ZSM_SETMAX, 0, (LPARAM)&hi);
        // Here lParam is a plain COLORREF, while SendPicture passes the address of a PictureImage
        // with the same message.
        SendDlgItemMessageA(dlg, CD_SLIDER0 + i, ZPM_SETPICTURE, 0, (LPARAM)Models[m].colors[i]);
        SetDlgItemTextA(dlg, CD_LABEL0 + i, Models[m].labels[i]);
        SetSliderValue(dlg, i, values[i]);
        SetDlgItemInt(dlg, CD_EDIT0 + i, (UINT)values[i], FALSE);
    }
    Cd.cd_updating = 0;
    FillColorBox(GetDlgItem(dlg, CD_COLORBOX), &Cd.cd_color, AlphaMode() ? COLORBOX_ALPHA : 0);
}

// Changes one component of cd_color, then has the other colour models recomputed from the one
// edited so that all of them describe the same colour. The selected patch, corner or strip entry
// is not touched; that is left to WriteThrough. v must fit the slider's range, since the cast
// keeps only its low 8 bits.
static void ColorDlgSetComponent(HWND dlg, int i, i32 v)
{
    ColorRec &c = Cd.cd_color;
    switch (SliderModel()) {
    case MODEL_RGB:
        (i == 0 ? c.cr_red : i == 1 ? c.cr_green : c.cr_blue) = (u8)v;
        ColorRecSyncModels(&c, COLOR_SYNC_FROM_RGB);
        break;
    case MODEL_HLS:
        (i == 0 ? c.cr_hue : i == 1 ? c.cr_light : c.cr_sat) = (u8)v;
        ColorRecSyncModels(&c, COLOR_SYNC_FROM_HLS);
        break;
    case MODEL_CMYK: {
        u8 b = (u8)ColorByteFromPercent(v);
        (i == 0 ? c.cr_cyan : i == 1 ? c.cr_magenta : i == 2 ? c.cr_yellow : c.cr_black) = b;
        ColorRecSyncModels(&c, COLOR_SYNC_FROM_CMYK);
        break;
    }
    default:
        // The record carries an alpha for each of its models, and all three are kept equal.
        c.cr_alpha = c.cr_hlsAlpha = c.cr_cmykAlpha = (u8)v;
        break;
    }
    FillColorBox(GetDlgItem(dlg, CD_COLORBOX), &Cd.cd_color, AlphaMode() ? COLORBOX_ALPHA : 0);
}

// }====

// {==== ramp section =======================================================

static void RampPreviewDraw(HWND dlg);
static void RampStripDraw(HWND dlg, int layoutFlag);

// What the centre marker shows: in a circular ramp the last colour of the strip range, otherwise
// the centre record. The pointer leads into Cd, so it reflects later edits.
static const ColorRec *MarkerColor(void)
{
    if (Cd.cd_ramp.rd_type == RAMP_CIRC) {
        i32 f, l;
        RampStripRange(Cd.cd_first, Cd.cd_last, &f, &l);
        return &Cd.cd_strip[l];
    }
    return &Cd.cd_ramp.rd_records[RAMP_CENTRE_RECORD];
}

static void RampShowCorners(HWND dlg)
{
    if (!Cd.cd_rampShown)
        return;
    int alpha = AlphaMode() ? COLORBOX_ALPHA : 0;
    for (int i = 0; i < 4; ++i)
        FillColorBox(GetDlgItem(dlg, CD_CORNER0 + i), &Cd.cd_ramp.rd_records[i],
                     alpha | (Cd.cd_selCorner == i ? COLORBOX_FRAME : 0));
    bool circ = Cd.cd_ramp.rd_type == RAMP_CIRC;
    // A circular ramp's marker gets no frame, because its colour is a strip entry and the frame is
    // drawn on that cell instead.
    FillColorBox(GetDlgItem(dlg, CD_MARKER), MarkerColor(),
                 alpha | (!circ && Cd.cd_selCorner == RAMP_CENTRE_RECORD ? COLORBOX_FRAME : 0));
}

// The rectangle is in the dialog's client coordinates, the same space SetWindowPos uses for
// children. It is all zero when the control does not exist.
static RECT ChildRect(HWND dlg, int id)
{
    RECT r = {};
    HWND w = GetDlgItem(dlg, id);
    if (w) {
        GetWindowRect(w, &r);
        MapWindowPoints(nullptr, dlg, (POINT *)&r, 2);
    }
    return r;
}

static void RampPlaceCentreMarker(HWND dlg)
{
    RECT p = ChildRect(dlg, CD_PREVIEW), m = ChildRect(dlg, CD_MARKER);
    i32 left, top;
    RampMarkerPlace(Cd.cd_ramp.rd_centreX, Cd.cd_ramp.rd_centreY, p.right - p.left, p.bottom - p.top,
                    m.right - m.left, m.bottom - m.top, &left, &top);
    SetWindowPos(GetDlgItem(dlg, CD_MARKER), HWND_TOP, p.left + left, p.top + top, 0, 0, SWP_NOSIZE);
}

static void EnableZ(HWND dlg, int id, bool on)
{
    HWND w = GetDlgItem(dlg, id);
    SendMessageA(w, on ? ZSM_ENABLE : ZSM_DISABLE, 0, 0);
    EnableWindow(w, on);
}

// Brings the marker, angle, count and strip controls in line with rd_type, so it has to run after
// each change of type. It also drops the corner selection, since a corner may have no meaning in
// the new type.
static void RampShowControls(HWND dlg)
{
    i32 t = Cd.cd_ramp.rd_type;
    bool marker = t == RAMP_5PT || t == RAMP_CIRC;
    ShowWindow(GetDlgItem(dlg, CD_MARKER), marker ? SW_SHOW : SW_HIDE);
    if (marker)
        RampPlaceCentreMarker(dlg);
    bool line = t == RAMP_LINE, strip = IsStripType(t);
    EnableZ(dlg, CD_ANGLE_SLIDER, line);
    EnableWindow(GetDlgItem(dlg, CD_ANGLE_EDIT), line);
    EnableWindow(GetDlgItem(dlg, CD_ANGLE_LABEL), line);
    EnableZ(dlg, CD_COUNT, strip);
    EnableWindow(GetDlgItem(dlg, CD_STRIP), strip);
    RampStripDraw(dlg, strip ? 0 : 2);
    Cd.cd_selCorner = -1;
    RampShowCorners(dlg);
}

// layoutFlag 0 redraws the strip, 1 also clears its selection, and 2 clears the selection and
// paints bare background. Types without a strip pass the test below only with 2, which is how
// RampShowControls blanks the control.
static void RampStripDraw(HWND dlg, int layoutFlag)
{
    if (layoutFlag)
        Cd.cd_selStrip = -1;
    if (!Cd.cd_rampShown || (!IsStripType(Cd.cd_ramp.rd_type) && layoutFlag != 2))
        return;
    HWND ctl = GetDlgItem(dlg, CD_STRIP);
    if (!ctl)
        return;
    RECT r;
    GetClientRect(ctl, &r);
    // Measured on each draw, as the count of cells may have changed; RampStripCellAt would
    // otherwise work from stale positions.
    RampStripMeasure(Cd.cd_first, Cd.cd_last, r.right, r.bottom, &Cd.cd_layout);
    int cmyk = PictureIsCmyk();
    std::vector<u32> px;
    if (!MakeBuffer(px, r.right, r.bottom, BackgroundPixel(cmyk)))
        return;
    if (layoutFlag != 2) {
        i32 first, last;
        RampStripRange(Cd.cd_first, Cd.cd_last, &first, &last);
        const RampStripLayout &s = Cd.cd_layout;
        for (int i = 0; i < s.sl_count; ++i) {
            // Cells are laid out like patches, one cell width plus 2 apart. With sl_left 4 and a
            // width of 10, cell 3 starts at 4 + 2 + 36 = 42. Cells that would cross either side
            // are skipped because FillRect32 does not clip.
            int x = s.sl_left + 2 + i * (s.sl_cellWidth + 2);
            if (x < 0 || x + s.sl_cellWidth > r.right)
                continue;
            FillRect32(px, r.right, x, 2, s.sl_cellWidth, s.sl_cellHeight, PatchPixel(&Cd.cd_strip[first + i], cmyk));
            if (Cd.cd_selStrip == first + i)
                FrameBox(px, r.right, r.bottom, x, 2, s.sl_cellWidth, s.sl_cellHeight, cmyk, 0);
        }
    }
    SendPicture(ctl, px, r.right, r.bottom, cmyk);
}

static void RampPreviewDraw(HWND dlg)
{
    if (!Cd.cd_rampShown)
        return;
    HWND ctl = GetDlgItem(dlg, CD_PREVIEW);
    RECT r;
    GetClientRect(ctl, &r);
    std::vector<u32> px;
    if (!MakeBuffer(px, r.right, r.bottom, 0x80808080u))
        return;
    HCURSOR was = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
    // The preview renders from a local copy carrying the working strip and range. Cd.cd_ramp's own
    // rd_first and rd_last are brought up to date only on OK, so using them directly would show an
    // old range.
    RampDescriptor d = Cd.cd_ramp;
    d.rd_strip = Cd.cd_strip;
    d.rd_first = Cd.cd_first;
    d.rd_last = Cd.cd_last;
    // Rows are computed at the active image's pixel size, CMYK converted.
    HWND active = GetActiveImageWindow();
    const VirtualImage *vi = active ? VIRecordFromWindow(active) : nullptr;
    // Anything of 5 or more bytes a pixel is rendered as 5; a smaller size, or no active image,
    // gives 4.
    RampPreviewRenderAt((u8 *)px.data(), r.right, r.bottom, &d, vi && vi->vi_bytesPerPixel >= 5 ? 5 : 4);
    SendPicture(ctl, px, r.right, r.bottom, 0);
    i32 t = Cd.cd_ramp.rd_type;
    if (t == RAMP_5PT || t == RAMP_CIRC) {
        HWND m = GetDlgItem(dlg, CD_MARKER);
        // Hiding and showing the marker puts it back on top and makes it repaint over the picture
        // just sent to the preview.
        ShowWindow(m, SW_HIDE);
        SetWindowPos(m, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    }
    SetCursor(was);
}

static void RampOpenSection(HWND dlg)
{
    // The ramp type values double as the ids of the four type buttons, so rd_type goes straight in
    // here and a button's id is stored straight back on a click.
    CheckRadioButton(dlg, CD_TYPE_4PT, CD_TYPE_LINE, Cd.cd_ramp.rd_type);
    i32 angle = Cd.cd_ramp.rd_angle;
    // This set is not silent, but cd_ready is still 0 here, so OnCommand ignores what the slider
    // and the edit report.
    SendDlgItemMessageA(dlg, CD_ANGLE_SLIDER, ZSM_SETVALUE, 0, (LPARAM)&angle);
    SetDlgItemInt(dlg, CD_ANGLE_EDIT, (UINT)angle, FALSE);
    RampStripRange(Cd.cd_first, Cd.cd_last, &Cd.cd_first, &Cd.cd_last);
    i32 count = Cd.cd_last - Cd.cd_first + 1;
    SendDlgItemMessageA(dlg, CD_COUNT, ZSM_SETVALUE, ZSV_SILENT, (LPARAM)&count);
    RampStripDraw(dlg, 1);
    RampShowControls(dlg);
    RampPreviewDraw(dlg);
}

// }====

// {==== selections, write-through and drops ================================

static void ClearPatch(HWND dlg)
{
    Cd.cd_selPatch = -1;
    ColorDlgDrawPatches(dlg, 0);
}

// Stores cd_color in whatever is selected, with a patch taking precedence over a corner. The strip
// has a test of its own because right-clicking a circular ramp's marker selects both record 4 and
// the last strip entry, and then both are written.
static void WriteThrough(HWND dlg)
{
    if (Cd.cd_selPatch >= 0) {
        Cd.cd_palette.pt_colors[Cd.cd_selPatch] = Cd.cd_color;
        ColorDlgDrawPatches(dlg, 0);
    } else if (Cd.cd_selCorner >= 0) {
        Cd.cd_ramp.rd_records[Cd.cd_selCorner] = Cd.cd_color;
        RampShowCorners(dlg);
        RampPreviewDraw(dlg);
    }
    if (Cd.cd_selStrip >= 0) {
        Cd.cd_strip[Cd.cd_selStrip] = Cd.cd_color;
        Cd.cd_selCorner = -1;
        RampStripDraw(dlg, 0);
        RampPreviewDraw(dlg);
    }
}

// The drop target under the cursor: a control id, with *cell the patch or
// strip entry for the grid and the strip; -1 for none.
static int ColorDlgDropTarget(HWND dlg, int *cell)
{
    // The position is read from the system because the mouse is captured during a drag: messages
    // keep coming from the control where it began, not from the one under the cursor.
    POINT pt;
    GetCursorPos(&pt);
    HWND w = WindowFromPoint(pt);
    *cell = -1;
    if (!w || GetParent(w) != dlg)
        return -1;
    int id = GetDlgCtrlID(w);
    POINT c = pt;
    ScreenToClient(w, &c);
    i32 t = Cd.cd_ramp.rd_type;
    // Corner colours count only in the four and five point types; in the strip types the boxes
    // refuse a drop.
    bool corners = Cd.cd_rampShown && (t == RAMP_4PT || t == RAMP_5PT);
    switch (id) {
    case CD_GRID:
        *cell = ColorDlgPatchAt(c.x, c.y);
        return *cell >= 0 ? id : -1;
    case CD_STRIP: {
        if (!Cd.cd_rampShown || !IsStripType(t))
            return -1;
        int i = RampStripCellAt(&Cd.cd_layout, c.x);
        i32 f, l;
        RampStripRange(Cd.cd_first, Cd.cd_last, &f, &l);
        *cell = i >= 0 ? f + i : -1;
        return *cell >= 0 ? id : -1;
    }
    case CD_COLORBOX:
        // Counts as a target, so the drop cursor shows over the colour box, but ColorDlgDrop has
        // no case for it: letting go there changes nothing.
        return id;
    case CD_CORNER0: case CD_CORNER0 + 1: case CD_CORNER0 + 2: case CD_CORNER0 + 3:
        return corners ? id : -1;
    case CD_MARKER:
        return Cd.cd_rampShown && t == RAMP_5PT ? id : -1;
    // The cursor may be reported over the preview while it is inside the marker's rectangle, so
    // that area is treated as the marker.
    case CD_PREVIEW: {
        if (!Cd.cd_rampShown || t != RAMP_5PT)
            return -1;
        RECT m = ChildRect(dlg, CD_MARKER);
        POINT d = pt;
        ScreenToClient(dlg, &d);
        return PtInRect(&m, d) ? CD_MARKER : -1;
    }
    }
    return -1;
}

static void ColorDlgDrop(HWND dlg)
{
    int cell;
    int target = ColorDlgDropTarget(dlg, &cell);
    int alpha = AlphaMode();
    if (target == CD_GRID) {
        ColorRecAssignKeepAlpha(&Cd.cd_palette.pt_colors[cell], &Cd.cd_color, alpha);
        ColorDlgDrawPatches(dlg, 0);
    } else if (target >= CD_CORNER0 && target <= CD_MARKER) {
        ColorRecAssignKeepAlpha(&Cd.cd_ramp.rd_records[target - CD_CORNER0], &Cd.cd_color, alpha);
        RampShowCorners(dlg);
        RampPreviewDraw(dlg);
    } else if (target == CD_STRIP) {
        ColorRecAssignKeepAlpha(&Cd.cd_strip[cell], &Cd.cd_color, alpha);
        Cd.cd_selCorner = -1;
        RampStripDraw(dlg, 0);
        RampPreviewDraw(dlg);
    }
}

static void DragCursor(HWND dlg)
{
    int cell;
    SetCursor(ColorDlgDropTarget(dlg, &cell) >= 0 ? Cd.cd_dropCursor : Cd.cd_noDropCursor);
}

// }====

// {==== mouse on the pictures ==============================================

static void SetCopy(HWND dlg, int on)
{
    Cd.cd_copyArmed = on;
    CheckDlgButton(dlg, CD_COPY, on ? BST_CHECKED : BST_UNCHECKED);
}

// Handles states 0 and 1, which match the button. State 2 is set directly by ColorDlgPatchMouse,
// as the button stays checked between the two clicks.
static void SetSpread(HWND dlg, int state)
{
    Cd.cd_spread = state;
    if (!state)
        Cd.cd_spreadStart = -1;
    CheckDlgButton(dlg, CD_SPREAD, state ? BST_CHECKED : BST_UNCHECKED);
}

// A press serves an armed Copy or Spread first and otherwise selects the patch and may begin a
// drag. The selections in the ramp section are cleared along with it, so that WriteThrough has a
// single target.
static void ColorDlgPatchMouse(HWND dlg, int code, int x, int y)
{
    HWND grid = GetDlgItem(dlg, CD_GRID);
    if (code == ZN_PICLDOWN) {
        int p = ColorDlgPatchAt(x, y);
        if (p < 0)
            return;
        Cd.cd_selPatch = p;
        Cd.cd_patchDrag = 1;
        Cd.cd_selStrip = -1;
        Cd.cd_selCorner = -1;
        RampStripDraw(dlg, 0);
        RampShowCorners(dlg);
        int alpha = AlphaMode();
        if (Cd.cd_copyArmed) {
            // Runs before cd_color is reloaded from the patch below; the other way round, the
            // patch would be copied onto itself.
            ColorRecAssignKeepAlpha(&Cd.cd_palette.pt_colors[p], &Cd.cd_color, alpha);
            SetCopy(dlg, 0);
            Cd.cd_patchDrag = 0;
        } else if (Cd.cd_spread == 1) {
            // The first click only notes the start, and the second hands both ends to
            // PaletteSpread. Either one uses up the press, so cd_patchDrag returns to 0 and no
            // capture is taken.
            Cd.cd_spreadStart = p;
            Cd.cd_spread = 2;
            Cd.cd_patchDrag = 0;
        } else if (Cd.cd_spread == 2) {
            PaletteSpread(&Cd.cd_palette, Cd.cd_spreadStart, p, alpha);
            SetSpread(dlg, 0);
            Cd.cd_patchDrag = 0;
        }
        ColorDlgDrawPatches(dlg, 0);
        // Read after the copy or spread, so the current colour and the sliders match what the
        // patch now holds.
        Cd.cd_color = Cd.cd_palette.pt_colors[p];
        ColorDlgShowSliders(dlg);
        if (Cd.cd_patchDrag == 1)
            SetCapture(grid);
    } else if (code == ZN_PICMOVE && Cd.cd_patchDrag) {
        DragCursor(dlg);
        Cd.cd_patchDrag = 2;
    } else if (code == ZN_PICLUP && Cd.cd_patchDrag) {
        if (Cd.cd_patchDrag == 2)
            ColorDlgDrop(dlg);
        Cd.cd_patchDrag = 0;
        ReleaseCapture();
    }
}

// Drags the current colour from the box. A press is ignored while Copy or Spread waits for a patch
// click.
static void ColorDlgColorBoxMouse(HWND dlg, int code)
{
    if (code == ZN_PICLDOWN && !Cd.cd_copyArmed && !Cd.cd_spread) {
        Cd.cd_boxDrag = 1;
        SetCapture(GetDlgItem(dlg, CD_COLORBOX));
    } else if (code == ZN_PICMOVE && Cd.cd_boxDrag) {
        DragCursor(dlg);
        Cd.cd_boxDrag = 2;
    } else if (code == ZN_PICLUP && Cd.cd_boxDrag) {
        if (Cd.cd_boxDrag == 2)
            ColorDlgDrop(dlg);
        Cd.cd_boxDrag = 0;
        ReleaseCapture();
    }
}

// A left press writes the current colour into the cell; a right press makes the cell's colour
// current. A right press on the selected cell skips the reload. Outside the cells the strip
// selection stays as it is, but the corner selection is still dropped.
static void RampStripMouse(HWND dlg, int code, int x)
{
    if (!IsStripType(Cd.cd_ramp.rd_type))
        return;
    int cell = RampStripCellAt(&Cd.cd_layout, x);
    i32 first, last;
    RampStripRange(Cd.cd_first, Cd.cd_last, &first, &last);
    if (cell >= 0 && (code == ZN_PICLDOWN || (code == ZN_PICRDOWN && first + cell != Cd.cd_selStrip))) {
        int e = first + cell;
        Cd.cd_selStrip = e;
        if (code == ZN_PICLDOWN) {
            ColorRecAssignKeepAlpha(&Cd.cd_strip[e], &Cd.cd_color, AlphaMode());
            SetCopy(dlg, 0);
        }
        // With no patch selected, later slider changes go to the strip entry and not to a palette
        // entry as well.
        ClearPatch(dlg);
        Cd.cd_color = Cd.cd_strip[e];
        ColorDlgShowSliders(dlg);
        if (code == ZN_PICLDOWN)
            RampPreviewDraw(dlg);
    }
    RampStripDraw(dlg, 0);
    Cd.cd_selCorner = -1;
    RampShowCorners(dlg);
}

// Corner boxes (28470-28473), the centre marker and the preview.
static void RampCornerMouse(HWND dlg, int id, int code, int x, int y)
{
    i32 t = Cd.cd_ramp.rd_type;
    bool marker = t == RAMP_5PT || t == RAMP_CIRC;
    if (id == CD_PREVIEW) {
        if (!marker)
            return;
        RECT m = ChildRect(dlg, CD_MARKER), p = ChildRect(dlg, CD_PREVIEW);
        // x and y are relative to the preview, while the marker's rectangle is in dialog
        // coordinates; the sum brings them into the same space.
        POINT d = { p.left + x, p.top + y };
        if (PtInRect(&m, d)) {
            id = CD_MARKER;
        } else if (code == ZN_PICRDOWN) {
            ClearPatch(dlg);
            Cd.cd_selCorner = -1;
            Cd.cd_ramp.rd_centreX = Cd.cd_ramp.rd_centreY = 500;
            RampPlaceCentreMarker(dlg);
            RampPreviewDraw(dlg);
            RampShowCorners(dlg);
            return;
        } else if (code == ZN_PICLDOWN) {
            return;
        }
    }
    if (id == CD_MARKER && !marker)
        return;
    if (id >= CD_CORNER0 && id < CD_MARKER && !(t == RAMP_4PT || t == RAMP_5PT))
        return;
    HWND ctl = GetDlgItem(dlg, id);
    if (code == ZN_PICLDOWN || code == ZN_PICRDOWN) {
        if (code == ZN_PICLDOWN && Cd.cd_spread)
            return;
        // The marker moves the centre, while a corner box starts a colour drag. In both cases the
        // press has already selected the record, and with the left button stored the current
        // colour in it.
        Cd.cd_centreDrag = id == CD_MARKER ? 1 : 2;
        GetCursorPos(&Cd.cd_dragLast);
        Cd.cd_pressCentreX = Cd.cd_ramp.rd_centreX;
        Cd.cd_pressCentreY = Cd.cd_ramp.rd_centreY;
        ClearPatch(dlg);
        Cd.cd_selCorner = id - CD_CORNER0;
        SetCapture(ctl);
        ColorRec *rec = &Cd.cd_ramp.rd_records[Cd.cd_selCorner];
        if (code == ZN_PICLDOWN) {
            // A circular ramp takes its centre colour from the strip, so a left press on its
            // marker only begins the move and stores nothing.
            if (!(t == RAMP_CIRC && id == CD_MARKER))
                ColorRecAssignKeepAlpha(rec, &Cd.cd_color, AlphaMode());
            SetCopy(dlg, 0);
            RampPreviewDraw(dlg);
            RampShowCorners(dlg);
        } else {
            // Selecting the last strip entry makes later slider changes reach the colour that the
            // marker shows.
            if (t == RAMP_CIRC) {
                i32 f, l;
                RampStripRange(Cd.cd_first, Cd.cd_last, &f, &l);
                Cd.cd_selStrip = l;
                RampStripDraw(dlg, 0);
            }
            RampShowCorners(dlg);
            Cd.cd_color = t == RAMP_CIRC ? *MarkerColor() : *rec;
            ColorDlgShowSliders(dlg);
        }
    } else if (code == ZN_PICMOVE && Cd.cd_centreDrag) {
        if (Cd.cd_centreDrag == 1) {
            POINT now;
            GetCursorPos(&now);
            RECT p = ChildRect(dlg, CD_PREVIEW), m = ChildRect(dlg, CD_MARKER);
            int mw = m.right - m.left, mh = m.bottom - m.top;
            // The marker moves by the cursor's travel and is then held wholly inside the preview.
            // The raw cursor position is kept even when the marker was stopped, so after
            // overshooting an edge by 50 pixels, a move of 10 back at once brings the marker 10
            // inward.
            int left = m.left + now.x - Cd.cd_dragLast.x, top = m.top + now.y - Cd.cd_dragLast.y;
            left = left < p.left ? p.left : left > p.right - mw ? p.right - mw : left;
            top = top < p.top ? p.top : top > p.bottom - mh ? p.bottom - mh : top;
            Cd.cd_dragLast = now;
            i32 cx, cy;
            // The vertical offset is measured from the bottom edge of the preview up to the
            // marker's bottom, so the centre's y grows upward although window coordinates grow
            // downward.
            RampMarkerCentre(left - p.left, p.bottom - (top + mh), p.right - p.left, p.bottom - p.top, mw, mh, &cx, &cy);
            Cd.cd_ramp.rd_centreX = cx;
            Cd.cd_ramp.rd_centreY = cy;
            RampPlaceCentreMarker(dlg);
        } else {
            DragCursor(dlg);
            Cd.cd_centreDrag = 3;
        }
    } else if ((code == ZN_PICLUP || code == ZN_PICRUP) && Cd.cd_centreDrag) {
        // While the marker moves only its window follows; the ramp is rendered once, on release,
        // and only if the centre has changed.
        if (Cd.cd_centreDrag == 1 && (Cd.cd_ramp.rd_centreX != Cd.cd_pressCentreX ||
                                      Cd.cd_ramp.rd_centreY != Cd.cd_pressCentreY))
            RampPreviewDraw(dlg);
        else if (Cd.cd_centreDrag == 3)
            ColorDlgDrop(dlg);
        Cd.cd_centreDrag = 0;
        ReleaseCapture();
    }
}

// }====

// {==== commands ===========================================================

static void RampCopy(void)
{
    RampClip &c = RampClipboard;
    const RampDescriptor &d = Cd.cd_ramp;
    c.rc_type = d.rd_type;
    if (IsStripType(d.rd_type)) {
        i32 f, l;
        RampStripRange(Cd.cd_first, Cd.cd_last, &f, &l);
        if (l >= 1) {
            // Entries 0 to l are copied even if the range starts later, which keeps their indices
            // intact; a range ending at 6 copies 7 records.
            std::memcpy(c.rc_strip, Cd.cd_strip, sizeof(ColorRec) * (size_t)(l + 1));
            c.rc_last = l;
            if (d.rd_type == RAMP_LINE)
                c.rc_angle = d.rd_angle;
        }
    } else {
        std::memcpy(c.rc_records, d.rd_records, sizeof c.rc_records);
    }
    c.rc_centreX = d.rd_centreX;
    c.rc_centreY = d.rd_centreY;
}

// Replaces the working ramp with the clipboard's, including its type, and does nothing when the
// clipboard is empty. The caller's ramp is untouched until OK.
static void RampPaste(HWND dlg)
{
    const RampClip &c = RampClipboard;
    RampDescriptor &d = Cd.cd_ramp;
    if (c.rc_type < 0)
        return;
    if (IsStripType(c.rc_type)) {
        if (c.rc_last < 1)
            return;
        std::memcpy(Cd.cd_strip, c.rc_strip, sizeof(ColorRec) * (size_t)(c.rc_last + 1));
        Cd.cd_first = 0;       // the pasted colours start the strip
        Cd.cd_last = c.rc_last;
        i32 count = c.rc_last + 1;
        SendDlgItemMessageA(dlg, CD_COUNT, ZSM_SETVALUE, ZSV_SILENT, (LPARAM)&count);
        d.rd_type = c.rc_type;
        d.rd_centreX = c.rc_centreX;
        d.rd_centreY = c.rc_centreY;
        if (c.rc_type == RAMP_LINE) {
            // Stored before the slider is set, so an angle edit reporting this same value finds no
            // difference and does not render the preview again.
            d.rd_angle = c.rc_angle;
            i32 a = c.rc_angle;
            SendDlgItemMessageA(dlg, CD_ANGLE_SLIDER, ZSM_SETVALUE, 0, (LPARAM)&a);
        }
        Cd.cd_selStrip = -1;
        RampStripDraw(dlg, 0);
        RampPlaceCentreMarker(dlg);
    } else {
        std::memcpy(d.rd_records, c.rc_records, sizeof d.rd_records);
        d.rd_type = c.rc_type;
        d.rd_centreX = c.rc_centreX;
        d.rd_centreY = c.rc_centreY;
    }
    RampPreviewDraw(dlg);
    Cd.cd_selCorner = -1;
    RampShowControls(dlg);
    CheckRadioButton(dlg, CD_TYPE_4PT, CD_TYPE_LINE, d.rd_type);
}

// Direction 0 loads and 1 saves. An armed Copy or Spread is cancelled first, since a noted start
// patch would mean nothing in another palette.
static void LoadOrSave(HWND dlg, int direction)
{
    SetSpread(dlg, 0);
    SetCopy(dlg, 0);
    int r = PaletteLoadSave(dlg, &Cd.cd_palette, direction);
    if (direction == 0 && r == 1) {
        // After a load the old selection may hold a different colour, and the next slider change
        // would overwrite it. The current colour is therefore looked up again, and a negative
        // result leaves no patch selected.
        Cd.cd_selPatch = PaletteFindColor(&Cd.cd_palette, &Cd.cd_color, SliderModel());
        if (Cd.cd_selPatch >= 0) {
            Cd.cd_selCorner = Cd.cd_selStrip = -1;
            RampShowCorners(dlg);
            RampStripDraw(dlg, 0);
        }
    }
    ColorDlgDrawPatches(dlg, 0);
}

static void OnCommand(HWND dlg, int id, int code, LPARAM lp)
{
    // Picture notifications carry the mouse position here. The casts keep the sign, as a captured
    // mouse can be left of or above its control: 0xFFFB is -5, not 65531. For other controls these
    // two values go unused.
    short x = (short)LOWORD(lp), y = (short)HIWORD(lp);
    if (id >= CD_EDIT0 && id < CD_EDIT0 + CD_COMPONENTS && code == EN_CHANGE) {
        if (!Cd.cd_ready || Cd.cd_updating)
            return;
        int i = id - CD_EDIT0;
        // Text that is empty or not a number reads as 0, so clearing the edit sets the component
        // to 0.
        i32 v = (i32)GetDlgItemInt(dlg, id, nullptr, FALSE);
        HWND slider = GetDlgItem(dlg, CD_SLIDER0 + i);
        const i32 *p = (const i32 *)SendMessageA(slider, ZSM_GETVALUE, 0, 0);
        i32 before = p ? *p : -1;
        Cd.cd_updating = 1;
        SendMessageA(slider, ZSM_SETVALUE, ZSV_SILENT, (LPARAM)&v);
        Cd.cd_updating = 0;
        // The slider is asked again because it may settle on another value than the one typed;
        // what it holds is what goes into the colour.
        p = (const i32 *)SendMessageA(slider, ZSM_GETVALUE, 0, 0);
        i32 now = p ? *p : v;
        ColorDlgSetComponent(dlg, i, now);
        // When the slider already held this value, the colour is set but nothing is stored in the
        // selection. That case is left to the slider's own notification below.
        if (before != now)
            WriteThrough(dlg);
        return;
    }
    if (id >= CD_SLIDER0 && id < CD_SLIDER0 + CD_COMPONENTS && code == ZN_VALUECHANGED) {
        // Stores cd_color as it stands without reading the slider; the component itself is taken
        // up by the edit branch above.
        if (Cd.cd_ready && !Cd.cd_updating)
            WriteThrough(dlg);
        return;
    }
    switch (id) {
    case CD_GRID:
        ColorDlgPatchMouse(dlg, code, x, y);
        return;
    case CD_COLORBOX:
        ColorDlgColorBoxMouse(dlg, code);
        return;
    case CD_STRIP:
        if (code == ZN_PICLDOWN || code == ZN_PICRDOWN)
            RampStripMouse(dlg, code, x);
        return;
    case CD_PREVIEW: case CD_MARKER:
    case CD_CORNER0: case CD_CORNER0 + 1: case CD_CORNER0 + 2: case CD_CORNER0 + 3:
        if (Cd.cd_rampShown)
            RampCornerMouse(dlg, id, code, x, y);
        return;
    case CD_COPY:
        // Copy and Spread exclude each other, because both wait for the next patch click. The
        // redraw removes the open frame of a Spread that had its first patch.
        if (Cd.cd_spread) {
            SetSpread(dlg, 0);
            ColorDlgDrawPatches(dlg, 0);
        }
        SetCopy(dlg, !Cd.cd_copyArmed);
        return;
    case CD_SPREAD:
        if (Cd.cd_copyArmed)
            SetCopy(dlg, 0);
        SetSpread(dlg, Cd.cd_spread ? 0 : 1);
        ColorDlgDrawPatches(dlg, 0);
        return;
    case CD_LOAD:
        LoadOrSave(dlg, 0);
        return;
    case CD_SAVE:
        LoadOrSave(dlg, 1);
        return;
    case CD_HALF_A: case CD_HALF_B:
        if (code == ZN_PRESSED) {
            ShownHalf = id - CD_HALF_A;
            EnableGroupButton(dlg, CD_HALF_A, CD_HALF_B, id);
            ColorDlgDrawPatches(dlg, 0);
        } else if (code == ZN_GROUPSTATE && !SendDlgItemMessageA(dlg, id, BM_GETCHECK, 0, 0)) {
            EnableGroupButton(dlg, CD_HALF_A, CD_HALF_B, id);
        }
        return;
    case CD_RGB: case CD_HLS: case CD_CMYK:
        // The three buttons are in the order of the MODEL_ values: 28409 - 28408 = 1, which is
        // MODEL_HLS.
        ColorModelIndex = id - CD_RGB;
        ColorDlgShowSliders(dlg);
        return;
    case CD_EYEDROPPER:
        // A press during a running pick is ignored, so the button cannot start a second one on the
        // same dialog.
        if (code == ZN_PRESSED && !ScreenPickActive()) {
            SendDlgItemMessageA(dlg, CD_EYEDROPPER, ZBM_LATCH, 0, 0);
            ScreenPickSubclassProc(dlg, WM_COMMAND, MAKEWPARAM(CD_EYEDROPPER, 1),
                                   MAKELPARAM(CD_EDIT0, CD_EDIT0 + CD_COMPONENTS));
        }
        return;
    case CD_TYPE_4PT: case CD_TYPE_4PT + 1: case CD_TYPE_4PT + 2: case CD_TYPE_LINE:
        Cd.cd_ramp.rd_type = id;
        CheckRadioButton(dlg, CD_TYPE_4PT, CD_TYPE_LINE, id);
        RampShowControls(dlg);
        RampPreviewDraw(dlg);
        return;
    case CD_ANGLE_EDIT:
        if (code == EN_CHANGE && Cd.cd_ready) {
            i32 a = (i32)GetDlgItemInt(dlg, id, nullptr, FALSE);
            SendDlgItemMessageA(dlg, CD_ANGLE_SLIDER, ZSM_SETVALUE, ZSV_SILENT, (LPARAM)&a);
            const i32 *p = (const i32 *)SendDlgItemMessageA(dlg, CD_ANGLE_SLIDER, ZSM_GETVALUE, 0, 0);
            a = p ? *p : a;
            if (a != Cd.cd_ramp.rd_angle) {
                Cd.cd_ramp.rd_angle = a;
                RampPreviewDraw(dlg);
            }
        }
        return;
    case CD_ANGLE_SLIDER:
        // Only renders; the angle is stored by the edit branch above, which also skips rendering
        // when the value is unchanged.
        if (code == ZN_VALUECHANGED && Cd.cd_ready)
            RampPreviewDraw(dlg);
        return;
    case CD_COUNT:
        if (code == ZN_VALUECHANGED && Cd.cd_ready) {
            const i32 *p = (const i32 *)SendDlgItemMessageA(dlg, CD_COUNT, ZSM_GETVALUE, 0, 0);
            // An unreadable count falls back to 2. If clamping changed the value, it is written
            // back silently so the control shows the count in use without raising another
            // notification.
            i32 count = RampClampCount(p ? *p : 2);
            if (!p || *p != count)
                SendDlgItemMessageA(dlg, CD_COUNT, ZSM_SETVALUE, ZSV_SILENT, (LPARAM)&count);
            Cd.cd_selStrip = -1;
            // A new count also moves the range to the start of the strip: 7 colours become entries
            // 0 to 6. Entries beyond the range keep their colours and reappear when the count
            // grows.
            Cd.cd_first = 0;
            Cd.cd_last = count - 1;
            RampStripDraw(dlg, 0);
            RampPreviewDraw(dlg);
            Cd.cd_selCorner = -1;
            RampShowCorners(dlg);
        }
        return;
    case CD_RAMP_COPY:
        RampCopy();
        return;
    case CD_RAMP_PASTE:
        RampPaste(dlg);
        return;
    case IDOK:
        if (Cd.cd_rampShown) {
            Cd.cd_ramp.rd_first = Cd.cd_first;
            Cd.cd_ramp.rd_last = Cd.cd_last;
        }
        EndDialog(dlg, 1);
        return;
    case IDCANCEL:
        EndDialog(dlg, 2);
        return;
    case CD_HELP:
        ShowHelpTopic(-1);
        return;
    }
}

// }====

// {==== the dialog =========================================================

// Narrows the dialog to end 1.5 dialog base units right of the grid and
// moves OK, Cancel and Help left by as much.
static void NarrowDialog(HWND dlg)
{
    RECT grid = ChildRect(dlg, CD_GRID), help = ChildRect(dlg, CD_HELP);
    RECT unit = { 0, 0, 3, 0 };
    MapDialogRect(dlg, &unit);                // 1.5 base units = 3 dialog units
    int end = grid.right + unit.right;
    // The distance that puts Help's right edge under the grid's. The three buttons move by the
    // same amount and keep their spacing: with Help ending at 600 and the grid at 400, each goes
    // 200 to the left.
    int shift = help.right - grid.right;
    for (int id : { IDOK, IDCANCEL, (int)CD_HELP }) {
        RECT r = ChildRect(dlg, id);
        SetWindowPos(GetDlgItem(dlg, id), nullptr, r.left - shift, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    RECT wr, cr;
    GetWindowRect(dlg, &wr);
    GetClientRect(dlg, &cr);
    // Width of the window's borders. SetWindowPos takes the outer size, while end is a client
    // coordinate.
    int frame = (wr.right - wr.left) - cr.right;
    SetWindowPos(dlg, nullptr, 0, 0, end + frame, wr.bottom - wr.top, SWP_NOMOVE | SWP_NOZORDER);
}

// Order matters: the dialog is narrowed before it is placed, the patch is looked up before the
// grid is drawn so its frame shows at once, and cd_ready comes last.
static void OnInitDialog(HWND dlg, LPARAM mode)
{
    ColorPaletteDialogWindow = dlg;
    SetCopy(dlg, 0);
    SetSpread(dlg, 0);
    Cd.cd_selPatch = Cd.cd_selCorner = Cd.cd_selStrip = -1;
    Cd.cd_patchDrag = Cd.cd_boxDrag = Cd.cd_centreDrag = 0;
    Cd.cd_patchW = 0;
    Cd.cd_rampShown = (mode & 1) != 0;
    int layout = Cd.cd_rampShown ? 1 : 0;
    if (!Cd.cd_rampShown) {
        NarrowDialog(dlg);
        Cd.cd_ramp.rd_mode = RAMP_MODE_COLOR;
    } else {
        HelpContextId = COLORDLG_RAMP_HELP;
        SetWindowTextA(dlg, "Ramp Palette");
    }
    PlaceWindow(dlg, &DialogRects[layout]);
    CheckRadioButton(dlg, CD_RGB, CD_CMYK, CD_RGB + ColorModelIndex);
    SendDlgItemMessageA(dlg, CD_EYEDROPPER, ZBM_ENABLE, 0, 0);
    EnableGroupButton(dlg, CD_HALF_A, CD_HALF_B, CD_HALF_A + ShownHalf);
    Cd.cd_selPatch = PaletteFindColor(&Cd.cd_palette, &Cd.cd_color, SliderModel());
    ColorDlgDrawPatches(dlg, 1);
    ColorDlgShowSliders(dlg);
    if (Cd.cd_rampShown)
        RampOpenSection(dlg);
    Cd.cd_dropCursor = LoadCursorA(AppInstance, "IDC_DROPCOLOR");
    if (!Cd.cd_dropCursor)
        Cd.cd_dropCursor = LoadCursorA(nullptr, (LPCSTR)IDC_CROSS);
    Cd.cd_noDropCursor = LoadCursorA(nullptr, (LPCSTR)IDC_NO);
    Cd.cd_ready = 1;
}

INT_PTR CALLBACK ColorPaletteDlgProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog(dlg, lParam);
        return TRUE;
    case WM_COMMAND:
        OnCommand(dlg, LOWORD(wParam), HIWORD(wParam), lParam);
        return TRUE;
    case WM_LBUTTONDOWN:
        SetSpread(dlg, 0);
        SetCopy(dlg, 0);
        // A click on the dialog's bare background clears the selections, so later slider changes
        // affect the current colour alone.
        Cd.cd_selPatch = Cd.cd_selCorner = Cd.cd_selStrip = -1;
        ColorDlgDrawPatches(dlg, 0);
        RampStripDraw(dlg, 0);
        RampShowCorners(dlg);
        return TRUE;
    case UM_COLORPICKED:
        // Only the pick this dialog started hands a colour over; lParam
        // from anywhere else is not taken as a pointer.
        if (!ScreenPickActive() || LOWORD(wParam) != CD_EYEDROPPER)
            return TRUE;
        if (const ColorRec *picked = ScreenPickColor(lParam)) {
            // The picked colour becomes current without being written into the old selection;
            // instead the selection moves to a patch of that colour, if there is one.
            Cd.cd_color = *picked;
            ColorDlgShowSliders(dlg);
            Cd.cd_selPatch = PaletteFindColor(&Cd.cd_palette, &Cd.cd_color, SliderModel());
            Cd.cd_selCorner = -1;
            ColorDlgDrawPatches(dlg, 0);
            RampShowCorners(dlg);
        }
        return TRUE;
    case WM_MOVE:
        // Moves made while the dialog is being set up come before cd_ready, so they do not
        // overwrite the remembered position. The two layouts have separate places.
        if (Cd.cd_ready)
            GetWindowRect(dlg, &DialogRects[Cd.cd_rampShown ? 1 : 0]);
        return FALSE;
    case WM_DESTROY:
        Cd.cd_ready = 0;
        ColorPaletteDialogWindow = nullptr;
        return FALSE;
    }
    return FALSE;
}

int RunColorPaletteDialog(HWND owner, PaletteTable *palette, ColorRec *color, RampDescriptor *ramp, int mode)
{
    // Cd is shared by all runs, so the lock is taken before the first copy goes in and released
    // after the last one comes out.
    DialogLockEnter();
    // A null palette or colour leaves the values of the previous run in place as the starting
    // point.
    if (palette)
        Cd.cd_palette = *palette;
    if (color)
        Cd.cd_color = *color;
    bool withRamp = ramp && (mode & 1);
    Cd.cd_first = 0;
    Cd.cd_last = 6;
    if (withRamp) {
        Cd.cd_ramp = *ramp;
        // Copies the whole table, here and on OK, so a caller's strip must have room for
        // RAMP_TABLE_SIZE records and not just for the range in use.
        if (ramp->rd_strip)
            std::memcpy(Cd.cd_strip, ramp->rd_strip, sizeof Cd.cd_strip);
        // Points the working ramp at the working strip, and below at the working palette, so edits
        // stay away from the caller's data and Cancel has nothing to undo.
        Cd.cd_ramp.rd_strip = Cd.cd_strip;
        if (IsStripType(ramp->rd_type)) {
            Cd.cd_first = ramp->rd_first;
            Cd.cd_last = ramp->rd_last;
        }
        RampStripRange(Cd.cd_first, Cd.cd_last, &Cd.cd_first, &Cd.cd_last);
        // The ramp's own palette wins over the palette argument; on OK the result likewise goes
        // back to the ramp's palette when it has one.
        if (ramp->rd_palette)
            Cd.cd_palette = *ramp->rd_palette;
        Cd.cd_ramp.rd_palette = &Cd.cd_palette;
    } else {
        Cd.cd_ramp.rd_mode = RAMP_MODE_COLOR;
    }
    INT_PTR r = ModalDialogParam(AppInstance, COLORDLG_ID, owner, ColorPaletteDlgProc, withRamp ? mode : 0);
    // Anything but 1 counts as Cancel, including a dialog that could not be created, and then
    // nothing is written back.
    int result = r == 1 ? 1 : 2;
    if (result == 1) {
        if (color)
            *color = Cd.cd_color;
        if (!withRamp) {
            if (palette)
                *palette = Cd.cd_palette;
            PaletteIxStart = Cd.cd_first;
            PaletteIxEnd = Cd.cd_last;
        } else {
            Cd.cd_ramp.rd_first = Cd.cd_first;
            Cd.cd_ramp.rd_last = Cd.cd_last > RAMP_TABLE_LAST ? RAMP_TABLE_LAST : Cd.cd_last;
            if (ramp->rd_palette)
                *ramp->rd_palette = Cd.cd_palette;
            else if (palette)
                *palette = Cd.cd_palette;
            if (ramp->rd_strip)
                std::memcpy(ramp->rd_strip, Cd.cd_strip, sizeof Cd.cd_strip);
            // The assignment below would leave the caller's ramp pointing into Cd, which the next
            // run overwrites. The caller's own pointers are saved first and then restored; their
            // contents have been updated above.
            PaletteTable *keepPalette = ramp->rd_palette;
            ColorRec *keepStrip = ramp->rd_strip;
            *ramp = Cd.cd_ramp;
            ramp->rd_palette = keepPalette;
            ramp->rd_strip = keepStrip;
        }
        RedrawPaletteBar();
    }
    DialogLockLeave();
    return result;
}

// }====
