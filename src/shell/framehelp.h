// framehelp.h - helpers of the frame window: bar refresh, modal dialogs,
// enabling the floating windows, the menu bar, the full-screen view, help,
// dropped files, the frame's placement and the system-colour brushes. They
// all run on the user-interface thread.
#pragma once
#include <windows.h>
#include <shellapi.h>
#include "platform/pvbase.h"

struct VirtualImage;

extern HWND ModelessDialog;     // the active modeless window, or 0
extern int HelpContextId;       // help context of the open dialog

// One solid brush and one 1-pixel pen per system colour 0..20, and a grey
// pen of (128, 128, 128).
enum { SYS_COLOR_COUNT = 21 };
extern HBRUSH SysColorBrushes[SYS_COLOR_COUNT];
extern HPEN SysColorPens[SYS_COLOR_COUNT];
extern HPEN GreyPen;

// Toolbox set: one bit per bar or floating window.
enum ToolboxSetBit : u32 {
    TBS_BRUSHES      = 0x01,
    TBS_COLORBAR     = 0x02,
    TBS_DENSITOMETER = 0x04,
    TBS_LASSOBOX     = 0x08,
    TBS_STATUSBAR    = 0x10,
    TBS_TASKMANAGER  = 0x20,
    TBS_TOOLBAR      = 0x40,
    TBS_TOOLBOX      = 0x80,
    TBS_LAYERS       = 0x100,
};

// Full-screen view: 1 while on, and the extra height by which the frame
// reaches above the screen (its menu bar).
extern int FullScreenView;
extern int FullScreenExtraHeight;
extern u32 NormalToolboxSet;
extern u32 FullScreenToolboxSet;     // starts as the Tools toolbox alone

// Sends UM_REFRESHUI to the frame (returns when done).
void RefreshWindowUI(VirtualImage *record);
// Toolbox tools, status bar and toolbar for the record; the colour bar and
// swatches too when no record is given or it is the active one.
void RefreshFrameBars(VirtualImage *record);

// Modal dialogs: HelpContextId = the template id for the run, floating
// toolboxes disabled meanwhile. Returns the dialog's result, -1 when it
// cannot be created.
INT_PTR ModalDialog(HINSTANCE instance, int templateId, HWND parent, DLGPROC proc);
INT_PTR ModalDialogParam(HINSTANCE instance, int templateId, HWND parent, DLGPROC proc, LPARAM param);
// Runs a dialog modally (DialogBoxParamA by default): tests answer dialogs.
typedef INT_PTR (*ModalDialogSeamFn)(HINSTANCE instance, int templateId, HWND parent,
                                     DLGPROC proc, LPARAM param);
extern ModalDialogSeamFn ModalDialogSeam;

// 0 disables, 1 enables the Tools toolbox, lasso box, Task Manager and
// Layers toolbox (those that exist); the frame.
void EnableToolboxes(int enable);
void EnableFrameWindow(int enable);
VirtualImage *GetActiveImageContext(void);

// Each dropped file in order goes into the settings' image file name and
// to the open command (6080); then the drop handle is released. A path
// longer than the program keeps is skipped, not opened cut short.
void DropFiles(HDROP drop);
// The command handler dropped files go to (FrameCommand by default).
typedef int (*DropCommandFn)(HWND window, UINT message, WPARAM commandId, LPARAM queueState);
extern DropCommandFn DropFilesCommand;

// Keeps the frame's rectangle in MainWindowPosition unless it is minimized
// or maximized.
void SaveFrameRect(HWND frame, RECT *rect);
// Replaces frameRect (left, top, right, bottom) by the saved rectangle when
// that is not empty, has left and top >= 0 and right and bottom on the
// screen.
void UseSavedWindowRect(const int saved[4], RECT *frameRect);
// 1: DrawModeMenu, 0: PaintModeMenu as the frame's menu bar.
void SetFrameMenu(int draw);
// mode 0 stores the visible flags in *set, mode 1 shows and hides the bars
// and toolboxes to match it.
void ShowToolboxSet(u32 *set, int mode);
// Switches the full-screen view on or off.
void FullScreenToggle(HWND activeChild);
// 1 when some image window's busy mutex is held by another thread (the
// given record's own mutex not counted while it plays a queue).
int OtherImageBusy(VirtualImage *record);

// 1: installs the F1 message-filter hook for the calling thread (1 on
// success); 0: removes it.
int  HelpHookInstall(int on);
// Opens the help file at a context id (-1: HelpContextId).
void ShowHelpTopic(int contextId);
// The help file's contents; closing the help.
void ShowHelpContents(void);
void HelpClose(void);
// The help service (WinHelpA by default): tests record requests.
typedef int (*HelpSeamFn)(HWND window, const char *helpFile, UINT command, ULONG_PTR data);
extern HelpSeamFn HelpSeam;

// Rebuilds the system-colour brushes and pens.
void OnSysColorChange(void);

// Stores a copy of text in slot index of *list, growing the list by 256
// slots while index reaches *capacity; index -1 frees every text and the
// list. Returns 0, or PV_ERR_NOMEM.
int StringListSet(char ***list, const char *text, int index, int *capacity);
