// startup_win.cpp - start-up, the frame window and shut-down.
#include "shell/startup.h"
#include "shell/frame.h"

HINSTANCE AppInstance;
HWND FrameWindow;
HWND MdiClientWindow;
HMENU DrawModeMenu;
HMENU PaintModeMenu;
HMENU WindowMenu;
HACCEL FrameAccelerators;
DWORD WinVersion;
char FrameTitle[64];

bool IsWin32s(void) { return (WinVersion & 0x80000000u) && LOBYTE(LOWORD(WinVersion)) < 4; }
bool IsWindows95(void) { return (WinVersion & 0x80000000u) && LOBYTE(LOWORD(WinVersion)) >= 4; }

int PictavoreMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
