// objects/edit/objfillpanel_win.cpp - the fill-style panel (dialog 2530): a modeless
// pop-up beside the Tools toolbox choosing the fill of new objects (solid,
// ramp, bitmap, none) and the softness and transparency the object tools
// apply. Choices go to the main frame as commands; a click outside closes
// the panel.
#include "objects/edit/objattrops.h"
#include "imagestore/imgwin.h"
#include "objects/edit/objstartup.h"
#include "objects/edit/objtool.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/settings.h"
#include "shell/threaddata.h"
#include "shell/toolbox.h"
#include "shell/zidezlink.h"
#include "zidez/zidez.h"

// Runs the fill panel as a modeless dialog that is created once and then shown and hidden. OnShow
// loads the controls from the thread's settings and disables the toolboxes and the frame until the
// panel is hidden again. Typed values are written to the settings and sent to the frame as
// commands, while buttons and sliders only send the command. Close turns the chosen mode into
// ObjFillKind. Initialised and Shown tell changes made by the code from those made by the user.
HWND FillPanelWindow;
i32 FillPanelDropOpen;          // keep-open: a click on the panel itself is ignored

namespace {

enum { PERCENT_MAX = 100, SOFTNESS_MAX = 50, CLOSE_MARGIN = 2, TOOLBOX_FILL_BUTTON = 2151 };

int RememberedFill = FILL_PANEL_SOLID;  // the fill button to return to
// Non-zero aligns the panel's top with the toolbox's fill button; zero aligns it with the owner's
// top.
int InitParameter;
// While it is 0, EN_CHANGE from filling the edits during creation is not written back to the
// settings.
int Initialised;
int Shown;
HFONT SmallFonts[2];

// The thread's own block wins over the master one. Both may be missing, so callers test the
// result.
SettingsBlock *Settings(void)
{
    SettingsBlock *s = ThreadSettings();
    return s ? s : MasterSettings;
}

// sb_applyMode holds the id of the fill button itself, so it can be compared with control ids
// directly.
int CurrentFill(void)
{
    SettingsBlock *s = Settings();
    return s ? (int)s->sb_applyMode : FILL_PANEL_SOLID;
}

// A stored transparency of 55 gives an opacity of 200; a value above 255 or missing settings count
// as fully opaque.
i32 Opacity(void)
{
    SettingsBlock *s = Settings();
    // The transparency words hold 255 - opacity.
    return s && s->sb_transparency <= 255 ? 255 - (i32)s->sb_transparency : 255;
}

void SetSliders(HWND dialog)
{
    SettingsBlock *s = Settings();
    // Compared unsigned before the cast, so a huge stored value becomes 50 and not a negative
    // number.
    const i32 softness = s ? (s->sb_softness > (u32)SOFTNESS_MAX ? (i32)SOFTNESS_MAX : (i32)s->sb_softness) : 0;
    // The factor is a little above 1/255, so that 255 gives 100 and not 99 after the cut to an
    // integer; 128 gives 50.
    const i32 percent = (i32)((255 - Opacity()) * 0.003921569 * 100.0);
    StyleSetRange(dialog, FILL_PANEL_SOFT_SLIDER, 0, SOFTNESS_MAX, softness);
    StyleSetRange(dialog, FILL_PANEL_TRANS_SLIDER, 0, PERCENT_MAX, percent);
    SetDlgItemInt(dialog, FILL_PANEL_SOFT_EDIT, (UINT)softness, FALSE);
    SetDlgItemInt(dialog, FILL_PANEL_TRANS_EDIT, (UINT)percent, FALSE);
}

void ToFrame(int id)
{
    if (FrameWindow)
        SendMessageA(FrameWindow, WM_COMMAND, (WPARAM)id, 0);
}

// A typed value reaches the selection only when the user is not dragging
// a slider (its own notification follows) and the panel is up.
bool MayForward(void) { return !GetCapture() && Shown; }

void PressFill(HWND dialog, int id)
{
    EnableGroupButton(dialog, FILL_PANEL_SOLID, FILL_PANEL_NONE, id);
}

void Place(HWND panel)
{
    HWND owner = GetWindow(panel, GW_OWNER);
    if (!owner)
        return;
    RECT o, p;
    GetWindowRect(owner, &o);
    GetWindowRect(panel, &p);
    const int width = p.right - p.left;
    int x = o.right;
    // An owner from 900 to 1000 on a screen 1024 wide leaves no room on its right for a panel of
    // 200, which then goes to its left at 700.
    if (x + width > GetSystemMetrics(SM_CXSCREEN))
        x = o.left - width;
    int y = o.top;
    if (InitParameter) {
        RECT b;
        if (HWND button = GetDlgItem(owner, TOOLBOX_FILL_BUTTON)) {
            GetWindowRect(button, &b);
            y = b.top;
        }
    }
    SetWindowPos(panel, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Init(HWND dialog, LPARAM parameter)
{
    RememberedFill = CurrentFill();
    InitParameter = (int)parameter;
    SmallFonts[0] = SetSmallDlgFont(dialog, FILL_PANEL_SOFT_EDIT, nullptr, 1);
    SmallFonts[1] = SetSmallDlgFont(dialog, FILL_PANEL_TRANS_EDIT, nullptr, 1);
    // The close arrow sits in the top right corner.
    RECT client, close;
    GetClientRect(dialog, &client);
    HWND closeButton = GetDlgItem(dialog, FILL_PANEL_CLOSE);
    if (closeButton) {
        GetWindowRect(closeButton, &close);
        const int w = close.right - close.left;
        // Right-aligned by hand: in a client area 150 wide, a button of 12 goes to x = 136.
        SetWindowPos(closeButton, nullptr, client.right - CLOSE_MARGIN - w, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    SetSliders(dialog);
    // Set last, after the edits were filled for the first time.
    Initialised = 1;
}

void OnShow(HWND dialog, bool show)
{
    // Each hide arrives here, whichever way it was started, so the windows disabled on show are
    // given back in this one place.
    if (!show) {
        EnableToolboxes(1);
        EnableFrameWindow(1);
        FillPanelDropOpen = 0;
        Shown = 0;
        return;
    }
    // Off while the controls are refilled, so that their change messages are not forwarded to the
    // selection.
    Shown = 0;
    // The fill to go back to when Bitmap is left without a bitmap.
    RememberedFill = CurrentFill();
    EnableToolboxes(0);
    EnableFrameWindow(0);
    Place(dialog);
    SetSliders(dialog);
    PressFill(dialog, CurrentFill());
    FillPanelDropOpen = 1;
    Shown = 1;
}

void Close(HWND dialog)
{
    SettingsBlock *s = Settings();
    const int fill = CurrentFill();
    // A negative index means no bitmap was chosen. The earlier fill returns, and ObjFillKind keeps
    // its value because it was not changed on show.
    if (fill == FILL_PANEL_BITMAP && BitmapFillCurrent.bf_index < 0) {
        if (s)
            s->sb_applyMode = (u32)RememberedFill;
        PressFill(dialog, RememberedFill);
    } else {
        switch (fill) {
        case FILL_PANEL_BITMAP: ObjFillKind = OBJ_FILL_BITMAP; break;
        case FILL_PANEL_NONE:   ObjFillKind = OBJ_FILL_NONE; break;
        case FILL_PANEL_RAMP:   ObjFillKind = OBJ_FILL_LINEAR; break;
        default:                ObjFillKind = OBJ_FILL_SOLID; break;
        }
    }
    FillPanelHide(dialog);
    FillPanelDropOpen = 0;
}

void FillButton(HWND dialog, int id, int code)
{
    switch (code) {
    case ZN_PRESSED:
        // A press on the fill already in use only restores the button's look; no command is sent.
        if (id == CurrentFill()) {
            PressFill(dialog, id);
            return;
        }
        PressFill(dialog, id);
        // The send returns only after the frame has handled the command, so Shown below tells
        // whether the panel survived it.
        ToFrame(id);
        // A dialog run by the command gives the windows back: the panel
        // is still up, so they stay disabled.
        if (Shown) {
            EnableToolboxes(0);
            EnableFrameWindow(0);
        }
        return;
    case ZN_GROUPSTATE:
        // Puts the mark back when the button of the current fill has lost it.
        if (id == CurrentFill() && !SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0))
            PressFill(dialog, id);
        return;
    case ZN_DBLCLK:
        ToolboxToolDblClick(id);
        return;
    default:
        return;
    }
}

void OnCommand(HWND dialog, int id, int code)
{
    SettingsBlock *s = Settings();
    switch (id) {
    case FILL_PANEL_TRANS_EDIT:
        if (code == EN_CHANGE && Initialised) {
            const i32 t = StyleLimitedEdit(dialog, id, PERCENT_MAX);
            // At 50 percent this gives 127.5, cut to 127, and 128 is stored; SetSliders turns 128
            // into 50 again, so the shown number does not drift.
            const i32 opacity = (i32)((PERCENT_MAX - t) * 0.01 * 255.0);
            if (s)
                s->sb_transparency = (u32)(255 - opacity);
            // The value is passed by address, which works because the send returns before t goes
            // out of scope.
            SendDlgItemMessageA(dialog, FILL_PANEL_TRANS_SLIDER, ZSM_SETVALUE, ZSV_SILENT, (LPARAM)&t);
            // Forwards under the slider's id, so the frame handles typed and dragged values with
            // one command.
            if (MayForward())
                ToFrame(FILL_PANEL_TRANS_SLIDER);
        }
        break;
    case FILL_PANEL_SOFT_EDIT:
        if (code == EN_CHANGE && Initialised) {
            const i32 v = StyleLimitedEdit(dialog, id, SOFTNESS_MAX);
            if (s)
                s->sb_softness = (u32)v;
            SendDlgItemMessageA(dialog, FILL_PANEL_SOFT_SLIDER, ZSM_SETVALUE, ZSV_SILENT, (LPARAM)&v);
            if (MayForward())
                ToFrame(FILL_PANEL_SOFT_SLIDER);
        }
        break;
    case FILL_PANEL_TRANS_SLIDER:
    case FILL_PANEL_SOFT_SLIDER:
        if (code == ZN_VALUECHANGED)
            ToFrame(id);
        break;
    case FILL_PANEL_SOLID: case FILL_PANEL_RAMP: case FILL_PANEL_BITMAP: case FILL_PANEL_NONE:
        FillButton(dialog, id, code);
        break;
    // Enter and Esc do the same as the close arrow: the settings stay, as they were already
    // changed while the panel was open.
    case FILL_PANEL_CLOSE: case IDOK: case IDCANCEL:
        Close(dialog);
        break;
    }
}

} // namespace

int FillPanelShown(void) { return Shown; }

INT_PTR CALLBACK FillPanelDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Takes its arguments by address and runs before the switch, which therefore works on whatever
    // it leaves in them.
    CrackCCMessage(dialog, &message, &wParam, &lParam);
    switch (message) {
    case WM_INITDIALOG:
        // Recorded here, not from the result of the create call, so that it is already valid
        // during Init.
        FillPanelWindow = dialog;
        Init(dialog, lParam);
        if (StyleDialogInitSeam)
            StyleDialogInitSeam(dialog);
        return TRUE;
    case WM_SHOWWINDOW:
        OnShow(dialog, wParam != 0);
        return FALSE;
    case WM_ACTIVATE:
        // While the panel is active its own clicks arrive as messages; once
        // another window is active the hook closes it at the next click.
        if (LOWORD(wParam) != WA_INACTIVE) {
            SetPopupMouseHook(1);
            ModelessDialog = dialog;
        } else {
            SetPopupMouseHook(0);
            // Cleared only if it still names this panel, so another dialog that became active
            // meanwhile keeps its place.
            if (ModelessDialog == dialog)
                ModelessDialog = nullptr;
        }
        return FALSE;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        if (!FillPanelDropOpen)
            FillPanelHide(dialog);
        return TRUE;
    case WM_COMMAND:
        OnCommand(dialog, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_DESTROY:
        // Hands back the fonts that Init received, while the edit controls still exist.
        SetSmallDlgFont(dialog, FILL_PANEL_SOFT_EDIT, SmallFonts[0], 0);
        SetSmallDlgFont(dialog, FILL_PANEL_TRANS_EDIT, SmallFonts[1], 0);
        SmallFonts[0] = SmallFonts[1] = nullptr;
        if (ModelessDialog == dialog)
            ModelessDialog = nullptr;
        FillPanelWindow = nullptr;
        Initialised = 0;
        Shown = 0;
        return FALSE;
    }
    return FALSE;
}

void FillPanelCreate(HWND owner, int parameter)
{
    if (FillPanelWindow)
        return;
    CreateDialogParamA(AppInstance, MAKEINTRESOURCEA(FILL_PANEL_DLG), owner, FillPanelDlgProc, (LPARAM)parameter);
}

void FillPanelShow(HWND owner, int parameter)
{
    if (!FillPanelWindow)
        FillPanelCreate(owner, parameter);
    // Tested again because the creation may have failed.
    if (FillPanelWindow)
        ShowWindow(FillPanelWindow, SW_RESTORE);
}

void FillPanelHide(HWND panel)
{
    if (!panel)
        return;
    // The hide must come before the focus change: it makes OnShow enable the frame, and a disabled
    // window cannot take the focus.
    ShowWindow(panel, SW_HIDE);
    HWND focus = GetActiveImageWindow();
    SetFocus(focus ? focus : FrameWindow);
}

void FillPanelDestroy(void)
{
    if (FillPanelWindow)
        DestroyWindow(FillPanelWindow);
    FillPanelWindow = nullptr;
}
