// frame.h - process-wide handles of the frame window and the program's
// private window messages.
#pragma once
#include <windows.h>

// Private messages (WM_USER + 503 ... 509).
enum PrivateMessage : UINT {
    UM_TOOLFINISH    = WM_USER + 503,  // finish the pending stroke or drag
    UM_REFRESHUI     = WM_USER + 504,  // lParam: image record or none
    UM_TASKDONE      = WM_USER + 505,  // wParam: TaskDesc, lParam: completion
    UM_COLORPICKED   = WM_USER + 506,  // wParam: picked colour
    UM_HELPCONTENTS  = WM_USER + 507,
    UM_QUEUECOMMAND  = WM_USER + 508,  // wParam: command id, lParam: QueueState
    UM_CLIPPHANTOM   = WM_USER + 509,  // make the clipboard's phantom window when it has none
};

#define FRAME_CLASS      "FRAMECLASS"
#define CHILD_CLASS      "CHILDCLASS"
#define CHILDIMAGE_CLASS "CHILDIMAGECLASS"
#define SINGLE_INSTANCE_SEMAPHORE "ORBWINSEM"

extern HINSTANCE AppInstance;
extern HWND FrameWindow;
extern HWND MdiClientWindow;
extern HMENU DrawModeMenu;
extern HMENU PaintModeMenu;
extern HMENU WindowMenu;
extern HACCEL FrameAccelerators;
extern DWORD WinVersion;
extern char FrameTitle[64];

// Platform of WinVersion.
bool IsWin32s(void);
bool IsWindows95(void);
