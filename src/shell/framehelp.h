// framehelp.h - helpers of the frame window: bar refresh, modal dialogs,
// floating toolboxes, help, dropped files and the system-colour brushes.
#pragma once
#include <windows.h>
#include <shellapi.h>

struct VirtualImage;

extern HWND ModelessDialog;     // the active modeless window, or 0
extern int HelpContextId;
extern int FullScreenView;      // the full-screen view is on

void RefreshWindowUI(VirtualImage *record);
void RefreshFrameBars(VirtualImage *record);
INT_PTR ModalDialog(HINSTANCE instance, int templateId, HWND parent, DLGPROC proc);
INT_PTR ModalDialogParam(HINSTANCE instance, int templateId, HWND parent, DLGPROC proc, LPARAM param);
void EnableToolboxes(int enable);
void EnableFrameWindow(int enable);
void DropFiles(HDROP drop);
void SaveFrameRect(HWND frame, RECT *rect);
void UseSavedWindowRect(const int saved[4], RECT *frameRect);
int  HelpHookInstall(int on);
void ShowHelpTopic(int contextId);
void OnSysColorChange(void);
VirtualImage *GetActiveImageContext(void);
