// framehelp_win.cpp - frame helpers.
#include "shell/framehelp.h"
#include "shell/frame.h"
#include "shell/config.h"

HWND ModelessDialog;
int HelpContextId;
int FullScreenView;

void RefreshWindowUI(VirtualImage *record)
{
    if (FrameWindow)
        SendMessageA(FrameWindow, UM_REFRESHUI, 0, (LPARAM)record);
}

void RefreshFrameBars(VirtualImage *) {}

INT_PTR ModalDialog(HINSTANCE instance, int templateId, HWND parent, DLGPROC proc)
{
    return ModalDialogParam(instance, templateId, parent, proc, 0);
}

INT_PTR ModalDialogParam(HINSTANCE instance, int templateId, HWND parent, DLGPROC proc, LPARAM param)
{
    int saved = HelpContextId;
    HelpContextId = templateId;
    EnableToolboxes(0);
    INT_PTR r = DialogBoxParamA(instance, MAKEINTRESOURCEA(templateId), parent, proc, param);
    EnableToolboxes(1);
    HelpContextId = saved;
    return r;
}

void EnableToolboxes(int) {}
void EnableFrameWindow(int enable) { if (FrameWindow) EnableWindow(FrameWindow, enable ? TRUE : FALSE); }
void DropFiles(HDROP drop) { DragFinish(drop); }

void SaveFrameRect(HWND frame, RECT *rect)
{
    if (!frame || IsIconic(frame) || IsZoomed(frame))
        return;
    RECT r;
    GetWindowRect(frame, &r);
    if (rect)
        *rect = r;
    MainWindowPosition[0] = r.left;
    MainWindowPosition[1] = r.top;
    MainWindowPosition[2] = r.right;
    MainWindowPosition[3] = r.bottom;
}

void UseSavedWindowRect(const int saved[4], RECT *frameRect)
{
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    if (saved[2] <= saved[0] || saved[3] <= saved[1])
        return;
    if (saved[0] < 0 || saved[1] < 0 || saved[2] > sw || saved[3] > sh)
        return;
    frameRect->left = saved[0];
    frameRect->top = saved[1];
    frameRect->right = saved[2];
    frameRect->bottom = saved[3];
}

int HelpHookInstall(int) { return 1; }
void ShowHelpTopic(int) {}
void OnSysColorChange(void) {}
VirtualImage *GetActiveImageContext(void) { return nullptr; }
