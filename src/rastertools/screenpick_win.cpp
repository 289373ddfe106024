// screenpick_win.cpp - the screen pick (a dialog's mouse turned into an
// eyedropper that reads any screen pixel) and the pick tool 2102, which
// samples the image under a click into the tool, second or background
// colour.
#include "rastertools/colordlg.h"
#include "rastertools/densample.h"
#include "rastertools/densitometer.h"
#include "imagestore/vimage.h"
#include "shell/cmdids.h"
#include "shell/frame.h"
#include "shell/settings.h"
#include "shell/threaddata.h"
#include "zidez/zidez.h"
#include <cstring>

// {==== screen pick ========================================================

// One pick at a time in the process.
static struct {
    // Selects the half of ScreenPickSubclassProc that runs: 0 accepts a starting WM_COMMAND, 1
    // handles the picking messages.
    int sp_picking;
    HWND sp_dialog;
    int sp_startId;
    // Inclusive range of control ids whose commands still reach the dialog during a pick; a
    // command outside it ends the pick.
    int sp_lowId, sp_highId;
    WNDPROC sp_previous;
    HCURSOR sp_cursor, sp_previousCursor;
    ColorRec sp_color;
} Pick;

int ScreenPickActive(void) { return Pick.sp_picking; }

// Compares addresses without reading through lParam: just the record sent with UM_COLORPICKED
// matches, and after EndPick even that address yields null.
const ColorRec *ScreenPickColor(LPARAM lParam)
{
    return Pick.sp_picking && lParam == (LPARAM)&Pick.sp_color ? &Pick.sp_color : nullptr;
}

static HCURSOR PickCursor(int eyedropper)
{
    const char *name = eyedropper ? "IDC_EYEDROPPER" : IsWin32s() ? "IDC_DENSITOMETER" : "IDC_DENSITOMETER16";
    HCURSOR c = LoadCursorA(AppInstance, name);
    return c ? c : LoadCursorA(nullptr, (LPCSTR)IDC_CROSS);
}

// Restores the dialog's procedure before ReleaseCapture, so the WM_CAPTURECHANGED it sends reaches
// that procedure and not the pick. The state is cleared before ZBM_RELEASE goes out, so code it
// runs sees no pick active; sp_startId is kept because the lookup still needs it.
static void EndPick(HWND dialog)
{
    if (Pick.sp_previousCursor)
        SetCursor(Pick.sp_previousCursor);
    if (Pick.sp_previous)
        SetWindowLongPtrA(dialog, GWLP_WNDPROC, (LONG_PTR)Pick.sp_previous);
    ReleaseCapture();
    Pick.sp_picking = 0;
    Pick.sp_previous = nullptr;
    Pick.sp_dialog = nullptr;
    HWND start = GetDlgItem(dialog, Pick.sp_startId);
    if (start)
        SendMessageA(start, ZBM_RELEASE, 0, 0);
}

// The dialog's own procedure, called the way Windows calls it.
static LRESULT DialogCall(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcA(Pick.sp_previous, dialog, message, wParam, lParam);
}

static bool OverDialog(HWND dialog, POINT screen)
{
    HWND w = WindowFromPoint(screen);
    return w && (w == dialog || IsChild(dialog, w));
}

// Has two roles. Called directly with WM_COMMAND while idle, it starts a pick: wParam holds the
// start control's id and, in its high word, the cursor choice; lParam packs the pass-through
// range, so 0x006E0064 lets ids 100 to 110 through. Once installed as the dialog's procedure, it
// filters messages until EndPick.
LRESULT CALLBACK ScreenPickSubclassProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!Pick.sp_picking) {
        if (message != WM_COMMAND)
            return 0;
        WNDPROC previous = (WNDPROC)GetWindowLongPtrA(dialog, GWLP_WNDPROC);
        if (!previous)
            return 1;
        Pick.sp_dialog = dialog;
        Pick.sp_startId = LOWORD(wParam);
        Pick.sp_lowId = LOWORD(lParam);
        Pick.sp_highId = HIWORD(lParam);
        Pick.sp_previous = previous;
        SetWindowLongPtrA(dialog, GWLP_WNDPROC, (LONG_PTR)ScreenPickSubclassProc);
        SetCapture(dialog);
        Pick.sp_cursor = PickCursor(HIWORD(wParam) != 0);
        Pick.sp_previousCursor = SetCursor(Pick.sp_cursor);
        std::memset(&Pick.sp_color, 0, sizeof Pick.sp_color);
        Pick.sp_picking = 1;
        return 1;
    }
    // A second dialog cannot take over a running pick; its call gets default processing.
    if (dialog != Pick.sp_dialog)
        return DefWindowProcA(dialog, message, wParam, lParam);
    switch (message) {
    case WM_SETCURSOR:
        SetCursor(Pick.sp_cursor);
        return 1;
    case WM_ACTIVATE:
        // Another window may have taken the capture meanwhile, and without it clicks outside the
        // dialog would not arrive here.
        if (LOWORD(wParam) == WA_ACTIVE) {
            if (GetCapture() != dialog)
                SetCapture(dialog);
            SetCursor(Pick.sp_cursor);
            return 1;
        }
        break;
    case WM_LBUTTONDOWN: {
        // Captured clicks left of or above the dialog have negative coordinates: 0xFFF6 must read
        // as -10, not 65526.
        POINT pt = { (short)LOWORD(lParam), (short)HIWORD(lParam) };
        ClientToScreen(dialog, &pt);
        if (OverDialog(dialog, pt)) {
            EndPick(dialog);
            return 0;
        }
        HDC screen = GetDC(nullptr);
        COLORREF c = GetPixel(screen, pt.x, pt.y);
        ReleaseDC(nullptr, screen);
        if (c == CLR_INVALID)
            return 0;
        Pick.sp_color.cr_red = GetRValue(c);
        Pick.sp_color.cr_green = GetGValue(c);
        Pick.sp_color.cr_blue = GetBValue(c);
        Pick.sp_color.cr_alpha = 255;   // what is seen on the screen is opaque
        ColorRecSyncModels(&Pick.sp_color, COLOR_SYNC_FROM_RGB);
        // The pick is still active during this call, so ScreenPickColor accepts the address.
        // Taking a sample does not itself end the pick, so further clicks can follow.
        DialogCall(dialog, UM_COLORPICKED, (WPARAM)Pick.sp_startId, (LPARAM)&Pick.sp_color);
        return 0;
    }
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        if (id != 0 && id >= Pick.sp_lowId && id <= Pick.sp_highId)
            return DialogCall(dialog, message, wParam, lParam);
        EndPick(dialog);
        return 0;
    }
    case WM_CHAR: case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK:
        EndPick(dialog);
        return 1;
    case WM_DESTROY: {
        // The dialog goes first because EndPick clears sp_previous, which DialogCall needs.
        LRESULT r = DialogCall(dialog, message, wParam, lParam);
        EndPick(dialog);
        return r;
    }
    }
    return DialogCall(dialog, message, wParam, lParam);
}

// }====

// {==== the pick tool ======================================================

LRESULT EyedropperToolProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam)
{
    VirtualImage *vi = VIRecordFromWindow(view);
    if (!vi)
        return 1;
    PvPoint point;
    if (message == WM_LBUTTONDOWN) {
        point.x = (short)LOWORD(lParam);
        point.y = (short)HIWORD(lParam);
    } else if (message == WM_CHAR && wParam == 13) {
        // Enter carries no position: it samples under the pointer.
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(view, &p);
        point.x = p.x;
        point.y = p.y;
    } else {
        return 1;
    }
    ColorRec sample;
    std::memset(&sample, 0, sizeof sample);
    if (!DensitometerSample(vi, &DensitometerSet, &sample, &point))
        return 0;
    SettingsBlock *s = ThreadSettings();
    if (!s)
        return 0;
    int command;
    // Control is tested before Alt, so holding both sets the canvas colour. Each branch stores the
    // sample before the command is sent, so the command's handler finds it in the settings.
    if (GetKeyState(VK_CONTROL) < 0) {
        s->sb_canvasColor = sample;
        command = CMD_COLOR_CANVAS;
    } else if (GetKeyState(VK_MENU) < 0) {
        s->sb_secondColor = sample;
        command = CMD_COLOR_SECONDARY;
    } else {
        s->sb_toolColor = sample;
        command = CMD_COLOR_PRIMARY;
    }
    SendMessageA(FrameWindow, WM_COMMAND, (WPARAM)command, 0);
    return 0;
}

// }====
