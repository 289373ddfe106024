// imagewin_placeholder_win.cpp - stand-in of the image edit windows until
// they are built.
#include "imagestore/imagewin.h"
#include "imagestore/imagerec.h"
#include "shell/frame.h"

// Works through messages to the MDI client window and does nothing without one. An active child
// counts as an image window only if a record is found for it; restoring comes before the optional
// activation.
HWND GetActiveImageWindow(void)
{
    if (!MdiClientWindow)
        return nullptr;
    HWND child = (HWND)SendMessageA(MdiClientWindow, WM_MDIGETACTIVE, 0, 0);
    return ImageRecordOfWindow(child) ? child : nullptr;
}

void FitRestoreImageWindow(HWND child, int activate)
{
    if (!child || !MdiClientWindow)
        return;
    SendMessageA(MdiClientWindow, WM_MDIRESTORE, (WPARAM)child, 0);
    if (activate)
        SendMessageA(MdiClientWindow, WM_MDIACTIVATE, (WPARAM)child, 0);
}

void ZoomBuildMenu(HWND, HMENU) {}
