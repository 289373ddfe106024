// toolbox_win.cpp - the Tools toolbox, the helpers the floating windows
// share, and the tool cursors of the image view.
#include "shell/toolbox.h"
#include <initializer_list>
#include <stdlib.h>
#include <string.h>
#include "imagestore/imgwin.h"
#include "imagestore/vimage.h"
#include "objects/edit/objstartup.h"
#include "rastertools/colorrec.h"
#include "shell/config.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/settings.h"
#include "shell/tasks.h"
#include "shell/threaddata.h"
#include "shell/zidezlink.h"
#include "zidez/zidez.h"

// Runs the Tools toolbox and serves the floating windows with grid layout, kept positions, a small
// font, an outside-click hook and tool cursors. ShowToolbox creates the dialog on first need; its
// WM_INITDIALOG lays out the controls, marks the current tool and paints the swatches. Later
// clicks pass through ToolboxDlgProc to ToolboxCommand, which mostly forwards them to FrameWindow.
// ToolboxWindow is the shared state: functions that act on the open toolbox do nothing while it is
// null, and WM_DESTROY clears it after saving the position.
HWND ToolboxWindow;
// The window procedure that was in place before CreateToolbox subclassed the dialog;
// ToolboxSubclassProc hands it everything it does not answer itself.
static WNDPROC ToolboxDialogProc;
// The outcome of the last attempt to show the toolbox. Hiding or destroying it leaves this value
// alone.
static int ToolboxMade;

enum { SHOW_TOOLBOX_ITEM = 6511, ROLL_ITEM = 2950, CAPTION_STATE = 1227, CAPTION_ROLL_UP = 1224,
       CAPTION_ROLL_DOWN = 1225, SWATCH_CLICK = 2424, BUTTON_PRESSED = 1000, BUTTON_RELEASED = 1002,
       BUTTON_DBLCLK = 5 };

// The calling thread's settings, or the master block when the thread has none. The result can
// still be null, so callers test it.
static SettingsBlock *Settings(void)
{
    SettingsBlock *s = ThreadSettings();
    return s ? s : MasterSettings;
}

// {==== the control grid ==============================================================

void LayoutControlGrid(HWND dialog, int firstId, int lastId, const POINT *origin, const POINT *grid, SIZE *size)
{
    size->cx = size->cy = 0;
    if (grid->y < 1)
        return;
    // The walk starts at firstId and follows the sibling order, so the ids in between need not be
    // consecutive. If firstId is missing, nothing is moved and the size stays 0 by 0.
    HWND c = GetDlgItem(dialog, firstId);
    LONG y = origin->y, widest = 0;
    bool done = !c;
    for (LONG row = 0; row < grid->y && !done; row++) {
        LONG x = origin->x, height = 0;
        for (LONG col = 0; col < grid->x; col++) {
            if (!c) {
                done = true;
                break;
            }
            RECT r;
            GetClientRect(c, &r);
            SetWindowPos(c, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
            x += r.right;
            // The row's height is that of its last control, so controls that share a row should be
            // equally high. Eight controls of 24 by 24 in a grid of 2 columns and 4 rows give a
            // size of 48 by 96.
            height = r.bottom;
            // lastId is placed before the walk ends. If it is not met, the grid's row limit or the
            // end of the siblings ends the walk instead.
            if (GetDlgCtrlID(c) == lastId) {
                done = true;
                break;
            }
            c = GetWindow(c, GW_HWNDNEXT);
        }
        if (x - origin->x > widest)
            widest = x - origin->x;
        y += height;
    }
    size->cx = widest;
    size->cy = y - origin->y;
}

// }====

// {==== kept positions ====================================================================

static struct { int id; i32 *config; POINT kept; bool has; } Positions[] = {
    { 2100, ToolboxPosition, {}, false }, { 2600, nullptr, {}, false }, { 2700, nullptr, {}, false },
    { 2900, DensitometerPosition, {}, false }, { 6513, nullptr, {}, false }, { 7300, LayersToolboxPosition, {}, false },
};

void SaveToolboxPosition(int dialogId, HWND window)
{
    RECT r;
    if (!window || !GetWindowRect(window, &r))
        return;
    for (auto &p : Positions) {
        // An id without a row in Positions is ignored, so a new floating window needs a row there
        // before its position is kept.
        if (p.id != dialogId)
            continue;
        p.kept = { r.left, r.top };
        p.has = true;
        // Rows with a config array also pass the position on to it; the others remember it only
        // while the program runs.
        if (p.config) {
            p.config[0] = r.left;
            p.config[1] = r.top;
        }
    }
}

int RestoreToolboxPosition(int dialogId, HWND window)
{
    for (auto &p : Positions) {
        if (p.id != dialogId || !window)
            continue;
        // A position saved in this run wins over the configured one. With neither, both
        // coordinates are -1, which fails both tests below and leaves the window where it is.
        POINT at = p.has ? p.kept : POINT{ p.config ? p.config[0] : -1, p.config ? p.config[1] : -1 };
        const int cap = GetSystemMetrics(SM_CYCAPTION);
        // The corner must leave two caption heights free at the right edge and one at the bottom,
        // so that part of the caption can still be grabbed. With a caption of 23 on a screen of
        // 1920 by 1080, x may be 0 to 1873 and y 0 to 1056.
        const bool xOk = at.x >= 0 && at.x < GetSystemMetrics(SM_CXSCREEN) - 2 * cap;
        const bool yOk = at.y >= 0 && at.y < GetSystemMetrics(SM_CYSCREEN) - cap;
        // Only two bad coordinates refuse the move. With (-1, 200) the window keeps its present x,
        // goes to y 200, and the result is 1.
        if (!xOk && !yOk)
            return 0;
        RECT r;
        GetWindowRect(window, &r);
        SetWindowPos(window, nullptr, xOk ? at.x : r.left, yOk ? at.y : r.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 1;
    }
    return 0;
}

// }====

// {==== swatches and tools ==================================================================

void PaintColorSwatch(HWND dialog, int id, const ColorRec *colour)
{
    HWND box = dialog ? GetDlgItem(dialog, id) : nullptr;
    if (!box || !colour)
        return;
    HWND active = GetActiveImageWindow();
    const VirtualImage *vi = active ? VIRecordFromWindow(active) : nullptr;
    const SettingsBlock *s = Settings();
    // The active image decides which half of the colour record is shown; without an image the
    // settings decide, and without settings it is RGB. The same colour can therefore look
    // different after another image is activated.
    const u32 model = vi ? vi->vi_colorModel : s ? s->sb_colorPlane[0] : (u32)COLOR_MODEL_RGB;
    const bool cmyk = model == COLOR_MODEL_CMYK;
    RECT r;
    GetClientRect(box, &r);
    const int w = r.right, h = r.bottom;
    if (w <= 0 || h <= 0)
        return;
    u32 *px = (u32 *)malloc((size_t)w * h * 4);
    if (!px)
        return;
    const u8 *b = (const u8 *)colour;
    // The record is read as bytes: 8 to 11 hold the four CMYK parts and 0 to 2 the three RGB
    // parts, the first one going into the lowest byte. RGB bytes 10, 20, 30 become 0x1E140A.
    const u32 fill = cmyk ? (u32)b[8] | (u32)b[9] << 8 | (u32)b[10] << 16 | (u32)b[11] << 24
                          : (u32)b[0] | (u32)b[1] << 8 | (u32)b[2] << 16;
    // The two small swatches get a one-pixel border, which sets them off from the large swatch
    // they lie on.
    const bool framed = id == 2115 || id == 2116;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            px[(size_t)y * w + x] = framed && (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                                        ? (cmyk ? 0u : 0xFFFFFFu) : fill;
    PictureImage pic = { 0, 0, cmyk ? 0x53u : 0x43u, px, 32, w, h, 0, 0, 0 };
    // The pixels exist only for the duration of this call, as the buffer is freed right after it.
    SendMessageA(box, ZPM_SETPICTURE, 0, (LPARAM)&pic);
    free(px);
    // The large swatch lies under the two small ones. It is pushed to the bottom of the z-order,
    // and the small ones are redrawn because painting it may have covered them.
    if (id == 2114) {
        SetWindowPos(box, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        for (int small : { 2115, 2116 })
            RedrawWindow(GetDlgItem(dialog, small), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    }
}

void PaintColorSwatches(void)
{
    const SettingsBlock *s = Settings();
    if (!ToolboxWindow || !s)
        return;
    PaintColorSwatch(ToolboxWindow, 2115, &s->sb_toolColor);
    PaintColorSwatch(ToolboxWindow, 2116, &s->sb_secondColor);
    // Comes last because painting 2114 also redraws the other two, which should have their new
    // colours by then.
    PaintColorSwatch(ToolboxWindow, 2114, &s->sb_canvasColor);
}

static const int ToolIds[] = { 2101, 2103, 2121, 2120, 2106, 2122, 2108, 2109, 2151, 2123, 2533 };

static void SelectCurrentTool(HWND dlg)
{
    const SettingsBlock *s = Settings();
    if (s)
        EnableGroupButton(dlg, 2101, 2109, (int)s->sb_tool);
}

void EnableToolboxTools(VirtualImage *record)
{
    if (!ToolboxWindow)
        return;
    HWND active = GetActiveImageWindow();
    // A record that does not belong to the active image is ignored, so work on a background image
    // does not grey the tools. A null record passes this test and enables every button.
    if (record && (!active || VIRecordFromWindow(active) != record))
        return;
    const bool busy = record && record->vi_busyMutex && IsMutexBusy((HANDLE)record->vi_busyMutex);
    for (int id : ToolIds) {
        // These three buttons stay enabled even while the image is busy.
        const bool tool = id != 2151 && id != 2123 && id != 2533;
        SendDlgItemMessageA(ToolboxWindow, id, busy && tool ? ZBM_GREY : ZBM_ENABLE, 0, 0);
    }
    SelectCurrentTool(ToolboxWindow);
}

void ToolboxToolDblClick(int id)
{
    struct { int tool, command; } static const Options[] = {
        { 2101, 6200 }, { 2103, 6201 }, { 2109, 2132 }, { 2110, 2115 }, { 2111, 2130 }, { 2125, 2133 },
    };
    // An id without a row sends nothing. Of the buttons ToolboxCommand passes on, only 2101, 2103
    // and 2109 have one; 2109, for example, sends command 2132.
    for (const auto &o : Options) {
        if (o.tool != id)
            continue;
        const LPARAM lp = id == 2110 && FillPanelWindow ? (LPARAM)GetDlgItem(FillPanelWindow, 2110) : 0;
        SendMessageA(FrameWindow, WM_COMMAND, (WPARAM)o.command, lp);
    }
}

// }====

// {==== the dialog ===========================================================================

static SIZE ClientSize(HWND dlg, int id)
{
    // Zeroed first, so a control that does not exist counts as 0 by 0 in the layout.
    RECT r = {};
    GetClientRect(GetDlgItem(dlg, id), &r);
    return { r.right, r.bottom };
}

static void Place(HWND dlg, int id, int x, int y, int w, int h)
{
    SetWindowPos(GetDlgItem(dlg, id), nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

// Stacks the toolbox from top to bottom: caption bar, tool grid, three full-width buttons,
// swatches. The width of the grid sets the width of everything else, so the grid has to be laid
// out first.
static void ToolboxLayout(HWND dlg)
{
    const int c = ClientSize(dlg, TOOLBOX_CAPTION_ID).cy;
    const POINT origin = { 0, c }, grid = { 2, 4 };
    SIZE g;
    LayoutControlGrid(dlg, 2101, 2153, &origin, &grid, &g);
    const int wg = g.cx;
    int y = c + g.cy;
    const int buttonH = ClientSize(dlg, 2151).cy;
    for (int id : { 2151, 2123, 2533 }) {
        Place(dlg, id, 0, y, wg, buttonH);
        y += ClientSize(dlg, id).cy;
    }
    Place(dlg, TOOLBOX_CAPTION_ID, 0, 0, wg, c);
    // For a grid 48 wide, b is 32, s is 16 and i is 5. The large swatch is then 48 by 32, with one
    // small swatch at (5, y + 5) and the other at (27, y + 11).
    const int b = 2 * wg / 3, s = wg / 3, i = s / 3;
    Place(dlg, 2114, 0, y, wg, b);
    Place(dlg, 2115, i, y + i, s, s);
    Place(dlg, 2116, wg - s - i, y + b - s - i, s, s);
    y += b;
    // Without a frame both rectangles stay zero and the toolbox goes to (15, 35) on the screen.
    RECT fr = {}, fc = {};
    if (FrameWindow) {
        GetWindowRect(FrameWindow, &fr);
        GetClientRect(FrameWindow, &fc);
    }
    SetWindowPos(dlg, nullptr, fr.left + 15, fr.bottom - fc.bottom + 35, wg + 2, y + 2,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    // Must follow the default placement above, which then stands when there is no usable kept
    // position.
    RestoreToolboxPosition(TOOLBOX_DIALOG_ID, dlg);
}

static bool IsToolButton(int id)
{
    return id == 2101 || id == 2103 || id == 2106 || id == 2108 || id == 2109 || id == 2120 || id == 2121 ||
           id == 2122;
}

static INT_PTR ToolboxCommand(HWND dlg, WPARAM wp, LPARAM lp)
{
    const int id = LOWORD(wp), code = HIWORD(wp);
    if (IsToolButton(id)) {
        // A press goes on to the frame. A release that leaves the button unchecked makes it the
        // group's choice again, so clicking the current tool does not leave the group without one.
        if (code == BUTTON_DBLCLK)
            ToolboxToolDblClick(id);
        else if (code == BUTTON_PRESSED)
            SendMessageA(FrameWindow, WM_COMMAND, wp, lp);
        else if (code == BUTTON_RELEASED && !IsDlgButtonChecked(dlg, id))
            EnableGroupButton(dlg, 2101, 2109, id);
        return 0;
    }
    if (id >= 2114 && id <= 2116) {
        if (code == SWATCH_CLICK)
            SendMessageA(FrameWindow, WM_COMMAND, wp, lp);
        return 0;
    }
    if (id == 2123 || id == 2533) {
        if (code == BUTTON_PRESSED)
            SendMessageA(FrameWindow, WM_COMMAND, wp, lp);
        return 0;
    }
    if (id == ROLL_ITEM) {
        HWND bar = GetDlgItem(dlg, TOOLBOX_CAPTION_ID);
        // State 1 means rolled up, the same reading as in WM_INITMENUPOPUP, so this command does
        // what the menu text announces.
        SendMessageA(bar, SendMessageA(bar, CAPTION_STATE, 0, 0) == 1 ? CAPTION_ROLL_DOWN : CAPTION_ROLL_UP, 0, 0);
        return 0;
    }
    // Whatever is left goes to the frame with any notification code, including button 2151.
    SendMessageA(FrameWindow, WM_COMMAND, wp, lp);
    return 0;
}

static INT_PTR CALLBACK ToolboxDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    // Gets the addresses of the message and its parameters and may change them, so it has to run
    // before the switch looks at them.
    CrackCCMessage(dlg, &msg, &wp, &lp);
    const SettingsBlock *s = Settings();
    switch (msg) {
    case WM_INITDIALOG:
        ToolboxLayout(dlg);
        SelectCurrentTool(dlg);
        // The swatches are painted through dlg because ToolboxWindow is still null during
        // creation, and PaintColorSwatches would return at once.
        if (s) {
            PaintColorSwatch(dlg, 2115, &s->sb_toolColor);
            PaintColorSwatch(dlg, 2116, &s->sb_secondColor);
            PaintColorSwatch(dlg, 2114, &s->sb_canvasColor);
        }
        // No default focus: the dialog manager would give it to the first
        // button and so activate the toolbox, which never takes the
        // activation from the frame and the image windows.
        return FALSE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // This empty pair validates the window; without it Windows would go on sending WM_PAINT.
        // Painting swatch 2114 then also brings back the two on top of it.
        BeginPaint(dlg, &ps);
        EndPaint(dlg, &ps);
        if (s)
            PaintColorSwatch(dlg, 2114, &s->sb_canvasColor);
        return TRUE;
    }
    case WM_ACTIVATE:
        // PopupMouseHook reads this to find the pop-up that an outside click should close.
        ModelessDialog = LOWORD(wp) != WA_INACTIVE ? dlg : nullptr;
        return 0;
    case WM_DESTROY:
        // The position has to be saved here, while the window still has a rectangle. Clearing
        // ToolboxWindow afterwards lets the next ShowToolbox create a new dialog.
        SaveToolboxPosition(TOOLBOX_DIALOG_ID, dlg);
        ToolboxWindow = nullptr;
        return 0;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command itself, so they are masked off before the
        // comparison. Closing only hides the toolbox, and its controls keep their state.
        if ((wp & 0xFFF0) == SC_CLOSE) {
            HideToolbox();
            return TRUE;
        }
        return 0;
    case WM_INITMENUPOPUP: {
        HWND bar = GetDlgItem(dlg, TOOLBOX_CAPTION_ID);
        const bool rolled = SendMessageA(bar, CAPTION_STATE, 0, 0) == 1;
        ModifyMenuA((HMENU)wp, ROLL_ITEM, MF_BYCOMMAND | MF_STRING, ROLL_ITEM, rolled ? "Roll Down" : "Roll Up");
        return 0;
    }
    case WM_COMMAND:
        return ToolboxCommand(dlg, wp, lp);
    default:
        return 0;
    }
}

// Clicks into the toolbox leave the activation with the image windows.
static LRESULT CALLBACK ToolboxSubclassProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_MOUSEACTIVATE)
        return MA_NOACTIVATE;
    return CallWindowProcA(ToolboxDialogProc, w, msg, wp, lp);
}

HWND CreateToolbox(void)
{
    HINSTANCE inst = GetModuleHandleA(nullptr);
    HWND dlg = CreateDialogParamA(inst, MAKEINTRESOURCEA(TOOLBOX_DIALOG_ID), FrameWindow, ToolboxDlgProc, 0);
    if (!dlg)
        return nullptr;
    ToolboxWindow = dlg;
    // The layout moved the controls without redrawing them, so the whole dialog is painted once
    // here.
    RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ToolboxDialogProc = (WNDPROC)SetWindowLongPtrA(dlg, GWLP_WNDPROC, (LONG_PTR)ToolboxSubclassProc);
    return dlg;
}

static void CheckShowItem(bool on)
{
    for (HMENU m : { PaintModeMenu, DrawModeMenu })
        if (m)
            CheckMenuItem(m, SHOW_TOOLBOX_ITEM, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// Follows ToolboxVisible without changing it, and keeps the menu check marks in step. If creation
// fails, the marks are left as they were.
void ShowToolbox(void)
{
    if (!ToolboxVisible) {
        if (ToolboxWindow)
            ShowWindow(ToolboxWindow, SW_HIDE);
        CheckShowItem(false);
        return;
    }
    ToolboxMade = ToolboxWindow || CreateToolbox();
    if (!ToolboxMade)
        return;
    ShowWindow(ToolboxWindow, SW_SHOWNOACTIVATE);
    CheckShowItem(true);
}

int ToolboxShown(void) { return ToolboxMade; }

void HideToolbox(void)
{
    if (ToolboxWindow)
        ShowWindow(ToolboxWindow, SW_HIDE);
    CheckShowItem(false);
    // Unlike ShowToolbox, this also changes the setting, so a later ShowToolbox keeps the toolbox
    // hidden until something sets it again.
    ToolboxVisible = 0;
}

void ToolboxDestroy(void)
{
    // DestroyWindow sends WM_DESTROY before it returns, so the position is saved on this path too.
    if (ToolboxWindow)
        DestroyWindow(ToolboxWindow);
    ToolboxWindow = nullptr;
}

void ShowBrushesToolbox(void) {}

// }====

// {==== small font and the outside-click hook ===================================================

HFONT SetSmallDlgFont(HWND dialog, int id, HFONT font, int create)
{
    if (!create) {
        if (font)
            DeleteObject(font);
        return nullptr;
    }
    HFONT dlgFont = (HFONT)SendMessageA(dialog, WM_GETFONT, 0, 0);
    LOGFONTA lf;
    if (!dlgFont || !GetObjectA(dlgFont, sizeof lf, &lf))
        return dlgFont;
    // A negative height asks for a character height of 11 pixels, without the internal leading.
    // The other properties stay those of the dialog's font.
    lf.lfHeight = -11;
    HFONT small = CreateFontIndirectA(&lf);
    if (small)
        SendDlgItemMessageA(dialog, id, WM_SETFONT, (WPARAM)small, TRUE);
    // The new font belongs to the caller, who gives it back with create 0 once the control no
    // longer uses it.
    return small;
}

static HHOOK PopupHook;

// Closes an open pop-up when a mouse button goes down outside it. Other mouse messages and clicks
// inside the pop-up return 0 and go their normal way.
static LRESULT CALLBACK PopupMouseHook(int code, WPARAM wp, LPARAM lp)
{
    // The hook contract of Windows: a negative code must be passed on without being examined.
    if (code < 0)
        return CallNextHookEx(PopupHook, code, wp, lp);
    if ((code != HC_ACTION && code != HC_NOREMOVE) || !lp)
        return 0;
    switch (wp) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_NCMBUTTONDOWN:
        break;
    default:
        return 0;
    }
    // The pop-up to close: the active one, or the fill-style panel, which
    // records none once it has lost activation.
    HWND popup = ModelessDialog;
    if (!popup && FillPanelWindow && IsWindowVisible(FillPanelWindow))
        popup = FillPanelWindow;
    const MOUSEHOOKSTRUCT *m = (const MOUSEHOOKSTRUCT *)lp;
    // Only the pop-up and its direct children count as inside; a window nested deeper is treated
    // as outside.
    if (m->hwnd && (m->hwnd == popup || GetParent(m->hwnd) == popup))
        return 0;
    // The hook removes itself before the pop-up hears of the click, so it works once per
    // installation. Returning 1 below swallows the click, which therefore does not also act on the
    // window under it.
    SetPopupMouseHook(1);
    FillPanelDropOpen = 0;
    if (popup)
        SendMessageA(popup, WM_LBUTTONDOWN, 0, 0);
    return 1;
}

int SetPopupMouseHook(int remove)
{
    if (remove) {
        if (PopupHook)
            UnhookWindowsHookEx(PopupHook);
        PopupHook = nullptr;
        return 1;
    }
    // A second call keeps the existing hook, so there is never more than one handle to remove.
    if (!PopupHook)
        PopupHook = SetWindowsHookExA(WH_MOUSE, PopupMouseHook, nullptr, GetCurrentThreadId());
    return PopupHook ? 1 : 0;
}

// }====

// {==== tool cursors ===========================================================================

struct ToolCursor {
    int tc_tool;
    const char *tc_names[5];        // none, Shift, Ctrl, Alt, Ctrl+Alt
    // Filled by SetToolCursor on first use, one slot for each name.
    HCURSOR tc_cached[5];
};

static ToolCursor ToolCursorTable[16] = {
    { 2104, { "IDC_BRUSHEMPTY", nullptr, nullptr, nullptr, "IDC_SIZE_NS" }, {} },
    { 2101, { "IDC_MOVERHAND" }, {} },
    { 2102, { "IDC_EYEDROPPER" }, {} },
    { 2103, { "IDC_ZOOMIN", "IDC_ZOOMOUT" }, {} },
    { 2121, { "IDC_TOOLNODES" }, {} },
    { 2105, { "IDC_TOOLFILLS" }, {} },
    { 2117, { "IDC_TOOLMAGIC" }, {} },
    { 2120, { "IDC_TOOLPICK" }, {} },
    { 2122, { "IDC_TOOLDRAW" }, {} },
    { 2106, { "IDC_OVALCROSS" }, {} },
    { 2108, { "IDC_RECTCROSS" }, {} },
    { 2109, { "IDC_TOOLTEXT" }, {} },
    { 2118, { "IDC_FILL_BORDER" }, {} },
    { 2123, { "IDC_CROSSHAIR" }, {} },
    { 2124, { "IDC_DOUBLECROSS" }, {} },
    { 2125, { "IDC_POINT" }, {} },
};

// The entry and variant for a tool and the held keys; false when none.
static bool CursorVariant(int tool, int keys, ToolCursor **entry, int *variant)
{
    // The drawing tool borrows the rows after its own: ObjectDrawCursor 2 turns 2122 into 2124 and
    // so gives IDC_DOUBLECROSS. A value outside 0 to 3 keeps 2122.
    if (tool == 2122)
        tool += ObjectDrawCursor >= 0 && ObjectDrawCursor <= 3 ? ObjectDrawCursor : 0;
    for (ToolCursor &t : ToolCursorTable) {
        if (t.tc_tool != tool)
            continue;
        const bool shift = keys & 1, ctrl = keys & 2, alt = keys & 4;
        // The order is the precedence: Ctrl+Alt together comes before the single keys, then Shift,
        // Ctrl and Alt. Slot translates each place into the index used by tc_names.
        const bool held[4] = { ctrl && alt, shift, ctrl, alt };
        static const int Slot[4] = { 4, 1, 2, 3 };
        for (int i = 0; i < 4; i++) {
            // A held combination without a name is skipped, and the plain cursor is used in the
            // end. Tool 2103 gives IDC_ZOOMOUT with Shift, but IDC_ZOOMIN with Ctrl alone.
            if (held[i] && t.tc_names[Slot[i]]) {
                *entry = &t;
                *variant = Slot[i];
                return true;
            }
        }
        if (!t.tc_names[0])
            return false;
        *entry = &t;
        *variant = 0;
        return true;
    }
    return false;
}

const char *ToolCursorName(int tool, int keys)
{
    ToolCursor *t;
    int v;
    return CursorVariant(tool, keys, &t, &v) ? t->tc_names[v] : nullptr;
}

HCURSOR SetToolCursor(int tool)
{
    const int keys = (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
                     (GetKeyState(VK_MENU) < 0 ? 4 : 0);
    ToolCursor *t;
    int v;
    if (!CursorVariant(tool, keys, &t, &v))
        return nullptr;
    // Each cursor is loaded once and then reused. A failed load leaves the slot null, so the next
    // call tries again, and meanwhile the present cursor stays and 0 is returned.
    if (!t->tc_cached[v])
        t->tc_cached[v] = LoadCursorA(GetModuleHandleA(nullptr), t->tc_names[v]);
    if (t->tc_cached[v])
        SetCursor(t->tc_cached[v]);
    return t->tc_cached[v];
}

// }====
