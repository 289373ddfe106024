// objects/edit/lassobox_win.cpp - the Lasso edit toolbox's operations (it has no layout
// here, so it never opens) and the control-grid layout of the toolboxes.
#include "objects/edit/lassobox.h"
#include "objects/edit/objstartup.h"
#include "shell/config.h"
#include "shell/frame.h"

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
