// objects/edit/nodebox_win.cpp - the node popup: ten picture buttons of the node
// commands and Cancel, shown centred on the pointer while the frame and
// the toolboxes are disabled; a press hides it and forwards the command.
#include <initializer_list>
#include "imagestore/display.h"
#include "objects/edit/lassobox.h"
#include "shell/toolbox.h"
#include "objects/edit/objnodes.h"
#include "objects/edit/objstartup.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/zidezlink.h"
#include "zidez/zidez.h"

// Keeps one modeless dialog alive between uses and changes its state through show and hide.
// ShowWindow makes Windows send WM_SHOWWINDOW, and the dialog procedure does the work there: on
// show it disables the frame and toolboxes, places the box and refreshes the buttons; on hide it
// enables them again. NodeBoxShow creates the dialog when there is none, and NodeBoxDestroy ends
// it. Presses arrive as WM_COMMAND and go on to the frame with their parameters unchanged.
HWND NodeEditWindow;
static WNDPROC NodeBoxPrevProc;

enum {
    NODE_BOX_TEMPLATE = 28300, NB_CAPTION = 28301,
    NB_DEL = 28302, NB_ADD = 28303, NB_BREAK = 28304, NB_JOIN = 28305, NB_CUSP = 28306, NB_FLAT = 28307,
    NB_ASYMM = 28308, NB_SYMM = 28309, NB_LINE = 28310, NB_CURV = 28311,
};

static void Enable(HWND dialog, int id, bool on)
{
    SendDlgItemMessageA(dialog, id, on ? ZBM_ENABLE : ZBM_GREY, 0, 0);
}

void NodeBoxUpdateButtons(HWND dialog)
{
    if (!dialog || !IsWindow(dialog))
        return;
    // Both buttons of a pair are released first, so a selection that passes neither NodeAllFlags
    // test keeps no press from the last showing.
    SendDlgItemMessageA(dialog, NB_SYMM, ZBM_RELEASE, 0, 0);
    SendDlgItemMessageA(dialog, NB_ASYMM, ZBM_RELEASE, 0, 0);
    if (NodeAllFlags(NODE_FREE_LENGTHS, 0))
        EnableGroupButton(dialog, NB_ASYMM, NB_SYMM, NB_SYMM);
    else if (NodeAllFlags(NODE_FREE_LENGTHS, 1))
        EnableGroupButton(dialog, NB_ASYMM, NB_SYMM, NB_ASYMM);
    SendDlgItemMessageA(dialog, NB_CUSP, ZBM_RELEASE, 0, 0);
    SendDlgItemMessageA(dialog, NB_FLAT, ZBM_RELEASE, 0, 0);
    if (NodeAllFlags(NODE_FREE_DIRECTIONS, 1))
        EnableGroupButton(dialog, NB_CUSP, NB_FLAT, NB_CUSP);
    else if (NodeAllFlags(NODE_FREE_DIRECTIONS, 0))
        EnableGroupButton(dialog, NB_CUSP, NB_FLAT, NB_FLAT);
    Enable(dialog, NB_BREAK, NodeCanBreak() != 0);
    Enable(dialog, NB_JOIN, NodeCanJoin() != 0);
    if (NodeAllSegments(0)) {
        Enable(dialog, NB_LINE, true);
        Enable(dialog, NB_CURV, false);
    } else if (NodeAllSegments(1)) {
        Enable(dialog, NB_LINE, false);
        Enable(dialog, NB_CURV, true);
    } else {
        Enable(dialog, NB_LINE, true);
        Enable(dialog, NB_CURV, true);
    }
    // Runs last because it sets the enabled state of all four shape buttons, whatever the group
    // calls above left.
    const bool shapes = NodeNoLineSegments() != 0;
    for (int id : { NB_FLAT, NB_CUSP, NB_SYMM, NB_ASYMM })
        Enable(dialog, id, shapes);
}

static void Place(HWND dialog)
{
    RECT r;
    GetWindowRect(dialog, &r);
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    POINT p;
    GetCursorPos(&p);
    // With a display 640 wide, a box 100 wide and the pointer at x = 620, left starts at 570 and
    // is pulled back to 540. The zero checks come last, so a box larger than the display keeps its
    // top left corner in view.
    LONG left = p.x - w / 2, top = p.y - h / 2;
    if (left + w > Display.di_width)
        left = Display.di_width - w;
    if (top + h > Display.di_height)
        top = Display.di_height - h;
    if (left < 0)
        left = 0;
    if (top < 0)
        top = 0;
    SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

static void Layout(HWND dialog)
{
    HWND caption = GetDlgItem(dialog, NB_CAPTION), cancel = GetDlgItem(dialog, IDCANCEL);
    RECT r = {};
    if (caption)
        GetClientRect(caption, &r);
    // A client rectangle starts at 0,0, so bottom is the height; a missing caption leaves it 0 and
    // the grid moves up.
    const LONG h = r.bottom;
    SIZE used = {};
    const POINT origin = { 0, h }, grid = { 2, 5 };     // 2 columns, 5 rows
    LayoutControlGrid(dialog, NB_DEL, NB_CURV, &origin, &grid, &used);
    if (caption)
        SetWindowPos(caption, nullptr, 0, 0, used.cx, h, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT c = {};
    if (cancel) {
        GetClientRect(cancel, &c);
        SetWindowPos(cancel, nullptr, 0, h + used.cy, used.cx, c.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Caption 16 high, grid 60 by 150 and Cancel 20 high give a dialog of 62 by 188.
    SetWindowPos(dialog, nullptr, 0, 0, used.cx + 2, h + used.cy + c.bottom + 2, SWP_NOZORDER | SWP_NOACTIVATE);
}

static INT_PTR CALLBACK NodeBoxDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        Layout(dialog);
        // No default focus: the dialog manager would give it to the first
        // button and so activate the box, which must leave the activation
        // with the frame and the image windows.
        return 0;
    case WM_COMMAND: {
        if (HIWORD(wParam) != ZN_PRESSED)
            return 1;
        const int id = LOWORD(wParam);
        // Hiding comes before forwarding: WM_SHOWWINDOW is handled inside this call, so the frame
        // and toolboxes are enabled again when the command runs.
        NodeBoxHide();
        if (id >= NB_DEL && id <= NB_CURV && FrameWindow)
            SendMessageA(FrameWindow, WM_COMMAND, wParam, lParam);
        return 1;
    }
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of a system command itself, so they are masked off before
        // comparing.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            NodeBoxHide();
            return 1;
        }
        return 0;
    case WM_SHOWWINDOW:
        if (wParam) {
            EnableToolboxes(0);
            EnableFrameWindow(0);
            Place(dialog);
            NodeBoxUpdateButtons(dialog);
            return 1;
        }
        EnableToolboxes(1);
        EnableFrameWindow(1);
        return 0;
    case WM_DESTROY:
        if (NodeEditWindow == dialog)
            NodeEditWindow = 0;
        return 0;
    }
    return 0;
}

static LRESULT CALLBACK NodeBoxSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Lets the click through to the button without activating the box.
    if (message == WM_MOUSEACTIVATE)
        return MA_NOACTIVATE;
    return CallWindowProcA(NodeBoxPrevProc, window, message, wParam, lParam);
}

void NodeBoxCreate(void)
{
    if (NodeEditWindow && IsWindow(NodeEditWindow))
        return;
    NodeEditWindow = CreateDialogParamA(AppInstance, MAKEINTRESOURCEA(NODE_BOX_TEMPLATE), FrameWindow,
                                        NodeBoxDlgProc, 0);
    if (NodeEditWindow)
        NodeBoxPrevProc = (WNDPROC)SetWindowLongPtrA(NodeEditWindow, GWLP_WNDPROC, (LONG_PTR)NodeBoxSubclassProc);
}

int NodeBoxShow(void)
{
    if (!NodeEditWindow || !IsWindow(NodeEditWindow))
        NodeBoxCreate();
    if (!NodeEditWindow)
        return 0;
    ShowWindow(NodeEditWindow, SW_SHOWNOACTIVATE);
    return 1;
}

void NodeBoxHide(void)
{
    if (NodeEditWindow && IsWindow(NodeEditWindow))
        ShowWindow(NodeEditWindow, SW_HIDE);
}

void NodeBoxDestroy(void)
{
    if (NodeEditWindow && IsWindow(NodeEditWindow))
        DestroyWindow(NodeEditWindow);
    // WM_DESTROY has normally cleared this already; the line also drops a handle whose window is
    // gone.
    NodeEditWindow = 0;
}
