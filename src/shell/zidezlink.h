// zidezlink.h - the program's link to ZIDEZ.DLL, loaded at start-up.
#pragma once
#include <windows.h>

// Loads the library and its four functions; FALSE when it is missing.
BOOL ZidezLoad(void);
void ZidezFree(void);

BOOL CrackCCMessage(HWND window, UINT *message, WPARAM *wParam, LPARAM *lParam);
void EnableGroupButton(HWND dialog, int firstId, int lastId, int chosenId);
void ZIDEZUpdateSystemColors(void);
void SetCCRowCacheLimit(int rows);
