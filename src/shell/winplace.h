// winplace.h - small window and path helpers: placing dialogs where the
// user left them, file names of paths, procedures of loaded modules.
#pragma once
#include <windows.h>

// Moves the window to the rectangle when it lies sensibly on the screen;
// else centres the window at its size and writes the new rectangle back.
void PlaceWindow(HWND window, RECT *rect);

// {x, y, width, height} with the size in dialog units.
struct DlgUnitRect { int x, y, width, height; };
// mode 0 restores the window from the record, mode 1 saves it into it.
void PlaceWindowDlgUnits(HWND window, DlgUnitRect *rect, int mode);

// The file name with its extension of a path (no drive or folder).
char *FileNameOfPath(const char *path, char *out);

// A procedure of an already loaded module, or 0.
FARPROC GetModuleProc(const char *moduleName, const char *procName);
