// zoom.h - zoom levels, the zoom and scroll tools and the scroll bars of
// an image view.
#pragma once
#include <windows.h>

struct VirtualImage;

void ZoomBuildMenu(HWND view, HMENU menu);
int  ImageWndScroll(HWND view, UINT message, int code, int position);
// Set up the view's scroll bars; 1 when the bar is shown.
int  SetImageHScroll(HWND view, VirtualImage *vi);
int  SetImageVScroll(HWND view, VirtualImage *vi);
int  ZoomToolProc(HWND view, UINT message, WPARAM keys, LPARAM point);
int  ScrollToolProc(HWND view, UINT message, WPARAM keys, LPARAM point);
