// imgwin.h - image edit windows ("CHILDCLASS") and their image views
// ("CHILDIMAGECLASS").
#pragma once
#include <windows.h>

LRESULT CALLBACK ChildWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ChildImageWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The active image edit window, or 0 when the active document window is
// not an image window.
HWND GetActiveImageWindow(void);
// The image view of an edit window, or 0.
HWND ImageViewOfChild(HWND child);
// The handle of the task thread working on the edit window's image, or 0.
HANDLE ImageTaskThreadOfChild(HWND child);
// Frees the list of image windows (shut-down).
void ImageWindowListFree(void);
