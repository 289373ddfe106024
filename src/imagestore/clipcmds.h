// clipcmds.h - the internal clipboard's state and file commands as the
// commands and their availability use them.
#pragma once
#include <windows.h>

// 1 while a task works on the internal clipboard.
int ClipIsBusy(void);
// 1 when the internal clipboard holds an image; its rows come from the
// Windows clipboard.
int ClipHoldsImage(void);
int ClipRowsFromSystem(void);
// Starts the task that fills a new canvas from a clipboard (preset 1985
// own, 1987 Windows clipboard).
int ClipToNewImageCmd(HWND view, int presetId);
// File and exchange commands; the file ones answer 1 when they ran, the
// exchange ones 0.
int ClipLoadFileCmd(HWND view);
int ClipSaveFileCmd(HWND view);
void ClipEmpty(void);
int ClipToSystemCmd(HWND view);
int ClipFromSystemCmd(HWND view);
