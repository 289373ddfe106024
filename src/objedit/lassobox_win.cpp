// lassobox_win.cpp - the Lasso edit toolbox's operations (it has no layout
// here, so it never opens) and the control-grid layout of the toolboxes.
#include "objedit/lassobox.h"
#include "objects/objstartup.h"
#include "shell/config.h"
#include "shell/frame.h"

// Shows, hides and destroys one toolbox window whose handle is shared by the functions here, with
// LassoBoxVisible deciding between showing and hiding. Each use checks the handle with IsWindow
// first, because the window may have been destroyed while the handle stayed set. A separate helper
// arranges a dialog's controls in rows and reports the space they take.
HWND LassoBoxWindow;

enum { LASSO_BOX_TEMPLATE = 2600, CMD_LASSO_BOX = 6510 };

HWND LassoBoxCreate(void)
{
    // The template is absent: the dialog cannot be made.
    LassoBoxWindow = CreateDialogParamA(AppInstance, MAKEINTRESOURCEA(LASSO_BOX_TEMPLATE), FrameWindow, nullptr, 0);
    return LassoBoxWindow;
}

int LassoBoxShow(void)
{
    if (!LassoBoxWindow || !IsWindow(LassoBoxWindow))
        LassoBoxCreate();
    if (!LassoBoxWindow)
        return 0;
    // Shown without activation, so the keyboard focus stays where the user is working.
    ShowWindow(LassoBoxWindow, SW_SHOWNOACTIVATE);
    return 1;
}

void LassoBoxHide(void)
{
    if (LassoBoxWindow && IsWindow(LassoBoxWindow))
        ShowWindow(LassoBoxWindow, SW_HIDE);
    if (DrawModeMenu)
        CheckMenuItem(DrawModeMenu, CMD_LASSO_BOX, MF_BYCOMMAND | MF_UNCHECKED);
    if (PaintModeMenu)
        CheckMenuItem(PaintModeMenu, CMD_LASSO_BOX, MF_BYCOMMAND | MF_UNCHECKED);
    // Cleared even when no window exists, so a later ShowLassoBox hides again unless the flag is
    // set anew.
    LassoBoxVisible = 0;
}

void LassoBoxDestroy(void)
{
    if (LassoBoxWindow && IsWindow(LassoBoxWindow))
        DestroyWindow(LassoBoxWindow);
    LassoBoxWindow = 0;
}

void LassoBoxUpdateButtons(HWND)
{
    if (!LassoBoxWindow || !IsWindow(LassoBoxWindow))
        return;
}

void ShowLassoBox(void)
{
    if (LassoBoxVisible)
        LassoBoxShow();
    else
        LassoBoxHide();
}

// Starts at firstId and follows the sibling order, not the id numbers, so the controls must be
// consecutive siblings. It ends after lastId, when the siblings run out, or when the grid is full.
// Three 20 x 16 controls in a 2 x 2 grid report 40 x 32.
void LayoutControlGrid(HWND dialog, int firstId, int lastId, POINT origin, SIZE grid, SIZE *sizeOut)
{
    SIZE size = { 0, 0 };
    if (grid.cy < 1) {
        if (sizeOut)
            *sizeOut = size;
        return;
    }
    HWND control = nullptr;
    bool first = true, done = false;
    LONG y = origin.y, widest = 0;
    for (LONG row = 0; row < grid.cy && !done; row++) {
        LONG x = origin.x, height = 0;
        for (LONG col = 0; col < grid.cx; col++) {
            control = first ? GetDlgItem(dialog, firstId) : GetWindow(control, GW_HWNDNEXT);
            first = false;
            if (!control) {
                done = true;
                break;
            }
            RECT r;
            // A client rectangle starts at 0, 0, so right and bottom are the width and height.
            GetClientRect(control, &r);
            // Nothing is redrawn here; repainting is left to the caller.
            SetWindowPos(control, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
            x += r.right;
            // The last control placed sets the row's height, so controls in a row are expected to
            // be equally high.
            height = r.bottom;
            if (GetDlgCtrlID(control) == lastId) {
                done = true;
                break;
            }
        }
        if (x - origin.x > widest)
            widest = x - origin.x;
        y += height;
    }
    size.cx = widest;
    size.cy = y - origin.y;
    if (sizeOut)
        *sizeOut = size;
}
