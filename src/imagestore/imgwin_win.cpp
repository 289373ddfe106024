// imgwin_win.cpp - image edit windows.
#include "imagestore/imgwin.h"

LRESULT CALLBACK ChildWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefMDIChildProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK ChildImageWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND GetActiveImageWindow(void) { return nullptr; }
HWND ImageViewOfChild(HWND) { return nullptr; }
HANDLE ImageTaskThreadOfChild(HWND) { return nullptr; }
void ImageWindowListFree(void) {}
